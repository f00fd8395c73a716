// A local date and time as the clock reads it, broken into its fields.
// Plain data; any thread.
#pragma once

namespace vw {

struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

}  // namespace vw
