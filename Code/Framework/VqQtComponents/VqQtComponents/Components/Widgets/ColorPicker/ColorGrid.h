#pragma once
// The colour picker's two-dimensional field: one plane of the HSV model with a
// ring at the current colour, pressed and dragged to pick. SaturationValue shows
// saturation across and value upwards at the current hue; HueSaturation shows
// hue across and saturation upwards at a fixed default value. The grid keeps its
// own hue, saturation and value: a pick announces all three through hsvChanged,
// the setters take the controller's colour without any signal. Hovering shows
// the HSV and RGB numbers of the colour under the pointer.

#include <QFrame>
#include <QPixmap>

#include <array>

namespace VqQtComponents
{
    class ColorGrid : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(double hue READ hue WRITE setHue)
        Q_PROPERTY(double saturation READ saturation WRITE setSaturation)
        Q_PROPERTY(double value READ value WRITE setValue)
    public:
        enum class Mode
        {
            SaturationValue = 0,
            HueSaturation = 1,
        };
        Q_ENUM(Mode)

        //! The radius of the ring that marks the chosen colour. The plane fills the contents
        //! rectangle; contents margins this wide let the ring show whole at the plane's edges.
        static constexpr int RingRadius = 5;

        explicit ColorGrid(QWidget* parent = nullptr);

        double hue() const;
        double saturation() const;
        double value() const;
        double defaultVForHsMode() const;
        Mode mode() const;
        void setMode(Mode mode);

        //! Ends a pick from outside; emits gridReleased whatever the state.
        void StopSelection();
        //! The widget point of the current colour.
        QPoint cursorCenter() const;
        //! The hue, saturation and value a widget point stands for, clamped to the plane.
        std::array<double, 3> positionToColor(const QPoint& position) const;

    Q_SIGNALS:
        void gridPressed();
        void hsvChanged(double hue, double saturation, double value);
        void gridReleased();

    public Q_SLOTS:
        void setHue(double hue);
        void setSaturation(double saturation);
        void setValue(double value);
        void setDefaultVForHsMode(double value);

    protected:
        bool event(QEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;

    private:
        void paintPlane();
        void handleLeftButtonEvent(const QPoint& position);
        void showColorToolTip(const QPoint& position);

        Mode m_mode = Mode::SaturationValue;
        double m_hue = 0.0;
        double m_saturation = 0.0;
        double m_value = 0.0;
        double m_defaultVForHsMode = 0.85;
        bool m_selecting = false;
        QPixmap m_pixmap;
    };
} // namespace VqQtComponents
