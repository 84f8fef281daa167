#include <VqToolsFramework/AssetBrowser/Views/TableViewDelegate.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableViewProxyModel.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace VqToolsFramework::AssetBrowser
{
    void TableViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const QVariant display = index.data(Qt::DisplayRole);
        if (!display.isValid())
        {
            return;
        }

        QStyleOptionViewItem iconOption(option);
        initStyleOption(&iconOption, index);
        const int top = iconOption.rect.top();
        const int bottom = iconOption.rect.bottom();
        const QRect iconSquare(QPoint(0, top + 5), QPoint(bottom - top - 10, bottom - 5));
        const QSize thumbnailSize(bottom - top - 9, bottom - top - 9);
        const QVariant thumbnail = index.data(AssetBrowserTableViewProxyModel::ThumbnailRole);
        if (thumbnail.type() == QVariant::String && !thumbnail.toString().isEmpty())
        {
            QIcon(thumbnail.toString()).paint(painter, iconSquare, Qt::AlignLeft | Qt::AlignVCenter);
        }
        else if (thumbnail.canConvert<QPixmap>())
        {
            const QPixmap pixmap = thumbnail.value<QPixmap>();
            if (!pixmap.isNull())
            {
                const QPixmap scaled = pixmap.scaled(thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                QIcon(scaled).paint(painter, iconSquare, Qt::AlignLeft | Qt::AlignVCenter);
            }
        }

        QStyleOptionViewItem textOption(option);
        initStyleOption(&textOption, index);
        textOption.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // The name column's display text is rich text while a search runs and plain text otherwise, so
        // its characters cannot tell which: the name is read from the entry itself. Every text is
        // elided as the user reads it and escaped, since it is painted as rich text.
        QString text = display.toString();
        const auto* entry = index.column() == 0 ? index.data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>() : nullptr;
        if (entry)
        {
            text = QString::fromUtf8(entry->GetName().c_str());
        }
        text = textOption.fontMetrics.elidedText(text, Qt::ElideRight, textOption.rect.width() - 4).toHtmlEscaped();
        RichTextHighlighter::PaintHighlightedRichText(text, painter, textOption, textOption.rect.adjusted(4, 0, 0, 0), QPoint(0, 0), true);
    }

    QWidget* TableViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* lineEdit = qobject_cast<QLineEdit*>(editor))
        {
            // Reported at Return and again at the loss of focus that closes the editor: one edit, one rename.
            connect(lineEdit, &QLineEdit::editingFinished, this,
                [this, lineEdit, sent = false]() mutable
                {
                    if (!std::exchange(sent, true))
                    {
                        Q_EMIT renameTableEntry(lineEdit->text());
                    }
                });
        }
        return editor;
    }
} // namespace VqToolsFramework::AssetBrowser
