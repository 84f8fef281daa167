#pragma once
// The tab bar of a dock tab container: a close button on the current tab, a
// context menu that closes or undocks one tab or the whole group, elided tab
// titles, and the scroll buttons over a dimmed background. The title bar uses
// one to draw itself as a tab. Presses other than the left button are left to
// the parent, so tab drags start only with the left button.
//
// GUI thread only.

#include <VqQtComponents/Components/Widgets/TabBar.h>

class QAction;
class QMenu;
class QStyleOptionTab;
class QToolButton;

namespace VqQtComponents
{
    class DockTabBar : public TabBar
    {
        Q_OBJECT
        Q_PROPERTY(bool singleTabFillsWidth READ singleTabFillsWidth WRITE setSingleTabFillsWidth NOTIFY singleTabFillsWidthChanged)
    public:
        static constexpr int Height = 32;

        explicit DockTabBar(QWidget* parent = nullptr);

        //! 24 for the selected tab, else 0.
        static int closeButtonOffsetForIndex(const QStyleOptionTab* option);

        void setIsShowingWindowControls(bool show) { m_isShowingWindowControls = show; }
        bool singleTabFillsWidth() const { return m_singleTabFillsWidth; }
        void setSingleTabFillsWidth(bool fills);

        QSize sizeHint() const override;
        //! The tab's text elided as dock bars draw titles.
        QString tabText(int index) const;
        //! Ends a tab drag the bar still believes in with a synthetic left-button release.
        void finishDrag();

    Q_SIGNALS:
        void closeTab(int index);
        //! -1 undocks the whole group.
        void undockTab(int index);
        void singleTabFillsWidthChanged(bool singleTabFillsWidth);

    protected Q_SLOTS:
        void currentIndexChanged(int current);
        void closeTabGroup();

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;
        void tabInserted(int index) override;
        void tabRemoved(int index) override;
        void tabLayoutChange() override;

    private:
        bool groupUndockable() const;

        QWidget* m_scrollButtonBackground;
        QToolButton* m_leftScrollButton = nullptr;
        QToolButton* m_rightScrollButton = nullptr;
        QMenu* m_contextMenu = nullptr;
        QAction* m_closeTabAction = nullptr;
        QAction* m_closeTabGroupAction = nullptr;
        QAction* m_undockTabAction = nullptr;
        QAction* m_undockTabGroupAction = nullptr;
        //! The tab the context menu was opened on; MenuTabGone once it closed while the menu was open.
        static constexpr int MenuTabGone = -2;
        int m_menuTabIndex = -1;
        bool m_singleTabFillsWidth = false;
        bool m_isShowingWindowControls = false;
    };
} // namespace VqQtComponents
