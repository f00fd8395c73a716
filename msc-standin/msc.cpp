/*
 * Implements the five entry points with fixed results: login succeeds and ending always returns 0,
 * but sessions never begin, texts are refused, and audio fetches report completion with no audio.
 */
#include "msc/msc.h"
extern "C" {
int32_t MSPLogin(const char*, const char*, const char*) { return 0; }
const char* QTTSSessionBegin(const char*, int32_t* e) { if (e) *e = 1; return nullptr; }
int32_t QTTSTextPut(const char*, const char*, uint32_t, const char*) { return 1; }
const void* QTTSAudioGet(const char*, uint32_t* l, int32_t* s, int32_t* e) { *l = 0; *s = 2; *e = 1; return nullptr; }
int32_t QTTSSessionEnd(const char*, const char*) { return 0; }
}
