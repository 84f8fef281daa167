/*
 * Draws the popup rows of an asset completer. The view installs the delegate for column 1 only,
 * and the delegate lets the style paint an empty row before it lays the item's rich text over it.
 * SelectFirstItem gives a caller a current row to commit.
 */
#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterListView.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace VqToolsFramework
{
    namespace
    {
        constexpr int RowHeight = 20;
    }

    const QColor AssetCompleterDelegate::m_hoverColor = QColor(255, 255, 255, 30);

    AssetCompleterDelegate::AssetCompleterDelegate(QObject* parent)
        : QStyledItemDelegate(parent)
    {
    }

    void AssetCompleterDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem options = option;
        initStyleOption(&options, index);
        QStyle* style = options.widget ? options.widget->style() : QApplication::style();

        QTextDocument document;
        document.setHtml(options.text);
        // Emptied before the style draws the row; otherwise the style would paint the raw mark-up
        // as plain text beneath the document.
        options.text.clear();
        // Background, selection and focus; the text follows as rich text.
        style->drawControl(QStyle::CE_ItemViewItem, &options, painter, options.widget);

        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &options, options.widget);
        painter->save();
        painter->translate(textRect.topLeft());
        if (options.state & QStyle::State_MouseOver)
        {
            painter->fillRect(QRect(0, 0, options.rect.width(), options.rect.height()), m_hoverColor);
        }
        painter->setClipRect(QRect(QPoint(0, 0), textRect.size()));
        document.documentLayout()->draw(painter, QAbstractTextDocumentLayout::PaintContext());
        painter->restore();
    }

    QSize AssetCompleterDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem options = option;
        initStyleOption(&options, index);
        QTextDocument document;
        document.setHtml(options.text);
        document.setTextWidth(options.rect.width());
        return QSize(static_cast<int>(document.idealWidth()), RowHeight);
    }

    AssetCompleterListView::AssetCompleterListView(QWidget* parent)
        : QListView(parent)
        , m_delegate(new AssetCompleterDelegate(this))
    {
        setItemDelegateForColumn(1, m_delegate);
    }

    AssetCompleterListView::~AssetCompleterListView()
    {
        // The delegate is also a child of the view. Deleting it here takes it off the child list,
        // so QObject's clean-up does not delete it a second time.
        delete m_delegate;
    }

    void AssetCompleterListView::SelectFirstItem()
    {
        if (model())
        {
            // In an empty model index(0, 0) is invalid, so nothing becomes current; callers have
            // to test currentIndex.
            setCurrentIndex(model()->index(0, 0));
        }
    }
} // namespace VqToolsFramework
