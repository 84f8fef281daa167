#pragma once
// The tab bar of TabWidget. It measures at its next paint whether its tabs fit
// the tab widget (less the action tool bar); when they do not, the selected tab
// keeps its width and the others share the rest. The close button shows on the
// hovered tab only, narrow tabs get their text as tool tip, and grab cursors
// show while a tab is dragged.

#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <QCursor>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QTabBar>

class QPainter;
class QStyleOption;

namespace VqQtComponents
{
    class TabBar : public QTabBar
    {
        Q_OBJECT
    public:
        enum class OverflowState
        {
            Unmeasured = 0,
            Fits = 1,
            Overflows = 2,
        };

        explicit TabBar(QWidget* parent = nullptr);
        ~TabBar() override;

        void setHandleOverflow(bool handleOverflow);
        bool getHandleOverflow() const;
        void resetOverflow();
        OverflowState overflowState() const;
        bool isDragging() const;

        static bool polish(QStyle* style, QWidget* widget, const TabWidget::Config& config);
        static bool unpolish(QStyle* style, QWidget* widget, const TabWidget::Config& config);
        static int closeButtonSize(const QStyle* style, const QStyleOption* option, const QWidget* widget,
                                   const TabWidget::Config& config);
        static bool drawTabBarTabLabel(const QStyle* style, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget, const TabWidget::Config& config);
        //! The tab size for tab options on TabBars; (-1, -1) otherwise.
        static QSize sizeFromContents(const QStyle* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget, const TabWidget::Config& config);

    Q_SIGNALS:
        void overflowingChanged(bool overflowing);

    protected:
        QSize minimumSizeHint() const override;
        bool event(QEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void enterEvent(QEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void hideEvent(QHideEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void tabInserted(int index) override;
        void tabRemoved(int index) override;

        //! Set by bars that draw their tab labels themselves.
        bool m_paintsLabels = false;

    private:
        void overflowIfNeeded();
        void releaseGrabCursor();
        void showCloseButtonAt(int index);
        void setToolTipIfNeeded(int index);
        int availableWidth() const;

        bool m_handleOverflow = true;
        OverflowState m_overflowState = OverflowState::Unmeasured;
        //! The tab texts at the last measurement: a rename changes the widths and asks for a new one.
        QStringList m_measuredTexts;
        //! The tool tips this bar gave narrow tabs; any other one is the caller's and stays.
        QSet<QString> m_ownToolTips;
        int m_hoveredTab = -1;
        QPoint m_hoverPosition; //!< where the pointer rests over the bar
        bool m_pointerOver = false; //!< between the pointer's entering and leaving the bar
        bool m_dragging = false;
        //! Counts the moves with the button held, so a drag's settling knows whether a newer drag began.
        unsigned m_dragMoves = 0;
        QPoint m_pressPosition;
        QCursor m_openHandCursor;
        QCursor m_closedHandCursor;
        //! Whether the application's override cursor on top is the one this bar set at a press.
        bool m_grabCursorSet = false;
    };
} // namespace VqQtComponents
