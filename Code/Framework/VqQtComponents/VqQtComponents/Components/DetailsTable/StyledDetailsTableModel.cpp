/*
 * Keeps entries as lists of key/value pairs and serves them to a view as rows, consulting the
 * column set afresh on each read. A key that names a column, directly or through an alias, feeds
 * that column's cell; the remaining keys go to the details text. sort() orders the stored entries
 * and remembers column and direction, which AddEntry uses to insert a new entry at its place, so
 * both rely on AppearsAbove. Changes to rows, columns and sort order are wrapped in the matching
 * Qt begin/end or layout signals, which keep views and persistent indexes in step.
 */
#include <VqQtComponents/Components/DetailsTable/StyledDetailsTableModel.h>

#include <VqQtComponents/Components/Style.h>

#include <QDebug>

#include <algorithm>

namespace VqQtComponents
{
    StyledDetailsTableModel::StyledDetailsTableModel(QObject* parent)
        : QAbstractListModel(parent)
    {
        // The icons below load from Qt resource paths, so the resources are set up first. QPixmap
        // also needs an existing QGuiApplication, so the model cannot be built before one.
        Style::initializeResources();
        RegisterStatusIcon(StatusError, QPixmap(QStringLiteral(":/stylesheet/img/table_error.svg")));
        RegisterStatusIcon(StatusWarning, QPixmap(QStringLiteral(":/stylesheet/img/table_warning.svg")));
        RegisterStatusIcon(StatusSuccess, QPixmap(QStringLiteral(":/stylesheet/img/table_success.svg")));
    }

    StyledDetailsTableModel::~StyledDetailsTableModel() = default;

    // A status registered again gets the new icon, so a caller can replace the three set by the
    // constructor.
    void StyledDetailsTableModel::RegisterStatusIcon(int status, const QPixmap& icon)
    {
        m_statusIcons[status] = icon;
    }

    // Returns the position of the new last column, which a later MoveColumn can change. Names are
    // not checked for duplicates: with two equal names GetColumnIndex finds the first.
    int StyledDetailsTableModel::AddColumn(const QString& name, ColumnStyle style)
    {
        const int index = m_columns.size();
        beginInsertColumns(QModelIndex(), index, index);
        m_columns.append({ name, style });
        endInsertColumns();
        return index;
    }

    void StyledDetailsTableModel::MoveColumn(const QString& name, int toIndex)
    {
        if (toIndex < 0 || toIndex >= m_columns.size())
        {
            qWarning() << "Cannot move column out of bounds" << name << toIndex;
            return;
        }
        const int from = GetColumnIndex(name);
        if (from < 0)
        {
            qWarning() << "Cannot move non-existent column" << name;
            return;
        }
        // Qt's beginMoveColumns rejects a move that leaves the column where it is, so this case
        // ends before it.
        if (from == toIndex)
        {
            return;
        }
        // beginMoveColumns counts the destination before the column is taken out, insert counts it
        // after, hence the extra one when moving right. In A, B, C, moving A to 2 announces
        // destination 3; takeAt then leaves B, C and insert(2) gives B, C, A. Moving C to 0
        // announces 0.
        const int destination = toIndex < from ? toIndex : toIndex + 1;
        beginMoveColumns(QModelIndex(), from, from, QModelIndex(), destination);
        const Column column = m_columns.takeAt(from);
        m_columns.insert(toIndex, column);
        endMoveColumns();
    }

    int StyledDetailsTableModel::GetColumnIndex(const QString& name) const
    {
        // An alias is resolved one step only, before the columns are searched; a name that is no
        // alias stands for itself.
        const QString resolved = m_columnAliases.value(name, name);
        for (int i = 0; i < m_columns.size(); ++i)
        {
            if (m_columns[i].name == resolved)
            {
                return i;
            }
        }
        return -1;
    }

    QString StyledDetailsTableModel::GetColumnName(int index) const
    {
        return index >= 0 && index < m_columns.size() ? m_columns[index].name : QString();
    }

    void StyledDetailsTableModel::AddColumnAlias(const QString& alias, const QString& columnName)
    {
        m_columnAliases[alias] = columnName;
    }

    // A key equal to the column name wins over an alias, wherever the two stand in the entry. If
    // that key occurs twice, the first value is returned. Without a match the result is an invalid
    // QVariant, which data() takes as no value.
    QVariant StyledDetailsTableModel::GetEntryData(const TableEntryData& entry, const QString& columnName) const
    {
        for (const InternalTableData& item : entry)
        {
            if (item.key == columnName)
            {
                return item.value;
            }
        }
        for (auto alias = m_columnAliases.cbegin(); alias != m_columnAliases.cend(); ++alias)
        {
            if (alias.value() != columnName)
            {
                continue;
            }
            for (const InternalTableData& item : entry)
            {
                if (item.key == alias.key())
                {
                    return item.value;
                }
            }
        }
        return QVariant();
    }

    // Compares as text, so "10" comes before "9" in ascending order, and a missing value counts as
    // empty text. Equal values give false in both directions, which std::stable_sort requires of
    // its comparison and which makes AddEntry stop behind entries of the same value.
    bool StyledDetailsTableModel::AppearsAbove(const TableEntryData& a, const TableEntryData& b, const QString& columnName,
                                               Qt::SortOrder order) const
    {
        const QString left = GetEntryData(a, columnName).toString();
        const QString right = GetEntryData(b, columnName).toString();
        if (left < right)
        {
            return order == Qt::AscendingOrder;
        }
        if (right < left)
        {
            return order == Qt::DescendingOrder;
        }
        return false;
    }

    void StyledDetailsTableModel::AddEntry(const TableEntry& entry)
    {
        auto row = std::make_unique<TableEntryData>();
        for (const auto& item : entry.m_data)
        {
            row->push_back({ item.first, item.second });
        }
        // The search walks up from the end while the new entry belongs above. With A, C sorted
        // ascending, B passes C, stops at A and goes in at row 1; another C would stay at row 2.
        // Before the first sort the column name is empty, so entries without an empty key compare
        // equal and are appended.
        const QString sortKey = GetColumnName(m_sortColumn);
        int index = int(m_entries.size());
        while (index > 0 && AppearsAbove(*row, *m_entries[index - 1], sortKey, m_sortOrder))
        {
            --index;
        }
        beginInsertRows(QModelIndex(), index, index);
        m_entries.insert(m_entries.begin() + index, std::move(row));
        endInsertRows();
    }

    void StyledDetailsTableModel::AddPrioritizedKey(const QString& key)
    {
        if (!m_prioritizedKeys.contains(key))
        {
            m_prioritizedKeys.append(key);
            DetailsUpdated();
        }
    }

    void StyledDetailsTableModel::RemovePrioritizedKey(const QString& key)
    {
        if (m_prioritizedKeys.removeAll(key) > 0)
        {
            DetailsUpdated();
        }
    }

    void StyledDetailsTableModel::AddDeprioritizedKey(const QString& key)
    {
        if (!m_deprioritizedKeys.contains(key))
        {
            m_deprioritizedKeys.append(key);
            DetailsUpdated();
        }
    }

    void StyledDetailsTableModel::RemoveDeprioritizedKey(const QString& key)
    {
        if (m_deprioritizedKeys.removeAll(key) > 0)
        {
            DetailsUpdated();
        }
    }

    void StyledDetailsTableModel::DetailsUpdated()
    {
        // Without rows or columns index(0, 0) would be invalid and there would be no range to
        // report.
        if (!m_entries.empty() && !m_columns.isEmpty())
        {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), m_detailsRoles);
        }
    }

    int StyledDetailsTableModel::rowCount(const QModelIndex& parent) const
    {
        // Entries have no children, so a valid parent gives 0, as Qt asks of flat models.
        return parent.isValid() ? 0 : int(m_entries.size());
    }

    int StyledDetailsTableModel::columnCount(const QModelIndex& parent) const
    {
        return parent.isValid() ? 0 : m_columns.size();
    }

    QString StyledDetailsTableModel::detailsText(const TableEntryData& entry) const
    {
        QStringList first;
        QStringList middle;
        QStringList last;
        for (const InternalTableData& item : entry)
        {
            // GetColumnIndex resolves aliases as well, so a key that stands for a column is left
            // out of the details too.
            if (GetColumnIndex(item.key) != -1)
            {
                continue;
            }
            // The two-string form of arg fills both places in one pass, so a %2 inside a key stays
            // as it is.
            const QString line = QStringLiteral("%1 - %2").arg(item.key, item.value.toString());
            // A key in both lists counts as prioritized. Inside each group the entry's own order
            // is kept, not that of the key lists.
            if (m_prioritizedKeys.contains(item.key))
            {
                first.append(line);
            }
            else if (m_deprioritizedKeys.contains(item.key))
            {
                last.append(line);
            }
            else
            {
                middle.append(line);
            }
        }
        return (first + middle + last).join(QLatin1Char('\n'));
    }

    QVariant StyledDetailsTableModel::data(const QModelIndex& index, int role) const
    {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        {
            return QVariant();
        }
        const TableEntryData& entry = *m_entries[index.row()];
        // The two details roles concern the whole row and give the same answer in every column.
        if (role == DetailsRole)
        {
            return detailsText(entry);
        }
        if (role == DetailsOnlyRole)
        {
            for (const Column& column : m_columns)
            {
                if (GetEntryData(entry, column.name).isValid())
                {
                    return false;
                }
            }
            return true;
        }
        const Column& column = m_columns[index.column()];
        if (column.style == StatusIcon && role == Qt::DecorationRole)
        {
            // The value is read as a number: 200 gives the icon registered for StatusWarning. A
            // missing value counts as 0, and a status without an icon yields a null pixmap.
            return m_statusIcons.value(GetEntryData(entry, column.name).toInt());
        }
        if (column.style == Text && role == Qt::DisplayRole)
        {
            return GetEntryData(entry, column.name);
        }
        return QVariant();
    }

    QVariant StyledDetailsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
    {
        // Vertical headers get no text, where the base class would number the rows.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        {
            return m_columns[section].name;
        }
        return QVariant();
    }

    bool StyledDetailsTableModel::removeRows(int row, int count, const QModelIndex&)
    {
        // count > rowCount() - row: the sum row + count could pass the end of int.
        if (row < 0 || row >= rowCount() || count < 0 || count > rowCount() - row)
        {
            return false;
        }
        // Must return before beginRemoveRows, whose last row is inclusive: with count 0 it would
        // lie before the first.
        if (count == 0)
        {
            return true;
        }
        beginRemoveRows(QModelIndex(), row, row + count - 1);
        m_entries.erase(m_entries.begin() + row, m_entries.begin() + row + count);
        endRemoveRows();
        return true;
    }

    void StyledDetailsTableModel::sort(int column, Qt::SortOrder order)
    {
        // A column out of range or without a name leaves the entries and the remembered sort as
        // they are.
        const QString name = GetColumnName(column);
        if (name.isEmpty())
        {
            return;
        }
        // Sorting moves the unique_ptrs but not the entries they own, so the addresses taken here
        // still identify each entry afterwards and reveal its old row.
        std::vector<TableEntryData*> before;
        for (const auto& entry : m_entries)
        {
            before.push_back(entry.get());
        }
        Q_EMIT layoutAboutToBeChanged({ QPersistentModelIndex() }, QAbstractItemModel::VerticalSortHint);
        std::stable_sort(m_entries.begin(), m_entries.end(), [&](const auto& a, const auto& b) { return AppearsAbove(*a, *b, name, order); });
        // All at once: moving one index at a time would merge indexes of swapped rows.
        QModelIndexList from;
        QModelIndexList to;
        for (int newRow = 0; newRow < int(m_entries.size()); ++newRow)
        {
            const int oldRow = int(std::find(before.begin(), before.end(), m_entries[newRow].get()) - before.begin());
            if (oldRow == newRow)
            {
                continue;
            }
            // When B, A is sorted ascending, new row 0 holds the entry from row 1 and new row 1
            // the one from row 0, so the lists map 1 to 0 and 0 to 1 in every column.
            for (int c = 0; c < columnCount(); ++c)
            {
                from.append(createIndex(oldRow, c));
                to.append(createIndex(newRow, c));
            }
        }
        changePersistentIndexList(from, to);
        m_sortColumn = column;
        m_sortOrder = order;
        Q_EMIT layoutChanged({ QPersistentModelIndex() });
    }
} // namespace VqQtComponents
