#pragma once
// The top-right corner of a tab widget: an overflow button that lists every tab,
// and an action tool bar that shows the tab widget's own QActions as tool
// buttons, following their addition, change and removal.

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QToolButton>

class QAction;
class QSpacerItem;

namespace VqQtComponents
{
    class TabWidgetActionToolBar : public QWidget
    {
        Q_OBJECT
    public:
        explicit TabWidgetActionToolBar(QWidget* parent = nullptr);
        //! A button whose click is still running (its action deleted the bar, its tab widget or its window) is
        //! handed to the event loop to delete, once that click has returned.
        ~TabWidgetActionToolBar() override;

        //! Takes the widget out of the layout and the bar and deletes it once control returns to the event loop,
        //! when it is there.
        void removeWidgetFromLayout(QWidget* widget);
        //! The buttons in layout order.
        QList<QToolButton*> buttons() const;

        bool eventFilter(QObject* watched, QEvent* event) override;

    Q_SIGNALS:
        void actionsChanged();

    private:
        //! Guarded: removeWidgetFromLayout may be handed a button, and a caller may delete one that buttons() gave it.
        QHash<QAction*, QPointer<QToolButton>> m_buttons;
        //! The buttons whose clicks are being dispatched to their actions, innermost last.
        QList<QPointer<QToolButton>> m_clicking;
    };

    class TabWidgetActionToolBarContainer : public QFrame
    {
        Q_OBJECT
    public:
        explicit TabWidgetActionToolBarContainer(QWidget* parent = nullptr);

        //! Replaces (and deletes) the current tool bar; null or the current one changes nothing.
        void setActionToolBar(TabWidgetActionToolBar* actionToolBar);
        TabWidgetActionToolBar* actionToolBar() const;
        //! Makes a tool bar on first showing.
        void setActionToolBarVisible(bool visible);
        bool isActionToolBarVisible() const;
        //! The focus goes from the tab bar through the tool-bar buttons in layout order.
        void fixTabOrder();

        QToolButton* overflowButton() const;
        QSpacerItem* overflowSpacer() const;

    private:
        QToolButton* m_overflowButton;
        QSpacerItem* m_overflowSpacer;
        //! Whoever made the tool bar may delete it: the container then has none.
        QPointer<TabWidgetActionToolBar> m_actionToolBar;
    };
} // namespace VqQtComponents
