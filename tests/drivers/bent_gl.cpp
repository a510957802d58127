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
//   max-samples=N  the stack's largest sample count reported as N
//   scatter-axis=A,F  axis A (0 x, 1 y, 2 z) of every piece's scatter translation
//                  times F
//   scatter-swap   every piece's scatter translation with its x and y swapped
//   light-object   the light's position given in the scene's space (after the
//                  view is set) instead of the eye's
//   light-point    the light positional (w = 1) instead of directional
//   light-diffuse=F, light-ambient=F  the light's colours scaled by F
//   light-specular=F  the light's specular colour F instead of white
//   scene-ambient=F  the light model's ambient colour F instead of 0.2
//   local-viewer   specular highlights computed for a viewer at the eye
//   rescale        GL_NORMALIZE taken as GL_RESCALE_NORMAL
//   depth-lequal   the depth test passes equal depths too
//   depth-range=F  depths mapped to [F, 1] instead of [0, 1]
//   near=F, far=F  the frustum's near or far plane scaled by F (its sides kept)
//   taller=N       the viewport N pixels taller
//   swap-rb        the material's red and blue swapped
//   fog=D          fog left on, exponential with density D
//   texture=F      a 1x1 texture of grey F left on, modulating the lit colour
//   winding=N      the N-th block drawn with its front faces clockwise
//   polygon-offset=F  filled polygons offset by F units and F slope
//   drop=N         one quad of every N left out of the quad strips
//   no-multisample multisampling switched off
//   read-gamma=G   read-back pixels with gamma G applied, as a wrong colour space
//   read-red=L     read-back pixels L levels redder
//   read-row=N     read-back pixels shifted by N rows
//   read-dither    read-back pixels one level up or down in a checker pattern,
//                  as an ordered dither of the same picture gives
//   cover          at the first frame in a window, a white 60x60 window of another
//                  client's kind (override-redirect) mapped over the middle of
//                  the window: what the screen shows there is not what was drawn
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
    chatter,
    maxSamples,
    cover,
    scatterAxis,
    scatterSwap,
    lightObject,
    lightPoint,
    lightDiffuse,
    lightAmbient,
    lightSpecular,
    sceneAmbient,
    localViewer,
    rescale,
    depthLequal,
    depthRange,
    nearPlane,
    farPlane,
    taller,
    swapRb,
    fog,
    texture,
    winding,
    polygonOffset,
    drop,
    noMultisample,
    readGamma,
    readRed,
    readRow,
    readDither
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
                          {"chatter", Bend::chatter},
                          {"max-samples", Bend::maxSamples},
                          {"cover", Bend::cover},
                          {"scatter-axis", Bend::scatterAxis},
                          {"scatter-swap", Bend::scatterSwap},
                          {"light-object", Bend::lightObject},
                          {"light-point", Bend::lightPoint},
                          {"light-diffuse", Bend::lightDiffuse},
                          {"light-ambient", Bend::lightAmbient},
                          {"light-specular", Bend::lightSpecular},
                          {"scene-ambient", Bend::sceneAmbient},
                          {"local-viewer", Bend::localViewer},
                          {"rescale", Bend::rescale},
                          {"depth-lequal", Bend::depthLequal},
                          {"depth-range", Bend::depthRange},
                          {"near", Bend::nearPlane},
                          {"far", Bend::farPlane},
                          {"taller", Bend::taller},
                          {"swap-rb", Bend::swapRb},
                          {"fog", Bend::fog},
                          {"texture", Bend::texture},
                          {"winding", Bend::winding},
                          {"polygon-offset", Bend::polygonOffset},
                          {"drop", Bend::drop},
                          {"no-multisample", Bend::noMultisample},
                          {"read-gamma", Bend::readGamma},
                          {"read-red", Bend::readRed},
                          {"read-row", Bend::readRow},
                          {"read-dither", Bend::readDither}};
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

GLenum blockMode = 0;
long verticesThisBlock = 0;
long quadsThisFrame = 0;

GLfloat scaledChannel(GLfloat value, double factor) {
    return static_cast<GLfloat>(double{value} * factor);
}

void turnFrontFace() {
    GLint front = GL_CCW;
    glGetIntegerv(GL_FRONT_FACE, &front);
    glFrontFace(front == GL_CCW ? GL_CW : GL_CCW);
}

// The state a bend sets once, when the program switches lighting or the depth
// test on at its start.
void bendLighting() {
    static auto lightfv = next<void (*)(GLenum, GLenum, const GLfloat *)>("glLightfv");
    auto value = static_cast<GLfloat>(setting().value);
    const GLfloat grey[4] = {value, value, value, 1.0f};
    if (bent(Bend::lightSpecular)) {
        lightfv(GL_LIGHT0, GL_SPECULAR, grey);
    }
    if (bent(Bend::sceneAmbient)) {
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
    }
    if (bent(Bend::localViewer)) {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    }
}

void bendDepth() {
    static auto enable = next<void (*)(GLenum)>("glEnable");
    auto value = static_cast<GLfloat>(setting().value);
    if (bent(Bend::depthLequal)) {
        glDepthFunc(GL_LEQUAL);
    }
    if (bent(Bend::depthRange)) {
        glDepthRange(value, 1.0);
    }
    if (bent(Bend::polygonOffset)) {
        enable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(value, value);
    }
    if (bent(Bend::noMultisample)) {
        glDisable(GL_MULTISAMPLE);
    }
    if (bent(Bend::fog)) {
        enable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_EXP);
        glFogf(GL_FOG_DENSITY, value);
    }
    if (bent(Bend::texture)) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        auto level = static_cast<unsigned char>(value * 255.0f + 0.5f);
        const unsigned char texel[4] = {level, level, level, 255};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        enable(GL_TEXTURE_2D);
    }
}

// Read-back pixels changed as a stack that stores or converts them wrong would.
void bendReadPixels(unsigned char *bytes, GLsizei width, GLsizei height) {
    auto row = static_cast<std::size_t>(width) * 4;
    auto rows = static_cast<std::size_t>(height);
    if (bent(Bend::readRow)) {
        auto shift = static_cast<std::size_t>(setting().value);
        std::memmove(bytes + shift * row, bytes, (rows - shift) * row);
    }
    for (std::size_t at = 0; at < row * rows; ++at) {
        std::size_t channel = at % 4;
        double value = bytes[at];
        if (channel == 3) {
            continue;
        }
        if (bent(Bend::readGamma)) {
            value = 255.0 * std::pow(value / 255.0, 1.0 / setting().value);
        }
        if (bent(Bend::readRed) && channel == 0) {
            value += setting().value;
        }
        if (bent(Bend::readDither)) {
            std::size_t pixel = at / 4;
            auto across = static_cast<std::size_t>(width);
            value += (pixel % across + pixel / across) % 2 == 0 ? 1.0 : -1.0;
        }
        bytes[at] =
            static_cast<unsigned char>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
    }
}

// A window of another client's kind mapped over the middle of the current
// window, once.
void coverWindow() {
    static bool covered = false;
    Display *display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (covered || display == nullptr || drawable == 0) {
        return;
    }
    covered = true;
    Window root = DefaultRootWindow(display);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, drawable, root, 120, 80, &x, &y, &child);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    Window lid = XCreateWindow(display, root, x, y, 60, 60, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, lid);
    XSync(display, False);
}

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
    if (name == GL_MAX_SAMPLES && bent(Bend::maxSamples)) {
        values[0] = static_cast<GLint>(setting().value);
    }
}

void glClear(GLbitfield mask) {
    static auto real = next<void (*)(GLbitfield)>("glClear");
    blocksThisFrame = 0;
    turnsThisFrame = 0;
    afterPush = false;
    pieceTurnNext = false;
    quadsThisFrame = 0;
    if (bent(Bend::cover)) {
        coverWindow();
    }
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
    blockMode = mode;
    verticesThisBlock = 0;
    if (bent(Bend::winding) && block == static_cast<long>(setting().value)) {
        turnFrontFace();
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
    if (bent(Bend::winding) && block == static_cast<long>(setting().value)) {
        turnFrontFace();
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
        if (bent(Bend::scatterAxis)) {
            GLfloat *axes[] = {&x, &y, &z};
            *axes[static_cast<int>(setting().value) % 3] *= static_cast<GLfloat>(setting().second);
        }
        if (bent(Bend::scatterSwap)) {
            GLfloat swapped = x;
            x = y;
            y = swapped;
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
    if (bent(Bend::nearPlane)) {
        zNear *= setting().value;
    }
    if (bent(Bend::farPlane)) {
        zFar *= setting().value;
    }
    real(left, right, bottom, top, zNear, zFar);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    static auto real = next<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    if (bent(Bend::viewport)) {
        x += static_cast<GLint>(setting().value);
        y += static_cast<GLint>(setting().second);
    }
    if (bent(Bend::taller)) {
        height += static_cast<GLint>(setting().value);
    }
    real(x, y, width, height);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void *pixels) {
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
    static auto real = next<ReadPixels>("glReadPixels");
    real(x, y, width, height, format, type, pixels);
    if (format == GL_RGBA && type == GL_UNSIGNED_BYTE && pixels != nullptr) {
        bendReadPixels(static_cast<unsigned char *>(pixels), width, height);
    }
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    static auto real = next<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
    static auto begin = next<void (*)(GLenum)>("glBegin");
    static auto end = next<void (*)()>("glEnd");
    if (skipping) {
        return;
    }
    // A quad strip's quad is made at each even vertex from the fourth on:
    // starting the strip anew there leaves that quad out.
    if (bent(Bend::drop) && blockMode == GL_QUAD_STRIP && verticesThisBlock >= 2 &&
        verticesThisBlock % 2 == 0 && ++quadsThisFrame % static_cast<long>(setting().value) == 0) {
        end();
        begin(GL_QUAD_STRIP);
    }
    ++verticesThisBlock;
    real(x, y, z);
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
    if (cap == GL_NORMALIZE && bent(Bend::rescale)) {
        cap = GL_RESCALE_NORMAL;
    }
    if ((cap == GL_LIGHTING && bent(Bend::lighting)) ||
        (cap == GL_DEPTH_TEST && bent(Bend::depth)) || (cap == GL_CULL_FACE && bent(Bend::cull)) ||
        (cap == GL_NORMALIZE && bent(Bend::normalize))) {
        return;
    }
    real(cap);
    if (cap == GL_LIGHTING) {
        bendLighting();
    }
    if (cap == GL_DEPTH_TEST) {
        bendDepth();
    }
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
    // The material is set once a frame, after the view: the scene's space.
    if (name == GL_DIFFUSE && bent(Bend::lightObject)) {
        static auto lightfv = next<void (*)(GLenum, GLenum, const GLfloat *)>("glLightfv");
        const GLfloat position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        lightfv(GL_LIGHT0, GL_POSITION, position);
    }
    GLfloat bentValues[4] = {values[0], values[1], values[2], values[3]};
    if ((name == GL_DIFFUSE && bent(Bend::diffuse)) ||
        (name == GL_SPECULAR && bent(Bend::specular))) {
        for (int i = 0; i < 3; ++i) {
            bentValues[i] = scaledChannel(values[i], setting().value);
        }
    }
    if (bent(Bend::swapRb)) {
        bentValues[0] = values[2];
        bentValues[2] = values[0];
    }
    real(face, name, bentValues);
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
    GLfloat bentValues[4] = {values[0], values[1], values[2], values[3]};
    if ((name == GL_DIFFUSE && bent(Bend::lightDiffuse)) ||
        (name == GL_AMBIENT && bent(Bend::lightAmbient))) {
        for (int i = 0; i < 3; ++i) {
            bentValues[i] = scaledChannel(values[i], setting().value);
        }
    }
    if (name == GL_POSITION && bent(Bend::lightPoint)) {
        bentValues[3] = 1.0f;
    }
    real(light, name, bentValues);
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
