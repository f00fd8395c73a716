/*
 * Checks how put reads and refuses texts: each tte encoding must be read correctly, bytes invalid
 * in it are refused with MSC_ERROR_TEXT_ENCODING without spoiling the session, and empty, null,
 * repeated, misaddressed or late texts each get their own error. Sessions go through begin, put,
 * collection and end in that order.
 */
#include <gtest/gtest.h>

#include <string>

#include "msc_api.h"

namespace msc_test {
namespace {

constexpr std::string_view kHello = "你好，世界。";

// A failed begin is reported against its tte value and gives an empty id rather than a null
// pointer, so the result can always be held in a std::string.
std::string BeginWith(std::string_view tte) {
    int32_t error = -1;
    const char* id = Msc().begin(Params({{"tte", tte}}).c_str(), &error);
    EXPECT_EQ(error, MSC_SUCCESS) << tte;
    return id ? id : "";
}

// The byte count comes from the view, so the text is sent by length rather than up to a
// terminating zero.
int32_t Put(const std::string& session, std::string_view bytes) {
    return Msc().put(session.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), "");
}

struct EncodingCase {
    const char* tte;
    const char* iconvName;
    std::string invalid;  // bytes the encoding cannot hold
};

TEST(TextPut, SpeaksTheTextInEachEncoding) {
    // Speaking the same text from UTF-8 gives the expected length; the assertion keeps the
    // reference long enough for the 3% tolerance below to tell syllables apart.
    const double reference = double(Speak(Params({{"tte", "UTF8"}}), kHello).samples.size());
    ASSERT_GT(reference, 16000);
    const EncodingCase cases[] = {
        {"AUTO", "GBK", "\x81\x20"},
        {"GB2312", "GBK", "\xC4"},
        {"GBK", "GBK", "\xFF\xFF"},
        {"GB18030", "GB18030", "\x81\x30\x81"},
        {"BIG5", "BIG5", "\xA7"},
        {"UNICODE", "UTF-16LE", std::string("\x60\x4F\x7D", 3)},
        {"UTF8", "UTF-8", "\xC3\x28"},
    };
    for (const EncodingCase& c : cases) {
        // The engine varies a little from run to run; a misread text would
        // differ by whole syllables.
        const Collected spoken = Speak(Params({{"tte", c.tte}}), Encode(kHello, c.iconvName));
        EXPECT_NEAR(double(spoken.samples.size()), reference, 0.03 * reference) << c.tte;

        const std::string session = BeginWith(c.tte);
        EXPECT_EQ(Put(session, c.invalid), MSC_ERROR_TEXT_ENCODING) << c.tte;
        // A refused text leaves the session ready for another.
        EXPECT_EQ(Put(session, Encode("好", c.iconvName)), MSC_SUCCESS) << c.tte;
        Msc().end(session.c_str(), "正常关闭");
    }
}

TEST(TextPut, Gb18030ReadsWhatGbkCannot) {
    // "À" takes a four-byte sequence that only GB18030 has.
    const std::string text = Encode("À你好", "GB18030");
    const std::string gbk = BeginWith("GBK");
    EXPECT_EQ(Put(gbk, text), MSC_ERROR_TEXT_ENCODING);
    const std::string gb18030 = BeginWith("GB18030");
    EXPECT_EQ(Put(gb18030, text), MSC_SUCCESS);
    Msc().end(gbk.c_str(), "");
    Msc().end(gb18030.c_str(), "");
}

TEST(TextPut, RefusesEmptyRepeatedAndMisaddressedTexts) {
    const std::string session = BeginWith("UTF8");
    EXPECT_EQ(Put(session, ""), MSC_ERROR_TEXT_EMPTY) << "no bytes";
    EXPECT_EQ(Put(session, "\xEF\xBB\xBF"), MSC_ERROR_TEXT_EMPTY) << "byte-order mark alone";
    EXPECT_EQ(Msc().put(session.c_str(), nullptr, 4, ""), MSC_ERROR_NULL_ARGUMENT) << "null text";
    EXPECT_EQ(Msc().put(nullptr, "a", 1, ""), MSC_ERROR_NULL_ARGUMENT) << "null session";
    EXPECT_EQ(Msc().put("tts-unknown", "a", 1, ""), MSC_ERROR_INVALID_SESSION) << "unknown session";
    // Only the given length counts, not what follows it.
    EXPECT_EQ(Msc().put(session.c_str(), "hello world", 5, nullptr), MSC_SUCCESS) << "first text";
    EXPECT_EQ(Put(session, "again"), MSC_ERROR_TEXT_ALREADY_PUT) << "second text";
    const double hello = double(Speak(Params(), "hello").samples.size());
    // The session given "hello world" with length 5 must yield about as many samples as speaking
    // "hello" alone, which shows only the first five bytes were read.
    EXPECT_NEAR(double(Collect(session).samples.size()), hello, 0.03 * hello) << "given length";
    Msc().end(session.c_str(), "正常关闭");
    // Once ended the id is unknown, so even a text that would be its first is refused as an
    // invalid session rather than as already put.
    EXPECT_EQ(Put(session, "late"), MSC_ERROR_INVALID_SESSION) << "ended session";
}

}  // namespace
}  // namespace msc_test
