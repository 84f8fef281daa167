/*
 * Exercises the component that keeps a stack of active ImGui contexts and a list of default
 * passes, through pushes, pops, removals, destroyed passes and restarts. Listeners on the
 * notification bus record or answer the announcements, and the tests compare what was heard with
 * what GetActiveContext reports. Passes come from MakePass and are held by m_passes as well as by
 * a test's own pointers, so a pass goes only when both let go. Tests that run a component of their
 * own stop m_system first and start it again at the end, so that one component serves at a time.
 */
#include "ImGuiPassFixture.h"

#include <ImGui/ImGuiContextScope.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ImGuiTest
{
    namespace
    {
        // Keeps the announced contexts in the order heard, null included. It is connected for
        // exactly its own lifetime, so where a test declares it decides which changes are counted:
        // a push made before the declaration is not in m_contexts.
        class ContextRecorder : public VQ::Render::ImGuiSystemNotificationBus::Handler
        {
        public:
            ContextRecorder() { BusConnect(); }
            ~ContextRecorder() override { BusDisconnect(); }
            void OnActiveContextChanged(ImGuiContext* context) override
            {
                // Recorded before the reaction runs: a change made by the reaction must come later
                // in the list, and a reaction may use the size of the list, which already counts
                // the present announcement.
                m_contexts.push_back(context);
                if (m_react)
                {
                    // Once: the reaction is to the change it hears first.
                    std::function<void(ImGuiContext*)> react = std::move(m_react);
                    // A moved-from std::function has an unspecified value, so it is emptied
                    // explicitly. That happens before the call, because the reaction may lead to
                    // another announcement, and because it may set m_react anew, which clearing
                    // afterwards would undo. The call runs from the local copy, so such an
                    // assignment does not replace the function being executed.
                    m_react = nullptr;
                    react(context);
                }
            }
            std::vector<ImGuiContext*> m_contexts;
            // Empty means that the recorder only records.
            std::function<void(ImGuiContext*)> m_react;
        };
    } // namespace

    // A nested change must not overtake the one being announced. With B pushed and A pushed in
    // answer, a listener not yet reached would hear A and then B if the inner announcement went
    // out at once, and would end up with a context that is no longer active. Both recorders must
    // therefore hear B, then A.
    TEST_F(ImGuiPassTest, AContextChangedFromInsideItsAnnouncementIsTheLastEveryListenerHears)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", false);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", true);
        ImGuiContext* const aContext = a->GetContext();
        ImGuiContext* const bContext = b->GetContext();
        const struct
        {
            const char* m_what;
            bool m_startWithB; //!< B's context is active before the change
            bool m_changeIsPush; //!< the change pushes B's context, or pops the active one
            int m_reaction; //!< 0: pops the context it hears, 1: pushes A's
            // What both recorders must hear; the last entry is also the context that must be
            // active at the end.
            std::vector<ImGuiContext*> m_heard;
        } cases[] = {
            { "a push undone from inside", false, true, 0, { bContext, nullptr } },
            { "a push answered by another push", false, true, 1, { bContext, aContext } },
            { "a pop answered by a push", true, false, 1, { nullptr, aContext } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // A case can leave contexts behind: the second one ends with B and A on the stack. No
            // recorder exists at this point, so these pops are not counted in a later case.
            while (m_system.GetActiveContext())
            {
                ASSERT_TRUE(m_system.PopActiveContext());
            }
            // Done before the recorders connect, so that B's first activation is missing from
            // m_heard. B is the only default pass here, which is why a push from the default pass
            // means B throughout this test.
            if (c.m_startWithB)
            {
                ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
            }
            ContextRecorder first;
            ContextRecorder second;
            // Only one of the two recorders reacts, and only once. The other shows what a listener
            // that had no part in the nested change gets to hear.
            first.m_react = [this, &c](ImGuiContext*)
            {
                if (c.m_reaction == 0)
                {
                    EXPECT_TRUE(m_system.PopActiveContext());
                }
                else
                {
                    EXPECT_TRUE(m_system.PushActiveContextFromPass({ "A" }));
                }
            };
            if (c.m_changeIsPush)
            {
                ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
            }
            else
            {
                ASSERT_TRUE(m_system.PopActiveContext());
            }
            EXPECT_EQ(m_system.GetActiveContext(), c.m_heard.back());
            EXPECT_EQ(first.m_contexts, c.m_heard) << "each change is heard once, in the order made, the last being the active one";
            EXPECT_EQ(second.m_contexts, c.m_heard) << "each change is heard once, in the order made, the last being the active one";
        }
    }

    // Without a limit, a listener that answers each change with another would keep the announcing
    // call from returning. The test provokes this and then checks that the component can still be
    // used.
    TEST_F(ImGuiPassTest, ListenersThatAnswerEveryChangeWithAnotherAreStoppedAndReported)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", false);
        ContextRecorder flipper;
        // Sets itself again at each call, since a recorder drops its reaction after one use. The
        // parity of the recorded count picks the pass: the first push activates A and makes the
        // count 1, which is odd, so B is pushed; at 2 it is A again. Each push thus names the
        // context that is not active.
        std::function<void(ImGuiContext*)> flip = [&](ImGuiContext*)
        {
            flipper.m_react = flip;
            EXPECT_TRUE(m_system.PushActiveContextFromPass({ flipper.m_contexts.size() % 2 ? "B" : "A" }));
        };
        flipper.m_react = flip;
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        // The last reaction has armed the recorder once more. Left in place, it would answer the
        // pop below and start the exchange again.
        flipper.m_react = nullptr;
        ASSERT_FALSE(m_trace.Errors().empty());
        EXPECT_EQ(m_trace.Errors().back(),
            "ImGuiSystemComponent: The listeners of the active ImGui context still change it after 1024 announcements; it is announced no more");
        // The system works on: the next change is heard, and nothing else.
        ContextRecorder later;
        ASSERT_TRUE(m_system.PopActiveContext());
        // Connected after the exchange, this recorder must hold exactly one entry. More entries
        // would mean that announcements held back by the limit were delivered late.
        EXPECT_EQ(later.m_contexts, std::vector<ImGuiContext*>{ m_system.GetActiveContext() });
    }

    // B, registered last, is the default pass and gets activated. Its removal must put A's context
    // in place of B's, not on top of it: a single pop afterwards has to empty the stack.
    TEST_F(ImGuiPassTest, RemovingTheActiveDefaultPassActivatesThePreviousOne)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", true);
        ContextRecorder recorder;
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        // Removal only takes the pass off the component's list. The pass lives on, so its context
        // can still be read for the comparison below.
        m_system.RemoveDefaultImGuiPass(b.get());
        EXPECT_EQ(recorder.m_contexts, (std::vector<ImGuiContext*>{ b->GetContext(), a->GetContext() }));
        EXPECT_EQ(m_system.GetActiveContext(), a->GetContext());
        ASSERT_TRUE(m_system.PopActiveContext());
        EXPECT_EQ(m_system.GetActiveContext(), nullptr) << "B's context was erased from the stack";
        EXPECT_EQ(recorder.m_contexts.back(), nullptr) << "popping the last context notifies with null";
    }

    TEST_F(ImGuiPassTest, RemovingAnInactiveDefaultPassStillErasesItsContextFromTheStack)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", true);
        // With B off the list, the next push from the default pass takes A. Registering B again
        // makes it the default once more, so the push after that takes B.
        m_system.RemoveDefaultImGuiPass(b.get());
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        m_system.PushDefaultImGuiPass(b.get());
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        ASSERT_TRUE(m_system.PushActiveContextFromPass({ "A" }));
        // Stack: A, B, A. B is not on top.
        m_system.RemoveDefaultImGuiPass(b.get());
        EXPECT_EQ(m_system.GetActiveContext(), a->GetContext());
        // The removal should leave A, A. Had B's context stayed in the middle, this pop would make
        // it active.
        ASSERT_TRUE(m_system.PopActiveContext());
        EXPECT_EQ(m_system.GetActiveContext(), a->GetContext()) << "B's context is gone from the middle";
    }

    TEST_F(ImGuiPassTest, ADestroyedPassLeavesNoneOfItsContextOnTheStackAndTheChangeIsAnnounced)
    {
        // Drops both references to a pass that is in m_passes. The entry in m_passes goes first,
        // because the search compares with the pointer that is then cleared; taking that pointer
        // by reference is what releases the caller's own hold.
        const auto destroy = [this](VQ::RPI::Ptr<VQ::Render::ImGuiPass>& pass)
        {
            m_passes.erase(std::find(m_passes.begin(), m_passes.end(), pass));
            pass = nullptr;
        };
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", true);
        ContextRecorder recorder;
        // Nested scopes push B's context twice.
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        // Fetched while the pass still exists, and later used only as a value to compare with,
        // never dereferenced.
        ImGuiContext* const bContext = b->GetContext();
        destroy(b);
        EXPECT_EQ(m_system.GetActiveContext(), a->GetContext());
        ASSERT_TRUE(m_system.PopActiveContext());
        EXPECT_EQ(m_system.GetActiveContext(), nullptr) << "no copy of the destroyed context is left to become active";
        // Four entries for four steps: two pushes, the destruction and the pop. The destruction
        // takes two copies of B's context off the stack but is heard once, with A's.
        EXPECT_EQ(recorder.m_contexts, (std::vector<ImGuiContext*>{ bContext, bContext, a->GetContext(), nullptr }));

        // The last default pass goes while its context is active: the stack empties, and that is announced too.
        recorder.m_contexts.clear();
        // With B gone, A is the default pass that this push activates.
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        destroy(a);
        EXPECT_EQ(m_system.GetActiveContext(), nullptr);
        ASSERT_EQ(recorder.m_contexts.size(), 2u);
        EXPECT_EQ(recorder.m_contexts.back(), nullptr) << "listeners must not keep using the destroyed context";

        // A pass that is no default pass, activated by its place in the hierarchy, takes its context along as well.
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> c = MakePass("C", false);
        recorder.m_contexts.clear();
        ASSERT_TRUE(m_system.PushActiveContextFromPass({ "C" }));
        destroy(c);
        EXPECT_EQ(m_system.GetActiveContext(), nullptr);
        // One entry for the push and one for the destruction; the size is asserted first so that
        // back() has an element to return.
        ASSERT_EQ(recorder.m_contexts.size(), 2u);
        EXPECT_EQ(recorder.m_contexts.back(), nullptr);
    }

    // The component stopped and started again: a pass destroyed meanwhile could not tell it (nobody served its
    // removal), so it must not be handed out, nor its context, once the component serves again.
    TEST_F(ImGuiPassTest, APassDestroyedWhileTheComponentWasStoppedIsNotHandedOutAfterItsRestart)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", true);
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        ContextRecorder recorder;
        m_system.Deactivate();
        // A repeated stop must do nothing: the recorder may hear a single null, from the first
        // one.
        m_system.Deactivate();
        EXPECT_EQ(recorder.m_contexts, std::vector<ImGuiContext*>{ nullptr }) << "listeners learn that no context is active";
        // Together with the next line this releases the pass while no component is serving. A
        // stale entry in the list or on the stack would show up after the restart as a non-null
        // default pass or context.
        m_passes.clear();
        a = nullptr;
        m_system.Activate();
        EXPECT_EQ(m_system.GetDefaultImGuiPass(), nullptr);
        EXPECT_EQ(m_system.GetActiveContext(), nullptr);
        EXPECT_FALSE(m_system.PushActiveContextFromDefaultPass());

        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", true);
        EXPECT_EQ(m_system.GetDefaultImGuiPass(), b.get()) << "a pass made after the restart is served";
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        EXPECT_EQ(m_system.GetActiveContext(), b->GetContext());
    }

    // A default pass registers itself once, at its first initialisation: one that lives through a stop and start of
    // the component (or was made before it started) is served only if the starting component looks for it.
    TEST_F(ImGuiPassTest, DefaultPassesThatLiveThroughARestartAreServedAgainInTheirOrder)
    {
        // The names are deliberately out of step with the order of creation: A, Z, M. A component
        // that listed the passes by name would end with Z and offer it as the default, where M is
        // expected.
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("Z", true, true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> c = MakePass("M", true);
        MakePass("NoDefault", false);
        // The first round restarts the same component, which might simply have kept its list. The
        // second uses a new one, which can only find the passes by looking for them.
        for (const char* round : { "restart", "fresh component" })
        {
            SCOPED_TRACE(round);
            m_system.Deactivate();
            std::unique_ptr<VQ::Render::ImGuiSystemComponent> fresh;
            VQ::Render::ImGuiSystemComponent* system = &m_system;
            if (std::string(round) == "fresh component")
            {
                fresh = std::make_unique<VQ::Render::ImGuiSystemComponent>();
                system = fresh.get();
            }
            system->Activate();
            EXPECT_EQ(system->GetDefaultImGuiPass(), c.get()) << "the last registered pass is the default again";
            EXPECT_EQ(system->GetActiveContext(), nullptr) << "no context is active until one is pushed";
            ASSERT_TRUE(system->PushActiveContextFromDefaultPass());
            EXPECT_EQ(system->GetActiveContext(), c->GetContext());
            ASSERT_TRUE(system->PopActiveContext());
            // Taking the default away again and again reveals the order of the list from its end:
            // M, Z, A, then nothing. These removals last only until the next start, as the second
            // round expects the same three passes again.
            system->RemoveDefaultImGuiPass(c.get());
            EXPECT_EQ(system->GetDefaultImGuiPass(), b.get());
            system->RemoveDefaultImGuiPass(b.get());
            EXPECT_EQ(system->GetDefaultImGuiPass(), a.get());
            system->RemoveDefaultImGuiPass(a.get());
            EXPECT_EQ(system->GetDefaultImGuiPass(), nullptr) << "the pass that is no default pass is not listed";
            // The component under test stops, and a fresh one is destroyed, before m_system starts
            // again, so the two do not serve at the same time.
            system->Deactivate();
            fresh = nullptr;
            m_system.Activate();
        }
    }

    TEST_F(ImGuiPassTest, MismatchedRequestsAreReportedAndChangeNothing)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", true);
        ContextRecorder recorder;
        // MakePass has already registered A, so this is a second registration. It must assert and
        // add nothing, which the single removal below confirms by leaving no default pass.
        m_system.PushDefaultImGuiPass(a.get());
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "This Imgui pass is already registered as a default pass." }));
        m_system.RemoveDefaultImGuiPass(a.get());
        EXPECT_EQ(m_system.GetDefaultImGuiPass(), nullptr) << "the pass was on the stack once";

        // Four requests that cannot be met: no context to pop, no default pass, an empty filter
        // and an unknown name. The recorder must stay empty, because a refused request changes
        // nothing.
        EXPECT_FALSE(m_system.PopActiveContext());
        EXPECT_FALSE(m_system.PushActiveContextFromDefaultPass());
        EXPECT_FALSE(m_system.PushActiveContextFromPass({}));
        EXPECT_FALSE(m_system.PushActiveContextFromPass({ "Nowhere" }));
        EXPECT_TRUE(recorder.m_contexts.empty());
        EXPECT_EQ(m_trace.Errors().back(),
            "ImGuiSystemComponent: Attempting to pop active ImGui context when there are none on the stack. There must be a Push/Pop mismatch.");
        // The whole list is compared, so the failed push from the default pass must not add a
        // warning of its own.
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "ImGuiSystemComponent: passHierarchyFilter is empty",
                                          "ImGuiSystemComponent: Failed to find ImGui pass to activate from Nowhere" }));
        EXPECT_FALSE(m_system.RenderImGuiBuffersToCurrentViewport(ImDrawData())) << "no default viewport";
    }

    TEST_F(ImGuiPassTest, ScalesApplyToEveryPassOnceAndVisibilityTogglesEveryPass)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", false);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", false);
        float padding = 0.0f;
        {
            // GetStyle and GetIO work on the current context, so each pass's context has to be
            // made current before its values are read.
            VQ::Render::ImGuiContextScope scope(b->GetContext());
            padding = ImGui::GetStyle().WindowPadding.x;
        }
        m_system.SetGlobalFontScale(1.0f);
        m_system.SetGlobalSizeScale(2.0f);
        // The same scale set twice must not add up: a padding of 8 has to become 16, not 32.
        // Setting the font scale afterwards must leave the sizes alone too.
        m_system.SetGlobalSizeScale(2.0f);
        m_system.SetGlobalFontScale(1.5f);
        for (auto* pass : { a.get(), b.get() })
        {
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, padding * 2.0f) << "scaled once";
            EXPECT_EQ(ImGui::GetIO().FontGlobalScale, 1.5f);
        }
        // Neither the scopes nor the scale calls may leave a context current behind them.
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);

        m_system.HideAllImGuiPasses();
        EXPECT_FALSE(a->IsEnabled() || b->IsEnabled());
        m_system.ShowAllImGuiPasses();
        EXPECT_TRUE(a->IsEnabled() && b->IsEnabled());
    }

    TEST_F(ImGuiPassTest, ASizeScaleThatWouldLeaveTheStyleBeyondRepairIsRefused)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("A", false);
        const auto padding = [&]
        {
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            return ImGui::GetStyle().WindowPadding.x;
        };
        const float original = padding();
        // With a padding of zero the comparisons below would hold for any finite factor and prove
        // nothing.
        ASSERT_GT(original, 0.0f);
        // Each factor multiplies the sizes in place: these would leave them lost or negative for good.
        for (const float scale : { std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f, std::numeric_limits<float>::infinity() })
        {
            // Cleared for each value, so that the count of one warning belongs to this value
            // alone.
            m_trace.Clear();
            m_system.SetGlobalSizeScale(scale);
            EXPECT_EQ(padding(), original) << scale;
            EXPECT_EQ(m_trace.Warnings().size(), 1u) << scale;
        }
        // A valid scale must still work from the original sizes. Had the zero been applied, the
        // padding would be 0 and stay 0 when multiplied by 2.
        m_system.SetGlobalSizeScale(2.0f);
        EXPECT_EQ(padding(), original * 2.0f);
    }

    TEST_F(ImGuiPassTest, AFontScaleWithNoVisibleSizeIsRefused)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("A", false);
        const auto fontScale = [&]
        {
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            return ImGui::GetIO().FontGlobalScale;
        };
        // Starts from a value other than ImGui's default of 1, so that a refused scale which reset
        // the setting would be noticed as well.
        m_system.SetGlobalFontScale(1.5f);
        // A NaN scale brings the next frame of every pass down inside ImGui; the others draw no readable text.
        for (const float scale : { std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f, std::numeric_limits<float>::infinity() })
        {
            m_trace.Clear();
            m_system.SetGlobalFontScale(scale);
            EXPECT_EQ(fontScale(), 1.5f) << scale;
            EXPECT_EQ(m_trace.Warnings().size(), 1u) << scale;
        }
        // The refusals must not block a later valid value.
        m_system.SetGlobalFontScale(2.0f);
        EXPECT_EQ(fontScale(), 2.0f);
    }

    TEST_F(ImGuiPassTest, TheComponentProvidesItsServiceOnceAndNeedsTheRendererSystem)
    {
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible, required;
        VQ::Render::ImGuiSystemComponent::GetProvidedServices(provided);
        VQ::Render::ImGuiSystemComponent::GetIncompatibleServices(incompatible);
        VQ::Render::ImGuiSystemComponent::GetRequiredServices(required);
        EXPECT_EQ(provided.size(), 1u);
        EXPECT_EQ(provided[0], VQ::Crc32("imguisystemcomponent"));
        EXPECT_EQ(incompatible.size(), 1u);
        // The component names its own service as incompatible, so a second provider of the same
        // service conflicts with it.
        EXPECT_EQ(incompatible[0], provided[0]);
        EXPECT_EQ(required.size(), 1u);
        EXPECT_EQ(required[0], VQ::Crc32("rpisystem"));
    }
} // namespace ImGuiTest

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <memory>

namespace ImGuiTest
{
    namespace
    {
        //! A listener of active-context changes that runs the function it is given.
        class ContextListener : public VQ::Render::ImGuiSystemNotificationBus::Handler
        {
        public:
            explicit ContextListener(std::function<void()> function)
                : m_function(std::move(function))
            {
                // Connects only after m_function is set, since an announcement may arrive as soon
                // as the handler is on the bus.
                BusConnect();
            }
            ~ContextListener() override { BusDisconnect(); }
            void OnActiveContextChanged(ImGuiContext*) override { m_function(); }

        private:
            std::function<void()> m_function;
        };

        //! The requests as other code reaches them, through the bus's interface.
        VQ::Render::ImGuiSystemRequests& Requests(VQ::Render::ImGuiSystemComponent& system) { return system; }
    } // namespace

    TEST_F(ImGuiPassTest, TheActiveContextListenersMayDoAnythingFromInsideTheAnnouncement)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> a = MakePass("A", false);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> b = MakePass("B", false);
        // The matrix makes components of its own; m_system is stopped so that it does not serve
        // beside them.
        m_system.Deactivate();
        VqTest::CallbackCalls<VQ::Render::ImGuiSystemComponent> calls;
        calls.make = []
        {
            auto system = std::make_unique<VQ::Render::ImGuiSystemComponent>();
            system->Activate();
            return system;
        };
        // The subscription is the listener itself: releasing the shared pointer destroys it and so
        // disconnects it from the bus.
        calls.subscribe = [](VQ::Render::ImGuiSystemComponent&, std::function<void()> function)
        { return std::make_shared<ContextListener>(std::move(function)); };
        calls.trigger = [a](VQ::Render::ImGuiSystemComponent& system)
        {
            // Each push changes the active context: the same context again is no news to the listeners.
            const bool aIsActive = Requests(system).GetActiveContext() == a->GetContext();
            // From an empty stack this pushes A, then B, then A, and so on, so each trigger names
            // a context other than the active one.
            EXPECT_TRUE(Requests(system).PushActiveContextFromPass({ aIsActive ? "B" : "A" }));
        };
        calls.ask = [](VQ::Render::ImGuiSystemComponent& system)
        {
            (void)Requests(system).GetActiveContext();
            (void)Requests(system).GetDefaultImGuiPass();
        };
        // The result is ignored, because the stack may already be empty when this is called.
        calls.clear = [](VQ::Render::ImGuiSystemComponent& system) { Requests(system).PopActiveContext(); };
        VqTest::RunCallbackMatrix(calls);
        m_system.Activate();
    }

    // The owner of the component may be told of the change and let the component go there (the application shuts
    // down): each request that announces a change ends once the component is gone, without touching it.
    TEST_F(ImGuiPassTest, AComponentLetGoByAListenerOfItsAnnouncementIsNotTouchedAgain)
    {
        m_system.Deactivate();
        const struct
        {
            const char* m_what;
            // Brings the stack into the state the announcing call needs; null where an empty stack
            // will do. It runs before the listeners connect, so its own push is not counted.
            std::function<void(VQ::Render::ImGuiSystemComponent&)> m_prepare;
            std::function<void(VQ::Render::ImGuiSystemComponent&)> m_announce;
        } cases[] = {
            { "a push from a pass", nullptr,
                [](VQ::Render::ImGuiSystemComponent& system) { EXPECT_TRUE(Requests(system).PushActiveContextFromPass({ "A" })); } },
            { "a push from the default pass", nullptr,
                [](VQ::Render::ImGuiSystemComponent& system) { EXPECT_TRUE(Requests(system).PushActiveContextFromDefaultPass()); } },
            { "a pop", [](VQ::Render::ImGuiSystemComponent& system) { Requests(system).PushActiveContextFromPass({ "A" }); },
                [](VQ::Render::ImGuiSystemComponent& system) { EXPECT_TRUE(Requests(system).PopActiveContext()); } },
            { "the removal of the active default pass",
                [](VQ::Render::ImGuiSystemComponent& system) { Requests(system).PushActiveContextFromDefaultPass(); },
                [this](VQ::Render::ImGuiSystemComponent& system) { Requests(system).RemoveDefaultImGuiPass(m_passes.back().get()); } },
            { "the stop", [](VQ::Render::ImGuiSystemComponent& system) { Requests(system).PushActiveContextFromPass({ "A" }); },
                [](VQ::Render::ImGuiSystemComponent& system) { system.Deactivate(); } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            auto system = std::make_unique<VQ::Render::ImGuiSystemComponent>();
            system->Activate();
            // The passes of the previous case go first. The new ones are made while the component
            // is serving, and B, made last, is both the default pass and m_passes.back(), which
            // the removal case relies on.
            m_passes.clear();
            MakePass("A", true);
            MakePass("B", true);
            if (c.m_prepare)
            {
                c.m_prepare(*system);
            }
            int heard = 0;
            // Destroys the component from within its own announcement, while the call made on it
            // is still running. After that, the reference given to m_announce refers to an object
            // that no longer exists.
            ContextListener owner([&] { ++heard; system.reset(); });
            ContextListener later([&] { ++heard; });
            c.m_announce(*system);
            EXPECT_EQ(system, nullptr);
            // Two listeners, one announcement. The second one must be served although the
            // component is gone, and the destruction must not announce a further change.
            EXPECT_EQ(heard, 2) << "every listener hears the change once";
        }
        // Cleared before m_system starts, as it would otherwise find the last case's default
        // passes and list them.
        m_passes.clear();
        m_system.Activate();
    }

    TEST_F(ImGuiPassTest, LifecycleMatrixOfTheComponent)
    {
        m_system.Deactivate();
        VqTest::LifecycleCalls<VQ::Render::ImGuiSystemComponent> calls;
        // Returns the component not yet started; starting it is a separate step here.
        calls.make = [] { return std::make_unique<VQ::Render::ImGuiSystemComponent>(); };
        calls.start = [](VQ::Render::ImGuiSystemComponent& system)
        {
            system.Activate();
            return true;
        };
        // The pass a use made goes while the component is stopped: a live default pass is served again after a
        // restart, so one left alive would tell the second round from a fresh start by design, and a stopped
        // component that kept the destroyed one would hand it out.
        calls.stop = [this](VQ::Render::ImGuiSystemComponent& system)
        {
            system.Deactivate();
            m_passes.clear();
        };
        // Sums up in text what a start or stop can change, for example "connected, handlers 1, a
        // default pass, a context active" after a use. The handlers are counted on the bus, so a
        // connection left behind by another component would show. The pass and context are asked
        // of the object directly, which also works while it is stopped.
        calls.state = [](VQ::Render::ImGuiSystemComponent& system)
        {
            size_t handlers = 0;
            VQ::Render::ImGuiSystemRequestBus::EnumerateHandlers(
                [&handlers](VQ::Render::ImGuiSystemRequests*)
                {
                    ++handlers;
                    // True keeps the enumeration going, so that further handlers are counted.
                    return true;
                });
            return std::string(system.BusIsConnected() ? "connected" : "not connected") + ", handlers " + std::to_string(handlers) +
                (Requests(system).GetDefaultImGuiPass() ? ", a default pass" : ", no default pass") +
                (Requests(system).GetActiveContext() ? ", a context active" : ", no context active");
        };
        calls.use = [this](VQ::Render::ImGuiSystemComponent& system)
        {
            // Made while the component is running, the pass registers itself and becomes the
            // default that the next line activates.
            MakePass("Used", true);
            EXPECT_TRUE(Requests(system).PushActiveContextFromDefaultPass());
        };
        VqTest::RunLifecycleMatrix(calls);
        m_passes.clear();
        m_system.Activate();
    }
} // namespace ImGuiTest
