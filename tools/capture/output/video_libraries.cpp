// The libraries are opened by soname alone, in the order they depend on each
// other (libavformat needs libavcodec, both need libavutil), so the first
// one missing is the one named; nothing from the command line or the
// environment picks a path. They stay loaded until the process ends.
#include "output/video_libraries.h"

#include <dlfcn.h>

namespace {

VideoLibraries table;
bool attempted = false;
bool loaded = false;
std::string firstError;

// One of the three: its name and the major version of its soname, as the
// headers give them; Debian's package of it is named by the two.
struct Library {
    const char *name;
    const char *major;
    void *handle;
};

std::string sonameOf(const Library &library) {
    return std::string(library.name) + ".so." + library.major;
}

// "MP4 and WebM need WHAT (Debian package P): " and the loader's reason.
std::string missing(const Library &library, const std::string &what) {
    const char *reason = dlerror();
    return "MP4 and WebM need " + what + " (Debian package " + library.name + library.major +
           "): " + (reason != nullptr ? reason : "not found");
}

bool openLibrary(Library &library, std::string &error) {
    library.handle = dlopen(sonameOf(library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
        error = missing(library, sonameOf(library));
        return false;
    }
    return true;
}

template <typename Function>
bool resolve(const Library &library, const char *name, Function &entry, std::string &error) {
    void *found = dlsym(library.handle, name);
    if (found == nullptr) {
        error = missing(library, std::string(name) + " of " + sonameOf(library));
        return false;
    }
    entry = reinterpret_cast<Function>(found);
    return true;
}

// The table's entry of that name, from library.
#define RESOLVE(library, name) resolve(library, #name, table.name, error)

bool resolveUtil(const Library &util, std::string &error) {
    return RESOLVE(util, av_strerror) && RESOLVE(util, av_log_set_level) &&
           RESOLVE(util, av_malloc) && RESOLVE(util, av_free) && RESOLVE(util, av_freep) &&
           RESOLVE(util, av_strdup) && RESOLVE(util, av_dict_set) && RESOLVE(util, av_dict_free) &&
           RESOLVE(util, av_opt_set) && RESOLVE(util, av_opt_set_int) &&
           RESOLVE(util, av_frame_alloc) && RESOLVE(util, av_frame_free) &&
           RESOLVE(util, av_frame_get_buffer) && RESOLVE(util, av_frame_make_writable);
}

bool resolveCodec(const Library &codec, std::string &error) {
    return RESOLVE(codec, avcodec_find_encoder_by_name) && RESOLVE(codec, avcodec_alloc_context3) &&
           RESOLVE(codec, avcodec_free_context) && RESOLVE(codec, avcodec_open2) &&
           RESOLVE(codec, avcodec_parameters_from_context) && RESOLVE(codec, avcodec_send_frame) &&
           RESOLVE(codec, avcodec_receive_packet) && RESOLVE(codec, av_packet_alloc) &&
           RESOLVE(codec, av_packet_free) && RESOLVE(codec, av_packet_rescale_ts);
}

bool resolveFormat(const Library &format, std::string &error) {
    return RESOLVE(format, avformat_alloc_output_context2) &&
           RESOLVE(format, avformat_free_context) && RESOLVE(format, avformat_new_stream) &&
           RESOLVE(format, avformat_write_header) && RESOLVE(format, av_interleaved_write_frame) &&
           RESOLVE(format, av_write_trailer) && RESOLVE(format, avio_alloc_context) &&
           RESOLVE(format, avio_context_free) && RESOLVE(format, avio_flush);
}

#undef RESOLVE

}  // namespace

bool loadVideoLibraries(std::string &error) {
    if (!attempted) {
        attempted = true;
        Library util = {"libavutil", AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), nullptr};
        Library codec = {"libavcodec", AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), nullptr};
        Library format = {"libavformat", AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), nullptr};
        loaded = openLibrary(util, firstError) && resolveUtil(util, firstError) &&
                 openLibrary(codec, firstError) && resolveCodec(codec, firstError) &&
                 openLibrary(format, firstError) && resolveFormat(format, firstError);
    }
    if (!loaded) {
        error = firstError;
    }
    return loaded;
}

const VideoLibraries &videoLibraries() { return table; }
