#include <VqToolsFramework/AssetBrowser/Views/TableViewDelegate.h>

#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableViewProxyModel.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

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
        QString text = display.toString();
        if (index.column() == 0 && text.contains('<'))
        {
            // The name arrives as rich text with the search text marked; elide what the user reads.
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        text = textOption.fontMetrics.elidedText(text, Qt::ElideRight, textOption.rect.width() - 4);
        RichTextHighlighter::PaintHighlightedRichText(text, painter, textOption, textOption.rect.adjusted(4, 0, 0, 0), QPoint(0, 0), true);
    }

    QWidget* TableViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* lineEdit = qobject_cast<QLineEdit*>(editor))
        {
            connect(lineEdit, &QLineEdit::editingFinished, this, [this, lineEdit]() { Q_EMIT renameTableEntry(lineEdit->text()); });
        }
        return editor;
    }
} // namespace VqToolsFramework::AssetBrowser
