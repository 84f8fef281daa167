#pragma once
// The library's check-box looks for plain QCheckBox widgets and item views: a
// toggle switch, an expander arrow and the visibility-eye look of item check
// boxes. The looks live in the style sheets, selected by the style classes set
// here; the style's check-box hooks leave drawing and sizes to the base style.
// GUI thread only.

#include <QSize>
#include <QStyle>

class QAbstractItemView;
class QCheckBox;
class QPainter;
class QSettings;
class QStyleOption;

namespace VqQtComponents
{
    class Style;

    class CheckBox
    {
    public:
        //! "CheckBoxConfig.ini" is watched like every kind's file but holds no keys.
        struct Config
        {
        };

        //! The style classes the style sheets draw as a switch, an expander and visibility toggles.
        static const char* const ToggleSwitchClass;
        static const char* const ExpanderClass;
        static const char* const VisibilityModeClass;

        static void applyToggleSwitchStyle(QCheckBox* checkBox);
        static void applyExpanderStyle(QCheckBox* checkBox);
        //! Adds (each time) or removes the visibility look of the view's item check boxes.
        static void setVisibilityMode(QAbstractItemView* view, bool enabled);

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(Style* style, QWidget* widget, const Config& config);
        static QSize sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget, const Config& config);
        static bool drawCheckBox(const Style* style, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget, const Config& config);
        static bool drawCheckBoxLabel(const Style* style, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget, const Config& config);
        //! Draws the box of a check box (a check box widget's, or a checkable menu item's) and, when it is empty,
        //! an outline that stands out from the page.
        static bool drawIndicator(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                                  const Config& config);
    };
} // namespace VqQtComponents
