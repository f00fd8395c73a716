/*
 * Checks how login and session begin judge their parameter texts. Login accepts exactly one pair,
 * appid with eight hexadecimal digits, and answers anything else with MSC_ERROR_LOGIN_PARAMS.
 * Begin is fed every combination the settings produce, and each must yield a fresh identifier. It
 * is also fed malformed texts, each of which must be refused with the code that names its fault.
 * Begin must still work with no error address and after a failed login.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "msc_api.h"

namespace msc_test {
namespace {

// One login text and whether login must accept it.
struct LoginCase {
    const char* name;
    const char* params;
    bool accepted;
};

TEST(Login, AcceptsOnlyAppidWithEightHexDigits) {
    const LoginCase cases[] = {
        {"program's own", "appid=3b9e27da", true},
        {"upper-case digits", "appid=ABCDEF01", true},
        {"empty", "", false},
        {"no digits", "appid=", false},
        {"seven digits", "appid=3b9e27d", false},
        {"nine digits", "appid=3b9e27da0", false},
        {"not hexadecimal", "appid=3b9e27dg", false},
        {"key in capitals", "APPID=3b9e27da", false},
        {"leading space", " appid=3b9e27da", false},
        {"more pairs", "appid=3b9e27da,work_dir=.", false},
    };
    // The cases run one after another in one process, so each expected result must hold whatever
    // the previous login returned.
    for (const LoginCase& c : cases) {
        const int32_t result = Msc().login("", "", c.params);
        if (c.accepted)
            EXPECT_EQ(result, MSC_SUCCESS) << c.name;
        else
            EXPECT_EQ(result, MSC_ERROR_LOGIN_PARAMS) << c.name;
    }
    // Null pointers get their own code, not the bad-parameters one.
    EXPECT_EQ(Msc().login(nullptr, nullptr, nullptr), MSC_ERROR_NULL_ARGUMENT);
}

// Returns the identifier as a string, or empty when begin gives none. error holds what begin
// wrote, or -1 if it wrote nothing.
std::string Begin(const std::string& params, int32_t& error) {
    error = -1;
    const char* id = Msc().begin(params.c_str(), &error);
    return id ? std::string(id) : std::string();
}

TEST(SessionParams, AcceptsEveryTextTheSettingsListsProduce) {
    // Pairs of a name and a parameter text. More are appended below from the engine, encoding and
    // codec lists.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"program defaults",
         "ssm=1,ent=vivi21,vcn=vixr,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,"
         "auf=audio/L16;rate=16000"},
        {"raw has no level",
         "ssm=1,ent=intp65,vcn=xiaoyu,spd=3,vol=8,ttp=ssml,tte=GB2312,bgs=0,aue=raw,"
         "auf=audio/L16;rate=16000"},
        {"english engine", Params({{"ent", "intp65_en"}, {"vcn", "henry"}})},
        {"cartoon voice", Params({{"vcn", "donaldduck"}})},
        {"amr-wb lowest", Params({{"aue", "amr-wb;0"}})},
        {"amr-wb-fx highest", Params({{"aue", "amr-wb-fx;7"}})},
        {"speex-wb highest", Params({{"aue", "speex-wb;10"}})},
        {"narrow band", Params({{"auf", "audio/L16;rate=8000"}})},
        {"speed and volume ends", Params({{"spd", "10"}, {"vol", "0"}})},
        {"background", Params({{"bgs", "1"}})},
        {"keys left out take defaults", "ssm=1"},
        {"nothing at all", ""},
        {"engine implied by voice", "vcn=Catherine"},
    };
    // Each engine with the voices that belong to it; every engine and voice pair is added as a
    // case of its own.
    const std::pair<const char*, std::vector<const char*>> engines[] = {
        {"intp65", {"xiaoyan", "xiaoyu"}},
        {"intp65_en", {"Catherine", "henry"}},
        {"vivi21", {"vixm", "vixl", "vixr", "vixyun", "vixk", "vixqa", "vixying", "vixq", "vixf",
                    "vinn", "vixjia", "vitch", "vils", "viterry", "viyping", "donaldduck"}}};
    for (const auto& [engine, voices] : engines)
        for (const char* voice : voices)
            cases.push_back({std::string(engine) + "/" + voice, Params({{"ent", engine}, {"vcn", voice}})});
    // Every tte spelling the settings offer must be accepted exactly as written.
    for (const char* tte : {"AUTO", "GB2312", "GBK", "BIG5", "UNICODE", "GB18030", "UTF8"})
        cases.push_back({std::string("tte ") + tte, Params({{"tte", tte}})});
    for (const char* aue : {"amr;5", "amr-fx;0", "speex;0", "speex-wb;7"})
        cases.push_back({std::string("aue ") + aue, Params({{"aue", aue}})});

    // Identifiers seen so far. Each begin must return one not handed out before, even after the
    // earlier session has ended.
    std::set<std::string> identifiers;
    for (const auto& [name, params] : cases) {
        int32_t error = -1;
        const std::string id = Begin(params, error);
        EXPECT_EQ(error, MSC_SUCCESS) << name;
        EXPECT_FALSE(id.empty()) << name;
        EXPECT_TRUE(identifiers.insert(id).second) << name << ": identifier reused: " << id;
        // end must succeed right after begin, with no text ever put.
        EXPECT_EQ(Msc().end(id.c_str(), "正常关闭"), MSC_SUCCESS) << name;
    }
}

// A parameter text that begin must refuse, with the code it must write.
struct MalformedCase {
    const char* name;
    std::string params;
    int32_t error;
};

TEST(SessionParams, RefusesMalformedOrUnknownTextsWithTheirReason) {
    // The cases fix the order of the checks. A syntax fault wins over a bad value earlier in the
    // text ("spd=99,ent"). Keys match exactly, with no trimming of spaces and no case folding.
    // Numbers may carry no sign or leading zero.
    const MalformedCase cases[] = {
        {"empty pair", "ssm=1,,ent=intp65", MSC_ERROR_PARAM_SYNTAX},
        {"trailing comma", Params() + ",", MSC_ERROR_PARAM_SYNTAX},
        {"pair without equals", "ssm=1,ent", MSC_ERROR_PARAM_SYNTAX},
        {"empty key", "=1", MSC_ERROR_PARAM_SYNTAX},
        {"key twice", "ssm=1,spd=3,spd=4", MSC_ERROR_PARAM_SYNTAX},
        {"syntax fault after a bad value", "spd=99,ent", MSC_ERROR_PARAM_SYNTAX},
        {"unknown key", Params() + ",rdn=2", MSC_ERROR_PARAM_UNKNOWN_KEY},
        {"key in capitals", "ENT=intp65", MSC_ERROR_PARAM_UNKNOWN_KEY},
        {"space before key", "ssm=1, ent=intp65", MSC_ERROR_PARAM_UNKNOWN_KEY},
        {"ssm not 1", Params({{"ssm", "0"}}), MSC_ERROR_PARAM_VALUE},
        {"unknown engine", Params({{"ent", "intp66"}}), MSC_ERROR_PARAM_VALUE},
        {"unknown voice", Params({{"vcn", "nobody"}}), MSC_ERROR_PARAM_VALUE},
        {"voice case", Params({{"ent", "intp65_en"}, {"vcn", "catherine"}}), MSC_ERROR_PARAM_VALUE},
        {"voice of another engine", Params({{"ent", "intp65"}, {"vcn", "vixr"}}), MSC_ERROR_PARAM_VALUE},
        {"english voice on chinese engine", Params({{"ent", "intp65"}, {"vcn", "henry"}}), MSC_ERROR_PARAM_VALUE},
        {"speed above 10", Params({{"spd", "11"}}), MSC_ERROR_PARAM_VALUE},
        {"negative speed", Params({{"spd", "-1"}}), MSC_ERROR_PARAM_VALUE},
        {"leading zero", Params({{"spd", "03"}}), MSC_ERROR_PARAM_VALUE},
        {"empty volume", Params({{"vol", ""}}), MSC_ERROR_PARAM_VALUE},
        {"volume not a number", Params({{"vol", "loud"}}), MSC_ERROR_PARAM_VALUE},
        {"text type", Params({{"ttp", "xml"}}), MSC_ERROR_PARAM_VALUE},
        {"encoding in lower case", Params({{"tte", "utf8"}}), MSC_ERROR_PARAM_VALUE},
        {"encoding spelled otherwise", Params({{"tte", "UTF-8"}}), MSC_ERROR_PARAM_VALUE},
        {"background 2", Params({{"bgs", "2"}}), MSC_ERROR_PARAM_VALUE},
        {"raw with a level", Params({{"aue", "raw;5"}}), MSC_ERROR_PARAM_VALUE},
        {"codec without level", Params({{"aue", "speex"}}), MSC_ERROR_PARAM_VALUE},
        {"speex level 11", Params({{"aue", "speex;11"}}), MSC_ERROR_PARAM_VALUE},
        {"amr level 8", Params({{"aue", "amr;8"}}), MSC_ERROR_PARAM_VALUE},
        {"empty level", Params({{"aue", "amr;"}}), MSC_ERROR_PARAM_VALUE},
        {"unknown codec", Params({{"aue", "opus;5"}}), MSC_ERROR_PARAM_VALUE},
        {"unsupported rate", Params({{"auf", "audio/L16;rate=44100"}}), MSC_ERROR_PARAM_VALUE},
        {"format without rate", Params({{"auf", "audio/L16"}}), MSC_ERROR_PARAM_VALUE},
    };
    for (const MalformedCase& c : cases) {
        int32_t error = -1;
        EXPECT_EQ(Begin(c.params, error), "") << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // Begin must refuse the same way when the caller passes no error address.
        EXPECT_EQ(Msc().begin(c.params.c_str(), nullptr), nullptr) << c.name << ", no error address";
    }
    int32_t error = -1;
    // A null parameter text gets its own code and no identifier.
    EXPECT_EQ(Msc().begin(nullptr, &error), nullptr);
    EXPECT_EQ(error, MSC_ERROR_NULL_ARGUMENT);
}

TEST(SessionParams, BeginsAfterAFailedLoginWithNoErrorAddress) {
    // The program asks for no error code and may begin after a failed login.
    EXPECT_EQ(Msc().login("", "", "appid=bad"), MSC_ERROR_LOGIN_PARAMS);
    // With a null error address begin writes no code, yet it must still return an identifier that
    // end accepts.
    const char* id = Msc().begin(Params().c_str(), nullptr);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(Msc().end(id, "正常关闭"), MSC_SUCCESS);
}

}  // namespace
}  // namespace msc_test
