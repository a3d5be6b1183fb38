// The page around the program: it starts SKYROAM (and starts it again after
// it ends), keeps the page's folder of .v10 files, imports other models into
// it (in a Web Worker, by the code of v10 import), and offers what a window
// offers on a desktop: fullscreen, screenshots, a record of the flight.
//
// URL parameters, all optional:
//   file=NAME     typed at the prompt for the user, as `skyroam NAME` does
//                 (at the first start; with replay= at every start)
//   hashes=1      keep a hash of every presented frame in window.skyroam.hashes (tests)
//   mouse=F       mouse sensitivity (SKYROAM_MOUSE), hz=N passes per second (SKYROAM_HZ)
//   scale=sharp|nearest|linear, aspect=0|1   as SKYROAM_SCALE and SKYROAM_ASPECT
//   replay=NAME   plays NAME.replay of the site instead of the keyboard and
//                 mouse, as the headless host plays SKYROAM_REPLAY; with it,
//                 file=NAME answers the prompt
//
// A fragment #flight=DATA is a shared flight ("Share flight"): its record,
// deflated and in base64url, played as replay= plays a file, through the
// model the record names, when the page has it.
'use strict';

(function () {
  const FOLDER = '/page';
  const RECORD_PATH = '/skyroam.replay';
  const REPLAY_PATH = '/skyroam-input.replay';
  const BUNDLED = 'city.v10';
  // The loader never reads past the first 50,010 bytes of a file (the
  // largest model it takes), so that is all the page keeps of one.
  const V10_MAX_BYTES = 2 + 6 * 1000 + 2 + 1000 * (4 + 2 * 20);
  const DB_NAME = 'skyroam';
  const DB_STORE = 'files';
  const KEEP_SETTING = 'skyroam-keep-files';
  const MOUSE_SETTING = 'skyroam-mouse';
  const TRANSCRIPT_LIMIT = 1 << 20;
  // How long a screenshot's note stays in the bottom line.
  const NOTICE_MS = 4000;
  // The program's settings as the page's own parameters name them.
  const PARAMETERS = {hz: 'SKYROAM_HZ', scale: 'SKYROAM_SCALE', aspect: 'SKYROAM_ASPECT', mouse: 'SKYROAM_MOUSE'};
  // The exit status of a run whose named file was not loaded.
  const EXIT_NOT_LOADED = 3;
  // A shared flight's fragment, and the longest one a link carries.
  const FLIGHT_FRAGMENT = '#flight=';
  const LINK_FRAGMENT_MAX = 32 * 1024;
  // The record's line that names the model: up to the newline alone, as a
  // name may hold any other character (U+2028 too, which ends a line for .).
  const TYPED_LINE = /^# typed at the prompt: ([^\n]*)$/m;

  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const canvas = $('screen');
  const hint = $('hint');
  const message = $('message');

  // The page's folder: file name to its bytes; the bundled city first.
  const folder = new Map();
  // The program running now (its Module), and the compiled program.
  let current = null;
  let compiled = null;
  let screenshotNumber = 1;
  // The GIF recorder (loaded at the first recording), whether it records
  // now, and the number of the next GIF.
  let recorder = null;
  let recordingGif = false;
  let gifNumber = 1;
  // A flight opened from a link: {name, record}, the record as bytes.
  let shared = null;
  // A flight opened from a link whose model the page does not have yet.
  let waitingFlight = null;
  // The import's worker (made at the first model other than V10), and the
  // model it made last, {name, bytes}, which Save model downloads.
  let importer = null;
  let lastImported = null;
  // The imports asked for, one after another: the last one's end.
  let importsDone = Promise.resolve();

  // What the page shows of the program, for people and for tests.
  const view = {
    state: 'starting',  // starting, prompt, loading, pause, help, flight, ended
    runs: 0,            // programs started
    presented: 0,       // frames presented by the program running now
    presentedTick: 0,   // when the last one's pass was due (performance.now())
    uploads: 0,         // pictures the program running now has drawn into the page
    hashes: [],         // a hash of each presented frame, with hashes=1
    ticks: [],          // and when its pass was due
    text: '',           // the text screen as the page last drew it
    transcript: '',     // all console output of the program running now
    canvas: null,       // {width, height, smooth}: the canvas as last drawn
    readout: '',        // the rates shown in the bar while flying
    captured: false,
    flown: false,       // whether the program running now has started its flight
    importPhases: [],   // the import's phases as the progress bar showed them, in order
    imported: null,     // {name, summary}: the model imported last, as v10 import describes it
    status: null,       // the exit status of the program that has ended
  };
  window.skyroam = view;

  function showMessage(text) {
    message.textContent = text;
  }

  // A message of the program, with its settings named as the page's
  // parameters: hz= rather than SKYROAM_HZ.
  function programMessage(line) {
    let text = line.replace(/^skyroam: /, '');
    for (const [name, variable] of Object.entries(PARAMETERS)) text = text.split(variable + '=').join(name + '=');
    return text;
  }

  // A note for a few seconds, unless something else is said meanwhile.
  function showNotice(text) {
    showMessage(text);
    setTimeout(() => { if (message.textContent === text) showMessage(''); }, NOTICE_MS);
  }

  function updateHint() {
    const touch = matchMedia('(pointer: coarse)').matches;
    const hints = {
      starting: 'Starting SKYROAM...',
      prompt: touch ? 'Tap the screen to type a file name, then Enter.' : 'Type a file name and press Enter. Drop models on the page to add them.',
      loading: 'Loading...',
      pause: touch ? 'Press a key (or tap Enter) to continue.' : 'Press any key to continue.',
      help: touch ? 'Press a key (or tap Enter) to continue.' : 'Press any key to continue.',
      flight: view.captured
        ? 'The browser lets the pointer go on ESC; ESC again ends SKYROAM. Space or the middle button brakes.'
        : (touch ? 'Drag on the picture to fly; Brake stops.'
          : 'Click the picture to fly with the mouse, or steer with the arrow keys; Space brakes.'),
      ended: view.status === EXIT_NOT_LOADED
        ? 'SKYROAM has ended; nothing was loaded. Start again flies once more.'
        : 'SKYROAM has ended: Start again flies once more.',
    };
    const played = shared ? 'the shared flight through ' + shared.name : params.get('replay');
    hint.textContent = replaying() && view.state !== 'ended' ? 'Replaying ' + played + '...' : hints[view.state] || '';
  }

  function setState(state) {
    view.state = state;
    if (state === 'flight') view.flown = true;
    document.body.dataset.state = state;
    $('restart').hidden = state !== 'ended';
    $('brake').disabled = state !== 'flight' || replaying();
    $('save-flight').disabled = !hasRecord();
    $('share-flight').disabled = !hasRecord();
    $('record').disabled = !recordingGif && (state === 'ended' || state === 'starting');
    updateHint();
  }

  // The calls of the program into the page (through hosts/web/library.js).
  function pageFor(module) {
    const mine = () => module === current;
    return {
      stage: stage,
      canvas: canvas,
      picture: null,
      retired: (m) => m !== current,
      state: (m, state) => { if (mine()) setState(state); },
      presented: (m, hash, tick) => {
        if (!mine()) return;
        view.presented++;
        view.presentedTick = tick;
        if (hash) {
          view.hashes.push(hash);
          view.ticks.push(tick);
        }
      },
      keepHashes: params.get('hashes') === '1',
      console: (m, text) => {
        // Bytes that are not UTF-8 come out as U+FFFD: enough for a transcript.
        if (mine() && view.transcript.length < TRANSCRIPT_LIMIT) view.transcript += text;
      },
      text: (m, text) => {
        if (!mine()) return;
        view.text = text;
        $('text-copy').textContent = text;
      },
      shown: (width, height, smooth) => { if (mine()) view.canvas = {width, height, smooth}; },
      uploaded: () => { if (mine()) view.uploads++; },
      recordFrame: (m, pixels, dac) => { if (mine()) recordFrame(pixels, dac); },
      readout: (m, text) => { if (mine()) showReadout(text); },
      ended: (m, status) => {
        if (!mine()) return;
        view.status = status;
        if (recordingGif) stopRecording();
        setState('ended');
        $('save-flight').disabled = !hasRecord();
        $('share-flight').disabled = !hasRecord();
        if (document.pointerLockElement) document.exitPointerLock();
      },
    };
  }

  // The readout's parts ("turn +64", "speed -32", ...) each kept whole on
  // its line, so that two lines break between them; the text is the same.
  function showReadout(text) {
    view.readout = text;
    const readout = $('readout');
    readout.replaceChildren();
    text.split('  ').forEach((part, i) => {
      if (i > 0) readout.append('  ');
      const span = document.createElement('span');
      span.textContent = part;
      readout.append(span);
    });
    readout.hidden = !text;
  }

  // Whether the program plays a replay rather than the keyboard and mouse.
  function replaying() {
    return Boolean(params.get('replay') || shared);
  }

  // A record worth saving: one of a flight that has started.
  function hasRecord() {
    if (!current || replaying() || !view.flown) return false;
    try { return current.FS.stat(RECORD_PATH).size > 0; } catch (e) { return false; }
  }

  // Settings for the program, as the environment variables the other hosts read.
  function environment() {
    const env = {SKYROAM_MOUSE: String(mouseFactor())};
    for (const [name, variable] of Object.entries(PARAMETERS))
      if (params.has(name)) env[variable] = params.get(name);
    if (replaying()) env.SKYROAM_REPLAY = REPLAY_PATH;
    else env.SKYROAM_RECORD = RECORD_PATH;
    return env;
  }

  function mouseFactor() {
    const value = Number($('mouse').value);
    return Number.isFinite(value) && value > 0 ? value : 1;
  }

  async function compileProgram() {
    if (compiled) return compiled;
    const response = fetch('skyroam.wasm');
    try {
      compiled = await WebAssembly.compileStreaming(response);
    } catch (e) {
      // A server that does not say application/wasm.
      compiled = await WebAssembly.compile(await (await fetch('skyroam.wasm')).arrayBuffer());
    }
    return compiled;
  }

  async function start() {
    if (recordingGif) stopRecording();
    if (current) current._web_retire();
    current = null;
    showMessage('');
    view.presented = 0;
    view.uploads = 0;
    view.hashes = [];
    view.ticks = [];
    view.transcript = '';
    view.canvas = null;
    view.flown = false;
    view.status = null;
    showReadout('');
    setState('starting');
    $('save-flight').disabled = true;
    $('share-flight').disabled = true;
    let replayText = null;
    const replayName = params.get('replay');
    if (shared) {
      replayText = shared.record;
    } else if (replayName) {
      // Only a file of the site itself: a plain name, nothing else.
      if (!/^[\w.-]+\.replay$/.test(replayName)) {
        showMessage('replay=' + replayName + ' is not the name of a .replay file of this site');
        setState('ended');
        return;
      }
      const response = await fetch(replayName);
      if (!response.ok) {
        showMessage('cannot read the replay ' + replayName + ': ' + response.status + ' ' + response.statusText);
        setState('ended');
        return;
      }
      replayText = await response.text();
    }
    const program = await compileProgram();
    // The name is typed at the prompt as the command line's is.
    // A NUL would end the name the program is given, so that another file
    // opened: the name is refused, as the prompt takes no NUL either.
    let file = shared ? shared.name : params.get('file');
    if (file && file.includes('\0')) {
      if (view.runs === 0) showMessage('Not opened: the file= name holds a NUL character.');
      file = null;
    }
    const typed = file && (replaying() || view.runs === 0) ? ['--', file] : [];
    const options = {
      page: null,
      noInitialRun: false,
      arguments: typed,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program));
        return {};
      },
      print: (line) => console.log(line),
      printErr: (line) => { console.error(line); showMessage(programMessage(line)); },
      stdin: () => null,
      preRun: [(module) => {
        module.FS.mkdir(FOLDER);
        for (const [name, bytes] of folder) module.FS.writeFile(FOLDER + '/' + name, bytes);
        if (replayText !== null) module.FS.writeFile(REPLAY_PATH, replayText);
        module.FS.chdir(FOLDER);
        Object.assign(module.ENV, environment());
      }],
      onAbort: (what) => showMessage('SKYROAM stopped: ' + what),
    };
    options.page = pageFor(options);
    current = options;
    view.runs++;
    const module = await createSkyroam(options);
    // The promise gives the same object the program calls back with.
    if (module !== options) current = module;
  }

  function typeText(text) {
    if (current && current._web_type) current.ccall('web_type', null, ['string'], [text]);
  }

  // Files.

  function addFile(name, bytes) {
    folder.set(name, bytes);
    if (current && current.FS && view.state !== 'ended') {
      try { current.FS.writeFile(FOLDER + '/' + name, bytes); } catch (e) { /* the next start has it */ }
    }
  }

  // A name the listing shows and the prompt can take, by the listing's own
  // rules: something before ".v10", no folders, no control characters, and
  // at most 255 bytes of UTF-8 (the longest name a folder holds).
  const NAME_MAX_BYTES = 255;
  function usableName(name) {
    return /.\.v10$/i.test(name) && !/[\/\x00-\x1f\x7f]/.test(name) &&
      new TextEncoder().encode(name).length <= NAME_MAX_BYTES;
  }

  // The models the page imports, by their names; any other file dropped or
  // picked with one is a file it may name (a .mtl, a glTF's .bin, images).
  const IMPORTED = /.\.(obj|gltf|glb|stl|ply)$/i;

  async function addFiles(files) {
    const added = [], refused = [], failed = [];
    // The files kept for the next visit (Keep files) are in the browser's
    // store before the listing shows them: a page closed then keeps them.
    const stored = [];
    const models = files.filter((f) => !usableName(f.name) && IMPORTED.test(f.name));
    const named = files.filter((f) => !usableName(f.name) && !IMPORTED.test(f.name));
    for (const file of files) {
      if (!usableName(file.name)) {
        if (!models.length) refused.push(file.name);
        continue;
      }
      const bytes = new Uint8Array(await file.slice(0, V10_MAX_BYTES).arrayBuffer());
      addFile(file.name, bytes);
      added.push(file.name);
      if (keepFiles()) stored.push(storeFile(file.name, bytes));
    }
    for (const model of models) {
      const name = model.name.replace(/\.[^.]*$/, '') + '.v10';
      try {
        if (!usableName(name)) throw new Error('the page cannot list a model named ' + name);
        const {bytes, summary} = await importModel(model, named);
        addFile(name, bytes);
        added.push(name + ' (' + summary.trim().split('\n').pop() + ')');
        lastImported = {name, bytes};
        view.imported = {name, summary};
        $('save-model').disabled = false;
        $('save-model').title = 'Save ' + name + ', the model imported last';
        if (keepFiles()) stored.push(storeFile(name, bytes));
      } catch (e) {
        failed.push(e.message);
      }
    }
    hideProgress();
    // The page reads V10 models and imports the five formats of its own
    // readers; the native v10 import converts the others too.
    if (refused.length) showMessage('Not added (the page reads .v10 models and imports OBJ, glTF, GLB, STL and PLY; v10 import converts COLLADA, FBX, 3DS and more): ' + refused.join(', '));
    if (failed.length) {
      showMessage('Not imported: ' + failed.join('; '));
      refused.push(...failed);
    }
    if (!added.length) return;
    await Promise.all(stored);
    if (waitingFlight && folder.has(waitingFlight.name)) {
      shared = waitingFlight;
      waitingFlight = null;
      await start();
      return;
    }
    // At the prompt the listing is started again so that it shows them; later
    // they are listed at the next start.
    if (view.state === 'prompt' || view.state === 'ended' || view.state === 'starting') {
      await start();
      if (!refused.length) showMessage('Added ' + added.join(', ') + '.');
    } else {
      showMessage('Added ' + added.join(', ') + '; the listing shows them when SKYROAM starts again.');
    }
  }

  // The import, in a worker of its own so that the page stays responsive:
  // the model and the files dropped with it go to it, and its phases come
  // back to the progress bar. Resolves to {bytes, summary}, the V10 model
  // and the lines v10 import would write about it. A model dropped while
  // another is imported waits for it.
  function importModel(model, named) {
    const run = importsDone.then(() => importNow(model, named));
    importsDone = run.catch(() => {});
    return run;
  }

  async function importNow(model, named) {
    const files = [];
    for (const f of [model, ...named]) {
      if (f.name === '.' || f.name === '..' || f.name.includes('/')) continue;
      files.push({name: f.name, bytes: new Uint8Array(await f.arrayBuffer())});
    }
    showProgress(model.name, 'starting the import', 0, 0);
    if (!importer) importer = new Worker('import-worker.js');
    const worker = importer;
    return new Promise((resolve, reject) => {
      worker.onmessage = (e) => {
        const m = e.data;
        if (m.progress) {
          showProgress(model.name, m.progress.what, m.progress.done, m.progress.total);
          return;
        }
        worker.onmessage = worker.onerror = null;
        if (m.done) resolve(m.done);
        else reject(new Error(m.failed));
      };
      worker.onerror = (e) => {
        e.preventDefault();
        worker.onmessage = worker.onerror = null;
        worker.terminate();
        if (importer === worker) importer = null;
        reject(new Error(model.name + ': the import could not run (' + (e.message || 'import-worker.js could not be loaded') + ')'));
      };
      worker.postMessage({files, model: model.name, options: $('import-options').value});
    });
  }

  // The progress bar: the model, the import's phase and how far it has come.
  function showProgress(name, what, done, total) {
    const bar = $('import-progress');
    if (total > 0) bar.value = Math.min(done / total, 1);
    else bar.removeAttribute('value');
    const percent = total > 0 ? ' ' + Math.floor(Math.min(done / total, 1) * 100) + '%' : '';
    $('import-phase').textContent = 'Importing ' + name + ': ' + what + percent;
    $('import').hidden = false;
    if (view.importPhases[view.importPhases.length - 1] !== what) view.importPhases.push(what);
  }

  function hideProgress() { $('import').hidden = true; }

  function saveModel() {
    if (lastImported) download(new Blob([lastImported.bytes], {type: 'application/octet-stream'}), lastImported.name);
  }

  function keepFiles() { return $('keep-files').checked; }

  function openStore() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(DB_NAME, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(DB_STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function withStore(mode, work) {
    try {
      const db = await openStore();
      await new Promise((resolve, reject) => {
        const t = db.transaction(DB_STORE, mode);
        work(t.objectStore(DB_STORE));
        t.oncomplete = resolve;
        t.onerror = () => reject(t.error);
      });
      db.close();
    } catch (e) {
      showMessage('The browser would not keep the files: ' + e);
    }
  }

  function storeFile(name, bytes) { return withStore('readwrite', (s) => s.put(bytes, name)); }

  async function loadStoredFiles() {
    await withStore('readonly', (s) => {
      const request = s.openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return;
        if (usableName(String(cursor.key))) folder.set(String(cursor.key), new Uint8Array(cursor.value));
        cursor.continue();
      };
    });
  }

  async function keepFilesChanged() {
    localStorage.setItem(KEEP_SETTING, keepFiles() ? '1' : '0');
    if (keepFiles()) {
      for (const [name, bytes] of folder) if (name !== BUNDLED) await storeFile(name, bytes);
    } else {
      await withStore('readwrite', (s) => s.clear());
    }
  }

  // Page controls.

  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function screenshot() {
    const picture = current && current.page.picture;
    if (!picture) return;
    const name = 'skyroam-' + String(screenshotNumber++).padStart(4, '0') + '.png';
    picture.toBlob((blob) => {
      if (!blob) {
        showNotice('No screenshot saved: the browser could not make the picture.');
        return;
      }
      download(blob, name);
      showNotice('Screenshot saved as ' + name + ' (with your downloads).');
    }, 'image/png');
  }

  function saveFlight() {
    if (!hasRecord()) return;
    download(new Blob([current.FS.readFile(RECORD_PATH)], {type: 'text/plain'}), 'skyroam-flight.replay');
  }

  // Bytes through a CompressionStream or DecompressionStream of the format.
  async function throughStream(bytes, stream) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }

  function base64url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[\w-]*$/.test(text)) throw new Error('it is not base64url');
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  // Puts the flight so far in the address bar as a link (and on the
  // clipboard); one too long for a link is offered as the replay file.
  async function shareFlight() {
    if (!hasRecord()) return;
    if (typeof CompressionStream === 'undefined') {
      showMessage('This browser cannot compress a flight into a link: Save flight saves it as a replay file instead.');
      return;
    }
    const record = current.FS.readFile(RECORD_PATH);
    const fragment = FLIGHT_FRAGMENT + base64url(await throughStream(record, new CompressionStream('deflate')));
    if (fragment.length > LINK_FRAGMENT_MAX) {
      showMessage('This flight is too long for a link (' + Math.ceil(fragment.length / 1024) + ' KB, a link holds ' +
        LINK_FRAGMENT_MAX / 1024 + ' KB): Save flight saves it as a replay file instead.');
      $('save-flight').focus();
      return;
    }
    const link = location.origin + location.pathname + fragment;
    history.replaceState(null, '', fragment);
    let copied = false;
    try {
      await navigator.clipboard.writeText(link);
      copied = true;
    } catch (e) { /* the address bar has it */ }
    showNotice('The link to this flight is in the address bar' + (copied ? ' and on the clipboard.' : '.'));
  }

  // The flight of a #flight= fragment, or null when there is none; throws
  // when it cannot be read.
  async function sharedFlight() {
    if (!location.hash.startsWith(FLIGHT_FRAGMENT)) return null;
    if (typeof DecompressionStream === 'undefined') throw new Error('this browser cannot decompress it');
    const record = await throughStream(fromBase64url(location.hash.slice(FLIGHT_FRAGMENT.length)), new DecompressionStream('deflate'));
    const typed = TYPED_LINE.exec(new TextDecoder().decode(record));
    if (!typed) throw new Error('it names no model');
    return {name: typed[1], record};
  }

  // The model a shared flight flies through: in the page's folder, else a
  // file of the site of that name. Whether the page has it now.
  async function fetchModel(name) {
    if (folder.has(name)) return true;
    if (!usableName(name)) return false;
    try {
      const response = await fetch(encodeURIComponent(name));
      if (!response.ok) return false;
      const bytes = new Uint8Array(await response.arrayBuffer());
      folder.set(name, bytes.subarray(0, V10_MAX_BYTES));
      return true;
    } catch (e) {
      return false;
    }
  }

  // GIF recording: the frames the program presents from the press of
  // Record (or Ctrl+Shift+F5) to the next, or to the end of the flight,
  // written by the recorder with the encoder of v10 fly.
  function loadRecorder() {
    if (recorder) return recorder;
    recorder = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'skyroam-recorder.js';
      script.onload = () => createSkyroamRecorder({print: (l) => console.log(l), printErr: (l) => console.error(l)}).then(resolve, reject);
      script.onerror = () => reject(new Error('skyroam-recorder.js could not be loaded'));
      document.head.appendChild(script);
    });
    recorder.catch(() => { recorder = null; });
    return recorder;
  }

  function showRecording() {
    const button = $('record');
    button.textContent = recordingGif ? 'Stop recording' : 'Record';
    button.classList.toggle('recording', recordingGif);
    button.disabled = !recordingGif && (view.state === 'ended' || view.state === 'starting');
  }

  let recordingModule = null;  // the recorder while it records
  let recordingFailed = '';

  function recordFrame(pixels, dac) {
    const r = recordingModule;
    if (!r || recordingFailed) return;
    r.HEAPU8.set(pixels, r._recorder_pixels());
    r.HEAPU8.set(dac, r._recorder_dac());
    if (!r._recorder_frame()) recordingFailed = r.UTF8ToString(r._recorder_error());
  }

  async function startRecording() {
    if (recordingGif || !current) return;
    let r;
    try {
      r = await loadRecorder();
    } catch (e) {
      showMessage('No recording: ' + e.message + '.');
      return;
    }
    if (!current || view.state === 'ended') return;
    if (!r._recorder_start()) {
      showMessage('No recording: ' + r.UTF8ToString(r._recorder_error()) + '.');
      return;
    }
    recordingModule = r;
    recordingFailed = '';
    recordingGif = true;
    current._web_set_recording(1);
    showRecording();
    showMessage('Recording the flight: Record again (or Ctrl+Shift+F5) stops and saves the GIF.');
  }

  function stopRecording() {
    if (!recordingGif) return;
    if (current && current._web_set_recording) current._web_set_recording(0);
    recordingGif = false;
    showRecording();
    const r = recordingModule;
    recordingModule = null;
    const passes = r._recorder_passes();
    if (recordingFailed || !r._recorder_finish()) {
      showMessage('No GIF saved: ' + (recordingFailed || r.UTF8ToString(r._recorder_error())) + '.');
      return;
    }
    const path = r.UTF8ToString(r._recorder_path());
    const bytes = r.FS.readFile(path);
    r.FS.unlink(path);
    const name = 'skyroam-' + String(gifNumber++).padStart(4, '0') + '.gif';
    download(new Blob([bytes], {type: 'image/gif'}), name);
    showNotice('Recording saved as ' + name + ' (' + passes + ' passes, ' + (bytes.length / 1000).toFixed(1) + ' kB, with your downloads).');
  }

  function toggleRecording() {
    if (recordingGif) stopRecording();
    else startRecording();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    // The whole page, so that the bar's keys and the notes come along.
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch((e) => showMessage('No fullscreen: ' + e.message));
  }

  // The bar's Esc ends SKYROAM, so a tap that missed its neighbour must not:
  // the first press asks, a second within a few seconds is the key.
  const ESCAPE_CONFIRM_MS = 4000;
  let escapeArmed = -Infinity;
  function escapePressed(button) {
    if (view.state === 'ended') return;
    if (performance.now() - escapeArmed < ESCAPE_CONFIRM_MS) {
      escapeArmed = -Infinity;
      button.classList.remove('armed');
      showMessage('');
      current._web_type_escape();
      return;
    }
    escapeArmed = performance.now();
    button.classList.add('armed');
    showMessage('Esc again ends SKYROAM.');
    setTimeout(() => {
      if (performance.now() - escapeArmed >= ESCAPE_CONFIRM_MS) button.classList.remove('armed');
    }, ESCAPE_CONFIRM_MS);
  }

  function listen() {
    const click = (id, f) => $(id).addEventListener('click', (e) => { e.currentTarget.blur(); f(); });
    click('restart', start);
    click('add-files', () => $('file-picker').click());
    click('fullscreen', toggleFullscreen);
    click('screenshot', screenshot);
    click('save-flight', saveFlight);
    click('share-flight', shareFlight);
    click('record', toggleRecording);
    click('save-model', saveModel);
    // The import's options are typed into their field, not to the program;
    // Enter hands the keys back to it.
    $('import-options').addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Enter' && !e.altKey) e.currentTarget.blur();
    });
    click('brake', () => { if (current && current._web_brake) current._web_brake(); });
    $('file-picker').addEventListener('change', (e) => { addFiles(Array.from(e.target.files)); e.target.value = ''; });
    for (const b of document.querySelectorAll('#bar [data-type], #bar [data-escape]')) {
      b.addEventListener('click', (e) => {
        e.currentTarget.blur();
        if (!current) return;
        if (b.hasAttribute('data-escape')) escapePressed(b);
        else typeText(b.dataset.type);
      });
    }
    $('mouse').addEventListener('change', () => {
      localStorage.setItem(MOUSE_SETTING, String(mouseFactor()));
      if (current && current._web_set_mouse) current._web_set_mouse(mouseFactor());
    });
    $('keep-files').addEventListener('change', keepFilesChanged);

    // Host keys never reach the program: Alt+Enter is fullscreen.
    window.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && e.altKey) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) toggleFullscreen();
      } else if (e.key === 'F5' && e.ctrlKey && (e.shiftKey || e.altKey)) {
        // The window's recording keys, not the browser's reload.
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) toggleRecording();
      }
    }, true);

    document.addEventListener('pointerlockchange', () => {
      view.captured = document.pointerLockElement === stage;
      updateHint();
    });

    // Files dropped anywhere on the page.
    document.addEventListener('dragover', (e) => {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      stage.classList.add('dropping');
    });
    document.addEventListener('dragleave', () => stage.classList.remove('dropping'));
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      stage.classList.remove('dropping');
      addFiles(Array.from(e.dataTransfer.files));
    });

    // Touch screens: a tap on the text screen brings up the keyboard. The
    // browser's compatibility mousedown after the tap would move the focus
    // to the stage, and the keyboard away with it.
    const touchKeys = $('touch-keys');
    let touchedAt = -Infinity;
    stage.addEventListener('pointerdown', (e) => { if (e.pointerType !== 'mouse') touchedAt = performance.now(); });
    stage.addEventListener('touchstart', () => { touchedAt = performance.now(); }, {passive: true});
    stage.addEventListener('mousedown', (e) => {
      if (performance.now() - touchedAt < TOUCH_MOUSE_MS) e.preventDefault();
    });
    stage.addEventListener('pointerup', (e) => {
      if (e.pointerType !== 'mouse' && view.state !== 'flight') touchKeys.focus();
    });
    listenToTouchKeys(touchKeys);
  }

  // A compatibility mouse event comes this soon after the touch it stands for.
  const TOUCH_MOUSE_MS = 1000;

  // The on-screen keyboard's text. A key with a character of its own comes
  // as a keydown, which the program takes (and so the field never sees it);
  // everything else arrives in the field: a word being composed, which is
  // typed once when it is committed, and text inserted without a key
  // (paste, voice, a swipe, a suggestion), typed as it comes. The field is
  // emptied after each, so that every character is typed once.
  function listenToTouchKeys(field) {
    let composing = false;
    const typeField = () => {
      if (field.value) typeText(field.value);
      field.value = '';
    };
    field.addEventListener('compositionstart', () => { composing = true; });
    field.addEventListener('compositionend', () => {
      composing = false;
      typeField();
    });
    field.addEventListener('beforeinput', (e) => {
      // Deleting in an empty field: Backspace for the prompt.
      if (!composing && !e.isComposing && /^delete/.test(e.inputType) && !field.value) {
        e.preventDefault();
        typeText('\b');
      } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
        e.preventDefault();
        typeField();
        typeText('\n');
      }
    });
    field.addEventListener('input', (e) => {
      if (!composing && !e.isComposing) typeField();
    });
  }

  async function main() {
    $('keep-files').checked = localStorage.getItem(KEEP_SETTING) === '1';
    const mouse = Number(localStorage.getItem(MOUSE_SETTING));
    if (mouse > 0) $('mouse').value = String(mouse);
    listen();
    try {
      const response = await fetch(BUNDLED);
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      folder.set(BUNDLED, new Uint8Array(await response.arrayBuffer()));
    } catch (e) {
      showMessage('The bundled ' + BUNDLED + ' could not be fetched: ' + e.message);
    }
    if (keepFiles()) await loadStoredFiles();
    let said = '';
    try {
      const flight = await sharedFlight();
      if (flight && await fetchModel(flight.name)) shared = flight;
      else if (flight) {
        waitingFlight = flight;
        said = 'The shared flight flies through ' + flight.name + ', which this site does not have: add it (Add files) and it plays.';
      }
    } catch (e) {
      said = 'The link\'s flight could not be read: ' + e.message + '.';
    }
    // A start clears the bottom line first.
    const started = start();
    if (said) showMessage(said);
    await started;
  }

  // The service worker keeps the site for visits with no network; a page
  // from file:// or in a browser without one works as it is.
  function keepSite() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('The site is not kept for offline visits: ' + e.message));
  }

  keepSite();
  main().catch((e) => {
    const simd = e instanceof WebAssembly.CompileError ? ' (it needs WebAssembly with SIMD: Chromium 91, Firefox 89, Safari 16.4 or later)' : '';
    showMessage('SKYROAM could not start: ' + e.message + simd);
    setState('ended');
  });
})();
