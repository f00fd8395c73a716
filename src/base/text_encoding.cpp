/*
 * Converts the request's UTF-8 text with iconv into the encoding picked in the text-encoding list,
 * and strips spaces for the empty-text check. TextEncodingNamed maps a list item to a TextEncoding
 * and IconvName maps that to an iconv name. EncodeText refuses rather than substitutes: any input
 * that iconv cannot carry over exactly yields no result.
 */
#include "base/text_encoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <utility>

namespace vw {

namespace {

const char* IconvName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Gbk: return "GBK";
    case TextEncoding::Gb18030: return "GB18030";
    case TextEncoding::Big5: return "BIG5";
    case TextEncoding::Utf16Le: return "UTF-16LE";
    case TextEncoding::Utf8: return "UTF-8";
    }
    return "GBK";
}

// Owns an iconv descriptor and closes it only when iconv_open succeeded, since (iconv_t)-1 marks a
// failure.
class Converter {
public:
    explicit Converter(TextEncoding to) : cd_(iconv_open(IconvName(to), "UTF-8")) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// glibc reads F4 90.. and lead bytes F5..FD as code points beyond U+10FFFF
// instead of refusing them; no such byte occurs in UTF-8.
bool BeyondUnicode(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // A final F4 with nothing after it is left for iconv to reject as truncated input.
        if (b >= 0xF5 || (b == 0xF4 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x90))
            return true;
    }
    return false;
}

}  // namespace

TextEncoding TextEncodingNamed(std::string_view itemText) {
    static constexpr std::array<std::pair<std::string_view, TextEncoding>, 7> kByItem{{
        {"AUTO", TextEncoding::Gbk},
        {"GB2312", TextEncoding::Gbk},
        {"GBK", TextEncoding::Gbk},
        {"GB18030", TextEncoding::Gb18030},
        {"BIG5", TextEncoding::Big5},
        {"UNICODE", TextEncoding::Utf16Le},
        {"UTF8", TextEncoding::Utf8},
    }};
    for (const auto& [item, encoding] : kByItem) {
        if (item == itemText) return encoding;
    }
    // Unknown text, including "", falls back to GBK, just as AUTO and GB2312 do.
    return TextEncoding::Gbk;
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
    if (BeyondUnicode(utf8)) return std::nullopt;
    Converter converter(encoding);
    if (!converter.ok()) return std::nullopt;

    // No suffix such as //TRANSLIT or //IGNORE is given, so iconv stops with
    // EILSEQ at the first character it cannot carry over.
    std::string out(utf8.size() * 2 + 8, '\0');
    // iconv's POSIX signature takes char** even for input it only reads.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    std::size_t used = 0;
    for (;;) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        // Once the input is used up, the null-input form flushes any closing bytes; otherwise the
        // call converts from where the last one stopped.
        const std::size_t r = inLeft == 0 ? iconv(converter.get(), nullptr, nullptr, &outPtr, &outLeft)
                                          : iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        // Recomputed from the pointer after every call, so the count survives the resize below
        // moving the buffer.
        used = static_cast<std::size_t>(outPtr - out.data());
        if (r != static_cast<std::size_t>(-1)) {
            // A positive count is of irreversible conversions: substitutions.
            if (r != 0) return std::nullopt;
            if (inLeft == 0) break;
            continue;
        }
        // Any error other than a full buffer, such as EILSEQ or a truncated last character
        // (EINVAL), refuses the text.
        if (errno != E2BIG) return std::nullopt;
        // Doubling keeps the converted prefix; iconv resumes at `used`, with in and inLeft already
        // past the consumed input.
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return out;
}

// Drops only ASCII spaces and U+3000 ideographic spaces; tabs and line breaks stay, so text made
// only of those passes the empty check.
std::string RemoveSpaces(std::string_view utf8) {
    static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    std::string kept;
    kept.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (utf8[i] == ' ') {
            ++i;
        } else if (utf8.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
            i += kIdeographicSpace.size();
        } else {
            kept.push_back(utf8[i++]);
        }
    }
    return kept;
}

}  // namespace vw
