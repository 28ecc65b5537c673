// Prepended to the test programs built with emscripten, which run under
// node: hands the loader the .wasm beside the program (left to itself it
// would fetch() a file path), and passes the GTEST_ variables on, which the
// program's own environment would not hold.
if (typeof process == 'object' && typeof require == 'function') {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
  Module['preRun'] = [function () {
    for (var name in process.env) {
      if (name.indexOf('GTEST_') == 0) ENV[name] = process.env[name];
    }
  }];
}
