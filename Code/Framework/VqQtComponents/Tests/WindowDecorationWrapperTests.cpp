/*
 * Checks a window frame that hosts one guest widget: its layout, resize zones, size limits, title
 * bar buttons, ownership, closing and stored geometry. A test typically builds a wrapper, hands it
 * a heap-allocated guest through setGuest or by parenting, then drives it by show, hide, close or
 * synthetic mouse events and compares geometry. The accepted guest becomes a child of the wrapper,
 * so a wrapper on the stack also cleans up its guest. Expected heights are computed from the bar's
 * measured height, not from a constant. The geometry tests share one ini file per test, through
 * which a later wrapper reads what an earlier one wrote.
 */
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <Common/TempFolder.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDesktopWidget>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QTabBar>
#include <QWindow>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using WindowDecorationButton = VqQtComponents::DockBarButton::WindowDecorationButton;
    using VqQtComponents::WindowDecorationWrapper;
    using Button = WindowDecorationButton;

    // The title bar's height, as the bar of a new wrapper has it.
    int barHeight()
    {
        // Default options give the wrapper a title bar, so the pointer can be used unchecked here.
        // Measuring a real bar keeps the expected sizes below right when its height changes.
        WindowDecorationWrapper probe;
        return probe.titleBar()->height();
    }

    // Googletest builds a new fixture object for each test, so a stored geometry does not carry
    // over from one test to the next.
    class WindowDecorationWrapperTest : public VqTest::EditorTest
    {
    protected:
        // Repeated calls in one test open the same ini file. QSettings objects on one file share
        // their contents within a process, so a value set through one can be seen through another
        // without an explicit sync.
        std::unique_ptr<QSettings> makeSettings()
        {
            return std::make_unique<QSettings>(QString::fromStdString((m_folder.Path() / "geometry.ini").string()), QSettings::IniFormat);
        }

        // A press, a move with the button held and a release, sent as a window system would.
        static void dragFrom(QWidget* widget, QPoint from, QPoint to)
        {
            // sendEvent delivers synchronously, so the widget has reacted by the time the call
            // returns. The global position is worked out anew before each event, because the move
            // may already have shifted the window and with it the origin that local points are
            // mapped from. As Qt does for real moves, the move event names no button as its cause
            // and reports the left one as held.
            QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &press);
            QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &release);
        }

        // Being a fixture member, the folder outlives the settings and wrappers that a test body
        // declares as locals, so those can still write while they are being destroyed.
        VqTest::TempFolder m_folder{ "vq-wrapper-" };
    };

    // Stands in for a guest with a say in closing: it counts the requests and answers with
    // acceptClose, so a test can tell a refusal from a request that did not arrive.
    class ClosingGuest : public QWidget
    {
    public:
        bool acceptClose = true;
        int closeRequests = 0;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            ++closeRequests;
            event->setAccepted(acceptClose);
        }
    };

    // Margins are 1 pixel at the sides and bottom plus the bar on top, or zero without a bar. The
    // side zones are 5 pixels wide with the bar and 4 without, while top and bottom zones stay at
    // 4 in both cases. At 300 wide with a bar, x = 295 is in the right zone and x = 294 is not.
    TEST_F(WindowDecorationWrapperTest, TheGuestFillsTheWrapperInsideTheDecoration)
    {
        struct Case
        {
            WindowDecorationWrapper::Options options;
            QMargins margins;
            QSize nonContents;
            int sideBand;
        };
        const Case cases[] = {
            { {}, QMargins(1, barHeight(), 1, 1), QSize(2, barHeight() + 1), 5 },
            { WindowDecorationWrapper::OptionNoTitleBar, QMargins(0, 0, 0, 0), QSize(0, 0), 4 },
        };
        for (const Case& c : cases)
        {
            WindowDecorationWrapper wrapper(c.options);
            auto* guest = new QWidget;
            wrapper.setGuest(guest);
            wrapper.resize(300, 200);
            guest->show();
            ASSERT_TRUE(VqTest::ShowExposed(wrapper));
            // A visible widget gets its resize event at once, so the checks read a layout made for
            // 300 by 210 and not the one from showing. With a bar the guest then sits at (1, bar
            // height) and is 298 wide.
            wrapper.resize(300, 210);
            EXPECT_EQ(wrapper.margins(), c.margins);
            EXPECT_EQ(wrapper.nonContentsSize(), c.nonContents);
            EXPECT_EQ(guest->geometry(), QRect(QPoint(0, 0), wrapper.size()) - c.margins);
            EXPECT_TRUE(wrapper.isLeftResizeArea(QPoint(c.sideBand - 1, 100)));
            EXPECT_FALSE(wrapper.isLeftResizeArea(QPoint(c.sideBand, 100)));
            EXPECT_TRUE(wrapper.isRightResizeArea(QPoint(wrapper.width() - c.sideBand, 100)));
            EXPECT_FALSE(wrapper.isRightResizeArea(QPoint(wrapper.width() - c.sideBand - 1, 100)));
            EXPECT_TRUE(wrapper.isTopResizeArea(QPoint(100, 3)));
            EXPECT_FALSE(wrapper.isTopResizeArea(QPoint(100, 4)));
            EXPECT_TRUE(wrapper.isBottomResizeArea(QPoint(100, wrapper.height() - 4)));
            EXPECT_FALSE(wrapper.isBottomResizeArea(QPoint(100, wrapper.height() - 5)));
            EXPECT_EQ(wrapper.titleBar() == nullptr, bool(c.options & WindowDecorationWrapper::OptionNoTitleBar));
        }
    }

    // The wrapper's limits are the guest's plus the decoration: a minimum of 100 by 50 becomes 102
    // by 50 + bar + 1. A guest without a minimum counts as 5 by 5, which gives 7 wide. An
    // unlimited maximum stays QWIDGETSIZE_MAX with nothing added, as that is the largest size a
    // widget can have. Where minimum and maximum agree in one direction, the two edges for that
    // direction stop being resize zones.
    TEST_F(WindowDecorationWrapperTest, SizeLimitsFollowTheGuestAndFixedDirectionsHaveNoResizeZone)
    {
        struct Case
        {
            QSize guestMinimum;
            QSize guestMaximum;
            QSize wrapperMinimum;
            QSize wrapperMaximum;
            bool resizesWidth;
            bool resizesHeight;
        };
        const int maxSize = QWIDGETSIZE_MAX;
        const Case cases[] = {
            { QSize(0, 0), QSize(maxSize, maxSize), QSize(7, 5 + barHeight() + 1), QSize(maxSize, maxSize), true, true },
            { QSize(100, 50), QSize(400, 300), QSize(102, 50 + barHeight() + 1), QSize(402, 300 + barHeight() + 1), true, true },
            { QSize(100, 80), QSize(400, 80), QSize(102, 80 + barHeight() + 1), QSize(402, 80 + barHeight() + 1), true, false },
            { QSize(120, 10), QSize(120, 500), QSize(122, 10 + barHeight() + 1), QSize(122, 500 + barHeight() + 1), false, true },
        };
        for (const Case& c : cases)
        {
            WindowDecorationWrapper wrapper;
            auto* guest = new QWidget;
            guest->setMinimumSize(c.guestMinimum);
            guest->setMaximumSize(c.guestMaximum);
            wrapper.setGuest(guest);
            EXPECT_EQ(wrapper.minimumSize(), c.wrapperMinimum);
            EXPECT_EQ(wrapper.maximumSize(), c.wrapperMaximum);
            // Aims for at least 150 by 100 but stays within the limits: the guest fixed at 120
            // wide gives 122, since boundedTo comes last. Probing at the middle of each edge then
            // keeps clear of the corners, where two zones meet.
            wrapper.resize(c.wrapperMinimum.expandedTo(QSize(150, 100)).boundedTo(c.wrapperMaximum));
            const QPoint middle(wrapper.width() / 2, wrapper.height() / 2);
            EXPECT_EQ(wrapper.isLeftResizeArea(QPoint(0, middle.y())), c.resizesWidth);
            EXPECT_EQ(wrapper.isRightResizeArea(QPoint(wrapper.width() - 1, middle.y())), c.resizesWidth);
            EXPECT_EQ(wrapper.isTopResizeArea(QPoint(middle.x(), 0)), c.resizesHeight);
            EXPECT_EQ(wrapper.isBottomResizeArea(QPoint(middle.x(), wrapper.height() - 1)), c.resizesHeight);
        }
    }

    // With OptionAutoTitleBarButtons the bar is rebuilt from the guest's window flags. The close
    // button is there even though none of the cases sets a close hint, and a guest of fixed size
    // gets no maximize button although its flags ask for one.
    TEST_F(WindowDecorationWrapperTest, TitleBarButtonsFollowTheGuestsFlagsAndSize)
    {
        struct Case
        {
            Qt::WindowFlags flags;
            bool fixedSize;
            QList<Button> buttons;
        };
        // CustomizeWindowHint matters here: without it Qt adds its default title and button hints
        // to a plain Qt::Window, and the first case would no longer describe a guest that asks for
        // nothing.
        const Case cases[] = {
            { Qt::CustomizeWindowHint, false, { Button::CloseButton } },
            { Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint, false, { Button::MinimizeButton, Button::CloseButton } },
            { Qt::CustomizeWindowHint | Qt::WindowMinMaxButtonsHint, false,
              { Button::MinimizeButton, Button::MaximizeButton, Button::CloseButton } },
            { Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint, true, { Button::CloseButton } },
        };
        for (const Case& c : cases)
        {
            WindowDecorationWrapper wrapper(WindowDecorationWrapper::OptionAutoTitleBarButtons);
            auto* guest = new QWidget(nullptr, Qt::Window | c.flags);
            if (c.fixedSize)
            {
                guest->setFixedSize(200, 100);
            }
            wrapper.setGuest(guest);
            EXPECT_EQ(wrapper.titleBar()->buttons(), c.buttons);
        }

        // Without the automatic option the bar keeps the buttons it was constructed with, dividers
        // included, whatever the guest's flags are.
        WindowDecorationWrapper fixedButtons;
        fixedButtons.setGuest(new QWidget);
        const QList<Button> constructed = { Button::DividerButton, Button::MinimizeButton, Button::DividerButton,
                                             Button::MaximizeButton, Button::DividerButton, Button::CloseButton };
        EXPECT_EQ(fixedButtons.titleBar()->buttons(), constructed);
    }

    // With OptionAutoAttach, constructing a widget with the wrapper as parent is enough to make it
    // the guest. The title is followed, not copied once, so the later change has to reach the bar
    // as well.
    TEST_F(WindowDecorationWrapperTest, FirstChildBecomesTheGuestAndItsTitleShowsInTheBar)
    {
        WindowDecorationWrapper wrapper(WindowDecorationWrapper::OptionAutoAttach);
        auto* guest = new QWidget(&wrapper);
        guest->setWindowTitle("Settings");
        ASSERT_EQ(wrapper.guest(), guest);
        EXPECT_EQ(wrapper.titleBar()->windowTitleOverride(), "Settings");
        guest->setWindowTitle("Other settings");
        EXPECT_EQ(wrapper.titleBar()->windowTitleOverride(), "Other settings");

        // The first guest stays: a second child is not attached, and neither an explicit setGuest
        // nor a null argument replaces or clears the current one.
        auto* second = new QWidget(&wrapper);
        EXPECT_EQ(wrapper.guest(), guest);
        wrapper.setGuest(second);
        EXPECT_EQ(wrapper.guest(), guest);
        wrapper.setGuest(nullptr);
        EXPECT_EQ(wrapper.guest(), guest);

        // With no bar to carry it, the guest's title goes to the wrapper's own window title.
        WindowDecorationWrapper bare(WindowDecorationWrapper::OptionAutoAttach | WindowDecorationWrapper::OptionNoTitleBar);
        auto* plain = new QWidget(&bare);
        plain->setWindowTitle("Plain");
        EXPECT_EQ(bare.windowTitle(), "Plain");
    }

    // Taking any of these would tie the widget tree into a knot: the wrapper or its ancestor would
    // become its own descendant, and the bar would be decoration and content at once. A refusal
    // must also leave the offered widget's parent untouched, so the parent is noted before the
    // call and compared after it.
    TEST_F(WindowDecorationWrapperTest, TheWrapperItsTitleBarOrAnAncestorIsNoGuest)
    {
        QWidget parent;
        auto* wrapper = new WindowDecorationWrapper(WindowDecorationWrapper::OptionAutoTitleBarButtons, &parent);
        QWidget* const offered[] = { wrapper, wrapper->titleBar(), &parent };
        for (QWidget* widget : offered)
        {
            QWidget* const formerParent = widget->parentWidget();
            wrapper->setGuest(widget);
            EXPECT_EQ(wrapper->guest(), nullptr) << widget->metaObject()->className();
            EXPECT_EQ(widget->parentWidget(), formerParent) << widget->metaObject()->className();
        }
        // It still takes a proper guest afterwards.
        auto* guest = new QWidget;
        wrapper->setGuest(guest);
        EXPECT_EQ(wrapper->guest(), guest);
        EXPECT_EQ(guest->parentWidget(), wrapper);
    }

    // Titles are compared as they are displayed, not as they are stored. A QTabBar, for one, reads
    // a single ampersand as a mnemonic marker, so a literal one has to be stored in another form
    // than it is shown. One guest is used throughout, so each title also has to replace the one
    // before.
    TEST_F(WindowDecorationWrapperTest, TheBarShowsAWindowTitleAsItIs)
    {
        WindowDecorationWrapper wrapper(WindowDecorationWrapper::OptionAutoAttach);
        auto* guest = new QWidget(&wrapper);
        auto* title = wrapper.titleBar()->findChild<VqQtComponents::ElidingLabel*>(QStringLiteral("title"));
        ASSERT_TRUE(title);
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            guest->setWindowTitle(QString::fromUtf8(hostile) + " - Asset Editor");
            EXPECT_EQ(VqTest::ReadsAs(*title, title->text()).toStdString(), std::string(hostile) + " - Asset Editor");
            auto* tab = wrapper.titleBar()->findChild<QTabBar*>();
            ASSERT_TRUE(tab);
            EXPECT_EQ(VqTest::MnemonicShows(tab->tabText(0)).toStdString(), std::string(hostile) + " - Asset Editor") << "the docked form";
        }
    }

    // With a title bar, the stay-on-top flag and WA_DeleteOnClose given to the guest end up on the
    // wrapper. Without a bar the wrapper takes neither. The guest stops being a window in both
    // cases, because it is embedded as a child.
    TEST_F(WindowDecorationWrapperTest, StayOnTopAndCloseAttributesMoveToTheWrapperOnlyWithATitleBar)
    {
        for (const bool noTitleBar : { false, true })
        {
            WindowDecorationWrapper wrapper(noTitleBar ? WindowDecorationWrapper::OptionNoTitleBar : WindowDecorationWrapper::Options());
            auto* guest = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
            guest->setAttribute(Qt::WA_DeleteOnClose);
            wrapper.setGuest(guest);
            EXPECT_EQ(bool(wrapper.windowFlags() & Qt::WindowStaysOnTopHint), !noTitleBar);
            EXPECT_EQ(wrapper.testAttribute(Qt::WA_DeleteOnClose), !noTitleBar);
            EXPECT_FALSE(guest->isWindow());
        }
    }

    // Visibility runs from the guest to the wrapper here, the reverse of Qt's usual
    // parent-to-child order. The guest's own size is kept and the window grows around it: 240 by
    // 130 gives 242 by 130 + bar + 1.
    TEST_F(WindowDecorationWrapperTest, ShowingAndHidingTheGuestShowsAndHidesTheWindow)
    {
        WindowDecorationWrapper wrapper;
        auto* guest = new QWidget;
        guest->resize(240, 130);
        wrapper.setGuest(guest);
        guest->show();
        EXPECT_TRUE(wrapper.isVisible());
        EXPECT_EQ(wrapper.size(), QSize(242, 130 + barHeight() + 1));
        EXPECT_EQ(guest->pos(), QPoint(1, barHeight()));
        guest->hide();
        EXPECT_FALSE(wrapper.isVisible());
    }

    // Closing the wrapper sends the guest exactly one close request and passes its answer on as
    // the result of close(). After a refusal the window stays on screen.
    TEST_F(WindowDecorationWrapperTest, ClosingAsksTheGuestWhichDecides)
    {
        for (const bool accept : { true, false })
        {
            WindowDecorationWrapper wrapper;
            auto* guest = new ClosingGuest;
            guest->acceptClose = accept;
            wrapper.setGuest(guest);
            wrapper.show();
            EXPECT_EQ(wrapper.close(), accept);
            EXPECT_EQ(guest->closeRequests, 1);
            EXPECT_EQ(wrapper.isVisible(), !accept);
        }
    }

    // The wrapper lives on the heap because it deletes itself once its guest is destroyed. That
    // happens in two steps: guest and modality are cleared at once, so an empty modal window does
    // not go on blocking the others, while the object itself goes with a deferred delete.
    TEST_F(WindowDecorationWrapperTest, DestroyingTheGuestDeletesTheWrapper)
    {
        QPointer<WindowDecorationWrapper> wrapper = new WindowDecorationWrapper;
        auto* guest = new QWidget;
        wrapper->setGuest(guest);
        wrapper->setWindowModality(Qt::ApplicationModal);
        delete guest;
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(wrapper->guest(), nullptr);
        EXPECT_EQ(wrapper->windowModality(), Qt::NonModal);
        // Deferred deletes wait for the event loop, which is not running in the test body, so that
        // event type is flushed by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wrapper.isNull());
    }

    // The wrapper goes once its guest is gone: a widget offered in the meantime must not go with it.
    TEST_F(WindowDecorationWrapperTest, AWidgetOfferedAfterTheGuestDiedOutlivesTheWrapper)
    {
        QPointer<WindowDecorationWrapper> wrapper = new WindowDecorationWrapper(WindowDecorationWrapper::OptionAutoAttach);
        // The new widget attaches itself through its parent and dies in the same statement, which
        // leaves the wrapper without a guest and with its own deletion pending.
        delete new QWidget(wrapper);
        ASSERT_TRUE(wrapper);
        QPointer<QWidget> offered = new QWidget;
        // Accepting here would make the offered widget a child of the dying wrapper, and Qt
        // deletes children along with their parent.
        wrapper->setGuest(offered);
        EXPECT_EQ(wrapper->guest(), nullptr);
        EXPECT_EQ(offered->parentWidget(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wrapper.isNull());
        EXPECT_FALSE(offered.isNull());
        delete offered;
    }

    // Shared, a guest would drive two windows, and the first wrapper would go once the second took the guest down.
    TEST_F(WindowDecorationWrapperTest, AGuestOfAnotherWrapperIsRefused)
    {
        auto first = std::make_unique<WindowDecorationWrapper>();
        QPointer<WindowDecorationWrapper> second = new WindowDecorationWrapper;
        QPointer<QWidget> guest = new QWidget;
        first->setGuest(guest);
        second->setGuest(guest);
        EXPECT_EQ(second->guest(), nullptr);
        EXPECT_EQ(guest->parentWidget(), first.get());
        // Deleting the refused wrapper shows that the guest had not become its child. The guest is
        // still owned by the first wrapper, which deletes it at the end of the test.
        delete second.data();
        EXPECT_FALSE(guest.isNull());
        EXPECT_EQ(first->guest(), guest.data());
    }

    // A guest taken out of its wrapper is no longer followed: the wrapper neither shows for it nor keeps it from
    // taking another guest.
    TEST_F(WindowDecorationWrapperTest, AGuestTakenOutOfTheWrapperIsReleased)
    {
        WindowDecorationWrapper wrapper(WindowDecorationWrapper::OptionAutoAttach);
        // Held by a unique_ptr because the guest loses its owner as soon as its parent is set to
        // null below.
        auto guest = std::make_unique<QWidget>();
        wrapper.setGuest(guest.get());
        ASSERT_EQ(wrapper.guest(), guest.get());
        guest->setParent(nullptr);
        EXPECT_EQ(wrapper.guest(), nullptr);
        guest->resize(300, 200);
        guest->show();
        EXPECT_FALSE(wrapper.isVisible());
        guest.reset();
        // A followed guest would, on its death, have queued the deletion of the wrapper, which is
        // on the stack here. Flushing the queue brings that out before the next guest is attached.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* next = new QWidget(&wrapper);
        EXPECT_EQ(wrapper.guest(), next);
    }

    // The dragged edge goes to the cursor and the opposite edge stays put. The limits are the
    // guest's plus the decoration, so the width can range from 102 to 402.
    TEST_F(WindowDecorationWrapperTest, DraggingAnEdgeResizesWithinTheGuestsLimits)
    {
        WindowDecorationWrapper wrapper;
        auto* guest = new QWidget;
        guest->setMinimumSize(100, 60);
        guest->setMaximumSize(400, 300);
        guest->resize(198, 150 - barHeight() - 1);
        wrapper.setGuest(guest);
        guest->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wrapper));
        wrapper.setGeometry(100, 100, 200, 150);
        // The numbers below build on this exact geometry, so the test stops if the window did not
        // get it.
        ASSERT_EQ(wrapper.geometry(), QRect(100, 100, 200, 150));

        // The edge lands on the cursor without keeping the grab offset: with the cursor at x = 268
        // the last column is 268 and the width 269, not 270. The second drag would give 901 and is
        // held at 402.
        dragFrom(&wrapper, QPoint(198, 75), QPoint(268, 75));
        EXPECT_EQ(wrapper.width(), 269);
        dragFrom(&wrapper, QPoint(268, 75), QPoint(900, 75));
        EXPECT_EQ(wrapper.width(), 402);
        // Through the title bar: its top band belongs to the window's top edge.
        dragFrom(wrapper.titleBar(), QPoint(50, 1), QPoint(50, -30));
        // The cursor ends 30 pixels above the old top of 100, so the new top is 70. The bottom row
        // stays at 249, which makes the height 249 - 70 + 1 = 180.
        EXPECT_EQ(wrapper.height(), 180);
        EXPECT_EQ(wrapper.geometry().top(), 70);
        EXPECT_EQ(guest->geometry(), QRect(1, barHeight(), 400, 180 - barHeight() - 1));

        // A press inside is not a resize, and a later move resizes nothing.
        dragFrom(&wrapper, QPoint(150, 100), QPoint(10, 10));
        EXPECT_EQ(wrapper.size(), QSize(402, 180));
    }

    // Plain moves without a button are sent to a window of 200 by 150. Corners take the diagonal
    // cursors and edges the straight ones. The interior point comes last, so it also shows that
    // the wrapper's own cursor returns after the edges have replaced it.
    TEST_F(WindowDecorationWrapperTest, HoveringAnEdgeShowsTheResizeCursor)
    {
        WindowDecorationWrapper wrapper;
        wrapper.setGuest(new QWidget);
        wrapper.resize(200, 150);
        wrapper.setCursor(Qt::PointingHandCursor);
        struct Case
        {
            QPoint position;
            Qt::CursorShape shape;
        };
        const Case cases[] = {
            { QPoint(1, 1), Qt::SizeFDiagCursor },      { QPoint(198, 1), Qt::SizeBDiagCursor },
            { QPoint(1, 148), Qt::SizeBDiagCursor },    { QPoint(198, 148), Qt::SizeFDiagCursor },
            { QPoint(100, 1), Qt::SizeVerCursor },      { QPoint(1, 70), Qt::SizeHorCursor },
            { QPoint(100, 70), Qt::PointingHandCursor },
        };
        for (const Case& c : cases)
        {
            QMouseEvent move(QEvent::MouseMove, c.position, wrapper.mapToGlobal(c.position), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&wrapper, &move);
            EXPECT_EQ(wrapper.cursor().shape(), c.shape) << c.position.x() << "," << c.position.y();
        }
    }

    // Three wrappers take turns on one key: the first stores a normal geometry, the second
    // restores it and leaves a maximized state behind, and the third must come up maximized.
    // Hiding is what triggers the save, through the guest in the first case and on the wrapper
    // itself in the second.
    TEST_F(WindowDecorationWrapperTest, GeometryIsSavedAndRestoredIncludingTheMaximizedState)
    {
        auto settings = makeSettings();
        {
            WindowDecorationWrapper wrapper;
            auto* guest = new QWidget;
            guest->resize(318, 240 - barHeight() - 1);
            wrapper.setGuest(guest);
            wrapper.enableSaveRestoreGeometry(settings.get(), "window", false);
            guest->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&wrapper));
            wrapper.setGeometry(120, 90, 320, 240);
            guest->hide();
        }
        ASSERT_TRUE(settings->contains("window"));
        {
            WindowDecorationWrapper wrapper;
            wrapper.setGuest(new QWidget);
            wrapper.enableSaveRestoreGeometry(settings.get(), "window", false);
            ASSERT_TRUE(wrapper.restoreGeometryFromSettings());
            EXPECT_TRUE(wrapper.isVisible());
            EXPECT_EQ(wrapper.geometry(), QRect(120, 90, 320, 240));
            EXPECT_EQ(wrapper.guest()->geometry(), QRect(1, barHeight(), 318, 240 - barHeight() - 1));
            wrapper.showMaximized();
            wrapper.hide();
        }
        WindowDecorationWrapper wrapper;
        wrapper.setGuest(new QWidget);
        wrapper.enableSaveRestoreGeometry(settings.get(), "window", false);
        ASSERT_TRUE(wrapper.restoreGeometryFromSettings());
        EXPECT_TRUE(wrapper.isMaximized());
        EXPECT_EQ(wrapper.geometry(), QApplication::desktop()->availableGeometry(&wrapper));
    }

    TEST_F(WindowDecorationWrapperTest, UnusableStoredGeometryIsRefusedAndTheWindowIsCentred)
    {
        QByteArray foreign;
        {
            QWidget other;
            other.resize(50, 50);
            foreign = other.saveGeometry();
            // Changes the first byte of the magic number that saveGeometry puts at the front, so
            // the value keeps its length but is no longer recognised by Qt.
            foreign[0] = char(0x7f);
        }
        // A well-formed value whose frame reaches past the coordinates a widget can have.
        QByteArray overflowing;
        {
            QWidget other;
            other.setGeometry(10, 10, 50, 50);
            overflowing = other.saveGeometry();
            QDataStream patch(&overflowing, QIODevice::WriteOnly);
            patch.setVersion(QDataStream::Qt_4_0);
            // Eight bytes skip the 4-byte magic number and two 2-byte version fields, and the
            // frame rectangle follows. Writing in place leaves the rest of the value intact.
            patch.device()->seek(8);
            // From top to bottom this rectangle spans 2130707075 + 2147483007 + 1 = 4278190083
            // rows, more than an int can hold, so computing its height would overflow.
            patch << QRect(QPoint(0, -2147483007), QPoint(40, 2130707075));
        }
        const QVariant values[] = { QVariant(), QVariant(QByteArray("abc")), QVariant(QByteArray(64, 'x')), QVariant(foreign),
                                    QVariant(overflowing) };
        for (const QVariant& value : values)
        {
            auto settings = makeSettings();
            // The rounds share one ini file, so what the previous round left is removed first. The
            // invalid QVariant then stands for a key that is not there at all.
            settings->remove("window");
            if (value.isValid())
            {
                settings->setValue("window", value);
            }
            WindowDecorationWrapper wrapper;
            wrapper.setGuest(new QWidget);
            wrapper.resize(200, 100);
            wrapper.enableSaveRestoreGeometry(settings.get(), "window", false);
            // A refused restore reports false, and showFromSettings still has to bring the window
            // up, centred in the available area at the size it already has.
            EXPECT_FALSE(wrapper.restoreGeometryFromSettings());
            wrapper.showFromSettings();
            EXPECT_TRUE(wrapper.isVisible());
            const QRect available = QApplication::desktop()->availableGeometry(&wrapper);
            EXPECT_EQ(wrapper.geometry(), QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, wrapper.size(), available));
            EXPECT_NE(wrapper.geometry().topLeft(), QPoint(0, 0));
        }
    }

    // With the last argument true, the first show queues a restore for the event loop. Until that
    // has run, the window's current geometry is not yet the user's, so state changes must not save
    // it over the stored value.
    TEST_F(WindowDecorationWrapperTest, AutoRestoreOnShowKeepsTheStoredValueUntilItHasRun)
    {
        auto settings = makeSettings();
        {
            QWidget saved;
            saved.setGeometry(150, 110, 260, 180);
            settings->setValue("window", saved.saveGeometry());
        }
        const QByteArray stored = settings->value("window").toByteArray();
        WindowDecorationWrapper wrapper;
        wrapper.setGuest(new QWidget);
        wrapper.enableSaveRestoreGeometry(settings.get(), "window", true);
        // Differs from the stored rectangle on purpose, so a save made too early would change the
        // stored bytes.
        wrapper.setGeometry(10, 10, 400, 400);
        wrapper.show();
        wrapper.setWindowState(Qt::WindowMinimized);
        wrapper.setWindowState(Qt::WindowNoState);
        EXPECT_EQ(settings->value("window").toByteArray(), stored);
        QCoreApplication::processEvents();
        EXPECT_EQ(wrapper.geometry(), QRect(150, 110, 260, 180));
        wrapper.hide();
        EXPECT_NE(settings->value("window").toByteArray(), stored);
    }

    TEST_F(WindowDecorationWrapperTest, AWindowClosedBeforeItsDeferredRestoreStaysClosed)
    {
        auto settings = makeSettings();
        {
            QWidget saved;
            saved.setGeometry(150, 110, 260, 180);
            settings->setValue("window", saved.saveGeometry());
        }
        WindowDecorationWrapper wrapper;
        wrapper.setGuest(new QWidget);
        wrapper.enableSaveRestoreGeometry(settings.get(), "window", true);
        wrapper.show();
        // The restore queued by show() is still pending here. Running it later must not bring the
        // closed window back.
        ASSERT_TRUE(wrapper.close());
        ASSERT_FALSE(wrapper.isVisible());
        QCoreApplication::processEvents();
        EXPECT_FALSE(wrapper.isVisible());
        // Shown again, the window takes its stored place at once and saves where it is from then on.
        wrapper.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(wrapper.geometry(), QRect(150, 110, 260, 180));
        // Moved by 20 and 10 from the restored place, so the next wrapper can tell a fresh save
        // from the old stored value.
        wrapper.setGeometry(170, 120, 260, 180);
        wrapper.hide();
        WindowDecorationWrapper next;
        next.setGuest(new QWidget);
        next.enableSaveRestoreGeometry(settings.get(), "window", false);
        ASSERT_TRUE(next.restoreGeometryFromSettings());
        EXPECT_EQ(next.geometry(), QRect(170, 120, 260, 180));
    }

    // The first call leaves saving off, so the second one is still free to enable it. From then on
    // store and key are settled and the third call is ignored. Both settings objects use the same
    // file, so looking for the second key through one of them would reveal a write through either.
    TEST_F(WindowDecorationWrapperTest, SecondEnableOrAnEmptyKeyChangesNothing)
    {
        auto settings = makeSettings();
        WindowDecorationWrapper wrapper;
        wrapper.enableSaveRestoreGeometry(settings.get(), "", false);
        EXPECT_FALSE(wrapper.saveRestoreGeometryEnabled());
        wrapper.enableSaveRestoreGeometry(settings.get(), "first", false);
        auto other = makeSettings();
        wrapper.enableSaveRestoreGeometry(other.get(), "second", false);
        wrapper.saveGeometryToSettings();
        EXPECT_TRUE(settings->contains("first"));
        EXPECT_FALSE(settings->contains("second"));
    }

    // The wrapper does not own the store and has to notice its deletion. Showing, hiding and
    // destroying the wrapper afterwards must all get by without it, and a newly opened settings
    // object confirms that the file holds no such key.
    TEST_F(WindowDecorationWrapperTest, AStoreDeletedFirstEndsSavingAndRestoring)
    {
        auto settings = makeSettings();
        auto wrapper = std::make_unique<WindowDecorationWrapper>();
        wrapper->setGuest(new QWidget);
        wrapper->enableSaveRestoreGeometry(settings.get(), "window", false);
        settings.reset();
        EXPECT_FALSE(wrapper->saveRestoreGeometryEnabled());
        EXPECT_FALSE(wrapper->restoreGeometryFromSettings());
        wrapper->show();
        wrapper->hide();
        wrapper.reset();
        EXPECT_FALSE(makeSettings()->contains("window")) << "nothing was written once the store was gone";
    }

    TEST_F(WindowDecorationWrapperTest, GuestPixelsLieInsideTheFrameBelowTheTitleBar)
    {
        WindowDecorationWrapper wrapper;
        auto* guest = new QWidget;
        // A child widget normally lets its parent's background show through. Filling its own makes
        // the red area match the guest's rectangle exactly.
        guest->setAutoFillBackground(true);
        QPalette palette = guest->palette();
        palette.setColor(QPalette::Window, Qt::red);
        guest->setPalette(palette);
        guest->resize(118, 90 - barHeight() - 1);
        wrapper.setGuest(guest);
        guest->show();
        ASSERT_EQ(wrapper.size(), QSize(120, 90));
        const QImage image = wrapper.grab().toImage();
        // In the 120 by 90 window the guest covers columns 1 to 118 and rows from the bar height
        // to 88. The first two probes are its opposite corners, and the other three lie just
        // outside: the left frame, the bottom right corner and the last row of the bar.
        EXPECT_EQ(image.pixelColor(1, barHeight()), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(118, 88), QColor(Qt::red));
        EXPECT_NE(image.pixelColor(0, barHeight()), QColor(Qt::red));
        EXPECT_NE(image.pixelColor(119, 89), QColor(Qt::red));
        EXPECT_NE(image.pixelColor(60, barHeight() - 1), QColor(Qt::red));
    }
} // namespace
