#include <VqQtComponents/Components/Search/FilteredSearchItemDelegate.h>

#include <VqQtComponents/Components/Search/FilteredSearchWidget.h>
#include <VqQtComponents/Components/Search/SearchTypeSelector.h>
#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

namespace VqQtComponents
{
    namespace
    {
        const QString SeparatorMark = QStringLiteral("-------");
    }

    FilteredSearchItemDelegate::FilteredSearchItemDelegate(QWidget* parent)
        : QStyledItemDelegate(parent)
    {
    }

    QString FilteredSearchItemDelegate::highlightMatches(QString text, const QString& filter)
    {
        return MarkMatches(text, filter, FilteredSearchWidget::GetBackgroundColor());
    }

    void FilteredSearchItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        painter->save();
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();

        bool hadIcon = false;
        if (!item.icon.isNull())
        {
            hadIcon = true;
            QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, item.widget);
            iconRect.setLeft(-iconRect.width());
            item.icon.paint(painter, iconRect, item.decorationAlignment, QIcon::Normal, QIcon::On);
            item.icon = QIcon();
            item.decorationSize = QSize(0, 0);
        }

        if (item.text.contains(SeparatorMark))
        {
            painter->setPen(QColor(FilteredSearchWidget::GetSeparatorColor()));
            const int centre = (item.rect.top() + item.rect.bottom()) / 2;
            painter->drawLine(0, centre + 3, item.rect.right(), centre + 4);
            painter->restore();
            return;
        }

        QString text = item.text;
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        // The row's name is text, not mark-up: escaped whether or not the filter marks parts of it.
        const QString filter = m_selector ? m_selector->filterString() : QString();
        const bool marked = !filter.isEmpty() && !hadIcon && (item.features & QStyleOptionViewItem::HasCheckIndicator);
        text = highlightMatches(text, marked ? filter : QString());

        QTextDocument document;
        document.setDefaultFont(item.font);
        document.setDefaultStyleSheet(QStringLiteral("body {color: %1}").arg(item.palette.text().color().name()));
        document.setHtml(QStringLiteral("<body>%1</body>").arg(text));
        const QStyle* proxy = item.widget ? item.widget->style()->proxy() : style;
        // The style lays out a text area as wide as the option's text: with the text taken out it
        // would leave room for a single character, so the area is measured with the shown text in place.
        QStyleOptionViewItem layout = item;
        layout.text = document.toPlainText();
        const QRect textRect = proxy->subElementRect(QStyle::SE_ItemViewItemText, &layout, nullptr);
        // Centred in the row like the check box beside it; the document's own margin would put the
        // text several pixels below the box.
        document.setDocumentMargin(0);
        document.setTextWidth(textRect.width());
        const qreal top = textRect.top() + std::max<qreal>(0.0, (textRect.height() - document.size().height()) / 2.0);
        painter->translate(textRect.left() + 2, top);
        document.drawContents(painter, QRectF(0, 0, textRect.width(), textRect.height()));
        painter->restore();
    }

    QSize FilteredSearchItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (item.text.contains(SeparatorMark))
        {
            return QSize(0, 6);
        }
        return QStyledItemDelegate::sizeHint(option, index);
    }
} // namespace VqQtComponents
