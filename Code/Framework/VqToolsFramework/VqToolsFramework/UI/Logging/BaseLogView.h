#pragma once
// The widget of one log tab: a four-column table (icon, time, window, message)
// over a log data model, with "Select All", "Select None", "Copy" and
// "Copy All" in its context menu, rows that grow to fit their content when
// shown, and message cells that may hold rich text with clickable links
// (LogPanelItemDelegate). The view also owns the four severity icons that log
// lines show; they exist while at least one view exists. UI thread only.

#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Memory/ClassAllocator.h>

#include <QIcon>
#include <QModelIndex>
#include <QWidget>

class QAbstractItemModel;
class QAction;
class QTableView;

namespace VqToolsFramework::LogPanel
{
    class BaseLogView : public QWidget
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(BaseLogView, VQ::SystemAllocator)

        explicit BaseLogView(QWidget* parent = nullptr);
        ~BaseLogView() override;

        //! The shared icons; asking before any view exists is reported and gives an empty icon.
        static const QIcon& GetInformationIcon();
        static const QIcon& GetWarningIcon();
        static const QIcon& GetErrorIcon();
        static const QIcon& GetDebugIcon();

        //! Shows `model` in the table and sets up its columns, headers and delegate.
        void ConnectModelToView(QAbstractItemModel* model);
        void SetCurrentItemExpandsToFit(bool expandsToFit);
        bool IsAtMaxScroll() const;

        QTableView* GetTableView() const { return m_table; }

        // A negative column means the view has no such column.
        virtual int GetIconColumn() { return 0; }
        virtual int GetTimeColumn() { return 1; }
        virtual int GetWindowColumn() { return 2; }
        virtual int GetMessageColumn() { return 3; }
        //! The row's display texts joined by " - ", ending with "\n"; a null string without a model.
        virtual QString ConvertRowToText(const QModelIndex& row);

    Q_SIGNALS:
        void onLinkActivated(const QString& link);

    public Q_SLOTS:
        virtual void rowsInserted(const QModelIndex& parent, int first, int last);
        virtual void SelectAll();
        virtual void SelectNone();
        virtual void CopyAll();
        virtual void CopySelected();
        void CurrentItemChanged(const QModelIndex& current, const QModelIndex& previous);

    protected:
        virtual void CreateContextMenu();
        void showEvent(QShowEvent* event) override;

        QTableView* m_table = nullptr;
        QAction* m_actionSelectAll = nullptr;
        QAction* m_actionSelectNone = nullptr;
        QAction* m_actionCopySelected = nullptr;
        QAction* m_actionCopyAll = nullptr;
        bool m_currentItemExpandsToFit = false;

    private:
        static int s_panelRefCount;
        static QIcon* s_criticalIcon;
        static QIcon* s_warningIcon;
        static QIcon* s_informationIcon;
        static QIcon* s_debugIcon;
    };
} // namespace VqToolsFramework::LogPanel
