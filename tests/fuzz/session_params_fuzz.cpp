// The stand-in library's reading of session parameter texts: any text gets a
// known result code, and an accepted one gives settings the library can use.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "msc_codes.h"
#include "session_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The library receives a C string: it ends at the first NUL.
    std::string_view text = vw::fuzz::AsText(data, size);
    text = text.substr(0, text.find('\0'));

    msc::SessionSettings settings;
    settings.speed = -1;  // shows whether a refusal wrote the settings
    const std::int32_t code = msc::ParseSessionParams(text, settings);
    VW_FUZZ_CHECK(code == MSC_SUCCESS || code == MSC_ERROR_PARAM_SYNTAX ||
                  code == MSC_ERROR_PARAM_UNKNOWN_KEY || code == MSC_ERROR_PARAM_VALUE);
    if (code != MSC_SUCCESS) {
        VW_FUZZ_CHECK(settings.speed == -1);
        return 0;
    }
    VW_FUZZ_CHECK(settings.voice != nullptr);
    VW_FUZZ_CHECK(!settings.voice->engine.empty() && !settings.voice->base.empty());
    VW_FUZZ_CHECK(settings.speed >= 0 && settings.speed <= 10);
    VW_FUZZ_CHECK(settings.volume >= 0 && settings.volume <= 10);
    VW_FUZZ_CHECK(settings.sampleRate == 8000 || settings.sampleRate == 16000);
    VW_FUZZ_CHECK(settings.voice->pitch >= 0 && settings.voice->pitch <= 100);
    VW_FUZZ_CHECK(settings.voice->range >= 0 && settings.voice->range <= 100);
    return 0;
}
