// The decoding step on its own, where the exact characters can be compared
// (the engine's audio varies a little from run to run).
#include "text_decoding.h"

#include <gtest/gtest.h>

#include "msc_api.h"

namespace msc {
namespace {

// Pairs each decoder encoding with the name handed to msc_test::Encode, so the bytes fed to
// DecodeText are made in the same encoding the decoder is told to read.
struct DecodeCase {
    const char* name;
    TextEncoding encoding;
    const char* iconvName;
};

TEST(DecodeText, GivesBackTheCharactersInEveryEncoding) {
    // Simplified and traditional forms, full-width punctuation, ASCII.
    const std::string text = "你好，世界。體育 ok 123";
    const DecodeCase cases[] = {
        {"GBK", TextEncoding::Gbk, "GBK"},         {"GB18030", TextEncoding::Gb18030, "GB18030"},
        {"BIG5", TextEncoding::Big5, "BIG5"},      {"UTF-16LE", TextEncoding::Utf16Le, "UTF-16LE"},
        {"UTF-8", TextEncoding::Utf8, "UTF-8"},
    };
    // Each case encodes the UTF-8 text, decodes it back and expects MSC_SUCCESS with exactly the
    // original characters.
    for (const DecodeCase& c : cases) {
        const std::string source = c.encoding == TextEncoding::Big5 ? "你好，世界。體育 ok 123" : text;
        std::string utf8;
        EXPECT_EQ(DecodeText(msc_test::Encode(source, c.iconvName), c.encoding, utf8), MSC_SUCCESS) << c.name;
        EXPECT_EQ(utf8, source) << c.name;
    }
}

TEST(DecodeText, DropsTheByteOrderMarkAndBlanksNulCharacters) {
    std::string utf8;
    // The leading FF FE pair is the little-endian byte-order mark and the zero unit is a NUL; the
    // expected text shows the mark removed and the NUL turned into a space.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x60\x4F\x00\x00\x7D\x59", 8), TextEncoding::Utf16Le, utf8),
              MSC_SUCCESS);
    EXPECT_EQ(utf8, "你 好");
    // The UTF-8 mark is dropped the same way, and the previous result in utf8 is replaced, not
    // appended to.
    EXPECT_EQ(DecodeText("\xEF\xBB\xBFok", TextEncoding::Utf8, utf8), MSC_SUCCESS);
    EXPECT_EQ(utf8, "ok");
}

TEST(DecodeText, RefusesBytesNotValidInTheEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    } cases[] = {
        {"UTF-8 beyond U+10FFFF", "a\xF4\x90\x80\x80", TextEncoding::Utf8},
        {"UTF-8 lead byte F5", "a\xF5\x80\x80\x80", TextEncoding::Utf8},
        {"UTF-8 five-byte sequence", "\xF8\x88\x80\x80\x80z", TextEncoding::Utf8},
        {"UTF-8 stray continuation byte", "a\x80", TextEncoding::Utf8},
        {"GBK cut-off pair", "\xC4", TextEncoding::Gbk},
    };
    for (const auto& c : cases) {
        // Seeded with a marker so the check below proves that a refused input leaves the output
        // string exactly as it was.
        std::string utf8 = "untouched";
        EXPECT_EQ(DecodeText(c.bytes, c.encoding, utf8), MSC_ERROR_TEXT_ENCODING) << c.name;
        EXPECT_EQ(utf8, "untouched") << c.name;
    }
}

}  // namespace
}  // namespace msc
