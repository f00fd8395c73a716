// The program's text encoder and space removal. An input is an item of the
// text-encoding list, a line break, then the text. A text the encoder
// accepts must decode back to itself, both by iconv and by the stand-in
// library's decoder; a text that is not UTF-8 must be refused; the space
// removal must drop exactly the two spaces from any valid text.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "msc_codes.h"
#include "base/text_encoding.h"
#include "text_decoding.h"

namespace {

struct EncodingInfo {
    const char* iconvName;
    msc::TextEncoding standin;
    bool coversUnicode;  // every code point has bytes there
};

EncodingInfo Info(vw::TextEncoding e) {
    switch (e) {
    case vw::TextEncoding::Gbk: return {"GBK", msc::TextEncoding::Gbk, false};
    case vw::TextEncoding::Gb18030: return {"GB18030", msc::TextEncoding::Gb18030, true};
    case vw::TextEncoding::Big5: return {"BIG5", msc::TextEncoding::Big5, false};
    case vw::TextEncoding::Utf16Le: return {"UTF-16LE", msc::TextEncoding::Utf16Le, true};
    case vw::TextEncoding::Utf8: return {"UTF-8", msc::TextEncoding::Utf8, true};
    }
    std::abort();
}

// `bytes` read as `from`, in UTF-8; nullopt when iconv refuses them.
std::optional<std::string> Decode(std::string_view bytes, const char* from) {
    iconv_t cd = iconv_open("UTF-8", from);
    VW_FUZZ_CHECK(cd != reinterpret_cast<iconv_t>(-1));
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &next, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string Utf8(const std::vector<char32_t>& codePoints) {
    std::string out;
    for (char32_t c : codePoints) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void CheckEncoding(std::string_view item, std::string_view text,
                   const std::optional<std::vector<char32_t>>& codePoints) {
    const vw::TextEncoding encoding = vw::TextEncodingNamed(item);
    const EncodingInfo info = Info(encoding);
    const std::optional<std::string> bytes = vw::EncodeText(text, encoding);
    if (!codePoints) {
        VW_FUZZ_CHECK(!bytes);
        return;
    }
    if (info.coversUnicode) VW_FUZZ_CHECK(bytes);
    if (!bytes) return;

    // Nothing substituted: the bytes read back as the very same text.
    VW_FUZZ_CHECK(Decode(*bytes, info.iconvName) == std::optional<std::string>(text));

    // The stand-in library reads the same text, with its two documented
    // changes: a leading byte-order mark dropped, NUL characters as spaces.
    std::vector<char32_t> expected = *codePoints;
    if (!expected.empty() && expected.front() == 0xFEFF) expected.erase(expected.begin());
    for (char32_t& c : expected)
        if (c == 0) c = U' ';
    std::string decoded;
    const std::int32_t code = msc::DecodeText(*bytes, info.standin, decoded);
    if (expected.empty()) {
        VW_FUZZ_CHECK(code == MSC_ERROR_TEXT_EMPTY);
    } else {
        VW_FUZZ_CHECK(code == MSC_SUCCESS);
        VW_FUZZ_CHECK(decoded == Utf8(expected));
    }
}

void CheckSpaceRemoval(std::string_view text, const std::optional<std::vector<char32_t>>& codePoints) {
    const std::string kept = vw::RemoveSpaces(text);
    VW_FUZZ_CHECK(kept.size() <= text.size());
    VW_FUZZ_CHECK(kept.find(' ') == std::string::npos);
    if (!codePoints) return;
    std::vector<char32_t> expected;
    for (char32_t c : *codePoints)
        if (c != U' ' && c != U'\u3000') expected.push_back(c);
    VW_FUZZ_CHECK(kept == Utf8(expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [item, body] = vw::fuzz::NameAndBody(vw::fuzz::AsText(data, size));
    // An exact-size copy, so ASan sees any read past the text's end.
    const std::vector<char> copy(body.begin(), body.end());
    const std::string_view text(copy.data(), copy.size());
    const auto codePoints = vw::fuzz::CodePoints(text);
    CheckEncoding(item, text, codePoints);
    CheckSpaceRemoval(text, codePoints);
    return 0;
}
