/*
 * Where a speech instance reports that it has finished speaking.
 *
 * The clock passes a pointer to this struct where the Windows library took a
 * window handle. When speaking ends (at the end of the text, after
 * AquesTalkDa_Stop, or when playback failed) the library calls
 *     post(context, message, user)
 * exactly once per successful AquesTalkDa_Play, from its own playback thread,
 * with the message and user value given to that Play call.
 *
 * Rules for the owner:
 * - post must only queue the message for the owner's thread (e.g. a posted
 *   Qt event) and return at once; it must not call back into the library.
 * - The library copies the struct in AquesTalkDa_Play, so the struct itself may
 *   go away after the call; context must stay valid until the completion was
 *   posted or the instance was released.
 * - After AquesTalkDa_Release returns, nothing is posted for that instance any
 *   more (a release during speech stops it silently).
 *
 * Plain C so that the library and the clock share it without Qt.
 */
#ifndef HORALUX_SPEECH_TARGET_H
#define HORALUX_SPEECH_TARGET_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HoraluxSpeechTarget {
    void *context;
    void (*post)(void *context, unsigned int message, unsigned long user);
} HoraluxSpeechTarget;

#ifdef __cplusplus
}
#endif

#endif
