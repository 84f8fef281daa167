/*
 * Paints one favourite per call, fetching the item through ItemRole and choosing the drawing by
 * its type. Entry favourites go to the base delegate's paintAssetBrowserEntry after the background
 * is filled, and saved searches go to paintAssetBrowserFavoriteSearch. The header row is painted
 * as an entry, but on a grey background of its own.
 */
#include <VqToolsFramework/AssetBrowser/Favorites/FavoritesEntryDelegate.h>

#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoriteItem.h>
#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesModel.h>

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace VqToolsFramework::AssetBrowser
{
    FavoritesEntryDelegate::FavoritesEntryDelegate(QWidget* parent)
        : EntryDelegate(parent)
    {
    }

    void FavoritesEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        // An index without a model gives an empty QVariant, which fails the conversion test below,
        // so nothing is painted. A null item is caught separately, since it converts without
        // error.
        const QVariant value = index.model() ? index.model()->data(index, AssetBrowserFavoritesModel::ItemRole) : QVariant();
        if (!value.canConvert<const AssetBrowserFavoriteItem*>())
        {
            return;
        }
        const AssetBrowserFavoriteItem* item = value.value<const AssetBrowserFavoriteItem*>();
        if (!item)
        {
            return;
        }
        // Falls back to the application's style when the option names no widget.
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        if (item->GetFavoriteType() == AssetBrowserFavoriteItem::FavoriteType::Search)
        {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
            const QString name = static_cast<const SearchAssetBrowserFavoriteItem*>(item)->GetName();
            // The UTF-8 bytes are a temporary that lives until this call returns. The name is
            // turned back with fromUtf8 when drawn, so non-ASCII names survive.
            paintAssetBrowserFavoriteSearch(painter, index.column(), name.toUtf8().constData(), option, style);
            return;
        }
        if (item->GetFavoriteType() != AssetBrowserFavoriteItem::FavoriteType::Entry)
        {
            return;
        }
        // A row without a parent is the header. When selected or under the mouse it takes the
        // style's normal panel instead, so that the highlight stays visible.
        if (!index.parent().isValid() && !(option.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
        {
            painter->fillRect(option.rect, QColor(0x33, 0x33, 0x33));
        }
        else
        {
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
        }
        if (const AssetBrowserEntry* entry = static_cast<const EntryAssetBrowserFavoriteItem*>(item)->GetEntry())
        {
            paintAssetBrowserEntry(painter, index.column(), entry, option);
        }
    }

    // Draws only the icon and the text; paint has already drawn the background.
    void FavoritesEntryDelegate::paintAssetBrowserFavoriteSearch(
        QPainter* painter, int column, const VQStd::string& name, const QStyleOptionViewItem& option, QStyle* style) const
    {
        QRect textRect = option.rect;
        textRect.setLeft(textRect.left() + 2);
        const int size = m_iconSize;
        if (column == 0)
        {
            QIcon icon;
            icon.addFile(QStringLiteral(":/stylesheet/img/search.svg"), QSize(size, size), QIcon::Normal, QIcon::Off);
            // Centres the icon vertically. For a cell at (0, 0), 20 high, and an icon size of 16,
            // its top is 0 + 10 - 8 = 2 and it spans x from 2 to 18.
            const QRect iconRect(option.rect.left() + 2, option.rect.top() + option.rect.height() / 2 - size / 2, size, size);
            icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
            // Moves only the left edge, so the text area gets narrower. With the same numbers the
            // text starts at 2 + 16 + 8 = 26, leaving 8 pixels after the icon. Columns other than
            // 0 have no icon and start at 2.
            textRect.setLeft(textRect.left() + size + 8);
        }
        style->drawItemText(painter, textRect, static_cast<int>(option.displayAlignment), option.palette,
            (option.state & QStyle::State_Enabled) != 0, QString::fromUtf8(name.c_str()),
            (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_FavoritesEntryDelegate.cpp"
