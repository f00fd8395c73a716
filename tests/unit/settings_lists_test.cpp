#include <gtest/gtest.h>
#include "fake_platform.h"
#include "app/app.h"
TEST(Skeleton, Builds) { SUCCEED(); }
