#include <gtest/gtest.h>

#include <cstdlib>

#include "msc_api.h"

namespace msc_test {
namespace {

// Registered as its own test process, started with ESPEAK_DATA_PATH naming an
// empty folder, so the engine finds no data.
TEST(EngineDataMissing, TextIsRefusedAndNothingBreaks) {
    if (!std::getenv("MSC_TEST_NO_ENGINE_DATA")) GTEST_SKIP() << "needs the empty data folder";
    EXPECT_EQ(Msc().login("", "", "appid=3b9e27da"), MSC_SUCCESS);
    int32_t error = -1;
    const char* id = Msc().begin(Params().c_str(), &error);
    ASSERT_NE(id, nullptr);
    const std::string session = id;
    EXPECT_EQ(Msc().put(session.c_str(), "你好", 6, ""), MSC_ERROR_ENGINE_UNAVAILABLE);
    EXPECT_EQ(Msc().put(session.c_str(), "你好", 6, ""), MSC_ERROR_ENGINE_UNAVAILABLE) << "again";
    uint32_t length = 0;
    int32_t status = 0;
    EXPECT_EQ(Msc().get(session.c_str(), &length, &status, &error), nullptr);
    EXPECT_EQ(error, MSC_ERROR_NO_TEXT);
    EXPECT_EQ(Msc().end(session.c_str(), ""), MSC_SUCCESS);
}

}  // namespace
}  // namespace msc_test
