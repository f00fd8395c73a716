// Exhausted memory: whichever allocation fails, through operator new, the
// collection's own growth or a container, the error box names the bytes that
// were asked for.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "allocation_faults.h"
#include "base/allocation.h"
#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace vw::control;
using test::FakeRunTimeExit;
using test::RefuseLargeRequest;

TEST(OutOfMemory, OperatorNewThrowsTheSizeAskedFor) {
    {
        // The 1 << 20 threshold is 1,048,576 bytes. Reserving 300,000 four-byte numbers asks for
        // 1,200,000, so the request is refused and OutOfMemory must carry exactly that size.
        RefuseLargeRequest refuse(1 << 20);
        try {
            std::vector<std::int32_t> numbers;
            numbers.reserve(300'000);
            ADD_FAILURE() << "the request was not refused";
        } catch (const OutOfMemory& e) {
            EXPECT_EQ(e.bytes(), 1'200'000u);
        }
    }
    {
        RefuseLargeRequest refuse(1 << 20);
        // The nothrow form reports the refusal as a null pointer instead of throwing, and
        // Refused() gives the size asked, 2 << 20 = 2,097,152 bytes.
        EXPECT_EQ(new (std::nothrow) char[2 << 20], nullptr);
        EXPECT_EQ(refuse.Refused(), 2u << 20);
    }
    // Once both RefuseLargeRequest scopes have ended, the same 2 MiB request has to succeed.
    const std::unique_ptr<char[]> granted(new char[2 << 20]);
    EXPECT_NE(granted, nullptr) << "only the first large request is refused";
}

TEST(OutOfMemory, TheErrorBoxNamesTheBytesOfTheFailedRequest) {
    // Each case arms the fault just before the user's action.
    struct Case {
        const char* name;
        std::function<void(test::Started&)> before;
        std::size_t threshold;
        std::function<void(test::Started&)> action;
    } cases[] = {
        {"encoding a long English text",
         [](test::Started& s) {
             s.Pick(组合框_引擎类型, "英文合成引擎");
             std::string text;
             // 14 characters repeated 40,000 times give a 560,000-byte text, under the
             // 800,000-byte threshold.
             for (int i = 0; i < 40'000; ++i) text += "Hello, world. ";
             s.platform.SetEditText(text);
         },
         // Above the text's copies, below its encoded form.
         800'000, [](test::Started& s) { s.platform.UserClick(按钮_开始合成); }},
        {"a voice list item",
         [](test::Started&) {}, 24, [](test::Started& s) { s.Pick(组合框_引擎类型, "英文合成引擎"); }},
        {"collecting the audio",
         [](test::Started& s) {
             s.platform.SetEditText("Hello.");
             // Four 50,000-byte pieces come to 200,000 bytes, so gathering them needs more than
             // the 100,000-byte threshold. The last piece is empty, with status 2.
             for (int i = 0; i < 4; ++i) s.platform.library.pieces.push_back({std::vector<std::uint8_t>(50'000), 1});
             s.platform.library.pieces.push_back({{}, 2});
         },
         100'000, [](test::Started& s) { s.platform.UserClick(按钮_开始合成); }},
    };
    for (const auto& c : cases) {
        test::Started s;
        c.before(s);
        std::optional<FakeRunTimeExit> box;
        std::size_t refused = 0;
        {
            RefuseLargeRequest refuse(c.threshold);
            try {
                c.action(s);
            } catch (const FakeRunTimeExit& e) {
                box = e;
            }
            // Read while the guard still lives; the assertions below run after it is gone, so
            // gtest's own allocations are never refused.
            refused = refuse.Refused();
        }
        // At least threshold bytes refused shows the fault really fired. The message must then
        // name that exact refused count, not the threshold.
        ASSERT_GE(refused, c.threshold) << c.name << ": nothing was refused";
        ASSERT_TRUE(box) << c.name << ": no error box";
        EXPECT_EQ(box->code, 0) << c.name;
        EXPECT_EQ(box->message, "分配 " + std::to_string(refused) + " 字节内存失败!") << c.name;
    }
}

}  // namespace
}  // namespace vw
