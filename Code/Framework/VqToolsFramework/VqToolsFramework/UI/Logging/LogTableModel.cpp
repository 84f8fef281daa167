/*
 * Stores log lines for table views and draws their cells compactly. Ordinary lines go into an
 * append-only vector, while context lines gather in a pending map until the next ordinary line
 * takes them over as details keyed by its row number. Stored lines stay invisible until they are
 * committed, because the row count leaves them out and data access checks against that count. A
 * second, smaller model shows one such detail map in key order. The delegate sizes and places the
 * cells, treating selected and unselected rows differently.
 */
#include <VqToolsFramework/UI/Logging/LogTableModel.h>

#include <VqQtComponents/Components/Style.h>

#include <QDateTime>
#include <QProxyStyle>
#include <QLocale>

namespace VqToolsFramework::Logging
{
    namespace
    {
        constexpr int LogColumnCount = 3;
        constexpr int MessageColumn = 2;
    } // namespace

    LogTableModel::LogTableModel(QObject* parent)
        : VqQtComponents::TableViewModel(parent)
        , m_errorIcon(QStringLiteral(":/stylesheet/img/logging/error.svg"))
        , m_warningIcon(QStringLiteral(":/stylesheet/img/logging/warning.svg"))
        , m_debugIcon(QStringLiteral(":/stylesheet/img/table_debug.svg"))
        , m_informationIcon(QStringLiteral(":/stylesheet/img/logging/information.svg"))
    {
    }

    void LogTableModel::AppendLineAsync(const LogLine& line)
    {
        // A context line does not become a row, and one that cannot be parsed is dropped. If a key
        // repeats before the next ordinary line, the later value replaces the earlier one.
        if (line.GetLogType() == LogLine::LogType::Context)
        {
            QPair<QString, QString> keyValue;
            if (LogLine::ParseContextLogLine(line, keyValue))
            {
                m_pendingDetails.insert(keyValue.first, keyValue.second);
            }
            return;
        }
        m_lines.append(line);
        ++m_pendingLineCount;
        if (!m_pendingDetails.isEmpty())
        {
            // The key is the index of the line just appended: with three lines stored, the details
            // go under 2. These keys stay valid because lines are only added at the end or cleared
            // all together.
            m_details.insert(m_lines.size() - 1, m_pendingDetails);
            m_pendingDetails.clear();
        }
    }

    void LogTableModel::CommitLines()
    {
        const int pending = m_pendingLineCount;
        // With nothing pending the range below would end before it starts, which beginInsertRows
        // does not allow.
        if (pending <= 0)
        {
            return;
        }
        const int size = m_lines.size();
        // With 10 lines stored and 3 pending, rowCount is 7 and rows 7 to 9 are announced. Zeroing
        // the counter between the begin and end calls lifts rowCount to 10 exactly where Qt
        // expects the change.
        beginInsertRows(QModelIndex(), size - pending, size - 1);
        m_pendingLineCount = 0;
        endInsertRows();
    }

    // Also announces lines left pending by earlier AppendLineAsync calls, since the commit covers
    // all of them.
    void LogTableModel::AppendLine(const LogLine& line)
    {
        AppendLineAsync(line);
        CommitLines();
    }

    void LogTableModel::Clear()
    {
        // Details still waiting for their line are cleared too, or they would come back on the next one.
        m_pendingDetails.clear();
        // No lines means no details and no pending count either, so views are spared a pointless
        // reset.
        if (m_lines.isEmpty())
        {
            return;
        }
        beginResetModel();
        m_lines.clear();
        m_details.clear();
        m_pendingDetails.clear();
        m_pendingLineCount = 0;
        endResetModel();
    }

    // The row indexes m_lines directly and must lie in its range. Uncommitted rows are accepted
    // here, which toString relies on.
    QString LogTableModel::logLineToStringAt(int row, bool includeDetails) const
    {
        LogLine line = m_lines.at(row);
        QString text = QString::fromUtf8(line.ToString().c_str()).trimmed();
        if (includeDetails)
        {
            const auto found = m_details.constFind(row);
            if (found != m_details.constEnd())
            {
                for (auto it = found->constBegin(); it != found->constEnd(); ++it)
                {
                    // The two-argument arg fills both places in one pass, so a key that itself
                    // contains "%2" is not replaced by the value.
                    text += QStringLiteral("\n[%1] = %2").arg(it.key(), it.value());
                }
            }
        }
        return text;
    }

    QString LogTableModel::toString(bool includeDetails) const
    {
        QStringList lines;
        for (int row = 0; row < m_lines.size(); ++row)
        {
            lines << logLineToStringAt(row, includeDetails);
        }
        return lines.join(QLatin1Char('\n'));
    }

    // The table is flat, so a valid parent has no children. Subtracting the pending lines keeps
    // views from asking for rows they have not been told about.
    int LogTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_lines.size() - m_pendingLineCount; }

    int LogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : LogColumnCount; }

    // Checking against rowCount rather than m_lines.size() also rejects lines that are stored but
    // not committed. A valid index already has a row and column of at least 0.
    bool LogTableModel::HasCell(const QModelIndex& index) const
    {
        return index.isValid() && !index.parent().isValid() && index.row() < rowCount() && index.column() < LogColumnCount;
    }

    QVariant LogTableModel::data(const QModelIndex& index, int role) const
    {
        // Cells outside the table go to the base class, so the role helpers below can index
        // m_lines without checks of their own.
        if (!HasCell(index))
        {
            return TableViewModel::data(index, role);
        }
        switch (role)
        {
        case Qt::DisplayRole:
            return dataDisplayRole(index);
        case Qt::DecorationRole:
            return dataDecorationRole(index);
        case DetailsRole:
            return dataDetailsRole(index);
        case LogLineTextRole:
            return logLineToStringAt(index.row(), false);
        case CompleteLogLineTextRole:
            return logLineToStringAt(index.row(), true);
        case LogLineRole:
            return dataLogLineRole(index);
        case LogTypeRole:
            // Passed as a plain int, so the enum needs no metatype registration to travel in a
            // QVariant.
            return static_cast<int>(m_lines.at(index.row()).GetLogType());
        default:
            return TableViewModel::data(index, role);
        }
    }

    QVariant LogTableModel::dataDisplayRole(const QModelIndex& index) const
    {
        const LogLine& line = m_lines.at(index.row());
        switch (index.column())
        {
        case 0:
            // The log time is taken as milliseconds since the epoch and shown in local time, in
            // the system locale's short form rather than the application's default locale.
            return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(line.GetLogTime())), QLocale::ShortFormat);
        case 1:
            return QString::fromUtf8(line.GetLogWindow().c_str());
        case MessageColumn:
            return QString::fromUtf8(line.GetLogMessage().c_str());
        default:
            return {};
        }
    }

    QVariant LogTableModel::dataDecorationRole(const QModelIndex& index) const
    {
        if (index.column() != 0)
        {
            return {};
        }
        switch (m_lines.at(index.row()).GetLogType())
        {
        case LogLine::LogType::Debug:
            return m_debugIcon;
        case LogLine::LogType::Warn:
            return m_warningIcon;
        case LogLine::LogType::Error:
            return m_errorIcon;
        case LogLine::LogType::Info:
        case LogLine::LogType::Context:
            return m_informationIcon;
        default:
            return {};
        }
    }

    QVariant LogTableModel::dataDetailsRole(const QModelIndex& index) const
    {
        const auto found = m_details.constFind(index.row());
        if (found == m_details.constEnd())
        {
            return {};
        }
        // The variant holds its own map value, so it stays usable after the model is cleared.
        return QVariant::fromValue(*found);
    }

    // The variant carries a pointer into m_lines. Appending may reallocate the vector and Clear
    // empties it, so callers must use the pointer at once and not keep it.
    QVariant LogTableModel::dataLogLineRole(const QModelIndex& index) const
    {
        // The static local makes the registration run once, on the first request for this role.
        static const int registered = qRegisterMetaType<const LogLine*>("const VqToolsFramework::Logging::LogLine*");
        VQ_UNUSED(registered);
        return QVariant::fromValue<const LogLine*>(&m_lines.at(index.row()));
    }

    QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        {
            switch (section)
            {
            case 0:
                return QStringLiteral("Status");
            case 1:
                return QStringLiteral("Source");
            case 2:
                return QStringLiteral("Message");
            default:
                break;
            }
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    ContextDetailsLogTableModel::ContextDetailsLogTableModel(QObject* parent)
        : VqQtComponents::TableViewModel(parent)
    {
    }

    void ContextDetailsLogTableModel::SetDetails(const QMap<QString, QString>& details)
    {
        // The new map may have other keys and another size, so the assignment sits inside a reset
        // and views drop their old indexes.
        beginResetModel();
        m_details = details;
        endResetModel();
    }

    QString ContextDetailsLogTableModel::toString() const
    {
        QStringList lines;
        for (auto it = m_details.constBegin(); it != m_details.constEnd(); ++it)
        {
            lines << QStringLiteral("%1 = %2").arg(it.key(), it.value());
        }
        return lines.join(QLatin1Char('\n'));
    }

    int ContextDetailsLogTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_details.size(); }

    int ContextDetailsLogTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

    QVariant ContextDetailsLogTableModel::data(const QModelIndex& index, int role) const
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.parent().isValid() || index.row() >= m_details.size() || index.column() > 1)
        {
            return TableViewModel::data(index, role);
        }
        auto it = m_details.constBegin();
        // QMap has no access by position, so the iterator walks there: row 2 of the keys a, b, c
        // takes two steps and reaches c. The cost grows with the row number.
        std::advance(it, index.row());
        return index.column() == 0 ? it.key() : it.value();
    }

    QVariant ContextDetailsLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        {
            return section == 0 ? tr("Key") : tr("Value");
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    LogTableItemDelegate::LogTableItemDelegate(VqQtComponents::TableView* view)
        : VqQtComponents::TableViewItemDelegate(view)
    {
    }

    void LogTableItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        TableViewItemDelegate::initStyleOption(option, index);
        // This comes after the base call has filled the option, so clearing the flag has the last
        // word. Text that does not wrap keeps its cell one line high.
        if (!option->state.testFlag(QStyle::State_Selected) || index.column() != MessageColumn)
        {
            option->features &= ~QStyleOptionViewItem::WrapText;
        }
    }

    QSize LogTableItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        // A selected row's height depends on its own wrapped text, so it is measured each time and
        // never cached. A cached one would give every unselected row the expanded height.
        if (isSelected(index) || option.state.testFlag(QStyle::State_Selected))
        {
            return QStyledItemDelegate::sizeHint(option, index);
        }
        // The cache is keyed by column alone: if the first unselected message cell measures 300 by
        // 20, later unselected message cells get that size without being measured.
        const auto cached = m_sizeHintCache.find(index.column());
        if (cached != m_sizeHintCache.end())
        {
            return cached->second;
        }
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        m_sizeHintCache.emplace(index.column(), size);
        return size;
    }

    QRect LogTableItemDelegate::itemViewItemRect(const VqQtComponents::Style* style, QStyle::SubElement element,
                                                 const QStyleOptionViewItem* option, const QWidget* widget,
                                                 const VqQtComponents::TableView::Config&) const
    {
        if (!option->state.testFlag(QStyle::State_Selected))
        {
            return {};
        }
        const QModelIndex& index = option->index;
        if (element == QStyle::SE_ItemViewItemDecoration && index.column() == 0)
        {
            const QRect rect = style->QProxyStyle::subElementRect(element, option, widget);
            // A vertically centred icon moves up by half the growth. With an expanded height of 80
            // and a normal one of 20 the shift is 30, taking the icon's centre from 40 to 10, the
            // middle of the first line.
            const int shift = (sizeHint(*option, index).height() - unexpandedRowHeight(index, widget)) / 2;
            return rect.translated(0, -shift);
        }
        if (element == QStyle::SE_ItemViewItemText && index.column() != MessageColumn)
        {
            QRect rect = style->QProxyStyle::subElementRect(element, option, widget);
            // QRect's bottom is inclusive, hence the -1: a top of 100 and a height of 20 give a
            // bottom of 119.
            rect.setBottom(rect.top() + unexpandedRowHeight(index, widget) - 1);
            return rect;
        }
        return {};
    }

    void LogTableItemDelegate::clearCachedValues()
    {
        TableViewItemDelegate::clearCachedValues();
        m_sizeHintCache.clear();
    }

    // Sizes measured under the previous geometry are dropped, so the next sizeHint for each column
    // measures again.
    void LogTableItemDelegate::geometriesUpdating(VqQtComponents::TableView*) { m_sizeHintCache.clear(); }
} // namespace VqToolsFramework::Logging
