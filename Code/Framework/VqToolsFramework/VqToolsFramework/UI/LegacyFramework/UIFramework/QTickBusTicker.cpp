#include <VqToolsFramework/UI/LegacyFramework/UIFramework/QTickBusTicker.h>

#include <QThread>

namespace VqToolsFramework
{
    QTickBusTicker* QTickBusTicker::SpinUp()
    {
        auto* ticker = new QTickBusTicker();
        // Connected before any receiver, so the tick counts as taken before a receiver starts working on it.
        ticker->m_receiverSide = std::make_unique<QObject>();
        connect(ticker, &QTickBusTicker::doTick, ticker->m_receiverSide.get(), [ticker] { ticker->m_tickPending = false; }, Qt::QueuedConnection);
        auto* thread = new QThread();
        ticker->m_thread = thread;
        ticker->moveToThread(thread);
        connect(thread, &QThread::started, ticker, &QTickBusTicker::process);
        thread->start(QThread::InheritPriority);
        return ticker;
    }

    QTickBusTicker::QTickBusTicker() = default;

    QTickBusTicker::~QTickBusTicker()
    {
        cancel();
    }

    void QTickBusTicker::process()
    {
        m_processing = true;
        while (!m_cancelled)
        {
            QThread::msleep(10);
            if (!m_receiverSide || !m_tickPending.exchange(true))
            {
                Q_EMIT doTick();
            }
        }
        m_processing = false;
        Q_EMIT finished();
    }

    void QTickBusTicker::cancel()
    {
        m_cancelled = true;
        if (!m_thread)
        {
            return;
        }
        m_thread->quit();
        while (m_processing || m_thread->isRunning())
        {
            QThread::msleep(1);
        }
        delete m_thread;
        m_thread = nullptr;
    }
} // namespace VqToolsFramework
