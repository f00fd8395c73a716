/*
 * The five entry points of the speech client library, as the program calls
 * them and as our stand-in library exports them.
 *
 * Texts are NUL-terminated byte strings; an empty text is "" and never a null
 * address. Integers are 32 bits. A returned identifier or audio piece belongs
 * to the library and stays readable until the library is next called for that
 * session. The library is thread-safe; the program calls it from its window
 * thread only.
 */
#ifndef MSC_MSC_H
#define MSC_MSC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MSC_BUILDING_LIBRARY)
#define MSC_EXPORT __attribute__((visibility("default")))
#else
#define MSC_EXPORT
#endif

/* Synthesis status written by QTTSAudioGet: no further piece will come. */
#define MSC_TTS_STATUS_COMPLETE 2

/* Logs in; 0 means logged in. */
MSC_EXPORT int32_t MSPLogin(const char* userName, const char* password, const char* params);

/* Begins a session described by comma-separated key=value pairs. Returns the
 * session identifier, or NULL when no session began; *errorCode (when the
 * address is not NULL) receives 0 or the reason. */
MSC_EXPORT const char* QTTSSessionBegin(const char* params, int32_t* errorCode);

/* Hands the session its text: textLength bytes, the NUL not counted.
 * 0 means accepted. */
MSC_EXPORT int32_t QTTSTextPut(const char* sessionId, const char* text, uint32_t textLength,
                               const char* params);

/* Fetches the next piece of audio, or NULL. Fills the piece's length in bytes,
 * the synthesis status (MSC_TTS_STATUS_COMPLETE once no further piece will
 * come; a piece returned by the same call still belongs to the audio) and an
 * error code (0 when all is well). */
MSC_EXPORT const void* QTTSAudioGet(const char* sessionId, uint32_t* audioLength,
                                    int32_t* synthStatus, int32_t* errorCode);

/* Ends a session; ending an unknown or ended session is harmless. */
MSC_EXPORT int32_t QTTSSessionEnd(const char* sessionId, const char* reason);

typedef int32_t (*MSPLoginFn)(const char*, const char*, const char*);
typedef const char* (*QTTSSessionBeginFn)(const char*, int32_t*);
typedef int32_t (*QTTSTextPutFn)(const char*, const char*, uint32_t, const char*);
typedef const void* (*QTTSAudioGetFn)(const char*, uint32_t*, int32_t*, int32_t*);
typedef int32_t (*QTTSSessionEndFn)(const char*, const char*);

#ifdef __cplusplus
}
#endif

#endif
