#pragma once
// Drawing and measuring of a dock bar: the gradient frame, the tear icon and
// the elided tab title in a fixed small font ("Open Sans", 8 pt). The dock tab
// bar measures its tab titles with GetTabTitleElided. All operations are static.
//
// GUI thread only.

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

namespace VqQtComponents
{
    struct DockBarColors
    {
        QColor text;
        QColor frame;
        QColor highlight;
        QColor gradientStart;
        QColor gradientEnd;
    };

    class DockBar : public QObject
    {
        Q_OBJECT
    public:
        //! Titles never take more than this many pixels.
        static constexpr int MaxTitleWidth = 200;

        static void drawFrame(QPainter* painter, const QRect& area, bool drawSideBorders, const DockBarColors& colors);
        //! The tear icon at the area's left, then the title beside it.
        static void drawTabContents(QPainter* painter, const QRect& area, const DockBarColors& colors, const QString& title);
        //! Draws the pixmap centred on y = 16 and returns its width.
        static int drawIcon(QPainter* painter, int x, const QPixmap& pixmap);
        //! Nothing for an empty title; otherwise sets the painter's font and pen and draws the elided title.
        static void drawTabTitle(QPainter* painter, int leftContentWidth, const QRect& area, int right, const QColor& color,
                                 const QString& title);
        //! The title elided to its advance capped at MaxTitleWidth; textWidth receives that width.
        static QString GetTabTitleElided(const QString& title, int& textWidth);
        static int GetTabTitleMinWidth(const QString& title, bool includeTearIcon);
        static DockBarColors getColors(bool active);
        //! The tear icon, from the pixmap cache under "dockBarTearIcon".
        static QPixmap tearIcon();
    };
} // namespace VqQtComponents
