#pragma once
// The dock widget of the editor's docking: always carries the library's title
// bar, switches it between its docked and floating looks, leaves its mouse
// handling to the docking manager inside a fancy-docking main window, lets its
// content widget refuse closing, and paints its background through the style so
// style sheets apply.
//
// GUI thread only.

#include <QDockWidget>

class QPainter;

namespace VqQtComponents
{
    class TitleBar;

    class StyledDockWidget : public QDockWidget
    {
        Q_OBJECT
    public:
        explicit StyledDockWidget(const QString& name, QWidget* parent = nullptr);
        //! The flag is accepted for the docking manager's sake; title bars are never drawn over the frame here.
        StyledDockWidget(const QString& name, bool skipTitleBarOverdraw, QWidget* parent = nullptr);
        explicit StyledDockWidget(QWidget* parent = nullptr);

        //! The installed title-bar widget when it is a TitleBar, else null.
        TitleBar* customTitleBar() const;
        //! Replaces the title bar with a fresh one; the old one goes on the next event-loop turn.
        void createCustomTitleBar();
        //! Whether this is the only visible dock of a floating container.
        bool isSingleFloatingChild() const;
        bool skipTitleBarOverdraw() const { return m_skipTitleBarOverdraw; }
        bool doesTitleBarOverdraw() const { return !m_skipTitleBarOverdraw; }
        void fixFramelessFlags();

        //! The dock frame lines in #212223; the sides start one pen width below the top.
        static void drawFrame(QPainter& painter, QRect rect, bool drawTop);

    Q_SIGNALS:
        void undock();
        void aboutToClose();

    protected:
        bool event(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void closeEvent(QCloseEvent* event) override;
        void showEvent(QShowEvent* event) override;
        bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

    private:
        void init();
        void onFloatingChanged(bool floating);
        bool inFancyDockingMainWindow() const;

        bool m_skipTitleBarOverdraw = true;
    };
} // namespace VqQtComponents
