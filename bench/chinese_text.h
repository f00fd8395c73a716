// A Chinese text of a given number of characters, built from a few everyday
// sentences, for the benchmarks that synthesise speech. Any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace vw::bench {

// UTF-8; each character of the sentences is three bytes.
inline std::string ChineseText(std::size_t characters) {
    static constexpr std::string_view kSentences[] = {
        "今天天气很好，我们一起去公园散步。", "春天来了，花儿都开了，小鸟在树上唱歌。",
        "语音合成技术可以把文字变成声音，让计算机开口说话。", "他每天早上六点起床，先跑步，再吃早饭。"};
    std::string text;
    for (std::size_t i = 0, count = 0; count < characters; ++i) {
        const std::string_view s = kSentences[i % 4];
        const std::size_t take = std::min(s.size() / 3, characters - count);
        text += s.substr(0, take * 3);
        count += take;
    }
    return text;
}

}  // namespace vw::bench
