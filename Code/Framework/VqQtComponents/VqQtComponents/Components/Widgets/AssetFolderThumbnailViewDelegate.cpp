/*
 * Draws a tile from the bottom up in its arithmetic: two text lines are set aside at the lower
 * edge, the framed box takes the rest, and the image sits inside the box. The same name rectangle
 * serves the painted name and the rename editor, so the editor covers the text it replaces. Sizes
 * and colours come from the stored configuration, which polish replaces as a whole, while the
 * model's roles decide between the top-level and the child look. A rename leaves through a signal
 * once the line editor has finished.
 */
#include <VqQtComponents/Components/Widgets/AssetFolderThumbnailViewDelegate.h>

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

namespace VqQtComponents
{
    namespace
    {
        // An index without the role yields an invalid variant, which reads as false, so such an
        // item gets the child look. The result refers into the given configuration and must not
        // outlive it.
        const AssetFolderThumbnailViewConfig::Thumbnail& thumbnailOf(const AssetFolderThumbnailViewConfig& config,
                                                                      const QModelIndex& index)
        {
            return index.data(AssetFolderThumbnailRoles::TopLevel).toBool() ? config.rootThumbnail : config.childThumbnail;
        }

        // QRect built from two points includes both of them, so the area is 2 * h + 4 pixels high.
        // With h = 15 and a bottom of 99 it covers rows 66 to 99, 34 in all.
        QRect nameArea(const QRect& r, int h)
        {
            return QRect(QPoint(r.left(), r.bottom() - 2 * h - 3), QPoint(r.right(), r.bottom()));
        }
    } // namespace

    AssetFolderThumbnailViewDelegate::AssetFolderThumbnailViewDelegate(QObject* parent)
        : QStyledItemDelegate(parent)
    {
        // Colours stay invalid until the view's first polish.
        m_config = AssetFolderThumbnailViewConfig::defaultConfig();
        for (auto* t : { &m_config.rootThumbnail, &m_config.childThumbnail })
        {
            t->backgroundColor = t->borderColor = t->selectedBorderColor = QColor();
        }
        m_config.expandButton.backgroundColor = m_config.expandButton.caretColor = QColor();
        m_config.childFrame.backgroundColor = m_config.childFrame.borderColor = QColor();
    }

    // Replaces the whole configuration, colours included. No repaint is requested here; the new
    // values show when the tiles are next painted.
    void AssetFolderThumbnailViewDelegate::polish(const AssetFolderThumbnailViewConfig& config)
    {
        m_config = config;
    }

    // The type of the decoration decides the route. A string is taken as a file path and left to
    // QIcon to load; anything else is tried as a pixmap. A pixmap keeps its proportions: 200 by
    // 100 fitted into 72 by 72 becomes 72 by 36. An item with neither gives a null icon, which
    // paint tests before drawing.
    QIcon AssetFolderThumbnailViewDelegate::decorationIcon(const QModelIndex& index, const QSize& size)
    {
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (decoration.type() == QVariant::String)
        {
            QIcon icon;
            icon.addFile(decoration.toString(), size);
            return icon;
        }
        const QPixmap pixmap = decoration.value<QPixmap>();
        if (!pixmap.isNull())
        {
            return QIcon(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        return QIcon();
    }

    // Tries the cheapest split first: base name above, extension below. If the base is too wide,
    // or there is no dot, the text is cut where the first line is full and the remainder is
    // shortened with an ellipsis when it needs to be. A name with a dot is split even when it
    // would fit on one line: "readme.txt" gives "readme" over "txt".
    QString AssetFolderThumbnailViewDelegate::wrapName(const QFontMetrics& metrics, const QString& text, int w)
    {
        const int dot = text.lastIndexOf(QLatin1Char('.'));
        QString extension;
        if (dot >= 0)
        {
            const QString base = text.left(dot);
            extension = text.mid(dot + 1);
            if (metrics.horizontalAdvance(extension) > w)
            {
                extension = metrics.elidedText(extension, Qt::ElideRight, w);
            }
            // A name whose only dot comes first, such as ".gitignore", has no base to put on a
            // line of its own and is returned whole.
            if (base.isEmpty())
            {
                return text;
            }
            if (metrics.horizontalAdvance(base) <= w)
            {
                return base + QLatin1Char('\n') + extension;
            }
        }
        // Past the next test the text is wider than w, so for a width of zero or more the division
        // below cannot be by zero.
        const int full = metrics.horizontalAdvance(text);
        if (full <= w)
        {
            return text;
        }
        // A first guess from the average character width, less one: 20 characters measuring 200 in
        // a width of 100 give 20 * 100 / 200 - 1 = 9. The loop below corrects a guess that is too
        // long, for instance when the name begins with wide letters; one that is too short is
        // kept.
        int n = qMax(0, static_cast<int>(static_cast<double>(text.length()) * w / full - 1));
        QString first = text.left(n);
        // Ends at n = 0 at the latest; the first line is then empty and the whole text goes to the
        // second.
        while (metrics.horizontalAdvance(first) > w && n > 0)
        {
            first = text.left(--n);
        }
        const QString rest = text.mid(n);
        if (metrics.horizontalAdvance(rest) <= w)
        {
            return first + QLatin1Char('\n') + rest;
        }
        if (dot >= 0)
        {
            const QString head = metrics.elidedText(rest.left(dot), Qt::ElideRight, w - metrics.horizontalAdvance(extension));
            return first + QLatin1Char('\n') + head + extension;
        }
        // Without an extension the end of the name is kept and the ellipsis stands at the start of
        // the second line.
        return first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideLeft, w);
    }

    // Both forms share one triangle, mirrored about the centre by the sign of a. In a rectangle
    // starting at x = 100 and 15 wide, the centre is 107.5; with a caret width of 8 the open form
    // has its base at 103.5 and its tip at 111.5, the closed form the reverse. The painter's state
    // is saved and restored, so callers keep their pen and brush.
    void AssetFolderThumbnailViewDelegate::drawExpandButton(QPainter* painter, const QRect& q, bool open,
                                                            const AssetFolderThumbnailViewConfig::ExpandButton& config)
    {
        painter->save();
        painter->setPen(Qt::NoPen);
        double a = 1.0;
        if (!open)
        {
            painter->setBrush(config.backgroundColor);
            painter->drawRoundedRect(q, config.borderRadius, config.borderRadius);
            // Square corners where the button meets the band.
            painter->drawRect(QRect(QPoint(q.left(), q.top()), QPoint(q.left() + int(config.borderRadius) - 1, q.bottom())));
            a = -1.0;
        }
        const double cx = q.left() + q.width() / 2.0;
        const double cy = q.top() + q.height() / 2.0;
        const double cw = config.caretWidth;
        const double ch = config.caretHeight;
        const QPointF caret[] = { { cx - a * cw / 2, cy - ch / 2 }, { cx - a * cw / 2, cy + ch / 2 }, { cx + a * cw / 2, cy } };
        painter->setBrush(config.caretColor);
        painter->drawPolygon(caret, 3);
        painter->restore();
    }

    // Painting goes from back to front: box, image, status box, caret, name. Later steps cover
    // earlier ones, so the order matters where they overlap.
    void AssetFolderThumbnailViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
    {
        painter->save();
        painter->setFont(option.font);
        const QRect& r = option.rect;
        const int h = option.fontMetrics.height();
        const bool topLevel = index.data(AssetFolderThumbnailRoles::TopLevel).toBool();
        const auto& t = thumbnailOf(m_config, index);
        // The last row of the box. For a top-level tile with h = 15 and a bottom of 99 it is 61,
        // which leaves four free rows above the name area starting at 66. A child tile also gives
        // up the frame padding and one more row: with a padding of 18 its box ends at 42.
        const int v = topLevel ? r.bottom() - 2 * h - 8 : r.bottom() - m_config.childFrame.padding - 2 * h - 9;
        const QRect image(QPoint(r.left() + t.padding, r.top() + t.padding), QPoint(r.right() - t.padding, v - t.padding));

        const bool selected = option.state & QStyle::State_Selected;
        // A pen is centred on its path, so half its width would fall outside the tile. Insetting
        // by half of the thicker border keeps either one inside, and the box stays put when the
        // selection changes.
        const double e = qMax(t.borderThickness, t.selectedBorderThickness) / 2;
        painter->setPen(QPen(selected ? t.selectedBorderColor : t.borderColor,
                             selected ? t.selectedBorderThickness : t.borderThickness, Qt::SolidLine, Qt::SquareCap,
                             Qt::BevelJoin));
        painter->setBrush(t.backgroundColor);
        painter->drawRoundedRect(QRectF(r.left() + e, r.top() + e, r.width() - 2 * e, v - r.top() + 1 - 2 * e),
                                 t.borderRadius, t.borderRadius);

        const QIcon icon = decorationIcon(index, image.size());
        if (!icon.isNull())
        {
            icon.paint(painter, image, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        }

        if (topLevel)
        {
            // The presence of the data counts, not its content: an empty string is still a valid
            // variant and shows the box.
            if (index.data(Qt::StatusTipRole).isValid())
            {
                painter->setPen(Qt::NoPen);
                painter->setBrush(statusBoxColor());
                // Keeps the box inside the border: with a right edge of 95 and a border of 1 it
                // covers columns 79 to 94.
                painter->drawRect(int(r.right() - t.borderThickness + 1 - StatusBoxSize), int(r.top() + t.borderThickness),
                                  StatusBoxSize, StatusBoxSize);
            }
            // The caret is drawn on request: the caller sets this state bit in the option. The
            // rectangle is as high as the tile is wide, so the caret sits half a tile width below
            // the top edge.
            if (option.state & QStyle::State_DownArrow)
            {
                drawExpandButton(painter,
                                 QRect(QPoint(r.right() - m_config.expandButton.width + 1, r.top()),
                                       QPoint(r.right(), r.top() + r.right() - r.left())),
                                 true, m_config.expandButton);
            }
        }
        drawName(painter, option, index, topLevel);
        // Also undoes the translation that drawName leaves behind after a rich text name.
        painter->restore();
    }

    void AssetFolderThumbnailViewDelegate::drawName(QPainter* painter, const QStyleOptionViewItem& option,
                                                    const QModelIndex& index, bool allowRich) const
    {
        const QRect area = nameArea(option.rect, option.fontMetrics.height());
        painter->setPen(option.palette.color(option.palette.currentColorGroup(), QPalette::Text));
        const QString name = index.data(Qt::DisplayRole).toString();
        // Only a model that says its name is rich text (its own mark-up, the name escaped into it) gets it read as
        // mark-up. Names are file names: guessed from a tag, "<img src=...>" in one made the tile open that file
        // (a FIFO there blocked the GUI thread for good), and "<b>x</b>" showed as a bold x.
        if (allowRich && index.data(AssetFolderThumbnailRoles::NameIsRichText).toBool())
        {
            // The document is filled twice. The first pass yields the text without mark-up, to
            // measure it; the second must follow setDefaultStyleSheet, since a default style sheet
            // does not affect content already set.
            QTextDocument document;
            document.setHtml(name);
            const bool wide = option.fontMetrics.horizontalAdvance(document.toPlainText()) > area.width();
            document.setDefaultFont(option.font);
            document.setDefaultStyleSheet(QStringLiteral("body {color: white}"));
            // Both values go in with one arg call, so a "%1" inside the name is not taken for a
            // placeholder.
            document.setHtml(QStringLiteral("<body align='%1'>%2</span> </body>")
                                 .arg(wide ? QStringLiteral("left") : QStringLiteral("center"), name));
            document.setTextWidth(area.width());
            painter->setRenderHint(QPainter::TextAntialiasing);
            // The document paints from its own origin, hence the move to the name area. The
            // rectangle passed next is in those local coordinates and clips lines that do not fit.
            painter->translate(area.topLeft());
            document.drawContents(painter, QRectF(0, 0, area.width(), area.height()));
            return;
        }
        const QString wrapped = wrapName(option.fontMetrics, name, area.width());
        // A name on one line is centred under the tile; a wrapped one is aligned left so that both
        // lines start at the same edge.
        const Qt::Alignment alignment = wrapped.contains(QLatin1Char('\n')) ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignHCenter | Qt::AlignTop;
        painter->drawText(area, static_cast<int>(alignment), wrapped);
    }

    // The size is whatever rectangle the caller put into the option; the delegate asks for none of
    // its own.
    QSize AssetFolderThumbnailViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
    {
        return option.rect.size();
    }

    // The base class picks the editor for the data type. Only a line edit is connected here, so
    // other editors never lead to RenameThumbnail.
    QWidget* AssetFolderThumbnailViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                            const QModelIndex& index) const
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
        {
            connect(line, &QLineEdit::editingFinished, this, &AssetFolderThumbnailViewDelegate::editingFinished);
        }
        return editor;
    }

    // Relies on sender(), so it works as a slot only; a direct call finds no line edit and does
    // nothing.
    void AssetFolderThumbnailViewDelegate::editingFinished()
    {
        auto* line = qobject_cast<QLineEdit*>(sender());
        if (!line)
        {
            return;
        }
        // A line edit can report the end of editing twice, on Return and again when it loses
        // focus. Disconnecting before the signal goes out keeps it to one rename per editor, even
        // if a handler takes the focus away.
        disconnect(line, &QLineEdit::editingFinished, this, &AssetFolderThumbnailViewDelegate::editingFinished);
        Q_EMIT RenameThumbnail(line->text());
    }

    void AssetFolderThumbnailViewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                                const QModelIndex& index) const
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
        {
            // The same rectangle that drawName paints into, so the text does not jump when editing
            // starts.
            line->setGeometry(nameArea(option.rect, option.fontMetrics.height()));
            line->setMaximumWidth(option.rect.width());
            return;
        }
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }
} // namespace VqQtComponents
