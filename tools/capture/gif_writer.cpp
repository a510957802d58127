// GIF frames need a palette of at most 256 colours: each frame gets its own,
// chosen by giflib's median-cut quantizer, so the shading of the assembled
// logo keeps its gradations. The NETSCAPE2.0 block makes viewers loop. A
// transparent animation keeps the last palette entry for its clear pixels and
// has each frame cleared before the next, so no frame shows through another.
#include "gif_writer.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

GifFileType *gifOf(GifAnimation &animation) { return static_cast<GifFileType *>(animation.gif); }

// A failed write names the system's reason; giflib's own codes are for the rest.
std::string gifError(const GifAnimation &animation, int code) {
    const char *text =
        animation.writeFailure != 0 ? std::strerror(animation.writeFailure) : GifErrorString(code);
    return "cannot write '" + animation.file.target + "'" +
           (text != nullptr ? std::string(": ") + text : "");
}

// giflib's output function: the bytes go to the temporary file with plain
// writes, and the first failure's errno is kept for the message.
int writeBytes(GifFileType *gif, const GifByteType *bytes, int size) {
    auto *animation = static_cast<GifAnimation *>(gif->UserData);
    if (animation->writeFailure != 0) {
        return 0;
    }
    if (!writeAll(animation->file.descriptor, bytes, static_cast<std::size_t>(size))) {
        animation->writeFailure = errno;
        return 0;
    }
    return size;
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

bool openGifAnimation(const std::string &path, int width, int height, bool transparent,
                      GifAnimation &animation, std::string &error) {
    if (!openAtomicFile(path, animation.file, error)) {
        return false;
    }
    animation.width = width;
    animation.height = height;
    animation.transparent = transparent;
    animation.writeFailure = 0;
    int code = 0;
    GifFileType *gif = EGifOpen(&animation, writeBytes, &code);
    if (gif == nullptr) {
        error = gifError(animation, code);
        discardAtomicFile(animation.file);
        return false;
    }
    animation.gif = gif;
    EGifSetGifVersion(gif, true);
    // No global palette: every frame carries its own.
    if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_OK || !putLoopBlock(gif)) {
        error = gifError(animation, gif->Error);
        discardGifAnimation(animation);
        return false;
    }
    return true;
}

bool addGifFrame(GifAnimation &animation, const std::vector<unsigned char> &pixels, int delay,
                 std::string &error) {
    GifFileType *gif = gifOf(animation);
    std::size_t count =
        static_cast<std::size_t>(animation.width) * static_cast<std::size_t>(animation.height);
    std::size_t channels = animation.transparent ? 4 : 3;
    std::vector<GifByteType> red(count);
    std::vector<GifByteType> green(count);
    std::vector<GifByteType> blue(count);
    for (std::size_t i = 0; i < count; ++i) {
        red[i] = pixels[channels * i];
        green[i] = pixels[channels * i + 1];
        blue[i] = pixels[channels * i + 2];
    }
    std::vector<GifByteType> indices(count);
    // A transparent animation leaves the last of the 256 entries free.
    int colours = animation.transparent ? 255 : 256;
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
    if (animation.transparent) {
        // Pixels less than half covered are clear; the rest keep their colour.
        for (std::size_t i = 0; i < count; ++i) {
            if (pixels[4 * i + 3] < 128) {
                indices[i] = 255;
            }
        }
        control.DisposalMode = DISPOSE_BACKGROUND;
        control.TransparentColor = 255;
    }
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
        error = gifError(animation, gif->Error);
        return false;
    }
    return true;
}

bool finishGifAnimation(GifAnimation &animation, std::string &error) {
    int code = 0;
    int closed = EGifCloseFile(gifOf(animation), &code);
    animation.gif = nullptr;
    if (closed != GIF_OK) {
        error = gifError(animation, code);
        discardAtomicFile(animation.file);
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
