// The GLUT calls the program makes, for a page: the window is the page's canvas,
// the keys and taps come from the page, and the main loop draws one idle step
// and one display per animation frame of the browser, as the desktop loop does
// per drawn frame, for as long as a step changes the picture: once the flight
// is at rest (or frozen) no frame is drawn until a key, a tap or a new size.
// Linked into the program by web/CMakeLists.txt (--js-library).
// The page reads Module.frames, Module.steps, Module.drawnSize,
// Module.firstFrameTime and Module.moving(), may set Module.frozenStep,
// Module.stillStart and Module.stage (the element whose taps scatter), and
// hears of the start and the end through Module.onStart and Module.onExit.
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
    // The animation frame asked for, 0 when none is.
    request: 0,
    ended: false,
    sizeObserver: null,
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
      pageGlut.request = 0;
      window.removeEventListener('keydown', pageGlut.onKeydown, true);
      window.removeEventListener('resize', pageGlut.fitToBox);
      if (pageGlut.sizeObserver) pageGlut.sizeObserver.disconnect();
      pageGlut.stage().removeEventListener('click', pageGlut.onClick);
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

    stage: function () {
      return Module['stage'] || Module['canvas'];
    },

    // The drawing buffer follows the canvas's size in device pixels, as a
    // window's framebuffer follows the window, so that each pixel of the
    // picture is one pixel of the screen. The browser reports the device-pixel
    // box exactly (a CSS size times the ratio, rounded, is often a pixel off
    // where the canvas lands); where it cannot, or reports a box of another
    // ratio than the page's (a device emulation that scales the page), the CSS
    // box times the ratio is the nearest guess.
    watchSize: function () {
      var canvas = Module['canvas'];
      function fitted(entries) {
        var entry = entries[entries.length - 1], ratio = window.devicePixelRatio || 1;
        var box = entry.contentBoxSize ? entry.contentBoxSize[0] : null;
        var width = (box ? box.inlineSize : entry.contentRect.width) * ratio;
        var height = (box ? box.blockSize : entry.contentRect.height) * ratio;
        var exact = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
        if (exact && Math.abs(exact.inlineSize - width) <= 1 && Math.abs(exact.blockSize - height) <= 1) {
          pageGlut.fit(exact.inlineSize, exact.blockSize);
        } else {
          pageGlut.fit(Math.round(width), Math.round(height));
        }
      }
      if (typeof ResizeObserver == 'undefined') {
        window.addEventListener('resize', pageGlut.fitToBox);
        pageGlut.fitToBox();
        return;
      }
      pageGlut.sizeObserver = new ResizeObserver(fitted);
      try {
        pageGlut.sizeObserver.observe(canvas, {box: 'device-pixel-content-box'});
      } catch (unknownBox) {
        pageGlut.sizeObserver.observe(canvas);
      }
    },

    // The CSS box times the ratio, for a browser without ResizeObserver.
    fitToBox: function () {
      var box = Module['canvas'].getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      pageGlut.fit(Math.round(box.width * ratio), Math.round(box.height * ratio));
    },

    // A new buffer size reaches the program through reshape and is drawn at
    // once, before the browser shows the cleared canvas.
    fit: function (width, height) {
      var canvas = Module['canvas'];
      width = Math.max(1, width);
      height = Math.max(1, height);
      if (pageGlut.ended || (width == canvas.width && height == canvas.height)) return;
      pageGlut.call(function () {
        pageGlut.resize(width, height);
        pageGlut.draw();
      });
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

    // Whether the next idle step would change the picture.
    moving: function () {
      return Module['frozenStep'] === undefined && !_flightAtRest();
    },

    draw: function () {
      var canvas = Module['canvas'];
      {{{ makeDynCall('v', 'pageGlut.display') }}}();
      if (!Module['frames']) Module['firstFrameTime'] = performance.now();
      Module['frames']++;
      Module['drawnSize'] = [canvas.width, canvas.height];
    },

    // Asks for one animation frame, unless one is asked for already.
    wake: function () {
      if (!pageGlut.ended && !pageGlut.request) {
        pageGlut.request = requestAnimationFrame(pageGlut.frame);
      }
    },

    frame: function () {
      pageGlut.request = 0;
      pageGlut.call(function () {
        if (pageGlut.moving()) pageGlut.step();
        pageGlut.draw();
        if (pageGlut.moving()) pageGlut.wake();
      });
    },

    // GLUT's codes for the special keys a browser names.
    specialKeys: {
      'F1': 1, 'F2': 2, 'F3': 3, 'F4': 4, 'F5': 5, 'F6': 6, 'F7': 7, 'F8': 8, 'F9': 9,
      'F10': 10, 'F11': 11, 'F12': 12, 'ArrowLeft': 100, 'ArrowUp': 101, 'ArrowRight': 102,
      'ArrowDown': 103, 'PageUp': 104, 'PageDown': 105, 'Home': 106, 'End': 107, 'Insert': 108
    },
    characterKeys: {'Escape': 27, 'Enter': 13, 'Tab': 9, 'Backspace': 8, 'Delete': 127},

    // A key may set the flight going again (space), or change nothing, which
    // costs one frame.
    keyboardKey: function (code) {
      pageGlut.call(function () {
        {{{ makeDynCall('viii', 'pageGlut.keyboard') }}}(code, 0, 0);
      });
      pageGlut.wake();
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
        pageGlut.wake();
      }
    },

    // A click or a tap anywhere on the stage, the canvas or its bars, is a
    // press of space: the same key reaches the same callback.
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

  // The idle step asks for a redraw every time; the page draws a frame after
  // every step it takes, and takes steps while they change the picture.
  glutPostRedisplay: function () {},
  // The browser shows the canvas when the animation frame ends.
  glutSwapBuffers: function () {
    pageGlut.present();
  },

  // A frozen flight takes its first steps at once and no more after; a still
  // start (for visitors who asked for less motion) takes the steps of a whole
  // flight at once, so the first frame shows the logo assembled, and the
  // flight comes with the next space or tap.
  glutMainLoop: function () {
    Module['frames'] = 0;
    Module['steps'] = 0;
    Module['moving'] = pageGlut.moving;
    if (Module['frozenStep'] !== undefined) {
      for (var i = 0; i < Module['frozenStep']; i++) pageGlut.step();
    } else if (Module['stillStart']) {
      // A flight ends within a few hundred steps; the bound only guards the loop.
      for (var j = 0; j < 100000 && pageGlut.moving(); j++) pageGlut.step();
    }
    var canvas = Module['canvas'];
    {{{ makeDynCall('vii', 'pageGlut.reshape') }}}(canvas.width, canvas.height);
    window.addEventListener('keydown', pageGlut.onKeydown, true);
    pageGlut.stage().addEventListener('click', pageGlut.onClick);
    pageGlut.watchSize();
    if (Module['onStart']) Module['onStart']();
    pageGlut.wake();
    // Back to the browser's event loop; main never returns.
    throw 'unwind';
  }
});
