/*
 * Stores log lines in two table models and filters them in a third. In both stores AppendLine
 * moves a line in without a signal and CommitAdd announces the whole batch, so a burst of lines
 * costs the views one update. The ring store holds at most Capacity lines and reports overwritten
 * ones as removed rows, while the list store keeps growing. The filter fetches the line behind a
 * source row as a pointer and judges that, not the displayed texts.
 */
#include <VqToolsFramework/UI/Logging/LogDataModels.h>

#include <QPointer>

#include <algorithm>

namespace VqToolsFramework::LogPanel
{
    namespace
    {
        constexpr int ColumnCount = 4;
        constexpr int MessageColumn = 3;
        constexpr int WindowColumn = 2;

        // The row limit comes from the caller, so a model can pass fewer rows than it holds and
        // keep the remaining ones out of reach.
        bool IsCellOf(const QModelIndex& index, int rows)
        {
            return index.isValid() && index.model() != nullptr && !index.parent().isValid() && index.row() >= 0 && index.column() >= 0 &&
                index.row() < rows && index.column() < ColumnCount;
        }

        Qt::ItemFlags LogCellFlags(const QAbstractTableModel& model, const QModelIndex& index)
        {
            if (!index.isValid())
            {
                return Qt::ItemIsEnabled;
            }
            // The qualified name bypasses the virtual override, which itself calls this function;
            // a plain model.flags(index) would recurse without end.
            Qt::ItemFlags flags = model.QAbstractTableModel::flags(index);
            if (index.column() == MessageColumn)
            {
                flags |= Qt::ItemIsEditable; // the delegate's selectable label opens there
            }
            return flags;
        }
    } // namespace

    RingBufferLogDataModel::RingBufferLogDataModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
        // All slots exist from the start; adding and dropping lines only moves m_first and
        // m_count, never the other lines.
        m_lines.resize(Capacity);
    }

    void RingBufferLogDataModel::AppendLine(Logging::LogLine& line)
    {
        // A negative start row means no batch is open. The first line of a batch records how many
        // rows there were before it, and CommitAdd works out the changed rows from that.
        if (m_batchStartRow < 0)
        {
            m_batchStartRow = m_count;
            m_linesAdded = 0;
        }
        if (m_count == Capacity)
        {
            // The oldest line's slot takes the new line and the next oldest becomes row 0. If
            // Capacity were 5 and m_first 4, slot 4 would be overwritten and m_first would wrap to
            // 0, which makes slot (0 + 4) % 5 = 4 the last row.
            ++m_linesDropped;
            m_lines[static_cast<std::size_t>(m_first)] = std::move(line);
            m_first = (m_first + 1) % Capacity;
        }
        else
        {
            m_lines[static_cast<std::size_t>((m_first + m_count) % Capacity)] = std::move(line);
            ++m_count;
        }
        ++m_linesAdded;
    }

    void RingBufferLogDataModel::CommitAdd()
    {
        // A view's handler of these announcements may log again, clear or close the tab. The batch is closed
        // before it is announced, a batch committed from inside is announced after this one (a view would
        // otherwise be told of rows in an order it cannot follow), and nothing is touched once the model is gone.
        if (m_announcing)
        {
            return;
        }
        const QPointer<RingBufferLogDataModel> alive(this);
        m_announcing = true;
        // Goes round again when a handler has opened another batch; a nested CommitAdd has
        // returned at the check above and left its lines to this loop.
        while (m_batchStartRow >= 0)
        {
            const int start = m_batchStartRow;
            // Only rows from before the batch can be taken from the views; lines both added and
            // overwritten within it were never shown. If Capacity were 5, with 3 rows and 7 new
            // lines, m_linesDropped would be 5: dropped is min(5, 3) = 3 and added is min(7, 5) =
            // 5, so rows 0 to 2 go and rows 0 to 4 come in.
            const int dropped = std::min(m_linesDropped, start);
            const int added = std::min(m_linesAdded, Capacity);
            m_batchStartRow = -1;
            m_linesAdded = 0;
            m_linesDropped = 0;
            // Clear raises this counter, so a different value after the removal shows that a
            // handler called it.
            const int clears = m_clears;
            if (dropped > 0)
            {
                beginRemoveRows(QModelIndex(), 0, dropped - 1);
                // Changed before endRemoveRows, so that a handler calling Clear from there removes
                // the number of rows the views now have.
                m_announced -= dropped;
                endRemoveRows();
                if (!alive)
                {
                    return;
                }
            }
            // A clear heard meanwhile took this batch's lines too.
            if (added > 0 && clears == m_clears)
            {
                const int first = start - dropped;
                beginInsertRows(QModelIndex(), first, first + added - 1);
                m_announced += added;
                endInsertRows();
                if (!alive)
                {
                    return;
                }
            }
        }
        m_announcing = false;
    }

    void RingBufferLogDataModel::Clear()
    {
        if (m_count == 0)
        {
            return;
        }
        // Only the rows the views were told of are taken from them; lines of a batch not yet announced go unseen.
        const int announced = m_announced;
        if (announced > 0)
        {
            beginRemoveRows(QModelIndex(), 0, announced - 1);
        }
        // The slots stay in place for reuse, so each one is overwritten with an empty line to let
        // go of the old contents.
        for (Logging::LogLine& line : m_lines)
        {
            line = Logging::LogLine();
        }
        m_first = 0;
        m_count = 0;
        m_announced = 0;
        m_batchStartRow = -1;
        m_linesAdded = 0;
        m_linesDropped = 0;
        ++m_clears;
        if (announced > 0)
        {
            endRemoveRows();
        }
    }

    const Logging::LogLine& RingBufferLogDataModel::LineAt(int row) const
    {
        // If Capacity were 5 and m_first 3, row 4 would be read from slot (3 + 4) % 5 = 2.
        return m_lines[static_cast<std::size_t>((m_first + row) % Capacity)];
    }

    // Does no range check, unlike data(): pass only a valid index of this model.
    const Logging::LogLine& RingBufferLogDataModel::GetLineFromIndex(const QModelIndex& index) const { return LineAt(index.row()); }

    QVariant RingBufferLogDataModel::data(const QModelIndex& index, int role) const
    {
        if (!IsCellOf(index, m_count))
        {
            return {};
        }
        if (role == Qt::TextAlignmentRole && index.column() == WindowColumn)
        {
            return static_cast<int>(Qt::AlignCenter);
        }
        return LineAt(index.row()).data(index.column(), role);
    }

    Qt::ItemFlags RingBufferLogDataModel::flags(const QModelIndex& index) const { return LogCellFlags(*this, index); }

    // Zero below a valid parent, as Qt expects of a table: its cells have no child rows.
    int RingBufferLogDataModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

    int RingBufferLogDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

    ListLogDataModel::ListLogDataModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
        m_lines.reserve(50);
    }

    void ListLogDataModel::AppendLine(Logging::LogLine& line)
    {
        if (!m_batchOpen)
        {
            m_batchOpen = true;
            m_linesAdded = 0;
        }
        m_lines.push_back(std::move(line));
        ++m_linesAdded;
    }

    void ListLogDataModel::CommitAdd()
    {
        const int added = m_linesAdded;
        m_batchOpen = false;
        if (added > 0)
        {
            const int count = static_cast<int>(m_lines.size());
            // The new lines are the last ones: with 10 lines, 3 of them added, rows 7 to 9 are
            // announced.
            beginInsertRows(QModelIndex(), count - added, count - 1);
            m_linesAdded = 0; // the rows become visible between the two notifications
            endInsertRows();
        }
    }

    void ListLogDataModel::Clear()
    {
        if (m_lines.empty())
        {
            return;
        }
        beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_lines.size()) - 1);
        m_lines.clear();
        m_linesAdded = 0;
        m_batchOpen = false;
        endRemoveRows();
    }

    QVariant ListLogDataModel::data(const QModelIndex& index, int role) const
    {
        // Rows of an open batch are not announced yet: they are not cells of the model.
        const int announced = static_cast<int>(m_lines.size()) - m_linesAdded;
        if (!IsCellOf(index, announced))
        {
            return {};
        }
        return m_lines[static_cast<std::size_t>(index.row())].data(index.column(), role);
    }

    Qt::ItemFlags ListLogDataModel::flags(const QModelIndex& index) const { return LogCellFlags(*this, index); }

    int ListLogDataModel::rowCount(const QModelIndex& parent) const
    {
        // Leaves out lines not yet committed, so 10 held with 3 pending gives 7. Qt's views need
        // the count to change only between the begin and end calls.
        return parent.isValid() ? 0 : static_cast<int>(m_lines.size()) - m_linesAdded;
    }

    int ListLogDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

    FilteredLogDataModel::FilteredLogDataModel(QObject* parent)
        : QSortFilterProxyModel(parent)
    {
    }

    void FilteredLogDataModel::SetTabSettings(const TabSettings& settings)
    {
        m_settings = settings;
        // Makes Qt test the existing rows again; without it they would keep the verdict of the old
        // settings.
        invalidateFilter();
    }

    bool FilteredLogDataModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
    {
        if (sourceParent.isValid() || sourceModel() == nullptr)
        {
            return false;
        }
        // The pointer is used only within this call, since a source may move its lines when it
        // grows.
        const QVariant pointer = sourceModel()->index(sourceRow, 0).data(Logging::LogLine::LinePointerRole);
        // A source that does not answer this role gives a variant that cannot be converted, and
        // its rows are hidden.
        if (!pointer.canConvert<const Logging::LogLine*>())
        {
            return false;
        }
        const Logging::LogLine* line = pointer.value<const Logging::LogLine*>();
        return line != nullptr && ModelFilterAccepts(m_settings, *line);
    }
} // namespace VqToolsFramework::LogPanel
