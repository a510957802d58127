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
//   spin=F         the scene's turn angle times F (-1 turns it the other way)
//   turns=F        every piece's own turn angle times F
//   scatter=F      every piece's scatter translation times F
//   explosion=F    all three times F: the flight a fraction of a step off
//   jitter=X,Y     the picture moved X, Y pixels (the projection shifted)
//   frustum=F      the view's frustum F times as wide and high
//   viewport=X,Y   the viewport moved X, Y pixels
//   lines=N        the N-th block drawn as lines
//   darker=F,A,B   blocks A to B (a piece) drawn with the diffuse colour times F
//   move=D,A,B     blocks A to B moved D units along x
//   clear=V        the clear colour V higher in each channel (0 to 1)
//   specular=F     the material's specular colour times F
//   only=A,B       blocks A to B (a piece) drawn, every other one left out
//   one-sample     offscreen framebuffers single-sampled whatever was asked for
//                  (drawing right, for pictures made one sample at a time)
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
#include <GL/glext.h>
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
    spin,
    turns,
    scatter,
    explosion,
    jitter,
    frustum,
    viewport,
    lines,
    darker,
    move,
    oneSample,
    only,
    clear,
    specular,
    paintAtSwap,
    chatter
};

struct Setting {
    Bend bend = Bend::none;
    double value = 0.0;
    double second = 0.0;  // the second and third of comma-separated values
    double third = 0.0;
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
                          {"spin", Bend::spin},
                          {"turns", Bend::turns},
                          {"scatter", Bend::scatter},
                          {"explosion", Bend::explosion},
                          {"jitter", Bend::jitter},
                          {"frustum", Bend::frustum},
                          {"viewport", Bend::viewport},
                          {"lines", Bend::lines},
                          {"darker", Bend::darker},
                          {"move", Bend::move},
                          {"one-sample", Bend::oneSample},
                          {"only", Bend::only},
                          {"clear", Bend::clear},
                          {"specular", Bend::specular},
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
            double *values[] = {&setting.value, &setting.second, &setting.third};
            const char *at = equals;
            for (double *value : values) {
                if (at == nullptr) {
                    break;
                }
                *value = std::atof(at + 1);
                at = std::strchr(at + 1, ',');
            }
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
bool afterPush = false;                         // the next glTranslatef is a piece's scatter
bool pieceTurnNext = false;                     // the next glRotatef is a piece's own turn
GLfloat diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // the material's, as last set

// Whether block (0-based) lies in the range that darker= and move= bend.
bool inRange(long block) {
    return block >= static_cast<long>(setting().second) &&
           block <= static_cast<long>(setting().third);
}

}  // namespace

extern "C" {

// The offscreen target asks how many samples it may have.
void glGetIntegerv(GLenum name, GLint *values) {
    static auto real = next<void (*)(GLenum, GLint *)>("glGetIntegerv");
    real(name, values);
    if (name == GL_MAX_SAMPLES && bent(Bend::oneSample)) {
        values[0] = 1;
    }
}

void glClear(GLbitfield mask) {
    static auto real = next<void (*)(GLbitfield)>("glClear");
    blocksThisFrame = 0;
    turnsThisFrame = 0;
    afterPush = false;
    pieceTurnNext = false;
    if (bent(Bend::chatter)) {
        static const char line[] = "bent_gl: a driver's own warning\n";
        ssize_t written = write(STDOUT_FILENO, line, sizeof line - 1);
        static_cast<void>(written);
    }
    real(mask);
}

void glBegin(GLenum mode) {
    static auto real = next<void (*)(GLenum)>("glBegin");
    static auto polygonMode = next<void (*)(GLenum, GLenum)>("glPolygonMode");
    static auto materialfv = next<void (*)(GLenum, GLenum, const GLfloat *)>("glMaterialfv");
    static auto push = next<void (*)()>("glPushMatrix");
    static auto translate = next<void (*)(GLfloat, GLfloat, GLfloat)>("glTranslatef");
    long block = blocksThisFrame++;
    skipping = (bent(Bend::block) && block == static_cast<long>(setting().value)) ||
               (bent(Bend::only) && (block < static_cast<long>(setting().value) ||
                                     block > static_cast<long>(setting().second)));
    if (skipping) {
        return;
    }
    if (bent(Bend::lines) && block == static_cast<long>(setting().value)) {
        polygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    if (bent(Bend::darker) && inRange(block)) {
        GLfloat scaled[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
        for (int i = 0; i < 3; ++i) {
            scaled[i] = static_cast<GLfloat>(double{diffuse[i]} * setting().value);
        }
        materialfv(GL_FRONT, GL_DIFFUSE, scaled);
    }
    if (bent(Bend::move) && inRange(block)) {
        push();
        translate(static_cast<GLfloat>(setting().value), 0.0f, 0.0f);
    }
    real(mode);
}

void glEnd() {
    static auto real = next<void (*)()>("glEnd");
    static auto polygonMode = next<void (*)(GLenum, GLenum)>("glPolygonMode");
    static auto materialfv = next<void (*)(GLenum, GLenum, const GLfloat *)>("glMaterialfv");
    static auto pop = next<void (*)()>("glPopMatrix");
    if (skipping) {
        skipping = false;
        return;
    }
    real();
    long block = blocksThisFrame - 1;
    if (bent(Bend::lines) && block == static_cast<long>(setting().value)) {
        polygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    if (bent(Bend::darker) && inRange(block)) {
        materialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    }
    if (bent(Bend::move) && inRange(block)) {
        pop();
    }
}

void glPushMatrix() {
    static auto real = next<void (*)()>("glPushMatrix");
    afterPush = true;
    real();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    static auto real = next<void (*)(GLfloat, GLfloat, GLfloat)>("glTranslatef");
    if (afterPush) {
        afterPush = false;
        pieceTurnNext = true;
        if (bent(Bend::scatter) || bent(Bend::explosion)) {
            auto factor = static_cast<GLfloat>(setting().value);
            x *= factor;
            y *= factor;
            z *= factor;
        }
    }
    real(x, y, z);
}

void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
               GLdouble zFar) {
    using Frustum = void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    static auto real = next<Frustum>("glFrustum");
    static auto translate = next<void (*)(GLfloat, GLfloat, GLfloat)>("glTranslatef");
    if (bent(Bend::jitter)) {
        // A shift in normalised device coordinates: two units are the viewport.
        GLint viewport[4] = {0, 0, 1, 1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        translate(static_cast<GLfloat>(2.0 * setting().value / viewport[2]),
                  static_cast<GLfloat>(2.0 * setting().second / viewport[3]), 0.0f);
    }
    if (bent(Bend::frustum)) {
        double factor = setting().value;
        left *= factor;
        right *= factor;
        bottom *= factor;
        top *= factor;
    }
    real(left, right, bottom, top, zNear, zFar);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    static auto real = next<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    if (bent(Bend::viewport)) {
        x += static_cast<GLint>(setting().value);
        y += static_cast<GLint>(setting().second);
    }
    real(x, y, width, height);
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

void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    static auto real = next<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glClearColor");
    auto raise = static_cast<GLfloat>(bent(Bend::clear) ? setting().value : 0.0);
    real(red + raise, green + raise, blue + raise, alpha);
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
    if (name == GL_DIFFUSE) {
        for (int i = 0; i < 4; ++i) {
            diffuse[i] = values[i];
        }
    }
    if ((name == GL_DIFFUSE && bent(Bend::diffuse)) ||
        (name == GL_SPECULAR && bent(Bend::specular))) {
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
    bool pieceTurn = pieceTurnNext;
    pieceTurnNext = false;
    ++turnsThisFrame;
    if (sceneTurn && bent(Bend::rotate)) {
        angle = static_cast<GLfloat>(double{angle} + setting().value);
    }
    if ((sceneTurn && (bent(Bend::spin) || bent(Bend::explosion))) ||
        (pieceTurn && (bent(Bend::turns) || bent(Bend::explosion)))) {
        angle = static_cast<GLfloat>(double{angle} * setting().value);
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
