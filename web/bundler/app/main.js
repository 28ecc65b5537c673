// The app's page: the package loads its module from where the bundler put
// it. (No top-level await: Vite's default build targets lack it.)
import { loadWvtreen } from 'wvtreen';
import { show } from './walk.js';

show(loadWvtreen());
