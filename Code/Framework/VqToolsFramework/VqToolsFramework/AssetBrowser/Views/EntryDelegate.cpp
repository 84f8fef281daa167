/*
 * Draws asset browser cells and turns a finished inline edit into a rename signal. A paint call
 * fetches the entry from the model through EntryOf, lays down a background, then draws the picture
 * in column 0 and the text after it; the width DrawThumbnail returns decides where the name
 * starts. EntryOf, PaintText and DrawCentred are static helpers that SearchEntryDelegate paints
 * with as well. The badge and favorite switches and the search string are read at paint time, so a
 * changed setting shows at the next repaint.
 */
#include <VqToolsFramework/AssetBrowser/Views/EntryDelegate.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserResources.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/Thumbnails/ThumbnailerBus.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <VqQtComponents/Components/Widgets/StyledBusyLabel.h>

#include <VqCore/Debug/Report.h>

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>

#include <utility>

namespace VqToolsFramework::AssetBrowser
{
    EntryDelegate::EntryDelegate(QWidget* parent)
        : QStyledItemDelegate(parent)
        , m_iconSize(QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize))
    {
        InitAssetBrowserResources();
        // The static's initialiser registers the pointer type once per process, however many
        // delegates are created.
        static const int s_metaType = qRegisterMetaType<const AssetBrowserEntry*>();
        (void)s_metaType;
    }

    // An invalid index gives an invalid QVariant, which cannot convert, so callers get null for it
    // just as for a model with no value under the role.
    const AssetBrowserEntry* EntryDelegate::EntryOf(const QModelIndex& index)
    {
        const QVariant value = index.data(EntryRole);
        return value.canConvert<const AssetBrowserEntry*>() ? value.value<const AssetBrowserEntry*>() : nullptr;
    }

    void EntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const AssetBrowserEntry* entry = EntryOf(index);
        if (!entry)
        {
            return;
        }
        // Child rows, and top-level rows that are hovered or selected, get the style's own item
        // panel. A top-level row at rest gets a flat dark band instead; painting the band in the
        // other states would hide the hover and selection look.
        if (index.parent().isValid() || (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)))
        {
            QStyle* style = option.widget ? option.widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
        }
        else
        {
            painter->fillRect(option.rect, QColor(51, 51, 51));
        }
        paintAssetBrowserEntry(painter, index.column(), entry, option);
    }

    void EntryDelegate::paintAssetBrowserEntry(QPainter* painter, int column, const AssetBrowserEntry* entry, const QStyleOptionViewItem& option) const
    {
        const QRect& rect = option.rect;
        // QRect::bottom() is top + height - 1, hence the + 1 to get the height back. With top 100,
        // height 24 and a 16 pixel icon, y is 100 + 12 - 8 = 104, which leaves 4 pixels above and
        // below.
        const QPoint iconTopLeft(rect.left() + 2, rect.top() + (rect.bottom() - rect.top() + 1) / 2 - m_iconSize / 2);
        int textLeft = rect.left() + 2;
        QString text;
        if (column == 0)
        {
            const int width = DrawThumbnail(painter, iconTopLeft, QSize(m_iconSize, m_iconSize), entry);
            text = entry->data(static_cast<int>(AssetBrowserEntry::Column::DisplayName)).toString();
            // The picture starts 2 pixels in, so 10 leaves a gap of 8 after it: a width of 16 puts
            // the text at left + 26. A returned width of 0 puts it at left + 10.
            textLeft = rect.left() + width + 10;
        }
        else
        {
            text = entry->data(static_cast<int>(AssetBrowserEntry::Column::Path)).toString();
        }
        PaintText(painter, text, m_searchString, option, QRect(QPoint(textLeft, rect.top()), rect.bottomRight()));
    }

    void EntryDelegate::PaintText(QPainter* painter, const QString& text, const QString& highlight, const QStyleOptionViewItem& option,
        const QRect& rect)
    {
        // Elided first, so a match in the cut-off part is not marked. The name is painted as rich
        // text: it is escaped (and marked) with or without a search, so "a<b" shows as it stands.
        const QString shown =
            RichTextHighlighter::HighlightText(option.fontMetrics.elidedText(text, Qt::ElideRight, rect.right() - rect.left() + 1), highlight);
        RichTextHighlighter::PaintHighlightedRichText(shown, painter, option, rect, QPoint(0, 0), true);
    }

    // The aspect ratio is kept and the spare space split evenly: a 32x16 pixmap drawn into 16x16
    // becomes 16x8 and is moved down by (16 - 8) / 2 = 4 pixels.
    void EntryDelegate::DrawCentred(QPainter* painter, const QPoint& point, const QSize& size, const QPixmap& pixmap)
    {
        const QPixmap scaled = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter->drawPixmap(point + QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
    }

    QSize EntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        // The text alone may ask for less than the icon needs: a hint of 13 with a 16 pixel icon
        // becomes 16.
        hint.setHeight(std::max(hint.height(), m_iconSize));
        return hint;
    }

    QWidget* EntryDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cast gives null for an editor of another type, which is then returned without the
        // rename hookup.
        if (auto* lineEdit = qobject_cast<QLineEdit*>(editor))
        {
            // The line edit reports a finished edit at Return and again when it loses focus as the view closes
            // it: one edit asks for one rename, or the second would rename what the first already renamed.
            connect(lineEdit, &QLineEdit::editingFinished, this,
                [this, lineEdit, sent = false]() mutable
                {
                    // The flag lives in the closure, which is why the lambda is mutable, so each
                    // editor starts with its own. exchange returns the old value, which is false
                    // on the first call only.
                    if (!std::exchange(sent, true))
                    {
                        emit RenameEntry(lineEdit->text());
                    }
                });
        }
        return editor;
    }

    // Works in two modes. Without source-control badges, the picture is an icon path or a pixmap,
    // and the icon width is returned even when neither is usable, so names stay aligned. With
    // badges, an entry that is not a source draws nothing but still reserves the width, while a
    // source whose badge is absent or failed returns 0 and its name moves left.
    int EntryDelegate::DrawThumbnail(QPainter* painter, const QPoint& point, const QSize& size, const AssetBrowserEntry* entry) const
    {
        if (!m_showSourceControl)
        {
            const QVariant picture = AssetBrowserViewUtils::GetThumbnail(entry, false, m_showFavoriteIcons);
            if (picture.type() == QVariant::String && !picture.toString().isEmpty())
            {
                QIcon icon;
                icon.addFile(picture.toString(), size, QIcon::Normal, QIcon::Off);
                icon.paint(painter, QRect(point, size), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
            }
            else if (picture.canConvert<QPixmap>() && !picture.value<QPixmap>().isNull())
            {
                DrawCentred(painter, point, size, picture.value<QPixmap>());
            }
            return m_iconSize;
        }

        const auto* source = VQ::RttiCast<const SourceAssetBrowserEntry>(entry);
        if (!source)
        {
            return m_iconSize;
        }
        Thumbnailer::SharedThumbnail thumbnail;
        Thumbnailer::ThumbnailerRequestBus::BroadcastResult(
            thumbnail, &Thumbnailer::ThumbnailerRequests::GetThumbnail, Thumbnailer::SharedThumbnailKey(source->GetSourceControlThumbnailKey()));
        VQ_Assert(thumbnail, "The shared thumbnail was not available from the ThumbnailerRequestBus.");
        if (!painter)
        {
            VQ_Assert(false, "A null QPainter was passed in to DrawThumbnail.");
            return 0;
        }
        if (!thumbnail || thumbnail->GetState() == Thumbnailer::Thumbnail::State::Failed)
        {
            return 0;
        }
        // Failed has already returned above, so Ready and Loading are the states expected here;
        // another one asserts, draws nothing and still takes the icon width.
        switch (thumbnail->GetState())
        {
        case Thumbnailer::Thumbnail::State::Ready:
            DrawCentred(painter, point, size, thumbnail->GetPixmap());
            break;
        case Thumbnailer::Thumbnail::State::Loading:
        {
            // While the badge loads, the busy label obtained over the bus is drawn in its place.
            // The pointer stays null when nobody answers, and the space is then left empty.
            VqQtComponents::StyledBusyLabel* busyLabel = nullptr;
            AssetBrowserComponentRequestBus::BroadcastResult(busyLabel, &AssetBrowserComponentRequests::GetStyledBusyLabel);
            if (busyLabel)
            {
                busyLabel->DrawTo(painter, QRectF(point, size));
            }
            break;
        }
        default:
            VQ_Assert(false, "Thumbnail state %d unexpected here", static_cast<int>(thumbnail->GetState()));
            break;
        }
        return m_iconSize;
    }
} // namespace VqToolsFramework::AssetBrowser

#include "moc_EntryDelegate.cpp"
