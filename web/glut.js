// The GLUT calls the program makes, for a page: the window is the page's canvas,
// the keys come from the page, and the main loop draws one idle step and one
// display per animation frame of the browser, as the desktop loop does per
// drawn frame. Linked into the program by web/CMakeLists.txt (--js-library).
// The page reads Module.frames, Module.steps and Module.firstFrameTime, may set
// Module.frozenStep, and hears of the end through Module.onExit.

mergeInto(LibraryManager.library, {
  $pageGlut: {
    mode: 0,
    display: 0,
    keyboard: 0,
    special: 0,
    reshape: 0,
    idle: 0,
    request: 0,
    ended: false,

    // Runs a callback of the program; exit() inside it ends the page's loop.
    call: function (run) {
      if (pageGlut.ended) return;
      try {
        run();
      } catch (thrown) {
        if (!(thrown instanceof ExitStatus)) throw thrown;
        pageGlut.end(thrown.status);
      }
    },

    // A tab cannot be closed by its page: the loop stops, the last frame stays.
    end: function (status) {
      pageGlut.ended = true;
      cancelAnimationFrame(pageGlut.request);
      window.removeEventListener('keydown', pageGlut.onKeydown, true);
      if (Module['onExit']) Module['onExit'](status);
    },

    // The drawing buffer follows the canvas's size on the page, as a window's
    // framebuffer follows the window; the program hears of it through reshape.
    fitCanvas: function () {
      var canvas = Module['canvas'];
      var ratio = window.devicePixelRatio || 1;
      var width = Math.round(canvas.clientWidth * ratio);
      var height = Math.round(canvas.clientHeight * ratio);
      if (width == canvas.width && height == canvas.height) return;
      canvas.width = width;
      canvas.height = height;
      {{{ makeDynCall('vii', 'pageGlut.reshape') }}}(width, height);
    },

    step: function () {
      {{{ makeDynCall('v', 'pageGlut.idle') }}}();
      Module['steps']++;
    },

    frame: function () {
      pageGlut.call(function () {
        pageGlut.fitCanvas();
        if (Module['frozenStep'] === undefined) pageGlut.step();
        {{{ makeDynCall('v', 'pageGlut.display') }}}();
        if (!Module['frames']) Module['firstFrameTime'] = performance.now();
        Module['frames']++;
        pageGlut.request = requestAnimationFrame(pageGlut.frame);
      });
    },

    // GLUT's codes for the special keys a browser names.
    specialKeys: {
      'F1': 1, 'F2': 2, 'F3': 3, 'F4': 4, 'F5': 5, 'F6': 6, 'F7': 7, 'F8': 8, 'F9': 9,
      'F10': 10, 'F11': 11, 'F12': 12, 'ArrowLeft': 100, 'ArrowUp': 101, 'ArrowRight': 102,
      'ArrowDown': 103, 'PageUp': 104, 'PageDown': 105, 'Home': 106, 'End': 107, 'Insert': 108
    },
    characterKeys: {'Escape': 27, 'Enter': 13, 'Tab': 9, 'Backspace': 8, 'Delete': 127},

    onKeydown: function (event) {
      // Browser shortcuts stay the browser's.
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      var key = event.key;
      var code = key.length == 1 ? key.charCodeAt(0) : pageGlut.characterKeys[key];
      if (code !== undefined && code < 256) {
        event.preventDefault();
        pageGlut.call(function () {
          {{{ makeDynCall('viii', 'pageGlut.keyboard') }}}(code, 0, 0);
        });
      } else if (pageGlut.specialKeys[key] !== undefined) {
        event.preventDefault();
        pageGlut.call(function () {
          {{{ makeDynCall('viii', 'pageGlut.special') }}}(pageGlut.specialKeys[key], 0, 0);
        });
      }
    }
  },

  glutInit__deps: ['$pageGlut'],
  glutInit: function (argc, argv) {},

  glutInitDisplayMode: function (mode) {
    pageGlut.mode = mode;
  },

  // A page has no screen position.
  glutInitWindowPosition: function (x, y) {},

  glutInitWindowSize: function (width, height) {
    Module['canvas'].width = width;
    Module['canvas'].height = height;
  },

  glutCreateWindow__deps: ['$Browser'],
  glutCreateWindow: function (title) {
    document.title = UTF8ToString(title);
    var context = Browser.createContext(Module['canvas'], true, true, {
      antialias: (pageGlut.mode & 0x80 /* GLUT_MULTISAMPLE */) != 0,
      depth: (pageGlut.mode & 0x10 /* GLUT_DEPTH */) != 0,
      alpha: false
    });
    if (!context) {
      if (Module['onNoWebGL']) Module['onNoWebGL']();
      // Nothing can be drawn: leave main without running the rest of it.
      throw 'unwind';
    }
    return 1;
  },

  glutDisplayFunc: function (callback) {
    pageGlut.display = callback;
  },
  glutKeyboardFunc: function (callback) {
    pageGlut.keyboard = callback;
  },
  glutSpecialFunc: function (callback) {
    pageGlut.special = callback;
  },
  glutReshapeFunc: function (callback) {
    pageGlut.reshape = callback;
  },
  glutIdleFunc: function (callback) {
    pageGlut.idle = callback;
  },

  // Every animation frame is drawn, so a redraw request has nothing to add.
  glutPostRedisplay: function () {},
  // The browser shows the canvas when the animation frame ends.
  glutSwapBuffers: function () {},

  glutMainLoop: function () {
    Module['frames'] = 0;
    Module['steps'] = 0;
    // A frozen flight: its first steps are taken at once, no more after.
    for (var i = 0; i < (Module['frozenStep'] || 0); i++) pageGlut.step();
    var canvas = Module['canvas'];
    {{{ makeDynCall('vii', 'pageGlut.reshape') }}}(canvas.width, canvas.height);
    window.addEventListener('keydown', pageGlut.onKeydown, true);
    pageGlut.request = requestAnimationFrame(pageGlut.frame);
    // Back to the browser's event loop; main never returns.
    throw 'unwind';
  }
});
