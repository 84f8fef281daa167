/*
 * Shows a log model in a table, keeps its row heights fitting and copies its rows as text. The
 * constructor makes an empty table and the context menu; ConnectModelToView has to follow, once
 * the object is complete, because it asks the virtual column getters for the layout. After that,
 * inserted rows, a show event and a change of the current item each adjust heights. Both copy
 * actions go through the virtual ConvertRowToText, so a derived view can change the text in one
 * place.
 */
#include <VqToolsFramework/UI/Logging/BaseLogView.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/UI/Logging/LogPanelItemDelegate.h>
#include <VqToolsFramework/UI/Logging/LogRowText.h>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

// The images live in this static library; Q_INIT_RESOURCE must stand outside any namespace.
static void InitLogPanelImages()
{
    // A linker may leave out the registration code of a static library when nothing refers to it;
    // this call is that reference.
    Q_INIT_RESOURCE(LogPanelImages);
}

namespace VqToolsFramework::LogPanel
{
    // The step from 0 to 1 loads the icons and the step back to 0 frees them. Two views opened and
    // then closed take it through 0, 1, 2, 1, 0, with one load.
    int BaseLogView::s_panelRefCount = 0;
    QIcon* BaseLogView::s_criticalIcon = nullptr;
    QIcon* BaseLogView::s_warningIcon = nullptr;
    QIcon* BaseLogView::s_informationIcon = nullptr;
    QIcon* BaseLogView::s_debugIcon = nullptr;

    namespace
    {
        const QIcon& IconOrEmpty(const QIcon* icon)
        {
            if (icon == nullptr)
            {
                VQ_Assert(false, "Attempt to read an icon before any log views exist.");
                // Static because the function returns a reference, which must outlive the call.
                static const QIcon s_empty;
                return s_empty;
            }
            // The reference holds only until the last view is destroyed; a caller that needs the
            // icon for longer should copy the QIcon.
            return *icon;
        }
    } // namespace

    BaseLogView::BaseLogView(QWidget* parent)
        : QWidget(parent)
    {
        if (s_panelRefCount++ == 0)
        {
            // This block runs again whenever the first view after a pause is made, but the
            // static's initializer runs once per process, so the resources are registered a single
            // time. The comma expression calls both functions and yields true.
            static const bool s_imagesRegistered = (InitLogPanelImages(), InitToolsFrameworkResources(), true);
            VQ_UNUSED(s_imagesRegistered);
            s_criticalIcon = new QIcon(QStringLiteral(":/stylesheet/img/logging/error.svg"));
            s_warningIcon = new QIcon(QStringLiteral(":/stylesheet/img/logging/warning.svg"));
            s_informationIcon = new QIcon(QStringLiteral(":/stylesheet/img/logging/information.svg"));
            s_debugIcon = new QIcon(QStringLiteral(":/stylesheet/img/logging/debug.svg"));
        }

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_table = new QTableView(this);
        m_table->setContentsMargins(0, 0, 0, 0);
        // CopySelected relies on whole rows: selectedRows leaves out a row of which only some
        // cells are selected.
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        layout->addWidget(m_table);

        // Called from a constructor, this reaches the version in this class and not a derived
        // override.
        CreateContextMenu();
    }

    BaseLogView::~BaseLogView()
    {
        // The pointers are cleared as well, so a later request ends in IconOrEmpty's report
        // instead of reading a deleted icon.
        if (--s_panelRefCount == 0)
        {
            delete s_criticalIcon;
            delete s_warningIcon;
            delete s_informationIcon;
            delete s_debugIcon;
            s_criticalIcon = s_warningIcon = s_informationIcon = s_debugIcon = nullptr;
        }
    }

    const QIcon& BaseLogView::GetInformationIcon() { return IconOrEmpty(s_informationIcon); }
    const QIcon& BaseLogView::GetWarningIcon() { return IconOrEmpty(s_warningIcon); }
    const QIcon& BaseLogView::GetErrorIcon() { return IconOrEmpty(s_criticalIcon); }
    const QIcon& BaseLogView::GetDebugIcon() { return IconOrEmpty(s_debugIcon); }

    void BaseLogView::CreateContextMenu()
    {
        m_actionSelectAll = new QAction(tr("Select All"), this);
        m_actionSelectNone = new QAction(tr("Select None"), this);
        m_actionCopySelected = new QAction(tr("Copy"), this);
        m_actionCopyAll = new QAction(tr("Copy All"), this);
        // No key is set here; one given to the action later works only while this view or a child
        // of it has the focus, so log tabs in one window do not compete for it.
        m_actionCopySelected->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(m_actionSelectAll, &QAction::triggered, this, &BaseLogView::SelectAll);
        connect(m_actionSelectNone, &QAction::triggered, this, &BaseLogView::SelectNone);
        connect(m_actionCopySelected, &QAction::triggered, this, &BaseLogView::CopySelected);
        connect(m_actionCopyAll, &QAction::triggered, this, &BaseLogView::CopyAll);
        addAction(m_actionSelectAll);
        addAction(m_actionSelectNone);
        addAction(m_actionCopySelected);
        addAction(m_actionCopyAll);
        // Qt builds the menu from the widget's own actions, in the order they were added above.
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    void BaseLogView::ConnectModelToView(QAbstractItemModel* model)
    {
        // Has to come first: it gives the table a new selection model, which is the one to connect
        // to, and it creates the header sections that are sized below.
        m_table->setModel(model);
        connect(model, &QAbstractItemModel::rowsInserted, this, &BaseLogView::rowsInserted);
        connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &BaseLogView::CurrentItemChanged);

        QHeaderView* header = m_table->horizontalHeader();
        // The style's minimum section would widen the 22-pixel icon column.
        header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 22));
        if (GetIconColumn() >= 0)
        {
            header->setSectionResizeMode(GetIconColumn(), QHeaderView::Fixed);
            header->resizeSection(GetIconColumn(), 22);
        }
        if (GetTimeColumn() >= 0)
        {
            header->setSectionResizeMode(GetTimeColumn(), QHeaderView::Fixed);
            header->resizeSection(GetTimeColumn(), 132);
        }
        if (GetWindowColumn() >= 0)
        {
            header->setSectionResizeMode(GetWindowColumn(), QHeaderView::Fixed);
            header->resizeSection(GetWindowColumn(), 182);
        }
        if (GetMessageColumn() >= 0)
        {
            // Takes the width the fixed columns leave: with all of them shown they use 22 + 132 +
            // 182 = 336 pixels, so a viewport of 1000 leaves 664 for the message.
            header->setSectionResizeMode(GetMessageColumn(), QHeaderView::Stretch);
            header->resizeSection(GetMessageColumn(), 132);
            m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        }
        header->hide();

        QHeaderView* rows = m_table->verticalHeader();
        rows->setDefaultSectionSize(25);
        // Fixed bars only the user from dragging; the calls to resizeRowToContents and
        // setRowHeight in this class still change heights.
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->hide();

        auto* delegate = new LogPanelItemDelegate(m_table, GetMessageColumn());
        m_table->setItemDelegate(delegate);
        // Passes link clicks on to the view's own signal, which BaseLogPanel connects to its
        // signal of the same name.
        connect(delegate, &LogPanelItemDelegate::onLinkActivated, this, &BaseLogView::onLinkActivated);
    }

    void BaseLogView::SetCurrentItemExpandsToFit(bool expandsToFit)
    {
        if (m_currentItemExpandsToFit == expandsToFit)
        {
            return;
        }
        m_currentItemExpandsToFit = expandsToFit;
        // There is no selection model before a model is set, so the flag may be chosen early. Only
        // switching it on acts at once; switching it off leaves the row as high as it is.
        if (expandsToFit && m_table->selectionModel() != nullptr)
        {
            const QModelIndex current = m_table->selectionModel()->currentIndex();
            if (current.isValid())
            {
                m_table->resizeRowToContents(current.row());
            }
        }
    }

    bool BaseLogView::IsAtMaxScroll() const
    {
        const QScrollBar* bar = m_table->verticalScrollBar();
        // Also true when all rows fit, as both values are then equal. To follow the end of a log,
        // ask before adding rows: at 40 of 40 this is true, but once new rows raise the maximum to
        // 45 the same position gives false.
        return bar->value() == bar->maximum();
    }

    void BaseLogView::rowsInserted(const QModelIndex& /*parent*/, int first, int last)
    {
        // Measuring can wait while the view is hidden, because showEvent measures all rows when it
        // appears.
        if (!isVisible())
        {
            return;
        }
        for (int row = first; row <= last; ++row)
        {
            m_table->resizeRowToContents(row);
        }
    }

    void BaseLogView::showEvent(QShowEvent* event)
    {
        QWidget::showEvent(event);
        m_table->resizeRowsToContents();
    }

    void BaseLogView::CurrentItemChanged(const QModelIndex& current, const QModelIndex& previous)
    {
        if (!m_currentItemExpandsToFit)
        {
            return;
        }
        // Either index may be invalid: the previous one when nothing was current before, the
        // current one when no row is left to be current.
        if (previous.isValid())
        {
            m_table->setRowHeight(previous.row(), m_table->verticalHeader()->sectionSizeHint(previous.row()));
        }
        if (current.isValid())
        {
            m_table->resizeRowToContents(current.row());
        }
    }

    QString BaseLogView::ConvertRowToText(const QModelIndex& row)
    {
        // The row number counts in the table's own model, so with a filter in between the index
        // must come from the filter and not from its source.
        const QAbstractItemModel* model = m_table->model();
        return model != nullptr ? RowDisplayText(*model, row.row()) : QString();
    }

    void BaseLogView::CopySelected()
    {
        if (m_table->model() != nullptr)
        {
            // Asking for column 0 gives one index per selected row, so a row of four cells is
            // copied once.
            CopyRowsToClipboard(m_table->selectionModel()->selectedRows(0), [this](const QModelIndex& row) { return ConvertRowToText(row); }, false);
        }
    }

    void BaseLogView::CopyAll()
    {
        if (const QAbstractItemModel* model = m_table->model())
        {
            // Walks the model the table shows; rows hidden by a filter model are therefore not
            // copied.
            CopyRowsToClipboard(AllRows(*model), [this](const QModelIndex& row) { return ConvertRowToText(row); }, true);
        }
    }

    void BaseLogView::SelectAll() { m_table->selectAll(); }

    void BaseLogView::SelectNone() { m_table->clearSelection(); }
} // namespace VqToolsFramework::LogPanel
