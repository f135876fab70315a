// A test double of libAquesTalkDa.so: the same four functions, no sound. It
// records every text it is asked to speak and posts the completion after a
// short delay, so tests of the clock's speech run fast and deterministic.
//
// Environment, read at each Play:
//   HORALUX_SPEECH_STUB_LOG       file that gets one line (UTF-8, LF) per spoken text
//   HORALUX_SPEECH_STUB_DELAY_MS  time until the completion (default 50); negative:
//                                 never completes, not even after Stop (a hung library)
//   HORALUX_SPEECH_STUB_FAIL      non-empty and not "0": Play fails with AQTKDA_ERR_ENGINE
// Extra export for tests: SpeechStub_LiveInstances() = created minus released.

#include "AquesTalkDa.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_live{0};
std::mutex g_logMutex;

int envInt(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    return (v && *v) ? std::atoi(v) : fallback;
}

void record(const char *text)
{
    const char *path = std::getenv("HORALUX_SPEECH_STUB_LOG");
    if (!path || !*path)
        return;
    std::lock_guard lock(g_logMutex);
    if (std::FILE *f = std::fopen(path, "ab")) {
        std::fputs(text, f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

} // namespace

struct AquesTalkDaInstance {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    bool busy = false;
    bool stopRequested = false;
    bool released = false;
};

namespace {

void run(AquesTalkDaInstance *self, int delayMs, HoraluxSpeechTarget target, unsigned message, unsigned long user)
{
    std::unique_lock lock(self->mutex);
    if (delayMs < 0) {
        self->wake.wait(lock, [self] { return self->released; });
    } else {
        self->wake.wait_for(lock, std::chrono::milliseconds(delayMs),
                            [self] { return self->stopRequested || self->released; });
    }
    const bool mayPost = !self->released && delayMs >= 0;
    lock.unlock();
    if (mayPost && target.post)
        target.post(target.context, message, user);
    lock.lock();
    self->busy = false;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) H_AQTKDA AquesTalkDa_Create(void)
{
    ++g_live;
    return new AquesTalkDaInstance;
}

__attribute__((visibility("default"))) void AquesTalkDa_Release(H_AQTKDA self)
{
    if (!self)
        return;
    {
        std::lock_guard lock(self->mutex);
        self->released = true;
    }
    self->wake.notify_all();
    if (self->worker.joinable())
        self->worker.join();
    delete self;
    --g_live;
}

__attribute__((visibility("default"))) int AquesTalkDa_Play(H_AQTKDA self, const char *text, int, const HoraluxSpeechTarget *target,
                                                            unsigned int message, unsigned long user)
{
    if (!self || !text || !*text)
        return AQTKDA_ERR_ARGUMENT;
    const char *fail = std::getenv("HORALUX_SPEECH_STUB_FAIL");
    if (fail && *fail && std::strcmp(fail, "0") != 0)
        return AQTKDA_ERR_ENGINE;
    {
        std::lock_guard lock(self->mutex);
        if (self->busy)
            return AQTKDA_ERR_BUSY;
    }
    if (self->worker.joinable())
        self->worker.join();
    record(text);
    std::lock_guard lock(self->mutex);
    self->busy = true;
    self->stopRequested = false;
    self->worker = std::thread(run, self, envInt("HORALUX_SPEECH_STUB_DELAY_MS", 50),
                               target ? *target : HoraluxSpeechTarget{}, message, user);
    return AQTKDA_OK;
}

#ifndef SPEECH_STUB_WITHOUT_STOP
// Left out in the variant that tests a library with a function missing.
__attribute__((visibility("default"))) void AquesTalkDa_Stop(H_AQTKDA self)
{
    if (!self)
        return;
    {
        std::lock_guard lock(self->mutex);
        self->stopRequested = true;
    }
    self->wake.notify_all();
}
#endif

__attribute__((visibility("default"))) int SpeechStub_LiveInstances(void)
{
    return g_live.load();
}

} // extern "C"
