// The emscripten module built by cmake/wasm.cmake (wvtreen_core.mjs).
import type { CoreModule } from './module.js';

declare const createWvtreenCore: (settings: object) => Promise<CoreModule>;
export default createWvtreenCore;
