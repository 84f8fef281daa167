#include <VqToolsFramework/AssetBundle/Ticker.h>

#include <QThread>
#include <QTimer>

namespace VqToolsFramework
{
    Ticker::Ticker(QObject* parent, float intervalMs)
        : m_thread(new QThread(parent))
        , m_intervalMs(intervalMs)
    {
    }

    Ticker::~Ticker()
    {
        Cancel();
    }

    void Ticker::Start()
    {
        moveToThread(m_thread);
        QMetaObject::invokeMethod(this, "Loop", Qt::QueuedConnection);
        m_thread->start();
        m_cancelled = false;
    }

    void Ticker::Loop()
    {
        if (m_cancelled)
        {
            return;
        }
        Q_EMIT Tick();
        QTimer::singleShot(static_cast<int>(m_intervalMs), Qt::PreciseTimer, this, &Ticker::Loop);
    }

    void Ticker::Cancel()
    {
        if (m_cancelled.exchange(true))
        {
            return;
        }
        if (m_thread)
        {
            m_thread->quit();
            m_thread->wait();
            delete m_thread;
        }
    }
} // namespace VqToolsFramework
