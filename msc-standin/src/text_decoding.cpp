/*
 * Converts caller bytes from the session's encoding to UTF-8 with iconv and then tidies the
 * result. DecodeText picks the iconv source name through IconvName and converts into a buffer that
 * grows as needed. It refuses output that BeyondUnicode flags, drops a leading byte-order mark and
 * turns NULs into spaces. IconvCloser closes the conversion handle on every return path after it
 * opens.
 */
#include "text_decoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "msc_codes.h"

namespace msc {

namespace {

// Any value without a case of its own, Utf8 included, falls through to UTF-8.
const char* IconvName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Gbk: return "GBK";
        case TextEncoding::Gb18030: return "GB18030";
        case TextEncoding::Big5: return "BIG5";
        case TextEncoding::Utf16Le: return "UTF-16LE";
        case TextEncoding::Utf8: break;
    }
    return "UTF-8";
}

// glibc's UTF-8 reader takes F4 90.. and lead bytes F5..FD as code points
// beyond U+10FFFF and passes them on; they are not UTF-8.
bool BeyondUnicode(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0xF5 || (b == 0xF4 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x90))
            return true;
    }
    return false;
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

}  // namespace

int32_t DecodeText(std::string_view bytes, TextEncoding encoding, std::string& utf8) {
    if (bytes.empty()) return MSC_ERROR_TEXT_EMPTY;
    iconv_t cd = iconv_open("UTF-8", IconvName(encoding));
    if (cd == reinterpret_cast<iconv_t>(-1)) return MSC_ERROR_TEXT_ENCODING;
    std::unique_ptr<void, IconvCloser> guard(cd);

    // First guess at the size is twice the input plus 16. For example, 4 GBK bytes (two
    // characters) need 6 UTF-8 bytes and get 24.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* next = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t r = iconv(cd, &in, &inLeft, &next, &outLeft);
        // iconv advances next even when it stops early, so used keeps the bytes already written.
        // next is rebuilt from out.data() on each pass because the resize below may move the
        // buffer.
        used = static_cast<std::size_t>(next - out.data());
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno != E2BIG) return MSC_ERROR_TEXT_ENCODING;  // EILSEQ or a cut-off sequence
        // Out of room: the buffer doubles (24 bytes become 48) and conversion goes on where iconv
        // stopped.
        out.resize(out.size() * 2);
    }
    out.resize(used);
    if (BeyondUnicode(out)) return MSC_ERROR_TEXT_ENCODING;

    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A leading U+FEFF from any source encoding reaches this point as these three bytes, and only
    // the first one is dropped.
    if (out.starts_with(kByteOrderMark)) out.erase(0, kByteOrderMark.size());
    for (char& c : out)
        if (c == '\0') c = ' ';
    // A text holding only a byte-order mark ends empty here. NULs have already become spaces, so
    // they never count as empty.
    if (out.empty()) return MSC_ERROR_TEXT_EMPTY;
    utf8 = std::move(out);
    return MSC_SUCCESS;
}

}  // namespace msc
