#pragma once
// The styled log panel: a tab widget whose tabs are log tables, with "Copy
// all", "Reset" and "Add..." in its action tool bar, each tab's settings kept
// for SaveState and LoadState, and an untitled placeholder tab (which cannot
// be closed) whenever the last log tab has been closed or reset away. The
// trace variant's tabs capture trace output on any thread and show it on the
// UI thread: a producer queues the line under the tab's mutex and, if no drain
// is on its way, asks for one; the drain runs 250 ms later on the UI thread.

#include <VqToolsFramework/UI/Logging/LogTabSettings.h>

#include <VqQtComponents/Components/Widgets/TabWidget.h>
#include <VqQtComponents/Components/Widgets/TableView.h>

#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <atomic>
#include <deque>
#include <mutex>

class QAction;

namespace VqToolsFramework::LogPanel
{
    class StyledLogTab;

    class StyledLogPanel : public VqQtComponents::TabWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(StyledLogPanel, VQ::SystemAllocator)

        explicit StyledLogPanel(QWidget* parent = nullptr);
        ~StyledLogPanel() override;

        static void Reflect(VQ::ReflectContext* context);

        void AddLogTab(const TabSettings& settings);
        void SetStorageID(VQ::u32 id) { m_storageID = id; }
        //! Replaces the log tabs with the saved ones (the placeholder is hidden and kept).
        bool LoadState();
        void SaveState();

        //! Removes and destroys a tab without putting the placeholder in.
        void closeTab(int index);
        void insertBlankTabIfNeeded();
        void removeBlankTab();

        QWidget* GetBlankTab() const { return m_blankTab; }

    Q_SIGNALS:
        void TabsReset();
        void onLinkActivated(const QString& link);

    public Q_SLOTS:
        void onTabCloseButtonPressed(int index);
        void onAddTriggered(bool checked = false);
        void onResetTriggered(bool checked = false);
        void onCopyAllTriggered();

    protected:
        void tabInserted(int index) override;
        virtual QWidget* CreateTab(const TabSettings& settings);

    private:
        void tabDestroyed(QObject* tab);

        VQ::u32 m_storageID = 0;
        TabSettingsTable m_settingsForTabs;
        QWidget* m_blankTab = nullptr;
    };

    class StyledLogTab : public VqQtComponents::TableView
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(StyledLogTab, VQ::SystemAllocator)

        StyledLogTab(const TabSettings& settings, QWidget* parent = nullptr);

        bool IsAtMaxScroll() const;
        TabSettings settings() const { return m_settings; }

        virtual QString ConvertRowToText(const QModelIndex& row);

    Q_SIGNALS:
        void onLinkActivated(const QString& link);

    public Q_SLOTS:
        virtual void CopyAll();
        virtual void CopySelected();

    protected:
        void contextMenuEvent(QContextMenuEvent* event) override;
        void changeEvent(QEvent* event) override;
        void CreateActions();
        //! Makes the first column, icon and time, wide enough for any time of the locale's short form.
        void FitTimeColumn();

        QAction* m_actionSelectAll = nullptr;
        QAction* m_actionSelectNone = nullptr;
        QAction* m_actionCopySelected = nullptr;
        QAction* m_actionCopyAll = nullptr;
        TabSettings m_settings;
    };

    class StyledTracePrintFLogPanel : public StyledLogPanel
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(StyledTracePrintFLogPanel, VQ::SystemAllocator)

        explicit StyledTracePrintFLogPanel(QWidget* parent = nullptr);

    protected:
        QWidget* CreateTab(const TabSettings& settings) override;
    };

    class StyledTracePrintFLogTab
        : public StyledLogTab
        , public VQ::Debug::TraceMessageBus::Handler
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(StyledTracePrintFLogTab, VQ::SystemAllocator)

        StyledTracePrintFLogTab(const TabSettings& settings, QWidget* parent = nullptr);
        ~StyledTracePrintFLogTab() override;

        bool OnAssert(const char* message) override;
        bool OnException(const char* message) override;
        bool OnError(const char* window, const char* message) override;
        bool OnWarning(const char* window, const char* message) override;
        bool OnPrintf(const char* window, const char* message) override;

    public Q_SLOTS:
        void DrainMessages();
        void ScheduleDrainMessages();
        virtual void Clear();

    protected:
        void LogTraceMessage(Logging::LogLine::LogType type, const char* window, const char* message, bool skipTextFilter);

    private:
        std::deque<Logging::LogLine> m_bufferedLines;
        std::atomic<bool> m_alreadyQueuedDrainMessage{ false };
        std::mutex m_bufferedLinesMutex;
    };
} // namespace VqToolsFramework::LogPanel
