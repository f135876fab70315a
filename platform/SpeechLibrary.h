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

// What the clock's announcer asks of a speech engine: the library's four
// calls and its completions. SpeechLibrary is the real one; tests hand in
// their own, which completes when told.
class SpeechEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isLoaded() const = 0;
    // Null when not loaded.
    virtual H_AQTKDA create() = 0;
    virtual void release(H_AQTKDA instance) = 0;
    // Starts speaking; 0 on success, then completed(message, user) follows once.
    virtual int play(H_AQTKDA instance, const QByteArray &text, int speed, unsigned message,
                     unsigned long user = 0) = 0;
    virtual void stop(H_AQTKDA instance) = 0;
    // Serves this thread's events until instance has been released or
    // timeoutMs passed; true when it was released.
    virtual bool waitUntilReleased(H_AQTKDA instance, int timeoutMs) = 0;

signals:
    // A completion, delivered in this object's thread.
    void completed(unsigned message, unsigned long user);
};

class SpeechLibrary : public SpeechEngine {
    Q_OBJECT

public:
    static constexpr const char *kFileName = "libAquesTalkDa.so";

    // Lives in the GUI thread: completions arrive in the thread of this object.
    explicit SpeechLibrary(QObject *parent = nullptr);
    ~SpeechLibrary() override;

    // dlopen of programDir/libAquesTalkDa.so and the four functions by name.
    bool load(const QString &programDir);
    // The same load, done when the library is first asked for (isLoaded,
    // create): the library brings espeak-ng and the sound server's libraries,
    // megabytes that a clock which never speaks would carry all day.
    void loadWhenUsed(const QString &programDir);
    // Releases every instance still alive (silently, no completion) and unloads
    // (also forgets a load still waiting for its first use).
    void unload();
    bool isLoaded() const override;
    // A load waits for its first use.
    bool loadPending() const { return m_pending; }

    // The library calls, as the clock uses them; null when not loaded.
    H_AQTKDA create() override;
    void release(H_AQTKDA instance) override;
    // Starts speaking; 0 on success, then completed(message, user) follows once.
    int play(H_AQTKDA instance, const QByteArray &text, int speed, unsigned message,
             unsigned long user = 0) override;
    void stop(H_AQTKDA instance) override;

    // Keeps processing this thread's events until instance has been released
    // (normally by the completion handler) or timeoutMs passed; true when it
    // was released. The wait for an interrupted voice is bounded so that a
    // library that never answers cannot freeze the window; after false the
    // caller releases the instance itself (release stops it silently).
    bool waitUntilReleased(H_AQTKDA instance, int timeoutMs) override;

    // RegisterWindowMessage stand-in: one number per name for this process
    // (0xC000 upwards), so "AnaPlay1" and "AnaPlay2" can be told apart.
    static unsigned registerMessage(const char *name);

    // Instances created and not yet released (for the window's bookkeeping and tests).
    int liveInstances() const { return int(m_live.size()); }

protected:
    bool event(QEvent *event) override;

private:
    static void postCompletion(void *context, unsigned message, unsigned long user);

    void *m_handle = nullptr;
    bool m_pending = false;
    QString m_pendingDir;
    AquesTalkDa_Create_Fn m_create = nullptr;
    AquesTalkDa_Release_Fn m_release = nullptr;
    AquesTalkDa_Play_Fn m_play = nullptr;
    AquesTalkDa_Stop_Fn m_stop = nullptr;
    HoraluxSpeechTarget m_target{};
    QSet<H_AQTKDA> m_live;
    int m_generation = 0; // completions posted before an unload are dropped
};

} // namespace horalux::platform
