// The speech engine (espeak-ng) behind one worker thread. espeak-ng keeps
// global state and is not re-entrant, so the worker owns it: it loads the
// engine once per process and synthesises queued jobs one after another,
// feeding each job's audio stream as the audio is made. Any thread may call
// these functions. The worker is detached and never stopped, so it does not
// hold up the end of the process. Nothing the worker or the engine's audio
// callback throws leaves them: the job's stream ends with
// MSC_ERROR_RESOURCES instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio_stream.h"
#include "session_params.h"

namespace msc {

struct SynthesisJob {
    std::shared_ptr<AudioStream> stream;
    std::string text;  // UTF-8
    SessionSettings settings;
};

// Starts the worker, which loads the engine in the background. Idempotent.
void StartSpeechEngine();

// Waits until the engine has loaded. Returns MSC_SUCCESS,
// MSC_ERROR_ENGINE_UNAVAILABLE or MSC_ERROR_RESOURCES; *sampleRate receives the engine's rate.
int32_t WaitForSpeechEngine(int* sampleRate);

// Whether the engine's data holds all that the voice needs (its language
// voice, its variant and, for an English voice, the Mandarin voice with that
// variant), as checked once while the engine loaded. Only after
// WaitForSpeechEngine returned MSC_SUCCESS.
bool VoiceInstalled(const Voice& voice);

// Queues a job; the stream is finished when its synthesis ends or fails.
// Throws std::bad_alloc, with nothing queued, when memory runs out.
void SubmitSynthesis(SynthesisJob job);

// For tests that link the engine in (never exported): `fault` is called
// where a job is queued, on the worker as each job starts and in each audio
// callback where the audio is stored, and may throw there as an allocation
// would. It is also called as each synthesis call of the engine returns; a
// throw there stands for the engine reporting a failure. Null turns it off.
enum class FaultSite { JobSubmit, JobStart, AudioCallback, EngineResult };
void SetFaultForTesting(void (*fault)(FaultSite));

}  // namespace msc
