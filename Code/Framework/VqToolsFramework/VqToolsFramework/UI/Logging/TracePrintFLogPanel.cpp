/*
 * Turns trace callbacks into rows of a log table, one VQTracePrintFLogTab per tab. A callback
 * chooses a line type from the tab's severity flags, and LogTraceMessage applies the remaining
 * filter and puts the line in a queue. From there control passes through a function queued on the
 * system tick bus, OnSystemTick and a timer to DrainMessages, which feeds the model. Producers and
 * the drain share just the mutex-guarded queue.
 */
#include <VqToolsFramework/UI/Logging/TracePrintFLogPanel.h>

#include <VqToolsFramework/UI/Logging/LogDataModels.h>

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <QAction>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace VqToolsFramework::LogPanel
{
    TracePrintFLogPanel::TracePrintFLogPanel(QWidget* parent)
        : BaseLogPanel(parent)
    {
    }

    QWidget* TracePrintFLogPanel::CreateTab(const TabSettings& settings)
    {
        auto* tab = new VQTracePrintFLogTab(this, settings);
        connect(tab, &VQTracePrintFLogTab::SelectionChanged, this, &TracePrintFLogPanel::LogLineSelected);
        return tab;
    }

    void TracePrintFLogPanel::InsertLogLine(Logging::LogLine::LogType type, const char* window, const char* message, void* userData)
    {
        // Bus callbacks are bypassed here, so a line keeps the type and userData its caller gave;
        // the cast skips tabs of other kinds.
        for (int i = 0; i < GetTabWidgetCount(); ++i)
        {
            if (auto* tab = qobject_cast<VQTracePrintFLogTab*>(GetTabWidgetAtIndex(i)))
            {
                tab->LogTraceMessage(type, window, message, userData);
            }
        }
    }

    VQTracePrintFLogTab::VQTracePrintFLogTab(QWidget* parent, const TabSettings& settings)
        : BaseLogView(parent)
        , m_settings(settings)
        , m_guard(std::make_shared<Guard>(Guard{ this }))
    {
        m_model = new RingBufferLogDataModel(m_table);
        ConnectModelToView(m_model);

        auto* clear = new QAction(tr("Clear"), this);
        connect(clear, &QAction::triggered, this, &VQTracePrintFLogTab::Clear);
        addAction(clear);

        VQ::Debug::TraceMessageBus::Handler::BusConnect();
        // Connected after ConnectModelToView because a Qt view gets a new selection model whenever
        // its model is set.
        connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { EmitSelection(current); });
    }

    VQTracePrintFLogTab::~VQTracePrintFLogTab()
    {
        m_guard->tab = nullptr;
        VQ::SystemTickBus::Handler::BusDisconnect();
        // Disconnecting takes the trace bus's lock, so no producer is still inside this tab afterwards.
        VQ::Debug::TraceMessageBus::Handler::BusDisconnect();
        std::lock_guard lock(m_bufferedLinesMutex);
        m_bufferedLines.clear();
    }

    void VQTracePrintFLogTab::EmitSelection(const QModelIndex& current)
    {
        // The current index is invalid when nothing is current, and GetLineFromIndex must get only
        // indexes of this model.
        if (current.isValid() && current.model() == m_model)
        {
            Q_EMIT SelectionChanged(m_model->GetLineFromIndex(current));
        }
    }

    bool VQTracePrintFLogTab::OnAssert(const char* message)
    {
        if (auto type = CaptureTypeForAssertOrError(m_settings.m_filterFlags))
        {
            // The window filter sees the literal "ASSERT" as the window name, as it does
            // "EXCEPTION" below.
            LogTraceMessage(*type, "ASSERT", message, nullptr);
        }
        return false;
    }

    bool VQTracePrintFLogTab::OnException(const char* message)
    {
        if (auto type = CaptureTypeForAssertOrError(m_settings.m_filterFlags))
        {
            LogTraceMessage(*type, "EXCEPTION", message, nullptr);
        }
        return false;
    }

    bool VQTracePrintFLogTab::OnError(const char* window, const char* message)
    {
        if (auto type = CaptureTypeForAssertOrError(m_settings.m_filterFlags))
        {
            LogTraceMessage(*type, window, message, nullptr);
        }
        return false;
    }

    bool VQTracePrintFLogTab::OnWarning(const char* window, const char* message)
    {
        if (auto type = CaptureTypeForWarning(m_settings.m_filterFlags))
        {
            LogTraceMessage(*type, window, message, nullptr);
        }
        return false;
    }

    bool VQTracePrintFLogTab::OnPrintf(const char* window, const char* message)
    {
        if (auto type = CaptureTypeForPrintf(m_settings.m_filterFlags, window))
        {
            LogTraceMessage(*type, window, message, nullptr);
        }
        return false;
    }

    void VQTracePrintFLogTab::LogTraceMessage(Logging::LogLine::LogType type, const char* window, const char* message, void* userData)
    {
        // Producers read m_settings without the mutex, which works because it is set in the
        // constructor and not changed afterwards.
        if (message == nullptr || !CaptureFilterAccepts(m_settings, window, message))
        {
            return;
        }
        {
            std::lock_guard lock(m_bufferedLinesMutex);
            // The time is taken on arrival, so a row shows when its message came and not when it
            // was drained.
            m_bufferedLines.emplace_back(message, window != nullptr ? window : "", type, Logging::LogLine::Now(), userData, 0);
        }
        // The function holds the shared guard instead of the tab, as it may run after the tab is
        // gone. Of 100 requests waiting for one tick, the first connects the tab and the other 99
        // do nothing.
        VQ::SystemTickBus::QueueFunction([guard = m_guard] {
            if (guard->tab != nullptr && !guard->tab->VQ::SystemTickBus::Handler::BusIsConnected())
            {
                guard->tab->VQ::SystemTickBus::Handler::BusConnect();
            }
        });
    }

    void VQTracePrintFLogTab::OnSystemTick()
    {
        // With a tick at 10 ms starting the timer, a message at 100 ms finds the flag set and
        // shares the drain due at about 260 ms.
        if (!m_alreadyQueuedDrainMessage.exchange(true))
        {
            // Passing the tab as receiver makes Qt drop the timer call if the tab is destroyed
            // first.
            QTimer::singleShot(250, this, &VQTracePrintFLogTab::DrainMessages);
        }
        VQ::SystemTickBus::Handler::BusDisconnect();
    }

    void VQTracePrintFLogTab::DrainMessages()
    {
        // Unless the flag is reset, no later tick would start another timer.
        m_alreadyQueuedDrainMessage.exchange(false);
        // Read before rows are added, since new rows move the end of the scroll range.
        const bool atBottom = IsAtMaxScroll();
        int moved = 0;
        std::unique_lock lock(m_bufferedLinesMutex);
        while (!m_bufferedLines.empty())
        {
            Logging::LogLine line = std::move(m_bufferedLines.front());
            m_bufferedLines.pop_front();
            // The mutex is released while the model works, so producers need not wait, and a trace
            // raised by AppendLine on this thread does not lock a mutex it already holds.
            lock.unlock();
            m_model->AppendLine(line);
            ++moved;
            lock.lock();
        }
        lock.unlock();
        if (moved > 0)
        {
            m_model->CommitAdd();
            if (atBottom)
            {
                m_table->scrollToBottom();
            }
        }
    }

    // Lines still queued are left alone and appear with the next drain.
    void VQTracePrintFLogTab::Clear() { m_model->Clear(); }
} // namespace VqToolsFramework::LogPanel
