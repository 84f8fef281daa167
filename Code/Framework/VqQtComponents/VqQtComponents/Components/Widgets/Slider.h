#pragma once
// The editor's value sliders: a thin groove with a disc-shaped handle, the groove
// filled in the handle colour from the minimum (or, in the mid-point look, from the
// centre) to the handle, and a value tool tip that follows the handle while it is
// dragged. Slider wraps an inner QSlider of its own (CustomSlider); SliderInt shows
// integers, SliderDouble reals over a fixed number of steps, optionally along an
// exponential curve. The statics of Slider are the style's slider hooks
// ("SliderConfig.ini"); sliders with the "GradientSlider" class are measured and
// drawn by the gradient slider's functions with the record's "GradientSlider" group. GUI thread only.

#include <VqQtComponents/Components/Widgets/GradientSlider.h>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <functional>

class QMouseEvent;
class QSettings;
class QStyleOption;
class QStyleOptionSlider;

namespace VqQtComponents
{
    class Style;

    //! The inner slider: raises the moving flag around presses and turns only while focused.
    class CustomSlider : public QSlider
    {
        Q_OBJECT
    public:
        using QSlider::QSlider;

    Q_SIGNALS:
        void moveSlider(bool moving);

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void wheelEvent(QWheelEvent* event) override;
        bool event(QEvent* event) override;
        void changeEvent(QEvent* event) override;
    };

    class Slider : public QWidget
    {
        Q_OBJECT
        Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
        Q_PROPERTY(int toolTipOffsetX READ toolTipOffsetX WRITE setToolTipOffsetX)
        Q_PROPERTY(int toolTipOffsetY READ toolTipOffsetY WRITE setToolTipOffsetY)
    public:
        struct Config
        {
            GradientSlider::Config gradientSlider; //!< group "GradientSlider"
            struct
            {
                QColor color;
                QColor disabledColor;
                int size;
                int sizeMinusMargin;
                int hoverSize;
            } handle;
            struct
            {
                QColor color;
                QColor colorHovered;
                int width;
                int midMarkerHeight;
            } groove;
            QPoint horizontalToolTipOffset;
            QPoint verticalToolTipOffset;
        };

        static const QString HorizontalSliderClass;
        static const QString VerticalSliderClass;
        static const QString MidPointClass;

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static void initStaticVars(const QPoint& verticalToolTipOffset, const QPoint& horizontalToolTipOffset);

        //! Adds the orientation class; always false so that the polish chain goes on.
        static bool polish(Style* style, QWidget* widget, const Config& config);
        static int sliderThickness(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static int sliderLength(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config);
        static QRect sliderGrooveRect(const Style* style, const QStyleOptionSlider* option, const QWidget* widget,
                                      const Config& config);
        static QRect sliderHandleRect(const Style* style, const QStyleOptionSlider* option, const QWidget* widget,
                                      const Config& config, bool isHovered);
        static bool drawSlider(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                               const Config& config);
        static void drawMidPointMarker(QPainter* painter, const Config& config, Qt::Orientation orientation,
                                       const QRect& grooveRect, const QColor& color);
        static void drawHandle(const QStyleOption* option, QPainter* painter, const Config& config, const QRect& handleRect,
                               const QColor& color);
        //! Left, right and middle clicks move the handle straight to the pointer.
        static int styleHintAbsoluteSetButtons();
        static void applyMidPointStyle(Slider* slider);
        //! Shows the text for the parent beside a slider whose top-left corner is at the global
        //! position and whose size is width by height: above it at the cursor's x for a
        //! horizontal slider, to its right at the cursor's y for a vertical one; then repaints
        //! the slider.
        static void showHoverToolTip(const QString& text, const QPoint& globalPosition, QSlider* slider, QWidget* toolTipParent,
            int width, int height, const QPoint& toolTipOffset);
        //! The slider's value under the point, over a track of the width (horizontal) or of the
        //! height measured up from the bottom coordinate (vertical).
        static int valueFromPosition(QSlider* slider, const QPoint& pos, int width, int height, int bottom);
        //! Whether the event leaves a held handle without the release that would let go of it: the
        //! slider's window deactivated (a modal window that comes up takes the release) or the slider
        //! turned off. Only the release takes the handle back; without it, mouse tracking being on,
        //! the handle follows every later move over the slider with no button held.
        static bool losesTheRelease(const QSlider* slider, const QEvent* event);
        //! The release such a slider is given instead, at the cursor.
        static QMouseEvent missedRelease(const QSlider* slider);

        explicit Slider(QWidget* parent = nullptr);
        Slider(Qt::Orientation orientation, QWidget* parent = nullptr);
        ~Slider() override;

        void setOrientation(Qt::Orientation orientation);
        Qt::Orientation orientation() const;
        void setTracking(bool enable);
        bool hasTracking() const;
        void setToolTipFormatting(const QString& prefix, const QString& postfix);
        int toolTipOffsetX() const { return m_toolTipOffset.x(); }
        void setToolTipOffsetX(int x) { m_toolTipOffset.setX(x); }
        int toolTipOffsetY() const { return m_toolTipOffset.y(); }
        void setToolTipOffsetY(int y) { m_toolTipOffset.setY(y); }
        void sliderIsInMoving(bool moving);
        bool IsSliderBeingMoved() const;
        //! The drag tool tip for the step, beside the handle.
        void ShowValueToolTip(int sliderValue);
        virtual QString hoverValueText(int sliderValue) const = 0;

        //! The groove the handle travels, in the inner slider's coordinates.
        QRect getVisibleGrooveRect() const;
        int getVisibleGrooveStart() const;
        int getVisibleGrooveLength() const;
        int getDistanceFromVisibleGrooveStart(const QPoint& point) const;
        bool isPointInVisibleGrooveArea(const QPoint& point) const;
        int valueFromPos(const QPoint& point) const;

        QSize sizeHint() const override;
        QSize minimumSizeHint() const override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    Q_SIGNALS:
        void sliderPressed();
        void sliderMoved(int position);
        void sliderReleased();
        void actionTriggered(int action);

    protected:
        bool event(QEvent* event) override;
        //! Tells a value of the inner slider, which may close this one: false when it went, and then nothing of it
        //! may be touched any more.
        bool tellValue(const std::function<void()>& tell);

        CustomSlider* m_slider = nullptr;

    private:
        QString m_toolTipPrefix;
        QString m_toolTipPostfix;
        QPoint m_mousePos;
        QPoint m_toolTipOffset;
        bool m_moving = false;

        static QPoint s_horizontalToolTipOffset;
        static QPoint s_verticalToolTipOffset;
    };

    class SliderInt : public Slider
    {
        Q_OBJECT
        Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
        Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
        Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged USER true)
    public:
        explicit SliderInt(QWidget* parent = nullptr);
        SliderInt(Qt::Orientation orientation, QWidget* parent = nullptr);

        void setValue(int value);
        int value() const;
        void setMinimum(int minimum);
        int minimum() const;
        void setMaximum(int maximum);
        int maximum() const;
        void setRange(int minimum, int maximum);
        QString hoverValueText(int sliderValue) const override;

    Q_SIGNALS:
        void valueChanged(int value);
        void rangeChanged(int min, int max);
    };

    class SliderDouble : public Slider
    {
        Q_OBJECT
        Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
        Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
        Q_PROPERTY(int numSteps READ numSteps WRITE setNumSteps)
        Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
        Q_PROPERTY(int decimals MEMBER m_decimals)
        Q_PROPERTY(double curveMidpoint READ curveMidpoint WRITE setCurveMidpoint)
    public:
        explicit SliderDouble(QWidget* parent = nullptr);
        SliderDouble(Qt::Orientation orientation, QWidget* parent = nullptr);

        void setValue(double value);
        double value() const;
        void setMinimum(double minimum);
        double minimum() const;
        void setMaximum(double maximum);
        double maximum() const;
        void setNumSteps(int steps);
        int numSteps() const;
        void setRange(double minimum, double maximum, int numSteps);
        void setDecimals(int decimals) { m_decimals = decimals; }
        int decimals() const { return m_decimals; }
        //! Keeps the real value; the handle moves to where the new curve puts it.
        void setCurveMidpoint(double midpoint);
        double curveMidpoint() const { return m_curveMidpoint; }

        double calculateRealSliderValue(int step) const;
        double convertToSliderValue(double value) const;
        double convertFromSliderValue(double linear) const;
        double convertPowerCurveValue(double value, bool fromSlider) const;
        QString hoverValueText(int sliderValue) const override;

    Q_SIGNALS:
        void valueChanged(double value);
        void rangeChanged(double min, double max, int numSteps);

    private:
        void construct();

        double m_minimum = 0.0;
        double m_maximum = 1.0;
        int m_numSteps = 100;
        int m_decimals = 7;
        double m_curveMidpoint = 0.5;
    };
} // namespace VqQtComponents
