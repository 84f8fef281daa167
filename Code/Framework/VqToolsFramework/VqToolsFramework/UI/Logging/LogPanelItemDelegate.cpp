/*
 * Rich-text log messages are drawn and measured here through a temporary QTextDocument, and a
 * message cell's editor is a label with selectable text. Both ways first strip the mark-up of the
 * names of outside files: LayOut does it on the document that sizeHint and paint use, and
 * LabelText on the mark-up given to the label. IsCarriedResource is the one test behind this, both
 * for what a document may load and for which names stay in its formats. Cells that are not rich
 * messages go to the base delegate for painting and sizing.
 */
#include <VqToolsFramework/UI/Logging/LogPanelItemDelegate.h>

#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <utility>
#include <vector>

namespace VqToolsFramework::LogPanel
{
    namespace
    {
        // A log line is anyone's text: its markup may colour and link, but a file it names is never
        // opened, as a FIFO or a device there would hang the panel and a large file stall it. What is
        // compiled in, or carried in the text itself, is all it may show.
        bool IsCarriedResource(const QString& name)
        {
            const QUrl url(name);
            return name.startsWith(QLatin1Char(':')) || url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0 ||
                url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
        }

        // Refuses outside files while setHtml and the layout run, which is before or apart from
        // the pass that drops their names from the formats. Use it, not a plain QTextDocument,
        // wherever log mark-up is parsed.
        class LogTextDocument : public QTextDocument
        {
        protected:
            QVariant loadResource(int type, const QUrl& name) override
            {
                // An invalid QVariant means that the resource was not found, so the rest of the
                // text is still laid out.
                return IsCarriedResource(name.toString()) ? QTextDocument::loadResource(type, name) : QVariant();
            }
        };

        //! Drops the names of outside files from a format; true when it named one.
        bool DropOutsideFiles(QTextFormat& format)
        {
            bool changed = false;
            for (const int property : { int(QTextFormat::BackgroundImageUrl), int(QTextFormat::ImageName) })
            {
                if (format.hasProperty(property) && !IsCarriedResource(format.stringProperty(property)))
                {
                    // The property stays set, with an empty name. Only the format changes, so an
                    // image keeps its character in the text and the positions of what follows do
                    // not move.
                    format.setProperty(property, QString());
                    changed = true;
                }
            }
            return changed;
        }

        // Works down the tree of frames. Formats are handed out as copies, so a changed one has to
        // be written back, and an unchanged one is left alone to spare the document a needless
        // edit.
        void DropOutsideFiles(QTextFrame* frame)
        {
            QTextFrameFormat frameFormat = frame->frameFormat();
            if (DropOutsideFiles(frameFormat))
            {
                frame->setFrameFormat(frameFormat);
            }
            if (auto* table = qobject_cast<QTextTable*>(frame))
            {
                // A table cell has a character format of its own, for instance for its background,
                // which the walk over text fragments does not reach. A cell that spans two columns
                // is met twice, with the same result.
                for (int row = 0; row < table->rows(); ++row)
                {
                    for (int column = 0; column < table->columns(); ++column)
                    {
                        QTextTableCell cell = table->cellAt(row, column);
                        QTextCharFormat cellFormat = cell.format();
                        if (DropOutsideFiles(cellFormat))
                        {
                            cell.setFormat(cellFormat);
                        }
                    }
                }
            }
            // Tables nested in a cell are child frames of the outer table, so the recursion
            // reaches them as well.
            for (QTextFrame* child : frame->childFrames())
            {
                DropOutsideFiles(child);
            }
        }

        // Covers the places where a format can name a file: frames with their table cells, then
        // blocks, then runs of characters. It needs a filled document, so it must run after
        // setHtml.
        void DropOutsideFiles(QTextDocument& document)
        {
            DropOutsideFiles(document.rootFrame());
            std::vector<std::pair<QTextCursor, QTextCharFormat>> fragments;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            {
                QTextBlockFormat blockFormat = block.blockFormat();
                if (DropOutsideFiles(blockFormat))
                {
                    QTextCursor(block).setBlockFormat(blockFormat);
                }
                for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                {
                    const QTextFragment fragment = it.fragment();
                    QTextCharFormat charFormat = fragment.charFormat();
                    if (DropOutsideFiles(charFormat))
                    {
                        QTextCursor range(&document);
                        range.setPosition(fragment.position());
                        // Selects the whole fragment: one at position 10 with length 5 gives a
                        // cursor from 10 to 15. The stored ranges stay right until they are used,
                        // since changing formats moves no text.
                        range.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                        fragments.emplace_back(range, charFormat);
                    }
                }
            }
            // Applied after the walk: a new format may split or merge the fragments being walked.
            for (auto& [range, charFormat] : fragments)
            {
                // The stored format is the fragment's full format with just the file names
                // emptied, so replacing the old one keeps colour, font and link.
                range.setCharFormat(charFormat);
            }
        }

        //! The message as mark-up that names no outside file, for a label, whose own document would open it.
        QString WithoutOutsideFiles(const QString& html)
        {
            LogTextDocument document;
            document.setHtml(html);
            DropOutsideFiles(document);
            return document.toHtml();
        }

        // Used both when the label is created and when setModelData gives it its text back, so the
        // two texts agree. Plain text is returned as it is, because the label then shows it
        // without reading it as mark-up.
        QString LabelText(const QModelIndex& index)
        {
            const QString text = index.data(Qt::DisplayRole).toString();
            return index.data(Logging::LogLine::RichTextRole).toBool() ? WithoutOutsideFiles(text) : text;
        }
    } // namespace

    // The view becomes the QObject parent, so it deletes the delegate along with itself.
    LogPanelItemDelegate::LogPanelItemDelegate(QWidget* owningView, int messageColumn)
        : QStyledItemDelegate(owningView)
        , m_owningView(owningView)
        , m_messageColumn(messageColumn)
    {
    }

    // The shared test of sizeHint and paint: a cell measured as a document must also be painted as
    // one, or its height would not fit its content.
    bool LogPanelItemDelegate::IsRichMessage(const QModelIndex& index) const
    {
        return index.isValid() && index.column() == m_messageColumn && index.data(Logging::LogLine::RichTextRole).toBool();
    }

    // The order matters: names are dropped once the mark-up is parsed, and before the text width
    // is set for wrapping. The width is that of the whole cell, so a narrower column gives more
    // lines and a greater height.
    void LogPanelItemDelegate::LayOut(QTextDocument& document, const QString& html, const QStyleOptionViewItem& option)
    {
        document.setDocumentMargin(2);
        document.setDefaultFont(option.font);
        document.setHtml(html);
        DropOutsideFiles(document);
        document.setTextWidth(option.rect.width());
    }

    QSize LogPanelItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!IsRichMessage(index))
        {
            return QStyledItemDelegate::sizeHint(option, index);
        }
        LogTextDocument document;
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
        // Fills in the text, font and state from the model; the option passed in does not yet hold
        // the cell's text.
        initStyleOption(&item, index);
        QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();

        LogTextDocument document;
        LayOut(document, item.text, item);
        // With the text emptied, the style draws just the cell's background, selection and icon.
        // Otherwise it would also draw the raw mark-up beneath the document. The document has to
        // be laid out first, as it reads this text.
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, nullptr);

        QAbstractTextDocumentLayout::PaintContext context;
        // Sets the colour of text that has none of its own in the mark-up; coloured spans keep
        // theirs, even in a selected row. The active colour group is used whether or not the
        // window has the focus.
        context.palette.setColor(QPalette::Text,
            (item.state & QStyle::State_Selected) ? item.palette.color(QPalette::Active, QPalette::HighlightedText)
                                                  : item.palette.color(QPalette::Active, QPalette::Text));
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item);
        painter->save();
        painter->translate(textRect.topLeft());
        // The clip is given in the moved coordinates: a text area at (40, 100) of 300 by 20
        // becomes (0, 0) of 300 by 20. It keeps a long message from running into neighbouring
        // cells.
        painter->setClipRect(textRect.translated(-textRect.topLeft()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

    // Returning null means that the cell gets no editor, which is so for each column but the
    // message column. The label is a child of the parent that the view passes in.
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
        // Set explicitly, because a label left to detect the format itself could read a plain
        // message that contains tags as mark-up.
        label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
        label->setText(LabelText(index));
        label->setGeometry(option.rect);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        label->setPalette(option.palette);
        // The label lies over the painted cell, whose text would show through without a filled
        // background.
        label->setAutoFillBackground(true);
        label->setContentsMargins(4, 0, 4, 0);
        label->setStyle(option.widget != nullptr ? option.widget->style() : QApplication::style());
        if (rich)
        {
            label->resize(sizeHint(option, index));
        }
        // Joins signal to signal: the label's click is sent on as the delegate's own, so listeners
        // need not know the short-lived label.
        connect(label, &QLabel::linkActivated, this, &LogPanelItemDelegate::onLinkActivated);
        return label;
    }

    // Nothing to load, as createEditor has already given the label its text.
    void LogPanelItemDelegate::setEditorData(QWidget* /*editor*/, const QModelIndex& /*index*/) const {}

    void LogPanelItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const
    {
        // Log lines are read-only: the label is only given its text back.
        if (index.column() == m_messageColumn)
        {
            if (auto* label = qobject_cast<QLabel*>(editor))
            {
                label->setText(LabelText(index));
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
