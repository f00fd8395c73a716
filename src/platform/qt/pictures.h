// Turns JPEG and PNG bytes into QImages with libjpeg and libpng called
// directly, and hands out the pictures built into the program, decoded once.
// The decoders are pure functions of their bytes and never end the process on
// bad data: anything they cannot decode gives a null QImage. Any thread may
// call them; BuiltInPicture's cache is guarded by a lock.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <QImage>

namespace vw {

// Pictures wider or taller than this are refused before any pixel memory is
// taken, so a few bytes declaring a vast picture cannot exhaust memory.
inline constexpr int kMaxPictureSide = 8192;

// Each scan of a progressive JPEG passes over the whole picture again, so a
// small file of many scans could keep the decoder busy for minutes; JPEGs of
// more scans are refused.
inline constexpr int kMaxJpegScans = 500;

// An RGB888 image; grey JPEGs come out grey in RGB. CMYK, truncated and
// corrupt data give a null image.
QImage DecodeJpeg(std::span<const std::uint8_t> bytes);

// An RGBA8888 image (straight alpha), whatever the PNG's colour type.
QImage DecodePng(std::span<const std::uint8_t> bytes);

// The built-in picture of that name ("logo.jpg"), decoded by its extension;
// a null image when there is no such picture or it does not decode.
QImage BuiltInPicture(std::string_view name);

}  // namespace vw
