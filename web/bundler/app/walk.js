// What the app does with the package, shared with the test, which runs it
// under node for the figures the page must show: a tree of sections and
// pages is built, saved, restored from its bytes, and read back.
export function saveAndRestore(wv) {
  const tree = wv.createTree({ rootLevel: 2 });
  let at = 1;
  for (let s = 0; s < 3; s++) {
    at = tree.insert(at, tree.newNode(1));
    for (let p = 0; p < 4; p++) at = tree.insert(at, tree.newNode(0));
  }
  const bytes = tree.save();
  tree.dispose();
  const restored = wv.restore(bytes);
  try {
    const pages = [...restored.pages()];
    return {
      bytes: bytes.length,
      sections: restored.total(1, 1),
      pages: pages.length,
      lastPage: restored.text(pages[pages.length - 1], '@n'),
      // Installed on the prototype when the module loads: a bundler that
      // dropped that as dead code would lose `using`.
      disposable: typeof restored[Symbol.dispose] === 'function',
    };
  } finally {
    restored.dispose();
  }
}

// Shows what saveAndRestore gives once the module has loaded, or the error;
// body[data-state] tells the test when the page is done.
export function show(loading) {
  const output = document.querySelector('#result');
  loading
    .then((wv) => {
      output.textContent = JSON.stringify(saveAndRestore(wv));
      document.body.dataset.state = 'done';
    })
    .catch((error) => {
      output.textContent = `${error.name}: ${error.message}`;
      document.body.dataset.state = 'failed';
    });
}
