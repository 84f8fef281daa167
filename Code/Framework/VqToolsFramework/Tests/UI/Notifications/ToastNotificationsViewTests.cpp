/*
 * Checks the view that shows toasts over a host window: one queued toast on screen at a time, the
 * others waiting in order, and toasts at a point or at the cursor that bypass the queue. A queued
 * toast asked for before OnShow only waits, so the fixture's tests normally call ShowHost first.
 * The id a show call returns ties everything together: FindToast gives its widget,
 * GetActiveNotification names the queue's current toast, and the notification bus reports clicks
 * and closings at that id. The tests at the end put the same view through shared matrices of start
 * and stop orders and of callbacks that act on the view while it is notifying them.
 */
#include <VqToolsFramework/UI/Notifications/ToastNotificationsView.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Support/CallbackMatrix.h>
#include <Support/LifecycleMatrix.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace
{
    using VqQtComponents::ToastConfiguration;
    using VqQtComponents::ToastType;
    using VqToolsFramework::ToastId;
    using VqToolsFramework::ToastNotificationsView;

    // The view's address on the request bus. Further views in these tests take other numbers, such
    // as ViewId + 2 or ViewId + 10 and up, so that a request reaches one view only.
    constexpr VQ::u32 ViewId = 77;

    // Two calls with the same title give equal toasts, because the description has a default as
    // well. The duplicate tests build on that; a test that wants several toasts at once has to
    // vary the title.
    ToastConfiguration Toast(const QString& title, const QString& description = QStringLiteral("details"))
    {
        ToastConfiguration configuration(ToastType::Information, title, description);
        // No timers: the tests decide when a toast goes.
        configuration.m_displayTime = std::chrono::milliseconds(0);
        configuration.m_fadeTime = std::chrono::milliseconds(0);
        return configuration;
    }

    // Records which toasts were clicked and which have gone, in the order heard. One listener can
    // be connected to several toasts, so the id comes from the bus; there is a current id only
    // while a notice is being delivered, which is why it is read inside the handlers.
    class ToastListener : public VqToolsFramework::ToastNotificationBus::MultiHandler
    {
    public:
        // Disconnects while the object is still whole, so no notice can reach a listener whose
        // vectors are already destroyed.
        ~ToastListener() override { BusDisconnect(); }
        void OnToastInteraction() override { m_interactions.push_back(*VqToolsFramework::ToastNotificationBus::GetCurrentBusId()); }
        void OnToastHidden() override { m_hidden.push_back(*VqToolsFramework::ToastNotificationBus::GetCurrentBusId()); }
        std::vector<ToastId> m_interactions;
        std::vector<ToastId> m_hidden;
    };

    class ToastNotificationsViewTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_host = std::make_unique<QWidget>();
            m_host->setGeometry(100, 100, 400, 300);
            m_view = new ToastNotificationsView(m_host.get(), ViewId);
        }

        void ShowHost()
        {
            // A failed ASSERT in a helper leaves only the helper: OnShow is then skipped, but the
            // calling test goes on, with its toasts still waiting.
            ASSERT_TRUE(VqTest::ShowExposed(*m_host));
            m_view->OnShow();
        }

        // False for an id without a widget as well as for a toast that exists but is hidden, so it
        // does not tell a waiting toast from one that has gone.
        bool IsShown(ToastId id) const
        {
            auto* toast = m_view->FindToast(id);
            return toast && toast->isVisible();
        }

        std::unique_ptr<QWidget> m_host;
        // Owned by m_host as its child widget. Resetting m_host destroys the view too and leaves
        // this pointer dangling until SetUp runs again.
        ToastNotificationsView* m_view = nullptr;
    };

    TEST_F(ToastNotificationsViewTest, ToastWaitsWhileTheHostIsHiddenAndAppearsOnShow)
    {
        const ToastId id = m_view->ShowToastNotification(Toast("Saved"));
        ASSERT_TRUE(id.IsValid());
        EXPECT_FALSE(IsShown(id));
        // A valid id only says that the toast was accepted; the active notification stays invalid
        // until one is really on screen.
        EXPECT_FALSE(m_view->GetActiveNotification().IsValid());

        ShowHost();
        EXPECT_TRUE(IsShown(id));
        EXPECT_EQ(m_view->GetActiveNotification(), id);
        EXPECT_EQ(m_view->FindToast(id)->titleLabel()->text(), QString("Saved"));
    }

    // A duplicate is refused while the first is on screen or waits its turn; once the first has
    // gone (dismissed, expired, taken off the queue) the same toast may be shown again.
    TEST_F(ToastNotificationsViewTest, DuplicateIsRefusedOnlyWhileTheFirstIsShownOrWaiting)
    {
        // m_before brings the first toast into the state the case is named after, on a view of its
        // own; m_refused says whether the same toast is then turned away.
        struct Case
        {
            const char* m_name;
            std::function<void(ToastNotificationsView&)> m_before;
            bool m_refused;
        };
        const ToastConfiguration saved = Toast("Saved", "a.prefab");
        ToastConfiguration shortLived = saved;
        shortLived.m_displayTime = std::chrono::milliseconds(1);
        const std::vector<Case> cases{
            { "on screen", [&](ToastNotificationsView& view) { view.ShowToastNotification(saved); }, true },
            { "waiting",
              [&](ToastNotificationsView& view)
              {
                  // The unrelated toast takes the screen, which forces the next one to wait in the
                  // queue.
                  view.ShowToastNotification(Toast("other"));
                  view.ShowToastNotification(saved);
              },
              true },
            { "at a point", [&](ToastNotificationsView& view) { view.ShowToastAtPoint(QPoint(300, 200), QPointF(), saved); }, true },
            { "dismissed",
              [&](ToastNotificationsView& view) { view.HideToastNotification(view.ShowToastNotification(saved)); }, false },
            { "taken off the queue",
              [&](ToastNotificationsView& view)
              {
                  view.ShowToastNotification(Toast("other"));
                  // Hidden by its id while "other" is still on screen, so this toast leaves the
                  // queue without ever having been shown.
                  view.HideToastNotification(view.ShowToastNotification(saved));
              },
              false },
            { "expired",
              [&](ToastNotificationsView& view)
              {
                  // With 1 ms on screen it goes by itself; the five seconds only bound the wait.
                  const ToastId first = view.ShowToastNotification(shortLived);
                  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.FindToast(first)->isVisible(); }, 5000));
              },
              false },
        };
        ShowHost();
        VQ::u32 viewId = ViewId + 10;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Lives on the stack although the host is its parent: it is destroyed at the end of
            // the pass and thereby leaves the host's children, so the host does not delete it a
            // second time.
            ToastNotificationsView view(m_host.get(), viewId++);
            view.OnShow();
            c.m_before(view);
            EXPECT_EQ(view.ShowToastNotification(saved).IsValid(), !c.m_refused);
            // A different description is no duplicate.
            EXPECT_TRUE(view.ShowToastNotification(Toast("Saved", "b.prefab")).IsValid());
        }

        // With the check off, equal toasts both get a valid id, although the first is still on
        // screen when the second is asked for.
        m_view->SetRejectDuplicates(false);
        EXPECT_TRUE(m_view->ShowToastNotification(saved).IsValid());
        EXPECT_TRUE(m_view->ShowToastNotification(saved).IsValid());
    }

    //! Asks for the same news again as soon as its toast has gone, as an owner does that keeps a warning up until
    //! the user acts on it.
    class ReshowingListener : public VqToolsFramework::ToastNotificationBus::MultiHandler
    {
    public:
        ReshowingListener(ToastNotificationsView& view, ToastConfiguration news)
            : m_view(view)
            , m_news(std::move(news))
        {
        }
        ~ReshowingListener() override { BusDisconnect(); }
        void OnToastHidden() override
        {
            // Lets go of the old id before asking again. The new toast's id is stored but never
            // connected, so its own end does not start another round.
            BusDisconnect(*VqToolsFramework::ToastNotificationBus::GetCurrentBusId());
            m_reshown = m_view.ShowToastNotification(m_news);
        }
        // Held by reference, so the view has to outlive the listener.
        ToastNotificationsView& m_view;
        ToastConfiguration m_news;
        ToastId m_reshown;
    };

    // The queue hears a toast go after its owner does: asked from inside that notice, the news is gone already and
    // no duplicate of anything still to be seen.
    TEST_F(ToastNotificationsViewTest, NewsAskedForAgainWhenItsToastGoesIsShownAgain)
    {
        ShowHost();
        const ToastConfiguration warning = Toast("Disk almost full");
        const ToastId first = m_view->ShowToastNotification(warning);
        ASSERT_TRUE(IsShown(first));
        ReshowingListener owner(*m_view, warning);
        owner.BusConnect(first);
        // The notice is delivered inside this call: the toast goes, the owner hears of it and asks
        // again, and m_reshown is filled in by the time the call returns.
        m_view->HideToastNotification(first);
        ASSERT_TRUE(owner.m_reshown.IsValid()) << "refused as a duplicate of the toast that had just gone";
        // The news is the same but the toast is a new one, with an id of its own.
        EXPECT_NE(owner.m_reshown, first);
        EXPECT_EQ(m_view->GetActiveNotification(), owner.m_reshown);
        EXPECT_TRUE(IsShown(owner.m_reshown));
        EXPECT_FALSE(IsShown(first));
        EXPECT_FALSE(m_view->ShowToastNotification(warning).IsValid()) << "now the news is on screen again";
    }

    // Hiding the view takes the toast on screen away before its time, and it comes back with the view; a toast whose
    // time is over and that is already fading out has been seen, and does not.
    TEST_F(ToastNotificationsViewTest, AToastFadingOutWhenTheViewHidesDoesNotComeBack)
    {
        ShowHost();
        ToastConfiguration fading = Toast("fading");
        fading.m_displayTime = std::chrono::milliseconds(1);
        // Long enough for the test to notice the fade out and hide the view while it is still
        // running.
        fading.m_fadeTime = std::chrono::milliseconds(600);
        const ToastId id = m_view->ShowToastNotification(fading);
        auto* toast = m_view->FindToast(id);
        ASSERT_NE(toast, nullptr);
        // Its fade in, then its time on screen, then the fade out begins; the deadline only guards against a hang.
        ASSERT_TRUE(QTest::qWaitFor([&] { return toast->isFadingOut(); }, 5000)) << "the fade out never began";
        ASSERT_TRUE(toast->isVisible()) << "the fade out is long enough to be caught while it runs";
        // At this point the 1 ms on screen is used up and only the fade remains. A toast with time
        // left would be put back by OnShow; this one must not be.
        m_view->OnHide();
        m_view->OnShow();
        EXPECT_FALSE(IsShown(id)) << "a toast that had run its time came back";
        EXPECT_NE(m_view->GetActiveNotification(), id);
    }

    TEST_F(ToastNotificationsViewTest, ForcedDuplicateReplacesTheToastOnScreen)
    {
        ShowHost();
        const ToastId first = m_view->ShowToastNotification(Toast("Saved"));
        ToastConfiguration again = Toast("Saved");
        // Set on the new toast, not on the view: it turns what would be a refusal into a
        // replacement. The toast on screen is dismissed and the new one takes its place at once,
        // under a new id.
        again.m_replaceShownDuplicate = true;
        const ToastId second = m_view->ShowToastNotification(again);
        ASSERT_TRUE(second.IsValid());
        EXPECT_FALSE(IsShown(first));
        EXPECT_TRUE(IsShown(second));
        EXPECT_EQ(m_view->GetActiveNotification(), second);
    }

    // The toast to replace is the one with the same news: when that one is still waiting, the unrelated toast on
    // screen keeps its time, and the old news leaves the queue instead of being shown before its replacement.
    TEST_F(ToastNotificationsViewTest, AForcedDuplicateOfAWaitingToastReplacesThatToastNotTheOneOnScreen)
    {
        ShowHost();
        // "Saved" holds the screen and the first "Error" waits, so the duplicate that follows has
        // its match in the queue and not on screen.
        const ToastId onScreen = m_view->ShowToastNotification(Toast("Saved"));
        const ToastId waiting = m_view->ShowToastNotification(Toast("Error"));
        ToastConfiguration again = Toast("Error");
        again.m_replaceShownDuplicate = true;
        const ToastId replacement = m_view->ShowToastNotification(again);
        ASSERT_TRUE(replacement.IsValid());
        EXPECT_TRUE(IsShown(onScreen)) << "an unrelated toast was dismissed";
        EXPECT_EQ(m_view->GetActiveNotification(), onScreen);
        EXPECT_FALSE(IsShown(waiting));

        // Frees the screen for the next in the queue. Had the old "Error" stayed there, it would
        // come up now, ahead of its replacement.
        m_view->HideToastNotification(onScreen);
        EXPECT_TRUE(IsShown(replacement)) << "the old news was shown before its replacement";
        EXPECT_FALSE(IsShown(waiting));
    }

    TEST_F(ToastNotificationsViewTest, QueueGoesInOrderAndAFullQueueDismissesTheToastOnScreen)
    {
        ShowHost();
        const ToastId onScreen = m_view->ShowToastNotification(Toast("t0"));
        std::vector<ToastId> waiting;
        for (int i = 1; i <= 4; ++i)
        {
            // Titles t1 to t4 are all different, so none is refused as a duplicate and all four
            // end up waiting behind t0.
            waiting.push_back(m_view->ShowToastNotification(Toast(QString("t%1").arg(i))));
        }
        // Four waiting: below the limit of five, the first one stays.
        EXPECT_TRUE(IsShown(onScreen));
        for (ToastId id : waiting)
        {
            EXPECT_FALSE(IsShown(id));
        }

        // Now five are waiting, which reaches the limit: t0 is dismissed before anyone closes it
        // and t1 moves up, leaving t2 to t5 in the queue.
        const ToastId fifth = m_view->ShowToastNotification(Toast("t5"));
        EXPECT_FALSE(IsShown(onScreen));
        EXPECT_TRUE(IsShown(waiting[0]));
        EXPECT_FALSE(IsShown(fifth));

        // Closing each shows the next, oldest first.
        m_view->HideToastNotification(waiting[0]);
        EXPECT_TRUE(IsShown(waiting[1]));
    }

    TEST_F(ToastNotificationsViewTest, ShowingTheViewAgainLeavesTheToastOnScreenAlone)
    {
        ShowHost();
        const ToastId onScreen = m_view->ShowToastNotification(Toast("t0"));
        const ToastId waiting = m_view->ShowToastNotification(Toast("t1"));
        ASSERT_TRUE(IsShown(onScreen));
        // A repeated OnShow must not take the next toast from the queue while one is already up.
        m_view->OnShow();
        EXPECT_TRUE(IsShown(onScreen));
        EXPECT_FALSE(IsShown(waiting)) << "a second toast on top of the one on screen";
        EXPECT_EQ(m_view->GetActiveNotification(), onScreen);

        // The repeated OnShow must not have lost the waiting toast either, so the queue is moved
        // on once more.
        m_view->HideToastNotification(onScreen);
        EXPECT_TRUE(IsShown(waiting)) << "the waiting toast still follows";
        EXPECT_EQ(m_view->GetActiveNotification(), waiting);
    }

    TEST_F(ToastNotificationsViewTest, AToastCutShortByHidingTheViewComesBackFirstWhenItIsShownAgain)
    {
        ShowHost();
        const ToastId cut = m_view->ShowToastNotification(Toast("Saved"));
        const ToastId waiting = m_view->ShowToastNotification(Toast("Pushed"));
        // Connected to both toasts, so it would also hear if the waiting one were dropped when the
        // view hides.
        ToastListener listener;
        listener.BusConnect(cut);
        listener.BusConnect(waiting);
        ASSERT_TRUE(IsShown(cut));

        // The view takes the toast off the screen but keeps it ahead of the waiting one. It has no
        // time limit, so its time cannot be over.
        m_view->OnHide();
        EXPECT_FALSE(IsShown(cut));
        EXPECT_TRUE(listener.m_hidden.empty()) << "a toast the view takes away for a while has not gone";

        m_view->OnShow();
        EXPECT_TRUE(IsShown(cut)) << "the toast cut short is shown again";
        EXPECT_FALSE(IsShown(waiting));
        EXPECT_EQ(m_view->GetActiveNotification(), cut);
        // Being visible does not prove that anything is painted. The toast is rendered to an image
        // and its centre compared with its corner: one left blank would have the same colour at
        // both.
        const QImage shown = m_view->FindToast(cut)->grab().toImage();
        EXPECT_NE(shown.pixel(shown.rect().center()), shown.pixel(0, 0)) << "the toast draws its text again";

        m_view->HideToastNotification(cut);
        EXPECT_EQ(listener.m_hidden, std::vector<ToastId>{ cut }) << "heard gone once, when it goes";
        EXPECT_TRUE(IsShown(waiting)) << "the waiting toast still follows";
    }

    TEST_F(ToastNotificationsViewTest, HidingAWaitingToastTakesItOffTheQueue)
    {
        ShowHost();
        const ToastId first = m_view->ShowToastNotification(Toast("one"));
        const ToastId second = m_view->ShowToastNotification(Toast("two"));
        const ToastId third = m_view->ShowToastNotification(Toast("three"));
        // The order matters: with "one" still on screen, "two" is removed from the queue and
        // leaves only "three", so closing "one" next must bring up "three".
        m_view->HideToastNotification(second);
        m_view->HideToastNotification(first);
        EXPECT_FALSE(IsShown(second));
        EXPECT_TRUE(IsShown(third));
        // Unknown ids are ignored.
        m_view->HideToastNotification(ToastId(VQ::u64(12345)));
        EXPECT_TRUE(IsShown(third));
    }

    TEST_F(ToastNotificationsViewTest, AnchorAndOffsetPlaceTheToastAgainstTheHostEdges)
    {
        // The anchor picks the host edge for each axis and also the point of the toast that is
        // placed; the offset is the distance in pixels from that edge.
        struct Case
        {
            QPointF m_anchor;
            QPoint m_offset;
        };
        const Case cases[] = {
            { { 1.0, 0.0 }, { 10, 10 } }, // top-right, the default
            { { 1.0, 1.0 }, { 10, 75 } }, // bottom-right
            { { 0.5, 0.0 }, { 30, 20 } }, // only 1.0 means the far edge
        };
        ShowHost();
        int n = 0;
        for (const Case& c : cases)
        {
            m_view->SetAnchorPoint(c.m_anchor);
            m_view->SetOffset(c.m_offset);
            // The counter gives each pass its own title.
            const ToastId id = m_view->ShowToastNotification(Toast(QString("place %1").arg(n++)));
            auto* toast = m_view->FindToast(id);
            ASSERT_TRUE(IsShown(id));
            // In global coordinates, because the toast's geometry is compared with it directly.
            const QRect hostRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size());
            const QRect frame = toast->geometry();
            // Take a host at x = 100, 400 wide. Anchor 1.0 with offset 10 expects 100 + 400 - 10 =
            // 490, and a toast 120 wide starts at 490 - 120 = 370. Anchor 0.5 with offset 30
            // counts from the near edge: 100 + 30 = 130, and half the toast's width is taken off,
            // giving 70. Comparing with == is fine, as 1.0 is stored exactly.
            const int expectX = c.m_anchor.x() == 1.0 ? hostRect.x() + hostRect.width() - c.m_offset.x() : hostRect.x() + c.m_offset.x();
            const int expectY = c.m_anchor.y() == 1.0 ? hostRect.y() + hostRect.height() - c.m_offset.y() : hostRect.y() + c.m_offset.y();
            // The toast's anchor point (a fraction of its size) lands on the expected point.
            EXPECT_EQ(frame.x(), int(expectX - c.m_anchor.x() * frame.width())) << n;
            EXPECT_EQ(frame.y(), int(expectY - c.m_anchor.y() * frame.height())) << n;
            // Closed so that the toast of the next pass goes on screen at once instead of waiting
            // behind this one.
            m_view->HideToastNotification(id);
        }
    }

    TEST_F(ToastNotificationsViewTest, BusRequestsAndToastEventsTravelAtTheirIds)
    {
        ShowHost();
        ToastId id;
        VqToolsFramework::ToastRequestBus::EventResult(
            id, ViewId, &VqToolsFramework::ToastRequests::ShowToastNotification, Toast("by bus"));
        ASSERT_TRUE(id.IsValid());
        ToastListener listener;
        listener.BusConnect(id);

        // No view listens at ViewId + 1, so the result is never written and the id stays invalid,
        // as it was constructed.
        ToastId other;
        VqToolsFramework::ToastRequestBus::EventResult(
            other, ViewId + 1, &VqToolsFramework::ToastRequests::ShowToastNotification, Toast("nobody"));
        EXPECT_FALSE(other.IsValid());

        // One click brings both notices, the interaction and the closing, once each and at the
        // toast's own id.
        QTest::mouseClick(m_view->FindToast(id), Qt::LeftButton);
        EXPECT_EQ(listener.m_interactions, std::vector<ToastId>{ id });
        EXPECT_EQ(listener.m_hidden, std::vector<ToastId>{ id });
        EXPECT_FALSE(IsShown(id));
    }

    TEST_F(ToastNotificationsViewTest, ToastsAtACursorOrPointSkipTheQueue)
    {
        ShowHost();
        const ToastId queued = m_view->ShowToastNotification(Toast("queued"));
        // With anchor (0, 0) the toast's top left corner lands exactly on the point, which the
        // check of pos() below relies on.
        const ToastId atPoint = m_view->ShowToastAtPoint(QPoint(300, 200), QPointF(0.0, 0.0), Toast("point"));
        const ToastId atCursor = m_view->ShowToastAtCursor(Toast("cursor"));
        EXPECT_TRUE(IsShown(queued));
        EXPECT_TRUE(IsShown(atPoint));
        EXPECT_TRUE(IsShown(atCursor));
        EXPECT_EQ(m_view->FindToast(atPoint)->pos(), QPoint(300, 200));
        // Three toasts are visible together, yet only the queued one counts as active: the other
        // two neither wait for it nor take its place.
        EXPECT_EQ(m_view->GetActiveNotification(), queued);
    }

    TEST_F(ToastNotificationsViewTest, ViewWithoutParentAssertsAndKeepsTheToastWaiting)
    {
        // In place before the view is created, so that the assert is recorded whichever of the
        // following calls raises it.
        VqTest::RecordingTrace trace;
        ToastNotificationsView orphan(nullptr, ViewId + 2);
        // The toast is still accepted and can be found by its id; without a parent to place it
        // against, it stays hidden and does not become active.
        const ToastId id = orphan.ShowToastNotification(Toast("orphan"));
        EXPECT_TRUE(trace.Saw("ToastNotificationsView has invalid parent QWidget"));
        EXPECT_FALSE(orphan.FindToast(id)->isVisible());
        EXPECT_FALSE(orphan.GetActiveNotification().IsValid());
    }
} // namespace

namespace
{
    //! Closes the window the toasts are in when it hears of one, as an owner that was only waiting for it.
    class ClosingToastListener : public VqToolsFramework::ToastNotificationBus::MultiHandler
    {
    public:
        explicit ClosingToastListener(std::unique_ptr<QWidget>& host)
            : m_host(host)
        {
        }
        ~ClosingToastListener() override { BusDisconnect(); }
        void OnToastInteraction() override { m_host.reset(); }
        void OnToastHidden() override { m_host.reset(); }
        // A reference to the fixture's own pointer, so that the test sees it become null. The
        // fixture therefore has to outlive the listener.
        std::unique_ptr<QWidget>& m_host;
    };

    TEST_F(ToastNotificationsViewTest, AListenerMayCloseTheWindowWhenItsToastIsClickedOrClosed)
    {
        for (const bool throughCloseButton : { false, true })
        {
            SCOPED_TRACE(throughCloseButton ? "the close button" : "the toast itself");
            // The first pass closes the window, so the second has to build a new host and view;
            // m_view is not valid until that is done.
            if (!m_host)
            {
                SetUp();
            }
            ShowHost();
            ToastConfiguration configuration = Toast("closing");
            // Lets a click anywhere on the toast close it, which the pass without the close button
            // needs.
            configuration.m_dismissOnClick = true;
            const ToastId id = m_view->ShowToastNotification(configuration);
            ClosingToastListener listener(m_host);
            listener.BusConnect(id);
            QWidget* toast = m_view->FindToast(id);
            ASSERT_NE(toast, nullptr);
            ASSERT_TRUE(toast->isVisible());
            // The toast goes on the press, its close button on the release.
            const QPointer<QWidget> clicked = throughCloseButton ? toast->findChild<QWidget*>("closeButton") : toast;
            ASSERT_NE(clicked, nullptr);
            QTest::mousePress(clicked, Qt::LeftButton);
            // The pointer turns null once its widget is destroyed. If the press has already closed
            // the window there is nothing left to release on; the close button survives the press
            // and gets its release.
            if (clicked)
            {
                QTest::mouseRelease(clicked, Qt::LeftButton);
            }
            EXPECT_EQ(m_host, nullptr);
            // Carries out deletions that were put off with deleteLater, so that nothing of the
            // closed window lingers into the next pass.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
} // namespace

namespace
{
    //! A view over a shown window, and a listener of every toast it is told of that fans out to the matrix's
    //! subscribers.
    struct ToastWindow
    {
        // Turns the closing of any connected toast into a call to all of the matrix's subscribers.
        class FanningListener
            : public VqTest::FannedOutCallbacks
            , public VqToolsFramework::ToastNotificationBus::MultiHandler
        {
        public:
            ~FanningListener() override { BusDisconnect(); }
            void OnToastHidden() override { CallAll(); }
        };

        ToastWindow()
        {
            m_host->setGeometry(100, 100, 400, 300);
            m_view = new ToastNotificationsView(m_host.get(), ViewId);
            // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
            // cannot be used in a constructor.
            EXPECT_TRUE(VqTest::ShowExposed(*m_host));
            // Shown with its window; the owner shows it once the window is ready for toasts.
            m_view->hide();
        }

        //! A toast shown and taken away again, as its owner does once the news is old.
        void ShowAndHide()
        {
            // The running number makes each toast's title unique, so repeated triggers are never
            // duplicates of each other.
            const ToastId id = m_view->ShowToastAtPoint(QPoint(150, 150), QPointF(0.0, 0.0), Toast(QString::number(++m_shown)));
            // Connected once the id is known and before the toast is hidden; any later and the
            // notice would be missed.
            m_listener.BusConnect(id);
            m_view->HideToastNotification(id);
        }

        // Sums up the view in one line for comparison, for example "view shown, active toast on
        // screen". The tests below compare against these exact words, so a change of wording has
        // to be made there too. "off screen" covers an active id whose toast is hidden or has no
        // widget.
        std::string State() const
        {
            const ToastId active = m_view->GetActiveNotification();
            auto* toast = m_view->FindToast(active);
            return std::string("view ") + (m_view->isVisible() ? "shown" : "hidden") + ", active toast " +
                (active.IsValid() ? (toast && toast->isVisible() ? "on screen" : "off screen") : "none");
        }

        // Declared before m_host and so destroyed after it: the listener is still whole while the
        // window takes its view and toasts down.
        FanningListener m_listener;
        std::unique_ptr<QWidget> m_host = std::make_unique<QWidget>();
        ToastNotificationsView* m_view = nullptr;
        int m_shown = 0;
    };

    TEST(ToastNotificationsViewMatrix, ShowingAndHidingTheViewHoldsInEveryOrder)
    {
        // These tests do not use the fixture, so the application that widgets need is asked for
        // here, before the first window is made.
        VqTest::EditorApplication();
        VqTest::LifecycleCalls<ToastWindow> calls;
        calls.make = [] { return std::make_unique<ToastWindow>(); };
        calls.start = [](ToastWindow& window)
        {
            // Starting counts as successful when the view is visible afterwards; the constructor
            // has hidden it, so this call has to bring it up.
            window.m_view->OnShow();
            return window.m_view->isVisible();
        };
        calls.stop = [](ToastWindow& window) { window.m_view->OnHide(); };
        calls.state = [](ToastWindow& window) { return window.State(); };
        // Leaves a toast without a time limit on screen or in the queue, so there is something for
        // a stop to cut short and a restart to bring back.
        calls.use = [](ToastWindow& window) { window.m_view->ShowToastNotification(Toast(QString::number(++window.m_shown))); };
        // The toast the stop cut short is the first thing the next start shows.
        calls.restartedAfterUse = "view shown, active toast on screen";
        // A toast fading in, with its time on screen still to run.
        calls.launchWork = [](ToastWindow& window)
        {
            ToastConfiguration timed = Toast("timed");
            timed.m_displayTime = std::chrono::milliseconds(50);
            timed.m_fadeTime = std::chrono::milliseconds(50);
            window.m_view->ShowToastNotification(timed);
        };
        VqTest::RunLifecycleMatrix(calls);
        // Gives timers of the last toasts time to fire after their windows have gone: 50 ms fading
        // in, 50 on screen and 50 fading out make 150.
        QTest::qWait(150);
    }

    TEST(ToastNotificationsViewMatrix, WhoeverHearsAToastGoMayShowAnotherAskClearOrCloseTheWindow)
    {
        VqTest::EditorApplication();
        VqTest::CallbackCalls<ToastWindow> calls;
        calls.make = [] { return std::make_unique<ToastWindow>(); };
        calls.subscribe = [](ToastWindow& window, std::function<void()> callback) { return window.m_listener.Subscribe(std::move(callback)); };
        // Shows a toast and hides it again, so the subscribers are called from within
        // HideToastNotification.
        calls.trigger = [](ToastWindow& window) { window.ShowAndHide(); };
        // Asked from inside the notice. OnShow is never called here, so the view is still hidden,
        // and the toast that is just going was never the active one.
        calls.ask = [](ToastWindow& window) { EXPECT_EQ(window.State(), "view hidden, active toast none") << "a toast at a point is not queued"; };
        // Hides the view in the middle of the notice, though it was not showing: OnHide has to
        // cope with both.
        calls.clear = [](ToastWindow& window) { window.m_view->OnHide(); };
        VqTest::RunCallbackMatrix(calls);
        // Windows closed during a callback may have left widgets to be deleted later; they are
        // destroyed here and not in some later test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
} // namespace
