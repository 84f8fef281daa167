#pragma once
// A log panel over a fixed body of log text: a log file in the
// machine-readable log form, or text handed over by its owner. The text is
// parsed into lines once and kept in one list model; every tab looks at it
// through its own filter model. UI thread only.

#include <VqToolsFramework/UI/Logging/BaseLogPanel.h>
#include <VqToolsFramework/UI/Logging/BaseLogView.h>
#include <VqToolsFramework/UI/Logging/LogDataModels.h>

namespace VqToolsFramework::LogPanel
{
    class GenericLogPanel : public BaseLogPanel
    {
        Q_OBJECT
    public:
        explicit GenericLogPanel(QWidget* parent);

        //! Reads the whole file and parses it; an unreadable file, or anything but a regular file (a named pipe,
        //! a folder), becomes one warning line on "LOGGING".
        void FillFromFile(const VQStd::string& path);
        virtual void ParseData(const char* data, VQ::u64 length);
        //! Moves `line` into the store; the views learn of it from a queued commit.
        void AddLogLine(Logging::LogLine& line);
        void SetCurrentItemsExpandToFit(bool expandToFit);

    public Q_SLOTS:
        void CommitAddedLines();

    protected:
        QWidget* CreateTab(const TabSettings& settings) override;

    private:
        void AddWarning(const QString& text);

        ListLogDataModel m_lines;
        bool m_commitPending = false;
        bool m_currentItemsExpandToFit = false;
    };

    class GenericLogTab : public BaseLogView
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(GenericLogTab, VQ::SystemAllocator)

        GenericLogTab(QWidget* parent, const TabSettings& settings);

        void SetDataSource(QAbstractItemModel* source);
        FilteredLogDataModel& GetFilter() { return m_filter; }

    private:
        FilteredLogDataModel m_filter;
    };
} // namespace VqToolsFramework::LogPanel
