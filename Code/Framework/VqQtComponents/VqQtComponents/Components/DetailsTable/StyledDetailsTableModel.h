#pragma once
// The entries of a details table: one row per entry, a few named columns (one
// may show a status icon) and, per row, the entry's other keys as a details
// text. Columns can have aliases (an entry key that stands for a column); keys
// can be moved to the front or the back of the details. New entries keep the
// current sort order; values sort as text.
//
// GUI thread only.

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace VqQtComponents
{
    class StyledDetailsTableModel : public QAbstractListModel
    {
        Q_OBJECT
    public:
        enum ColumnStyle
        {
            Text = 0,
            StatusIcon = 1,
        };

        enum Roles
        {
            DetailsRole = Qt::UserRole,
            DetailsOnlyRole,
        };

        enum Status
        {
            StatusError = 100,
            StatusWarning = 200,
            StatusSuccess = 300,
        };

        struct TableEntry
        {
            QVector<QPair<QString, QVariant>> m_data;
            void Add(const QString& key, const QVariant& value) { m_data.append({ key, value }); }
        };

        struct InternalTableData
        {
            QString key;
            QVariant value;
        };
        using TableEntryData = std::vector<InternalTableData>;

        explicit StyledDetailsTableModel(QObject* parent = nullptr);
        ~StyledDetailsTableModel() override;

        void RegisterStatusIcon(int status, const QPixmap& icon);
        int AddColumn(const QString& name, ColumnStyle style = Text);
        void MoveColumn(const QString& name, int toIndex);
        int GetColumnIndex(const QString& name) const;
        QString GetColumnName(int index) const;
        void AddColumnAlias(const QString& alias, const QString& columnName);
        void AddEntry(const TableEntry& entry);
        void AddPrioritizedKey(const QString& key);
        void RemovePrioritizedKey(const QString& key);
        void AddDeprioritizedKey(const QString& key);
        void RemoveDeprioritizedKey(const QString& key);
        void DetailsUpdated();
        QVariant GetEntryData(const TableEntryData& entry, const QString& columnName) const;
        bool AppearsAbove(const TableEntryData& a, const TableEntryData& b, const QString& columnName, Qt::SortOrder order) const;

        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
        bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
        void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    private:
        struct Column
        {
            QString name;
            ColumnStyle style;
        };

        QString detailsText(const TableEntryData& entry) const;

        int m_sortColumn = -1;
        Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
        QHash<QString, QString> m_columnAliases;
        QVector<Column> m_columns;
        std::vector<std::unique_ptr<TableEntryData>> m_entries;
        QStringList m_prioritizedKeys;
        QStringList m_deprioritizedKeys;
        QMap<int, QPixmap> m_statusIcons;
        const QVector<int> m_detailsRoles{ DetailsRole };
    };
} // namespace VqQtComponents
