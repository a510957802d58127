// The GLUT calls the program makes, for a page: the window is the page's canvas,
// the keys and taps come from the page, and the main loop draws one idle step
// and one display per animation frame of the browser, as the desktop loop does
// per drawn frame. Linked into the program by web/CMakeLists.txt (--js-library).
// The page reads Module.frames, Module.steps and Module.firstFrameTime, may set
// Module.frozenStep, and hears of the end through Module.onExit.
//
// The program draws upside down (web/gl_fixes.cpp) into a framebuffer of its
// own, which the buffer swap copies onto the canvas turned the right way up:
// the multisample pattern is the window's, and the canvas holds the picture as
// it is shown, for saved and copied images too.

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
    // The framebuffer the program draws into and the single-sample one its
    // multisampled picture is resolved into; none on a WebGL 1 context.
    target: null,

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
      Module['canvas'].removeEventListener('click', pageGlut.onClick);
      if (Module['onExit']) Module['onExit'](status);
    },

    // A framebuffer of the canvas's size with the window's colour, depth and
    // multisampling, bound for the program to draw into.
    makeTarget: function (width, height) {
      var gl = GLctx, old = pageGlut.target;
      if (old) {
        old.framebuffers.forEach(function (f) { gl.deleteFramebuffer(f); });
        old.renderbuffers.forEach(function (r) { gl.deleteRenderbuffer(r); });
      }
      var samples = (pageGlut.mode & 0x80 /* GLUT_MULTISAMPLE */) ?
          Math.min(4, gl.getParameter(gl.MAX_SAMPLES)) : 0;
      var target = {framebuffers: [], renderbuffers: []};
      function framebuffer(attachments) {
        var f = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, f);
        attachments.forEach(function (a) {
          var r = gl.createRenderbuffer();
          gl.bindRenderbuffer(gl.RENDERBUFFER, r);
          gl.renderbufferStorageMultisample(gl.RENDERBUFFER, a[2], a[1], width, height);
          gl.framebufferRenderbuffer(gl.FRAMEBUFFER, a[0], gl.RENDERBUFFER, r);
          target.renderbuffers.push(r);
        });
        target.framebuffers.push(f);
        return f;
      }
      var depth = (pageGlut.mode & 0x10 /* GLUT_DEPTH */) ?
          [[gl.DEPTH_ATTACHMENT, gl.DEPTH_COMPONENT24, samples]] : [];
      target.drawn = framebuffer([[gl.COLOR_ATTACHMENT0, gl.RGBA8, samples]].concat(depth));
      // WebGL 2 copies a multisampled framebuffer only onto the same rectangle,
      // so the samples are first resolved into a copy that can be turned over.
      target.resolved = samples ? framebuffer([[gl.COLOR_ATTACHMENT0, gl.RGBA8, 0]]) : target.drawn;
      target.width = width;
      target.height = height;
      gl.bindRenderbuffer(gl.RENDERBUFFER, null);
      gl.bindFramebuffer(gl.FRAMEBUFFER, target.drawn);
      pageGlut.target = target;
    },

    // The buffer swap: the drawn picture, resolved, turned over onto the canvas.
    present: function () {
      var gl = GLctx, t = pageGlut.target;
      if (!t) return;
      if (t.resolved != t.drawn) {
        gl.bindFramebuffer(gl.READ_FRAMEBUFFER, t.drawn);
        gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, t.resolved);
        gl.blitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height,
                           gl.COLOR_BUFFER_BIT, gl.NEAREST);
      }
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, t.resolved);
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
      gl.blitFramebuffer(0, 0, t.width, t.height, 0, t.height, t.width, 0,
                         gl.COLOR_BUFFER_BIT, gl.NEAREST);
      gl.bindFramebuffer(gl.FRAMEBUFFER, t.drawn);
    },

    // The drawing buffer follows the canvas's size on the page, as a window's
    // framebuffer follows the window; the program hears of it through reshape.
    fitCanvas: function () {
      var canvas = Module['canvas'];
      var ratio = window.devicePixelRatio || 1;
      var box = canvas.getBoundingClientRect();
      var width = Math.max(1, Math.round(box.width * ratio));
      var height = Math.max(1, Math.round(box.height * ratio));
      if (width == canvas.width && height == canvas.height) return;
      pageGlut.resize(width, height);
    },

    resize: function (width, height) {
      var canvas = Module['canvas'];
      canvas.width = width;
      canvas.height = height;
      if (pageGlut.target) pageGlut.makeTarget(width, height);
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

    keyboardKey: function (code) {
      pageGlut.call(function () {
        {{{ makeDynCall('viii', 'pageGlut.keyboard') }}}(code, 0, 0);
      });
    },

    // Every key reaches the program as GLUT would hand it over, but the
    // browser's own use of a key is kept unless the program acts on it: only
    // space (which would scroll or press a button) and Esc are the page's.
    // Shortcuts with Ctrl, Alt or Meta are not the program's at all.
    onKeydown: function (event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      var key = event.key;
      var code = key.length == 1 ? key.charCodeAt(0) : pageGlut.characterKeys[key];
      if (code !== undefined && code < 256) {
        if (code == 32 || code == 27) event.preventDefault();
        pageGlut.keyboardKey(code);
      } else if (pageGlut.specialKeys[key] !== undefined) {
        pageGlut.call(function () {
          {{{ makeDynCall('viii', 'pageGlut.special') }}}(pageGlut.specialKeys[key], 0, 0);
        });
      }
    },

    // A click or a tap on the canvas is a press of space: the same key
    // reaches the same callback.
    onClick: function (event) {
      event.preventDefault();
      pageGlut.keyboardKey(32);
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

  // WebGL 2 draws into the page's own framebuffer (see the top of this file);
  // a browser with WebGL 1 only gets the picture drawn straight onto the
  // canvas, which its style then turns the right way up for the eye. The
  // canvas keeps its picture between frames, so that an image saved or
  // copied at any time is the one shown.
  glutCreateWindow__deps: ['$Browser'],
  glutCreateWindow: function (title) {
    document.title = UTF8ToString(title);
    var canvas = Module['canvas'];
    var context = Browser.createContext(canvas, true, true,
                                        {majorVersion: 2, antialias: false, depth: false,
                                         preserveDrawingBuffer: true});
    if (context) {
      pageGlut.makeTarget(canvas.width, canvas.height);
    } else {
      context = Browser.createContext(canvas, true, true, {
        majorVersion: 1,
        antialias: (pageGlut.mode & 0x80 /* GLUT_MULTISAMPLE */) != 0,
        depth: (pageGlut.mode & 0x10 /* GLUT_DEPTH */) != 0,
        preserveDrawingBuffer: true
      });
      if (context) canvas.style.transform = 'scaleY(-1)';
    }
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
  glutSwapBuffers: function () {
    pageGlut.present();
  },

  glutMainLoop: function () {
    Module['frames'] = 0;
    Module['steps'] = 0;
    // A frozen flight: its first steps are taken at once, no more after.
    for (var i = 0; i < (Module['frozenStep'] || 0); i++) pageGlut.step();
    var canvas = Module['canvas'];
    {{{ makeDynCall('vii', 'pageGlut.reshape') }}}(canvas.width, canvas.height);
    window.addEventListener('keydown', pageGlut.onKeydown, true);
    canvas.addEventListener('click', pageGlut.onClick);
    pageGlut.request = requestAnimationFrame(pageGlut.frame);
    // Back to the browser's event loop; main never returns.
    throw 'unwind';
  }
});
