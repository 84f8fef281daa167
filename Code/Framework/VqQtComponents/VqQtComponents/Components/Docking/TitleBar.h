#pragma once
// The library's custom title bar, installed in styled dock widgets, floating
// dock containers and wrapped windows. It shows the title of its dock widget or
// window, a row of window-decoration buttons, moves its window when dragged,
// resizes it from the top four pixel rows, maximizes or restores it on a double
// click and offers a window menu. Two looks: the full one (optionally drawn as a
// single dock tab) and the simple one of floating windows; a third mode hides it.
//
// Heights and a few looks come from "TitleBarConfig.ini" through the style's
// calls to polish, unpolish and titleBarHeight.
//
// TitleBarOverdrawHandler is the hook through which the style and decorated
// widgets report themselves to a platform that draws title bars over the native
// frame; on this platform its hooks do nothing.
//
// GUI thread only.

#include <VqQtComponents/Components/Docking/DockBarButton.h>
#include <VqQtComponents/Components/Widgets/TabWidget.h>

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSettings>
#include <QTimer>

class QAction;
class QApplication;
class QDockWidget;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedLayout;
class QStyle;
class QStyleOption;
class QWindow;

namespace VqQtComponents
{
    class DockTabBar;
    class ElidingLabel;
    class InteractiveWindowGeometryChanger;

    class TitleBar : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(bool drawSideBorders READ drawSideBorders WRITE setDrawSideBorders NOTIFY drawSideBordersChanged)
        Q_PROPERTY(bool drawSimple READ drawSimple WRITE setDrawSimple NOTIFY drawSimpleChanged)
        Q_PROPERTY(bool forceInactive READ isForceInactive WRITE setForceInactive NOTIFY forceInactiveChanged)
        Q_PROPERTY(bool tearEnabled READ tearEnabled WRITE setTearEnabled NOTIFY tearEnabledChanged)
        Q_PROPERTY(bool drawAsTabBar READ drawAsTabBar WRITE setDrawAsTabBar NOTIFY drawAsTabBarChanged)
        Q_PROPERTY(QString windowTitleOverride READ windowTitleOverride WRITE setWindowTitleOverride NOTIFY windowTitleOverrideChanged)
        Q_PROPERTY(QString title READ title)
    public:
        enum class TitleBarDrawMode
        {
            Full = 0,
            Simple = 1,
            Hidden = 2,
        };

        struct Config
        {
            struct TitleBarSettings
            {
                int height;
                int simpleHeight;
                bool appearAsTabBar;
            } titleBar;
            struct IconSettings
            {
                bool visible;
            } icon;
            struct TitleSettings
            {
                int indent;
                bool visibleWhenSimple;
            } title;
            struct ButtonSettings
            {
                bool showDividerButtons;
                int spacing;
            } buttons;
        };

        //! Pixel rows along the top edge that resize the window.
        static constexpr int TopResizeBand = 4;

        explicit TitleBar(QWidget* parent = nullptr);
        ~TitleBar() override;

        bool drawSideBorders() const { return m_drawSideBorders; }
        void setDrawSideBorders(bool enable);
        bool drawSimple() const { return m_drawMode == TitleBarDrawMode::Simple; }
        void setDrawSimple(bool enable);
        TitleBarDrawMode drawMode() const { return m_drawMode; }
        void setDrawMode(TitleBarDrawMode mode);
        bool isForceInactive() const { return m_forceInactive; }
        void setForceInactive(bool enable);
        bool tearEnabled() const { return m_tearEnabled; }
        void setTearEnabled(bool enable);
        bool drawAsTabBar() const { return m_drawAsTabBar; }
        void setDrawAsTabBar(bool enable);
        QString windowTitleOverride() const { return m_titleOverride; }
        void setWindowTitleOverride(const QString& title);
        void setDragEnabled(bool enable) { m_dragEnabled = enable; }
        void setIsShowingWindowControls(bool show) { m_isShowingWindowControls = show; }

        //! An equal list changes nothing; otherwise both rows are rebuilt without dividers.
        void setButtons(const QList<DockBarButton::WindowDecorationButton>& buttons);
        QList<DockBarButton::WindowDecorationButton> buttons() const { return m_buttons; }
        //! Rebuilds both button rows.
        void setupButtons(bool useDividerButtons);
        bool hasButton(DockBarButton::WindowDecorationButton button) const;
        bool buttonIsEnabled(DockBarButton::WindowDecorationButton button) const;
        DockBarButton* findButton(DockBarButton::WindowDecorationButton button) const;
        void enableButton(DockBarButton::WindowDecorationButton button);
        void disableButton(DockBarButton::WindowDecorationButton button);
        int numButtons() const { return m_buttons.size(); }

        bool isMaximized() const;
        QString title() const;
        QDockWidget* dockWidget() const;
        bool isTitleBarForDockWidget() const;
        bool isInDockWidget() const;
        bool isInFloatingDockWidget() const;
        bool isInDockWidgetWindowGroup() const;
        QWindow* topLevelWindow() const;
        //! The part left of the buttons, in the title bar's coordinates.
        QRect draggableRect() const;
        bool canResize() const;
        bool isTopResizeArea(const QPoint& globalPos) const;
        bool isLeftResizeArea(const QPoint&) const { return false; }
        bool isRightResizeArea(const QPoint&) const { return false; }
        bool usesCustomTopBorderResizing() const { return true; }
        bool isLeftButtonDown() const;
        bool canDragWindow() const { return m_dragEnabled; }
        bool isResizingWindow() const;
        bool isDraggingWindow() const;

        //! The embedded bar of the tab look and the label of the simple look.
        DockTabBar* tabBar() const { return m_tabBar; }
        ElidingLabel* titleLabel() const { return m_title; }

        void handleClose();
        void handleMaximize();
        void handleMinimize();
        void handleMoveRequest();
        void handleSizeRequest();

        QSize sizeHint() const override;

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(QStyle* style, QWidget* widget, const Config& config);
        static bool unpolish(QStyle* style, QWidget* widget, const Config& config);
        //! -1 for other widgets; 0 hidden; SimpleHeight simple; else the tab height or Height.
        static int titleBarHeight(const QStyle* style, const QStyleOption* option, const QWidget* widget, const Config& config,
                                  const TabWidget::Config& tabConfig);

    Q_SIGNALS:
        void undockAction();
        void drawSideBordersChanged(bool drawSideBorders);
        void drawSimpleChanged(bool drawSimple);
        void forceInactiveChanged(bool forceInactive);
        void tearEnabledChanged(bool tearEnabled);
        void drawAsTabBarChanged(bool drawAsTabBar);
        void windowTitleOverrideChanged(const QString& windowTitleOverride);

    public Q_SLOTS:
        void handleButtonClicked(const DockBarButton::WindowDecorationButton& type);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;
        void timerEvent(QTimerEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        void updateTitle();
        void updateTitleBar();
        void updateMouseCursor(const QPoint& globalPos);
        void updateStyleSheet();
        void reenableMouseTracking();
        void setupButtons(QFrame* frame, QHBoxLayout* layout, bool useDividerButtons);
        void dragWindow(const QPoint& globalPos);
        void resizeWindow(const QPoint& globalPos);
        bool parentIsStyledDockWidget() const;
        bool parentIsFloatingStyledDockWidget() const;
        bool topLevelIsFloatingDock() const;
        void startGeometryChanger(InteractiveWindowGeometryChanger* changer);
        QMenu* standardMenu();
        QMenu* dockedMenu();

        QStackedLayout* m_stackedLayout = nullptr;
        DockTabBar* m_tabBar = nullptr;
        QWidget* m_firstButton = nullptr;
        QLabel* m_icon = nullptr;
        ElidingLabel* m_title = nullptr;
        bool m_titleVisibleWhenSimple = true;
        bool m_drawAsTabBar = false;
        bool m_isShowingWindowControls = false;
        QFrame* m_tabButtonsFrame = nullptr;
        QFrame* m_buttonsFrame = nullptr;
        QHBoxLayout* m_tabButtonsLayout = nullptr;
        QHBoxLayout* m_buttonsLayout = nullptr;
        QString m_titleOverride;
        bool m_drawSideBorders = true;
        TitleBarDrawMode m_drawMode = TitleBarDrawMode::Full;
        bool m_dragEnabled = false;
        bool m_tearEnabled = false;
        QPoint m_pressPoint;
        QList<DockBarButton::WindowDecorationButton> m_buttons;
        bool m_forceInactive = false;
        bool m_restoringFromMaximized = false;
        bool m_resizingTop = false;
        bool m_resizingRight = false;
        bool m_resizingLeft = false;
        double m_pressFraction = 0.0;
        double m_restoreFraction = 0.0;
        QMenu* m_dockedMenu = nullptr;
        QMenu* m_standardMenu = nullptr;
        QAction* m_dockedCloseAction = nullptr;
        QAction* m_dockedCloseGroupAction = nullptr;
        QAction* m_dockedUndockAction = nullptr;
        QAction* m_dockedUndockGroupAction = nullptr;
        QAction* m_restoreAction = nullptr;
        QAction* m_moveAction = nullptr;
        QAction* m_sizeAction = nullptr;
        QAction* m_minimizeAction = nullptr;
        QAction* m_maximizeAction = nullptr;
        QAction* m_closeAction = nullptr;
        Qt::CursorShape m_lastCursor = Qt::ArrowCursor;
        QTimer m_enableMouseTrackingTimer;
        int m_fixupTimer = 0;
        QPointer<InteractiveWindowGeometryChanger> m_geometryChanger;
    };

    class TitleBarOverdrawHandler : public QObject
    {
        Q_OBJECT
    public:
        //! The new handler becomes the current instance.
        explicit TitleBarOverdrawHandler(QObject* parent = nullptr);

        static TitleBarOverdrawHandler* getInstance();
        //! A handler owned by the parent; the application is not used here.
        static TitleBarOverdrawHandler* createHandler(QApplication* application, QObject* parent);

        virtual void onWidgetPolished(QWidget* widget);
        virtual void registerTitleBarWidget(QWidget* widget);
    };
} // namespace VqQtComponents
