#pragma once
// The item models behind the log views: four flat columns (icon, time,
// window, message) whose cells come from the line's data function.
// - RingBufferLogDataModel keeps the latest 2000 lines of a live tab; the
//   oldest are dropped when it is full.
// - ListLogDataModel keeps every line (a log file read in whole).
// - FilteredLogDataModel applies one tab's settings to a shared source model.
// Both storing models take lines in batches: AppendLine moves lines in without
// telling the views, CommitAdd then announces the whole batch with one row
// removal (dropped lines) and one row insertion. A batch must be committed
// before the event loop runs again. UI thread only.

#include <VqToolsFramework/UI/Logging/LogLine.h>
#include <VqToolsFramework/UI/Logging/LogTabSettings.h>

#include <VqCore/std/containers.h>

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace VqToolsFramework::LogPanel
{
    class RingBufferLogDataModel : public QAbstractTableModel
    {
        Q_OBJECT
    public:
        static constexpr int Capacity = 2000;

        explicit RingBufferLogDataModel(QObject* parent = nullptr);

        //! Moves `line` in; `line` is left moved-from.
        void AppendLine(Logging::LogLine& line);
        void CommitAdd();
        void Clear();
        //! The line of the index's row; the index must be valid.
        const Logging::LogLine& GetLineFromIndex(const QModelIndex& index) const;

        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;

    private:
        const Logging::LogLine& LineAt(int row) const;

        VQStd::vector<Logging::LogLine> m_lines; //!< Capacity slots, allocated at construction
        int m_first = 0; //!< slot of row 0
        int m_count = 0;
        int m_batchStartRow = -1;
        int m_linesAdded = 0;
        int m_linesDropped = 0;
        int m_announced = 0; //!< rows the views were told of
        int m_clears = 0;
        bool m_announcing = false;
    };

    class ListLogDataModel : public QAbstractTableModel
    {
        Q_OBJECT
    public:
        explicit ListLogDataModel(QObject* parent = nullptr);

        //! Moves `line` in; `line` is left moved-from.
        void AppendLine(Logging::LogLine& line);
        void CommitAdd();
        void Clear();

        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;

    private:
        bool m_batchOpen = false;
        int m_linesAdded = 0;
        VQStd::vector<Logging::LogLine> m_lines;
    };

    class FilteredLogDataModel : public QSortFilterProxyModel
    {
        Q_OBJECT
    public:
        explicit FilteredLogDataModel(QObject* parent = nullptr);

        //! Copies the settings and tests every row again.
        void SetTabSettings(const TabSettings& settings);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

    private:
        TabSettings m_settings{ VQStd::string(), VQStd::string(), VQStd::string() };
    };
} // namespace VqToolsFramework::LogPanel
