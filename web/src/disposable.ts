// `using` support for the handles. The declaration below gives
// Symbol.dispose to clients whose lib lacks it (ES2022 and older), so that
// the handles' `[Symbol.dispose]` compiles there too; it merges with the
// same declaration in TypeScript's own esnext.disposable lib.
declare global {
  interface SymbolConstructor {
    readonly dispose: unique symbol;
  }
}

/** Makes the class's dispose() its Symbol.dispose method too, on runtimes
 * that have the symbol (elsewhere there is nothing to install). */
export function installDispose(handle: { prototype: { dispose(): void } }): void {
  if (typeof Symbol.dispose !== 'symbol') return;
  Object.defineProperty(handle.prototype, Symbol.dispose, {
    value: handle.prototype.dispose,
    writable: true,
    configurable: true,
  });
}
