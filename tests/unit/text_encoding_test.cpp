/*
 * These tests cover the text-encoding helpers. They check how an encoding list item's text maps to
 * a TextEncoding, how UTF-8 text becomes the bytes of each encoding or is refused as a whole, and
 * how RemoveSpaces strips only ordinary and ideographic spaces.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/text_encoding.h"

namespace vw {
namespace {

// AUTO, GB2312 and GBK all map to one Gbk encoding. The empty item also gives Gbk.
TEST(TextEncodingNamed, EachListItemDeclaresItsEncoding) {
    struct Case {
        const char* item;
        TextEncoding expected;
    } cases[] = {
        {"AUTO", TextEncoding::Gbk},       {"GB2312", TextEncoding::Gbk},
        {"GBK", TextEncoding::Gbk},        {"GB18030", TextEncoding::Gb18030},
        {"BIG5", TextEncoding::Big5},      {"UNICODE", TextEncoding::Utf16Le},
        {"UTF8", TextEncoding::Utf8},      {"", TextEncoding::Gbk},
    };
    for (const auto& c : cases) EXPECT_EQ(TextEncodingNamed(c.item), c.expected) << c.item;
}

// The input is UTF-8. nullopt means refused, with no substitute character, so one emoji makes all
// of "好😀好" fail in GBK. Malformed UTF-8 is refused for every target, Utf8 included, even though
// well-formed text passes through Utf8 unchanged. The last code point, four bytes starting F4 8F,
// is still accepted, while anything past it is refused. The same euro sign takes one byte in GBK
// and two in GB18030.
TEST(EncodeText, BytesOfEachEncodingAndNoSubstitution) {
    using std::nullopt;
    struct Case {
        const char* name;
        std::string text;
        TextEncoding encoding;
        std::optional<std::string> expected;
    } cases[] = {
        {"GBK", "你好€", TextEncoding::Gbk, std::string("\xC4\xE3\xBA\xC3\x80")},
        {"GB18030", "你好€", TextEncoding::Gb18030, std::string("\xC4\xE3\xBA\xC3\xA2\xE3")},
        {"Big5", "你好€", TextEncoding::Big5, std::string("\xA7\x41\xA6\x6E\xA3\xE1")},
        {"UTF-16LE without BOM", "你好€", TextEncoding::Utf16Le, std::string("\x60\x4F\x7D\x59\xAC\x20")},
        {"UTF-8 unchanged", "你好€", TextEncoding::Utf8, std::string("你好€")},
        {"line breaks and tabs", "\r\n\t", TextEncoding::Gbk, std::string("\r\n\t")},
        {"ASCII in UTF-16LE", "a\r\n", TextEncoding::Utf16Le, std::string("a\0\r\0\n\0", 6)},
        {"ideographic space in GBK", "　", TextEncoding::Gbk, std::string("\xA1\xA1")},
        {"empty", "", TextEncoding::Utf16Le, std::string()},
        {"emoji in GB18030", "a😀", TextEncoding::Gb18030, std::string("a\x94\x39\xFC\x36")},
        {"emoji as a surrogate pair", "😀", TextEncoding::Utf16Le, std::string("\x3D\xD8\x00\xDE", 4)},
        {"emoji in GBK", "好😀好", TextEncoding::Gbk, nullopt},
        {"emoji in Big5", "😀", TextEncoding::Big5, nullopt},
        {"simplified character in Big5", "简体", TextEncoding::Big5, nullopt},
        {"broken UTF-8", "ab\xC3", TextEncoding::Utf8, nullopt},
        {"stray continuation byte", "a\x80z", TextEncoding::Gbk, nullopt},
        {"beyond U+10FFFF in UTF-8", "a\xF4\x90\x80\x80", TextEncoding::Utf8, nullopt},
        {"lead byte F5 in UTF-8", "a\xF5\x80\x80\x80", TextEncoding::Utf8, nullopt},
        {"five-byte sequence in UTF-8", "\xF8\x88\x80\x80\x80", TextEncoding::Utf8, nullopt},
        {"last code point in UTF-8", "\xF4\x8F\xBF\xBF", TextEncoding::Utf8, std::string("\xF4\x8F\xBF\xBF")},
    };
    // Comparing the optionals checks both refusal and the exact bytes, embedded zero bytes
    // included.
    for (const auto& c : cases) EXPECT_EQ(EncodeText(c.text, c.encoding), c.expected) << c.name;
}

// Only U+0020 and U+3000 are dropped, and tabs and line breaks stay.
TEST(RemoveSpaces, DropsSpacesAndIdeographicSpacesOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"spaces around and between", " 中 文 ", "中文"},
        {"ideographic spaces", "　a　　b　", "ab"},
        {"only spaces of both kinds", "  　 　", ""},
        {"tabs and line breaks stay", "\t\r\n", "\t\r\n"},
        {"a neighbour of U+3000 stays", "ぁ〡", "ぁ〡"},
    };
    // In UTF-8, U+3000 is E3 80 80, while the two kept characters are E3 81 81 and E3 80 A1.
    // Keeping them shows that removal matches all three bytes, not a shared prefix.
    for (const auto& c : cases) EXPECT_EQ(RemoveSpaces(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace vw
