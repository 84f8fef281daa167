#pragma once
// A horizontal slider whose track is a gradient: its colour function is sampled
// at twelve evenly spaced positions (0, 1/11, ..., 1) of the range whenever
// updateGradient runs. Hovering shows the tooltip function's text for the
// position under the mouse.

#include <QLinearGradient>
#include <QSlider>

#include <functional>

namespace VqQtComponents
{
    class GradientSlider : public QSlider
    {
        Q_OBJECT
    public:
        using ColorFunction = std::function<QColor(double)>;
        using ToolTipFunction = std::function<QString(double)>;

        explicit GradientSlider(QWidget* parent = nullptr);

        void setColorFunction(ColorFunction colorFunction);
        void setToolTipFunction(ToolTipFunction toolTipFunction);
        //! Samples the colour function anew and repaints.
        void updateGradient();
        QColor colorAt(double position) const;
        void SetIgnoreWheelEvents(bool ignore);

    protected:
        void paintEvent(QPaintEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void wheelEvent(QWheelEvent* event) override;

    private:
        ColorFunction m_colorFunction;
        ToolTipFunction m_toolTipFunction;
        QLinearGradient m_gradient;
        bool m_ignoreWheelEvents = false;
    };
} // namespace VqQtComponents
