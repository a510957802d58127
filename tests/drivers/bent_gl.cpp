// A GL stack bent on purpose, for the driver tests: preloaded (LD_PRELOAD)
// into the program or logo-capture, it passes every GL call on but one, which
// LOGO_BENT_CALL names, so a test can see that --check tells the wrong picture
// from the right one. Test-only; never installed.
//
//   block=N        the N-th glBegin/glEnd block of each frame (from 0) is not drawn
//   lighting       glEnable(GL_LIGHTING) is ignored
//   depth          glEnable(GL_DEPTH_TEST) is ignored
//   cull           glEnable(GL_CULL_FACE) is ignored
//   normalize      glEnable(GL_NORMALIZE) is ignored
//   flat           glShadeModel draws flat
//   normals=T      every normal tilted by T of its length along x
//   shininess=S    the material's shininess is S
//   diffuse=F      the material's diffuse colour scaled by F
//   light=D        the light's direction turned by D degrees about y
//   rotate=D       the scene's turn (the frame's first glRotatef) D degrees further
//   scale=F        the scene scaled by F after its turn
//   paint-at-swap  the window painted red at each buffer swap, after the frame
//                  was drawn right: what it shows is wrong
//   chatter        a line of its own on standard output at each frame, as a
//                  driver's warning may be
//   abort-at-exit  nothing drawn otherwise, but the process aborts in its exit
//                  handlers, as a driver that crashes while it is unloaded
//
// A frame starts at its glClear; the counts of blocks and turns start there.
#include <dlfcn.h>
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

enum class Bend {
    none,
    abortAtExit,
    block,
    lighting,
    depth,
    cull,
    normalize,
    flat,
    normals,
    shininess,
    diffuse,
    light,
    rotate,
    scale,
    paintAtSwap,
    chatter
};

struct Setting {
    Bend bend = Bend::none;
    double value = 0.0;
};

Setting parseSetting() {
    struct Name {
        const char *name;
        Bend bend;
    };
    const Name names[] = {{"abort-at-exit", Bend::abortAtExit},
                          {"block", Bend::block},
                          {"lighting", Bend::lighting},
                          {"depth", Bend::depth},
                          {"cull", Bend::cull},
                          {"normalize", Bend::normalize},
                          {"flat", Bend::flat},
                          {"normals", Bend::normals},
                          {"shininess", Bend::shininess},
                          {"diffuse", Bend::diffuse},
                          {"light", Bend::light},
                          {"rotate", Bend::rotate},
                          {"scale", Bend::scale},
                          {"paint-at-swap", Bend::paintAtSwap},
                          {"chatter", Bend::chatter}};
    Setting setting;
    const char *text = std::getenv("LOGO_BENT_CALL");
    if (text == nullptr) {
        return setting;
    }
    const char *equals = std::strchr(text, '=');
    std::size_t length =
        equals != nullptr ? static_cast<std::size_t>(equals - text) : std::strlen(text);
    for (const Name &name : names) {
        if (std::strlen(name.name) == length && std::strncmp(text, name.name, length) == 0) {
            setting.bend = name.bend;
            setting.value = equals != nullptr ? std::atof(equals + 1) : 0.0;
        }
    }
    return setting;
}

const Setting &setting() {
    static const Setting parsed = parseSetting();
    return parsed;
}

bool bent(Bend bend) { return setting().bend == bend; }

[[noreturn]] void abortNow() { std::abort(); }

// Registered when the library is loaded, before the process's own handlers,
// so it runs after them, as a driver's teardown does.
__attribute__((constructor)) void registerExitAbort() {
    if (bent(Bend::abortAtExit)) {
        std::atexit(abortNow);
    }
}

template <typename Function>
Function next(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long blocksThisFrame = 0;
long turnsThisFrame = 0;
bool skipping = false;

}  // namespace

extern "C" {

void glClear(GLbitfield mask) {
    static auto real = next<void (*)(GLbitfield)>("glClear");
    blocksThisFrame = 0;
    turnsThisFrame = 0;
    if (bent(Bend::chatter)) {
        static const char line[] = "bent_gl: a driver's own warning\n";
        ssize_t written = write(STDOUT_FILENO, line, sizeof line - 1);
        static_cast<void>(written);
    }
    real(mask);
}

void glBegin(GLenum mode) {
    static auto real = next<void (*)(GLenum)>("glBegin");
    skipping = bent(Bend::block) && blocksThisFrame == static_cast<long>(setting().value);
    ++blocksThisFrame;
    if (!skipping) {
        real(mode);
    }
}

void glEnd() {
    static auto real = next<void (*)()>("glEnd");
    if (!skipping) {
        real();
    }
    skipping = false;
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    static auto real = next<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    if (!skipping) {
        real(x, y, z);
    }
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    static auto real = next<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
    if (skipping) {
        return;
    }
    if (bent(Bend::normals)) {
        double length =
            std::sqrt(double{x} * double{x} + double{y} * double{y} + double{z} * double{z});
        x = static_cast<GLfloat>(double{x} + setting().value * length);
    }
    real(x, y, z);
}

void glEnable(GLenum cap) {
    static auto real = next<void (*)(GLenum)>("glEnable");
    if ((cap == GL_LIGHTING && bent(Bend::lighting)) ||
        (cap == GL_DEPTH_TEST && bent(Bend::depth)) || (cap == GL_CULL_FACE && bent(Bend::cull)) ||
        (cap == GL_NORMALIZE && bent(Bend::normalize))) {
        return;
    }
    real(cap);
}

void glShadeModel(GLenum mode) {
    static auto real = next<void (*)(GLenum)>("glShadeModel");
    real(bent(Bend::flat) ? GL_FLAT : mode);
}

void glMaterialf(GLenum face, GLenum name, GLfloat value) {
    static auto real = next<void (*)(GLenum, GLenum, GLfloat)>("glMaterialf");
    if (name == GL_SHININESS && bent(Bend::shininess)) {
        value = static_cast<GLfloat>(setting().value);
    }
    real(face, name, value);
}

void glMaterialfv(GLenum face, GLenum name, const GLfloat *values) {
    static auto real = next<void (*)(GLenum, GLenum, const GLfloat *)>("glMaterialfv");
    if (name == GL_DIFFUSE && bent(Bend::diffuse)) {
        GLfloat scaled[4];
        for (int i = 0; i < 3; ++i) {
            scaled[i] = static_cast<GLfloat>(double{values[i]} * setting().value);
        }
        scaled[3] = values[3];
        real(face, name, scaled);
        return;
    }
    real(face, name, values);
}

void glLightfv(GLenum light, GLenum name, const GLfloat *values) {
    static auto real = next<void (*)(GLenum, GLenum, const GLfloat *)>("glLightfv");
    if (name == GL_POSITION && bent(Bend::light)) {
        double angle = setting().value * 3.14159265358979 / 180.0;
        GLfloat turned[4] = {static_cast<GLfloat>(double{values[0]} * std::cos(angle) +
                                                  double{values[2]} * std::sin(angle)),
                             values[1],
                             static_cast<GLfloat>(double{values[2]} * std::cos(angle) -
                                                  double{values[0]} * std::sin(angle)),
                             values[3]};
        real(light, name, turned);
        return;
    }
    real(light, name, values);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    static auto real = next<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glRotatef");
    static auto scale = next<void (*)(GLfloat, GLfloat, GLfloat)>("glScalef");
    bool sceneTurn = turnsThisFrame == 0;
    ++turnsThisFrame;
    if (sceneTurn && bent(Bend::rotate)) {
        angle = static_cast<GLfloat>(double{angle} + setting().value);
    }
    real(angle, x, y, z);
    if (sceneTurn && bent(Bend::scale)) {
        auto factor = static_cast<GLfloat>(setting().value);
        scale(factor, factor, factor);
    }
}

void glXSwapBuffers(Display *display, GLXDrawable drawable) {
    static auto real = next<void (*)(Display *, GLXDrawable)>("glXSwapBuffers");
    static auto clear = next<void (*)(GLbitfield)>("glClear");
    if (bent(Bend::paintAtSwap)) {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        clear(GL_COLOR_BUFFER_BIT);
    }
    real(display, drawable);
}

}  // extern "C"
