/*
 * Drives a TitleBar in a real frameless window through clicks, drags, key presses and menu events,
 * and checks what becomes of the window, the button rows, the labels and the cursor. The fixture
 * places that window at a known spot, so the global points in the tests can be worked out from its
 * geometry. A test normally sets up the bar first, then calls showWindow, then sends input through
 * the mouse helpers, which need the native window that showing creates. One style object, owned by
 * the fixture, serves the window and the bar, and its configuration records supply the heights and
 * indents that are checked.
 */
#include "DockingTestStyle.h"

#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/DockTabBar.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Widgets/ButtonStripe.h>

#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <fstream>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::DockBarButton;
    using VqQtComponents::TitleBar;
    using Buttons = QList<DockBarButton::WindowDecorationButton>;

    // A frameless top-level window with a title bar along its top.
    class TitleBarTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // The window is the one object TearDown deletes; the layout and the title bar are its
            // children and go with it.
            window = new QWidget(nullptr, Qt::FramelessWindowHint);
            window->setStyle(&style);
            auto* layout = new QVBoxLayout(window);
            // Without margins the bar starts at the window's own corner, so global y 100 is the
            // first row of both.
            layout->setContentsMargins(0, 0, 0, 0);
            titleBar = new TitleBar(window);
            // A style set on a widget does not pass to its children, so the bar needs its own
            // call.
            titleBar->setStyle(&style);
            layout->addWidget(titleBar);
            layout->addStretch();
            // The global points in the tests build on this geometry: (150, 110) is local (50, 10).
            window->setGeometry(100, 100, 300, 200);
            // Polishing normally waits for the first show. Forcing it here lets tests that never
            // show the window see the style's settings.
            titleBar->ensurePolished();
        }
        void TearDown() override
        {
            delete window;
            // No event loop turns between tests, so pending deleteLater calls are run here, while
            // the style member still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Mouse input at a global point, delivered through the platform's window as a person's is.
        QPoint local(const QPoint& global) const { return global - window->windowHandle()->position(); }
        // Shown, with its layouts and geometry settled as after a turn of the event loop.
        void showWindow()
        {
            // windowHandle() is null until the window is created natively, so this has to come
            // before press, drag, hover or release.
            window->show();
            QCoreApplication::processEvents();
        }
        // The point is converted with the window's position at the time of the call. Once the
        // window has moved to (120, 130), global (170, 140) is local (50, 10).
        void press(const QPoint& global) { QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, local(global)); }
        void drag(const QPoint& global) { QTest::mouseMove(window->windowHandle(), local(global)); }
        // Sends the same event as drag; what makes a move a drag is the press before it.
        void hover(const QPoint& global) { QTest::mouseMove(window->windowHandle(), local(global)); }
        void release(const QPoint& global) { QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, local(global)); }
        // Searches the whole subtree of the named frame and counts subclasses of the type too. The
        // frame must exist under the title bar, since the lookup result is used directly.
        int count(const char* frame, const QMetaObject& type) const
        {
            int n = 0;
            for (QWidget* child : titleBar->findChild<QFrame*>(frame)->findChildren<QWidget*>())
            {
                n += type.cast(child) ? 1 : 0;
            }
            return n;
        }

        // A fixture member, so it outlives the widgets that TearDown deletes; QWidget::setStyle
        // takes no ownership.
        DockingTest::DockingStyle style;
        QWidget* window = nullptr;
        TitleBar* titleBar = nullptr;
    };

    // Pointer identity tells a rebuilt row from a kept one: the same close button after an equal
    // list means that the row was left alone.
    TEST_F(TitleBarTest, ButtonRowsAreRebuiltOnlyForAChangedList)
    {
        const Buttons withDivider{ DockBarButton::MinimizeButton, DockBarButton::DividerButton, DockBarButton::CloseButton };
        titleBar->setButtons(withDivider);
        // The divider counts as an entry, so the list has 3, while each row holds 2 real buttons.
        EXPECT_EQ(titleBar->numButtons(), 3);
        EXPECT_EQ(count("buttons", DockBarButton::staticMetaObject), 2);
        EXPECT_EQ(count("tabButtons", DockBarButton::staticMetaObject), 2);
        EXPECT_EQ(count("buttons", VqQtComponents::ButtonDivider::staticMetaObject), 0);

        DockBarButton* close = titleBar->findButton(DockBarButton::CloseButton);
        ASSERT_NE(close, nullptr);
        titleBar->setButtons(withDivider);
        EXPECT_EQ(titleBar->findButton(DockBarButton::CloseButton), close);

        // The list is unchanged, but the divider is shown in simple mode, so a change of mode has
        // to rebuild the row as well.
        titleBar->setDrawMode(TitleBar::TitleBarDrawMode::Simple);
        EXPECT_EQ(count("buttons", VqQtComponents::ButtonDivider::staticMetaObject), 1);
        EXPECT_NE(titleBar->findButton(DockBarButton::CloseButton), close);
        // A kind that is not in the list gives null, so callers have to check the result.
        EXPECT_EQ(titleBar->findButton(DockBarButton::MaximizeButton), nullptr);
    }

    // The disabled state belongs to the kind of button, not to the widget, so it has to outlast
    // the widgets that a new list replaces.
    TEST_F(TitleBarTest, DisabledButtonsStayDisabledAcrossRebuilds)
    {
        titleBar->setButtons({ DockBarButton::MaximizeButton, DockBarButton::CloseButton });
        titleBar->disableButton(DockBarButton::CloseButton);
        EXPECT_FALSE(titleBar->buttonIsEnabled(DockBarButton::CloseButton));
        titleBar->setButtons({ DockBarButton::MinimizeButton, DockBarButton::CloseButton });
        EXPECT_FALSE(titleBar->buttonIsEnabled(DockBarButton::CloseButton));
        EXPECT_TRUE(titleBar->buttonIsEnabled(DockBarButton::MinimizeButton));
        titleBar->enableButton(DockBarButton::CloseButton);
        EXPECT_TRUE(titleBar->buttonIsEnabled(DockBarButton::CloseButton));
        // The second list has no maximize button, and a missing button reads as not enabled
        // although it was never disabled.
        EXPECT_FALSE(titleBar->buttonIsEnabled(DockBarButton::MaximizeButton));
    }

    TEST_F(TitleBarTest, ButtonClicksActOnTheWindow)
    {
        titleBar->setButtons({ DockBarButton::MaximizeButton, DockBarButton::CloseButton });
        showWindow();
        QTest::mouseClick(titleBar->findButton(DockBarButton::MaximizeButton), Qt::LeftButton);
        EXPECT_TRUE(window->isMaximized());
        // The window is maximized at this point, so the double click on the bar has to restore it.
        QTest::mouseDClick(titleBar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
        EXPECT_FALSE(window->isMaximized());
        QTest::mouseClick(titleBar->findButton(DockBarButton::CloseButton), Qt::LeftButton);
        // Closing hides the window without deleting it, which leaves it for TearDown to delete.
        EXPECT_FALSE(window->isVisible());
    }

    TEST_F(TitleBarTest, DraggingMovesTheWindowUnlessPressedAtItsCorner)
    {
        titleBar->setDragEnabled(true);
        showWindow();
        // Global (100, 100) is local (0, 0), which QPoint counts as null.
        press(QPoint(100, 100));
        drag(QPoint(160, 150));
        EXPECT_EQ(window->pos(), QPoint(100, 100)) << "a press at the corner leaves no drag point";
        release(QPoint(160, 150));

        // The grab is at local (50, 10). With the pointer at (170, 140) the window's corner
        // belongs at (170 - 50, 140 - 10) = (120, 130).
        press(QPoint(150, 110));
        EXPECT_TRUE(titleBar->isDraggingWindow());
        drag(QPoint(170, 140));
        EXPECT_EQ(window->pos(), QPoint(120, 130));
        release(QPoint(170, 140));
        EXPECT_FALSE(titleBar->isDraggingWindow());
        // With the button up, a further move must leave the window where it was dropped.
        drag(QPoint(300, 300));
        EXPECT_EQ(window->pos(), QPoint(120, 130));
    }

    TEST_F(TitleBarTest, DraggingAMaximizedWindowRestoresItUnderThePointer)
    {
        titleBar->setDragEnabled(true);
        showWindow();
        window->showMaximized();
        QCoreApplication::processEvents();
        // The maximized size depends on the screen, so the grab point is derived from it rather
        // than fixed.
        const int maximizedWidth = window->width();
        const QPoint grab(maximizedWidth / 4, 5);
        press(grab);
        // One pixel of movement is enough to leave the maximized state; the next move checks the
        // placement.
        drag(grab + QPoint(0, 1));
        EXPECT_FALSE(window->isMaximized());
        // The window's top lands on the pointer's row, 200, and not on 195, which keeping the
        // grab's 5 pixel offset would give.
        drag(QPoint(400, 200));
        // The pointer keeps its horizontal fraction of the title bar.
        EXPECT_EQ(window->pos().y(), 200);
        // With the bar back at 300 wide, a quarter is 75, which puts the window's left edge near
        // 325. The tolerance of 1 absorbs rounding.
        EXPECT_NEAR(400 - window->pos().x(), titleBar->width() / 4, 1);
        release(QPoint(400, 200));
    }

    TEST_F(TitleBarTest, TopBandResizesOnlyResizableWindows)
    {
        showWindow();
        // Row 1 of the window lies in the resize band; row 10, tried next, is below it.
        hover(QPoint(150, 101));
        EXPECT_EQ(titleBar->cursor().shape(), Qt::SizeVerCursor);
        hover(QPoint(150, 110));
        EXPECT_EQ(titleBar->cursor().shape(), Qt::ArrowCursor);

        press(QPoint(150, 101));
        drag(QPoint(150, 60));
        // The top edge goes to the pointer's row, 60, while the bottom stays at 300, so the height
        // becomes 300 - 60 = 240.
        EXPECT_EQ(window->windowHandle()->geometry(), QRect(100, 60, 300, 240));
        release(QPoint(150, 60));

        // The fixed height equals the current one, so the geometry stays as it is and just the
        // ability to resize is lost.
        window->setFixedHeight(240);
        EXPECT_FALSE(titleBar->canResize());
        hover(QPoint(150, 61));
        EXPECT_EQ(titleBar->cursor().shape(), Qt::ArrowCursor);
        press(QPoint(150, 61));
        drag(QPoint(150, 20));
        EXPECT_EQ(window->windowHandle()->geometry(), QRect(100, 60, 300, 240));
    }

    TEST_F(TitleBarTest, TitleTextComesFromOverrideWindowOrApplication)
    {
        // The window has no title yet and no override is set, so the application name is what
        // remains.
        QCoreApplication::setApplicationName("Tests App");
        EXPECT_EQ(titleBar->title(), "Tests App");
        window->setWindowTitle("  My   Window ");
        showWindow();
        EXPECT_EQ(titleBar->title(), "  My   Window ");
        // title() returns the text as given, while the label and the tab show it trimmed, with
        // runs of spaces reduced to one.
        EXPECT_EQ(titleBar->titleLabel()->text(), "My Window");
        // The qualified call reads the text stored by QTabBar itself, bypassing any tabText of the
        // derived tab bar.
        EXPECT_EQ(titleBar->tabBar()->QTabBar::tabText(0), "My Window");

        titleBar->setWindowTitleOverride("Override");
        EXPECT_EQ(titleBar->titleLabel()->text(), "Override");
        // Simple drawing shows the application name even though an override is still set.
        titleBar->setDrawSimple(true);
        EXPECT_TRUE(titleBar->drawSimple());
        EXPECT_EQ(titleBar->titleLabel()->text(), "Tests App");
        EXPECT_EQ(titleBar->tabBar()->QTabBar::tabText(0), "Tests App");
    }

    TEST_F(TitleBarTest, HeightFollowsTheDrawMode)
    {
        struct Case
        {
            TitleBar::TitleBarDrawMode mode;
            // Selects the bar that a StyledDockWidget makes for itself instead of the fixture's;
            // in full mode that bar is 30 high, not 32.
            bool inStyledDock;
            int height;
        };
        const Case cases[] = {
            { TitleBar::TitleBarDrawMode::Full, false, 32 },
            { TitleBar::TitleBarDrawMode::Simple, false, 14 },
            { TitleBar::TitleBarDrawMode::Hidden, false, 0 },
            { TitleBar::TitleBarDrawMode::Full, true, 30 },
            { TitleBar::TitleBarDrawMode::Simple, true, 14 },
        };
        VqQtComponents::StyledDockWidget dock("Dock");
        dock.setStyle(&style);
        for (const Case& c : cases)
        {
            TitleBar* bar = c.inStyledDock ? dock.customTitleBar() : titleBar;
            bar->setStyle(&style);
            bar->ensurePolished();
            bar->setDrawMode(c.mode);
            EXPECT_EQ(TitleBar::titleBarHeight(&style, nullptr, bar, style.titleBarConfig, style.tabConfig), c.height);
            EXPECT_TRUE(bar->drawAsTabBar()) << "polish applies AppearAsTabBar";
        }
        QWidget other;
        // A widget that is not a title bar gives -1, which stays distinct from the valid height 0
        // of hidden mode.
        EXPECT_EQ(TitleBar::titleBarHeight(&style, nullptr, &other, style.titleBarConfig, style.tabConfig), -1);

        titleBar->setDrawMode(TitleBar::TitleBarDrawMode::Simple);
        // Setting the style again polishes the bar anew, after which its real height has to match
        // the mode.
        titleBar->setStyle(&style);
        EXPECT_EQ(titleBar->height(), 14);
    }

    TEST_F(TitleBarTest, TheOverdrawHandlerIsOfferedEveryWidgetTheStylePolishes)
    {
        // The test never registers the handler: constructing it is enough for the style's calls to
        // reach it.
        struct RecordingHandler : VqQtComponents::TitleBarOverdrawHandler
        {
            void onWidgetPolished(QWidget* widget) override { polished.append(widget); }
            QList<QWidget*> polished;
        } handler;
        // Declared after the handler, so it is destroyed first.
        QLabel label;
        label.setStyle(&style);
        label.ensurePolished();
        EXPECT_EQ(handler.polished.count(&label), 1);
        label.setProperty("RemoveAllStyling", true);
        // Taking the style away and giving it back makes the style polish the label a second time,
        // now with the property set.
        label.setStyle(nullptr);
        label.setStyle(&style);
        EXPECT_EQ(handler.polished.count(&label), 2) << "also a widget the style leaves unstyled";
        label.setStyle(nullptr);
    }

    TEST_F(TitleBarTest, ConfigurationGroupsAreRead)
    {
        VqTest::TempFolder folder;
        const std::string path = (folder.Path() / "TitleBarConfig.ini").string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before QSettings reads it.
        std::ofstream(path) << "[TitleBar]\nHeight=40\nAppearAsTabBar=false\n[Title]\nIndent=7\n[Buttons]\nSpacing=oops\n";
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        const TitleBar::Config config = TitleBar::loadConfig(settings);
        EXPECT_EQ(config.titleBar.height, 40);
        // Keys the file leaves out, such as this one, keep their defaults.
        EXPECT_EQ(config.titleBar.simpleHeight, 14);
        EXPECT_FALSE(config.titleBar.appearAsTabBar);
        EXPECT_EQ(config.title.indent, 7);
        EXPECT_FALSE(config.title.visibleWhenSimple);
        // The text "oops" is no number and reads as 0 instead of failing the load.
        EXPECT_EQ(config.buttons.spacing, 0);

        // The bar was polished with the old record in SetUp, so the new one takes effect at the
        // next polish. Polishing twice has to end with the same values.
        style.titleBarConfig = config;
        titleBar->setStyle(&style);
        titleBar->setStyle(&style);
        EXPECT_FALSE(titleBar->drawAsTabBar());
        EXPECT_EQ(titleBar->titleLabel()->indent(), 7);
        EXPECT_EQ(titleBar->height(), 40);
    }

    TEST_F(TitleBarTest, WindowMenuEnablesWhatTheWindowAllows)
    {
        titleBar->setButtons({ DockBarButton::MaximizeButton, DockBarButton::CloseButton });
        showWindow();
        QStringList enabled;
        // Set before the event is sent, so that an answer is waiting when the menu opens. The
        // parameter hides the fixture's window: here it is the popup.
        VqTest::AnswerNextPopup([&](QWidget* window) {
            auto* menu = qobject_cast<QMenu*>(window);
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
            {
                if (!action->isSeparator() && action->isEnabled())
                {
                    enabled << action->text();
                }
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 5), titleBar->mapToGlobal(QPoint(10, 5)));
        QApplication::sendEvent(titleBar, &event);
        // The texts are Move, Size, Maximize and Close, in menu order. The window is not maximized
        // and its bar has no minimize button.
        EXPECT_EQ(enabled, QStringList({ "移动", "大小", "最大化", "关闭" }));
    }

    TEST_F(TitleBarTest, MoveRequestReplacesARunningInteraction)
    {
        showWindow();
        titleBar->handleSizeRequest();
        titleBar->handleMoveRequest();
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        // One key press moves the window 10 pixels, from x 100 to 110; the resizer would have
        // changed the size instead.
        QTest::keyClick(window, Qt::Key_Right);
        EXPECT_EQ(window->windowHandle()->geometry(), QRect(110, 100, 300, 200)) << "the mover, not the resizer, runs";
        QTest::keyClick(window, Qt::Key_Escape);
        // The cursor is checked after deferred deletions have run. Override cursors form an
        // application-wide stack, so a null result shows that neither interaction left one behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
} // namespace
