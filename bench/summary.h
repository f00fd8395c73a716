// One figure of a benchmark as a line that scripts/bench gathers into its
// table:  summary <TAB> figure <TAB> value <TAB> unit <TAB> goal <TAB> verdict
// Empty goal and verdict for figures without a goal. Main thread.
#pragma once

#include <cstdio>

namespace vw::bench {

inline void Summary(const char* figure, double value, const char* unit, const char* goal = "",
                    const char* verdict = "") {
    std::printf("summary\t%s\t%.2f\t%s\t%s\t%s\n", figure, value, unit, goal, verdict);
}

inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace vw::bench
