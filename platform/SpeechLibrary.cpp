#include "platform/SpeechLibrary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <dlfcn.h>

#include <utility>

namespace horalux::platform {

namespace {

const QEvent::Type kCompletionEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct CompletionEvent : QEvent {
    CompletionEvent(unsigned message, unsigned long user, int generation)
        : QEvent(kCompletionEventType), message(message), user(user), generation(generation)
    {
    }
    unsigned message;
    unsigned long user;
    int generation;
};

// What the library posts through the target: the binding and the generation
// that was current when it was loaded.
struct TargetContext {
    SpeechLibrary *owner;
    int generation;
};

} // namespace

SpeechLibrary::SpeechLibrary(QObject *parent) : SpeechEngine(parent) {}

SpeechLibrary::~SpeechLibrary()
{
    unload();
}

bool SpeechLibrary::load(const QString &programDir)
{
    unload();
    const QByteArray path = QFile::encodeName(QDir(programDir).filePath(QString::fromLatin1(kFileName)));
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    auto create = reinterpret_cast<AquesTalkDa_Create_Fn>(dlsym(handle, "AquesTalkDa_Create"));
    auto release = reinterpret_cast<AquesTalkDa_Release_Fn>(dlsym(handle, "AquesTalkDa_Release"));
    auto play = reinterpret_cast<AquesTalkDa_Play_Fn>(dlsym(handle, "AquesTalkDa_Play"));
    auto stop = reinterpret_cast<AquesTalkDa_Stop_Fn>(dlsym(handle, "AquesTalkDa_Stop"));
    if (!create || !release || !play || !stop) {
        dlclose(handle);
        return false;
    }
    m_handle = handle;
    m_create = create;
    m_release = release;
    m_play = play;
    m_stop = stop;
    m_target.context = new TargetContext{this, m_generation};
    m_target.post = &SpeechLibrary::postCompletion;
    return true;
}

void SpeechLibrary::loadWhenUsed(const QString &programDir)
{
    unload();
    m_pendingDir = programDir;
    m_pending = true;
}

bool SpeechLibrary::isLoaded() const
{
    // The first question is the first use: the answer is only known once loaded.
    if (m_pending) {
        auto *self = const_cast<SpeechLibrary *>(this);
        self->load(std::exchange(self->m_pendingDir, QString())); // load() forgets the pending one
    }
    return m_handle != nullptr;
}

void SpeechLibrary::unload()
{
    m_pending = false;
    m_pendingDir.clear();
    if (!m_handle)
        return;
    // Release waits for the instance's thread and posts nothing afterwards, so
    // after this loop no library thread touches the target any more.
    for (H_AQTKDA instance : std::as_const(m_live))
        m_release(instance);
    m_live.clear();
    dlclose(m_handle);
    m_handle = nullptr;
    m_create = nullptr;
    m_release = nullptr;
    m_play = nullptr;
    m_stop = nullptr;
    delete static_cast<TargetContext *>(m_target.context);
    m_target = {};
    ++m_generation;
}

H_AQTKDA SpeechLibrary::create()
{
    if (!isLoaded())
        return nullptr;
    H_AQTKDA instance = m_create();
    if (instance)
        m_live.insert(instance);
    return instance;
}

void SpeechLibrary::release(H_AQTKDA instance)
{
    // Only what this binding created and has not released yet: a second
    // release of the same handle would free it twice inside the library.
    if (!m_handle || !instance || !m_live.remove(instance))
        return;
    m_release(instance);
}

int SpeechLibrary::play(H_AQTKDA instance, const QByteArray &text, int speed, unsigned message, unsigned long user)
{
    if (!m_handle || !instance || !m_live.contains(instance))
        return AQTKDA_ERR_ARGUMENT;
    return m_play(instance, text.constData(), speed, &m_target, message, user);
}

void SpeechLibrary::stop(H_AQTKDA instance)
{
    if (m_handle && instance && m_live.contains(instance))
        m_stop(instance);
}

bool SpeechLibrary::waitUntilReleased(H_AQTKDA instance, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_live.contains(instance)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (m_live.contains(instance))
            QThread::msleep(2); // processEvents returns at once when nothing is queued
    }
    return true;
}

unsigned SpeechLibrary::registerMessage(const char *name)
{
    static QMutex mutex;
    static QHash<QByteArray, unsigned> numbers;
    QMutexLocker lock(&mutex);
    const QByteArray key(name ? name : "");
    auto it = numbers.constFind(key);
    if (it != numbers.constEnd())
        return it.value();
    const unsigned number = 0xC000u + unsigned(numbers.size());
    numbers.insert(key, number);
    return number;
}

void SpeechLibrary::postCompletion(void *context, unsigned message, unsigned long user)
{
    // Runs on the library's thread: only queue, never touch the object here.
    auto *target = static_cast<TargetContext *>(context);
    QCoreApplication::postEvent(target->owner, new CompletionEvent(message, user, target->generation));
}

bool SpeechLibrary::event(QEvent *event)
{
    if (event->type() == kCompletionEventType) {
        auto *done = static_cast<CompletionEvent *>(event);
        if (done->generation == m_generation && m_handle)
            emit completed(done->message, done->user);
        return true;
    }
    return SpeechEngine::event(event);
}

} // namespace horalux::platform
