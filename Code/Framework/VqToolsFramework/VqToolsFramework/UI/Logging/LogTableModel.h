#pragma once
// The models of the styled log tabs. LogTableModel stores log lines in three
// columns (severity icon with the time, window, message); the context lines
// ("C: [key] = value") that precede a line become that row's details instead
// of rows of their own. Lines can be stored without telling the views
// (AppendLineAsync) and announced in one insertion (CommitLines).
// ContextDetailsLogTableModel shows one row's details as key and value.
// Both are table-view models: under an expanding table the selected row grows.
// LogTableItemDelegate keeps unselected rows one line high: it measures the
// first unselected cell of each column once, wraps only the message of the
// selected row and keeps that row's icon, time and window on its first line.
// UI thread only.

#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <VqQtComponents/Components/Widgets/TableView.h>

#include <VqCore/std/containers.h>

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QVector>

namespace VqToolsFramework::Logging
{
    class LogTableModel : public VqQtComponents::TableViewModel
    {
        Q_OBJECT
    public:
        enum Roles
        {
            DetailsRole = Qt::UserRole + 2, //!< QMap<QString, QString>; invalid without details
            LogLineTextRole, //!< the line as text
            CompleteLogLineTextRole, //!< the line as text with its details
            LogLineRole, //!< const LogLine*
            LogTypeRole, //!< the line's type as an int
        };

        explicit LogTableModel(QObject* parent = nullptr);

        //! Stores a line, or a context line's detail, without telling the views.
        void AppendLineAsync(const LogLine& line);
        //! Announces the lines stored since the last commit in one insertion.
        void CommitLines();
        void AppendLine(const LogLine& line);
        void Clear();

        //! The row's line as trimmed text, with "\n[key] = value" per detail when asked.
        QString logLineToStringAt(int row, bool includeDetails) const;
        //! Every stored line, committed or not, joined by "\n".
        QString toString(bool includeDetails) const;

        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

        QVariant dataDisplayRole(const QModelIndex& index) const;
        QVariant dataDecorationRole(const QModelIndex& index) const;
        QVariant dataDetailsRole(const QModelIndex& index) const;
        QVariant dataLogLineRole(const QModelIndex& index) const;

    private:
        bool HasCell(const QModelIndex& index) const;

        QVector<LogLine> m_lines;
        QHash<int, QMap<QString, QString>> m_details;
        QMap<QString, QString> m_pendingDetails;
        int m_pendingLineCount = 0;
        QIcon m_errorIcon;
        QIcon m_warningIcon;
        QIcon m_debugIcon;
        QIcon m_informationIcon;
    };

    class ContextDetailsLogTableModel : public VqQtComponents::TableViewModel
    {
        Q_OBJECT
    public:
        explicit ContextDetailsLogTableModel(QObject* parent = nullptr);

        void SetDetails(const QMap<QString, QString>& details);
        const QMap<QString, QString>& GetDetails() const { return m_details; }
        //! "key = value" per entry in key order, joined by "\n".
        QString toString() const;

        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    private:
        QMap<QString, QString> m_details;
    };

    class LogTableItemDelegate : public VqQtComponents::TableViewItemDelegate
    {
        Q_OBJECT
    public:
        explicit LogTableItemDelegate(VqQtComponents::TableView* view);

        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        //! For a selected row: the icon moved up to the first text line, and the time and
        //! window texts kept on that line; null (the style's own) otherwise.
        QRect itemViewItemRect(const VqQtComponents::Style* style, QStyle::SubElement element, const QStyleOptionViewItem* option,
                               const QWidget* widget, const VqQtComponents::TableView::Config& config) const override;
        //! Forgets the measured sizes (the view's layout changed).
        void clearCachedValues() override;
        void geometriesUpdating(VqQtComponents::TableView* view) override;

    protected:
        void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

    private:
        mutable VQStd::unordered_map<int, QSize> m_sizeHintCache;
    };
} // namespace VqToolsFramework::Logging

