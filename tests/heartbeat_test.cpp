// The heartbeat thread: runs the face and strip updates in the GUI thread
// every 250 ms, keeps running under a modal dialog, and stops cleanly.
#include "support/TestSupport.h"
#include "options/TimeCountThread.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using horalux::test::pumpFor;

} // namespace

TEST(Heartbeat, RunsBothUpdatesInTheGuiThreadInOrder)
{
    QObject target;
    QStringList calls;
    bool wrongThread = false;
    auto *gui = QThread::currentThread();
    TTimeCountThread thread(&target, [&] {
        wrongThread |= QThread::currentThread() != gui;
        calls << "face" << "strip";
    });
    pumpFor(1100);
    thread.requestStop();
    EXPECT_FALSE(wrongThread);
    // About four runs a second.
    EXPECT_GE(thread.runs(), 3);
    EXPECT_LE(thread.runs(), 6);
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls.first(), "face");
}

TEST(Heartbeat, KeepsRunningWhileAModalDialogIsOpen)
{
    QObject target;
    int runs = 0;
    TTimeCountThread thread(&target, [&] { ++runs; });
    QDialog dialog;
    QTimer::singleShot(1300, &dialog, &QDialog::accept);
    dialog.exec();
    EXPECT_GE(runs, 4);
}

TEST(Heartbeat, StopDuringSleepEndsWithoutAnotherRun)
{
    QObject target;
    int runs = 0;
    TTimeCountThread thread(&target, [&] { ++runs; });
    pumpFor(100); // the first run happened, the thread now sleeps
    ASSERT_EQ(runs, 1);
    thread.requestStop();
    EXPECT_TRUE(thread.stopRequested());
    pumpFor(600);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(thread.wait(1000));
}

TEST(Heartbeat, JoiningFromTheGuiThreadNeverDeadlocks)
{
    // The GUI thread does not serve events while it joins: the thread must
    // give up its wait for the queued run as soon as the stop comes.
    for (int i = 0; i < 20; ++i) {
        QObject target;
        int runs = 0;
        auto thread = std::make_unique<TTimeCountThread>(&target, [&] { ++runs; });
        QThread::msleep(i * 13 % 300);
        QElapsedTimer t;
        t.start();
        thread.reset(); // requestStop + wait
        EXPECT_LT(t.elapsed(), 1000);
        // A run queued before the stop is dropped, not run.
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 0);
    }
}

TEST(Heartbeat, TargetDestroyedFirstIsNeverCalled)
{
    int runs = 0;
    auto target = std::make_unique<QObject>();
    TTimeCountThread thread(target.get(), [&] { ++runs; });
    QThread::msleep(50); // a run is queued to the target now
    target.reset();
    pumpFor(400);
    EXPECT_EQ(runs, 0);
    thread.requestStop();
    EXPECT_TRUE(thread.wait(1000));
}
