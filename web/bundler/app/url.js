// The same with the .wasm's URL imported from the package's export.
import { loadWvtreen } from 'wvtreen';
import wasmUrl from 'wvtreen/wvtreen_core.wasm?url';
import { show } from './walk.js';

show(loadWvtreen({ wasmUrl }));
