#include <VqQtComponents/Components/Search/SearchTypeSelector.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Utilities/WindowUtilities.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace VqQtComponents
{
    namespace
    {
        //! Runs a rebuild put off by a tick as it is deleted, if the selector is still there. Not a child of the
        //! selector: it never runs inside the selector's own destruction.
        class PutOffRebuild : public QObject
        {
        public:
            PutOffRebuild(SearchTypeSelector* selector, std::function<void()> rebuild)
                : m_selector(selector)
                , m_rebuild(std::move(rebuild))
            {
            }

            ~PutOffRebuild() override
            {
                if (m_selector && m_rebuild)
                {
                    m_rebuild();
                }
            }

        private:
            QPointer<SearchTypeSelector> m_selector;
            std::function<void()> m_rebuild;
        };
    } // namespace

    // ---- filter model

    SearchTypeSelectorFilterModel::SearchTypeSelectorFilterModel(SearchTypeSelector* selector)
        : QSortFilterProxyModel(selector)
        , m_selector(selector)
    {
        connect(this, &QAbstractItemModel::rowsInserted, this, &SearchTypeSelectorFilterModel::onRowCountChanged, Qt::QueuedConnection);
        connect(this, &QAbstractItemModel::rowsRemoved, this, &SearchTypeSelectorFilterModel::onRowCountChanged, Qt::QueuedConnection);
    }

    bool SearchTypeSelectorFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
    {
        if (!sourceParent.isValid() && sourceRow == m_noResultRow)
        {
            return m_showNoResult;
        }
        const bool passed = QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
        if (!m_selector)
        {
            return passed;
        }
        const QModelIndex sourceIndex = sourceModel()->index(sourceRow, 0, sourceParent);
        return !m_selector->filterItemOut(sourceIndex, !passed);
    }

    int SearchTypeSelectorFilterModel::visibleLeaves(const QModelIndex& parent) const
    {
        int leaves = 0;
        for (int row = 0; row < rowCount(parent); ++row)
        {
            const QModelIndex child = index(row, 0, parent);
            leaves += rowCount(child) > 0 ? visibleLeaves(child) : 1;
        }
        return leaves;
    }

    void SearchTypeSelectorFilterModel::onRowCountChanged()
    {
        if (m_noResultRow < 0 || !m_selector)
        {
            return;
        }
        const int leaves = visibleLeaves(QModelIndex());
        const int fixed = m_selector->GetNumFixedItems();
        bool show = m_showNoResult;
        if (m_showNoResult && leaves > fixed + 1)
        {
            show = false;
        }
        else if (!m_showNoResult && leaves <= fixed)
        {
            show = true;
        }
        if (show != m_showNoResult)
        {
            m_showNoResult = show;
            auto* source = static_cast<QStandardItemModel*>(sourceModel());
            const QModelIndex noResult = source->index(m_noResultRow, 0);
            Q_EMIT source->dataChanged(noResult, noResult);
        }
    }

    // ---- selector

    SearchTypeSelector::SearchTypeSelector(QWidget* parent)
        : QMenu(parent)
    {
        setObjectName(QStringLiteral("SearchTypeSelector"));

        QStyleOption option;
        option.initFrom(this);
        const int hMargin = style()->pixelMetric(QStyle::PM_MenuHMargin, &option, this);
        const int vMargin = style()->pixelMetric(QStyle::PM_MenuVMargin, &option, this);

        auto* vertLayout = new QVBoxLayout(this);
        vertLayout->setObjectName(QStringLiteral("vertLayout"));
        vertLayout->setSpacing(0);
        vertLayout->setContentsMargins(hMargin, vMargin, hMargin, vMargin);

        m_searchLayout = new QVBoxLayout;
        m_searchLayout->setObjectName(QStringLiteral("searchLayout"));
        m_searchLayout->setContentsMargins(m_searchLayoutMargin, m_searchLayoutMargin, m_searchLayoutMargin, m_searchLayoutMargin);

        m_searchField = new QLineEdit(this);
        QSizePolicy fieldPolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fieldPolicy.setHeightForWidth(m_searchField->sizePolicy().hasHeightForWidth());
        m_searchField->setSizePolicy(fieldPolicy);
        m_searchField->setMinimumSize(0, 28);
        m_searchField->setObjectName(QStringLiteral("filteredSearchWidget"));
        m_searchField->setFrame(false);
        m_searchField->setPlaceholderText(tr("查找..."));
        m_searchField->setClearButtonEnabled(true);
        LineEdit::applySearchStyle(m_searchField);
        connect(m_searchField, &QLineEdit::textChanged, this, &SearchTypeSelector::FilterTextChanged);
        connect(this, &QMenu::aboutToShow, m_searchField, [this] { m_searchField->setFocus(Qt::OtherFocusReason); });
        m_searchField->installEventFilter(this);
        m_searchLayout->addWidget(m_searchField);

        auto* treeLayout = new QVBoxLayout;
        treeLayout->setContentsMargins(0, 0, 0, 0);
        m_tree = new SearchTypeSelectorTreeView(this);
        m_tree->setAlternatingRowColors(false);
        m_tree->setRootIsDecorated(true);
        m_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        m_tree->setMinimumSize(0, 1);
        m_tree->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_tree->setHeaderHidden(true);
        m_tree->installEventFilter(this);
        treeLayout->addWidget(m_tree);

        m_model = new QStandardItemModel(this);
        m_filterModel = new SearchTypeSelectorFilterModel(this);
        m_filterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
        m_filterModel->setRecursiveFilteringEnabled(true);
        m_filterModel->setSourceModel(m_model);
        connect(m_filterModel, &QAbstractItemModel::rowsInserted, m_tree, &QTreeView::expandAll);
        m_tree->setModel(m_filterModel);
        connect(m_model, &QStandardItemModel::itemChanged, this, &SearchTypeSelector::onItemChanged);

        vertLayout->addLayout(m_searchLayout);
        vertLayout->addLayout(treeLayout);
    }

    void SearchTypeSelector::FilterTextChanged(const QString& newFilter)
    {
        m_filterString = newFilter;
        m_filterModel->setFilterWildcard(newFilter);
    }

    void SearchTypeSelector::onItemChanged(QStandardItem* item)
    {
        if (m_repopulating)
        {
            return;
        }
        const bool wasReporting = m_reportingToggle;
        m_reportingToggle = true;
        // The owner may answer with a question, and the selector may be closed in its event loop while the tree's
        // key press or click and the model's change are still under way.
        const int id = item->data(FilterIndexRole).toInt();
        const bool enabled = item->checkState() == Qt::Checked;
        if (!ClosedInCall::run(this, m_tree, [this, id, enabled] { Q_EMIT TypeToggled(id, enabled); }))
        {
            return;
        }
        m_reportingToggle = wasReporting;
        if (!wasReporting && m_putOffRebuild)
        {
            // The model and the tree are still inside the change and the key press or click that brought it. A
            // deferred delete posted from here runs once control is back in the event loop that delivered them, and
            // in no loop nested inside (a question the owner asked): a zero-delay timer would fire in that loop at
            // every turn, only to be put off again, and spin it for as long as the question waits.
            (new PutOffRebuild(this, std::exchange(m_putOffRebuild, {})))->deleteLater();
        }
    }

    SearchTypeSelector::~SearchTypeSelector()
    {
        ClosedInCall::releaseWithOwner(this, m_tree);
        if (!m_tree->parent())
        {
            // The tree let go of during a tick still shows the models, and the model is still inside the change it
            // announces: both go with the tree once the tick is over.
            m_model->setParent(m_tree);
            m_filterModel->setParent(m_tree);
        }
    }

    bool SearchTypeSelector::event(QEvent* event)
    {
        return ClosedInCall::hold(this, event) || QMenu::event(event);
    }

    int SearchTypeSelector::getUnfilteredDataIndex(QStandardItem* item)
    {
        const QVariant value = item->data(FilterIndexRole);
        return value.isValid() ? value.toInt() : -1;
    }

    bool SearchTypeSelector::filterItemOut(const QModelIndex&, bool filteredByBase)
    {
        return filteredByBase;
    }

    void SearchTypeSelector::initItem(QStandardItem* item, const SearchTypeFilter& filter, int unfilteredDataIndex)
    {
        item->setData(unfilteredDataIndex, FilterIndexRole);
        item->setEditable(false);
        item->setCheckable(true);
        item->setCheckState(filter.enabled ? Qt::Checked : Qt::Unchecked);
    }

    int SearchTypeSelector::GetNumFixedItems()
    {
        return 0;
    }

    void SearchTypeSelector::Setup(const SearchTypeFilterList& filters)
    {
        const quint64 request = ++m_rebuildRequests;
        if (m_reportingToggle)
        {
            // Rebuilt once the tick that is being reported is over, unless a newer rebuild has been asked for by then.
            m_putOffRebuild = [this, filters, request] {
                if (request == m_rebuildRequests)
                {
                    Setup(filters);
                }
            };
            return;
        }
        RepopulateDataModel(filters);
        m_fixedWidth = m_maxItemWidth + 100;
    }

    void SearchTypeSelector::RepopulateDataModel(const SearchTypeFilterList& filters)
    {
        const quint64 request = ++m_rebuildRequests;
        if (m_reportingToggle)
        {
            // Clearing the rows now would free the row whose change the model is still announcing.
            m_putOffRebuild = [this, filters, request] {
                if (request == m_rebuildRequests)
                {
                    RepopulateDataModel(filters);
                }
            };
            return;
        }
        m_estimatedTableHeight = 0;
        m_maxItemWidth = 0;
        m_model->clear();
        m_filterModel->setNoResultRow(-1);
        m_filterModel->invalidate();

        const bool wasRepopulating = m_repopulating;
        m_repopulating = true;

        QStringList categories;
        QMap<QString, QList<QStandardItem*>> itemsByCategory;
        const QFontMetrics metrics(font());
        for (int i = 0; i < filters.size(); ++i)
        {
            const SearchTypeFilter& filter = filters[i];
            auto* item = new QStandardItem(filter.displayName);
            initItem(item, filter, i);
            if (!categories.contains(filter.category))
            {
                categories.append(filter.category);
            }
            itemsByCategory[filter.category].append(item);
            m_maxItemWidth = qMax(m_maxItemWidth, metrics.horizontalAdvance(filter.displayName));
        }
        if (categories.size() == 1 && categories.first().isEmpty())
        {
            for (QStandardItem* item : itemsByCategory.value(QString()))
            {
                m_model->appendRow(item);
            }
        }
        else
        {
            for (const QString& category : categories)
            {
                auto* categoryItem = new QStandardItem(category);
                for (QStandardItem* item : itemsByCategory.value(category))
                {
                    categoryItem->appendRow(item);
                }
                m_model->appendRow(categoryItem);
            }
        }
        m_filterModel->setNoResultRow(m_model->rowCount());
        m_filterModel->invalidate();
        auto* noResult = new QStandardItem(tr("<i>No result found.</i>"));
        noResult->setEditable(false);
        noResult->setCheckable(false);
        m_model->appendRow(noResult);

        estimateTableHeight(categories.size(), filters.size());
        m_repopulating = wasRepopulating;
        // The no-result row is judged when rows come or go in the filtered view; a list without filters brings
        // none, and its popup would stay empty instead of saying that there is nothing to choose.
        QMetaObject::invokeMethod(m_filterModel, "onRowCountChanged", Qt::QueuedConnection);
    }

    void SearchTypeSelector::estimateTableHeight(int numCategories, int numFilters)
    {
        m_tree->expandAll();
        const QModelIndex first = m_tree->model()->index(0, 0);
        const QModelIndex child = first.isValid() ? m_tree->model()->index(0, 0, first) : QModelIndex();
        m_estimatedTableHeight = (first.isValid() ? numFilters * m_tree->sizeHintForIndex(first).height() : 0) +
            (child.isValid() ? numCategories * m_tree->sizeHintForIndex(child).height() : 0);
    }

    void SearchTypeSelector::setFixedWidth(int width)
    {
        if (width != m_fixedWidth)
        {
            m_fixedWidth = width;
        }
    }

    void SearchTypeSelector::setHeightEstimatePadding(int padding)
    {
        if (padding != m_heightEstimatePadding)
        {
            m_heightEstimatePadding = padding;
        }
    }

    void SearchTypeSelector::applySearchLayoutMargins()
    {
        const int margin = m_lineEditSearchVisible ? m_searchLayoutMargin : 0;
        m_searchLayout->setContentsMargins(margin, margin, margin, margin);
    }

    void SearchTypeSelector::setLineEditSearchVisible(bool visible)
    {
        if (visible == m_lineEditSearchVisible)
        {
            return;
        }
        m_searchField->setVisible(visible);
        m_lineEditSearchVisible = visible;
        applySearchLayoutMargins();
    }

    void SearchTypeSelector::setSearchLayoutMargin(int margin)
    {
        m_searchLayoutMargin = margin;
        applySearchLayoutMargins();
    }

    void SearchTypeSelector::showEvent(QShowEvent* event)
    {
        maximizeGeometryToFitScreen();
        QMenu::showEvent(event);
    }

    void SearchTypeSelector::maximizeGeometryToFitScreen()
    {
        int needed = 0;
        if (m_searchLayout && m_searchField && m_lineEditSearchVisible)
        {
            const QMargins margins = m_searchLayout->contentsMargins();
            needed = m_searchField->height() + margins.top() + margins.bottom();
        }
        needed += m_estimatedTableHeight + m_heightEstimatePadding;

        QWidget* parent = parentWidget();
        const QPoint anchor = parent ? parent->mapToGlobal(QPoint(0, parent->height() - 1)) : mapToGlobal(mapFromGlobal(QCursor::pos()));
        const int parentHeight = parent ? parent->height() : 0;
        const QRect area = GetScreenAtPointOrPrimary(anchor)->availableGeometry();

        int y = anchor.y();
        int height = needed;
        const int roomBelow = area.bottom() - anchor.y();
        if (needed > roomBelow)
        {
            const int parentTop = anchor.y() - parentHeight;
            const int roomAbove = parentTop - area.top();
            if (roomAbove <= roomBelow)
            {
                height = roomBelow;
            }
            else if (needed <= roomAbove)
            {
                y = parentTop - needed;
            }
            else
            {
                y = area.top();
                height = roomAbove;
            }
        }
        // A list wider than the free area is narrowed to it for this opening only: pushed left it would hang off
        // the left edge instead. The next opening starts again from the stored width.
        const int width = std::min(m_fixedWidth, area.width());
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        setMinimumSize(width, height);
        setMaximumSize(width, height);

        // Inside the window of the button where the window is wide enough, and always on the screen:
        // a button at the window's right edge opens the list leftwards instead of past the edge.
        int x = anchor.x();
        const QWidget* window = parent ? parent->window() : nullptr;
        if (window && window->frameGeometry().width() >= width)
        {
            x = std::min(x, window->frameGeometry().right() + 1 - width);
            x = std::max(x, window->frameGeometry().left());
        }
        // right() is the area's last column, not the one past it: a list ending on it fits and stays put.
        x = std::clamp(x, area.left(), area.right() + 1 - width);
        move(x, y);
    }

    bool SearchTypeSelector::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::KeyPress)
        {
            auto* key = static_cast<QKeyEvent*>(event);
            if (watched == m_searchField && key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier)
            {
                const QModelIndex top = m_tree->indexAt(QPoint(0, 0));
                if (top.isValid())
                {
                    m_tree->setFocus(Qt::OtherFocusReason);
                    m_tree->setCurrentIndex(top);
                    return true;
                }
            }
            else if (watched == m_tree && key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier)
            {
                const QModelIndex first = m_tree->model()->index(0, 0);
                if (first.isValid() && m_tree->selectionModel()->isSelected(first))
                {
                    m_searchField->setFocus(Qt::OtherFocusReason);
                    m_tree->selectionModel()->clearSelection();
                    return true;
                }
            }
        }
        return QMenu::eventFilter(watched, event);
    }
} // namespace VqQtComponents
