/*
 * Drives an eyedropper over a window of known colour and checks what it reports, how large it is
 * and when it stops taking the application's input. Showing the eyedropper starts a pick and
 * reports the colour under the cursor; mouse and key events are then sent to other widgets and
 * reach it through its application-wide filter, until Return or a button release selects a colour,
 * or Escape, hiding or closing ends the pick without one. The fixture's window, cursor position
 * and zoom are shared by the tests, so the numbers expected in them follow from its set-up. Signal
 * handlers that release, reshow or delete the eyedropper are run through a callback matrix.
 */
#include <VqQtComponents/Components/Utilities/ScreenGrabber.h>
#include <VqQtComponents/Components/Widgets/Eyedropper.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Tests/Support/CallbackMatrix.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

namespace
{
    using VqQtComponents::Eyedropper;

    // A window of one colour under the cursor, as the screen the eyedropper samples.
    class EyedropperTest : public VqTest::EditorTest
    {
    protected:
        // A failed assertion here skips the test body, but TearDown still runs.
        void SetUp() override
        {
            m_target.setGeometry(100, 100, 120, 120);
            // Fills the widget with its palette's Window colour, the role that paintTarget
            // changes.
            m_target.setAutoFillBackground(true);
            paintTarget(QColor(40, 160, 90));
            ASSERT_TRUE(VqTest::ShowExposed(m_target));
            // The target covers 100 to 219 on both axes, so (160, 160) lies well inside it and a
            // sample of a few pixels around the cursor sees one colour only.
            QCursor::setPos(160, 160);
            // Two pixels of context on each side of the centre make a sample of 2 * 2 + 1 = 5
            // pixels across, and a zoom of 10 makes the magnifier 50 pixels across.
            m_eyedropper.setContextAndZoom(2, 10);
        }

        // An assertion that returns early can leave a pick running; ending it here keeps its
        // application-wide filter from outlasting the test body.
        void TearDown() override { m_eyedropper.release(false); }

        void paintTarget(const QColor& color)
        {
            QPalette palette = m_target.palette();
            palette.setColor(QPalette::Window, color);
            m_target.setPalette(palette);
            // Paints at once, where update() would wait for the event loop: a sample taken
            // straight after this call must find the new colour.
            m_target.repaint();
        }

        QWidget m_target;
        // No parent, so the fixture alone owns it; declared after the target, it is destroyed
        // before it.
        Eyedropper m_eyedropper{ nullptr, nullptr };
    };

    TEST_F(EyedropperTest, ConfigurationSizesTheMagnifier)
    {
        const Eyedropper::Config defaults = Eyedropper::defaultConfig();
        EXPECT_EQ(defaults.contextSizeInPixels, 15);
        EXPECT_EQ(defaults.zoomFactor, 8);
        Eyedropper plain(nullptr, nullptr);
        // Polishing applies the configuration to an eyedropper and returns true; for another kind
        // of widget, such as the plain target below, it returns false.
        ASSERT_TRUE(Eyedropper::polish(nullptr, &plain, defaults));
        // 15 pixels of context give 2 * 15 + 1 = 31 pixels across, and 31 * 8 = 248.
        EXPECT_EQ(plain.size(), QSize(248, 248));
        EXPECT_FALSE(Eyedropper::polish(nullptr, &m_target, defaults));

        VqTest::TempFolder folder("vq-eyedropper-");
        const std::string path = (folder.Path() / "EyedropperConfig.ini").string();
        // The unnamed stream is destroyed at the end of this statement, which closes the file and
        // writes it out before the settings read it.
        std::ofstream(path) << "ContextSizeInPixels=2\nZoomFactor=ten\n";
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        const Eyedropper::Config read = Eyedropper::loadConfig(settings);
        EXPECT_EQ(read.contextSizeInPixels, 2);
        // Text that is no number reads as 0, not as the default of 8.
        EXPECT_EQ(read.zoomFactor, 0);
    }

    TEST_F(EyedropperTest, OutOfRangeConfigurationKeepsTheMagnifierBounded)
    {
        // A style file may hold any number: negative, or large enough to wrap the sizes or to ask for
        // a sample and a window of gigabytes.
        struct Case
        {
            int context;
            int zoom;
            QSize expected;
        };
        // A context below 0 counts as 0, leaving the centre pixel alone: 1 * 10. A large one stops
        // at 64, giving 2 * 64 + 1 = 129 pixels. The zoom is held between 0 and 16. Unbounded, a
        // context of 1 << 30 would overflow an int as soon as it was doubled.
        const Case cases[] = {
            { -3, 10, QSize(10, 10) },
            { 20000, 8, QSize(129 * 8, 129 * 8) },
            { 1 << 30, 8, QSize(129 * 8, 129 * 8) },
            { 15, 1 << 28, QSize(31 * 16, 31 * 16) },
            { 15, -4, QSize(0, 0) },
        };
        for (const Case& c : cases)
        {
            Eyedropper eyedropper(nullptr, nullptr);
            ASSERT_TRUE(Eyedropper::polish(nullptr, &eyedropper, Eyedropper::Config{ c.context, c.zoom }));
            EXPECT_EQ(eyedropper.size(), c.expected) << c.context << " " << c.zoom;
            // The minimum size must be bounded like the size itself, or it would force the widget
            // larger.
            EXPECT_EQ(eyedropper.minimumSize(), c.expected) << c.context << " " << c.zoom;
        }
    }

    TEST_F(EyedropperTest, ReturnSelectsTheHoveredColourAndEscapeSelectsNothing)
    {
        QSignalSpy hovered(&m_eyedropper, &Eyedropper::colorHovered);
        QSignalSpy selected(&m_eyedropper, &Eyedropper::colorSelected);
        m_eyedropper.show();
        // The hover comes from showing alone; no mouse event has been sent.
        ASSERT_GE(hovered.count(), 1);
        EXPECT_EQ(hovered.last().at(0).value<QColor>(), QColor(40, 160, 90));
        // The 50 pixel square is centred on the cursor: 160 - 25 = 135.
        EXPECT_EQ(m_eyedropper.geometry(), QRect(135, 135, 50, 50));

        // The key goes to the target, not to the eyedropper, which sees it through its filter on
        // the application.
        QTest::keyClick(&m_target, Qt::Key_Escape);
        EXPECT_FALSE(m_eyedropper.isVisible());
        EXPECT_EQ(selected.count(), 0);

        m_eyedropper.show();
        QTest::keyClick(&m_target, Qt::Key_Return);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.at(0).at(0).value<QColor>(), QColor(40, 160, 90));
        EXPECT_FALSE(m_eyedropper.isVisible());
        // Hidden, it no longer takes the application's keys.
        QTest::keyClick(&m_target, Qt::Key_Return);
        EXPECT_EQ(selected.count(), 1);
    }

    TEST_F(EyedropperTest, ReleasingTheButtonSelectsTheColourAtTheReleasePosition)
    {
        m_eyedropper.show();
        // Repainted after the eyedropper was shown, so the green sampled at that moment is out of
        // date and the release has to sample again.
        paintTarget(QColor(200, 30, 30));
        // Attached after the show, so the first hover is not counted and the one expected below
        // belongs to the release.
        QSignalSpy hovered(&m_eyedropper, &Eyedropper::colorHovered);
        QSignalSpy selected(&m_eyedropper, &Eyedropper::colorSelected);
        QCursor::setPos(130, 130);
        // The local point is the global one less the target's corner: 130 - 100 = 30. The button
        // list is empty because it describes the state after the release.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 30), QPointF(130, 130), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&m_target, &release);
        ASSERT_EQ(hovered.count(), 1);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(hovered.at(0).at(0).value<QColor>(), QColor(200, 30, 30));
        EXPECT_EQ(selected.at(0).at(0).value<QColor>(), QColor(200, 30, 30));
        EXPECT_FALSE(m_eyedropper.isVisible());
    }

    TEST_F(EyedropperTest, CentreFrameAndLabelContrastWithTheSampledColour)
    {
        struct Case
        {
            QColor sampled;
            QColor frame;
        };
        const Case cases[] = { { Qt::white, Qt::black }, { Qt::black, Qt::white } };
        m_eyedropper.setContextAndZoom(15, 8);
        for (const Case& c : cases)
        {
            // The colour has to be in place before the show, which takes the sample that is drawn.
            paintTarget(c.sampled);
            m_eyedropper.show();
            const QImage image = m_eyedropper.grab().toImage();
            m_eyedropper.release(false);
            // Also requires a device pixel ratio of 1, since grab() scales its pixmap by that
            // ratio; the pixel positions below depend on it.
            ASSERT_EQ(image.size(), QSize(248, 248));
            // The centre pixel's frame spans (120, 120) to (128, 128); inside it the sample shows.
            EXPECT_EQ(image.pixelColor(120, 124), c.frame);
            // The centre is sample pixel 15, which starts at 15 * 8 = 120; (124, 124) is its
            // middle, clear of the frame's lines.
            EXPECT_EQ(image.pixelColor(124, 124), c.sampled);
            // The label box starts just below the centre pixel, in the frame colour.
            const int j = QFontMetrics(m_eyedropper.font()).boundingRect("R:0 G:0 B:0 A:255 #000000").height() + 5;
            // Subtracting the halved height rounds an odd one up. With a text height of 15, j is
            // 20 and the row tested is 124 + 20 - 10 + 2 = 136, below the centre pixel's end at
            // 128.
            EXPECT_EQ(image.pixelColor(124, 124 + j - j / 2 + 2), c.frame);
            // A sampled pixel away from the centre, inside the magnifier's ring.
            EXPECT_EQ(image.pixelColor(84, 84), c.sampled);
        }
    }

    TEST_F(EyedropperTest, SamplesAreSquareAndEmptyOffTheScreens)
    {
        VqQtComponents::ScreenGrabber grabber(QSize(5, 5), nullptr);
        const QImage inside = grabber.grab(QPoint(160, 160));
        ASSERT_EQ(inside.size(), QSize(5, 5));
        EXPECT_EQ(inside.pixelColor(2, 2), QColor(40, 160, 90));
        // A square that touches no screen yields a null image rather than a blank one of the usual
        // size.
        EXPECT_TRUE(grabber.grab(QPoint(-50000, -50000)).isNull());

        // At the screen's corner the part on the screen keeps its place in the square.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The target is 120 pixels wide and high, so from here it reaches past the screen's corner
        // and covers all of the sample that is on the screen.
        m_target.move(screen.bottomRight() - QPoint(60, 60));
        QApplication::processEvents();
        // QRect::bottomRight() is the last pixel inside the rectangle, so the sample's centre (2,
        // 2) is still on the screen while (4, 4) lies two pixels beyond it and stays transparent.
        const QImage corner = grabber.grab(screen.bottomRight());
        ASSERT_EQ(corner.size(), QSize(5, 5));
        EXPECT_EQ(corner.pixelColor(2, 2), QColor(40, 160, 90));
        EXPECT_EQ(corner.pixelColor(4, 4).alpha(), 0);
    }

    TEST_F(EyedropperTest, HiddenOtherwiseThanByAPickItGivesTheApplicationItsInputBack)
    {
        // Code hiding or closing the magnifier ends the pick as Escape does: the application-wide filter
        // must not go on taking every key and mouse move, nor pick a colour unseen.
        QLineEdit field;
        field.setGeometry(300, 300, 120, 24);
        ASSERT_TRUE(VqTest::ShowActive(field));
        QWidget window;
        window.setGeometry(100, 400, 80, 80);
        ASSERT_TRUE(VqTest::ShowExposed(window));
        struct Case
        {
            const char* name;
            std::function<void(Eyedropper&)> end;
        };
        const Case cases[] = {
            { "hidden", [](Eyedropper& e) { e.hide(); } },
            { "closed", [](Eyedropper& e) { e.close(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(VqTest::ShowExposed(window));
            // Declared after its parent window, so it is destroyed first and the parent never
            // tries to delete an object on the stack.
            Eyedropper eyedropper(&window, nullptr);
            eyedropper.setContextAndZoom(2, 10);
            QSignalSpy selected(&eyedropper, &Eyedropper::colorSelected);
            eyedropper.show();
            c.end(eyedropper);
            EXPECT_FALSE(eyedropper.isVisible());
            field.clear();
            QTest::keyClicks(&field, "ab");
            QTest::keyClick(&field, Qt::Key_Return);
            // Both letters arriving shows that the filter let the keys through; the empty spy
            // below shows that Return picked nothing.
            EXPECT_EQ(field.text(), QStringLiteral("ab"));
            EXPECT_EQ(selected.count(), 0);

            // Shown again, it picks as before.
            eyedropper.show();
            QTest::keyClick(&field, Qt::Key_Return);
            EXPECT_EQ(selected.count(), 1);
            EXPECT_FALSE(eyedropper.isVisible());
        }
    }

    //! The callback matrix's eyedropper, zoomed over the test's target, and its handler of one of its signals.
    template<class Signal>
    void MakeAndSubscribe(VqTest::CallbackCalls<Eyedropper>& calls, Signal signal)
    {
        calls.make = []
        {
            auto eyedropper = std::make_unique<Eyedropper>(nullptr, nullptr);
            eyedropper->setContextAndZoom(2, 10);
            return eyedropper;
        };
        calls.subscribe = [signal](Eyedropper& eyedropper, std::function<void()> callback) -> VqTest::CallbackCalls<Eyedropper>::Token
        {
            // The connection lives as long as this object, which the returned token owns: dropping
            // the token disconnects the handler. It is not a child of the eyedropper, so a handler
            // may delete the eyedropper and leave the token valid.
            auto* context = new QObject;
            // The inner lambda takes no arguments, so the colour that the signal carries is
            // dropped and one callback type suits both signals.
            QObject::connect(&eyedropper, signal, context, [callback] { callback(); });
            return std::shared_ptr<QObject>(context);
        };
    }

    TEST_F(EyedropperTest, ASelectionHandlerMayPickAgainReleaseOrDeleteTheEyedropper)
    {
        for (const bool byMouse : { false, true })
        {
            SCOPED_TRACE(byMouse ? "a release of the button" : "Return");
            VqTest::CallbackCalls<Eyedropper> calls;
            MakeAndSubscribe(calls, &Eyedropper::colorSelected);
            calls.trigger = [this, byMouse](Eyedropper& eyedropper)
            {
                eyedropper.show();
                if (!byMouse)
                {
                    QTest::keyClick(&m_target, Qt::Key_Return);
                    return;
                }
                // Sent at the cursor's position, (160, 160), which is (60, 60) within the target.
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(60, 60), QPointF(160, 160), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&m_target, &release);
            };
            calls.ask = [](Eyedropper& eyedropper) { (void)eyedropper.isVisible(); };
            calls.clear = [](Eyedropper& eyedropper) { eyedropper.release(false); };
            VqTest::RunCallbackMatrix(calls);
        }

        // A hover handler may delete it too: the move that reported the colour touches it no more.
        auto eyedropper = std::make_unique<Eyedropper>(nullptr, nullptr);
        eyedropper->setContextAndZoom(2, 10);
        eyedropper->show();
        // Connected after the show, so the first hover does not delete the eyedropper; the move
        // sent below does, while its signal is still being emitted.
        QObject::connect(eyedropper.get(), &Eyedropper::colorHovered, eyedropper.get(), [&eyedropper] { eyedropper.reset(); });
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(150, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&m_target, &move);
        EXPECT_EQ(eyedropper, nullptr);
        // With the eyedropper gone, a further key must not reach a filter that belonged to it.
        QTest::keyClick(&m_target, Qt::Key_Escape);
    }

    TEST_F(EyedropperTest, AHoverHandlerMayDoAnythingWithTheEyedropperAsItIsShown)
    {
        // Shown, the eyedropper reports the colour under the cursor at once; the handler of that first hover may
        // show it again, ask it, release it or delete it.
        VqTest::CallbackCalls<Eyedropper> calls;
        MakeAndSubscribe(calls, &Eyedropper::colorHovered);
        calls.trigger = [](Eyedropper& eyedropper)
        {
            // A widget already visible gets no new show event, so the running pick is ended first
            // and the show that follows reports a colour again.
            eyedropper.release(false);
            eyedropper.show();
        };
        calls.ask = [](Eyedropper& eyedropper) { (void)eyedropper.isVisible(); };
        calls.clear = [](Eyedropper& eyedropper) { eyedropper.release(false); };
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
namespace
{
    // The pick takes the application's keys: those bound to shortcuts too, which Qt would otherwise hand to
    // the windows below (an undo of the picker) before the magnifier saw them, Escape and Return among them.
    TEST_F(EyedropperTest, ShortcutsOfOtherWindowsWaitUntilThePickEnds)
    {
        QWidget window;
        window.setGeometry(300, 300, 80, 80);
        QStringList fired;
        for (const char* keys : { "Ctrl+Z", "A", "Esc", "Return" })
        {
            auto* action = new QAction(&window);
            action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
            // A shortcut set on an action works only once the action has been added to a widget;
            // being its parent is not enough.
            window.addAction(action);
            QObject::connect(action, &QAction::triggered, [&fired, keys] { fired << QString::fromLatin1(keys); });
        }
        // These shortcuts belong to their window and fire only while it is active, so without this
        // the empty list below would prove nothing.
        ASSERT_TRUE(VqTest::ShowActive(window));
        QSignalSpy selected(&m_eyedropper, &Eyedropper::colorSelected);

        m_eyedropper.show();
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_A);
        EXPECT_TRUE(fired.isEmpty()) << fired.join(QLatin1Char(' ')).toStdString();
        // Keys other than Escape and Return are swallowed without ending the pick.
        EXPECT_TRUE(m_eyedropper.isVisible());
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(m_eyedropper.isVisible());
        EXPECT_EQ(selected.count(), 0);

        m_eyedropper.show();
        QTest::keyClick(&window, Qt::Key_Return);
        EXPECT_EQ(selected.count(), 1);
        EXPECT_FALSE(m_eyedropper.isVisible());
        EXPECT_TRUE(fired.isEmpty()) << fired.join(QLatin1Char(' ')).toStdString();

        // The pick over, the shortcuts work again.
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Escape);
        // The exact list also shows that the Escape and Return which ended the two picks were not
        // delivered late to their actions.
        EXPECT_EQ(fired, QStringList({ "Ctrl+Z", "Esc" }));
    }
} // namespace
