
/*
 * Checks the dock widget's title bar set-up, floating state, mouse presses, closing and frame
 * painting. Docks are tested alone or inside a main window, which counts as fancy once
 * SetFancyDockingOwner has been called on it. Several tests run the same steps with and without
 * that call, so that the plain window shows what standard docking does. Two small subclasses help:
 * one counts the presses that arrive, the other lets content veto a close.
 */
#include <VqQtComponents/Components/Docking/DockMainWindow.h>
#include <VqQtComponents/Components/Docking/StyledDockWidget.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>

#include <Editor/EditorTestHost.h>

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::DockBarButton;
    using VqQtComponents::DockMainWindow;
    using VqQtComponents::StyledDockWidget;
    using VqQtComponents::TitleBar;
    using Buttons = QList<DockBarButton::WindowDecorationButton>;

    // Counts the presses that reach the standard dock handling.
    class CountingDock : public StyledDockWidget
    {
    public:
        using StyledDockWidget::StyledDockWidget;
        int presses = 0;

    protected:
        // Counts on delivery. A press that is taken before the dock receives it leaves the count
        // unchanged, which is how the test tells the two kinds of window apart.
        void mousePressEvent(QMouseEvent* event) override
        {
            ++presses;
            StyledDockWidget::mousePressEvent(event);
        }
    };

    // A content widget that may refuse to close.
    class Content : public QLabel
    {
    public:
        bool refuse = false;

    protected:
        // An ignored close event makes QWidget::close() return false and keeps the widget open.
        void closeEvent(QCloseEvent* event) override { refuse ? event->ignore() : event->accept(); }
    };

    class StyledDockWidgetTest : public VqTest::EditorTest
    {
    protected:
        // Carries out deletions still pending from the test, so that none of them runs during a
        // later one.
        void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    };

    TEST_F(StyledDockWidgetTest, EveryConstructorSkipsTheOverdrawAndInstallsATitleBar)
    {
        StyledDockWidget named("One");
        StyledDockWidget flagged("Two", false);
        StyledDockWidget plain;
        for (StyledDockWidget* dock : { &named, &flagged, &plain })
        {
            EXPECT_TRUE(dock->skipTitleBarOverdraw());
            EXPECT_FALSE(dock->doesTitleBarOverdraw());
            // An assertion that stops the test, because the lines below dereference the title bar.
            ASSERT_NE(dock->customTitleBar(), nullptr);
            EXPECT_TRUE(dock->customTitleBar()->tearEnabled());
            EXPECT_FALSE(dock->customTitleBar()->drawSideBorders());
        }
        EXPECT_EQ(named.windowTitle(), "One");
    }

    TEST_F(StyledDockWidgetTest, ARecreatedTitleBarForwardsUndockAndTitles)
    {
        StyledDockWidget dock("Dock");
        QPointer<TitleBar> first = dock.customTitleBar();
        dock.createCustomTitleBar();
        dock.createCustomTitleBar();
        // A replaced title bar may stay a child of the dock until its deferred deletion runs. Of
        // the three made here, one by the constructor and two by the calls, just the last may be
        // left to count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(dock.findChildren<TitleBar*>().size(), 1);

        TitleBar* current = dock.customTitleBar();
        QSignalSpy undock(&dock, &StyledDockWidget::undock);
        Q_EMIT current->undockAction();
        // Exactly one: a bar made by a later call must be connected like the first, and not twice.
        EXPECT_EQ(undock.count(), 1);
        dock.setWindowTitle("Renamed");
        EXPECT_EQ(current->windowTitleOverride(), "Renamed");
        EXPECT_EQ(current->title(), "Renamed");
    }

    TEST_F(StyledDockWidgetTest, FloatingInAFancyDockingWindowSwitchesTheTitleBar)
    {
        struct Case
        {
            bool fancy;
        };
        for (const Case c : { Case{ true }, Case{ false } })
        {
            DockMainWindow mainWindow;
            if (c.fancy)
            {
                // Set before the dock is created and floated, so the dock finds a fancy window
                // from the start.
                mainWindow.SetFancyDockingOwner(&mainWindow);
            }
            auto* dock = new StyledDockWidget("Dock", &mainWindow);
            mainWindow.addDockWidget(Qt::LeftDockWidgetArea, dock);
            mainWindow.show();
            TitleBar* titleBar = dock->customTitleBar();

            dock->setFloating(true);
            EXPECT_EQ(titleBar->canDragWindow(), c.fancy);
            EXPECT_EQ(titleBar->drawSimple(), c.fancy);
            // In a fancy window, floating gives the title bar two buttons, makes it drag the
            // window and draws it in the simple style. In a plain window none of this changes.
            EXPECT_EQ(titleBar->buttons(), c.fancy ? Buttons({ DockBarButton::MaximizeButton, DockBarButton::CloseButton }) : Buttons());

            dock->setFloating(false);
            EXPECT_FALSE(titleBar->canDragWindow());
            EXPECT_FALSE(titleBar->drawSimple());
            // Docking again switches off dragging and the simple style but keeps the buttons, so a
            // bar that has floated in a fancy window still has 2.
            EXPECT_EQ(titleBar->numButtons(), c.fancy ? 2 : 0);
        }
    }

    TEST_F(StyledDockWidgetTest, PressesGoToTheDockingManagerOnlyInFancyWindows)
    {
        for (bool fancy : { true, false })
        {
            DockMainWindow mainWindow;
            if (fancy)
            {
                mainWindow.SetFancyDockingOwner(&mainWindow);
            }
            auto* dock = new CountingDock("Dock", &mainWindow);
            mainWindow.addDockWidget(Qt::LeftDockWidgetArea, dock);
            mainWindow.resize(300, 300);
            // The dock gets its height from the main window's layout, so the window is sized and
            // shown before the point to press is worked out from that height.
            mainWindow.show();
            // Five pixels above the bottom edge, well away from the title bar at the top, so the
            // press concerns the dock itself.
            QTest::mousePress(dock, Qt::LeftButton, {}, QPoint(5, dock->height() - 5));
            QTest::mouseRelease(dock, Qt::LeftButton, {}, QPoint(5, dock->height() - 5));
            EXPECT_EQ(dock->presses, fancy ? 0 : 1) << fancy;
        }
    }

    // Walks one dock through three states: with a visible sibling it is not single, with the
    // sibling hidden it is, and with a central widget beside it it is not again. Hiding is enough;
    // the sibling need not be removed.
    TEST_F(StyledDockWidgetTest, SingleFloatingChildIsTheOnlyVisibleDockOfAFloatingContainer)
    {
        StyledDockWidget container("Container");
        auto* inner = new DockMainWindow(&container);
        inner->SetFancyDockingOwner(inner);
        container.setWidget(inner);
        auto* first = new StyledDockWidget("First", inner);
        auto* second = new StyledDockWidget("Second", inner);
        inner->addDockWidget(Qt::LeftDockWidgetArea, first);
        inner->addDockWidget(Qt::LeftDockWidgetArea, second);
        container.setFloating(true);
        container.show();
        // The main window shows its docks once its layout has run.
        QCoreApplication::processEvents();

        EXPECT_FALSE(first->isSingleFloatingChild());
        second->hide();
        EXPECT_TRUE(first->isSingleFloatingChild());
        inner->setCentralWidget(new QLabel("centre"));
        EXPECT_FALSE(first->isSingleFloatingChild());
    }

    TEST_F(StyledDockWidgetTest, ContentMayRefuseToClose)
    {
        StyledDockWidget dock("Dock");
        auto* content = new Content;
        dock.setWidget(content);
        dock.show();
        QSignalSpy aboutToClose(&dock, &StyledDockWidget::aboutToClose);

        content->refuse = true;
        EXPECT_FALSE(dock.close());
        EXPECT_TRUE(dock.isVisible());
        // The content is asked before the signal goes out, so a refused close announces nothing.
        // Listeners may take the signal to mean that the close goes ahead.
        EXPECT_EQ(aboutToClose.count(), 0);

        content->refuse = false;
        EXPECT_TRUE(dock.close());
        EXPECT_FALSE(dock.isVisible());
        EXPECT_EQ(aboutToClose.count(), 1);
    }

    // A panel manager may drop the panel, or the window that holds it, when told it closes.
    TEST_F(StyledDockWidgetTest, AnAboutToCloseListenerMayDeleteTheDockOrItsParent)
    {
        for (const bool deleteParent : { false, true })
        {
            SCOPED_TRACE(deleteParent ? "parent" : "dock");
            QPointer<QWidget> parent = new QWidget;
            QPointer<StyledDockWidget> dock = new StyledDockWidget("Dock", parent);
            parent->show();
            int announced = 0;
            QObject::connect(dock, &StyledDockWidget::aboutToClose,
                             [&]
                             {
                                 ++announced;
                                 // Deleting the parent deletes the dock as its child, so the dock
                                 // is gone in both cases. This is the last statement because
                                 // nothing of the sender may be used after it.
                                 delete (deleteParent ? static_cast<QWidget*>(parent) : dock.data());
                             });
            EXPECT_TRUE(dock->close());
            EXPECT_EQ(announced, 1);
            EXPECT_TRUE(dock.isNull());
            EXPECT_EQ(parent.isNull(), deleteParent);
            // Does nothing when the listener has already deleted the parent, as the QPointer is
            // then null.
            delete parent;
        }
    }

    // On a 20 by 10 image the side lines run down columns 0 and 19 from row 1, and the bottom line
    // lies in row 9. Row 0 stays white even when a top line is asked for: that line goes in row 1.
    TEST_F(StyledDockWidgetTest, FrameLinesStartBelowTheTop)
    {
        for (bool drawTop : { false, true })
        {
            QImage image(20, 10, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            StyledDockWidget::drawFrame(painter, image.rect(), drawTop);
            // The painter has to finish before the image's pixels are read.
            painter.end();
            const QColor line(33, 34, 35);
            EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
            EXPECT_EQ(image.pixelColor(19, 0), QColor(Qt::white));
            EXPECT_EQ(image.pixelColor(0, 1), line);
            EXPECT_EQ(image.pixelColor(19, 5), line);
            EXPECT_EQ(image.pixelColor(10, 9), line);
            EXPECT_EQ(image.pixelColor(10, 1), drawTop ? line : QColor(Qt::white));
            EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::white));
        }
    }
} // namespace
