#include <VqToolsFramework/AssetBundle/Ticker.h>

#include <QThread>
#include <QTimer>

#include <limits>

namespace VqToolsFramework
{
    namespace
    {
        //! The interval's whole milliseconds as a timer takes them: below 1 ms (negative and not-a-number included)
        //! is 0, past the longest timer is the longest timer. Converting such floats to int directly is undefined.
        int WholeMilliseconds(float intervalMs)
        {
            if (!(intervalMs >= 1.0f))
            {
                return 0;
            }
            if (intervalMs >= static_cast<float>(std::numeric_limits<int>::max()))
            {
                return std::numeric_limits<int>::max();
            }
            return static_cast<int>(intervalMs);
        }
    } // namespace

    Ticker::Ticker(QObject* parent, float intervalMs)
        : m_thread(new QThread(parent))
        , m_intervalMs(intervalMs)
    {
        if (parent)
        {
            // The parent deletes its children after it announced its end: a running thread must have stopped by
            // then, or its deletion aborts the process.
            QObject::connect(parent, &QObject::destroyed, this, [this]() { Cancel(); }, Qt::DirectConnection);
        }
    }

    Ticker::~Ticker()
    {
        Cancel();
        if (m_thread && QThread::currentThread() == m_thread.data())
        {
            // Deleted by a receiver of its own tick: no later call will wait for the thread, which goes once its loop
            // has ended, by the thread it belongs to.
            QThread* const thread = m_thread.data();
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            // Until then the parent still owns it, and no ticker is left to stop it when the parent goes: the
            // parent's end waits for the loop to have ended, as deleting a running thread aborts the process.
            if (QObject* const owner = thread->parent())
            {
                QObject::connect(owner, &QObject::destroyed, thread, [thread]() { thread->wait(); }, Qt::DirectConnection);
            }
        }
    }

    void Ticker::Start()
    {
        // Once only: a cancelled ticker has no thread left, and a second chain of timers would double the rate.
        if (m_started || m_cancelled || !m_thread)
        {
            return;
        }
        m_started = true;
        m_cancelled = false;
        moveToThread(m_thread);
        QMetaObject::invokeMethod(this, "Loop", Qt::QueuedConnection);
        m_thread->start();
    }

    void Ticker::Loop()
    {
        if (m_cancelled)
        {
            return;
        }
        // A receiver on this thread may delete the ticker from its tick: nothing of it is touched then.
        const QPointer<Ticker> alive(this);
        Q_EMIT Tick();
        if (!alive || m_cancelled)
        {
            return;
        }
        QTimer::singleShot(WholeMilliseconds(m_intervalMs), Qt::PreciseTimer, this, &Ticker::Loop);
    }

    void Ticker::Cancel()
    {
        m_cancelled = true;
        if (!m_thread)
        {
            return; // stopped and destroyed already, or taken by the parent
        }
        if (QThread::currentThread() == m_thread.data())
        {
            // A receiver on the ticker's own thread: the thread cannot wait for itself, nor be destroyed while it runs.
            // Its loop ends once this tick returns; the next Cancel or the destructor waits for it and destroys it.
            m_thread->quit();
            return;
        }
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
} // namespace VqToolsFramework
