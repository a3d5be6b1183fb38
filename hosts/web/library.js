// The web host's calls to its page (hosts/web/page_calls.h), linked into the
// program with --js-library. Each program started by the page has its own
// Module; Module.page holds what the page gave it: the stage and canvas
// elements and the functions that tell the page what happens.
var SkyroamPageCalls = {
  $skyroamPage: {
    module: null,
    wake: null,          // ends the wakeable wait in progress
    source: null,        // the picture at its own size
    sourceContext: null,
    context: null,       // the page canvas's 2D context
    place: '',           // where the canvas was put last
  },

  web_show_picture: function(rgba, width, height, firstRow, rows, canvasWidth, canvasHeight, x, y, cssWidth,
                             cssHeight, smooth) {
    var page = Module['page'];
    var s = skyroamPage;
    // A new picture, or a canvas made again at another size, is drawn whole.
    var whole = false;
    if (!s.source || s.source.width !== width || s.source.height !== height) {
      s.source = document.createElement('canvas');
      s.source.width = width;
      s.source.height = height;
      s.sourceContext = s.source.getContext('2d', {alpha: false});
      page.picture = s.source;
      whole = true;
    }
    var canvas = page.canvas;
    if (canvas.width !== canvasWidth) { canvas.width = canvasWidth; whole = true; }
    if (canvas.height !== canvasHeight) { canvas.height = canvasHeight; whole = true; }
    if (!s.context) { s.context = canvas.getContext('2d', {alpha: false}); whole = true; }
    if (whole) { firstRow = 0; rows = height; }
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    s.sourceContext.putImageData(new ImageData(pixels, width, height), 0, 0, 0, firstRow, width, rows);
    page.uploaded();
    // Whole multiples, nearest-neighbour; the page smooths the rest.
    var k = canvasHeight / height;
    s.context.imageSmoothingEnabled = false;
    s.context.drawImage(s.source, 0, firstRow, width, rows, 0, firstRow * k, canvasWidth, rows * k);
    // The place only when it changes: each change is new work for the browser.
    var place = [x, y, cssWidth, cssHeight, smooth, canvasWidth, canvasHeight].join();
    if (s.place !== place) {
      s.place = place;
      var style = canvas.style;
      style.left = x + 'px';
      style.top = y + 'px';
      style.width = cssWidth + 'px';
      style.height = cssHeight + 'px';
      style.imageRendering = smooth ? 'auto' : 'pixelated';
      page.shown(canvasWidth, canvasHeight, smooth !== 0);
    }
  },

  web_wait__deps: ['$Asyncify', '$skyroamPage'],
  web_wait: function(milliseconds, wakeable) {
    return Asyncify.handleSleep(function(wakeUp) {
      var page = Module['page'];
      if (page.retired(Module)) return;  // a retired program never goes on
      var done = false;
      var timer = 0;
      var go_on = function() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (skyroamPage.wake === go_on) skyroamPage.wake = null;
        if (!page.retired(Module)) wakeUp();
      };
      timer = setTimeout(go_on, milliseconds);
      if (wakeable) skyroamPage.wake = go_on;
    });
  },

  web_wake__deps: ['$skyroamPage'],
  web_wake: function() {
    var go_on = skyroamPage.wake;
    // The event handler that calls this is running in the program: it goes
    // on once that handler is done.
    if (go_on) queueMicrotask(go_on);
  },

  web_wait_visible__deps: ['$Asyncify'],
  web_wait_visible: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      var page = Module['page'];
      var shown = function() {
        if (document.visibilityState !== 'visible') return;
        document.removeEventListener('visibilitychange', shown);
        if (!page.retired(Module)) setTimeout(wakeUp, 0);
      };
      document.addEventListener('visibilitychange', shown);
      shown();
    });
  },

  web_lock_pointer: function() {
    var stage = Module['page'].stage;
    if (document.pointerLockElement === stage) return;
    // Raw motion where the browser has it, as a mouse driver counts it.
    try {
      var asked = stage.requestPointerLock({unadjustedMovement: true});
      if (asked && asked.catch) asked.catch(function() { stage.requestPointerLock(); });
    } catch (e) {
      stage.requestPointerLock();
    }
  },

  web_release_pointer: function() {
    if (document.pointerLockElement) document.exitPointerLock();
  },

  web_state: function(state) {
    Module['page'].state(Module, UTF8ToString(state));
  },

  web_readout: function(text) {
    Module['page'].readout(Module, UTF8ToString(text));
  },

  web_presented: function(hash, tickMs) {
    Module['page'].presented(Module, hash >>> 0, tickMs);
  },

  web_record_frame: function(pixels, dac) {
    Module['page'].recordFrame(Module, HEAPU8.subarray(pixels, pixels + 64000), HEAPU8.subarray(dac, dac + 768));
  },

  web_console: function(text) {
    Module['page'].console(Module, UTF8ToString(text));
  },

  web_keeps_hashes: function() {
    return Module['page'].keepHashes ? 1 : 0;
  },

  web_text: function(text) {
    Module['page'].text(Module, UTF8ToString(text));
  },

  web_program_ended: function(status) {
    Module['page'].ended(Module, status);
  },
};

autoAddDeps(SkyroamPageCalls, '$skyroamPage');
mergeInto(LibraryManager.library, SkyroamPageCalls);
