// The one line the package's README gives for the dev server.
export default { optimizeDeps: { exclude: ['wvtreen'] } };
