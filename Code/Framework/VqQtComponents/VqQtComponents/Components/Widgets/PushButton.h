#pragma once
// The look of QPushButton under the library's style: a vertical two-colour gradient
// in a rounded frame with a state-dependent border, the "Primary" variant for the
// main button of a dialog, a drop-down arrow for buttons with a menu, the tinting
// of icons in the disabled, active and selected modes, and the compact "SmallIcon"
// variant for QToolButton. Every hook declines (false, -1, the base size) for widgets
// that are not its own. GUI thread only.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QStyle>

class QPainter;
class QPushButton;
class QSettings;
class QStyleOption;
class QStyleOptionComplex;
class QStyleOptionToolButton;
class QToolButton;

namespace VqQtComponents
{
    class Style;

    class PushButton
    {
    public:
        struct Gradient
        {
            QColor start;
            QColor end;
        };
        struct ColorSet
        {
            Gradient disabled;
            Gradient sunken;
            Gradient hovered;
            Gradient normal;
        };
        struct Border
        {
            int thickness;
            QColor color;
        };
        struct Frame
        {
            int height;
            int radius;
            int margin;
        };
        struct SmallIcon
        {
            QColor enabledArrowColor;
            QColor disabledArrowColor;
            Frame frame;
            int width;
            int arrowWidth;
        };
        struct IconButton
        {
            QColor activeColor;
            QColor disabledColor;
            QColor selectedColor;
        };
        struct DropdownButton
        {
            QPixmap indicatorArrowDown;
            int menuIndicatorWidth;
            int menuIndicatorPadding;
        };
        struct Config
        {
            ColorSet primary;
            ColorSet secondary;
            Border border;
            Border disabledBorder;
            Border focusedBorder;
            Frame defaultFrame;
            SmallIcon smallIcon;
            IconButton iconButton;
            DropdownButton dropdownButton;
            //! The text of an enabled primary button, on every colour of its gradients.
            QColor primaryText;
            //! The room on either side of a button's text, inside its frame.
            int textPadding;
        };

        static const char* const PrimaryClass;
        static const char* const SmallIconClass;

        //! Makes the button its dialog's default button, which the style draws as primary.
        static void applyPrimaryStyle(QPushButton* button);
        static void applySmallIconStyle(QToolButton* button);

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        static bool polish(Style* style, QWidget* widget, const Config& config);
        static int buttonMargin(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static QSize sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget, const Config& config);
        static int menuButtonIndicatorWidth(const Style* style, const QStyleOption* option, const QWidget* widget,
                                            const Config& config);
        static bool drawPushButtonBevel(const Style* style, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget, const Config& config);
        static void selectColors(const QStyleOption* option, const ColorSet& colorSet, bool disabled, QColor& start,
                                 QColor& end);
        static void drawFilledFrame(QPainter* painter, const QRectF& rect, const QColor& start, const QColor& end,
                                    const Border& border, float radius);
        static bool drawPushButtonFocusRect(const Style* style, const QStyleOption* option, QPainter* painter,
                                            const QWidget* widget, const Config& config);
        //! A primary button's text in the primary text colour; other buttons keep the palette's.
        static bool drawPushButtonLabel(const Style* style, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget, const Config& config);
        static bool drawIndicatorArrowDown(const Style* style, const QStyleOption* option, QPainter* painter,
                                           const QWidget* widget, const Config& config);
        //! The icon tinted for the mode (Normal: unchanged), keeping each pixel's alpha.
        static QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option,
                                           const Config& config);
        static bool drawToolButton(const Style* style, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget, const Config& config);
        static void drawSmallIconButton(const Style* style, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget, const Config& config, bool drawFrame);
        static void drawSmallIconFrame(const Style* style, const QStyleOption* option, const QRect& frame,
                                       QPainter* painter, const Config& config);
        static void drawSmallIconLabel(const Style* style, const QStyleOptionToolButton* option, QStyle::State state,
                                       const QRect& buttonArea, QPainter* painter, const QWidget* widget,
                                       const Config& config);
        static void drawSmallIconArrow(const Style* style, const QStyleOptionToolButton* option, QStyle::State state,
                                       const QRect& menuArea, QPainter* painter, const QWidget* widget,
                                       const Config& config);
    };
} // namespace VqQtComponents
