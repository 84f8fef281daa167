/*
 * Checks a toast from its construction to its closing: the text it shows, its timing, its place,
 * its painting, and what listeners may do to it. The toasts are built from a ToastConfiguration,
 * mostly by way of config(). A toast may close through its timer, a click, FadeOut(), reject() or
 * hide(), and ToastNotificationHidden reports it, which the tests count with a spy or a handler.
 * Timers and animations run in real time on the event loop, so the tests wait through QTest rather
 * than sleep.
 */
#include <VqQtComponents/Components/Notifications/ToastNotification.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <Support/ReadBesideFifo.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using namespace VqQtComponents;
    using std::chrono::milliseconds;

    class ToastNotificationTest : public VqTest::EditorTest
    {
    protected:
        // A display time of 0 keeps the toast until something closes it, and a fade time of 0
        // makes it appear and go at once. Tests pass 0 for whatever they are not about, so that no
        // timer interferes. The default description is not empty, so the main label is in use.
        static ToastConfiguration config(milliseconds display, milliseconds fade, const QString& description = "details")
        {
            ToastConfiguration result(ToastType::Warning, "Title", description);
            result.m_displayTime = display;
            result.m_fadeTime = fade;
            return result;
        }
    };

    TEST_F(ToastNotificationTest, AnEmptyDescriptionLeavesOutTheMainLabel)
    {
        ToastNotification withText(nullptr, config(milliseconds(0), milliseconds(0)));
        ToastNotification without(nullptr, config(milliseconds(0), milliseconds(0), ""));
        EXPECT_EQ(withText.mainLabel()->text(), "details");
        EXPECT_EQ(withText.titleLabel()->text(), "Title");
        // isHidden() reads the label's own state, so it gives an answer although the toast was
        // never shown; isVisible() would be false for both toasts.
        EXPECT_TRUE(without.mainLabel()->isHidden());
        // The label object still exists, so mainLabel() can be used, but it is not an item of the
        // layout and takes up no room there.
        EXPECT_EQ(without.mainLabel()->parentWidget()->layout()->indexOf(without.mainLabel()), -1);
        EXPECT_TRUE(withText.property("HasNoWindowDecorations").toBool());
    }

    // A toast's title and description carry names and messages from outside. Read as mark-up, an image naming
    // a FIFO made the label open it while the toast was laid out, and the GUI thread waited for a writer.
    TEST_F(ToastNotificationTest, ATitleOrDescriptionThatReadsAsMarkupShowsItsOwnCharacters)
    {
        VqTest::TempFolder folder;
        const std::filesystem::path fifo = folder.Path() / "pipe.png";
        const QString image = QStringLiteral("<img src=\"%1\">").arg(QString::fromStdString(fifo.string()));
        struct Case
        {
            QString title;
            QString description;
        };
        // The tag naming the FIFO appears once as title and once as description, since these are
        // two separate labels. The last case covers ordinary tags, a link and an entity.
        const Case cases[] = {
            { image + QStringLiteral(" Lamp.prefab"), QStringLiteral("details") },
            { QStringLiteral("Saved"), image + QStringLiteral(" could not be read") },
            { QStringLiteral("<b>x</b>"), QStringLiteral("<a href=\"file:///\">link</a> &amp;") },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE((c.title + QStringLiteral(" / ") + c.description).toStdString());
            // Each case starts without the FIFO of the one before. In the first round there is
            // nothing to remove, which std::filesystem::remove reports as false and not as an
            // error.
            std::filesystem::remove(fifo);
            VqTest::ReadBesideFifoOnThisThread(fifo,
                [&]
                {
                    ToastConfiguration configuration = config(milliseconds(0), milliseconds(0), c.description);
                    // config() sets a fixed title, so it is replaced here, before the toast is
                    // constructed from the configuration.
                    configuration.m_titleText = c.title;
                    ToastNotification toast(nullptr, configuration);
                    toast.show();
                    (void)toast.grab(); // lays the labels out and paints them, as the screen would
                    EXPECT_EQ(VqTest::LabelShows(*toast.titleLabel()).toStdString(), c.title.toStdString());
                    // The raw string is the expected text: "&amp;" has to appear as its five
                    // characters and not as a single ampersand.
                    EXPECT_EQ(VqTest::LabelShows(*toast.mainLabel()).toStdString(), c.description.toStdString());
                    toast.hide();
                });
        }
    }

    TEST_F(ToastNotificationTest, WithoutFadingTheToastShowsAndClosesAtOnce)
    {
        ToastNotification toast(nullptr, config(milliseconds(40), milliseconds(0)));
        // The spy is connected before show(), so a hiding that comes early is counted too.
        QSignalSpy hidden(&toast, &ToastNotification::ToastNotificationHidden);
        toast.show();
        EXPECT_FALSE(toast.isFading());
        EXPECT_DOUBLE_EQ(toast.windowOpacity(), 1.0);
        // wait() returns as soon as the signal arrives; the 500 ms are only an upper limit for a
        // display time of 40 ms.
        EXPECT_TRUE(hidden.wait(500));
        EXPECT_FALSE(toast.isVisible());
    }

    TEST_F(ToastNotificationTest, FadingRunsBeforeAndAfterTheDisplayTime)
    {
        // A display time long beside the fade, so that a loaded machine's late timers still find the toast
        // shown between the two fades.
        ToastNotification toast(nullptr, config(milliseconds(30), milliseconds(400)));
        QSignalSpy hidden(&toast, &ToastNotification::ToastNotificationHidden);
        toast.show();
        EXPECT_TRUE(toast.isFading());
        QElapsedTimer fading;
        fading.start();
        // The time limit makes a fade that never ends fail in the expectation below instead of
        // hanging the run.
        while (toast.isFading() && fading.elapsed() < 5000)
        {
            // The animation advances through the event loop, which qWait keeps running; a plain
            // sleep would hold the fade still.
            QTest::qWait(5);
        }
        EXPECT_FALSE(toast.isFading()) << "the fade-in ends";
        EXPECT_TRUE(toast.isVisible()) << "the display time runs after the fade-in";
        EXPECT_EQ(hidden.count(), 0);
        EXPECT_TRUE(hidden.wait(5000));
        EXPECT_EQ(hidden.count(), 1);
    }

    TEST_F(ToastNotificationTest, ClicksDismissOnlyWhenAllowed)
    {
        for (bool dismiss : { true, false })
        {
            ToastConfiguration configuration = config(milliseconds(0), milliseconds(0));
            configuration.m_dismissOnClick = dismiss;
            ToastNotification toast(nullptr, configuration);
            QSignalSpy interaction(&toast, &ToastNotification::ToastNotificationInteraction);
            toast.show();
            QTest::qWait(30);
            EXPECT_TRUE(toast.isVisible()) << "a display time of 0 keeps the toast";
            // isVisibleTo() judges the button relative to the toast. A toast that cannot be
            // dismissed by a click offers no close button either.
            EXPECT_EQ(toast.closeButton()->isVisibleTo(&toast), dismiss);
            QTest::mouseClick(&toast, Qt::LeftButton, {}, QPoint(5, 5));
            // The click lands on the toast's own surface near its corner. If dismissing is off, it
            // neither closes the toast nor sends the interaction signal.
            EXPECT_EQ(toast.isVisible(), !dismiss);
            EXPECT_EQ(interaction.count(), dismiss ? 1 : 0);
        }
    }

    // Whoever hears of the click may be done with the toast, or with the window that holds it.
    TEST_F(ToastNotificationTest, AnInteractionListenerMayDeleteTheToastOrItsParent)
    {
        for (const bool deleteParent : { false, true })
        {
            SCOPED_TRACE(deleteParent ? "parent" : "toast");
            // Both are held by QPointer, which turns null when its object is destroyed, so the
            // test can ask afterwards which of the two is gone.
            QPointer<QWidget> parent = new QWidget;
            QPointer<ToastNotification> toast = new ToastNotification(parent, config(milliseconds(0), milliseconds(0)));
            parent->show();
            toast->show();
            int interactions = 0;
            QObject::connect(toast, &ToastNotification::ToastNotificationInteraction,
                             [&]
                             {
                                 ++interactions;
                                 // The cast gives both branches of the conditional the same
                                 // pointer type. Deleting the parent destroys the toast as its
                                 // child, so the toast is gone in either case.
                                 delete (deleteParent ? static_cast<QWidget*>(parent) : toast.data());
                             });
            // Only a press is sent, since the listener deletes the toast during it and a release
            // would have no widget to go to.
            QTest::mousePress(toast, Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_EQ(interactions, 1);
            EXPECT_TRUE(toast.isNull());
            EXPECT_EQ(parent.isNull(), deleteParent);
            // In the parent case the pointer is already null, and deleting null does nothing; in
            // the other case this frees the parent.
            delete parent;
        }
    }

    // The owner decides what becomes of a hidden toast: it may delete it as it hears of the hiding.
    TEST_F(ToastNotificationTest, AHiddenListenerMayDeleteTheToast)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* name;
            // A plain function pointer is enough because the lambdas capture nothing. The
            // reference they get is dangling once the listener has run, so none of them touches
            // the toast after its closing step.
            void (*close)(ToastNotification&);
        };
        const Case cases[] = {
            // Programmatic: a synthesized click would go on using the button that the listener deleted with its toast.
            { "close button", [](ToastNotification& toast) { toast.closeButton()->click(); } },
            { "press", [](ToastNotification& toast) { QTest::mousePress(&toast, Qt::LeftButton, {}, QPoint(5, 5)); } },
            { "display time", [](ToastNotification&) { QTest::qWait(100); } },
            { "dismissed", [](ToastNotification& toast) { toast.reject(); } },
            { "hidden", [](ToastNotification& toast) { toast.hide(); } },
            { "faded out", [](ToastNotification& toast) { toast.FadeOut(); QTest::qWait(200); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Only the case named "display time" gets a display time, and only "faded out" a fade;
            // the others must be closed by their own action alone. The choice compares the names,
            // so renaming a case means changing it here as well.
            QPointer<ToastNotification> toast =
                new ToastNotification(nullptr, config(milliseconds(std::string_view(c.name) == "display time" ? 20 : 0),
                                                     milliseconds(std::string_view(c.name) == "faded out" ? 30 : 0)));
            int hidden = 0;
            QObject::connect(toast, &ToastNotification::ToastNotificationHidden,
                             [&]
                             {
                                 ++hidden;
                                 // The deletion happens while the toast is still emitting its
                                 // signal, so whatever code closed it must not use its members
                                 // after the emission.
                                 delete toast.data();
                             });
            toast->show();
            c.close(*toast);
            // The event loop runs on for a moment, so that a leftover timer or posted event of the
            // deleted toast would still get its turn before the count is read.
            QTest::qWait(20);
            EXPECT_EQ(hidden, 1);
            EXPECT_TRUE(toast.isNull());
        }
    }

    TEST_F(ToastNotificationTest, DuplicatesCompareTitleAndDescriptionOnly)
    {
        ToastNotification toast(nullptr, config(milliseconds(0), milliseconds(0)));
        struct Case
        {
            ToastConfiguration other;
            bool duplicate;
        };
        // The first case differs from the toast in its type alone and is still a duplicate. The
        // last differs only in the case of one letter and is not, so titles are compared exactly.
        const Case cases[] = {
            { ToastConfiguration(ToastType::Error, "Title", "details"), true },
            { ToastConfiguration(ToastType::Warning, "Title", "other"), false },
            { ToastConfiguration(ToastType::Warning, "title", "details"), false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(toast.IsDuplicate(c.other), c.duplicate) << c.other.m_titleText.toStdString();
        }
    }

    TEST_F(ToastNotificationTest, PlacementFollowsTheCursorOrTheAnchor)
    {
        ToastNotification toast(nullptr, config(milliseconds(0), milliseconds(0)));
        QCursor::setPos(300, 200);
        toast.ShowToastAtCursor();
        // With the cursor at (300, 200) the toast starts 16 pixels to its right and is centred on
        // its height.
        EXPECT_EQ(toast.pos(), QPoint(316, 200 - toast.height() / 2));
        toast.UpdatePosition(QPoint(400, 300), QPointF(1.0, 1.0));
        // The anchor, as a fraction of the toast's size, is subtracted from the point. (1.0, 1.0)
        // puts the bottom right corner there, while (0.5, 0.0) below centres the toast across and
        // leaves its top edge at the point.
        EXPECT_EQ(toast.pos(), QPoint(400 - toast.width(), 300 - toast.height()));
        toast.ShowToastAtPoint(QPoint(100, 100), QPointF(0.5, 0.0));
        EXPECT_EQ(toast.pos(), QPoint(100 - toast.width() / 2, 100));
    }

    // An anchor is a fraction of the toast's size; one that is no number, or so large that the corner lies beyond
    // any screen, must not reach the conversion to whole pixels, which is undefined outside the integers' range.
    TEST_F(ToastNotificationTest, AnchorsWithoutAFinitePlaceLeaveTheToastWhereItIs)
    {
        ToastNotification toast(nullptr, config(milliseconds(0), milliseconds(0)));
        toast.ShowToastAtPoint(QPoint(100, 100), QPointF(0.0, 0.0));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        struct Case
        {
            const char* name;
            QPointF anchor;
            QPoint expected;
        };
        const Case cases[] = {
            { "no number across", QPointF(nan, 0.0), QPoint(100, 100) },
            { "no number down", QPointF(0.0, nan), QPoint(100, 100) },
            { "infinite", QPointF(-infinity, infinity), QPoint(100, 100) },
            // Finite but far beyond the integers: held at the farthest place a widget can be.
            { "huge", QPointF(-1e30, 1e30), QPoint(QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX) },
        };
        for (const Case& c : cases)
        {
            // An anchor of (0, 0) puts the toast at (100, 100) first, so that every case begins
            // from the same place, whatever the case before did.
            toast.UpdatePosition(QPoint(100, 100), QPointF(0.0, 0.0));
            toast.UpdatePosition(QPoint(100, 100), c.anchor);
            EXPECT_EQ(toast.pos(), c.expected) << c.name;
        }
    }

    TEST_F(ToastNotificationTest, RoundedToastsPaintABlackRoundedRectangle)
    {
        ToastConfiguration configuration = config(milliseconds(0), milliseconds(0));
        configuration.m_cornerRadius = 10;
        ToastNotification toast(nullptr, configuration);
        toast.show();
        // The right-hand corners lie outside the rounding; the icon frame covers the left ones.
        const QImage image = toast.grab().toImage();
        EXPECT_EQ(image.pixelColor(toast.width() - 1, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(toast.width() - 1, toast.height() - 1).alpha(), 0);
        // This pixel lies 30 columns in from the right, beyond the corner radius of 10, and so
        // belongs to the filled area even near the bottom edge.
        EXPECT_EQ(image.pixelColor(toast.width() - 30, toast.height() - 2), QColor(Qt::black));
    }
    // The times are 64-bit counts, the timer and the animation take int: a time past that
    // range once wrapped, so a toast meant to stay for weeks closed at once.
    TEST_F(ToastNotificationTest, TimesBeyondTheTimersRangeDoNotWrapAround)
    {
        // The value is 2^32 + 30, that is 4294967326, whose low 32 bits are 30: cut down to int it
        // would be a time of 30 ms. The 1 is given the 64-bit type first, since shifting an int by
        // 32 is undefined.
        const milliseconds wrapsTo30(milliseconds::rep(1) << 32 | 30);
        struct Case
        {
            milliseconds display;
            milliseconds fade;
            // Only a toast with the huge fade time is still fading when it is checked. With a fade
            // of 0 it is fully shown from the start.
            bool fadingAfterAWhile;
        };
        const Case cases[] = {
            { wrapsTo30, milliseconds(0), false },
            { milliseconds(0), wrapsTo30, true },
            { milliseconds(std::numeric_limits<milliseconds::rep>::max()), milliseconds(0), false },
        };
        for (const Case& c : cases)
        {
            ToastNotification toast(nullptr, config(c.display, c.fade));
            QSignalSpy hidden(&toast, &ToastNotification::ToastNotificationHidden);
            toast.show();
            // 150 ms is well past the 30 ms that a wrapped time would give, so such a toast would
            // have closed or finished fading by now.
            QTest::qWait(150);
            EXPECT_TRUE(toast.isVisible()) << c.display.count() << " " << c.fade.count();
            EXPECT_EQ(toast.isFading(), c.fadingAfterAWhile) << c.display.count() << " " << c.fade.count();
            EXPECT_EQ(hidden.count(), 0);
        }
    }

    TEST_F(ToastNotificationTest, AFadeOutAskedForAtAnyTimeClosesTheToastOnceAndItMayShowAgain)
    {
        // The queue closes a toast whenever a replacement comes, also in the middle of its fade-in; a toast
        // kept until dismissed (display time 0) must still go.
        struct Case
        {
            const char* name;
            // With 2, the second FadeOut() reaches a toast that is already on its way out; it must
            // not lead to a second hidden signal.
            int fadeOuts;
            bool waitForTheFadeIn;
        };
        const Case cases[] = {
            { "during the fade-in", 1, false },
            { "twice during the fade-in", 2, false },
            { "after the fade-in", 1, true },
            { "twice after the fade-in", 2, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ToastNotification toast(nullptr, config(milliseconds(0), milliseconds(80)));
            QSignalSpy hidden(&toast, &ToastNotification::ToastNotificationHidden);
            // The same toast and spy serve both rounds, so the count grows by one with each
            // showing. State left over from the first fade-out would show in the second round.
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round == 0 ? "first showing" : "shown again");
                toast.show();
                if (c.waitForTheFadeIn)
                {
                    EXPECT_TRUE(QTest::qWaitFor([&toast] { return !toast.isFading(); }, 5000));
                }
                else
                {
                    // 30 ms into a fade of 80 ms, so FadeOut() normally meets a running animation.
                    QTest::qWait(30); // into the fade-in
                }
                for (int i = 0; i < c.fadeOuts; ++i)
                {
                    toast.FadeOut();
                }
                EXPECT_TRUE(QTest::qWaitFor([&toast] { return !toast.isVisible(); }, 5000)) << "the toast never closed";
                QTest::qWait(150); // a second animation left running would close it a second time
                EXPECT_EQ(hidden.count(), round + 1);
                EXPECT_FALSE(toast.isFading());
            }
        }
    }
} // namespace
