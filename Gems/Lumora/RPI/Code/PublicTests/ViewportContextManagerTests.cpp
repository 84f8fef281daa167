/*
 * Runs a ViewportContextManager through a gtest fixture and checks what it returns, what it tells
 * its listeners and in which order. The fixture creates contexts on its own window handles,
 * Listener turns the notifications of several buses into one list of text, and the trace collects
 * asserts and errors. Tests act, take the recorded text and compare it whole, so an extra or
 * misplaced event fails as surely as a lost one. Handlers local to a test call back into the
 * manager from inside a notification, to check reentrancy. The last tests do the same with worker
 * threads and use bounded waits, so that a blocked call shows up as a failed expectation.
 */
#include <Tests/RPI/SceneTestSupport.h>
#include "TestPipelineSystem.h"
#include "TestWindow.h"

#include <Lumora/RPI.Public/Scene.h>
#include <Lumora/RPI.Public/ViewportContext.h>
#include <Lumora/RPI.Public/ViewportContextManager.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/RHI/TestRhiEnvironment.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace RpiTest
{
    namespace
    {
        using VQ::RPI::ViewGroup;
        using VQ::RPI::ViewGroupPtr;
        using VQ::RPI::ViewportContextManager;
        using VQ::RPI::ViewportContextPtr;
        using VQ::RPI::ViewportContextRequestsInterface;
        using VQ::RPI::ViewPtr;
        using VQ::RPI::ViewType;
        using VqFramework::WindowSize;

        // Copies the characters into a string of its own, so the text can be joined and compared
        // without depending on the name's lifetime.
        std::string Text(const VQ::Name& name)
        {
            return std::string(name.GetStringView());
        }

        // A null view becomes the text "null", so a notification that carries no view is still
        // recorded and the handler does not dereference it.
        std::string ViewName(const ViewPtr& view)
        {
            return view ? Text(view->GetName()) : "null";
        }

        //! Every viewport notification of one name, one id and the manager's broadcasts, as text in order.
        class Listener final
            : public VQ::RPI::ViewportContextNotificationBus::Handler
            , public VQ::RPI::ViewportContextManagerNotificationsBus::Handler
        {
        public:
            Listener(const char* name, VqFramework::ViewportId id)
                : m_byId(*this)
            {
                VQ::RPI::ViewportContextNotificationBus::Handler::BusConnect(VQ::Name(name));
                VQ::RPI::ViewportContextManagerNotificationsBus::Handler::BusConnect();
                m_byId.BusConnect(id);
            }
            // Members are destroyed in reverse order of declaration, so m_events goes before
            // m_byId. The id handler therefore has to leave its bus here, in the body, while the
            // vector it writes to still exists.
            ~Listener() override
            {
                m_byId.BusDisconnect();
                VQ::RPI::ViewportContextManagerNotificationsBus::Handler::BusDisconnect();
                VQ::RPI::ViewportContextNotificationBus::Handler::BusDisconnect();
            }

            void OnViewportSizeChanged(WindowSize size) override { Add("name size", size); }
            // std::to_string prints a float with six decimals, so a factor of 2.0f is recorded as
            // "name dpi 2.000000" and expectations must spell it that way.
            void OnViewportDpiScalingChanged(float dpi) override { m_events.push_back("name dpi " + std::to_string(dpi)); }
            void OnViewportDefaultViewChanged(ViewPtr view) override { m_events.push_back("name view " + ViewName(view)); }
            void OnViewportContextAdded(ViewportContextPtr context) override { m_events.push_back("added " + Text(context->GetName())); }
            // A removal carries the id and no context, so its text holds a number where an
            // addition holds a name: "added Main" is matched by "removed 1000".
            void OnViewportContextRemoved(VqFramework::ViewportId id) override { m_events.push_back("removed " + std::to_string(id)); }

            // Shared by the name and the id handler; the prefix keeps the two buses apart in the
            // one list. A 640 by 480 size heard by name becomes "name size 640x480".
            void Add(const char* what, WindowSize size)
            {
                m_events.push_back(std::string(what) + " " + std::to_string(size.m_width) + "x" + std::to_string(size.m_height));
            }

            // Hands over the list and leaves an empty one, so each call covers just the events
            // since the one before. Tests also call it and drop the result, to discard what their
            // setup caused.
            std::vector<std::string> Take() { return std::exchange(m_events, {}); }

        private:
            // The id bus has callbacks with the same names and signatures as the name bus, so one
            // class overriding both could not tell which bus an event came by. This separate
            // handler writes into the owner's list under the prefix "id".
            class ById final : public VQ::RPI::ViewportContextIdNotificationBus::Handler
            {
            public:
                explicit ById(Listener& owner)
                    : m_owner(owner)
                {
                }
                void OnViewportSizeChanged(WindowSize size) override { m_owner.Add("id size", size); }
                void OnViewportDpiScalingChanged(float dpi) override { m_owner.m_events.push_back("id dpi " + std::to_string(dpi)); }
                void OnViewportDefaultViewChanged(ViewPtr view) override { m_owner.m_events.push_back("id view " + ViewName(view)); }

            private:
                Listener& m_owner;
            };

            ById m_byId;
            // One list for all three buses, so the order between a name event, an id event and a
            // manager event can be checked too. It has no lock: the tests that start worker
            // threads use handlers of their own instead of this class.
            std::vector<std::string> m_events;
        };
    } // namespace

    // gtest builds a new fixture for each test, so the manager, the trace and the window count
    // start afresh. Within a test they are shared, and a test that loops over cases has to bring
    // the manager back to a known state between rounds.
    class ViewportContextManagerTest : public ::testing::Test
    {
    protected:
        //! Each context gets a window of its own (a window takes one window context); the first is the answering window.
        ViewportContextPtr Create(const char* name, VqFramework::ViewportId id = VqFramework::InvalidViewportId, VQ::RPI::ScenePtr scene = nullptr)
        {
            ViewportContextRequestsInterface::CreationParameters params;
            params.m_device = &m_rhi.Device(0);
            // The count goes up on each call, also when the creation is then refused, and wraps
            // after eight: calls take the windows 0, 1, 2 and so on to 7, then 0 again. A test
            // that makes more than eight contexts must have let the early ones go by then.
            params.m_windowHandle = &m_windowObjects[m_windowsUsed++ % std::size(m_windowObjects)];
            params.m_renderScene = std::move(scene);
            // The default, InvalidViewportId, leaves the choice of the id to the manager; another
            // value asks for exactly that id and can be refused.
            params.m_id = id;
            return m_manager.CreateViewportContext(VQ::Name(name), params);
        }

        //! A context of another manager than the fixture's, on a window of its own.
        ViewportContextPtr CreateIn(ViewportContextManager& manager)
        {
            ViewportContextRequestsInterface::CreationParameters params;
            params.m_device = &m_rhi.Device(0);
            // The last of the eight windows, which Create reaches on its eighth call, so a context
            // made here does not meet one from Create on the same window.
            params.m_windowHandle = &m_windowObjects[7];
            return manager.CreateViewportContext(VQ::Name("Editor"), params);
        }

        // A group needs Init and a main view before it can be pushed; the manager rejects one
        // without a view, as the stack test checks. The view's name is what listeners record: a
        // group made with "Camera" is heard as "name view Camera".
        ViewGroupPtr MakeGroup(const char* viewName)
        {
            auto group = std::make_shared<ViewGroup>();
            group->Init(ViewGroup::Descriptor());
            group->CreateMainView(VQ::Name(viewName));
            return group;
        }

        // The order of these members matters. They are built from top to bottom and destroyed from
        // bottom to top, so the manager comes last and ends first, while the device, the trace,
        // the pipeline system and the window it worked with still exist.
        VqTest::Rhi::TestRhiEnvironment m_rhi;
        VqTest::RecordingTrace m_trace;
        TestPipelineSystem m_pipeline;
        // Just the addresses are used, as eight distinct window handles; the integers themselves
        // carry no meaning.
        int m_windowObjects[8] = {};
        std::size_t m_windowsUsed = 0;
        // Must stand between the array it points into and m_window, whose initializer reads it. It
        // is the window of the first context that Create makes, so window events sent to this
        // handle reach that context.
        VqFramework::NativeWindowHandle m_handle = &m_windowObjects[0];
        TestWindow m_window{ m_handle };
        ViewportContextManager m_manager;

        // A factor other than 1 shows that a context took its scaling from the window: tests
        // expect 2.0f from a new context and "name dpi 2.000000" after a rename.
        void SetUp() override { m_window.m_dpiScaleFactor = 2.0f; }
    };

    TEST_F(ViewportContextManagerTest, AFreshManagerIsPublishedEmptyAndHandsOutIdsFromAThousand)
    {
        EXPECT_EQ(ViewportContextRequestsInterface::Get(), &m_manager);
        EXPECT_EQ(Text(m_manager.GetDefaultViewportContextName()), "Default ViewportContext");
        EXPECT_FALSE(m_manager.GetDefaultViewportContext());
        int visited = 0;
        m_manager.EnumerateViewportContexts([&visited](ViewportContextPtr) { ++visited; });
        EXPECT_EQ(visited, 0);
        // Shutting down an empty manager must leave it published and usable: the interface still
        // points at it, and the creations below go through the same object.
        m_manager.Shutdown();
        EXPECT_EQ(ViewportContextRequestsInterface::Get(), &m_manager);

        const ViewportContextPtr first = Create("");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->GetId(), 1000);
        EXPECT_EQ(Text(first->GetName()), "ViewportContext1000");
        // Takes by hand the id the counter would give next, which sets up the collision that the
        // third creation has to step over: 1000, then 1001 by request, then 1002.
        const ViewportContextPtr chosen = Create("Chosen", 1001);
        ASSERT_TRUE(chosen);
        // 1001 is held, so the counter goes on past it.
        const ViewportContextPtr third = Create("Third");
        ASSERT_TRUE(third);
        EXPECT_EQ(third->GetId(), 1002);
        EXPECT_EQ(m_manager.GetViewportContextById(1001), chosen);
        EXPECT_EQ(m_manager.GetViewportContextByName(VQ::Name("Third")), third);
        EXPECT_EQ(m_manager.GetViewportIdFromName(VQ::Name("Unknown")), VqFramework::InvalidViewportId);
        EXPECT_TRUE(m_trace.Asserts().empty());

        // The refused creation returns null and reports the id. It must also leave nothing behind,
        // so the name "Again" still maps to no id afterwards.
        EXPECT_FALSE(Create("Again", 1001));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Attempted to register multiple ViewportContexts to ID 1001" });
        EXPECT_EQ(m_manager.GetViewportIdFromName(VQ::Name("Again")), VqFramework::InvalidViewportId);

        // Parameters left at their defaults carry no device, and that alone refuses the creation.
        // The trace still holds the assert about id 1001, so the check looks at the last entry
        // rather than the whole list.
        ViewportContextRequestsInterface::CreationParameters noDevice;
        EXPECT_FALSE(m_manager.CreateViewportContext(VQ::Name("NoDevice"), noDevice));
        EXPECT_EQ(m_trace.Asserts().back(), "Invalid device provided to CreateViewportContext");
    }

    TEST_F(ViewportContextManagerTest, AContextIsForgottenWhenItEndsAndEverythingIsForgottenAtShutdown)
    {
        Listener listener("Main", 1000);
        ViewportContextPtr main = Create("Main");
        ASSERT_TRUE(main);
        // Fixes the order of a registration: the size by name, the size by id, then the addition.
        // No view event belongs to it, although the context does receive the camera of its name.
        EXPECT_EQ(listener.Take(), (std::vector<std::string>{ "name size 640x480", "id size 640x480", "added Main" }));
        EXPECT_EQ(main->GetDpiScalingFactor(), 2.0f);
        {
            // The braces end the returned list before main is let go below; a reference still held
            // in it would keep the context alive and the removal unheard.
            const auto associated = main->GetWindowContext()->GetAssociatedViewportContexts();
            ASSERT_EQ(associated.size(), 1u);
            EXPECT_EQ(associated[0], main);
        }
        // Dropping the last reference is enough: the manager holds none that would keep the
        // context alive, and the removal is announced by the context's end without any call to
        // unregister it.
        main = nullptr;
        EXPECT_EQ(listener.Take(), std::vector<std::string>{ "removed 1000" });
        EXPECT_FALSE(m_manager.GetViewportContextById(1000));
        // The freed explicit id can be taken again.
        ASSERT_TRUE(Create("Main", 1000));
        EXPECT_TRUE(m_trace.Asserts().empty());

        // The context made just above was a temporary and ended with its statement, so the name
        // has no live context here. This one gets its id from the counter, which is why the lookup
        // below asks main for it.
        main = Create("Main");
        // Shows that the name has a stack before the shutdown; without it, the later check that
        // the stack is gone would also pass if there had never been one.
        ASSERT_TRUE(m_manager.GetCurrentViewGroup(VQ::Name("Main")));
        m_manager.Shutdown();
        EXPECT_FALSE(m_manager.GetViewportContextById(main->GetId()));
        EXPECT_FALSE(m_manager.GetViewportContextByName(VQ::Name("Main")));
        EXPECT_FALSE(m_manager.GetCurrentViewGroup(VQ::Name("Main")));
        // A context that outlives the shutdown no longer belongs to the manager: its end asks nothing of it.
        main = nullptr;
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A context the manager let go of and took back ended unheard: it stayed listed, expired, and its removal
    // was never announced, so listeners kept it for good.
    TEST_F(ViewportContextManagerTest, AContextTakenBackAfterTheManagerLetGoOfItIsForgottenAndAnnouncedAtItsEnd)
    {
        // Both rounds use id 1000, so the second can start only if the context of the first gave
        // the id back at its end.
        for (const bool byShutdown : { false, true })
        {
            SCOPED_TRACE(byShutdown ? "let go by Shutdown" : "let go by UnregisterViewportContext");
            Listener listener("Main", 1000);
            ViewportContextPtr main = Create("Main", 1000);
            ASSERT_TRUE(main);
            if (byShutdown)
            {
                m_manager.Shutdown();
            }
            else
            {
                m_manager.UnregisterViewportContext(1000);
            }
            // Registers the same live context by hand. From here the manager has to follow its end
            // again, just as it does for a context it created itself.
            m_manager.RegisterViewportContext(VQ::Name("Main"), main);
            EXPECT_EQ(m_manager.GetViewportContextById(1000), main);
            // Drops the events of both registrations and of the release, so what is taken after
            // the end can be compared with the single removal.
            listener.Take();

            main = nullptr;
            EXPECT_EQ(listener.Take(), std::vector<std::string>{ "removed 1000" });
            // Counts through the enumeration as well, since an entry that stayed behind would
            // concern those who walk the contexts and not just those who look up an id.
            int listed = 0;
            m_manager.EnumerateViewportContexts([&listed](ViewportContextPtr) { ++listed; });
            EXPECT_EQ(listed, 0);
            EXPECT_TRUE(m_trace.Asserts().empty());
        }
    }

    TEST_F(ViewportContextManagerTest, AnIdHeldByALiveContextTheManagerLetGoOfIsNotGivenToAnother)
    {
        struct Row
        {
            const char* name;
            // Both ways share one signature so the loop can treat them alike; the shutdown has no
            // use for the id and leaves it unnamed.
            std::function<void(ViewportContextManager&, VqFramework::ViewportId)> letGo;
        };
        const Row rows[] = {
            { "shut down", [](ViewportContextManager& manager, VqFramework::ViewportId) { manager.Shutdown(); } },
            { "taken out", [](ViewportContextManager& manager, VqFramework::ViewportId id) { manager.UnregisterViewportContext(id); } },
        };
        // Three different nonzero coordinates, so a camera that was not moved, or whose axes were
        // mixed up, does not match.
        const VQ::Transform moved = VQ::Transform::CreateTranslation(VQ::Vector3(1.0f, 2.0f, 3.0f));
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            m_trace.Clear();
            ViewportContextPtr kept = Create("Kept", 5);
            ASSERT_TRUE(kept);
            row.letGo(m_manager, 5);
            ASSERT_FALSE(m_manager.GetViewportContextById(5));

            // Its host still holds it, and it still answers the viewport requests of its id: a second context there
            // would have every request for one viewport steer both.
            EXPECT_FALSE(Create("Another", 5));
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Attempted to register multiple ViewportContexts to ID 5" });
            // With id 5 refused to a request, the counter must not hand it out either; the
            // automatic id comes from the same set of held ids.
            const ViewportContextPtr automatic = Create("Automatic");
            ASSERT_TRUE(automatic);
            EXPECT_NE(automatic->GetId(), 5);

            // Once it ends, the id is free again and its requests reach the one context that has it.
            kept = nullptr;
            // The refusal above left its assert in the trace. Clearing it here lets the end of the
            // round check that taking the freed id raised no new one.
            m_trace.Clear();
            const ViewportContextPtr successor = Create("Successor", 5);
            ASSERT_TRUE(successor);
            // The request is addressed to the id and not to an object, so the moved camera proves
            // that the successor is the one connected there.
            VqFramework::ViewportRequestBus::Event(5, &VqFramework::ViewportRequests::SetCameraTransform, moved);
            EXPECT_TRUE(successor->GetCameraTransform().GetTranslation().IsClose(moved.GetTranslation()));
            EXPECT_TRUE(m_trace.Asserts().empty());
            // Empties the manager for the next row. The automatic context and the successor are
            // still alive here and end with the loop body, which frees id 5 for the next round.
            m_manager.Shutdown();
        }
    }

    TEST_F(ViewportContextManagerTest, AContextTakenOutByASizeListenerWhileRegisteringIsNotAnnouncedAsAdded)
    {
        //! Takes the context out when it first hears its size, as a listener that closes a viewport too small to use.
        class Unregistering final : public VQ::RPI::ViewportContextIdNotificationBus::Handler
        {
        public:
            Unregistering(ViewportContextManager& manager, VqFramework::ViewportId id)
                : m_manager(manager)
                , m_id(id)
            {
                BusConnect(id);
            }
            ~Unregistering() override { BusDisconnect(); }
            void OnViewportSizeChanged(WindowSize) override
            {
                // Leaves the bus first, so this handler acts on the first size alone. The call
                // after it reenters the manager in the middle of the registration that sent the
                // size.
                BusDisconnect();
                m_manager.UnregisterViewportContext(m_id);
            }

        private:
            ViewportContextManager& m_manager;
            VqFramework::ViewportId m_id;
        };
        Listener listener("Main", 7);
        Unregistering unregistering(m_manager, 7);
        ViewportContextPtr main = Create("Main", 7);
        // Creation still returns the context it made, although the listener has taken it out
        // again: the caller owns a live context that the manager no longer lists.
        ASSERT_TRUE(main);
        // The sizes went out before the context was taken out, so they are heard, followed by the
        // removal. An "added" after that would tell listeners of a context that is already gone.
        EXPECT_EQ(listener.Take(), (std::vector<std::string>{ "name size 640x480", "id size 640x480", "removed 7" }));
        EXPECT_FALSE(m_manager.GetViewportContextById(7));
    }

    TEST_F(ViewportContextManagerTest, AContextTakenOutByAListenerOfItsAdditionIsHeardRemovedLastByEveryListener)
    {
        //! Takes the context out as soon as it hears of its addition; connected first, so it hears before the others.
        class Unregistering final : public VQ::RPI::ViewportContextManagerNotificationsBus::Handler
        {
        public:
            explicit Unregistering(ViewportContextManager& manager)
                : m_manager(manager)
            {
                BusConnect();
            }
            ~Unregistering() override { BusDisconnect(); }
            void OnViewportContextAdded(ViewportContextPtr context) override
            {
                m_events.push_back("added " + Text(context->GetName()));
                // Disarms itself with the first addition, so the context is taken out once and the
                // recorded list stays finite.
                if (std::exchange(m_armed, false))
                {
                    m_manager.UnregisterViewportContext(context->GetId());
                }
            }
            void OnViewportContextRemoved(VqFramework::ViewportId id) override { m_events.push_back("removed " + std::to_string(id)); }
            std::vector<std::string> m_events;

        private:
            ViewportContextManager& m_manager;
            bool m_armed = true;
        };
        Unregistering unregistering(m_manager);
        Listener listener("Main", 7);
        ViewportContextPtr main = Create("Main", 7);
        ASSERT_TRUE(main);
        EXPECT_FALSE(m_manager.GetViewportContextById(7));
        // The removal is asked for while the addition is still on its way to the second listener.
        // Both must nevertheless hear the addition first, so the removal has to wait until the
        // addition has reached everyone.
        const std::vector<std::string> heard{ "added Main", "removed 7" };
        EXPECT_EQ(unregistering.m_events, heard);
        const std::vector<std::string> all = listener.Take();
        // Keeps the last two events and leaves out the sizes before them: "name size", "id size",
        // "added Main", "removed 7" becomes "added Main", "removed 7". The minimum keeps the
        // iterator inside the list when fewer than two events came, so the test then fails by
        // comparison.
        const std::vector<std::string> told(all.end() - std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(all.size())), all.end());
        EXPECT_EQ(told, heard) << "a listener left believing a context is registered that is not";
    }

    TEST_F(ViewportContextManagerTest, ListenersThatAnswerEveryAdditionAndRemovalWithTheOtherAreStoppedAndReported)
    {
        //! Takes each added context out and puts each removed one back.
        class Flipper final : public VQ::RPI::ViewportContextManagerNotificationsBus::Handler
        {
        public:
            // Connecting here, before any context exists, makes the first creation start the
            // chain: added, taken out, removed, put back, added again.
            explicit Flipper(ViewportContextManager& manager)
                : m_manager(manager)
            {
                BusConnect();
            }
            ~Flipper() override { BusDisconnect(); }
            void OnViewportContextAdded(ViewportContextPtr context) override
            {
                // Keeps a reference, because the removal brings just an id and the context is
                // needed to register it again.
                m_context = context;
                m_manager.UnregisterViewportContext(context->GetId());
            }
            void OnViewportContextRemoved(VqFramework::ViewportId) override
            {
                if (m_context)
                {
                    m_manager.RegisterViewportContext(VQ::Name("Main"), m_context);
                }
            }
            ViewportContextPtr m_context;

        private:
            ViewportContextManager& m_manager;
        };
        auto flipper = std::make_unique<Flipper>(m_manager);
        ViewportContextPtr main = Create("Main", 7);
        ASSERT_TRUE(main);
        // The chain has no end of its own, so Create returns at all only because the manager gives
        // up after 1024 announcements. The whole list is compared: the report must come once, and
        // not once for each announcement dropped.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "ViewportContextManager: The listeners of viewport contexts still add or remove contexts after 1024 announcements; the rest are made no more" });
        // Without a context the handler answers a removal with nothing, so no new chain can start
        // before it leaves the bus. main still holds the context, so clearing this reference does
        // not end it.
        flipper->m_context = nullptr;
        flipper.reset();
        // The manager works on: the next change is heard, once.
        Listener listener("Other", 8);
        ASSERT_TRUE(Create("Other", 8));
        EXPECT_EQ(listener.Take().back(), "removed 8") << "the context made here ends at once, as nothing holds it";
    }

    TEST_F(ViewportContextManagerTest, ListenersThatAnswerEverySizeOrScalingTheManagerTellsAreStoppedAndReported)
    {
        //! Answers every size or scaling it hears for the name with another, until it gives up: unstopped, the telling
        //! would go on for ever, and the test ends either way.
        static constexpr std::size_t GiveUp = 4000000;
        class Answering final : public VQ::RPI::ViewportContextNotificationBus::Handler
        {
        public:
            explicit Answering(ViewportContextManager& manager)
                : m_manager(manager)
            {
                BusConnect(VQ::Name("Main"));
            }
            ~Answering() override { BusDisconnect(); }
            void OnViewportSizeChanged(WindowSize size) override
            {
                if (const ViewportContextPtr context = Answered())
                {
                    // Each answer has to differ from the size heard, since an unchanged size is
                    // not announced again. Starting from 640x480 the sizes run 800x600, 640x600,
                    // 800x600 and so on.
                    context->OnResolutionChanged(size.m_width == 800 ? 640 : 800, 600);
                }
            }
            void OnViewportDpiScalingChanged(float factor) override
            {
                if (const ViewportContextPtr context = Answered())
                {
                    // Switches between 1 and 2 for the same reason: a repeated factor would end
                    // the chain by itself. Both values are exact as floats, so the comparison with
                    // 1.0f is reliable.
                    context->OnDpiScaleFactorChanged(factor == 1.0f ? 2.0f : 1.0f);
                }
            }
            std::size_t m_answers = 0;

        private:
            //! The context of the name, which a registration tells of before its creation returns it.
            ViewportContextPtr Answered()
            {
                // Null makes both callbacks do nothing, which breaks the chain. The count stays at
                // GiveUp, and that is how the test sees that the limit was reached.
                if (m_answers == GiveUp)
                {
                    return nullptr;
                }
                ++m_answers;
                return m_manager.GetViewportContextByName(VQ::Name("Main"));
            }
            ViewportContextManager& m_manager;
        };
        struct Row
        {
            const char* name;
            // The kinds of change whose report is expected. A registration tells the size by name
            // and a rename tells the scaling factor too, so the second row has two entries.
            std::vector<const char*> told;
            std::function<ViewportContextPtr()> tell;
        };
        const Row rows[] = {
            { "registration", { "size" }, [this] { return Create("Main"); } },
            { "rename", { "size", "scaling factor" },
                [this]
                {
                    // Created under a name the answering handler does not listen to, so the chain
                    // begins with the rename and not with this creation.
                    ViewportContextPtr context = Create("Before");
                    m_manager.RenameViewportContext(context, VQ::Name("Main"));
                    return context;
                } },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            // Watches over the whole round, in case the chain neither stops nor reaches its limit
            // in reasonable time.
            VqTest::Deadline deadline(row.name, std::chrono::seconds(120));
            Answering answering(m_manager);
            m_trace.Clear();
            ViewportContextPtr context = row.tell();
            ASSERT_TRUE(context);
            EXPECT_LT(answering.m_answers, GiveUp) << "the listener was told for as long as it answered";
            const std::vector<std::string> errors = m_trace.Errors();
            for (const char* told : row.told)
            {
                const std::string report = std::string("ViewportContextManager: The listeners of viewport contexts still change the ") +
                    told + " after 1024 tellings; the rest are told no more";
                // Counts the exact report instead of comparing the list, since the rename row
                // produces two of them. Each must appear once, however many tellings were dropped.
                EXPECT_EQ(std::count(errors.begin(), errors.end(), report), 1) << report;
            }
            // The context ends before the shutdown, and the shutdown drops the stacks of the
            // names, so the next row finds "Main" unused.
            context = nullptr;
            m_manager.Shutdown();
        }
    }

    TEST_F(ViewportContextManagerTest, ASizeSetByAListenerOfTheSizeARenameAnnouncesIsTheLastEveryListenerHears)
    {
        //! Answers the first size it hears by the name with another, as a listener that keeps a viewport's shape.
        class Resizing final : public VQ::RPI::ViewportContextNotificationBus::Handler
        {
        public:
            Resizing(const char* name, std::function<void()> resize)
                : m_resize(std::move(resize))
            {
                BusConnect(VQ::Name(name));
            }
            ~Resizing() override { BusDisconnect(); }
            void OnViewportSizeChanged(WindowSize) override
            {
                if (m_resize)
                {
                    // The member is emptied before the function runs. The resize announces a size
                    // of its own and comes back into this callback, which then finds nothing to
                    // call and stops.
                    std::exchange(m_resize, nullptr)();
                }
            }

        private:
            std::function<void()> m_resize;
        };
        for (const bool renamed : { false, true })
        {
            SCOPED_TRACE(renamed ? "the size a rename announces" : "the size a registration announces");
            const VqFramework::ViewportId id = renamed ? 7 : 8;
            const char* name = renamed ? "Renamed" : "Registered";
            ViewportContextPtr context = renamed ? Create("Main", id) : nullptr;
            // Finds the context by id because, in the registration case, the handler runs inside
            // Create, before the variable context has been assigned.
            Resizing resizing(name, [this, id] { m_manager.GetViewportContextById(id)->OnResolutionChanged(800, 600); });
            Listener listener(name, id);
            if (renamed)
            {
                ASSERT_TRUE(context);
                m_manager.RenameViewportContext(context, VQ::Name(name));
            }
            else
            {
                context = Create(name, id);
                ASSERT_TRUE(context);
            }
            // The last size heard by the name, and by the id, is the context's.
            std::string lastByName;
            // Starts with the expected text, so hearing no size by id at all is accepted, while a
            // different last size is not. The one by name starts without a value, so there at
            // least one size has to be heard.
            std::string lastById = "id size 800x600";
            for (const std::string& event : listener.Take())
            {
                if (event.starts_with("name size"))
                {
                    // Later events overwrite earlier ones, so what remains is the last. With "name
                    // size 640x480" followed by "name size 800x600" the second is kept; in the
                    // reverse order the check fails.
                    lastByName = event;
                }
                else if (event.starts_with("id size"))
                {
                    lastById = event;
                }
            }
            EXPECT_EQ(lastByName, "name size 800x600") << "a listener left with a size the context no longer has";
            EXPECT_EQ(lastById, "id size 800x600") << "a listener left with a size the context no longer has";
        }
    }

    TEST_F(ViewportContextManagerTest, AContextTakenOutOfItsManagerAsksNothingOfItAtItsEnd)
    {
        for (const bool managerGone : { false, true })
        {
            auto manager = std::make_unique<ViewportContextManager>();
            ViewportContextPtr context = CreateIn(*manager);
            ASSERT_TRUE(context);
            // Once taken out, the context must have no tie to the manager left. The first round
            // ends it with the manager still there, the second after the manager has been
            // destroyed.
            manager->UnregisterViewportContext(context->GetId());
            EXPECT_FALSE(manager->GetViewportContextById(context->GetId()));
            if (managerGone)
            {
                // Reaching the manager that is gone would be a use of freed memory (shown under valgrind).
                manager.reset();
            }
            // Drops what the second manager reported while being made and destroyed, so the trace
            // shows just what the context's end adds.
            m_trace.Clear();
            context = nullptr;
            EXPECT_TRUE(m_trace.Asserts().empty()) << (managerGone ? "manager gone" : "manager kept");
        }
    }

    TEST_F(ViewportContextManagerTest, AContextMayOutliveTheManagerThatMadeIt)
    {
        // A second manager is not published (the fixture's holds the interface), but it makes contexts all the same.
        auto other = std::make_unique<ViewportContextManager>();
        ViewportContextPtr context = CreateIn(*other);
        ASSERT_TRUE(context);
        // Here the context is still registered when its manager goes, so the manager's own end has
        // to cut the tie that the previous test cuts by unregistering.
        other.reset();
        m_trace.Clear();
        // Its end must not reach the manager that is gone (a use of freed memory under the address sanitizer).
        context = nullptr;
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ViewportContextManagerTest, AManagerThatIsNotTheRegisteredOneSaysSoAtItsEnd)
    {
        struct Case
        {
            const char* m_what;
            bool m_withdrawFirst;
            const char* m_report;
        };
        const Case cases[] = {
            { "another holds the interface", false, "is not the same instance that was registered!" },
            { "nobody holds the interface", true, "not registered on this module!" },
        };
        for (const Case& c : cases)
        {
            // Has to be made while the fixture's manager holds the interface, also in the second
            // case. Made after the withdrawal it would be published itself, as the manager at the
            // end of this test is, and its end would have nothing to report.
            auto other = std::make_unique<ViewportContextManager>();
            if (c.m_withdrawFirst)
            {
                ASSERT_TRUE(VQ::Interface<ViewportContextRequestsInterface>::Unregister(&m_manager).IsSuccess());
            }
            // Clears after the construction, so the single error counted below belongs to the end
            // of the second manager.
            m_trace.Clear();
            other.reset();
            const std::vector<std::string> errors = m_trace.Errors();
            ASSERT_EQ(errors.size(), 1u) << c.m_what;
            EXPECT_NE(errors[0].find(c.m_report), std::string::npos) << c.m_what << ": " << errors[0];
            if (c.m_withdrawFirst)
            {
                // Puts the fixture's manager back, since the next case starts from it being the
                // published one.
                ASSERT_TRUE(VQ::Interface<ViewportContextRequestsInterface>::Register(&m_manager).IsSuccess());
            }
            EXPECT_EQ(ViewportContextRequestsInterface::Get(), &m_manager) << c.m_what;
        }
        // The registered manager's own end is silent.
        m_trace.Clear();
        {
            // With the interface free, the next manager publishes itself on construction and
            // withdraws on destruction, which is why the interface is null after the block.
            VQ::Interface<ViewportContextRequestsInterface>::Unregister(&m_manager);
            ViewportContextManager sole;
            EXPECT_EQ(ViewportContextRequestsInterface::Get(), &sole);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_EQ(ViewportContextRequestsInterface::Get(), nullptr);
        // The fixture's manager is destroyed after the test and must be the registered one by
        // then, or its end would report an error as in the cases above.
        ASSERT_TRUE(VQ::Interface<ViewportContextRequestsInterface>::Register(&m_manager).IsSuccess());
    }

    TEST_F(ViewportContextManagerTest, TheNamesStackStartsWithARootCameraAndItsTopIsTheContextsCamera)
    {
        ViewportContextPtr main = Create("Main");
        ASSERT_TRUE(main);
        const ViewGroupPtr root = m_manager.GetCurrentViewGroup(VQ::Name("Main"));
        ASSERT_TRUE(root);
        // The context and the name's stack share one group object; the context does not get a copy
        // of its own.
        EXPECT_EQ(main->GetViewGroup(), root);
        EXPECT_EQ(ViewName(m_manager.GetCurrentView(VQ::Name("Main"))), "Main (Root Camera)");
        EXPECT_EQ(m_manager.GetCurrentStereoscopicView(VQ::Name("Main"), ViewType::XrRight), nullptr);
        EXPECT_EQ(m_manager.GetCurrentStereoscopicView(VQ::Name("Main"), ViewType::Count), nullptr);
        EXPECT_FALSE(m_manager.GetCurrentView(VQ::Name("Nobody")));

        Listener listener("Main", main->GetId());
        const ViewGroupPtr camera = MakeGroup("Camera");
        const ViewGroupPtr other = MakeGroup("Other");
        m_manager.PushViewGroup(VQ::Name("Main"), camera);
        m_manager.PushViewGroup(VQ::Name("Main"), other);
        // Pushing a group that is already in the stack moves it to the top instead of adding it
        // twice. The stack is now root, Other, Camera, and the last case below relies on it: after
        // one successful pop Camera is gone.
        m_manager.PushViewGroup(VQ::Name("Main"), camera);
        EXPECT_EQ(main->GetViewGroup(), camera);
        EXPECT_EQ(listener.Take().back(), "name view Camera");

        struct Case
        {
            ViewGroupPtr m_group;
            bool m_popped;
            std::vector<std::string> m_sent;
            ViewGroupPtr m_top;
        };
        // The cases run in order on one stack. From root, Other, Camera the first two pops are
        // refused and change nothing; popping Other leaves root, Camera; popping Camera leaves
        // root; popping it again finds nothing. For views the id hears before the name, the other
        // way round from sizes.
        const Case cases[] = {
            { root, false, {}, camera },
            { MakeGroup("Stranger"), false, {}, camera },
            // Below the top: the top stays, but the view is announced again.
            { other, true, { "id view Camera", "name view Camera" }, camera },
            { camera, true, { "id view Main (Root Camera)", "name view Main (Root Camera)" }, root },
            { camera, false, {}, root },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_manager.PopViewGroup(VQ::Name("Main"), c.m_group), c.m_popped);
            EXPECT_EQ(listener.Take(), c.m_sent);
            EXPECT_EQ(m_manager.GetCurrentViewGroup(VQ::Name("Main")), c.m_top);
            EXPECT_EQ(main->GetViewGroup(), c.m_top);
        }
        // Of the refused pops just the one of the root is reported. A group that is not in the
        // stack, or a name without a stack, gives false without an error.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ViewportContextManager: Attempted to pop the root view for context \"Main\"" });
        EXPECT_FALSE(m_manager.PopViewGroup(VQ::Name("Nobody"), camera));

        // The stack outlives the context: the next Main continues with its top.
        m_manager.PushViewGroup(VQ::Name("Main"), camera);
        const VqFramework::ViewportId oldId = main->GetId();
        main = nullptr;
        const ViewportContextPtr next = Create("Main");
        ASSERT_TRUE(next);
        // Ids from the counter are not given out again, so the successor shares the name and its
        // stack with the old context but not the id.
        EXPECT_NE(next->GetId(), oldId);
        EXPECT_EQ(next->GetViewGroup(), camera);

        // A group that exists but has no view counts as null, just as a null pointer does two
        // lines further on. Both are asserted and leave the stack as it was.
        m_manager.PushViewGroup(VQ::Name("Main"), std::make_shared<ViewGroup>());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Attempted to push a null view to context \"Main\"" });
        m_manager.PushViewGroup(VQ::Name("Main"), nullptr);
        EXPECT_EQ(m_trace.Asserts().size(), 2u);
        EXPECT_TRUE(m_manager.GetCurrentViewGroup(VQ::Name("Main")));
    }

    TEST_F(ViewportContextManagerTest, AGroupPushedByAListenerOfAnotherGroupsViewIsTheLastOneHeard)
    {
        //! Hears the default view of one context id, or of the context's own event, and answers through the test.
        class Answer final : public VQ::RPI::ViewportContextIdNotificationBus::Handler
        {
        public:
            Answer(VqFramework::ViewportId id, std::function<void(ViewPtr)> answer)
                : m_answer(std::move(answer))
            {
                BusConnect(id);
            }
            ~Answer() override { BusDisconnect(); }
            void OnViewportDefaultViewChanged(ViewPtr view) override { m_answer(view); }

            std::function<void(ViewPtr)> m_answer;
        };
        // The two places from which a listener can answer: the id's notification bus, or the event
        // of the context itself. The outer loop tries both.
        enum class Heard
        {
            ById,
            ByTheContext,
        };
        // The recording listener hears the id's bus before or after the one that answers: either way it hears the
        // answer last.
        for (const Heard heard : { Heard::ById, Heard::ByTheContext })
        for (const bool answeredFirst : { false, true })
        {
            SCOPED_TRACE(heard == Heard::ById ? "a listener by id" : "a listener of the context");
            SCOPED_TRACE(answeredFirst ? "answered before the recording listener hears" : "answered after it");
            ViewportContextPtr main = Create("Main");
            ASSERT_TRUE(main);
            const ViewGroupPtr camera = MakeGroup("Camera");
            const ViewGroupPtr other = MakeGroup("Other");
            // Answers to Camera alone, so the view change caused by its own push of Other does not
            // make it push again.
            const auto pushOther = [&](const ViewPtr& view)
            {
                if (ViewName(view) == "Camera")
                {
                    m_manager.PushViewGroup(VQ::Name("Main"), other);
                }
            };
            // Optional, so that it can be connected either before or after the handler that
            // answers; the inner loop swaps the two.
            std::optional<Listener> listener;
            if (!answeredFirst)
            {
                listener.emplace("Main", main->GetId());
            }
            std::optional<Answer> byId;
            VQ::RPI::ViewportContext::ViewChangedEvent::Handler byTheContext([&](ViewPtr view) { pushOther(view); });
            if (heard == Heard::ById)
            {
                byId.emplace(main->GetId(), pushOther);
            }
            else
            {
                main->ConnectDefaultViewChangedHandler(byTheContext);
            }
            if (answeredFirst)
            {
                listener.emplace("Main", main->GetId());
                listener->Take();
            }

            m_manager.PushViewGroup(VQ::Name("Main"), camera);
            EXPECT_EQ(m_manager.GetCurrentViewGroup(VQ::Name("Main")), other);
            EXPECT_EQ(main->GetViewGroup(), other);
            const std::vector<std::string> events = listener->Take();
            const auto otherHeard = std::find(events.begin(), events.end(), "id view Other");
            ASSERT_NE(otherHeard, events.end());
            // Searches from the first "id view Other" onwards, so Camera may be heard before it
            // but not after. The root's text ends in "Camera)" with a bracket and is not counted.
            EXPECT_EQ(std::count_if(otherHeard, events.end(), [](const std::string& event) { return event.ends_with("Camera"); }), 0)
                << "the group pushed first was announced after the one that replaced it: " << ::testing::PrintToString(events);
            EXPECT_EQ(events.back(), "name view Other");
            // The answering handlers must be gone before the pops. Popping Other makes Camera
            // current and announces it, and a handler still connected would push Other again. The
            // pops take the stack back to its root, which the next round needs because the stack
            // outlives the context.
            byTheContext.Disconnect();
            byId.reset();
            listener.reset();
            m_manager.PopViewGroup(VQ::Name("Main"), other);
            m_manager.PopViewGroup(VQ::Name("Main"), camera);
        }
    }

    TEST_F(ViewportContextManagerTest, PushingTheRootCameraMakesItCurrentAndKeepsItAtTheBottom)
    {
        ViewportContextPtr main = Create("Main");
        ASSERT_TRUE(main);
        const ViewGroupPtr root = m_manager.GetCurrentViewGroup(VQ::Name("Main"));
        const ViewGroupPtr camera = MakeGroup("Camera");
        m_manager.PushViewGroup(VQ::Name("Main"), camera);
        // For the root a second push does not move the bottom entry: it stays, and the root also
        // becomes the top. The stack behaves as root, Camera, root.
        m_manager.PushViewGroup(VQ::Name("Main"), root);
        EXPECT_EQ(m_manager.GetCurrentViewGroup(VQ::Name("Main")), root);

        // Each owner takes back what it pushed; the camera below never becomes a root that nobody can pop.
        struct Case
        {
            ViewGroupPtr m_group;
            bool m_popped;
            ViewGroupPtr m_top;
        };
        // From root, Camera, root: popping Camera leaves the root twice, popping the root once
        // undoes its push, and the next pop meets the bottom entry, which is refused with an
        // error. The current group is the root throughout.
        const Case cases[] = {
            { camera, true, root },
            { root, true, root },
            { root, false, root },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_manager.PopViewGroup(VQ::Name("Main"), c.m_group), c.m_popped) << ViewName(c.m_group->GetView(ViewType::Default));
            EXPECT_EQ(m_manager.GetCurrentViewGroup(VQ::Name("Main")).get(), c.m_top.get());
            EXPECT_EQ(main->GetViewGroup().get(), c.m_top.get());
        }
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "ViewportContextManager: Attempted to pop the root view for context \"Main\"" });

        // The camera pushed again after all that is current and can be popped as before.
        m_manager.PushViewGroup(VQ::Name("Main"), camera);
        EXPECT_TRUE(m_manager.PopViewGroup(VQ::Name("Main"), camera));
        EXPECT_EQ(m_manager.GetCurrentViewGroup(VQ::Name("Main")), root);
    }

    TEST_F(ViewportContextManagerTest, ARenamedContextTakesTheNewNamesStackAndIsAnnouncedUnderIt)
    {
        const ViewportContextPtr a = Create("A");
        ASSERT_TRUE(a);
        const ViewGroupPtr bCamera = MakeGroup("B camera");
        // No context has the name "B" yet; a name can collect cameras before a context arrives.
        m_manager.PushViewGroup(VQ::Name("B"), bCamera);

        // A rename to a name that is in use is refused with an assert, and the context's own
        // present name counts as in use.
        m_manager.RenameViewportContext(a, VQ::Name("A"));
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>{ "Attempted to rename ViewportContext \"A\" to \"A\", but \"A\" is already assigned to another ViewportContext" });

        Listener listener("B", a->GetId());
        m_manager.RenameViewportContext(a, VQ::Name("B"));
        EXPECT_EQ(Text(a->GetName()), "B");
        EXPECT_EQ(a->GetViewGroup(), bCamera);
        EXPECT_FALSE(m_manager.GetCurrentViewGroup(VQ::Name("A")));
        EXPECT_EQ(m_manager.GetViewportContextByName(VQ::Name("B")), a);
        EXPECT_FALSE(m_manager.GetViewportContextByName(VQ::Name("A")));
        // The view goes out by id and by name because the context's camera changed. Size and
        // scaling did not, so they are told by the new name alone, whose listeners have not heard
        // them; listeners by id already know them.
        EXPECT_EQ(listener.Take(), (std::vector<std::string>{ "id view B camera", "name view B camera", "name size 640x480", "name dpi 2.000000" }));

        // Without a stack of its own the new name's stack moves with the context.
        const ViewGroupPtr top = m_manager.GetCurrentViewGroup(VQ::Name("B"));
        // The name "C" has no stack, so the one of "B" goes along with its camera on top, and "B"
        // is left without one. With "A" and "B" above, the new name had a stack and the old name's
        // was dropped.
        m_manager.RenameViewportContext(a, VQ::Name("C"));
        EXPECT_EQ(m_manager.GetCurrentViewGroup(VQ::Name("C")), top);
        EXPECT_FALSE(m_manager.GetCurrentViewGroup(VQ::Name("B")));
    }

    // Two contexts may share a name, and with it the name's stack. The one renamed leaves the stack to the other:
    // moved along, the other would go on rendering with the renamed one's camera while its own name had none.
    TEST_F(ViewportContextManagerTest, AContextRenamedAwayFromANameAnotherContextHasLeavesThatNamesStackToIt)
    {
        const ViewportContextPtr first = Create("Main");
        // Creating a second context under a name in use is accepted, unlike renaming one to it.
        // Both then follow the same stack.
        const ViewportContextPtr second = Create("Main");
        ASSERT_TRUE(first && second);
        const ViewGroupPtr camera = MakeGroup("Main camera");
        m_manager.PushViewGroup(VQ::Name("Main"), camera);

        // "Other" has no stack, yet the stack of "Main" must not move there while second still
        // uses it. The renamed context gets a new stack instead.
        m_manager.RenameViewportContext(first, VQ::Name("Other"));
        EXPECT_EQ(m_manager.GetCurrentViewGroup(VQ::Name("Main")), camera);
        EXPECT_EQ(second->GetViewGroup(), camera);
        const ViewGroupPtr other = m_manager.GetCurrentViewGroup(VQ::Name("Other"));
        ASSERT_TRUE(other);
        EXPECT_NE(other, camera);
        EXPECT_EQ(first->GetViewGroup(), other);

        // The name's stack is still the one the remaining context follows.
        EXPECT_TRUE(m_manager.PopViewGroup(VQ::Name("Main"), camera));
        EXPECT_EQ(second->GetViewGroup(), m_manager.GetCurrentViewGroup(VQ::Name("Main")));
        EXPECT_NE(second->GetViewGroup(), first->GetViewGroup());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ViewportContextManagerTest, SizeAndScalingChangesOfTheWindowAreAnnouncedByNameAndById)
    {
        // Set before the creation, since the context reads the window's size when it is made. A
        // window of 0 by 0 gives a viewport of 1 by 1, so neither side is ever zero there.
        m_window.m_resolution = WindowSize{ 0, 0 };
        const ViewportContextPtr main = Create("Main");
        ASSERT_TRUE(main);
        EXPECT_EQ(main->GetViewportSize(), (WindowSize{ 1, 1 }));

        Listener listener("Main", main->GetId());
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnResolutionChanged, 800u, 600u);
        // The same size a second time changes nothing and must not be announced, so the expected
        // list holds one pair of size events for these two calls.
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnResolutionChanged, 800u, 600u);
        VqFramework::WindowNotificationBus::Event(m_handle, &VqFramework::WindowNotifications::OnDpiScaleFactorChanged, 1.5f);
        EXPECT_EQ(listener.Take(), (std::vector<std::string>{ "name size 800x600", "id size 800x600", "name dpi 1.500000", "id dpi 1.500000" }));
        EXPECT_EQ(main->GetViewportSize(), (WindowSize{ 800, 600 }));
        EXPECT_EQ(main->GetDpiScalingFactor(), 1.5f);
    }

    TEST_F(ViewportContextManagerTest, ContextsAreFoundByTheirSceneAndVisitedWithTheManagerOpenToCalls)
    {
        // Declared before the scene, so it is destroyed after it.
        TestFeatureProcessorFactory factory;
        VQ::RPI::SceneDescriptor descriptor;
        descriptor.m_nameId = VQ::Name("World");
        const VQ::RPI::ScenePtr scene = VQ::RPI::Scene::CreateScene(descriptor);
        ASSERT_TRUE(scene);
        const ViewportContextPtr inScene = Create("InScene", VqFramework::InvalidViewportId, scene);
        const ViewportContextPtr sceneless = Create("Sceneless");
        ASSERT_TRUE(inScene && sceneless);
        EXPECT_EQ(m_manager.GetViewportContextByScene(scene.get()), inScene);
        // A null scene is a valid question: it matches the context that was made without one.
        EXPECT_EQ(m_manager.GetViewportContextByScene(nullptr), sceneless);

        std::vector<std::string> visited;
        m_manager.EnumerateViewportContexts(
            [this, &visited](ViewportContextPtr context)
            {
                // The visitor may ask the manager again on the same thread.
                EXPECT_EQ(m_manager.GetViewportContextById(context->GetId()), context);
                visited.push_back(Text(context->GetName()));
            });
        // Sorted because the test makes no claim about the order of the walk.
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(visited, (std::vector<std::string>{ "InScene", "Sceneless" }));
        SceneLog().Take();
    }

    // A visitor may let go of the last reference of a context still to be visited, or shut the manager down: the walk
    // goes on over the contexts it began with, each alive while visited, and the manager is left as the visitor made it.
    TEST_F(ViewportContextManagerTest, AVisitorThatLetsContextsGoOrShutsTheManagerDownFinishesTheWalk)
    {
        enum class Act { DropTheOther, ShutDown, ShutDownTwice };
        for (const Act act : { Act::DropTheOther, Act::ShutDown, Act::ShutDownTwice })
        {
            ViewportContextPtr contexts[2] = { Create("A"), Create("B") };
            ASSERT_TRUE(contexts[0] && contexts[1]);
            const VqFramework::ViewportId ids[2] = { contexts[0]->GetId(), contexts[1]->GetId() };
            int visits = 0;
            m_manager.EnumerateViewportContexts(
                [&](ViewportContextPtr context)
                {
                    ASSERT_TRUE(context);
                    // Acts on the first visit alone. The later visit is still counted, which shows
                    // that the walk went on after the change.
                    if (visits++ != 0)
                    {
                        return;
                    }
                    if (act == Act::DropTheOther)
                    {
                        // Drops the context that is not being visited, whichever of the two came
                        // first. That was its last reference in the test, so from here the walk
                        // itself has to keep it alive until its visit.
                        contexts[context == contexts[0] ? 1 : 0] = nullptr;
                    }
                    else
                    {
                        m_manager.Shutdown();
                        if (act == Act::ShutDownTwice)
                        {
                            // A second shutdown finds the manager already empty and must change
                            // nothing, even inside the walk.
                            m_manager.Shutdown();
                        }
                        EXPECT_FALSE(m_manager.GetViewportContextById(context->GetId()));
                    }
                });
            EXPECT_EQ(visits, 2) << static_cast<int>(act);
            if (act == Act::DropTheOther)
            {
                // The context let go of ended with the walk, and took its entry with it.
                const int kept = contexts[0] ? 0 : 1;
                EXPECT_EQ(m_manager.GetViewportContextById(ids[kept]), contexts[kept]);
                EXPECT_FALSE(m_manager.GetViewportContextById(ids[1 - kept]));
            }
            // After a shutdown the names are free again and new contexts are taken in; the ids still held are not.
            contexts[0] = nullptr;
            contexts[1] = nullptr;
            const ViewportContextPtr again = Create("A");
            ASSERT_TRUE(again) << static_cast<int>(act);
            EXPECT_EQ(m_manager.GetViewportContextByName(VQ::Name("A")), again);
            m_manager.Shutdown();
        }
        // gtest evaluates the streamed message just when the check fails, that is when there is an
        // assert, so front() is not called on an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        SceneLog().Take();
    }
} // namespace RpiTest

namespace RpiTest
{
    TEST_F(ViewportContextManagerTest, AListenerOrVisitorMayWaitOnAnotherThreadUsingTheManager)
    {
        //! Hears the size of one context id, as a listener that registers the viewport with a worker thread.
        class SizeHeard final : public VQ::RPI::ViewportContextIdNotificationBus::Handler
        {
        public:
            SizeHeard(VqFramework::ViewportId id, std::function<void()> heard)
                : m_heard(std::move(heard))
            {
                BusConnect(id);
            }
            ~SizeHeard() override { BusDisconnect(); }
            void OnViewportSizeChanged(WindowSize) override { m_heard(); }

            std::function<void()> m_heard;
        };
        struct Case
        {
            const char* name;
            //! Makes the manager call out; the call out runs the given wait.
            std::function<void(const std::function<void()>&)> callOut;
        };
        const Case cases[] = {
            { "a size listener of a registration",
              [this](const std::function<void()>& wait)
              {
                  // Connected before the creation, because the size is announced during it. The
                  // context is a temporary and ends with its statement, which frees id 31 for the
                  // next case.
                  SizeHeard heard(31, wait);
                  EXPECT_TRUE(Create("Main", 31));
              } },
            { "an enumeration visitor",
              [this](const std::function<void()>& wait)
              {
                  const ViewportContextPtr main = Create("Main", 31);
                  ASSERT_TRUE(main);
                  m_manager.EnumerateViewportContexts([&](ViewportContextPtr) { wait(); });
              } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            std::optional<std::thread> worker;
            // Atomic because the worker sets it while this thread polls it. heardInTime needs no
            // such care: it is written and read on the test's own thread.
            std::atomic<bool> answered{ false };
            bool heardInTime = false;
            c.callOut(
                [&]
                {
                    // Only the first call out waits: a worker blocked on the manager is answered once it returns.
                    if (worker)
                    {
                        return;
                    }
                    worker.emplace(
                        [&]
                        {
                            m_manager.GetViewportContextById(31);
                            answered = true;
                        });
                    // The wait runs inside the manager's callback. If the manager held its lock
                    // there, the worker could not answer; after five seconds the callback returns,
                    // the lock is released and the join below succeeds, so the result is a failed
                    // check and not a hang.
                    heardInTime = VqFrameworkTest::WaitFor([&] { return answered.load(); }, std::chrono::seconds(5));
                });
            ASSERT_TRUE(worker);
            worker->join();
            EXPECT_TRUE(heardInTime) << "the manager stayed locked while it called out";
        }
    }
} // namespace RpiTest
namespace RpiTest
{
    // Cameras are pushed and popped from several threads at once (the manager is published for any thread), onto
    // the stack of a name whose context renders meanwhile: each push is undone by its pop, every reader sees some
    // group of the stack, and the stack ends as it began, with the context on its root camera.
    TEST_F(ViewportContextManagerTest, CamerasPushedAndPoppedFromSeveralThreadsLeaveTheRootCurrent)
    {
        const ViewportContextPtr main = Create("Main");
        ASSERT_TRUE(main);
        const VQ::Name name("Main");
        const ViewGroupPtr root = m_manager.GetCurrentViewGroup(name);
        ASSERT_TRUE(root);
        constexpr int Threads = 4;
        constexpr int Rounds = 100;
        std::vector<ViewGroupPtr> groups;
        for (int thread = 0; thread < Threads; ++thread)
        {
            // One group for each thread. Pushing a group again moves its entry, so threads sharing
            // a group would pop each other's push.
            groups.push_back(MakeGroup(("Camera" + std::to_string(thread)).c_str()));
        }
        // Workers just set this flag, and it is checked after the joins. The list of groups needs
        // no lock, as it is complete before the first worker starts and is not changed afterwards.
        std::atomic<bool> failed{ false };
        std::vector<std::thread> workers;
        for (int thread = 0; thread < Threads; ++thread)
        {
            workers.emplace_back(
                [&, thread]
                {
                    for (int round = 0; round < Rounds; ++round)
                    {
                        m_manager.PushViewGroup(name, groups[thread]);
                        // By the time of the pop other threads may have pushed on top. A pop finds
                        // its group anywhere in the stack, so it has to succeed all the same.
                        if (!m_manager.PopViewGroup(name, groups[thread]))
                        {
                            failed = true;
                        }
                    }
                });
        }
        for (int read = 0; read < Threads * Rounds; ++read)
        {
            const ViewGroupPtr current = m_manager.GetCurrentViewGroup(name);
            // Two results are valid at any moment: the root or one of the four cameras. Null would
            // mean that a reader saw the stack between two states.
            if (!current || (current != root && std::find(groups.begin(), groups.end(), current) == groups.end()))
            {
                failed = true;
            }
        }
        // The final state is checked after all workers have finished; before that any camera could
        // rightly be the current one.
        for (std::thread& worker : workers)
        {
            worker.join();
        }
        EXPECT_FALSE(failed) << "a pop missed its own push, or a reader saw a group that is on no stack";
        EXPECT_EQ(m_manager.GetCurrentViewGroup(name), root);
        EXPECT_EQ(main->GetViewGroup(), root) << "the context was left on a camera popped meanwhile";
    }
} // namespace RpiTest
namespace RpiTest
{
    // A camera pushed from a worker is handed to the context on the worker. When the thread that made the context
    // lets go of it meanwhile, the context's end (which leaves the buses and the window of its own thread) must still
    // come on that thread, not on the worker whose hand-over held the last reference.
    TEST_F(ViewportContextManagerTest, AContextLetGoOfDuringAWorkersHandOverEndsOnTheThreadThatMadeIt)
    {
        //! Holds the worker inside the hand-over, where it hears the new camera, until the test lets it go on.
        class HandOverHeld final : public VQ::RPI::ViewportContextNotificationBus::Handler
        {
        public:
            HandOverHeld() { BusConnect(VQ::Name("Main")); }
            ~HandOverHeld() override { BusDisconnect(); }
            void OnViewportDefaultViewChanged(ViewPtr) override
            {
                // Tells the test that the worker is now inside the hand-over, then holds it there.
                // The wait is bounded, so a test that does not let it go on still ends.
                m_reached = true;
                m_goOnInTime = VqFrameworkTest::WaitFor([this] { return m_goOn.load(); }, std::chrono::seconds(5));
            }

            std::atomic<bool> m_reached{ false };
            std::atomic<bool> m_goOn{ false };
            bool m_goOnInTime = false;
        };
        ViewportContextPtr main = Create("Main");
        ASSERT_TRUE(main);
        std::atomic<bool> ended{ false };
        std::thread::id endedOn;
        // Records the thread before setting the flag, so once ended is seen as true the thread id
        // is in place.
        VQ::RPI::ViewportContext::ViewportIdEvent::Handler endHeard(
            [&](VqFramework::ViewportId)
            {
                endedOn = std::this_thread::get_id();
                ended = true;
            });
        main->ConnectAboutToBeDestroyedHandler(endHeard);
        const ViewGroupPtr camera = MakeGroup("Camera");
        // Connected after the creation and before the worker starts, so the view change it holds
        // up is the one pushed by the worker.
        HandOverHeld held;
        std::thread worker([&] { m_manager.PushViewGroup(VQ::Name("Main"), camera); });
        const bool reached = VqFrameworkTest::WaitFor([&] { return held.m_reached.load(); }, std::chrono::seconds(5));
        // Gives up the test's reference while the worker is still inside the hand-over, so the
        // worker's side holds whatever keeps the context alive.
        main.reset();
        // Release and join come before the check of reached: a failed ASSERT leaves the test at
        // once, and destroying a thread that was not joined would terminate the process.
        held.m_goOn = true;
        worker.join();
        ASSERT_TRUE(reached) << "the worker never handed the camera over";
        EXPECT_TRUE(held.m_goOnInTime);
        // The next call of the thread that made it ends it; it is gone from the manager then.
        EXPECT_FALSE(m_manager.GetViewportContextByName(VQ::Name("Main")));
        EXPECT_TRUE(ended);
        EXPECT_EQ(endedOn, std::this_thread::get_id()) << "the context ended on the worker";
    }
} // namespace RpiTest
namespace RpiTest
{
    // A registration hands the name's camera to its context; a camera pushed on the name from another thread meanwhile
    // is handed to the same context. The context is for one thread at a time: the two hand-overs come one after the
    // other, and the context ends on the camera pushed last.
    TEST_F(ViewportContextManagerTest, ACameraPushedFromAnotherThreadWhileAContextRegistersReachesItAfterTheRegistration)
    {
        const VQ::Name name("Main");
        const ViewportContextPtr main = Create("Main", 1000);
        ASSERT_TRUE(main);
        // Taken out so that the camera pushed next goes to the name's stack alone. The context
        // then meets it in the registration below, which is the hand-over under test.
        m_manager.UnregisterViewportContext(1000);
        const ViewGroupPtr first = MakeGroup("First");
        const ViewGroupPtr second = MakeGroup("Second");
        m_manager.PushViewGroup(name, first);

        std::atomic<int> inside{ 0 };
        std::atomic<bool> together{ false };
        std::atomic<bool> started{ false };
        std::atomic<bool> pushed{ false };
        bool pushedInTime = false;
        bool handedMeanwhile = false;
        std::optional<std::thread> worker;
        // Heard inside the registration's hand-over of the first camera; the first hearing pushes the second from
        // a worker and waits until that push is done.
        VQ::RPI::ViewportContext::ViewChangedEvent::Handler viewHeard(
            [&](ViewPtr)
            {
                // Counts the threads inside this handler. The registration's call makes it 1; if
                // the worker's hand-over came in meanwhile it would be 2, and the two would be
                // touching the context together.
                if (++inside > 1)
                {
                    together = true;
                }
                // exchange returns the old value, so the first hearing alone starts the worker.
                // The later hearing of the second camera is just counted.
                if (!started.exchange(true))
                {
                    worker.emplace(
                        [&]
                        {
                            m_manager.PushViewGroup(name, second);
                            pushed = true;
                        });
                    // The push has to return while the registration is still going on, so it can
                    // neither wait for the registration nor hand the camera over itself; it leaves
                    // that to the registering thread.
                    pushedInTime = VqFrameworkTest::WaitFor([&] { return pushed.load(); }, std::chrono::seconds(5));
                    // Looked at after the push is done and before this handler returns: the
                    // context must still be on the first camera, although the second is already on
                    // the stack.
                    handedMeanwhile = main->GetViewGroup() != first;
                }
                --inside;
            });
        main->ConnectDefaultViewChangedHandler(viewHeard);
        m_manager.RegisterViewportContext(name, main);
        // Checked before the join, since the optional stays without a thread if the registration
        // handed over no camera.
        ASSERT_TRUE(worker);
        worker->join();
        EXPECT_TRUE(pushedInTime);
        EXPECT_FALSE(together) << "the worker handed its camera to the context while the registration handed it the first";
        EXPECT_FALSE(handedMeanwhile) << "the worker changed the context's camera while the registration handed it the first";
        EXPECT_EQ(main->GetViewGroup(), second);
        EXPECT_EQ(m_manager.GetCurrentViewGroup(name), second);
    }
} // namespace RpiTest
