// The stand-in library's reading of the bytes handed to it. An input is the
// value of the session's "tte" key, a line break, then the bytes. Whatever
// the bytes, the result is one of the three codes, and text comes out only
// as well-formed, non-empty UTF-8 without NUL characters.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "msc_codes.h"
#include "session_params.h"
#include "text_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [tte, body] = vw::fuzz::NameAndBody(vw::fuzz::AsText(data, size));
    // The encoding is told through the parameter parser, as in a session.
    msc::SessionSettings settings;
    if (msc::ParseSessionParams("tte=" + std::string(tte), settings) != MSC_SUCCESS) return 0;

    const std::vector<char> copy(body.begin(), body.end());
    std::string text = "unchanged";
    const std::int32_t code =
        msc::DecodeText(std::string_view(copy.data(), copy.size()), settings.encoding, text);
    VW_FUZZ_CHECK(code == MSC_SUCCESS || code == MSC_ERROR_TEXT_ENCODING || code == MSC_ERROR_TEXT_EMPTY);
    if (code != MSC_SUCCESS) {
        VW_FUZZ_CHECK(text == "unchanged");
        return 0;
    }
    VW_FUZZ_CHECK(!text.empty());
    VW_FUZZ_CHECK(text.find('\0') == std::string::npos);
    VW_FUZZ_CHECK(vw::fuzz::CodePoints(text).has_value());
    return 0;
}
