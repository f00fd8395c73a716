/*
 * Decodes JPEGs through libjpeg with its error, message and progress hooks redirected, so
 * failures, warnings and excessive scans all longjmp back into two small setjmp functions that
 * return false. PNGs go through libpng's simplified png_image calls. Both decoders check the
 * declared size before allocating the QImage and decode straight into its pixel memory.
 * BuiltInPicture decodes an embedded file on first request under a lock and caches the result,
 * failed decodes included.
 */
#include "platform/qt/pictures.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <png.h>

#include "platform/embedded_files.h"

namespace vw {
namespace {

bool SideAcceptable(unsigned long side) { return side >= 1 && side <= unsigned(kMaxPictureSide); }

// libjpeg reports errors by calling error_exit, whose default ends the
// process; ours jumps back into the decoder instead.
struct JpegErrors {
    // Must stay first: libjpeg hands back only the error manager's pointer, which LeaveJpeg casts
    // to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void LeaveJpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

// A warning means libjpeg patched over missing or damaged data (a truncated
// file is finished with grey); such a picture is refused rather than shown
// half made. Trace messages are dropped.
void OnJpegMessage(j_common_ptr info, int level) {
    // Negative levels are warnings and are made fatal through error_exit; zero and above are
    // traces.
    if (level < 0) info->err->error_exit(info);
}

void WatchJpegScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    // Called by libjpeg as it decompresses; input_scan_number counts the scans read so far, so a
    // 501st scan fails.
    if (decompress->input_scan_number > kMaxJpegScans) info->err->error_exit(info);
}

// The two functions below hold setjmp. longjmp skips destructors, so only
// trivially destructible objects live in their frames; the caller owns the
// pixel memory.
bool ReadJpegHeader(jpeg_decompress_struct* info, JpegErrors* errors, jpeg_progress_mgr* progress,
                    std::span<const std::uint8_t> bytes) {
    // setjmp returns nonzero only when LeaveJpeg jumps back here.
    if (setjmp(errors->escape)) return false;
    jpeg_create_decompress(info);
    info->progress = progress;
    jpeg_mem_src(info, bytes.data(), bytes.size());
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool ReadJpegPixels(jpeg_decompress_struct* info, JpegErrors* errors, std::uint8_t* pixels,
                    std::size_t stride) {
    if (setjmp(errors->escape)) return false;
    // Asking for RGB output expands grey into three equal channels, matching RGB888.
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_components != 3) return false;
    while (info->output_scanline < info->output_height) {
        // Rows follow QImage's stride, which may pad each row beyond width times three.
        JSAMPROW row = pixels + std::size_t(info->output_scanline) * stride;
        if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

bool JpegAcceptable(const jpeg_decompress_struct& info) {
    bool colours = info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
                   info.jpeg_color_space == JCS_RGB;
    return colours && SideAcceptable(info.image_width) && SideAcceptable(info.image_height);
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lowered;
}

QImage DecodeByExtension(std::string_view name, std::span<const std::uint8_t> bytes) {
    std::string lowered = Lowered(name);
    std::string_view n = lowered;
    if (n.ends_with(".jpg") || n.ends_with(".jpeg")) return DecodeJpeg(bytes);
    if (n.ends_with(".png")) return DecodePng(bytes);
    return {};
}

}  // namespace

QImage DecodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = LeaveJpeg;
    errors.manager.emit_message = OnJpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = WatchJpegScans;

    QImage image;
    if (ReadJpegHeader(&info, &errors, &progress, bytes) && JpegAcceptable(info)) {
        // Sides are at most 8192 here, so the int casts cannot overflow; QImage is null when its
        // memory cannot be had.
        image = QImage(int(info.image_width), int(info.image_height), QImage::Format_RGB888);
        if (!image.isNull() &&
            !ReadJpegPixels(&info, &errors, image.bits(), std::size_t(image.bytesPerLine()))) {
            image = QImage();
        }
    }
    // Reached after success, refusal and jumps alike, so libjpeg's own memory is released.
    jpeg_destroy_decompress(&info);
    return image;
}

QImage DecodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    QImage image;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) &&
        SideAcceptable(png.width) && SideAcceptable(png.height)) {
        // RGBA byte order matches Format_RGBA8888, so libpng writes the pixels directly.
        png.format = PNG_FORMAT_RGBA;
        image = QImage(int(png.width), int(png.height), QImage::Format_RGBA8888);
        if (!image.isNull() &&
            !png_image_finish_read(&png, nullptr, image.bits(), image.bytesPerLine(), nullptr)) {
            image = QImage();
        }
    }
    png_image_free(&png);
    return image;
}

QImage BuiltInPicture(std::string_view name) {
    static std::mutex lock;
    // A transparent comparator lets find take the string_view without building a string.
    static std::map<std::string, QImage, std::less<>> decoded;
    std::lock_guard hold(lock);
    auto found = decoded.find(name);
    if (found == decoded.end()) {
        // Failed decodes are stored too, so a missing or broken picture is tried only once.
        found = decoded.emplace(std::string(name), DecodeByExtension(name, EmbeddedFile(name))).first;
    }
    // The copy shares the cached pixels; QImage copies its data only when one of them is written.
    return found->second;
}

}  // namespace vw
