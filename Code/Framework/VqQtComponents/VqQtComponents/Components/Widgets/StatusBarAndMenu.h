#pragma once
// The style's hooks for every QStatusBar (a flat background with a top border
// line, "StatusBarConfig.ini") and every QMenu (a frameless, translucent window
// drawn as a rounded panel inside a stretched shadow image, "MenuConfig.ini").
// Every hook declines (false, -1 or the smallest int for the menu metrics where -1
// is an answer) for widgets that are not its own. GUI thread only.

#include <QColor>
#include <QPixmap>

class QPainter;
class QSettings;
class QStyleOption;
class QWidget;

namespace VqQtComponents
{
    class Style;

    class StatusBar
    {
    public:
        struct Config
        {
            QColor backgroundColor; //!< "BackgroundColor"
            QColor borderColor;     //!< "BorderColor"
            double borderWidth;     //!< "BorderWidth"
        };
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool drawPanelStatusBar(const Style* style, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget, const Config& config);
    };

    class Menu
    {
    public:
        struct Margins
        {
            int top;
            int right;
            int bottom;
            int left;
        };
        struct Config
        {
            QPixmap shadowPixmap;   //!< "PixmapPath"
            Margins shadowMargins;  //!< group "PixmapMargins"
            QColor backgroundColor; //!< "BackgroundColor"
            int radius;             //!< "Radius"
            int horizontalMargin;   //!< "HorizontalMargin": the shadow band left and right
            int verticalMargin;     //!< "VerticalMargin"
            int horizontalPadding;  //!< "HorizontalPadding": panel edge to items
            int verticalPadding;    //!< "VerticalPadding"
            int subMenuOverlap;     //!< "SubMenuOverlap"
        };
        //! What the menu metric hooks answer for widgets that are not menus.
        static const int Declined;

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(Style* style, QWidget* widget, const Config& config);
        static bool unpolish(Style* style, QWidget* widget, const Config& config);
        static int horizontalMargin(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static int verticalMargin(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static int horizontalShadowMargin(const Style* style, const QStyleOption* option, const QWidget* widget,
                                          const Config& config);
        static int verticalShadowMargin(const Style* style, const QStyleOption* option, const QWidget* widget,
                                        const Config& config);
        static int subMenuOverlap(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static bool drawFrame(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                              const Config& config);
    };
} // namespace VqQtComponents
