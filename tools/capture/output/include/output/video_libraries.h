// The video libraries (libavutil, libavcodec, libavformat), opened at run
// time by the sonames of the headers the tool was built against, and the
// functions of theirs the video sink calls, in one table. Only a run that
// writes MP4 or WebM loads them, so every other run starts without their
// hundred-odd dependencies. Loaded by main before the run makes any file;
// read by video_writer.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <string>

// Each entry has the type and the name of the function the headers declare;
// the structures those functions take are read through the same headers, which
// the soname's major version ties to the loaded library's layout.
struct VideoLibraries {
    // libavutil
    decltype(&::av_strerror) av_strerror;
    decltype(&::av_log_set_level) av_log_set_level;
    decltype(&::av_malloc) av_malloc;
    decltype(&::av_free) av_free;
    decltype(&::av_freep) av_freep;
    decltype(&::av_strdup) av_strdup;
    decltype(&::av_dict_set) av_dict_set;
    decltype(&::av_dict_free) av_dict_free;
    decltype(&::av_opt_set) av_opt_set;
    decltype(&::av_opt_set_int) av_opt_set_int;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::av_frame_get_buffer) av_frame_get_buffer;
    decltype(&::av_frame_make_writable) av_frame_make_writable;
    // libavcodec
    decltype(&::avcodec_find_encoder_by_name) avcodec_find_encoder_by_name;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_parameters_from_context) avcodec_parameters_from_context;
    decltype(&::avcodec_send_frame) avcodec_send_frame;
    decltype(&::avcodec_receive_packet) avcodec_receive_packet;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free;
    decltype(&::av_packet_rescale_ts) av_packet_rescale_ts;
    // libavformat
    decltype(&::avformat_alloc_output_context2) avformat_alloc_output_context2;
    decltype(&::avformat_free_context) avformat_free_context;
    decltype(&::avformat_new_stream) avformat_new_stream;
    decltype(&::avformat_write_header) avformat_write_header;
    decltype(&::av_interleaved_write_frame) av_interleaved_write_frame;
    decltype(&::av_write_trailer) av_write_trailer;
    decltype(&::avio_alloc_context) avio_alloc_context;
    decltype(&::avio_context_free) avio_context_free;
    decltype(&::avio_flush) avio_flush;
};

// Opens the three libraries and fills the table, once a process: a later call
// gives the first call's outcome. False with one line in error naming the
// library or function missing, the Debian package that brings it and the
// loader's reason.
[[nodiscard]] bool loadVideoLibraries(std::string &error);

// The table, complete once loadVideoLibraries has succeeded.
const VideoLibraries &videoLibraries();
