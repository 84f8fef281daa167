#pragma once
// The log panel of the framework's live trace. Each tab listens on the trace
// message bus from any thread, keeps the messages its settings admit and shows
// the latest 2000 of them. Producers only test the filter and queue the line
// under the tab's mutex; the UI thread moves queued lines into the model in one
// batch at most every 250 ms: the first message after a drain asks the system
// tick to connect the tab, the tick starts a 250 ms single-shot timer and
// disconnects, and the timer drains the queue. A view scrolled up by the user
// stays where it is; one at the bottom follows new lines.

#include <VqToolsFramework/UI/Logging/BaseLogPanel.h>
#include <VqToolsFramework/UI/Logging/BaseLogView.h>
#include <VqToolsFramework/UI/Logging/LogTabSettings.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/TraceMessageBus.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

// Lets qobject_cast and qt_metacast find the bus handlers of a trace tab by name.
Q_DECLARE_INTERFACE(VQ::Debug::TraceMessageBus::Handler, "VQ::Debug::TraceMessageBus::Handler")
Q_DECLARE_INTERFACE(VQ::SystemTickBus::Handler, "VQ::SystemTickBus::Handler")

namespace VqToolsFramework::LogPanel
{
    class RingBufferLogDataModel;

    class TracePrintFLogPanel : public BaseLogPanel
    {
        Q_OBJECT
    public:
        explicit TracePrintFLogPanel(QWidget* parent);

        //! Hands one message to every trace tab as if it came from the trace; the tabs'
        //! window and text rules apply, their severity bits do not.
        void InsertLogLine(Logging::LogLine::LogType type, const char* window, const char* message, void* userData);

    Q_SIGNALS:
        void LogLineSelected(const VqToolsFramework::Logging::LogLine& line);

    protected:
        QWidget* CreateTab(const TabSettings& settings) override;
    };

    class VQTracePrintFLogTab
        : public BaseLogView
        , public VQ::Debug::TraceMessageBus::Handler
        , public VQ::SystemTickBus::Handler
    {
        Q_OBJECT
        Q_INTERFACES(VQ::Debug::TraceMessageBus::Handler VQ::SystemTickBus::Handler)
    public:
        VQ_CLASS_ALLOCATOR(VQTracePrintFLogTab, VQ::SystemAllocator)

        VQTracePrintFLogTab(QWidget* parent, const TabSettings& settings);
        ~VQTracePrintFLogTab() override;

        //! Any thread: applies the window and text rules and queues the line.
        void LogTraceMessage(Logging::LogLine::LogType type, const char* window, const char* message, void* userData);

        bool OnAssert(const char* message) override;
        bool OnException(const char* message) override;
        bool OnError(const char* window, const char* message) override;
        bool OnWarning(const char* window, const char* message) override;
        bool OnPrintf(const char* window, const char* message) override;
        void OnSystemTick() override;

        RingBufferLogDataModel* GetModel() const { return m_model; }

    Q_SIGNALS:
        void SelectionChanged(const VqToolsFramework::Logging::LogLine& line);

    public Q_SLOTS:
        void DrainMessages();
        virtual void Clear();

    private:
        void EmitSelection(const QModelIndex& current);

        //! Cleared by the destructor, so a tick request that outlives the tab does nothing.
        struct Guard
        {
            VQTracePrintFLogTab* tab;
        };

        TabSettings m_settings;
        std::deque<Logging::LogLine> m_bufferedLines;
        std::atomic<bool> m_alreadyQueuedDrainMessage{ false };
        std::mutex m_bufferedLinesMutex;
        RingBufferLogDataModel* m_model = nullptr;
        std::shared_ptr<Guard> m_guard;
    };
} // namespace VqToolsFramework::LogPanel
