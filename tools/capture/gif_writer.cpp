// GIF frames need a palette of at most 256 colours: each frame gets its own,
// chosen by giflib's median-cut quantizer, so the shading of the assembled
// logo keeps its gradations. The NETSCAPE2.0 block makes viewers loop.
#include "gif_writer.h"

#include <gif_lib.h>
#include <unistd.h>

namespace {

GifFileType *gifOf(GifAnimation &animation) { return static_cast<GifFileType *>(animation.gif); }

std::string gifError(const std::string &path, int code) {
    const char *text = GifErrorString(code);
    return "cannot write '" + path + "'" + (text != nullptr ? std::string(": ") + text : "");
}

bool putLoopBlock(GifFileType *gif) {
    static const char application[] = "NETSCAPE2.0";
    // Sub-block 1, loop count 0: loop for ever.
    static const unsigned char loop[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

bool openGifAnimation(const std::string &path, int width, int height, GifAnimation &animation,
                      std::string &error) {
    if (!openAtomicFile(path, animation.file, error)) {
        return false;
    }
    animation.width = width;
    animation.height = height;
    int code = 0;
    GifFileType *gif = EGifOpenFileHandle(animation.file.descriptor, &code);
    if (gif == nullptr) {
        close(animation.file.descriptor);
        discardAtomicFile(animation.file);
        error = gifError(path, code);
        return false;
    }
    animation.gif = gif;
    EGifSetGifVersion(gif, true);
    // No global palette: every frame carries its own.
    if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_OK || !putLoopBlock(gif)) {
        error = gifError(path, gif->Error);
        discardGifAnimation(animation);
        return false;
    }
    return true;
}

bool addGifFrame(GifAnimation &animation, const std::vector<unsigned char> &rgb, int delay,
                 std::string &error) {
    GifFileType *gif = gifOf(animation);
    std::size_t pixels =
        static_cast<std::size_t>(animation.width) * static_cast<std::size_t>(animation.height);
    std::vector<GifByteType> red(pixels);
    std::vector<GifByteType> green(pixels);
    std::vector<GifByteType> blue(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        red[i] = rgb[3 * i];
        green[i] = rgb[3 * i + 1];
        blue[i] = rgb[3 * i + 2];
    }
    std::vector<GifByteType> indices(pixels);
    int colours = 256;
    ColorMapObject *palette = GifMakeMapObject(256, nullptr);
    if (palette == nullptr ||
        GifQuantizeBuffer(static_cast<unsigned>(animation.width),
                          static_cast<unsigned>(animation.height), &colours, red.data(),
                          green.data(), blue.data(), indices.data(), palette->Colors) != GIF_OK) {
        GifFreeMapObject(palette);
        error = "cannot reduce a frame to 256 colours";
        return false;
    }
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType controlBytes[4];
    EGifGCBToExtension(&control, controlBytes);
    bool ok =
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, controlBytes) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, animation.width, animation.height, false, palette) == GIF_OK;
    for (int y = 0; ok && y < animation.height; ++y) {
        ok = EGifPutLine(
                 gif,
                 &indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(animation.width)],
                 animation.width) == GIF_OK;
    }
    GifFreeMapObject(palette);
    if (!ok) {
        error = gifError(animation.file.target, gif->Error);
        return false;
    }
    return true;
}

bool finishGifAnimation(GifAnimation &animation, std::string &error) {
    int code = 0;
    int closed = EGifCloseFile(gifOf(animation), &code);
    animation.gif = nullptr;
    if (closed != GIF_OK) {
        discardAtomicFile(animation.file);
        error = gifError(animation.file.target, code);
        return false;
    }
    return commitAtomicFile(animation.file, error);
}

void discardGifAnimation(GifAnimation &animation) {
    if (animation.gif != nullptr) {
        int code = 0;
        EGifCloseFile(gifOf(animation), &code);
        animation.gif = nullptr;
    }
    discardAtomicFile(animation.file);
}
