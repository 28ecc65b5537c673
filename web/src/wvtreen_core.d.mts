// The emscripten module built by cmake/wasm.cmake (wvtreen_core.mjs).
declare const createWvtreenCore: (settings: object) => Promise<unknown>;
export default createWvtreenCore;
