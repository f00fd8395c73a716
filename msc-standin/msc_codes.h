/*
 * Result codes and synthesis status values of the stand-in speech library.
 * Plain constants, usable from any thread; the library's callers and its own
 * tests include this header next to include/msc/msc.h.
 */
#ifndef MSC_STANDIN_MSC_CODES_H
#define MSC_STANDIN_MSC_CODES_H

/* Everything went well. */
#define MSC_SUCCESS 0

/* The login text is not "appid=" followed by exactly eight hexadecimal digits. */
#define MSC_ERROR_LOGIN_PARAMS 20001
/* A text or address that the call needs is null. */
#define MSC_ERROR_NULL_ARGUMENT 20002
/* The session text is not a comma-separated list of key=value pairs, or names
 * a key twice. */
#define MSC_ERROR_PARAM_SYNTAX 20003
/* The session text names a key that the library does not know. */
#define MSC_ERROR_PARAM_UNKNOWN_KEY 20004
/* A key of the session text has a value that the library does not accept
 * (a voice of another engine included). */
#define MSC_ERROR_PARAM_VALUE 20005
/* The session identifier is unknown or its session has ended. */
#define MSC_ERROR_INVALID_SESSION 20006
/* The text to speak has no bytes, or no characters once decoded. */
#define MSC_ERROR_TEXT_EMPTY 20007
/* The text's bytes are not valid in the session's text encoding (tte). */
#define MSC_ERROR_TEXT_ENCODING 20008
/* The session has already been given its text. */
#define MSC_ERROR_TEXT_ALREADY_PUT 20009
/* Audio was asked for before the session was given a text. */
#define MSC_ERROR_NO_TEXT 20010
/* The speech engine cannot run (its data files are missing or unreadable). */
#define MSC_ERROR_ENGINE_UNAVAILABLE 20011
/* The speech engine failed on this session's voice or text. */
#define MSC_ERROR_SYNTHESIS_FAILED 20012
/* The library could not get memory or a thread. */
#define MSC_ERROR_RESOURCES 20013

/* Synthesis status written by QTTSAudioGet: more audio may follow. */
#define MSC_TTS_STATUS_CONTINUE 1
/* MSC_TTS_STATUS_COMPLETE (2), defined in msc/msc.h: no further piece will come. */

#endif
