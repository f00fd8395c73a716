// Converting the program's UTF-8 texts into the bytes the speech library is
// told to expect, and the space rule of the emptiness test. Conversion goes
// through glibc's iconv and never substitutes: a character the target cannot
// represent makes the whole conversion fail. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vw {

enum class TextEncoding {
    Gbk,
    Gb18030,
    Big5,
    Utf16Le,  // no byte-order mark
    Utf8,
};

// The encoding an item of the text-encoding list declares; anything else
// (no selection included) is the local code page, GBK.
TextEncoding TextEncodingNamed(std::string_view itemText);

// The bytes of `utf8` in `encoding`; nullopt when a character cannot be
// represented there or `utf8` is not valid UTF-8.
std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding);

// `utf8` without U+0020 and U+3000 (the ideographic space).
std::string RemoveSpaces(std::string_view utf8);

}  // namespace vw
