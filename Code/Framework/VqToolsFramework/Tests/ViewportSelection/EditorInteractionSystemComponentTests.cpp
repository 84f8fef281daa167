/*
 * Checks how EditorInteractionSystemComponent owns its viewport selection handler and the entity
 * cache it creates for that handler. Probe handlers append lines to m_log when built, called and
 * destroyed, so a test drives the component over its buses and compares the log with an exact
 * sequence. SetHandler takes a builder, which the component calls with the cache and the mode
 * tracker. Several tests re-enter the component from a builder, a handler's call or destructor, or
 * the viewport's entity query, and check that the handler and cache in use outlive that call. Bus
 * traffic gets an answer after Activate and a following SetHandler, until Deactivate.
 */
#include "ViewportSelectionTestWorld.h"

#include <VqToolsFramework/API/EditorEventsBus.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemComponent.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Support/LifecycleMatrix.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace ViewportSelectionTest;
    using ViewportInteraction::InternalViewportSelectionRequests;
    using ViewportInteraction::MouseInteractionEvent;

    //! A handler that logs its life, the traffic it gets and what it sees over the bus while being destroyed.
    class ProbeHandler : public InternalViewportSelectionRequests
    {
    public:
        // The suffix is added when a cache was passed and it holds no entities. "build B on empty
        // cache" therefore shows two things: the builder got a cache it could read, and nothing
        // was carried over from the handler before.
        ProbeHandler(std::string name, std::vector<std::string>& log, const EditorVisibleEntityDataCacheInterface* cache)
            : m_name(std::move(name))
            , m_log(log)
        {
            m_log.push_back("build " + m_name + (cache && cache->VisibleEntityDataCount() == 0 ? " on empty cache" : ""));
        }
        // Walks the handlers connected to the request bus and notes whether there is at least one.
        // Destroyed while the component is off the bus, A logs "destroy A"; destroyed while it is
        // connected, "destroy A (bus reachable)". The text alone thus tells a plain swap from a
        // postponed one.
        ~ProbeHandler() override
        {
            bool reachable = false;
            EditorInteractionSystemViewportSelectionRequestBus::EnumerateHandlers(
                [&reachable](EditorInteractionSystemViewportSelection*)
                {
                    reachable = true;
                    return true;
                });
            m_log.push_back("destroy " + m_name + (reachable ? " (bus reachable)" : ""));
        }
        bool InternalHandleMouseViewportInteraction(const MouseInteractionEvent&) override
        {
            m_log.push_back(m_name + " viewport mouse");
            return m_consume;
        }
        bool InternalHandleMouseManipulatorInteraction(const MouseInteractionEvent&) override
        {
            m_log.push_back(m_name + " manipulator mouse");
            return !m_consume;
        }
        void DisplayViewportSelection(const VqFramework::ViewportInfo& info, VqFramework::DebugDisplayRequests&) override
        {
            m_log.push_back(m_name + " display " + std::to_string(info.m_viewportId));
        }
        void DisplayViewportSelection2d(const VqFramework::ViewportInfo& info, VqFramework::DebugDisplayRequests&) override
        {
            m_log.push_back(m_name + " display2d " + std::to_string(info.m_viewportId));
        }

        std::string m_name;
        // Refers to the fixture's vector, which has to outlive the handler. Components are made
        // inside the test bodies, so they and the handlers they own are gone before the fixture's
        // members are destroyed.
        std::vector<std::string>& m_log;
        // The viewport pass returns this value and the manipulator pass its opposite, so with true
        // a click gives true from the first and false from the second. The result then shows which
        // of the two methods was reached.
        bool m_consume = true;
    };

    class InteractionSystemComponentTest : public VqTest::EditorTest
    {
    protected:
        // Returns a builder for SetHandler; no handler exists until the component calls it. The
        // name is copied into the lambda because the argument may be gone by then, while m_log is
        // reached through the fixture. Each build also checks that the tracker handed over is the
        // registered one.
        ViewportSelectionRequestsBuilderFn Probe(const std::string& name)
        {
            return [this, name](const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface* tracker)
            {
                EXPECT_EQ(tracker, VQ::Interface<ViewportEditorModeTrackerInterface>::Get());
                return std::make_unique<ProbeHandler>(name, m_log, cache);
            };
        }
        // The result starts as null, and EventResult leaves it alone when nobody is connected at
        // ContextId. Null thus covers a component that is off the bus as well as one that has no
        // cache.
        static const EditorVisibleEntityDataCacheInterface* BusCache()
        {
            const EditorVisibleEntityDataCacheInterface* cache = nullptr;
            EditorInteractionSystemViewportSelectionRequestBus::EventResult(
                cache, ContextId, &EditorInteractionSystemViewportSelection::GetEntityDataCache);
            return cache;
        }
        // Sends one default mouse event for the chosen pass and returns the handler's answer. With
        // nobody on the bus the initial false comes back, so false alone does not prove that a
        // handler declined; the tests look at m_log for that.
        static bool Mouse(bool manipulatorPass)
        {
            // Each pass through its own member pointer: a choice between them would turn the viewport
            // pass's pointer, declared on the second base, into one of the handler class with an
            // offset, and GCC's vptr check then tests the offset object as the whole handler.
            bool consumed = false;
            if (manipulatorPass)
            {
                EditorInteractionSystemViewportSelectionRequestBus::EventResult(consumed, ContextId,
                    &EditorInteractionSystemViewportSelection::InternalHandleMouseManipulatorInteraction, MouseInteractionEvent());
            }
            else
            {
                EditorInteractionSystemViewportSelectionRequestBus::EventResult(consumed, ContextId,
                    &EditorInteractionSystemViewportSelection::InternalHandleMouseViewportInteraction, MouseInteractionEvent());
            }
            return consumed;
        }
        // Plays one viewport draw, 3D or 2D, straight on the display bus. The id put into info is
        // what the probes print, hence the 7 in "A display 7".
        static void Display(bool twoD)
        {
            VqFramework::ViewportInfo info;
            info.m_viewportId = ViewportId;
            VqFramework::DebugDisplayRequests display;
            VqFramework::ViewportDebugDisplayEventBus::Event(ContextId,
                twoD ? &VqFramework::ViewportDebugDisplayEvents::DisplayViewport2d : &VqFramework::ViewportDebugDisplayEvents::DisplayViewport,
                info, display);
        }

        WorldServices m_services;
        Tools m_tools;
        Viewport m_viewport;
        // Shared by the handlers of one test, in the order things happen. Tests clear it to drop
        // set-up lines before the part they compare.
        std::vector<std::string> m_log;
    };

    // Construction alone registers the tracker; Activate is not needed. The second component is
    // built while the first still holds the registration, and the trace records the assert so that
    // its text can be looked up. The last check runs after both are destroyed.
    TEST_F(InteractionSystemComponentTest, TheTrackerIsRegisteredForTheComponentsLifeAndASecondRegistrationIsReported)
    {
        VqTest::RecordingTrace trace;
        {
            EditorInteractionSystemComponent component;
            EXPECT_NE(VQ::Interface<ViewportEditorModeTrackerInterface>::Get(), nullptr);
            EXPECT_TRUE(trace.Asserts().empty());
            {
                EditorInteractionSystemComponent second;
                EXPECT_TRUE(trace.HasAssert("Unexpected registration of viewport editor mode tracker."));
            }
        }
        EXPECT_EQ(VQ::Interface<ViewportEditorModeTrackerInterface>::Get(), nullptr);
    }

    TEST_F(InteractionSystemComponentTest, HandlersAreSwappedWholeOnAFreshCacheWithTheOldOneGoneFirst)
    {
        EditorInteractionSystemComponent component;
        component.Activate();
        EXPECT_EQ(BusCache(), nullptr) << "no cache before the first handler";
        EXPECT_FALSE(Mouse(false)) << "no handler consumes nothing";

        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("A"));
        const auto* firstCache = BusCache();
        ASSERT_NE(firstCache, nullptr);
        // No handler call is in progress here, so the swap is carried out at once. Compare the
        // test with a handler replaced from inside its own call, where the old one is destroyed
        // after the new one is built.
        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("B"));
        EXPECT_NE(BusCache(), nullptr);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "build A on empty cache", "destroy A", "build B on empty cache" }))
            << "A is destroyed, unreachable over the bus, before B is built";
        m_log.clear();

        // B answers true to the viewport pass and false to the manipulator pass, so the two
        // results show that each event goes to its own method and that the handler's answer comes
        // back unchanged.
        EXPECT_TRUE(Mouse(false));
        EXPECT_FALSE(Mouse(true));
        EXPECT_EQ(m_log, (std::vector<std::string>{ "B viewport mouse", "B manipulator mouse" }));
        component.Deactivate();
    }

    //! Ends its own mode from inside a click, as picking an entity ends the pick mode, and then finishes its work.
    class SelfReplacingHandler : public ProbeHandler
    {
    public:
        // Keeps the pointer to the cache it was built with, so that it can read that same cache
        // after its successor has been given another.
        SelfReplacingHandler(std::vector<std::string>& log, const EditorVisibleEntityDataCacheInterface* cache, ViewportSelectionRequestsBuilderFn next)
            : ProbeHandler("A", log, cache)
            , m_cache(cache)
            , m_next(std::move(next))
        {
        }
        bool InternalHandleMouseViewportInteraction(const MouseInteractionEvent&) override
        {
            m_log.push_back(m_name + " viewport mouse");
            // When this returns, the next handler has been built, yet the lines below still use
            // this object's name, log and cache. They depend on the component holding back the
            // destruction of a replaced handler and its cache until the call into it has returned.
            EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, m_next);
            m_log.push_back(m_name + " finished, " + std::to_string(m_cache->VisibleEntityDataCount()) + " entities in its cache");
            return true;
        }

    private:
        const EditorVisibleEntityDataCacheInterface* m_cache;
        ViewportSelectionRequestsBuilderFn m_next;
    };

    // The count of 0 matters less than the fact that it can be read: A asks its own cache for it
    // after B has been built. Freeing that cache during the swap would make this a read of freed
    // memory.
    TEST_F(InteractionSystemComponentTest, AHandlerReplacedFromInsideItsOwnCallFinishesItBeforeItGoes)
    {
        EditorInteractionSystemComponent component;
        component.Activate();
        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler,
            [this](const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface*)
            { return std::make_unique<SelfReplacingHandler>(m_log, cache, Probe("B")); });
        // The true is A's own answer, passed back although A has been replaced by the time it
        // returns.
        EXPECT_TRUE(Mouse(false));
        // A goes once its call has returned; B serves the bus by then.
        EXPECT_EQ(m_log,
            (std::vector<std::string>{ "build A on empty cache", "A viewport mouse", "build B on empty cache",
                "A finished, 0 entities in its cache", "destroy A (bus reachable)" }));
        m_log.clear();
        EXPECT_TRUE(Mouse(false));
        EXPECT_EQ(m_log, std::vector<std::string>{ "B viewport mouse" }) << "the new handler has the next click";
        component.Deactivate();
    }

    //! Runs a hook (an install of its own, say) when it is destroyed.
    class HookedHandler : public ProbeHandler
    {
    public:
        HookedHandler(std::string name, std::vector<std::string>& log, const EditorVisibleEntityDataCacheInterface* cache,
            std::function<void()> onDestroy)
            : ProbeHandler(std::move(name), log, cache)
            , m_onDestroy(std::move(onDestroy))
        {
        }
        // Runs before the base destructor, so what the hook does comes ahead of the "destroy"
        // line. An install carried out on the spot would show as "build B" before "destroy X". An
        // empty function is skipped because calling one throws.
        ~HookedHandler() override
        {
            if (m_onDestroy)
            {
                m_onDestroy();
            }
        }

    private:
        std::function<void()> m_onDestroy;
    };

    TEST_F(InteractionSystemComponentTest, AnInstallAskedForWhileAHandlerIsSwappedFollowsTheSwap)
    {
        // Outside code runs twice inside a swap: the builder, and the old handler's destructor. An install
        // asked for from either goes after the swap under way, as if asked for once it was over.
        struct Case
        {
            const char* where;
            bool fromBuilder;
            std::vector<std::string> log;
        };
        // In both cases the outer SetHandler installs A and the nested one asks for B. The logs
        // show A built in full and then replaced. Had the nested install run on the spot in the
        // first case, "build B" would come before "build A", because that builder asks for B
        // before it makes A.
        const Case cases[] = {
            { "from the builder", true, { "build A on empty cache", "destroy A", "build B on empty cache" } },
            { "from the old handler's destructor", false,
                { "destroy X", "build A on empty cache", "destroy A", "build B on empty cache" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.where);
            // Declared ahead of the component, so it is still in place when the component and its
            // handler are destroyed at the end of the pass.
            const VqTest::ScopedFreedMemoryPoison poison;
            // The log belongs to the fixture, so the second pass would otherwise begin with lines
            // left by the first.
            m_log.clear();
            EditorInteractionSystemComponent component;
            component.Activate();
            const EditorVisibleEntityDataCacheInterface* cacheOfB = nullptr;
            // Records the cache it was given, to be compared later with the one the bus reports.
            // The lambdas hold buildB and cacheOfB by reference, so the nested install has to take
            // place within this pass of the loop.
            const ViewportSelectionRequestsBuilderFn buildB =
                [this, &cacheOfB](const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface*)
            {
                cacheOfB = cache;
                return std::make_unique<ProbeHandler>("B", m_log, cache);
            };
            // The destructor case needs a handler that is already installed. X's hook asks for B
            // when the next SetHandler destroys it, and its own build line is cleared so that the
            // expected log begins with "destroy X".
            if (!c.fromBuilder)
            {
                // The hook calls the component directly. "destroy X" is expected without the bus
                // suffix, so the component is off the request bus at that moment and an event sent
                // from the hook would find nobody.
                component.SetHandler(
                    [this, &component, &buildB](const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface*)
                    { return std::make_unique<HookedHandler>("X", m_log, cache, [&component, &buildB] { component.SetHandler(buildB); }); });
                m_log.clear();
            }
            component.SetHandler(
                [this, &component, &buildB, fromBuilder = c.fromBuilder](
                    const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface*)
                {
                    if (fromBuilder)
                    {
                        component.SetHandler(buildB);
                    }
                    return std::make_unique<ProbeHandler>("A", m_log, cache);
                });
            // The log is complete as soon as the outer SetHandler returns, so the postponed
            // install is carried out before that return and not on some later event.
            EXPECT_EQ(m_log, c.log);
            m_log.clear();
            EXPECT_TRUE(Mouse(false));
            EXPECT_EQ(m_log, std::vector<std::string>{ "B viewport mouse" }) << "the later install holds the bus";
            EXPECT_NE(cacheOfB, nullptr);
            EXPECT_EQ(cacheOfB, BusCache()) << "the installed handler reads the live cache";
            component.Deactivate();
        }
    }

    // Turns the component off in the middle of an install. The probe asks for the entity count
    // after Deactivate, so the cache must still exist then, and the handler it returns must not
    // bring the component back onto the buses.
    TEST_F(InteractionSystemComponentTest, ADeactivationFromInsideABuilderLeavesItItsCacheAndTheComponentOff)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        EditorInteractionSystemComponent component;
        component.Activate();
        component.SetHandler(
            [this, &component](const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface*)
            {
                component.Deactivate();
                // Reads the cache it was given, as a handler's constructor may.
                return std::make_unique<ProbeHandler>("A", m_log, cache);
            });
        EXPECT_EQ(m_log, std::vector<std::string>{ "build A on empty cache" }) << "the cache lives while the builder runs";
        m_log.clear();
        EXPECT_EQ(BusCache(), nullptr) << "a deactivated component serves no requests";
        EXPECT_FALSE(Mouse(false));
        Display(false);
        EXPECT_TRUE(m_log.empty());

        component.Activate();
        component.SetHandler(Probe("B"));
        EXPECT_TRUE(Mouse(false));
        // "destroy A" appears here and not at the deactivation: the component kept the handler it
        // got while being turned off and lets go of it at the next install.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "destroy A", "build B on empty cache", "B viewport mouse" }));
        component.Deactivate();
    }

    //! Has the component deactivated from inside a click (the editor closing its level, say), then finishes its work.
    class DeactivatingHandler : public ProbeHandler
    {
    public:
        DeactivatingHandler(std::vector<std::string>& log, const EditorVisibleEntityDataCacheInterface* cache, EditorInteractionSystemComponent& component)
            : ProbeHandler("A", log, cache)
            , m_cache(cache)
            , m_component(component)
        {
        }
        // Replaces the base method without calling it, so the log has no "viewport mouse" line.
        // After Deactivate it still uses its own members and reads the cache, which requires that
        // both are kept until this call returns.
        bool InternalHandleMouseViewportInteraction(const MouseInteractionEvent&) override
        {
            m_component.Deactivate();
            m_log.push_back(m_name + " finished, " + std::to_string(m_cache->VisibleEntityDataCount()) + " entities in its cache");
            return true;
        }

    private:
        const EditorVisibleEntityDataCacheInterface* m_cache;
        EditorInteractionSystemComponent& m_component;
    };

    TEST_F(InteractionSystemComponentTest, ADeactivationFromInsideACallLeavesTheCacheInUseUntilTheCallEnds)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        EditorInteractionSystemComponent component;
        component.Activate();
        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler,
            [this, &component](const EditorVisibleEntityDataCacheInterface* cache, ViewportEditorModeTrackerInterface*)
            { return std::make_unique<DeactivatingHandler>(m_log, cache, component); });
        // A 3D draw first puts two entities into the cache. The 2 logged after the deactivation
        // then shows that the contents were kept; with no entities, an emptied cache would read
        // the same as an untouched one.
        m_viewport.m_shown = Ids({ 4, 2 });
        Display(false);
        m_log.clear();
        EXPECT_TRUE(Mouse(false));
        EXPECT_EQ(m_log, std::vector<std::string>{ "A finished, 2 entities in its cache" });
        EXPECT_EQ(BusCache(), nullptr);

        // The viewport's answer to the refresh deactivates: the refresh still ends in a cache, and nothing is drawn.
        component.Activate();
        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("B"));
        // The 3D draw asks the viewport for its visible entities, the hook turns the component off
        // during that query, and control then returns into the refresh. The empty log shows that B
        // was neither drawn nor destroyed.
        m_viewport.m_onFind = [&component] { component.Deactivate(); };
        m_log.clear();
        Display(false);
        // The hook refers to the local component, while m_viewport belongs to the fixture and
        // lives longer, so the hook is removed before the component goes.
        m_viewport.m_onFind = nullptr;
        EXPECT_EQ(m_log, std::vector<std::string>{}) << "a deactivated component draws nothing";
        EXPECT_EQ(BusCache(), nullptr);
    }

    TEST_F(InteractionSystemComponentTest, DrawingStartsWithTheFirstHandlerAndRefreshesTheCacheIn3dOnly)
    {
        EditorInteractionSystemComponent component;
        component.Activate();
        Display(false);
        EXPECT_EQ(m_viewport.m_queries, 0) << "display traffic does not arrive before the first handler";

        m_viewport.m_shown = Ids({ 4, 2 });
        // The viewport already shows two entities, yet A is built on an empty cache: an install
        // does not query the viewport, the next 3D draw does.
        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("A"));
        Display(false);
        Display(true);
        // One 3D and one 2D draw give a single query, so the 2D pass works with what the 3D pass
        // left in the cache.
        EXPECT_EQ(m_viewport.m_queries, 1);
        ASSERT_NE(BusCache(), nullptr);
        EXPECT_EQ(BusCache()->VisibleEntityDataCount(), 2u);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "build A on empty cache", "A display 7", "A display2d 7" }));
        component.Deactivate();
    }

    // Activate after Deactivate does not resume the old handler. Its cache is gone, so mouse and
    // display events are held off until SetHandler supplies a new handler and a new cache
    // together.
    TEST_F(InteractionSystemComponentTest, AfterReactivationNothingReachesTheKeptHandlerUntilTheNextSetHandler)
    {
        EditorInteractionSystemComponent component;
        component.Activate();
        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("A"));
        component.Deactivate();
        component.Activate();
        m_log.clear();

        EXPECT_EQ(BusCache(), nullptr);
        EXPECT_FALSE(Mouse(false));
        Display(false);
        Display(true);
        EXPECT_TRUE(m_log.empty()) << "the kept handler refers to a destroyed cache";

        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("B"));
        Display(false);
        // The log was cleared after the restart, so "destroy A" here proves that A lived through
        // both Deactivate and Activate. It has no bus suffix: the component was still off the bus
        // when A was released.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "destroy A", "build B on empty cache", "B display 7" }));
        component.Deactivate();
    }

    TEST_F(InteractionSystemComponentTest, AHandlerReplacedWhileTheCacheRefreshesLeavesTheRefreshAFinishedCache)
    {
        EditorInteractionSystemComponent component;
        component.Activate();
        EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("A"));
        // The viewport's answer starts a pick (say), which installs another handler with a cache of its own.
        bool replaced = false;
        // Runs inside the entity query of A's refresh. The flag limits it to one install; without
        // it each further query would put in another B, and the log would depend on the number of
        // queries.
        m_viewport.m_onFind = [this, &replaced]
        {
            if (!replaced)
            {
                replaced = true;
                EditorInteractionSystemViewportSelectionRequestBus::Event(
                    ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("B"));
            }
        };
        m_log.clear();
        Display(false);
        m_viewport.m_onFind = nullptr;
        EXPECT_TRUE(replaced);
        // The frame begins with A and ends with B: the query builds B, B does the drawing, and A
        // is destroyed last, with the component on the bus.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "build B on empty cache", "B display 7", "destroy A (bus reachable)" }))
            << "the replaced handler and its cache go once the frame is drawn";
        ASSERT_NE(BusCache(), nullptr);
        Display(false);
        EXPECT_EQ(m_log.back(), "B display 7");
        component.Deactivate();
    }

    TEST_F(InteractionSystemComponentTest, ActivateWithAHandlerAndDeactivateInEveryOrderLeaveOneComponentOnTheBusesOrNone)
    {
        VqTest::RecordingTrace trace;
        VqTest::LifecycleCalls<EditorInteractionSystemComponent> calls;
        calls.make = [] { return std::make_unique<EditorInteractionSystemComponent>(); };
        calls.start = [this](EditorInteractionSystemComponent& component)
        {
            component.Activate();
            EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("P"));
            // A start counts as successful when a cache can be reached over the bus, which takes
            // both an active component and an installed handler.
            return BusCache() != nullptr;
        };
        calls.stop = [](EditorInteractionSystemComponent& component) { component.Deactivate(); };
        calls.state = [this, &trace](EditorInteractionSystemComponent&)
        {
            // Clearing first keeps build and destroy lines of earlier steps out of the
            // description, so it reflects how the component is wired now and not the order of
            // calls that led there.
            m_log.clear();
            const bool consumed = Mouse(false);
            Display(false);
            std::string heard;
            for (const std::string& line : m_log)
            {
                heard += line + "; ";
            }
            // A started component reads "consumed yes, heard P viewport mouse; P display 7; ", a
            // stopped one "consumed no" with no lines heard. The bus totals are not tied to
            // ContextId, so a connection left at another address shows up too, and a new assert
            // changes the number at the end.
            return "requests " + std::to_string(EditorInteractionSystemViewportSelectionRequestBus::GetTotalNumOfEventHandlers()) + ", display " +
                std::to_string(VqFramework::ViewportDebugDisplayEventBus::GetTotalNumOfEventHandlers()) + ", editor events " +
                std::to_string(EditorEventsBus::GetTotalNumOfEventHandlers()) + ", cache " + (BusCache() ? "yes" : "no") + ", consumed " +
                (consumed ? "yes" : "no") + ", heard " + heard + std::to_string(trace.Asserts().size()) + " asserts";
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(EditorInteractionSystemViewportSelectionRequestBus::GetTotalNumOfEventHandlers(), 0u);
        EXPECT_EQ(VqFramework::ViewportDebugDisplayEventBus::GetTotalNumOfEventHandlers(), 0u);
        EXPECT_EQ(VQ::Interface<ViewportEditorModeTrackerInterface>::Get(), nullptr) << "a destroyed component left its tracker registered";
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    TEST_F(InteractionSystemComponentTest, TheCentralWidgetInstallsTheDefaultSelectionWhichHoldsTheDefaultMode)
    {
        const ViewportEditorModeTrackerInfo info{ ContextId };
        {
            EditorInteractionSystemComponent component;
            component.Activate();
            // The component listens for this event and installs the default selection by itself;
            // the test makes no SetHandler call up to here.
            EditorEventsBus::Broadcast(&EditorEvents::NotifyCentralWidgetInitialized);
            auto* tracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get();
            // Asserted first, since the checks after it dereference the result.
            ASSERT_NE(tracker->GetViewportEditorModes(info), nullptr);
            EXPECT_TRUE(tracker->GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Default));

            // A second notification replaces it: the old one leaves the mode before the new one enters it.
            EditorEventsBus::Broadcast(&EditorEvents::NotifyCentralWidgetInitialized);
            EXPECT_NE(BusCache(), nullptr);
            // Had the new selection entered the mode before the old one left it, the old one's
            // exit would have turned the mode off again and this check would fail.
            EXPECT_TRUE(tracker->GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Default));

            // The probe touches no editor mode, so Default can become inactive here only through
            // the outgoing selection.
            EditorInteractionSystemViewportSelectionRequestBus::Event(ContextId, &EditorInteractionSystemViewportSelection::SetHandler, Probe("A"));
            EXPECT_FALSE(tracker->GetViewportEditorModes(info)->IsModeActive(ViewportEditorMode::Default)) << "the default selection left its mode";
            component.Deactivate();
        }
    }

    // Reflect is called with two kinds of context and has to act on each in its own way. The bus
    // name is looked up both before and after ViewportEditorModeNotifications::Reflect, which pins
    // down which of the two calls registers it.
    TEST_F(InteractionSystemComponentTest, ReflectionRegistersTheComponentAndTheScriptableModeBus)
    {
        VQ::SerializeContext serialize;
        EditorInteractionSystemComponent::Reflect(&serialize);
        const auto* classData = serialize.FindClassData(EditorInteractionSystemComponent::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        EXPECT_EQ(classData->m_version, 0u);
        // The base class takes up one element of the class data, so a serialized field added to
        // the component would raise this to 2.
        EXPECT_EQ(classData->m_elements.size(), 1u) << "the component base and no fields";

        VQ::BehaviorContext behavior;
        EditorInteractionSystemComponent::Reflect(&behavior);
        EXPECT_EQ(behavior.FindEBusByReflectedName("ViewportEditorModeNotificationsBus"), nullptr) << "the component adds nothing to scripts";
        ViewportEditorModeNotifications::Reflect(&behavior);
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("ViewportEditorModeNotificationsBus");
        ASSERT_NE(bus, nullptr);
        std::vector<std::string> events;
        for (const auto& [name, sender] : bus->m_events)
        {
            events.emplace_back(name.c_str());
        }
        // Sorted so that the comparison does not depend on the order in which the bus holds its
        // events.
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (std::vector<std::string>{ "OnEditorModeActivated", "OnEditorModeDeactivated" }));
        EXPECT_EQ(bus->m_attributes.size(), 3u);
    }
} // namespace
