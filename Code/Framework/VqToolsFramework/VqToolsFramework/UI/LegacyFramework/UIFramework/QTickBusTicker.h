#pragma once
// Asks the main thread to tick about a hundred times a second. The ticker
// lives on a thread of its own that only sleeps and emits doTick; the queued
// connection to the main thread does the hand-over, so a busy main thread
// receives the ticks it missed one after another.

#include <QObject>

#include <atomic>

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
        std::atomic<bool> m_cancelled{ false };
        std::atomic<bool> m_processing{ false };
    };
} // namespace VqToolsFramework
