#pragma once
// The framework's styled tab widget. Beyond QTabWidget: a TabBar that shares the
// width out among its tabs once they no longer fit, an overflow button whose
// menu lists every tab, and an action tool bar in the top-right corner that
// shows the tab widget's own QActions. Sizes come from the style's
// configuration ("TabWidgetConfig.ini"); a widget without tabs carries the
// appearance class "Empty".

#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QTabWidget>

class QAbstractButton;
class QMenu;
class QStyle;

namespace VqQtComponents
{
    class TabBar;
    class TabWidgetActionToolBar;
    class TabWidgetActionToolBarContainer;

    class TabWidget : public QTabWidget
    {
        Q_OBJECT
        Q_PROPERTY(bool actionToolBarVisible READ isActionToolBarVisible WRITE setActionToolBarVisible)
    public:
        struct Config
        {
            QPixmap tearIcon;
            int tearIconLeftPadding;
            int tabHeight;
            int closeButtonSize;
            int textRightPadding;
            int closeButtonRightPadding;
            int closeButtonMinTabWidth;
            int toolTipTabWidthThreshold;
            bool showOverflowMenu;
            int overflowSpacing;
        };

        explicit TabWidget(QWidget* parent = nullptr);
        TabWidget(TabWidgetActionToolBar* actionToolBar, QWidget* parent = nullptr);
        ~TabWidget() override;

        //! Installs another TabBar with the wiring of the widget's own.
        void setCustomTabBar(TabBar* tabBar);
        void setActionToolBar(TabWidgetActionToolBar* actionToolBar);
        TabWidgetActionToolBar* actionToolBar() const;
        void setActionToolBarVisible(bool visible);
        bool isActionToolBarVisible() const;
        //! Reserves room next to the overflow button from the next overflow change on.
        void setOverflowButtonSpacing(bool enable);
        TabWidgetActionToolBarContainer* actionToolBarContainer() const;
        QMenu* overflowMenu() const;

        static void applySecondaryStyle(TabWidget* tabWidget, bool bordered);
        //! The defaults overwritten by the keys the file has; also sets the values every tab bar reads.
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static bool polish(QStyle* style, QWidget* widget, const Config& config);
        static bool unpolish(QStyle* style, QWidget* widget, const Config& config);

    protected:
        void resizeEvent(QResizeEvent* event) override;
        void tabInserted(int index) override;
        void tabRemoved(int index) override;

    private:
        void installTabBar(TabBar* tabBar);
        void showOverflowMenu();
        void populateMenu();
        void resetOverflowMenu();
        bool overflowMenuListsTheTabs() const;
        void setOverflowMenuVisible(bool overflowing);

        TabWidgetActionToolBarContainer* m_container;
        QMenu* m_overflowMenu;
        //! The overflow button while the menu it opened is up.
        QPointer<QAbstractButton> m_buttonInClick;
        bool m_overflowMenuDirty = true;
        bool m_showOverflowMenu = false;
        bool m_overflowSpacing = false;
    };

    //! The values of the last configuration loaded, read by every tab bar; -1 before any.
    struct TabBarSettings
    {
        static int closeButtonRightPadding;
        static int closeButtonSize;
        static int closeButtonMinTabWidth;
        static int toolTipTabWidthThreshold;
        static int overflowSpacing;
    };
} // namespace VqQtComponents
