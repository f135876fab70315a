// The clock's binding of the speech library: loading by file name, absence,
// and completions arriving in the GUI thread. Uses the test double of the
// library (tests/speechstub), which records texts and answers after a delay.

#include "platform/SpeechLibrary.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>

using horalux::platform::SpeechLibrary;
using horalux::test::ScopedEnv;

namespace {

const QString kStubDir = QStringLiteral(HORALUX_TEST_SPEECH_STUB_DIR);

using horalux::test::waitFor;

void settle(int ms) { horalux::test::pumpFor(ms); }

// Instances the stub holds (created, not released). The test keeps its own
// reference, so the stub's count survives the binding's dlclose.
int stubLiveInstances()
{
    static void *h = dlopen(QFile::encodeName(kStubDir + "/libAquesTalkDa.so").constData(), RTLD_NOW | RTLD_LOCAL);
    auto fn = h ? reinterpret_cast<int (*)()>(dlsym(h, "SpeechStub_LiveInstances")) : nullptr;
    return fn ? fn() : -1;
}

TEST(SpeechBinding, AbsentOrIncompleteLibraryMeansNoSpeech)
{
    QTemporaryDir empty;
    QTemporaryDir garbage;
    {
        QFile f(garbage.filePath("libAquesTalkDa.so"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a shared library\n");
    }
    const struct {
        const char *name;
        QString dir;
    } rows[] = {
        {"no file", empty.path()},
        {"not a library", garbage.path()},
        {"AquesTalkDa_Stop missing", kStubDir + "/nostop"},
        {"folder does not exist", empty.filePath("missing")},
    };
    for (const auto &row : rows) {
        SpeechLibrary lib;
        EXPECT_FALSE(lib.load(row.dir)) << row.name;
        EXPECT_FALSE(lib.isLoaded()) << row.name;
        // Every call is a quiet no-op.
        H_AQTKDA voice = lib.create();
        EXPECT_EQ(voice, nullptr) << row.name;
        EXPECT_NE(lib.play(voice, "あ", 100, 1), 0) << row.name;
        lib.stop(voice);
        lib.release(voice);
    }
}

TEST(SpeechBinding, ALoadLeftToFirstUseHappensAtTheFirstQuestion)
{
    // The clock binds the library when it is first asked for (isLoaded or
    // create), not at start; the answer is the one load() would have given.
    QTemporaryDir empty;
    const struct {
        const char *name;
        QString dir;
        bool loads;
    } rows[] = {
        {"the library", kStubDir, true},
        {"AquesTalkDa_Stop missing", kStubDir + "/nostop", false},
        {"no file", empty.path(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool askFirst : {true, false}) {
            SpeechLibrary lib;
            lib.loadWhenUsed(row.dir);
            EXPECT_TRUE(lib.loadPending());
            H_AQTKDA voice = nullptr;
            if (askFirst)
                EXPECT_EQ(lib.isLoaded(), row.loads);
            else
                voice = lib.create();
            EXPECT_FALSE(lib.loadPending()) << "tried once, not again at every question";
            EXPECT_EQ(lib.isLoaded(), row.loads);
            if (!voice)
                voice = lib.create();
            EXPECT_EQ(voice != nullptr, row.loads);
            EXPECT_EQ(lib.liveInstances(), row.loads ? 1 : 0);
            lib.release(voice);
        }
    }
    // Unloaded before its first use, it is never loaded.
    SpeechLibrary lib;
    lib.loadWhenUsed(kStubDir);
    lib.unload();
    EXPECT_FALSE(lib.loadPending());
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.create(), nullptr);
}

TEST(SpeechBinding, CompletionArrivesInTheGuiThreadWithItsMessage)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("spoken.txt");
    ScopedEnv logEnv("HORALUX_SPEECH_STUB_LOG", QFile::encodeName(log));
    ScopedEnv delay("HORALUX_SPEECH_STUB_DELAY_MS", "30");
    SpeechLibrary lib;
    ASSERT_TRUE(lib.load(kStubDir));
    const unsigned anaPlay1 = SpeechLibrary::registerMessage("AnaPlay1");
    const unsigned anaPlay2 = SpeechLibrary::registerMessage("AnaPlay2");
    EXPECT_NE(anaPlay1, anaPlay2);
    EXPECT_EQ(SpeechLibrary::registerMessage("AnaPlay1"), anaPlay1);

    QList<unsigned> messages;
    QList<bool> inGuiThread;
    QObject::connect(&lib, &SpeechLibrary::completed, &lib, [&](unsigned message, unsigned long) {
        messages << message;
        inGuiThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    H_AQTKDA voice = lib.create();
    ASSERT_EQ(lib.play(voice, "<NUMK VAL=9 COUNTER=じ>です。", 100, anaPlay2), 0);
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 3000));
    settle(150);
    EXPECT_EQ(messages, QList<unsigned>{anaPlay2});
    EXPECT_EQ(inGuiThread, QList<bool>{true});
    lib.release(voice);
    EXPECT_EQ(stubLiveInstances(), 0);

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<NUMK VAL=9 COUNTER=じ>です。\n"));
}

TEST(SpeechBinding, UnloadReleasesLiveInstancesAndDropsTheirCompletions)
{
    ScopedEnv delay("HORALUX_SPEECH_STUB_DELAY_MS", "20");
    ASSERT_EQ(stubLiveInstances(), 0);
    SpeechLibrary lib;
    ASSERT_TRUE(lib.load(kStubDir));
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA voice = lib.create();
    ASSERT_EQ(lib.play(voice, "あ", 100, 5), 0);
    EXPECT_EQ(stubLiveInstances(), 1);
    QThread::msleep(100); // the completion is posted, but not yet delivered
    lib.unload();
    EXPECT_EQ(stubLiveInstances(), 0);
    settle(100);
    EXPECT_EQ(done.count(), 0) << "a completion from before the unload reached the clock";
    EXPECT_EQ(lib.create(), nullptr);
}

TEST(SpeechBinding, ReleasingTwiceFreesOnce)
{
    SpeechLibrary lib;
    ASSERT_TRUE(lib.load(kStubDir));
    H_AQTKDA voice = lib.create();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(lib.liveInstances(), 1);
    lib.release(voice);
    lib.release(voice); // would be a double free inside the library
    EXPECT_EQ(lib.liveInstances(), 0);
    EXPECT_EQ(stubLiveInstances(), 0);
}

TEST(SpeechBinding, StopOfAHungLibraryDoesNotBlock)
{
    // A library that never answers: the clock's bounded wait needs stop and
    // release to return at once all the same.
    ScopedEnv delay("HORALUX_SPEECH_STUB_DELAY_MS", "-1");
    SpeechLibrary lib;
    ASSERT_TRUE(lib.load(kStubDir));
    QSignalSpy done(&lib, &SpeechLibrary::completed);
    H_AQTKDA voice = lib.create();
    ASSERT_EQ(lib.play(voice, "あ", 100, 5), 0);
    lib.stop(voice);
    settle(200);
    EXPECT_EQ(done.count(), 0);
    lib.release(voice);
    EXPECT_EQ(stubLiveInstances(), 0);
}

// The clock's interrupt of a count voice: stop it, then wait (bounded) until
// its completion handler has released it.
TEST(SpeechBinding, WaitForReleaseIsBounded)
{
    const struct {
        const char *name;
        QByteArray delayMs;
        bool released;
    } rows[] = {{"library answers", "30", true}, {"library never answers", "-1", false}};
    for (const auto &row : rows) {
        ScopedEnv delay("HORALUX_SPEECH_STUB_DELAY_MS", row.delayMs);
        SpeechLibrary lib;
        ASSERT_TRUE(lib.load(kStubDir));
        H_AQTKDA voice = lib.create();
        QObject::connect(&lib, &SpeechLibrary::completed, &lib, [&] { lib.release(voice); });
        ASSERT_EQ(lib.play(voice, "あ", 100, 2), 0) << row.name;
        lib.stop(voice);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(lib.waitUntilReleased(voice, 500), row.released) << row.name;
        EXPECT_LT(clock.elapsed(), 1500) << row.name;
        if (!row.released)
            lib.release(voice);
        EXPECT_EQ(lib.liveInstances(), 0) << row.name;
        EXPECT_EQ(stubLiveInstances(), 0) << row.name;
    }
}

} // namespace
