/*
 * Tests a ViewGroup from the outside: which views its three slots hold, when matrix changes of
 * those views are passed on, and what a callback may do to the group that is calling it. The
 * fixture builds groups whose callbacks append a line to m_calls, while m_trace collects the
 * assertions a step should or should not raise. A change travels from the view through the slot's
 * handler to the descriptor's callback, and then to listeners of the group's own event. For that
 * path the group needs Init and a view in the slot before Activate or the projection connect call.
 */
#include "TestPipelineSystem.h"

#include <Lumora/RPI.Public/ViewGroup.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::View;
        using VQ::RPI::ViewGroup;
        using VQ::RPI::ViewGroupPtr;
        using VQ::RPI::ViewPtr;
        using VQ::RPI::ViewType;

        // Members are built in declaration order and destroyed in reverse, so m_names outlives the
        // trace, the system and the call log. Groups are locals of the test bodies and so go
        // before any member.
        class ViewGroupTest : public ::testing::Test
        {
        protected:
            // Both callbacks capture this and write to m_calls, so a group made here must not
            // outlive the fixture. An entry is the kind of change followed by the view's name,
            // such as "view Main", which lets one vector comparison check kind, view and order
            // together.
            ViewGroupPtr MakeGroup()
            {
                auto group = std::make_shared<ViewGroup>();
                ViewGroup::Descriptor descriptor;
                descriptor.m_onViewChanged = [this](ViewPtr view) { m_calls.push_back("view " + std::string(view->GetName().GetStringView())); };
                descriptor.m_onProjectionChanged = [this](ViewPtr view)
                { m_calls.push_back("projection " + std::string(view->GetName().GetStringView())); };
                group->Init(descriptor);
                return group;
            }

            VqTest::NameDictionaryScope m_names;
            VqTest::RecordingTrace m_trace;
            TestPipelineSystem m_system;
            std::vector<std::string> m_calls;
        };
    } // namespace

    TEST_F(ViewGroupTest, EyeViewsAreMadeOnlyForTheEyesTheXRSystemHas)
    {
        // One row gives the number of eyes the XR system reports, the view names expected per
        // slot, and whether asking for that many eyes raises an assertion.
        struct Case
        {
            const char* m_name;
            int m_xrViews; // -1: no XR system
            std::vector<std::string> m_views; // slots 0, 1, 2; "" for empty
            bool m_asserts;
        };
        // An eye view's name is the base name plus " XR " and its index. With three eyes the first
        // two are still made and the third is refused with the assertion, so the views match the
        // row with two eyes.
        const Case cases[] = {
            { "no XR system", -1, { "Main", "", "" }, false },
            { "no eyes", 0, { "Main", "", "" }, false },
            { "two eyes", 2, { "Main", "Main XR 0", "Main XR 1" }, false },
            { "three eyes", 3, { "Main", "Main XR 0", "Main XR 1" }, true },
        };
        for (const Case& c : cases)
        {
            // The trace is shared by the rows, so an assertion left from one row would be counted
            // for the next.
            m_trace.Clear();
            // The object exists in the -1 row too but is not installed there. The count is
            // replaced by 0 first, because casting -1 to uint32_t would give 4294967295 eyes.
            TestXRSystem xr(c.m_xrViews < 0 ? 0 : static_cast<uint32_t>(c.m_xrViews));
            // The system holds a plain pointer to an object local to this iteration, so it has to
            // be set again in each row before a group is used.
            m_system.m_xrSystem = c.m_xrViews < 0 ? nullptr : &xr;
            ViewGroupPtr group = MakeGroup();
            EXPECT_FALSE(group->IsAnyViewEnabled()) << c.m_name;
            group->CreateMainView(VQ::Name("Main"));
            group->CreateStereoscopicViews(VQ::Name("Main"));
            // In the rows without eyes this is null, and the comparison below then checks that the
            // second call leaves the slot empty.
            const ViewPtr first = group->GetView(ViewType::XrRight);
            group->CreateStereoscopicViews(VQ::Name("Main"));
            EXPECT_EQ(group->GetView(ViewType::XrRight), first) << "a second call creates nothing new: " << c.m_name;
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                // The slot numbers are used directly as ViewType values: 0 is the default view,
                // and 2 is XrRight.
                const ViewPtr view = group->GetView(static_cast<ViewType>(slot));
                // An empty slot returns null, which is turned into "" to match the table.
                EXPECT_EQ(view ? std::string(view->GetName().GetStringView()) : "", c.m_views[slot]) << c.m_name << " slot " << slot;
                if (view && slot > 0)
                {
                    EXPECT_EQ(view->GetUsageFlags(), View::UsageCameraView | View::UsageXrEye) << c.m_name;
                }
            }
            EXPECT_EQ(m_trace.HasAssert("Lumora only supports two XR views"), c.m_asserts) << c.m_name;
            EXPECT_TRUE(group->IsAnyViewEnabled()) << c.m_name;
            // This is the number of slots, not of views held: it is 3 even in the rows where just
            // "Main" exists.
            EXPECT_EQ(group->GetNumViews(), 3u);
        }
        // The last row's XR object is gone once the loop ends, so the pointer to it must not stay
        // in the system.
        m_system.m_xrSystem = nullptr;
    }

    TEST_F(ViewGroupTest, SlotsHoldViewsAndGroupsCompareTheirViews)
    {
        ViewGroupPtr group = MakeGroup();
        ViewPtr own = View::CreateView(VQ::Name("Own"), View::UsageCameraView);
        // Without a type argument SetView and GetView work on the default slot, the same one
        // CreateMainView fills. CreateMainView leaves a view that is already there, while SetView
        // replaces it, as the second group shows further down.
        group->SetView(own);
        group->CreateMainView(VQ::Name("Main"));
        EXPECT_EQ(group->GetView(), own) << "a held default view is kept";
        EXPECT_TRUE(group->IsViewInGroup(own));
        EXPECT_FALSE(group->IsViewInGroup(View::CreateView(VQ::Name("Stranger"), View::UsageCameraView)));
        EXPECT_EQ(group->GetViewIndex(ViewType::XrRight), 2u);

        EXPECT_TRUE(group->IsViewGroupViewsSame(group));
        ViewGroupPtr other = MakeGroup();
        // This group gets its own view, also named "Main". The groups differ until both hold the
        // same view object in the default slot.
        other->CreateMainView(VQ::Name("Main"));
        EXPECT_FALSE(group->IsViewGroupViewsSame(other));
        other->SetView(own);
        EXPECT_TRUE(group->IsViewGroupViewsSame(other));
        // Checked before the deliberate misuse below, so the messages found from here on belong to
        // that misuse.
        EXPECT_TRUE(m_trace.Asserts().empty());

        EXPECT_FALSE(group->IsViewGroupViewsSame(nullptr));
        EXPECT_TRUE(m_trace.HasAssert("Pointer is NULL, you can't dereference!"));
        // The next check compares the complete list of assertions, so the null pointer message has
        // to go first.
        m_trace.Clear();
        // 3 is the first index past the last slot. Reading there gives null and writing to 7 is
        // refused, each with one message. The trailing space in the expected texts is part of the
        // message.
        EXPECT_EQ(group->GetView(static_cast<ViewType>(3)), nullptr);
        group->SetView(own, static_cast<ViewType>(7));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "View Index 3 out of range. Array size is 3 ", "View Index 7 out of range. Array size is 3 " }));
        m_trace.Clear();
        group->ConnectViewMatrixChangedHandler(ViewType::XrLeft);
        EXPECT_TRUE(m_trace.HasAssert("Pointer is NULL, you can't dereference!")) << "an empty slot has nothing to connect to";
    }

    // Only Init gives the slots' handlers their callbacks: an Activate before it has nothing to connect.
    TEST_F(ViewGroupTest, AGroupActivatedBeforeItsInitConnectsNothingAndWorksOnceInitialised)
    {
        // Built directly instead of through MakeGroup, which would already have called Init.
        ViewGroup group;
        group.SetView(View::CreateView(VQ::Name("Main"), View::UsageCameraView));
        group.Activate();
        group.SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(1, 0, 0)));
        // The early Activate and the camera move after it must both pass without a message.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});

        int changes = 0;
        ViewGroup::Descriptor descriptor;
        descriptor.m_onViewChanged = [&changes](ViewPtr) { ++changes; };
        group.Init(descriptor);
        // Activate runs a second time with no Deactivate between. The count of 1 below shows that
        // this connects the handler, and connects it once.
        group.Activate();
        // The position differs from the earlier (1, 0, 0), because a view does not announce a
        // camera transform equal to the one it has.
        group.SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(2, 0, 0)));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(ViewGroupTest, ActiveGroupsRepublishTheirViewsChangesPerSlot)
    {
        ViewGroupPtr group = MakeGroup();
        group->CreateMainView(VQ::Name("Main"));
        group->Activate();
        group->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(1, 0, 0)));
        // Moving the camera also changes the world-to-clip matrix, but Activate connects just the
        // view handlers, so no "projection" line appears yet.
        EXPECT_EQ(m_calls, std::vector<std::string>{ "view Main" }) << "projection handlers connect only on request";

        std::vector<VQ::Matrix4x4> seen;
        ViewGroup::MatrixChangedEvent::Handler listener([&seen](const VQ::Matrix4x4& matrix) { seen.push_back(matrix); });
        group->ConnectViewMatrixChangedEvent(listener);
        group->ConnectProjectionMatrixChangedHandler();
        m_calls.clear();
        group->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(2, 0, 0)));
        // One camera move now gives two lines, because world-to-clip depends on world-to-view. The
        // view line comes first, in the order the view announces its matrices.
        EXPECT_EQ(m_calls, (std::vector<std::string>{ "view Main", "projection Main" }));
        // A fatal check, since the next line indexes the vector.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].IsClose(group->GetView()->GetWorldToViewMatrix()));

        m_calls.clear();
        // A new projection leaves world-to-view alone, so there is no "view" line and the listener
        // is not called.
        group->SetViewToClipMatrix(VQ::Matrix4x4::CreateIdentity());
        EXPECT_EQ(m_calls, std::vector<std::string>{ "projection Main" });
        group->SetViewToClipMatrix(VQ::Matrix4x4::CreateIdentity(), ViewType::XrLeft);
        EXPECT_EQ(m_calls.size(), 1u) << "nothing for an empty slot";

        // Signalling by hand hands the given matrix straight to the listeners, with no change to a
        // view: element (0, 0) arrives as the 3 of the scale.
        group->SignalViewMatrixChangedEvent(VQ::Matrix4x4::CreateScale(VQ::Vector3(3, 3, 3)));
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_FLOAT_EQ(seen[1].GetElement(0, 0), 3.0f);

        // Deactivate disconnects the projection handler too, although that one was connected by a
        // separate call.
        group->Deactivate();
        m_calls.clear();
        group->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(9, 0, 0)));
        EXPECT_TRUE(m_calls.empty());
        EXPECT_EQ(seen.size(), 2u);
    }

    TEST_F(ViewGroupTest, LifecycleMatrixOfActivation)
    {
        // Grows by one with each probe, so that a probe's camera move is a real change and gets
        // announced.
        float position = 0.0f;
        VqTest::LifecycleCalls<ViewGroup> calls;
        calls.make = []
        {
            auto group = std::make_unique<ViewGroup>();
            // The descriptor has no callbacks. The group's own event still fires, and that is what
            // the state probe counts.
            group->Init(ViewGroup::Descriptor{});
            group->CreateMainView(VQ::Name("Main"));
            return group;
        };
        calls.start = [](ViewGroup& group)
        {
            group.Activate();
            // Activate reports no result, so starting counts as successful.
            return true;
        };
        calls.stop = [](ViewGroup& group) { group.Deactivate(); };
        // How many times one move of the camera reaches a listener of the group.
        calls.state = [&position](ViewGroup& group)
        {
            int republished = 0;
            ViewGroup::MatrixChangedEvent::Handler listener([&republished](const VQ::Matrix4x4&) { ++republished; });
            group.ConnectViewMatrixChangedEvent(listener);
            position += 1.0f;
            group.SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(position, 0.0f, 0.0f)));
            return std::to_string(republished) + " republished";
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    // What a matrix-change callback of the descriptor may do to its group from inside. A callback that destroys or
    // re-initialises the group also destroys itself: the group keeps it alive while it runs and touches nothing of
    // itself afterwards (no signal of its own event for that change). Otherwise the group signals its event and
    // still works.
    TEST_F(ViewGroupTest, CallbackMatrixOfTheMatrixChangeCallbacks)
    {
        // What the callback does to its group the first time it runs.
        enum class Action
        {
            ChangeAgain,
            Ask,
            Deactivate,
            InitAgain,
            Destroy,
        };
        struct Case
        {
            const char* m_what;
            Action m_action;
            bool m_projection;
            // Listener calls expected from the first change. A nested change adds its own signal
            // to the outer one, giving 2. After a new Init or the group's destruction the pending
            // signal is dropped, giving 0. Deactivating does not stop the signal already under
            // way.
            int m_listenerCalls;
        };
        const Case cases[] = {
            { "the same change again, view", Action::ChangeAgain, false, 2 },
            { "the same change again, projection", Action::ChangeAgain, true, 2 },
            { "a question to the group", Action::Ask, false, 1 },
            { "deactivating the group", Action::Deactivate, false, 1 },
            { "re-initialising the group, view", Action::InitAgain, false, 0 },
            { "re-initialising the group, projection", Action::InitAgain, true, 0 },
            { "destroying the group, view", Action::Destroy, false, 0 },
            { "destroying the group, projection", Action::Destroy, true, 0 },
        };
        for (const Case& c : cases)
        {
            // The test keeps its own reference, so the view survives a row that destroys the
            // group.
            const ViewPtr view = View::CreateView(VQ::Name("Main"), View::UsageCameraView);
            const bool projection = c.m_projection;
            // Changes the view directly rather than through the group, so it needs no group. The
            // calls use 1, 2 and 3, which makes each a different matrix.
            const auto change = [view, projection](float scale)
            {
                if (projection)
                {
                    view->SetViewToClipMatrix(VQ::Matrix4x4::CreateScale(VQ::Vector3(scale, scale, 1.0f)));
                }
                else
                {
                    view->SetCameraTransform(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(scale, 0.0f, 0.0f)));
                }
            };
            const auto connect = [projection](ViewGroup& group)
            {
                if (projection)
                {
                    group.ConnectProjectionMatrixChangedHandler();
                }
                else
                {
                    group.Activate();
                }
            };

            // State the callback must still reach after its group is gone. The callback gets a
            // plain pointer to it; capturing the ViewGroupPtr instead would make the group own
            // itself, and the Destroy row could not destroy it.
            struct Row
            {
                ViewGroupPtr m_group;
                int m_listenerCalls = 0;
                bool m_acted = false;
                std::vector<std::string> m_log;
            } row;
            Row* const r = &row;
            row.m_group = std::make_shared<ViewGroup>();
            // Long enough that the callback's closure lives on the heap, where a freed one is caught.
            const std::string tag = std::string("callback of the row: ") + c.m_what;
            ViewGroup::Descriptor descriptor;
            (projection ? descriptor.m_onProjectionChanged : descriptor.m_onViewChanged) = [r, &c, tag, change, view](ViewPtr)
            {
                // In the rows that change the matrix again, the nested change calls this callback
                // a second time. Returning here ends the recursion and keeps the log at one entry.
                if (r->m_acted)
                {
                    return;
                }
                r->m_acted = true;
                switch (c.m_action)
                {
                case Action::ChangeAgain: change(2.0f); break;
                case Action::Ask: EXPECT_TRUE(r->m_group->IsViewInGroup(view)); break;
                case Action::Deactivate: r->m_group->Deactivate(); break;
                case Action::InitAgain: r->m_group->Init(ViewGroup::Descriptor{}); break;
                case Action::Destroy: r->m_group.reset(); break;
                }
                // After InitAgain or Destroy this still reads tag and r from the closure, which
                // works just because the group keeps the running callback alive.
                r->m_log.push_back(tag);
            };
            row.m_group->Init(descriptor);
            row.m_group->SetView(view);
            ViewGroup::MatrixChangedEvent::Handler listener([r](const VQ::Matrix4x4&) { ++r->m_listenerCalls; });
            if (projection)
            {
                row.m_group->ConnectProjectionMatrixChangedEvent(listener);
            }
            else
            {
                row.m_group->ConnectViewMatrixChangedEvent(listener);
            }
            connect(*row.m_group);

            change(1.0f);
            EXPECT_EQ(row.m_log, std::vector<std::string>{ tag }) << c.m_what;
            EXPECT_EQ(row.m_listenerCalls, c.m_listenerCalls) << c.m_what;
            EXPECT_EQ(row.m_group == nullptr, c.m_action == Action::Destroy) << c.m_what;
            if (row.m_group)
            {
                // The group still works: callbacks given to it afterwards are called once by the next change.
                int laterCalls = 0;
                ViewGroup::Descriptor later;
                (projection ? later.m_onProjectionChanged : later.m_onViewChanged) = [&laterCalls](ViewPtr) { ++laterCalls; };
                // Init comes before connect, since the handlers get their callbacks from it. The
                // listener was connected to the group's event earlier and stays connected across
                // this Init, hence the one extra call expected below.
                row.m_group->Init(later);
                connect(*row.m_group);
                const int listenerBefore = row.m_listenerCalls;
                change(3.0f);
                EXPECT_EQ(laterCalls, 1) << c.m_what;
                EXPECT_EQ(row.m_listenerCalls, listenerBefore + 1) << c.m_what;
                // The new callback refers to laterCalls, so the group goes before that variable
                // does.
                row.m_group.reset();
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }
} // namespace RpiTest
