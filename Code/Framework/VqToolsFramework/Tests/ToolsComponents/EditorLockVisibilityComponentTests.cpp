/*
 * Puts the lock flag and the visibility flag of an entity through the same checks, using a table
 * of functions that create, set and get each one by entity id. The tests that walk the table
 * change a flag while listeners record the announcement, ask for the flag, set it back or destroy
 * the entity. They check how often a change is reported dirty and announced, and in what order,
 * even when a listener makes a new change during the announcement. Requests are answered from Init
 * on, so no entity here is activated. The last test saves bare components instead.
 */
#include "RecordingToolsApplication.h"

#include <Common/RecordingTrace.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorVisibilityComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::Components;

    //! Records dirty reports and both flag notifications of one entity.
    class Listener
        : public VqTest::RecordingToolsApplication
        , public EditorEntityLockComponentNotificationBus::Handler
        , public EditorEntityVisibilityNotificationBus::Handler
    {
    public:
        // BusConnect is named through its bus because both handler bases have one and a plain call
        // would be ambiguous.
        explicit Listener(VQ::EntityId id)
        {
            EditorEntityLockComponentNotificationBus::Handler::BusConnect(id);
            EditorEntityVisibilityNotificationBus::Handler::BusConnect(id);
        }
        ~Listener() override
        {
            EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
            EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        }
        // The text has to begin with the flag's name as given in kFlags, because the expected log
        // is built from that name. Dirty reports go to the same log, so their order relative to
        // the announcements can be checked.
        void OnEntityLockFlagChanged(bool locked) override { m_log.push_back(std::string("lock flag ") + (locked ? "on" : "off")); }
        void OnEntityVisibilityFlagChanged(bool visible) override { m_log.push_back(std::string("visibility flag ") + (visible ? "on" : "off")); }
    };

    //! One of the two flags, reached through its entity's requests.
    struct Flag
    {
        const char* name;
        std::function<VQ::ComponentDescriptor*()> createDescriptor;
        std::function<VQ::Component*(VQ::Entity&)> create;
        std::function<void(VQ::EntityId, bool)> set;
        // The second argument is what comes back when nobody answers. Passing the opposite of the
        // expected value makes sure a missing answer cannot look like a right one.
        std::function<bool(VQ::EntityId, bool unanswered)> get;
        // The value a newly created component holds; tests change the flag by setting its
        // negation.
        bool initial;
    };

    // The order matters: the listeners below reach the lock flag as kFlags[0] and the visibility
    // flag as kFlags[1].
    const Flag kFlags[] = {
        {"lock flag", [] { return EditorLockComponent::CreateDescriptor(); },
         [](VQ::Entity& e) -> VQ::Component* { return e.CreateComponent<EditorLockComponent>(); },
         [](VQ::EntityId id, bool v) { EditorLockComponentRequestBus::Event(id, &EditorLockComponentRequests::SetLocked, v); },
         [](VQ::EntityId id, bool r) { EditorLockComponentRequestBus::EventResult(r, id, &EditorLockComponentRequests::GetLocked); return r; },
         false},
        {"visibility flag", [] { return EditorVisibilityComponent::CreateDescriptor(); },
         [](VQ::Entity& e) -> VQ::Component* { return e.CreateComponent<EditorVisibilityComponent>(); },
         [](VQ::EntityId id, bool v) { EditorVisibilityRequestBus::Event(id, &EditorVisibilityRequests::SetVisibilityFlag, v); },
         [](VQ::EntityId id, bool r) { EditorVisibilityRequestBus::EventResult(r, id, &EditorVisibilityRequests::GetVisibilityFlag); return r; },
         true},
    };

    // Three requests, one change. For the lock flag, setting false does nothing, setting true logs
    // "dirty 21" and then "lock flag on", and setting true again does nothing.
    TEST(EditorLockVisibility, AChangeOnAnInactiveEntityIsStoredReportedDirtyAndAnnouncedOnce)
    {
        for (const Flag& flag : kFlags)
        {
            SCOPED_TRACE(flag.name);
            // The descriptor is created before the entity and released after the inner scope has
            // destroyed it, so it is there for the component's whole life. The other tests that
            // use the table follow the same pattern.
            VQ::ComponentDescriptor* descriptor = flag.createDescriptor();
            {
                VQ::Entity entity{VQ::EntityId(21)};
                // Connected before the component exists, so an announcement made by Init itself
                // would also land in the log and fail the comparison.
                Listener listener(entity.GetId());
                flag.create(entity);
                EXPECT_EQ(flag.get(entity.GetId(), !flag.initial), !flag.initial) << "nobody answers before Init";
                entity.Init();
                EXPECT_EQ(flag.get(entity.GetId(), !flag.initial), flag.initial);

                flag.set(entity.GetId(), flag.initial);
                flag.set(entity.GetId(), !flag.initial);
                flag.set(entity.GetId(), !flag.initial);
                EXPECT_EQ(listener.m_log, (std::vector<std::string>{"dirty 21", std::string(flag.name) + (flag.initial ? " off" : " on")}));
                EXPECT_EQ(flag.get(entity.GetId(), flag.initial), !flag.initial);

                // With no handler at this id, the fallback comes back unchanged.
                EXPECT_EQ(flag.get(VQ::EntityId(99), flag.initial), flag.initial) << "another entity has no such flag";
                // The flag's component is the only one created, so it is the first in the list.
                EXPECT_FALSE(entity.IsComponentReadyToAdd(entity.GetComponents()[0]->RTTI_GetType())) << "one per entity";
            }
            descriptor->ReleaseDescriptor();
        }
    }

    //! Asks for the entity's flags again while their change is announced, as the entity model's listeners do.
    class AskingListener
        : public EditorEntityLockComponentNotificationBus::Handler
        , public EditorEntityVisibilityNotificationBus::Handler
    {
    public:
        explicit AskingListener(VQ::EntityId id)
            : m_id(id)
        {
            EditorEntityLockComponentNotificationBus::Handler::BusConnect(id);
            EditorEntityVisibilityNotificationBus::Handler::BusConnect(id);
        }
        ~AskingListener() override
        {
            EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
            EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        }
        // Asks from inside the announcement, so the answer shows whether the new value was already
        // stored when listeners were told.
        void OnEntityLockFlagChanged(bool) override { m_seen.push_back(kFlags[0].get(m_id, true)); }
        void OnEntityVisibilityFlagChanged(bool) override { m_seen.push_back(kFlags[1].get(m_id, true)); }
        VQ::EntityId m_id;
        std::vector<bool> m_seen;
    };

    // The setter is still running when the listener sends its own request to the same component.
    // That request has to return, and has to give the new value.
    TEST(EditorLockVisibility, AListenerMayAskForTheFlagWhileItsChangeIsAnnounced)
    {
        for (const Flag& flag : kFlags)
        {
            SCOPED_TRACE(flag.name);
            VQ::ComponentDescriptor* descriptor = flag.createDescriptor();
            {
                VqTest::RecordingToolsApplication host;
                VQ::Entity entity{VQ::EntityId(23)};
                flag.create(entity);
                entity.Init();
                AskingListener listener(entity.GetId());
                // Set on a thread of its own, so that a request bus that locks itself again cannot stop the test.
                auto done = std::make_shared<std::promise<void>>();
                // The promise is shared with the thread, so it stays alive for set_value even if
                // the test gives up and returns first.
                std::future<void> finished = done->get_future();
                // The id and the new value are copied into the thread. The flag can be held by
                // reference because the table lives as long as the program.
                std::thread setter([&flag, id = entity.GetId(), done, value = !flag.initial]() {
                    flag.set(id, value);
                    done->set_value();
                });
                if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
                {
                    // Destroying a thread that is still joinable ends the whole process, and FAIL
                    // returns from the test, so the thread has to be detached before it.
                    setter.detach();
                    FAIL() << "setting the flag never returned";
                }
                // Joining makes sure the setter is finished with the listener before its record is
                // read here.
                setter.join();
                // One element means one announcement, and its value is the new one rather than the
                // one before the change.
                EXPECT_EQ(listener.m_seen, std::vector<bool>{ !flag.initial });
            }
            descriptor->ReleaseDescriptor();
        }
    }

    //! Records what it hears of both flags; the first listener to hear a change sets the flag back.
    class ReversingListener
        : public EditorEntityLockComponentNotificationBus::Handler
        , public EditorEntityVisibilityNotificationBus::Handler
    {
    public:
        // Both listeners refer to the same bool, so only one of them sets the flag back, whichever
        // is told first.
        ReversingListener(VQ::EntityId id, bool& reversed)
            : m_id(id)
            , m_reversed(reversed)
        {
            EditorEntityLockComponentNotificationBus::Handler::BusConnect(id);
            EditorEntityVisibilityNotificationBus::Handler::BusConnect(id);
        }
        ~ReversingListener() override
        {
            EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
            EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        }
        void OnEntityLockFlagChanged(bool locked) override { Heard(kFlags[0], locked); }
        void OnEntityVisibilityFlagChanged(bool visible) override { Heard(kFlags[1], visible); }
        void Heard(const Flag& flag, bool value)
        {
            // Recorded before setting the flag, so that this value stands ahead of the one the
            // reversal brings.
            m_heard.push_back(value);
            if (!m_reversed)
            {
                // Marked before the call, because setting the flag leads to another notification,
                // which would otherwise reverse it once more.
                m_reversed = true;
                flag.set(m_id, !value);
            }
        }
        VQ::EntityId m_id;
        bool& m_reversed;
        std::vector<bool> m_heard;
    };

    // A change made during an announcement has to wait until every listener has heard the current
    // one. For the lock flag, set to true and put back to false, both listeners hear true and then
    // false.
    TEST(EditorLockVisibility, AFlagSetBackWhileItsChangeIsAnnouncedIsHeardLastByEveryListener)
    {
        for (const Flag& flag : kFlags)
        {
            SCOPED_TRACE(flag.name);
            VQ::ComponentDescriptor* descriptor = flag.createDescriptor();
            {
                VqTest::RecordingToolsApplication host;
                VQ::Entity entity{VQ::EntityId(25)};
                flag.create(entity);
                entity.Init();
                bool reversed = false;
                ReversingListener first(entity.GetId(), reversed);
                ReversingListener second(entity.GetId(), reversed);
                flag.set(entity.GetId(), !flag.initial);
                // The reversal is complete by the time the outer set returns. The fallback is the
                // opposite value, so the component itself must have answered.
                EXPECT_EQ(flag.get(entity.GetId(), !flag.initial), flag.initial);
                // Each change heard once, in the order made, by each listener.
                const std::vector<bool> changes{ !flag.initial, flag.initial };
                EXPECT_EQ(first.m_heard, changes);
                // If the reversal were announced in the middle of the first announcement, the
                // listener told second would hear the two values the other way round and end with
                // a value the flag no longer has.
                EXPECT_EQ(second.m_heard, changes);
            }
            descriptor->ReleaseDescriptor();
        }
    }

    //! Forces the flag to its own value whenever it hears another, as two rules of the host that disagree would.
    //! It gives up after a hundred notifications, so that a loop that never ends fails the test instead of hanging it.
    class ForcingListener
        : public EditorEntityLockComponentNotificationBus::Handler
        , public EditorEntityVisibilityNotificationBus::Handler
    {
    public:
        // Nothing is shared between two of these listeners, so each one answers every unwanted
        // value it hears, up to the limit.
        ForcingListener(VQ::EntityId id, bool wanted)
            : m_id(id)
            , m_wanted(wanted)
        {
            EditorEntityLockComponentNotificationBus::Handler::BusConnect(id);
            EditorEntityVisibilityNotificationBus::Handler::BusConnect(id);
        }
        ~ForcingListener() override
        {
            EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
            EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        }
        void OnEntityLockFlagChanged(bool locked) override { Heard(kFlags[0], locked); }
        void OnEntityVisibilityFlagChanged(bool visible) override { Heard(kFlags[1], visible); }
        void Heard(const Flag& flag, bool value)
        {
            m_heard.push_back(value);
            // The size already counts the value just heard, so the hundredth notification is
            // recorded but not answered.
            if (value != m_wanted && m_heard.size() < 100)
            {
                flag.set(m_id, m_wanted);
            }
        }
        VQ::EntityId m_id;
        bool m_wanted;
        std::vector<bool> m_heard;
    };

    // Two listeners that each set the flag back to their own value: the change the second one asks for is applied
    // and announced, the first one's answer to it would only start the round again and is refused with a warning.
    // Every listener heard the flag end where it is.
    TEST(EditorLockVisibility, ListenersThatForceOppositeFlagsEndAfterTwoAnnouncements)
    {
        for (const Flag& flag : kFlags)
        {
            // Both assignments are run because the result must not depend on whether the listener
            // told first agrees with the change or objects to it.
            for (const bool wantedFirst : { true, false })
            {
                SCOPED_TRACE(std::string(flag.name) + (wantedFirst ? ", the first listener wants it on" : ", the first wants it off"));
                VQ::ComponentDescriptor* descriptor = flag.createDescriptor();
                {
                    // Set up before the flag is touched, so that the warning about the refused
                    // change is caught.
                    VqTest::RecordingTrace trace;
                    VqTest::RecordingToolsApplication host;
                    VQ::Entity entity{ VQ::EntityId(29) };
                    flag.create(entity);
                    entity.Init();
                    ForcingListener first(entity.GetId(), wantedFirst);
                    ForcingListener second(entity.GetId(), !wantedFirst);
                    // For the lock flag with the first listener wanting it on: true is announced,
                    // the second listener sets false, and both hear it. The first then asks for
                    // true again and is refused, so the flag stays false.
                    flag.set(entity.GetId(), !flag.initial);

                    // Asked for !initial: the listener that wants initial sets it back, which is heard by both; the
                    // other one's change back to !initial is refused. The flag ends at initial.
                    const std::vector<bool> heard{ !flag.initial, flag.initial };
                    EXPECT_EQ(first.m_heard, heard);
                    EXPECT_EQ(second.m_heard, heard);
                    EXPECT_EQ(flag.get(entity.GetId(), !flag.initial), flag.initial);
                    // One dirty report for the change from outside and one for the accepted
                    // reversal. The refused request stores nothing and adds none.
                    EXPECT_EQ(host.m_log, (std::vector<std::string>{ "dirty 29", "dirty 29" }));
                    EXPECT_EQ(trace.Warnings().size(), 1u) << ::testing::PrintToString(trace.Warnings());

                    // The round is over: the next change from outside is applied and announced as any other.
                    trace.Clear();
                    // Only the first listener is checked again, so only its record is emptied. The
                    // flag is back at its initial value, so the same request runs through the same
                    // two announcements.
                    first.m_heard.clear();
                    flag.set(entity.GetId(), !flag.initial);
                    EXPECT_EQ(first.m_heard, heard);
                }
                descriptor->ReleaseDescriptor();
            }
        }
    }

    //! Destroys the entity when it hears of the change, as a listener that deletes what the user just locked or hid.
    class DestroyingListener
        : public EditorEntityLockComponentNotificationBus::Handler
        , public EditorEntityVisibilityNotificationBus::Handler
    {
    public:
        // Takes the owner's pointer by reference, so resetting it here also leaves the test's own
        // pointer null. The entity has to exist at this point, since its id is read for both
        // connections.
        explicit DestroyingListener(std::unique_ptr<VQ::Entity>& entity)
            : m_entity(entity)
        {
            EditorEntityLockComponentNotificationBus::Handler::BusConnect(entity->GetId());
            EditorEntityVisibilityNotificationBus::Handler::BusConnect(entity->GetId());
        }
        ~DestroyingListener() override
        {
            EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
            EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        }
        void OnEntityLockFlagChanged(bool) override { Heard(); }
        void OnEntityVisibilityFlagChanged(bool) override { Heard(); }
        void Heard()
        {
            // The count belongs to the listener, which outlives the entity, so it can still be
            // read after the reset below.
            ++m_heard;
            m_entity.reset();
        }
        std::unique_ptr<VQ::Entity>& m_entity;
        int m_heard = 0;
    };

    // When the listener returns, the component that is announcing the change no longer exists. The
    // test covers what the setter does from there until it returns.
    TEST(EditorLockVisibility, AListenerMayDestroyTheEntityWhileItsChangeIsAnnounced)
    {
        for (const Flag& flag : kFlags)
        {
            SCOPED_TRACE(flag.name);
            VQ::ComponentDescriptor* descriptor = flag.createDescriptor();
            {
                VqTest::RecordingToolsApplication host;
                auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(27));
                flag.create(*entity);
                entity->Init();
                DestroyingListener listener(entity);
                // The id is written out because the entity is gone after this call and could not
                // be asked for it.
                flag.set(VQ::EntityId(27), !flag.initial);
                EXPECT_EQ(entity, nullptr);
                EXPECT_EQ(listener.m_heard, 1);
                // A component that still answered would give the changed value, so getting the
                // fallback shows that no handler is left at this id.
                EXPECT_EQ(flag.get(VQ::EntityId(27), flag.initial), flag.initial) << "the destroyed flag answers no more";
            }
            descriptor->ReleaseDescriptor();
        }
    }

    // Values equal to the defaults are still written out, so a saved record states both flags. The
    // components belong to no entity here, as saving needs only the object and its reflection.
    TEST(EditorLockVisibility, UnchangedFlagsAreSavedWithTheirInitialValues)
    {
        VQ::SerializeContext serialize;
        // Entity and the common component base are reflected before the two components that build
        // on them.
        VQ::Entity::Reflect(&serialize);
        EditorComponentBase::Reflect(&serialize);
        EditorLockComponent::Reflect(&serialize);
        EditorVisibilityComponent::Reflect(&serialize);
        // A generic lambda, so one body serves both component types. The type id comes from the
        // object itself.
        const auto saved = [&serialize](const auto& component)
        {
            VQStd::vector<VQ::u8> bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            // A fatal assertion returns nothing and cannot be used in a lambda that returns a
            // string. After a failed save the search below still runs on whatever was written.
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &component, component.RTTI_GetType(), &serialize));
            return std::string(bytes.begin(), bytes.end());
        };
        // Looks only for the field and its value, so other parts of the XML can change without
        // breaking the test. The two values match the initial ones in kFlags.
        EXPECT_NE(saved(EditorLockComponent()).find("field=\"Locked\" value=\"false\""), std::string::npos);
        EXPECT_NE(saved(EditorVisibilityComponent()).find("field=\"VisibilityFlag\" value=\"true\""), std::string::npos);
    }
} // namespace
