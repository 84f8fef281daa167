/*
 * Tests the component that marks an entity as editor-only: how a change of the flag is recorded
 * and announced, when the entity answers requests, and how the flag loads from JSON. The fixture's
 * recorder stands in for the tools application and also listens for flag changes, so undo steps,
 * notices and dirty marks land in one ordered log. Two tests let a listener interfere during the
 * announcement, by destroying the entity or by setting the flag again. Each test creates its own
 * entity or component, and the fixture releases the component descriptor afterwards.
 */
#include "RecordingToolsApplication.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponent.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VqToolsFramework::Components::EditorOnlyEntityComponent;

    //! Writes what the flag change does, in order, as one line per event.
    class Recorder
        : public VqTest::RecordingToolsApplication
        , public EditorOnlyEntityComponentNotificationBus::Handler
    {
    public:
        Recorder() { EditorOnlyEntityComponentNotificationBus::Handler::BusConnect(); }
        ~Recorder() override { EditorOnlyEntityComponentNotificationBus::Handler::BusDisconnect(); }
        // Appends to the same log as the undo and dirty lines, so a test can check their relative
        // order. Entity 12 being switched on is written as "changed 12 on".
        void OnEditorOnlyChanged(VQ::EntityId id, bool isEditorOnly) override
        {
            m_log.push_back("changed " + std::to_string(static_cast<VQ::u64>(id)) + (isEditorOnly ? " on" : " off"));
        }
    };

    class EditorOnlyEntityTest : public ::testing::Test
    {
    protected:
        ~EditorOnlyEntityTest() override { m_descriptor->ReleaseDescriptor(); }

        // The caller picks what is returned when nobody answers. To prove a real answer, pass the
        // opposite of the expected value: Ask(id, false) can only give true if the component
        // itself said so.
        static bool Ask(VQ::EntityId id, bool unanswered)
        {
            bool isEditorOnly = unanswered;
            EditorOnlyEntityComponentRequestBus::EventResult(isEditorOnly, id, &EditorOnlyEntityComponentRequests::IsEditorOnlyEntity);
            return isEditorOnly;
        }

        VQ::ComponentDescriptor* m_descriptor = EditorOnlyEntityComponent::CreateDescriptor();
        Recorder m_recorder;
    };

    TEST_F(EditorOnlyEntityTest, AChangeIsOneUndoStepWithOneNoticeAndTheSameValueIsNoChange)
    {
        // Only initialised, never activated: the component already takes requests after Init.
        VQ::Entity entity{VQ::EntityId(12)};
        entity.CreateComponent<EditorOnlyEntityComponent>();
        entity.Init();

        // The flag starts as false, so this is no change and must not even open an undo step.
        EditorOnlyEntityComponentRequestBus::Event(entity.GetId(), &EditorOnlyEntityComponentRequests::SetIsEditorOnlyEntity, false);
        EXPECT_TRUE(m_recorder.m_log.empty());

        EditorOnlyEntityComponentRequestBus::Event(entity.GetId(), &EditorOnlyEntityComponentRequests::SetIsEditorOnlyEntity, true);
        // The notice goes out inside the undo step, and the entity is marked dirty after its
        // listeners have run but before the step closes.
        EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{"begin Set IsEditorOnly", "changed 12 on", "dirty 12", "end"}));
        EXPECT_TRUE(Ask(entity.GetId(), false));
    }

    TEST_F(EditorOnlyEntityTest, ADeactivatedEntityDoesNotAnswerUntilItIsActiveAgain)
    {
        VQ::Entity entity{VQ::EntityId(13)};
        // Set through the pointer, because the component does not take bus requests before Init.
        entity.CreateComponent<EditorOnlyEntityComponent>()->SetIsEditorOnlyEntity(true);
        EXPECT_TRUE(Ask(entity.GetId(), true)) << "nobody answers before Init either";
        entity.Init();
        EXPECT_TRUE(Ask(entity.GetId(), false));
        entity.Activate();
        EXPECT_TRUE(Ask(entity.GetId(), false));
        entity.Deactivate();
        // The flag is still true inside the component, so false can only be the fallback and shows
        // that nobody answered. The answer after the next activation shows that the value was
        // kept.
        EXPECT_FALSE(Ask(entity.GetId(), false));
        entity.Activate();
        EXPECT_TRUE(Ask(entity.GetId(), false));
        entity.Deactivate();
    }

    //! Deletes the entity when it hears the flag change, as a listener that drops what is now editor-only.
    class EditorOnlyDestroyingListener : public EditorOnlyEntityComponentNotificationBus::Handler
    {
    public:
        explicit EditorOnlyDestroyingListener(std::unique_ptr<VQ::Entity>& entity)
            : m_entity(entity)
        {
            BusConnect();
        }
        ~EditorOnlyDestroyingListener() override { BusDisconnect(); }
        // Runs while the component is still inside its own set call, so the component is destroyed
        // before that call returns. Code after the announcement must not touch its members.
        void OnEditorOnlyChanged(VQ::EntityId, bool) override { m_entity.reset(); }
        // A reference to the test's own pointer, so the reset here is what the test later sees as
        // null.
        std::unique_ptr<VQ::Entity>& m_entity;
    };

    TEST_F(EditorOnlyEntityTest, AListenerMayDestroyTheEntityWhileTheChangeIsAnnounced)
    {
        auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(14));
        entity->CreateComponent<EditorOnlyEntityComponent>();
        entity->Init();
        EditorOnlyDestroyingListener listener(entity);
        EditorOnlyEntityComponentRequestBus::Event(VQ::EntityId(14), &EditorOnlyEntityComponentRequests::SetIsEditorOnlyEntity, true);
        EXPECT_EQ(entity, nullptr);
        // The log has no "dirty 14" line, unlike the ordinary change, which logs "dirty 12"
        // between the notice and the end.
        EXPECT_EQ(m_recorder.m_log, (std::vector<std::string>{"begin Set IsEditorOnly", "changed 14 on", "end"}))
            << "the undo step still closes, and the gone entity is not reported dirty";
    }

    // A listener of a change may change the flag again from inside: every listener hears the newer value last,
    // and the older one, still being told, reaches nobody after it.
    TEST_F(EditorOnlyEntityTest, AFlagSetByAListenerOfItsChangeIsTheLastEveryoneHears)
    {
        struct Listener : EditorOnlyEntityComponentNotificationBus::Handler
        {
            explicit Listener(std::function<void(bool)> heard)
                : m_heard(std::move(heard))
            {
                BusConnect();
            }
            ~Listener() override { BusDisconnect(); }
            void OnEditorOnlyChanged(VQ::EntityId, bool isEditorOnly) override { m_heard(isEditorOnly); }
            std::function<void(bool)> m_heard;
        };
        VQ::Entity entity{ VQ::EntityId(15) };
        EditorOnlyEntityComponent* component = entity.CreateComponent<EditorOnlyEntityComponent>();
        entity.Init();
        // Listeners on both sides of the one that changes it, whichever order the bus tells them in.
        std::vector<bool> heard[2];
        Listener before([&](bool value) { heard[0].push_back(value); });
        bool acted = false;
        Listener acting(
            [&](bool)
            {
                // The exchange sets acted before the nested call is made, so the notice which that
                // call triggers finds it true and does not set the flag again.
                if (!std::exchange(acted, true))
                {
                    // Changes the flag to false while true is still being announced, which starts
                    // a second announcement inside the first.
                    component->SetIsEditorOnlyEntity(false);
                }
            });
        Listener after([&](bool value) { heard[1].push_back(value); });

        // A listener told before the acting one hears true and then false; one told after it hears
        // only false, because the outer announcement must stop once it is outdated.
        component->SetIsEditorOnlyEntity(true);
        ASSERT_TRUE(acted);
        EXPECT_FALSE(component->IsEditorOnlyEntity());
        for (const std::vector<bool>& values : heard)
        {
            ASSERT_FALSE(values.empty());
            EXPECT_FALSE(values.back());
            // Exactly one false: the newer value must reach each listener, and must not be
            // repeated when the outer announcement resumes.
            EXPECT_EQ(std::count(values.begin(), values.end(), false), 1);
        }
    }

    TEST_F(EditorOnlyEntityTest, LoadsTheFlagAndDefaultsToFalse)
    {
        VqTest::ReflectionApplicationStub app;
        // The base classes are reflected before the component, so that the load below finds the
        // whole type in the serialize context.
        VQ::Component::ReflectComponent(&app.Serialize());
        Components::EditorComponentBase::Reflect(&app.Serialize());
        EditorOnlyEntityComponent::Reflect(&app.Serialize());
        // The second document leaves the flag out, so false has to come from the component's
        // default.
        for (const auto& [json, expected] : {std::pair{R"({"IsEditorOnly": true})", true}, std::pair{R"({"Id": 5})", false}})
        {
            rapidjson::Document document;
            document.Parse(json);
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &app.Serialize();
            settings.m_registrationContext = &app.Registration();
            // A fresh component for each document, so the true loaded first cannot leak into the
            // default case.
            EditorOnlyEntityComponent component;
            VQ::JsonSerialization::Load(&component, EditorOnlyEntityComponent::RTTI_Type(), document, settings);
            EXPECT_EQ(component.IsEditorOnlyEntity(), expected) << json;
        }
    }
} // namespace
