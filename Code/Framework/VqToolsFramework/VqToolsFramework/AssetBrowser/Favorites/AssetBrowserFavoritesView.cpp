/*
 * Wires a tree view to the favourites model and delegate, and turns clicks, renames, menus and
 * drags into model calls or bus broadcasts. The view keeps no list of its own: it gets the
 * favourite from a model index, by internal pointer or by ItemRole, and acts on its type, Entry or
 * Search. Selecting an entry favourite asks the preview bus to show it, and double-clicking a row
 * hands it to the model's Select. The collapse, expand and resize handlers share
 * m_rememberedHeight, so that a panel opened again asks for the height it had.
 */
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesView.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoriteRequestBus.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesModel.h>
#include <VqToolsFramework/AssetBrowser/Favorites/FavoritesEntryDelegate.h>

#include <QCursor>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QMimeData>
#include <QPainter>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // The cast is unchecked, so the index must come from the favourites model, whose internal
        // pointers are taken to be favourite items. A default-constructed index gives null.
        const AssetBrowserFavoriteItem* ItemOf(const QModelIndex& index)
        {
            return static_cast<const AssetBrowserFavoriteItem*>(index.internalPointer());
        }
    } // namespace

    AssetBrowserFavoritesView::AssetBrowserFavoritesView(QWidget* parent)
        : QTreeViewWithStateSaving(parent)
        // Owned by the view: parented to the view's parent, the model would go with a panel the view has since left.
        , m_model(new AssetBrowserFavoritesModel(this))
        , m_delegate(new FavoritesEntryDelegate(this))
    {
        // Must come before the selectionModel() connection below: setModel gives the view a new
        // selection model, and a connection made to an earlier one would not follow.
        setModel(m_model);
        setItemDelegate(m_delegate);
        setSelectionMode(QAbstractItemView::SingleSelection);
        // With this policy Qt emits customContextMenuRequested, which OnContextMenu is connected
        // to below.
        setContextMenuPolicy(Qt::CustomContextMenu);
        setMinimumHeight(MinimumHeight);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(true);
        m_model->SetParentView(this);
        m_delegate->SetShowFavoriteIcons(true);
        header()->hide();

        connect(m_delegate, &EntryDelegate::RenameEntry, this, &AssetBrowserFavoritesView::AfterRename);
        connect(this, &QWidget::customContextMenuRequested, this, &AssetBrowserFavoritesView::OnContextMenu);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &AssetBrowserFavoritesView::SelectionChanged);
        connect(this, &QTreeView::expanded, this, &AssetBrowserFavoritesView::OnExpanded);
        connect(this, &QTreeView::collapsed, this, &AssetBrowserFavoritesView::OnCollapsed);
        connect(this, &QAbstractItemView::clicked, this, &AssetBrowserFavoritesView::ItemClicked);
        m_rememberedHeight = height();
    }

    // Detaches the model first, then deletes delegate and model while the view still exists. Left
    // to Qt's parent ownership, they would go only after this destructor had finished. Deleting a
    // child also takes it off its parent's list, so neither is deleted twice.
    AssetBrowserFavoritesView::~AssetBrowserFavoritesView()
    {
        setModel(nullptr);
        delete m_delegate;
        delete m_model;
    }

    void AssetBrowserFavoritesView::SetSearchWidget(SearchWidget* searchWidget)
    {
        m_model->SetSearchWidget(searchWidget);
    }

    // OnContextMenu reads this flag each time it builds a menu, so a change shows from the next
    // menu on.
    void AssetBrowserFavoritesView::SetSearchDisabled(bool disabled)
    {
        if (disabled)
        {
            m_model->DisableSearchItems();
        }
        else
        {
            m_model->EnableSearchItems();
        }
    }

    // Works on the selected row and opens at the cursor, so the point passed in is not used.
    void AssetBrowserFavoritesView::OnContextMenu(const QPoint&)
    {
        const QModelIndexList selected = selectedIndexes();
        if (selected.isEmpty())
        {
            return;
        }
        const QModelIndex index = selected.first();
        // The header is the row without a parent, and it gets no menu.
        if (!index.model() || !index.parent().isValid())
        {
            return;
        }
        // This raw pointer is used only while the menu is being built. The search actions capture
        // the row instead, because the item may be gone by the time one is chosen.
        auto* favorite = const_cast<AssetBrowserFavoriteItem*>(ItemOf(index));
        // The menu is the view's child: should the view go while the menu runs its event loop, the menu goes with it and
        // must not be deleted again here.
        const QPointer<QMenu> menu = new QMenu(this);
        if (favorite->GetFavoriteType() != AssetBrowserFavoriteItem::FavoriteType::Entry)
        {
            // The favourites may change while the menu runs its event loop (another panel removing this search, the
            // model reset by it): an action finds its saved search again through the row, and does nothing once the
            // row is gone, rather than reach a search that was deleted.
            const QPersistentModelIndex row(index);
            const auto searchOfRow = [row]() -> SearchAssetBrowserFavoriteItem*
            {
                const AssetBrowserFavoriteItem* item = row.isValid() ? ItemOf(row) : nullptr;
                return item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Search
                    ? const_cast<SearchAssetBrowserFavoriteItem*>(static_cast<const SearchAssetBrowserFavoriteItem*>(item))
                    : nullptr;
            };
            // With searches disabled, a saved search can still be removed or renamed, but not
            // applied or updated.
            if (!m_model->GetIsSearchDisabled())
            {
                menu->addAction(QObject::tr("Apply to Asset Browser"),
                    [this, searchOfRow]
                    {
                        if (SearchAssetBrowserFavoriteItem* search = searchOfRow())
                        {
                            m_model->Select(search);
                        }
                    });
                menu->addAction(QObject::tr("Update Saved Search"),
                    [this, searchOfRow]
                    {
                        if (SearchAssetBrowserFavoriteItem* search = searchOfRow())
                        {
                            m_model->UpdateSearchItem(search);
                        }
                    });
            }
            menu->addAction(QObject::tr("Remove from Favorites"),
                [searchOfRow]
                {
                    if (SearchAssetBrowserFavoriteItem* search = searchOfRow())
                    {
                        AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::RemoveFromFavorites, search);
                    }
                });
            // Only opens the editor on the row; the new name comes back through the delegate's
            // RenameEntry signal to AfterRename.
            menu->addAction(QObject::tr("Rename"),
                [this, row]
                {
                    if (row.isValid())
                    {
                        edit(row);
                    }
                });
        }
        else
        {
            // The view adds no actions of its own for an entry favourite: handlers on the
            // interaction bus fill the menu, given a list that holds just this entry.
            const VQStd::vector<const AssetBrowserEntry*> entries{ static_cast<EntryAssetBrowserFavoriteItem*>(favorite)->GetEntry() };
            AssetBrowserInteractionNotificationBus::Broadcast(
                &AssetBrowserInteractionNotifications::AddEntryContextMenuActions, this, menu.data(), entries);
        }
        // The view may be destroyed before exec returns, so nothing after it may use a member. The
        // local QPointer reads null if the menu went with the view, and deleting null does
        // nothing.
        menu->exec(QCursor::pos());
        delete menu.data();
    }

    // The signal carries only the text, so the renamed favourite is taken to be the selected row.
    // Only saved searches are renamed here; for an entry favourite nothing happens. The name is
    // passed on as given, even when empty, and then a save of the favourites is requested.
    void AssetBrowserFavoritesView::AfterRename(const QString& newVal)
    {
        const QModelIndexList selected = selectedIndexes();
        if (selected.isEmpty())
        {
            return;
        }
        const AssetBrowserFavoriteItem* item = ItemOf(selected.first());
        if (item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Search)
        {
            const_cast<SearchAssetBrowserFavoriteItem*>(static_cast<const SearchAssetBrowserFavoriteItem*>(item))->SetName(newVal);
            AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::SaveFavorites);
        }
    }

    void AssetBrowserFavoritesView::SelectionChanged(const QItemSelection& selected, const QItemSelection&)
    {
        NotifySelection(selected);
    }

    // Clicking a row that is already selected does not emit selectionChanged, so the preview is
    // requested again from here. A click that does change the selection therefore notifies twice,
    // once from each handler.
    void AssetBrowserFavoritesView::ItemClicked(const QModelIndex& index)
    {
        if (selectionModel()->isSelected(index))
        {
            NotifySelection(selectionModel()->selection());
        }
    }

    // Previews when exactly one index is selected and it holds an entry favourite. Every other
    // case, such as an empty selection or a saved search, falls through to ClearPreview, so that
    // no earlier preview stays on show.
    void AssetBrowserFavoritesView::NotifySelection(const QItemSelection& selection)
    {
        const QModelIndexList indexes = selection.indexes();
        if (indexes.size() == 1)
        {
            const auto* item = indexes.first().data(AssetBrowserFavoritesModel::ItemRole).value<const AssetBrowserFavoriteItem*>();
            if (item && item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Entry)
            {
                AssetBrowserPreviewRequestBus::Broadcast(
                    &AssetBrowserPreviewRequest::PreviewAsset, static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry());
                return;
            }
        }
        AssetBrowserPreviewRequestBus::Broadcast(&AssetBrowserPreviewRequest::ClearPreview);
    }

    // The base handler is not called, so a double-click neither expands or collapses the row nor
    // starts an edit. The row is selected first, which also updates the preview if the selection
    // changes. A double-click on empty space does nothing.
    void AssetBrowserFavoritesView::mouseDoubleClickEvent(QMouseEvent* event)
    {
        const QModelIndex index = indexAt(event->pos());
        if (!index.isValid())
        {
            return;
        }
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_model->Select(ItemOf(index));
    }

    // Only the header changes the panel's height. The view does not resize itself; it asks the
    // host to through the signal.
    void AssetBrowserFavoritesView::OnCollapsed(const QModelIndex& index)
    {
        if (!index.parent().isValid())
        {
            emit setFavoritesWindowHeight(MinimumHeight);
        }
    }

    void AssetBrowserFavoritesView::OnExpanded(const QModelIndex& index)
    {
        // A collapsed panel that has been given another height, say 80, is left as it is. Only one
        // exactly at MinimumHeight asks to grow: with 200 remembered, the request is 200 + 10 =
        // 210.
        if (!index.parent().isValid() && height() == MinimumHeight)
        {
            emit setFavoritesWindowHeight(m_rememberedHeight + ExpandMargin);
        }
    }

    void AssetBrowserFavoritesView::resizeEvent(QResizeEvent* event)
    {
        // Row 0 is the header. The height is recorded only while it is expanded; otherwise
        // shrinking to 25 on collapse would overwrite the height to return to. The model check
        // covers a resize after setModel(nullptr).
        if (model() && isExpanded(model()->index(0, 0)))
        {
            m_rememberedHeight = event->size().height();
        }
        QAbstractItemView::resizeEvent(event);
    }

    // Decides by the data format alone, wherever the cursor is. The base handler, which would
    // check the row under the cursor, is not called.
    void AssetBrowserFavoritesView::dragMoveEvent(QDragMoveEvent* event)
    {
        if (event->mimeData() && event->mimeData()->hasFormat(AssetBrowserEntry::GetMimeType()))
        {
            event->accept();
        }
        else
        {
            event->ignore();
        }
    }

    void AssetBrowserFavoritesView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
    {
        // Gives the area left of the header the same grey that FavoritesEntryDelegate paints
        // behind its text. A selected header keeps the selection colour. The fill comes before the
        // base call so that the expand arrow is drawn on top of it.
        if (!index.parent().isValid() && !selectedIndexes().contains(index))
        {
            painter->fillRect(rect, QColor(0x33, 0x33, 0x33));
        }
        QTreeView::drawBranches(painter, rect, index);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_AssetBrowserFavoritesView.cpp"
