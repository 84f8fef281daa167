#include "PrefabUiStandIns.h"

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/UI/Prefab/PrefabFocusPathWidget.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::Prefab::PrefabFocusPathWidget;
    using VqToolsFramework::ViewportEditorMode;

    constexpr VQ::u64 Level = 9;

    //! The level container's children, as the editor entity model reports them.
    class LevelChildren : public VqToolsFramework::EditorEntityInfoRequestBus::Handler
    {
    public:
        LevelChildren() { BusConnect(VQ::EntityId(Level)); }
        ~LevelChildren() override { BusDisconnect(); }
        VqToolsFramework::EntityIdList GetChildren() override { return {}; }
        // Only the count varies; GetChildren stays empty even when this is above zero, so the
        // tests depend on the widget asking for the count.
        VQ::u64 GetChildCount() const override { return m_count; }
        // Zero by default, so the trail stays empty unless a test raises it.
        VQ::u64 m_count = 0;
    };

    class NoModes : public VqToolsFramework::ViewportEditorModesInterface
    {
    public:
        // Denies every mode, even while a test announces one. The widget can therefore pass the
        // notification tests only by going by the mode handed to it with the event.
        bool IsModeActive(ViewportEditorMode) const override { return false; }
    };

    class PrefabFocusPathWidgetTest : public VqTest::EditorTest
    {
    protected:
        PrefabFocusPathWidgetTest() { m_prefabs.m_level = VQ::EntityId(Level); }

        // Finds the label by its object name; if the widget renames it, findChild returns null and
        // this must change as well.
        QString Shown(PrefabFocusPathWidget& widget) const { return widget.findChild<QLabel*>("BreadCrumbLabel")->text(); }

        // Takes the notification as a member pointer so that one helper sends both activation and
        // deactivation.
        void Notify(void (VqToolsFramework::ViewportEditorModeNotifications::*event)(const VqToolsFramework::ViewportEditorModesInterface&, ViewportEditorMode),
            ViewportEditorMode mode)
        {
            VqToolsFramework::ViewportEditorModeNotificationsBus::Event(VQ::Uuid(), event, m_modes, mode);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::PrefabPublicStandIn m_prefabs;
        VqPrefabUiTest::FocusPublicStandIn m_focus;
        LevelChildren m_children;
        NoModes m_modes;
    };

    TEST_F(PrefabFocusPathWidgetTest, TrailStaysEmptyUntilTheLevelHasEntities)
    {
        m_focus.m_path = VQ::IO::Path("Town/Car");
        PrefabFocusPathWidget widget;
        // The focus service already has a path at this point; the level's child count of 0 alone
        // keeps the trail empty.
        EXPECT_TRUE(widget.currentPath().isEmpty());

        m_children.m_count = 2;
        // Both entity ids are left invalid: the path expected next comes from the focus service,
        // not from the arguments.
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
            VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabFocusChanged, VQ::EntityId(), VQ::EntityId());
        EXPECT_EQ(widget.currentPath(), "Town/Car");
        // The label's text also carries its links, so the names are searched for instead of
        // comparing the whole text.
        EXPECT_TRUE(Shown(widget).contains("Town"));
        EXPECT_TRUE(Shown(widget).contains("Car"));

        // The same path again adds no history entry: there is nothing to go back to.
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
            VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabFocusRefreshed);
        EXPECT_FALSE(widget.back());
        EXPECT_EQ(widget.currentPath(), "Town/Car");
    }

    TEST_F(PrefabFocusPathWidgetTest, ALevelLeftWithoutEntitiesTakesItsTrailAlong)
    {
        // With children present before construction, the widget shows the path at once, without a
        // notification.
        m_children.m_count = 3;
        m_focus.m_path = VQ::IO::Path("Town/Car");
        PrefabFocusPathWidget widget;
        ASSERT_EQ(widget.currentPath(), "Town/Car");

        // The level is closed, or another one opened that holds no entity yet.
        m_children.m_count = 0;
        // This is a path whose one segment is the word "Empty", not a blank path. It must stay
        // hidden while the count is 0 and appear once the count is 1.
        m_focus.m_path = VQ::IO::Path("Empty");
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
            VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabFocusChanged, VQ::EntityId(), VQ::EntityId());
        EXPECT_TRUE(widget.currentPath().isEmpty()) << widget.currentPath().toStdString();
        // The label is checked apart from currentPath, since a cleared path could still leave the
        // old links on display.
        EXPECT_FALSE(Shown(widget).contains("Car")) << Shown(widget).toStdString();

        // With entities again the trail shows the level's own path.
        m_children.m_count = 1;
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
            VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabFocusRefreshed);
        EXPECT_EQ(widget.currentPath(), "Empty");
    }

    TEST_F(PrefabFocusPathWidgetTest, ClickingASegmentFocusesItsPrefabAndRefreshesAfterwards)
    {
        m_children.m_count = 1;
        m_focus.m_path = VQ::IO::Path("Town/Car");
        PrefabFocusPathWidget widget;
        // The focus service names the path the click led to; the trail shows it after the click.
        m_focus.m_path = VQ::IO::Path("Town*");
        // Emits the label's signal directly, so the widget need not be shown. "Town" is the first
        // segment, hence index 0 in the logged call.
        Q_EMIT widget.findChild<QLabel*>("BreadCrumbLabel")->linkActivated("Town");
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "path 0" });
        // The refresh after a click is left to the event loop, so the new path is expected only
        // after this.
        QApplication::processEvents();
        // The asterisk is in the service's path but not in the link, which proves that the trail
        // was read again and not cut down to the clicked text.
        EXPECT_EQ(widget.currentPath(), "Town*");
    }

    TEST_F(PrefabFocusPathWidgetTest, AFocusChangeThatClosesTheTrailDuringItsOwnClickLeavesNothingBehind)
    {
        // The editor may rebuild the toolbar that holds the trail when the focus moves: the trail is gone
        // before the click that moved it has been handled.
        m_children.m_count = 1;
        m_focus.m_path = VQ::IO::Path("Town/Car");
        // QPointer turns null when the widget is deleted, which lets the test see that the
        // callback really ran.
        QPointer<PrefabFocusPathWidget> widget = new PrefabFocusPathWidget();
        // The widget gets a size and is shown first so that the label is laid out before its link
        // is clicked.
        widget->resize(300, 30);
        ASSERT_TRUE(VqTest::ShowExposed(*widget));
        // Runs inside the focus call, and so while the widget's click handling is still under way.
        // The lambda holds the local pointer by reference.
        m_focus.m_onFocusOnPathIndex = [&widget]() { delete widget.data(); };
        // Covers the click and the event processing after it, so that a touch of the deleted
        // widget does not pass unnoticed on intact old memory.
        const VqTest::ScopedFreedMemoryPoison poison;
        EXPECT_TRUE(VqTest::ClickFirstLink(*widget->findChild<QLabel*>("BreadCrumbLabel")));
        EXPECT_TRUE(widget.isNull());
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "path 0" });
        // Delivers whatever the click queued; a pending refresh must not reach the deleted widget.
        QApplication::processEvents();
    }

    TEST_F(PrefabFocusPathWidgetTest, ComponentModeGreysTheTrailOutAndOtherModesDoNot)
    {
        PrefabFocusPathWidget widget;
        using Notes = VqToolsFramework::ViewportEditorModeNotifications;
        Notify(&Notes::OnEditorModeActivated, ViewportEditorMode::Focus);
        EXPECT_TRUE(widget.isEnabled());
        Notify(&Notes::OnEditorModeActivated, ViewportEditorMode::Component);
        EXPECT_FALSE(widget.isEnabled());
        // Leaving another mode while component mode is still on must not enable the trail again.
        Notify(&Notes::OnEditorModeDeactivated, ViewportEditorMode::Focus);
        EXPECT_FALSE(widget.isEnabled());
        Notify(&Notes::OnEditorModeDeactivated, ViewportEditorMode::Component);
        EXPECT_TRUE(widget.isEnabled());
    }

    TEST_F(PrefabFocusPathWidgetTest, ATrailMadeDuringComponentModeStartsGreyedOutAndLeavingItReEnablesIt)
    {
        // A real tracker is needed here: component mode starts before the widget exists, so the
        // widget misses that notification and has to ask for the current state when it is built.
        VqToolsFramework::ViewportEditorModeTracker tracker;
        VQ::Interface<VqToolsFramework::ViewportEditorModeTrackerInterface>::Register(&tracker);
        const VqToolsFramework::ViewportEditorModeTrackerInfo viewport{ VQ::Uuid() };
        ASSERT_TRUE(tracker.ActivateMode(viewport, ViewportEditorMode::Focus).IsSuccess());
        // This temporary widget is gone at the end of the statement, so component mode is first
        // met by the one built below.
        EXPECT_TRUE(PrefabFocusPathWidget().isEnabled()) << "another mode greys nothing out";
        ASSERT_TRUE(tracker.ActivateMode(viewport, ViewportEditorMode::Component).IsSuccess());
        PrefabFocusPathWidget widget;
        EXPECT_FALSE(widget.isEnabled());
        ASSERT_TRUE(tracker.DeactivateMode(viewport, ViewportEditorMode::Component).IsSuccess());
        EXPECT_TRUE(widget.isEnabled());
        // The tracker is a local, so it is taken out of the interface before it goes out of scope.
        VQ::Interface<VqToolsFramework::ViewportEditorModeTrackerInterface>::Unregister(&tracker);
    }

    TEST(PrefabFocusPathWidgetConstruction, ATrailThatOutlivesTheFocusServiceNoLongerCallsIt)
    {
        // The prefab system goes before the toolbar that holds the trail when the editor closes.
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        VqTest::PrefabPublicStandIn prefabs;
        prefabs.m_level = VQ::EntityId(Level);
        LevelChildren children;
        children.m_count = 1;
        // Held on the heap so that it can be destroyed while the widget is still alive.
        auto focus = std::make_unique<VqPrefabUiTest::FocusPublicStandIn>();
        focus->m_path = VQ::IO::Path("Town/Car");
        PrefabFocusPathWidget widget;
        ASSERT_EQ(widget.currentPath(), "Town/Car");
        focus.reset();
        const VqTest::ScopedFreedMemoryPoison poison;
        Q_EMIT widget.findChild<QLabel*>("BreadCrumbLabel")->linkActivated("Town");
        QApplication::processEvents();
        // Taken after the click and not hard-coded, because the test only asks that a refresh
        // without the service changes nothing.
        const QString shown = widget.currentPath();
        VqToolsFramework::Prefab::PrefabFocusNotificationBus::Event(
            VQ::Uuid(), &VqToolsFramework::Prefab::PrefabFocusNotifications::OnPrefabFocusRefreshed);
        EXPECT_EQ(widget.currentPath(), shown) << "without the service the trail keeps what it showed";
    }

    TEST(PrefabFocusPathWidgetConstruction, MissingFocusServiceIsAssertedAndTheTrailStaysEmpty)
    {
        VqTest::EditorApplication();
        // Must exist before the widget, whose constructor raises the expected assert.
        VqTest::RecordingTrace trace;
        PrefabFocusPathWidget widget;
        EXPECT_TRUE(trace.Saw("Prefab - could not get PrefabFocusInterface on PrefabViewportFocusPathHandler construction."));
        EXPECT_TRUE(widget.currentPath().isEmpty());
    }
    TEST_F(PrefabFocusPathWidgetTest, APrefabFileNamedWithABackslashIsOneSegmentAndItsClickFocusesIt)
    {
        m_children.m_count = 1;
        m_focus.m_path = VQ::IO::Path("Town");
        // Appended separately so that the name, three characters with a backslash in the middle,
        // goes in as one part of the path.
        m_focus.m_path /= "A\\B";
        m_focus.m_path /= "Car.prefab";
        PrefabFocusPathWidget widget;
        const QStringList segments = widget.currentPath().split('/');
        ASSERT_EQ(segments.size(), 3) << widget.currentPath().toStdString();
        // The backslash is shown as the look-alike U+2216, so the name is not taken for two
        // segments.
        EXPECT_EQ(segments[1], QString::fromUtf8("A\u2216B"));
        // The link of the second prefab names its place on the focus path.
        Q_EMIT widget.findChild<QLabel*>("BreadCrumbLabel")->linkActivated(segments.mid(0, 2).join('/'));
        // The first two segments joined lead to the second prefab, which has index 1 on the focus
        // path.
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "path 1" });
    }
} // namespace
