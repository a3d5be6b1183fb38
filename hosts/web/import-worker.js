// The page's import, in a Web Worker so that the page stays responsive: it
// loads the import (skyroam-import.js, tools/web_import) at the first
// model and runs each the page sends, reporting its phases as it goes.
//   to the worker:   {files: [{name, bytes}], model: NAME, options: TEXT}
//                    the model, the files it names, and v10 import's options
//   from the worker: {progress: {what, done, total}}        a phase and its count (total 0: no count)
//                    {done: {bytes, summary}} or {failed: MESSAGE}
'use strict';

importScripts('skyroam-import.js');

// The import, once loaded; and the number of the last model's folder.
let loading = null;
let job = 0;

function load() {
  if (!loading) {
    loading = createSkyroamImport({
      print: (l) => console.log(l),
      printErr: (l) => console.error(l),
      onProgress: (what, done, total) => postMessage({progress: {what, done, total}}),
    });
  }
  return loading;
}

onmessage = async (event) => {
  const {files, model, options} = event.data;
  let m;
  try {
    m = await load();
  } catch (e) {
    postMessage({failed: 'the import could not be loaded (' + e.message + ')'});
    return;
  }
  // Each model in a folder of its own, with only the files given with it.
  const folder = '/model-' + ++job;
  m.FS.mkdir(folder);
  try {
    for (const f of files) m.FS.writeFile(folder + '/' + f.name, f.bytes);
    if (!m.ccall('importer_import', 'number', ['string', 'string'], [folder + '/' + model, options || ''])) {
      postMessage({failed: m.UTF8ToString(m._importer_error()).split(folder + '/').join('')});
      return;
    }
    const path = m.UTF8ToString(m._importer_output_path());
    const bytes = m.FS.readFile(path);
    m.FS.unlink(path);
    postMessage({done: {bytes, summary: m.UTF8ToString(m._importer_summary()).split(folder + '/').join('')}}, [bytes.buffer]);
  } catch (e) {
    // An import that stopped part way (out of memory, say) leaves the
    // program unusable: the next model loads it afresh.
    loading = null;
    postMessage({failed: model + ': the import stopped (' + e.message + ')'});
  } finally {
    for (const f of files) { try { m.FS.unlink(folder + '/' + f.name); } catch (e) { /* not written */ } }
    try { m.FS.rmdir(folder); } catch (e) { /* kept */ }
  }
};
