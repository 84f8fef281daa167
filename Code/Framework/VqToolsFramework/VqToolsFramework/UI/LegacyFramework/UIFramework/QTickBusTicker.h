#pragma once
// Asks the main thread to tick about a hundred times a second. The ticker
// lives on a thread of its own that only sleeps and emits doTick; the queued
// connection to the main thread does the hand-over. At most one tick waits
// for the main thread: one that is busy for a while gets a single tick when
// it is free again, not one per 10 ms it missed (ticks measure their own
// time step, and a backlog of full ticks would keep a slow main thread
// behind for good while the queue grows).

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

namespace VqToolsFramework
{
    class QTickBusTicker : public QObject
    {
        Q_OBJECT
    public:
        //! A ticker already running on a new thread.
        static QTickBusTicker* SpinUp();

        QTickBusTicker();
        //! Deleted while ticking, it cancels first: its thread never runs on in freed memory.
        ~QTickBusTicker() override;

    Q_SIGNALS:
        void finished();
        void doTick();

    public Q_SLOTS:
        //! The thread's loop: runs until cancel.
        void process();
        //! From the main thread: stops the loop, waits for the thread to end and deletes it.
        void cancel();

    private:
        QThread* m_thread = nullptr;
        //! Lives on the thread that spun the ticker up; it takes each tick off the queue before the receivers run.
        std::unique_ptr<QObject> m_receiverSide;
        std::atomic<bool> m_tickPending{ false };
        std::atomic<bool> m_cancelled{ false };
        std::atomic<bool> m_processing{ false };
    };
} // namespace VqToolsFramework
