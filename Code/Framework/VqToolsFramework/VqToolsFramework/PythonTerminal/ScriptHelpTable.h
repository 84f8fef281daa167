#pragma once
// The table of the script help dialog: every function of the editor's Python
// scripting layer as command, module and description (from the registered
// EditorPythonConsoleInterface; empty without one), filtered by a box under
// each column heading, case-insensitively and all filters at once.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVector>

class QLineEdit;

namespace VqToolsFramework
{
    class ScriptHelpModel : public QAbstractTableModel
    {
    public:
        using QAbstractTableModel::QAbstractTableModel;

        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
        QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

        //! Appends the scripting layer's functions; rows loaded before stay.
        void Reload();

    private:
        struct Item
        {
            QString m_command;
            QString m_module;
            QString m_description;
            QString m_example;
        };
        QVector<Item> m_items;
    };

    class ScriptHelpProxyModel : public QSortFilterProxyModel
    {
    public:
        using QSortFilterProxyModel::QSortFilterProxyModel;

        void setCommandFilter(const QString& filter);
        void setModuleFilter(const QString& filter);
        void setDescriptionFilter(const QString& filter);
        //! Kept, but no column is matched against it.
        void setExampleFilter(const QString& filter);

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

    private:
        void SetFilter(QString& stored, const QString& filter);

        QString m_commandFilter;
        QString m_moduleFilter;
        QString m_descriptionFilter;
        QString m_exampleFilter;
    };

    //! The column heading with a filter box under each shown column.
    class HeaderView : public QHeaderView
    {
        Q_OBJECT
    public:
        explicit HeaderView(QWidget* parent = nullptr);

        QSize sizeHint() const override;

    Q_SIGNALS:
        void commandFilterChanged(const QString& text);
        void moduleFilterChanged(const QString& text);
        void descriptionFilterChanged(const QString& text);
        void exampleFilterChanged(const QString& text);

    public Q_SLOTS:
        void repositionLineEdits();

    protected:
        void resizeEvent(QResizeEvent* event) override;

    private:
        QLineEdit* m_commandFilter = nullptr;
        QLineEdit* m_moduleFilter = nullptr;
        QLineEdit* m_descriptionFilter = nullptr;
        QLineEdit* m_exampleFilter = nullptr;
        int m_filterRowHeight = 0;
    };

    class ScriptTableView : public QTableView
    {
    public:
        explicit ScriptTableView(QWidget* parent = nullptr);
        ~ScriptTableView() override;

    private:
        ScriptHelpModel* m_model = nullptr;
        QPointer<ScriptHelpProxyModel> m_proxyModel;
    };
} // namespace VqToolsFramework
