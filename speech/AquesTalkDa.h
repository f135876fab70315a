/*
 * The four functions of the speech library libAquesTalkDa.so, as the clock
 * looks them up by name with dlsym. The library speaks Japanese text
 * asynchronously and reports the end through a HoraluxSpeechTarget.
 */
#ifndef HORALUX_AQUESTALKDA_H
#define HORALUX_AQUESTALKDA_H

#include "SpeechTarget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AquesTalkDaInstance *H_AQTKDA;

/* Results of AquesTalkDa_Play; 0 means speaking has started. */
enum {
    AQTKDA_OK = 0,
    AQTKDA_ERR_ARGUMENT = 1, /* no instance, no text or an empty text */
    AQTKDA_ERR_BUSY = 2,     /* this instance is still speaking */
    AQTKDA_ERR_ENGINE = 3,   /* espeak-ng or its Japanese voice is not usable */
    AQTKDA_ERR_AUDIO = 4     /* the audio output could not be built */
};

/* A new, idle instance (never null unless memory ran out). */
H_AQTKDA AquesTalkDa_Create(void);

/* Stops any speech without posting and frees the instance; null is ignored. */
void AquesTalkDa_Release(H_AQTKDA instance);

/*
 * Starts speaking text (UTF-8 with the reading tags "<NUMK VAL=n COUNTER=c>")
 * at speed (100 = normal, 50..300). Returns AQTKDA_OK and later posts message
 * and user to target once speaking has ended; target may be null (no post).
 */
int AquesTalkDa_Play(H_AQTKDA instance, const char *text, int speed,
                     const HoraluxSpeechTarget *target, unsigned int message,
                     unsigned long user);

/* Ends the speech early; the completion of the running Play still follows. */
void AquesTalkDa_Stop(H_AQTKDA instance);

typedef H_AQTKDA (*AquesTalkDa_Create_Fn)(void);
typedef void (*AquesTalkDa_Release_Fn)(H_AQTKDA);
typedef int (*AquesTalkDa_Play_Fn)(H_AQTKDA, const char *, int, const HoraluxSpeechTarget *,
                                   unsigned int, unsigned long);
typedef void (*AquesTalkDa_Stop_Fn)(H_AQTKDA);

#ifdef __cplusplus
}
#endif

#endif
