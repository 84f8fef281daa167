#pragma once
// The style module of tool buttons: icon size, content margin ("NoMargins" has
// none), the strip reserved for the menu arrow, the checked-state fill and the
// arrow image. Class-level functions the style calls with the configuration it
// read from "ToolButtonConfig.ini". A metric hook answers -1, a rectangle hook
// an invalid rectangle and a drawing hook false for anything that is not a tool
// button, and the style then asks its base style.

#include <QColor>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStyle>

class QPainter;
class QStyleOption;
class QStyleOptionComplex;
class QWidget;

namespace VqQtComponents
{
    class ToolButton
    {
    public:
        struct Config
        {
            int buttonIconSize;
            int defaultButtonMargin;
            int menuIndicatorWidth;
            QColor checkedStateBackgroundColor;
            QString menuIndicatorIcon;
            QSize menuIndicatorIconSize;
        };

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        static bool polish(QStyle* style, QWidget* widget, const Config& config);
        static int buttonIconSize(const QStyle* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static int buttonMargin(const QStyle* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static int menuButtonIndicatorWidth(const QStyle* style, const QStyleOption* option, const QWidget* widget,
                                            const Config& config);
        //! Contents plus margins, with the arrow strip on the right for a menu without a
        //! separate menu part; other widgets get the base style's size.
        static QSize sizeFromContents(const QStyle* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& contentsSize, const QWidget* widget, const Config& config);
        static QRect subControlRect(const QStyle* style, const QStyleOptionComplex* option, QStyle::SubControl subControl,
                                    const QWidget* widget, const Config& config);
        static bool drawToolButton(const QStyle* style, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget, const Config& config);
        //! The configured arrow image, centred; only for tool buttons with a menu.
        static bool drawIndicatorArrowDown(const QStyle* style, const QStyleOption* option, QPainter* painter,
                                           const QWidget* widget, const Config& config);
    };
} // namespace VqQtComponents
