#pragma once
// Emits Tick at a fixed interval from a thread of its own, so that a view can
// animate or poll without a timer on the UI thread. Receivers on other threads
// get the signal queued, on their own thread.

#include <QObject>
#include <QPointer>

#include <atomic>

class QThread;

namespace VqToolsFramework
{
    class Ticker : public QObject
    {
        Q_OBJECT
    public:
        //! The interval is in milliseconds; timers use its whole milliseconds.
        Ticker(QObject* parent, float intervalMs);
        ~Ticker() override;

        //! Moves the ticker to its thread and starts ticking. Only the first call before Cancel does anything.
        void Start();
        //! Stops the thread and waits until it has left its event loop; no Tick follows. Called from a receiver on the
        //! ticker's own thread it only ends the loop after that tick; a later call or the destructor waits for the thread.
        void Cancel();

    Q_SIGNALS:
        void Tick();

    private Q_SLOTS:
        //! Emits Tick and arms the next one, until cancelled.
        void Loop();

    private:
        //! Parented by the ticker's parent, which may delete it first; its destruction stops the thread beforehand.
        QPointer<QThread> m_thread;
        std::atomic<bool> m_cancelled = false;
        bool m_started = false;
        float m_intervalMs = 0.0f;
    };
} // namespace VqToolsFramework
