#pragma once
// A slider whose groove shows a colour gradient computed from a function of
// the slider position (0 at the minimum, 1 at the maximum), over the alpha
// checkerboard, with a thin outlined handle and a tool tip that follows the
// mouse and describes the value under it. New sliders show a black-to-white
// ramp and name its RGB.
//
// The slider carries the style class "GradientSlider"; its look comes from the
// gradient-slider record (group "GradientSlider" of "SliderConfig.ini"), which
// the static functions below measure and draw with. GUI thread only.

#include <VqCore/std/containers.h>

#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QSlider>

class QPainter;
class QSettings;
class QStyleOption;
class QStyleOptionSlider;

namespace VqQtComponents
{
    class Style;

    class GradientSlider : public QSlider
    {
        Q_OBJECT
        Q_PROPERTY(int decimals MEMBER m_decimals)
        Q_PROPERTY(int toolTipOffsetX MEMBER m_toolTipOffsetX)
        Q_PROPERTY(int toolTipOffsetY MEMBER m_toolTipOffsetY)
    public:
        using ColorFunction = VQStd::function<QColor(double)>;
        using ToolTipFunction = VQStd::function<QString(double)>;

        static constexpr const char* s_gradientSliderClass = "GradientSlider";

        struct Border
        {
            int thickness;
            QColor color;
            double radius;
        };
        //! The gradient-slider group of the slider record.
        struct Config
        {
            int thickness; //!< "Thickness"
            int length; //!< "Length"
            Border grooveBorder; //!< group "GrooveBorder"
            Border handleBorder; //!< group "HandleBorder"
        };
        static Config defaultConfig();
        //! Reads the keys of the current group of the settings over the defaults.
        static Config loadConfig(QSettings& settings);

        explicit GradientSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
        explicit GradientSlider(QWidget* parent = nullptr);

        //! Replaces the colour function and recomputes the gradient; an empty one keeps the stops.
        void setColorFunction(ColorFunction colorFunction);
        void setToolTipFunction(ToolTipFunction toolTipFunction);
        //! Recomputes the gradient from the colour function and repaints.
        void updateGradient();
        QColor colorAt(double position) const;
        QBrush gradientBrush() const;

        bool GetIgnoreWheelEvents() const;
        void SetIgnoreWheelEvents(bool ignore);

        static int sliderThickness(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static int sliderLength(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static QRect sliderHandleRect(const Style* style, const QStyleOptionSlider* option, const QWidget* widget, const Config& config);
        static QRect sliderGrooveRect(const Style* style, const QStyleOptionSlider* option, const QWidget* widget, const Config& config);
        static bool drawSlider(
            const Style* style, const QStyleOptionSlider* option, QPainter* painter, const QWidget* widget, const Config& config);

    protected:
        bool event(QEvent* event) override;
        void changeEvent(QEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void wheelEvent(QWheelEvent* event) override;
        void keyPressEvent(QKeyEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        void initGradientColors();

        ColorFunction m_colorFunction;
        //! Counts the colour functions set, so that a gradient walk sees one set from inside it.
        quint64 m_colorFunctionGeneration = 0;
        ToolTipFunction m_toolTipFunction;
        QLinearGradient m_gradient;
        int m_toolTipOffsetX = 0;
        int m_toolTipOffsetY = 0;
        int m_decimals = 7;
        bool m_ignoreWheelEvents = false;
    };
} // namespace VqQtComponents
