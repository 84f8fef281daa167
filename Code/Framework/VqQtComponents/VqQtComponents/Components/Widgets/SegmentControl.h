#pragma once
// A segment bar is a row (or column) of joined buttons of which exactly one is
// checked, a tab bar drawn as a segmented button; a segment control is such a
// bar over a stack of pages, the segmented counterpart of QTabWidget. Both
// follow the interface of Qt's tab classes. Every button carries one of the
// style classes "TabOne", "TabFirst", "TabMiddle" and "TabLast" after its
// place in the row, for the style sheets, and all are as wide as the widest.
// GUI thread only.

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <QFrame>
#include <QIcon>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QStackedLayout;

namespace VqQtComponents
{
    class SegmentBar : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
        Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
        Q_PROPERTY(int count READ count)
        Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    public:
        explicit SegmentBar(QWidget* parent = nullptr);
        explicit SegmentBar(Qt::Orientation orientation, QWidget* parent = nullptr);
        ~SegmentBar() override;

        Qt::Orientation orientation() const;
        void setOrientation(Qt::Orientation orientation);

        int addTab(const QString& text);
        int addTab(const QIcon& icon, const QString& text);
        int insertTab(int index, const QString& text);
        int insertTab(int index, const QIcon& icon, const QString& text);
        void removeTab(int index);
        void moveTab(int from, int to);
        int count() const;
        int currentIndex() const;
        QAbstractButton* button(int index) const;

        bool isTabEnabled(int index) const;
        void setTabEnabled(int index, bool enabled);
        QString tabText(int index) const;
        void setTabText(int index, const QString& text);
        QIcon tabIcon(int index) const;
        void setTabIcon(int index, const QIcon& icon);
        QString tabToolTip(int index) const;
        void setTabToolTip(int index, const QString& tip);
        QString tabWhatsThis(int index) const;
        void setTabWhatsThis(int index, const QString& text);
        QColor tabTextColor(int index) const;
        void setTabTextColor(int index, const QColor& color);

        QSize iconSize() const;
        void setIconSize(const QSize& size);

    Q_SIGNALS:
        void currentChanged(int index);
        void tabBarClicked(int index);

    public Q_SLOTS:
        void setCurrentIndex(int index);

    protected:
        virtual QAbstractButton* createButton(const QIcon& icon, const QString& text);
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        int indexOf(QAbstractButton* button) const;
        void updateTabs();

        QBoxLayout* m_mainLayout;
        QBoxLayout* m_buttonsLayout;
        QButtonGroup* m_buttons;
        //! The button whose click or toggle is being told; it outlives a bar closed by whoever hears it.
        ClosedInCall::FromChild m_buttonCall;
        QSize m_iconSize{ -1, -1 };
        bool m_updatingTabs = false;
        int m_widestButton = -1;
    };

    class SegmentControl : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(Qt::Orientation tabOrientation READ tabOrientation WRITE setTabOrientation)
        Q_PROPERTY(VqQtComponents::SegmentControl::TabPosition tabPosition READ tabPosition WRITE setTabPosition)
        Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
        Q_PROPERTY(int count READ count)
        Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
    public:
        enum TabPosition
        {
            North = 0,
            South = 1,
            West = 2,
            East = 3,
        };
        Q_ENUM(TabPosition)

        explicit SegmentControl(QWidget* parent = nullptr);
        explicit SegmentControl(TabPosition position, QWidget* parent = nullptr);
        SegmentControl(SegmentBar* bar, TabPosition position, QWidget* parent = nullptr);
        ~SegmentControl() override;

        int addTab(QWidget* page, const QString& text);
        int addTab(QWidget* page, const QIcon& icon, const QString& text);
        int insertTab(int index, QWidget* page, const QString& text);
        int insertTab(int index, QWidget* page, const QIcon& icon, const QString& text);
        //! The page leaves the stack but is not deleted.
        void removeTab(int index);
        void moveTab(int from, int to);
        void clear();

        QWidget* widget(int index) const;
        int indexOf(QWidget* page) const;
        QWidget* currentWidget() const;
        int count() const;
        int currentIndex() const;

        bool isTabEnabled(int index) const;
        void setTabEnabled(int index, bool enabled);
        QString tabText(int index) const;
        void setTabText(int index, const QString& text);
        QIcon tabIcon(int index) const;
        void setTabIcon(int index, const QIcon& icon);
        QString tabToolTip(int index) const;
        void setTabToolTip(int index, const QString& tip);
        QString tabWhatsThis(int index) const;
        void setTabWhatsThis(int index, const QString& text);
        QColor tabTextColor(int index) const;
        void setTabTextColor(int index, const QColor& color);
        QSize iconSize() const;
        void setIconSize(const QSize& size);

        Qt::Orientation tabOrientation() const;
        void setTabOrientation(Qt::Orientation orientation);
        TabPosition tabPosition() const;
        //! Moves the bar beside the pages; its orientation stays.
        void setTabPosition(TabPosition position);
        SegmentBar* tabBar() const;

    Q_SIGNALS:
        void currentChanged(int index);
        void tabBarClicked(int index);

    public Q_SLOTS:
        void setCurrentIndex(int index);
        void setCurrentWidget(QWidget* widget);

    protected:
        bool event(QEvent* event) override;

    private:
        QBoxLayout* m_mainLayout;
        SegmentBar* m_tabBar;
        QStackedLayout* m_stack;
        //! Set while the control itself takes a page out of the stack: only a page that leaves on its own takes its tab along.
        bool m_movingPages = false;
    };
} // namespace VqQtComponents
