#pragma once
// Picks a colour from anywhere on the screen: while shown, a circular magnifier
// follows the mouse, showing the screen pixels around the cursor enlarged with
// a pixel grid, the centre pixel framed and a label with its value. The hovered
// colour is reported as the mouse moves, the chosen one on a left-button
// release or on Return; Escape leaves without a choice.
//
// While shown it filters every event of the application; hidden in any way (a
// pick, Escape, hide(), its window closing) it stops. An empty screen sample
// gives an invalid colour, which the signals carry as it is. A handler of either
// signal may delete the eyedropper. GUI thread only.

#include <QColor>
#include <QImage>
#include <QWidget>

class QKeyEvent;
class QSettings;
class QToolButton;

namespace VqQtComponents
{
    class MouseHider;
    class ScreenGrabber;
    class Style;

    class Eyedropper : public QWidget
    {
        Q_OBJECT
    public:
        struct Config
        {
            int contextSizeInPixels; //!< screen pixels sampled on each side of the centre pixel
            int zoomFactor; //!< on-screen size of one sampled pixel
        };

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        //! For an eyedropper: sizes it from the record; false for any other widget.
        static bool polish(Style* style, QWidget* widget, const Config& config);

        Eyedropper(QWidget* parent, QToolButton* button);
        ~Eyedropper() override;

        //! Samples context pixels on each side of the centre, each drawn zoom pixels large; context is
        //! clamped to 0 to 64 and zoom to 0 to 16.
        void setContextAndZoom(int context, int zoom);
        //! Leaves the shown state, emitting colorSelected first when asked.
        void release(bool emitSelected);
        //! Shown, it samples the screen under the cursor at once and reports the colour as hovered.
        void setVisible(bool visible) override;

    Q_SIGNALS:
        void colorHovered(const QColor& color);
        void colorSelected(const QColor& color);

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
        void showEvent(QShowEvent* event) override;
        void hideEvent(QHideEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        //! False when a colorHovered handler deleted the eyedropper.
        bool handleMouseMove();
        void handleKeyPress(QKeyEvent* event);
        //! Emits colorSelected and leaves the shown state, unless a handler deleted the eyedropper.
        void select();
        void stopFiltering();

        QToolButton* m_button;
        int m_contextSize = 0;
        int m_sampleSize = 0;
        int m_zoomFactor = 0;
        int m_zoomedSize = 0;
        int m_centerPosition = 0;
        QImage m_image;
        QColor m_color;
        ScreenGrabber* m_screenGrabber = nullptr;
        MouseHider* m_mouseHider = nullptr;
    };
} // namespace VqQtComponents
