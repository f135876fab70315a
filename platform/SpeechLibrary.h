#pragma once

// The speech library (libAquesTalkDa.so, AquesTalkDa.dll on Windows) bound at
// run time from the program folder. Speech is optional: when the library or
// one of its four functions is missing, load() answers false and every call
// does nothing.

#include "speech/AquesTalkDa.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

namespace horalux::platform {

class SpeechLibrary : public QObject {
    Q_OBJECT

public:
    static constexpr const char *kFileName = "libAquesTalkDa.so";

    // Lives in the GUI thread: completions arrive in the thread of this object.
    explicit SpeechLibrary(QObject *parent = nullptr);
    ~SpeechLibrary() override;

    // dlopen of programDir/libAquesTalkDa.so and the four functions by name.
    bool load(const QString &programDir);
    // Releases every instance still alive (silently, no completion) and unloads.
    void unload();
    bool isLoaded() const { return m_handle != nullptr; }

    // The library calls, as the clock uses them; null when not loaded.
    H_AQTKDA create();
    void release(H_AQTKDA instance);
    // Starts speaking; 0 on success, then completed(message, user) follows once.
    int play(H_AQTKDA instance, const QByteArray &text, int speed, unsigned message, unsigned long user = 0);
    void stop(H_AQTKDA instance);

    // Keeps processing this thread's events until instance has been released
    // (normally by the completion handler) or timeoutMs passed; true when it
    // was released. The wait for an interrupted voice is bounded so that a
    // library that never answers cannot freeze the window; after false the
    // caller releases the instance itself (release stops it silently).
    bool waitUntilReleased(H_AQTKDA instance, int timeoutMs);

    // RegisterWindowMessage stand-in: one number per name for this process
    // (0xC000 upwards), so "AnaPlay1" and "AnaPlay2" can be told apart.
    static unsigned registerMessage(const char *name);

    // Instances created and not yet released (for the window's bookkeeping and tests).
    int liveInstances() const { return int(m_live.size()); }

signals:
    // A completion posted by the library, delivered in this object's thread.
    void completed(unsigned message, unsigned long user);

protected:
    bool event(QEvent *event) override;

private:
    static void postCompletion(void *context, unsigned message, unsigned long user);

    void *m_handle = nullptr;
    AquesTalkDa_Create_Fn m_create = nullptr;
    AquesTalkDa_Release_Fn m_release = nullptr;
    AquesTalkDa_Play_Fn m_play = nullptr;
    AquesTalkDa_Stop_Fn m_stop = nullptr;
    HoraluxSpeechTarget m_target{};
    QSet<H_AQTKDA> m_live;
    int m_generation = 0; // completions posted before an unload are dropped
};

} // namespace horalux::platform
