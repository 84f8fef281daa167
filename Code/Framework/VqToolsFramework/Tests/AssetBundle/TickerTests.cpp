#include <VqToolsFramework/AssetBundle/Ticker.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>
#include <Editor/WaitForEvents.h>
#include <Tests/Support/WaitFor.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaMethod>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

namespace
{
    using TickerTest = VqTest::EditorTest;

    TEST_F(TickerTest, TicksOnItsOwnThreadUntilCancelled)
    {
        QObject owner;
        auto* ticker = new VqToolsFramework::Ticker(&owner, 5.9f);
        std::atomic<int> ticks = 0;
        std::atomic<bool> offMainThread = true;
        QThread* mainThread = QThread::currentThread();
        QObject::connect(ticker, &VqToolsFramework::Ticker::Tick, ticker,
            [&]
            {
                offMainThread = offMainThread && QThread::currentThread() != mainThread;
                ++ticks;
            },
            Qt::DirectConnection);
        int queuedTicks = 0;
        QObject receiver;
        QObject::connect(ticker, &VqToolsFramework::Ticker::Tick, &receiver, [&] { ++queuedTicks; });

        QElapsedTimer clock;
        clock.start();
        ticker->Start();
        EXPECT_TRUE(VqTest::WaitForEvents([&] { return queuedTicks >= 5; }, std::chrono::milliseconds(5000)));
        ticker->Cancel();
        const int atCancel = ticks;
        EXPECT_TRUE(offMainThread);
        // Five ticks are at least four intervals of 5 ms apart (the interval's whole milliseconds).
        EXPECT_GE(clock.elapsed(), 20);
        QTest::qWait(30);
        EXPECT_EQ(ticks, atCancel);
        ticker->Cancel();
        delete ticker;
    }

    TEST_F(TickerTest, IntervalsBelowOneMillisecondOrNotANumberTickOnEveryPass)
    {
        for (const float interval : { -5.0f, -1e12f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE(interval);
            QObject owner;
            VqToolsFramework::Ticker ticker(&owner, interval);
            std::atomic<int> ticks = 0;
            QObject::connect(&ticker, &VqToolsFramework::Ticker::Tick, &ticker, [&] { ++ticks; }, Qt::DirectConnection);
            ticker.Start();
            EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return ticks >= 3; }, std::chrono::seconds(5)));
            ticker.Cancel();
        }
        // Past the whole milliseconds a timer can hold: the longest timer, so one tick and no more.
        QObject owner;
        VqToolsFramework::Ticker ticker(&owner, 1e12f);
        std::atomic<int> ticks = 0;
        QObject::connect(&ticker, &VqToolsFramework::Ticker::Tick, &ticker, [&] { ++ticks; }, Qt::DirectConnection);
        ticker.Start();
        EXPECT_TRUE(VqFrameworkTest::WaitFor([&] { return ticks == 1; }, std::chrono::seconds(5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ticks, 1);
        ticker.Cancel();
    }

    TEST_F(TickerTest, AReceiverOnTheTickersThreadMayCancelIt)
    {
        QObject owner;
        VqToolsFramework::Ticker ticker(&owner, 1.0f);
        QPointer<QThread> thread = owner.findChild<QThread*>();
        std::atomic<int> ticks = 0;
        QObject::connect(&ticker, &VqToolsFramework::Ticker::Tick, &ticker,
            [&]
            {
                if (++ticks == 3)
                {
                    ticker.Cancel(); // on the ticker's own thread, which cannot wait for itself
                }
            },
            Qt::DirectConnection);
        ticker.Start();
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return thread && thread->isFinished(); }, std::chrono::seconds(5)));
        EXPECT_EQ(ticks, 3);
        ticker.Cancel(); // from here the thread is waited for and destroyed
        EXPECT_TRUE(thread.isNull());
    }

    // The receiver that owns the ticker lets go of it from a tick: the ticker is gone when the tick returns, and its
    // thread still ends.
    TEST_F(TickerTest, AReceiverOnTheTickersThreadMayDeleteIt)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        QObject owner;
        auto* ticker = new VqToolsFramework::Ticker(&owner, 1.0f);
        QPointer<QThread> thread = owner.findChild<QThread*>();
        std::atomic<int> ticks = 0;
        QObject::connect(ticker, &VqToolsFramework::Ticker::Tick, ticker,
            [&]
            {
                if (++ticks == 2)
                {
                    delete ticker;
                }
            },
            Qt::DirectConnection);
        ticker->Start();
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return thread && thread->isFinished(); }, std::chrono::seconds(5)));
        EXPECT_EQ(ticks, 2);

        // Without a parent nothing else would ever destroy the thread; it is destroyed on the main thread.
        std::atomic<QThread*> orphanThread = nullptr;
        auto* orphan = new VqToolsFramework::Ticker(nullptr, 1.0f);
        QObject::connect(orphan, &VqToolsFramework::Ticker::Tick, orphan,
            [&]
            {
                delete orphan;
                orphanThread = QThread::currentThread();
            },
            Qt::DirectConnection);
        orphan->Start();
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return orphanThread.load() != nullptr; }, std::chrono::seconds(5)));
        const QPointer<QThread> watched(orphanThread.load());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!watched.isNull() && std::chrono::steady_clock::now() < end)
        {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(watched.isNull()) << "the thread of a ticker deleted from its own tick is destroyed";
    }

    TEST_F(TickerTest, ATickerThatNeverStartedStopsAtOnce)
    {
        QObject owner;
        QElapsedTimer clock;
        clock.start();
        delete new VqToolsFramework::Ticker(&owner, 1000.0f);
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_TRUE(owner.findChildren<QThread*>().isEmpty());
    }

    TEST_F(TickerTest, OutlivesAParentThatDeletedItsThread)
    {
        auto* owner = new QObject;
        VqToolsFramework::Ticker ticker(owner, 10.0f);
        QPointer<QThread> thread = owner->findChild<QThread*>();
        ASSERT_FALSE(thread.isNull());
        delete owner; // takes the idle thread with it
        EXPECT_TRUE(thread.isNull());
        // Neither cancelling nor destroying the ticker touches the deleted thread again.
        ticker.Cancel();
    }

    TEST_F(TickerTest, AParentDeletedWhileTheTickerRunsStopsTheThreadFirst)
    {
        auto* owner = new QObject;
        VqToolsFramework::Ticker ticker(owner, 1.0f);
        QPointer<QThread> thread = owner->findChild<QThread*>();
        std::atomic<int> ticks = 0;
        QObject::connect(&ticker, &VqToolsFramework::Ticker::Tick, &ticker, [&] { ++ticks; }, Qt::DirectConnection);
        ticker.Start();
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return ticks >= 2; }, std::chrono::seconds(5)));
        delete owner; // must not destroy a thread that still runs
        EXPECT_TRUE(thread.isNull());
        const int atDelete = ticks;
        QTest::qWait(20);
        EXPECT_EQ(ticks, atDelete) << "no tick after the thread went";
        ticker.Cancel();
    }

    // A receiver deletes the ticker from its tick and the ticker's parent goes while that tick has not returned yet:
    // the parent must not destroy the thread, which is still running, with its other children.
    TEST_F(TickerTest, AParentGoingWhileATickThatDeletedTheTickerRunsWaitsForTheThread)
    {
        auto* owner = new QObject;
        std::atomic<bool> parentGoing = false;
        // Connected before the ticker exists, so it hears the parent's end before anything the ticker connected.
        QObject::connect(owner, &QObject::destroyed, [&] { parentGoing = true; });
        auto* ticker = new VqToolsFramework::Ticker(owner, 1.0f);
        const QPointer<QThread> thread = owner->findChild<QThread*>();
        std::atomic<bool> deleted = false;
        std::atomic<bool> sawParentGoing = false;
        QObject::connect(ticker, &VqToolsFramework::Ticker::Tick, ticker,
            [&]
            {
                if (deleted)
                {
                    return;
                }
                delete ticker;
                deleted = true;
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!parentGoing && std::chrono::steady_clock::now() < end)
                {
                    std::this_thread::yield();
                }
                sawParentGoing = parentGoing.load();
                // The tick goes on for a moment after the parent began to go, as any receiver's work may: the
                // parent's end does not wait on this tick to finish it, only for the thread to have stopped.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            },
            Qt::DirectConnection);
        ticker->Start();
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return deleted.load(); }, std::chrono::seconds(5)));
        delete owner; // aborts the process if it destroys a thread that still runs
        EXPECT_TRUE(sawParentGoing);
        EXPECT_TRUE(thread.isNull());
    }

    TEST_F(TickerTest, StartingAgainOrAfterCancelDoesNothing)
    {
        struct Case
        {
            const char* m_what;
            bool m_cancelFirst;
            bool m_deleteParentFirst;
        };
        for (const Case& c : { Case{ "start twice", false, false }, Case{ "start after cancel", true, false },
                 Case{ "start after the parent took the idle thread", false, true } })
        {
            SCOPED_TRACE(c.m_what);
            auto* owner = new QObject;
            VqToolsFramework::Ticker ticker(owner, 1000.0f);
            std::atomic<int> ticks = 0;
            QObject::connect(&ticker, &VqToolsFramework::Ticker::Tick, &ticker, [&] { ++ticks; }, Qt::DirectConnection);
            if (c.m_cancelFirst)
            {
                ticker.Start();
                ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return ticks == 1; }, std::chrono::seconds(5)));
                ticker.Cancel();
            }
            if (c.m_deleteParentFirst)
            {
                delete owner;
                owner = nullptr;
            }
            ticker.Start();
            ticker.Start();
            const int expected = c.m_deleteParentFirst ? 0 : 1;
            if (expected == 1)
            {
                ASSERT_TRUE(VqFrameworkTest::WaitFor([&] { return ticks >= 1; }, std::chrono::seconds(5)));
            }
            QTest::qWait(30);
            // One chain of ticks at most: a second Start runs no second one (the interval is a second long).
            EXPECT_EQ(ticks, expected);
            ticker.Cancel();
            delete owner;
        }
    }

    TEST_F(TickerTest, ItsMetaObjectOffersTheTickSignalAndAPrivateLoopSlot)
    {
        const QMetaObject& meta = VqToolsFramework::Ticker::staticMetaObject;
        EXPECT_STREQ(meta.className(), "VqToolsFramework::Ticker");
        EXPECT_EQ(meta.methodCount() - meta.methodOffset(), 2);
        const QMetaMethod tick = QMetaMethod::fromSignal(&VqToolsFramework::Ticker::Tick);
        EXPECT_EQ(tick.methodIndex() - meta.methodOffset(), 0);
        const QMetaMethod loop = meta.method(meta.methodOffset() + 1);
        EXPECT_EQ(loop.name(), "Loop");
        EXPECT_EQ(loop.methodType(), QMetaMethod::Slot);
        EXPECT_EQ(loop.access(), QMetaMethod::Private);

        QObject owner;
        VqToolsFramework::Ticker ticker(&owner, 1.0f);
        EXPECT_EQ(qobject_cast<VqToolsFramework::Ticker*>(static_cast<QObject*>(&ticker)), &ticker);
        EXPECT_NE(ticker.qt_metacast("VqToolsFramework::Ticker"), nullptr);
    }
} // namespace
