// Time to decode each built-in picture (the window decodes all of them once
// at start-up), in microseconds per decode, best of several rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/embedded_files.h"
#include "platform/qt/pictures.h"

int main() {
    const char* names[] = {"tip_code.jpg", "logo.jpg", "icon.png", "minimise_normal.png",
                           "minimise_hover.png", "minimise_pressed.png", "close_normal.png",
                           "close_hover.png", "close_pressed.png"};
    // Each round times kDecodes decodes and divides by kDecodes; the fastest of kRounds rounds is
    // kept, so a round of 2,000 us gives 10 us per decode.
    constexpr int kRounds = 5, kDecodes = 200;
    double total = 0;
    for (const char* name : names) {
        auto bytes = vw::EmbeddedFile(name);
        // Only a name ending in ".jpg" goes to the JPEG decoder; every other name goes to the PNG
        // one.
        bool jpeg = std::string_view(name).ends_with(".jpg");
        double best = 1e30;
        for (int round = 0; round < kRounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kDecodes; ++i) {
                QImage image = jpeg ? vw::DecodeJpeg(bytes) : vw::DecodePng(bytes);
                // The first picture that fails ends the run with status 1, before the rest are
                // printed.
                if (image.isNull()) {
                    std::fprintf(stderr, "%s does not decode\n", name);
                    return 1;
                }
            }
            std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
            best = std::min(best, spent.count() / kDecodes);
        }
        total += best;
        std::printf("%-22s %6zu bytes %8.1f us\n", name, bytes.size(), best);
    }
    // The sum of each picture's best time, not one timed pass over all of them.
    std::printf("%-22s %21.1f us\n", "all nine", total);
}
