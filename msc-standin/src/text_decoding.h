// Turns the bytes a caller hands over into UTF-8 for the speech engine,
// following the session's text encoding. Any thread may call it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session_params.h"

namespace msc {

// Decodes bytes (GBK for AUTO/GB2312/GBK, GB18030, BIG5, UTF-16LE for
// UNICODE, UTF-8) into UTF-8 text. A leading byte-order mark is dropped and
// NUL characters become spaces. Returns MSC_SUCCESS, MSC_ERROR_TEXT_ENCODING
// for bytes that are not valid in the encoding, or MSC_ERROR_TEXT_EMPTY when
// no character remains.
int32_t DecodeText(std::string_view bytes, TextEncoding encoding, std::string& utf8);

}  // namespace msc
