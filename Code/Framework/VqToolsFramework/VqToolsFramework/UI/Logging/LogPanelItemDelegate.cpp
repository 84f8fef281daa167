#include <VqToolsFramework/UI/Logging/LogPanelItemDelegate.h>

#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

namespace VqToolsFramework::LogPanel
{
    LogPanelItemDelegate::LogPanelItemDelegate(QWidget* owningView, int messageColumn)
        : QStyledItemDelegate(owningView)
        , m_owningView(owningView)
        , m_messageColumn(messageColumn)
    {
    }

    bool LogPanelItemDelegate::IsRichMessage(const QModelIndex& index) const
    {
        return index.isValid() && index.column() == m_messageColumn && index.data(Logging::LogLine::RichTextRole).toBool();
    }

    void LogPanelItemDelegate::LayOut(QTextDocument& document, const QString& html, const QStyleOptionViewItem& option)
    {
        document.setDocumentMargin(2);
        document.setDefaultFont(option.font);
        document.setHtml(html);
        document.setTextWidth(option.rect.width());
    }

    QSize LogPanelItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!IsRichMessage(index))
        {
            return QStyledItemDelegate::sizeHint(option, index);
        }
        QTextDocument document;
        LayOut(document, index.data(Qt::DisplayRole).toString(), option);
        return QSize(static_cast<int>(document.idealWidth()), static_cast<int>(document.size().height()));
    }

    void LogPanelItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!IsRichMessage(index))
        {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();

        QTextDocument document;
        LayOut(document, item.text, item);
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, nullptr);

        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text,
            (item.state & QStyle::State_Selected) ? item.palette.color(QPalette::Active, QPalette::HighlightedText)
                                                  : item.palette.color(QPalette::Active, QPalette::Text));
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item);
        painter->save();
        painter->translate(textRect.topLeft());
        painter->setClipRect(textRect.translated(-textRect.topLeft()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QWidget* LogPanelItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (index.column() != m_messageColumn)
        {
            return nullptr;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        auto* label = new QLabel(parent);
        label->setFont(item.font);
        const bool rich = index.data(Logging::LogLine::RichTextRole).toBool();
        label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
        label->setText(index.data(Qt::DisplayRole).toString());
        label->setGeometry(option.rect);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        label->setPalette(option.palette);
        label->setAutoFillBackground(true);
        label->setContentsMargins(4, 0, 4, 0);
        label->setStyle(option.widget != nullptr ? option.widget->style() : QApplication::style());
        if (rich)
        {
            label->resize(sizeHint(option, index));
        }
        connect(label, &QLabel::linkActivated, this, &LogPanelItemDelegate::onLinkActivated);
        return label;
    }

    void LogPanelItemDelegate::setEditorData(QWidget* /*editor*/, const QModelIndex& /*index*/) const {}

    void LogPanelItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const
    {
        // Log lines are read-only: the label is only given its text back.
        if (index.column() == m_messageColumn)
        {
            if (auto* label = qobject_cast<QLabel*>(editor))
            {
                label->setText(index.data(Qt::DisplayRole).toString());
            }
        }
    }

    void LogPanelItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const
    {
        editor->setGeometry(option.rect);
    }

    bool LogPanelItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
} // namespace VqToolsFramework::LogPanel
