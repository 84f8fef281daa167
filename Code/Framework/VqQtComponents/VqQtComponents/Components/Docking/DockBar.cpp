/*
 * Paints the parts of a dock bar and computes the widths its titles need. drawTabContents puts the
 * tear icon at the left and passes its width on to drawTabTitle, which starts the text behind it.
 * Painting and measuring take font family and size from the same helper, so that a width from
 * GetTabTitleMinWidth suits the text drawn later.
 */
#include <VqQtComponents/Components/Docking/DockBar.h>

#include <VqQtComponents/Components/Style.h>

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>

namespace VqQtComponents
{
    namespace
    {
        QFont titleFont(QFont font)
        {
            font.setFamily(QStringLiteral("Open Sans"));
            font.setPointSize(8);
            return font;
        }
    } // namespace

    QPixmap DockBar::tearIcon()
    {
        Style::initializeResources();
        const QString key = QStringLiteral("dockBarTearIcon");
        QPixmap pixmap;
        // QPixmapCache may drop entries to stay within its limit; the icon is then loaded and
        // stored again.
        if (!QPixmapCache::find(key, &pixmap))
        {
            pixmap.load(QStringLiteral(":/stylesheet/img/titlebar_tear.png"));
            QPixmapCache::insert(key, pixmap);
        }
        return pixmap;
    }

    DockBarColors DockBar::getColors(bool active)
    {
        // Only the two gradient colours depend on the active state. The values fill the struct by
        // position, so they must follow the order of its members.
        return DockBarColors{ QColor(0xCC, 0xCC, 0xCC), QColor(0x21, 0x22, 0x23), QColor(0x40, 0x44, 0x45),
                              active ? QColor(0x40, 0x48, 0x50) : QColor(0x41, 0x44, 0x45),
                              active ? QColor(0x36, 0x3D, 0x44) : QColor(0x36, 0x38, 0x39) };
    }

    void DockBar::drawFrame(QPainter* painter, const QRect& area, bool drawSideBorders, const DockBarColors& colors)
    {
        painter->save();
        painter->setPen(colors.highlight);
        painter->drawLine(0, 1, area.right(), 1);

        QLinearGradient gradient(area.left(), area.top(), area.left(), area.bottom());
        gradient.setColorAt(0, colors.gradientStart);
        gradient.setColorAt(1, colors.gradientEnd);
        // With an area from y 0 to 31 the gradient covers rows 2 to 30, leaving rows 0 and 31 to
        // the frame lines and row 1 to the highlight.
        painter->fillRect(QRect(QPoint(area.left(), area.top() + 2), QPoint(area.right(), area.bottom() - 1)), gradient);

        painter->setPen(colors.frame);
        painter->drawLine(0, area.top(), area.right(), area.top());
        painter->drawLine(0, area.bottom(), area.right(), area.bottom());
        if (drawSideBorders)
        {
            painter->drawLine(0, 0, 0, area.bottom() - area.top());
            painter->drawLine(area.right(), 0, area.right(), area.bottom() - area.top());
        }
        painter->restore();
    }

    int DockBar::drawIcon(QPainter* painter, int x, const QPixmap& pixmap)
    {
        // The 3 pixels in front are not part of the returned width; the 11 in drawTabTitle include
        // them, which leaves 8 between icon and text.
        painter->drawPixmap(x + 3, 16 - pixmap.height() / 2, pixmap);
        return pixmap.width();
    }

    void DockBar::drawTabContents(QPainter* painter, const QRect& area, const DockBarColors& colors, const QString& title)
    {
        // drawTabTitle changes font and pen, so the painter's state is saved here and put back
        // afterwards.
        painter->save();
        const int iconWidth = drawIcon(painter, area.left(), tearIcon());
        drawTabTitle(painter, iconWidth, area, area.right(), colors.text, title);
        painter->restore();
    }

    void DockBar::drawTabTitle(QPainter* painter, int leftContentWidth, const QRect& area, int right, const QColor& color,
                               const QString& title)
    {
        if (title.isEmpty())
        {
            return;
        }
        painter->setFont(titleFont(painter->font()));
        painter->setPen(color);
        const int x = leftContentWidth + area.left() + 11;
        // For an area from x 0 to 143 and an icon 10 wide, x is 21 and the width 143 - 18 - 21 =
        // 104.
        const int width = right - 18 - x;
        const QString elided = painter->fontMetrics().elidedText(title, Qt::ElideRight, width);
        painter->drawText(QRect(x, 0, width, area.bottom() - area.top()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          elided);
    }

    QString DockBar::GetTabTitleElided(const QString& title, int& textWidth)
    {
        const QFontMetrics metrics(titleFont(QFont()));
        const int advance = metrics.horizontalAdvance(title);
        // A title 150 pixels wide comes back whole with textWidth 150; one 260 wide is elided to
        // 200.
        textWidth = qMin(advance, MaxTitleWidth);
        // The whole-pixel advance can fall short of the text's fractional width, and eliding to
        // it would cut a title that fits.
        return advance <= MaxTitleWidth ? title : metrics.elidedText(title, Qt::ElideRight, textWidth);
    }

    int DockBar::GetTabTitleMinWidth(const QString& title, bool includeTearIcon)
    {
        int textWidth = 0;
        GetTabTitleElided(title, textWidth);
        // A title 100 wide with a 10-pixel icon asks for 144. In a bar of that width drawTabTitle
        // has 104 pixels for the text, 4 more than measured.
        return textWidth + 34 + (includeTearIcon ? tearIcon().width() : 0);
    }
} // namespace VqQtComponents
