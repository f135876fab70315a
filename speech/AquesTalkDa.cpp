// libAquesTalkDa.so: the four AquesTalkDa functions on espeak-ng's Japanese
// voice, played through GStreamer. Each Play runs on its own worker thread:
// synthesize the whole text to PCM in memory, push it through appsrc into the
// audio sink, wait for the end (or a stop), then post the completion.

#include "AquesTalkDa.h"
#include "SpeechText.h"

#include <espeak-ng/speak_lib.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNormalRate = 175;         // espeak-ng words per minute at speed 100
constexpr int kMaxSamplesSeconds = 300;  // a runaway text never fills the memory
constexpr guint64 kEndSlackNs = 5 * GST_SECOND; // a sink that never ends cannot hang a voice
constexpr int kChunkMs = 100;

// --- espeak-ng: one engine for the whole process ----------------------------

struct SynthJob {
    std::vector<int16_t> *pcm = nullptr;
    const std::atomic<bool> *stop = nullptr;
    std::size_t maxSamples = 0;
};

struct Engine {
    std::mutex mutex; // espeak-ng is not reentrant: one synthesis at a time
    bool tried = false;
    bool usable = false;
    int sampleRate = 0;
    SynthJob *current = nullptr;
};

Engine &engine()
{
    static Engine e;
    return e;
}

int synthCallback(short *wav, int numSamples, espeak_EVENT *)
{
    SynthJob *job = engine().current;
    if (!job)
        return 1;
    if (job->stop->load())
        return 1; // abort: Stop came during synthesis
    if (wav && numSamples > 0) {
        const std::size_t room = job->maxSamples - std::min(job->maxSamples, job->pcm->size());
        const std::size_t take = std::min(room, static_cast<std::size_t>(numSamples));
        job->pcm->insert(job->pcm->end(), wav, wav + take);
        if (take < static_cast<std::size_t>(numSamples))
            return 1;
    }
    return 0;
}

// Caller holds engine().mutex.
bool ensureEngine()
{
    Engine &e = engine();
    if (e.tried)
        return e.usable;
    e.tried = true;
    // DONT_EXIT: espeak-ng would otherwise end the whole program when its data is missing.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        return false;
    if (espeak_SetVoiceByName("ja") != EE_OK)
        return false;
    espeak_SetSynthCallback(synthCallback);
    e.sampleRate = rate;
    e.usable = true;
    return true;
}

bool engineUsable(int *sampleRate)
{
    std::lock_guard lock(engine().mutex);
    const bool ok = ensureEngine();
    *sampleRate = engine().sampleRate;
    return ok;
}

std::vector<int16_t> synthesize(const std::string &text, int speed, const std::atomic<bool> &stop)
{
    std::vector<int16_t> pcm;
    Engine &e = engine();
    std::lock_guard lock(e.mutex);
    if (!ensureEngine() || text.empty())
        return pcm;
    SynthJob job{&pcm, &stop, static_cast<std::size_t>(e.sampleRate) * kMaxSamplesSeconds};
    e.current = &job;
    espeak_SetParameter(espeakRATE, std::clamp(kNormalRate * speed / 100, 80, 450), 0);
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    e.current = nullptr;
    return pcm;
}

// --- GStreamer ---------------------------------------------------------------

bool ensureGStreamer()
{
    static const bool ok = gst_is_initialized() || gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

// appsrc ! audioconvert ! audioresample ! <HORALUX_AUDIO_SINK or autoaudiosink>
GstElement *buildPipeline(int sampleRate)
{
    const char *env = std::getenv("HORALUX_AUDIO_SINK");
    std::string description = env ? env : "";
    description.erase(0, description.find_first_not_of(" \t\r\n"));
    description.erase(description.find_last_not_of(" \t\r\n") + 1);
    if (description.empty())
        description = "autoaudiosink";
    GError *error = nullptr;
    GstElement *sink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) {
        g_error_free(error);
        if (sink)
            gst_object_unref(sink);
        return nullptr;
    }
    if (!sink)
        return nullptr;
    GstElement *pipeline = gst_pipeline_new("horalux-speech");
    GstElement *src = gst_element_factory_make("appsrc", "src");
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    if (!pipeline || !src || !convert || !resample) {
        for (GstElement *el : {pipeline, src, convert, resample, sink}) {
            if (el)
                gst_object_unref(el);
        }
        return nullptr;
    }
    GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                        "interleaved", "channels", G_TYPE_INT, 1, "rate", G_TYPE_INT, sampleRate,
                                        nullptr);
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipeline), src, convert, resample, sink, nullptr);
    if (!gst_element_link_many(src, convert, resample, sink, nullptr)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    return pipeline;
}

void pushPcm(GstElement *pipeline, const std::vector<int16_t> &pcm, int sampleRate)
{
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    const std::size_t chunk = static_cast<std::size_t>(sampleRate) * kChunkMs / 1000;
    for (std::size_t pos = 0; pos < pcm.size(); pos += chunk) {
        const std::size_t n = std::min(chunk, pcm.size() - pos);
        GstBuffer *buffer = gst_buffer_new_memdup(pcm.data() + pos, n * sizeof(int16_t));
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(pos, GST_SECOND, sampleRate);
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(n, GST_SECOND, sampleRate);
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer); // takes the buffer
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
}

} // namespace

// --- Instances -----------------------------------------------------------------

struct AquesTalkDaInstance {
    std::mutex mutex;
    std::thread worker;
    bool busy = false;             // a Play's worker has not finished yet
    bool released = false;         // the owner let go: post nothing more
    bool deleteWhenDone = false;   // released from inside its own completion post
    std::atomic<bool> stopRequested{false};
    GstBus *bus = nullptr;         // of the running Play, to wake the worker on Stop

    void requestStop()
    {
        stopRequested = true;
        if (bus)
            gst_bus_post(bus, gst_message_new_application(nullptr, gst_structure_new_empty("horalux-stop")));
    }
};

namespace {

// Instances alive at exit are stopped without posting, so no worker runs into
// a half torn-down process.
struct Registry {
    std::mutex mutex;
    std::set<AquesTalkDaInstance *> live;
    ~Registry()
    {
        std::set<AquesTalkDaInstance *> left;
        {
            std::lock_guard lock(mutex);
            left.swap(live);
        }
        for (AquesTalkDaInstance *self : left) {
            {
                std::lock_guard lock(self->mutex);
                self->released = true;
                self->requestStop();
                if (self->worker.joinable() && self->worker.get_id() == std::this_thread::get_id()) {
                    self->worker.detach();
                    continue;
                }
            }
            if (self->worker.joinable())
                self->worker.join();
        }
    }
};

Registry &registry()
{
    engine(); // built first so that it outlives the workers stopped at exit
    static Registry r;
    return r;
}

struct PlayJob {
    std::string text;
    int speed = 100;
    int sampleRate = 0;
    GstElement *pipeline = nullptr;
    HoraluxSpeechTarget target{};
    unsigned int message = 0;
    unsigned long user = 0;
};

void playPcm(AquesTalkDaInstance *self, const PlayJob &job, const std::vector<int16_t> &pcm)
{
    pushPcm(job.pipeline, pcm, job.sampleRate);
    if (gst_element_set_state(job.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return;
    if (self->stopRequested)
        return;
    GstBus *bus = gst_element_get_bus(job.pipeline);
    const guint64 length = gst_util_uint64_scale(pcm.size(), GST_SECOND, job.sampleRate);
    GstMessage *msg = gst_bus_timed_pop_filtered(
        bus, length + kEndSlackNs,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION));
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
}

void runPlay(AquesTalkDaInstance *self, PlayJob job)
{
    const std::string text = horalux::speech::synthesisForm(horalux::speech::readingOf(job.text));
    const std::vector<int16_t> pcm = synthesize(text, job.speed, self->stopRequested);
    if (!self->stopRequested)
        playPcm(self, job, pcm);

    {
        std::lock_guard lock(self->mutex);
        self->bus = nullptr;
    }
    gst_element_set_state(job.pipeline, GST_STATE_NULL);
    gst_object_unref(job.pipeline);

    bool mayPost = false;
    {
        std::lock_guard lock(self->mutex);
        mayPost = !self->released;
    }
    // Outside the lock: Release waits for this thread, so it returns only after the post.
    if (mayPost && job.target.post)
        job.target.post(job.target.context, job.message, job.user);

    bool deleteNow = false;
    {
        std::lock_guard lock(self->mutex);
        self->busy = false;
        deleteNow = self->deleteWhenDone;
    }
    if (deleteNow) {
        {
            std::lock_guard lock(registry().mutex);
            registry().live.erase(self);
        }
        self->worker.detach();
        delete self;
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) H_AQTKDA AquesTalkDa_Create(void)
{
    auto *self = new (std::nothrow) AquesTalkDaInstance;
    if (!self)
        return nullptr;
    std::lock_guard lock(registry().mutex);
    registry().live.insert(self);
    return self;
}

__attribute__((visibility("default"))) void AquesTalkDa_Release(H_AQTKDA self)
{
    if (!self)
        return;
    {
        std::lock_guard lock(self->mutex);
        self->released = true;
        if (self->busy) {
            self->requestStop();
            // Called from its own completion post: the worker frees it when it returns.
            if (self->worker.get_id() == std::this_thread::get_id()) {
                self->deleteWhenDone = true;
                return;
            }
        }
    }
    if (self->worker.joinable())
        self->worker.join();
    {
        std::lock_guard lock(registry().mutex);
        registry().live.erase(self);
    }
    delete self;
}

__attribute__((visibility("default"))) int AquesTalkDa_Play(H_AQTKDA self, const char *text, int speed,
                                                            const HoraluxSpeechTarget *target,
                                                            unsigned int message, unsigned long user)
{
    if (!self || !text || !*text)
        return AQTKDA_ERR_ARGUMENT;
    {
        std::lock_guard lock(self->mutex);
        if (self->busy || self->released)
            return AQTKDA_ERR_BUSY;
    }
    // A finished earlier Play: its worker has ended or is about to.
    if (self->worker.joinable())
        self->worker.join();

    PlayJob job;
    if (!engineUsable(&job.sampleRate))
        return AQTKDA_ERR_ENGINE;
    if (!ensureGStreamer())
        return AQTKDA_ERR_AUDIO;
    job.pipeline = buildPipeline(job.sampleRate);
    if (!job.pipeline)
        return AQTKDA_ERR_AUDIO;
    job.text.assign(text, strnlen(text, horalux::speech::kMaxTextBytes));
    job.speed = std::clamp(speed, 50, 300);
    if (target)
        job.target = *target;
    job.message = message;
    job.user = user;

    std::lock_guard lock(self->mutex);
    self->stopRequested = false;
    self->bus = gst_element_get_bus(job.pipeline);
    gst_object_unref(self->bus); // the pipeline keeps it alive until the worker drops it
    self->busy = true;
    GstElement *pipeline = job.pipeline;
    try {
        self->worker = std::thread(runPlay, self, std::move(job));
    } catch (...) {
        self->busy = false;
        self->bus = nullptr;
        gst_object_unref(pipeline);
        return AQTKDA_ERR_ENGINE;
    }
    return AQTKDA_OK;
}

__attribute__((visibility("default"))) void AquesTalkDa_Stop(H_AQTKDA self)
{
    if (!self)
        return;
    std::lock_guard lock(self->mutex);
    if (self->busy)
        self->requestStop();
}

} // extern "C"
