/*
 * Tests the two editor components that hold other components for an entity without attaching them,
 * one for pending and one for disabled components. Direct and bus calls check how held components
 * are keyed by identifier, who owns them after they are added or removed, and when a change marks
 * the entity dirty. A second fixture adds the reflection needed to load the pending list from
 * JSON, in its map form and its array form. Components that a list refuses or gives back stay with
 * the test, which has to delete them.
 */
#include "RecordingToolsApplication.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/EditorDisabledCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::Components;

    // The plain component that the lists hold. Its class name is also the base of the generated
    // identifier in one test.
    class Held : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(Held, "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0101}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };

    //! A generic wrapper whose wrapped component did not load.
    class EmptyWrapper : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(EmptyWrapper, "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0102}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
        // The load test expects a component of this class to be left out of the pending list,
        // although its class is reflected and its JSON is well formed.
        VQ::Uuid GetUnderlyingComponentType() const override { return VQ::Uuid::CreateString("{68D358CA-89B9-4730-8BA6-E181DEA28FDE}"); }
    };

    // The caller owns the result. A test releases it when a list is to take it over, and keeps the
    // unique_ptr when the list is expected to refuse it.
    std::unique_ptr<Held> Named(const char* identifier)
    {
        auto component = std::make_unique<Held>();
        component->SetSerializedIdentifier(identifier);
        return component;
    }

    class CompositionTest : public ::testing::Test
    {
    protected:
        ~CompositionTest() override
        {
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        // Logs the dirty reports and answers whether an undo is under way, which a test sets
        // through m_undoing.
        VqTest::RecordingToolsApplication m_host;
        std::vector<VQ::ComponentDescriptor*> m_descriptors{EditorPendingCompositionComponent::CreateDescriptor(),
                                                            EditorDisabledCompositionComponent::CreateDescriptor(), Held::CreateDescriptor()};
    };

    TEST_F(CompositionTest, AHeldListKeepsOneComponentPerIdentifierAndGivesBackOnlyThatOne)
    {
        VQ::Entity entity{VQ::EntityId(5)};
        auto* pending = entity.CreateComponent<EditorPendingCompositionComponent>();
        entity.Init();

        // All three start in unique_ptrs, since only one of them will be taken. The second repeats
        // an identifier and the third has none, so both are refused and remain with the test.
        auto first = Named("Held");
        auto sameName = Named("Held");
        auto unnamed = Named("");
        pending->AddPendingComponent(first.get());
        pending->AddPendingComponent(sameName.get());
        pending->AddPendingComponent(unnamed.get());
        // The list accepted this component and owns it now, so the unique_ptr has to let go or it
        // would be deleted twice.
        Held* owned = first.release();

        // The null entry in front shows that the request appends. A call that cleared the vector
        // first would lose it.
        VQStd::vector<VQ::Component*> listed{nullptr};
        EditorPendingCompositionRequestBus::Event(entity.GetId(), &EditorPendingCompositionRequests::GetPendingComponents, listed);
        EXPECT_EQ(listed, (VQStd::vector<VQ::Component*>{nullptr, owned})) << "appends, keeps the first of one identifier";

        EXPECT_TRUE(pending->IsComponentPending(owned));
        // The lookup goes by identifier and then compares the component itself, so sharing the
        // name Held is not enough.
        EXPECT_FALSE(pending->IsComponentPending(sameName.get())) << "the identifier names another component";
        EXPECT_FALSE(pending->IsComponentPending(unnamed.get()));

        pending->RemovePendingComponent(sameName.get());
        EXPECT_TRUE(pending->IsComponentPending(owned)) << "another component of the identifier takes out nothing";
        // Removal hands the component back, which is why it is deleted by hand below.
        pending->RemovePendingComponent(owned);
        EXPECT_FALSE(pending->IsComponentPending(owned));
        delete owned;
        listed.clear();
        pending->GetPendingComponents(listed);
        EXPECT_TRUE(listed.empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(CompositionTest, NullArgumentsAreToldAndChangeNothing)
    {
        // Neither component is on an entity, so the null checks must come before anything that
        // would need one.
        EditorPendingCompositionComponent pending;
        EditorDisabledCompositionComponent disabled;
        pending.AddPendingComponent(nullptr);
        pending.RemovePendingComponent(nullptr);
        EXPECT_FALSE(pending.IsComponentPending(nullptr));
        disabled.AddDisabledComponent(nullptr);
        disabled.RemoveDisabledComponent(nullptr);
        EXPECT_FALSE(disabled.IsComponentDisabled(nullptr));
        // One message per call, in call order. The check messages of the two classes read the
        // same, so that text appears twice.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
                                         "Unable to add a pending component that is nullptr.",
                                         "Unable to remove a pending component that is nullptr.",
                                         "Unable to check a component that is nullptr.",
                                         "Unable to add a disabled component that is nullptr.",
                                         "Unable to remove a disabled component that is nullptr.",
                                         "Unable to check a component that is nullptr.",
                                     }));
    }

    TEST_F(CompositionTest, OnlyPendingChangesDuringAnUndoMarkTheEntityDirty)
    {
        VQ::Entity entity{VQ::EntityId(6)};
        auto* pending = entity.CreateComponent<EditorPendingCompositionComponent>();
        auto* disabled = entity.CreateComponent<EditorDisabledCompositionComponent>();
        entity.Init();
        entity.Activate();
        // Dirty reports need an active entity. Without this check the empty log below could come
        // from a failed activation.
        ASSERT_EQ(entity.GetState(), VQ::Entity::State::Active);

        // Added outside an undo, so neither addition is logged. The raw pointers are kept because
        // both components are taken out again later.
        Held* a = Named("A").release();
        pending->AddPendingComponent(a);
        Held* b = Named("B").release();
        disabled->AddDisabledComponent(b);
        EXPECT_TRUE(m_host.m_log.empty());

        // From here on the additions of C and the removal of A are logged, one entry each, while
        // adding D and removing B on the disabled side add nothing. That leaves two entries of
        // "dirty 6".
        m_host.m_undoing = true;
        pending->AddPendingComponent(Named("C").release());
        EXPECT_EQ(m_host.m_log.size(), 1u);
        auto d = Named("D");
        disabled->AddDisabledComponent(d.release());
        // Carries A's identifier but was never added. Removing it must neither take out A nor log
        // a change, and it stays with its unique_ptr.
        auto probe = Named("A");
        pending->RemovePendingComponent(probe.get());
        EXPECT_EQ(m_host.m_log.size(), 1u) << "another component of A's identifier changes nothing";
        pending->RemovePendingComponent(a);
        EXPECT_EQ(m_host.m_log.size(), 2u);
        disabled->RemoveDisabledComponent(b);
        EXPECT_EQ(m_host.m_log, (std::vector<std::string>{"dirty 6", "dirty 6"}));
        entity.Deactivate();
        // The removals gave A and B back to their owner here.
        delete a;
        delete b;
    }

    TEST_F(CompositionTest, HeldComponentsCarryTheEntityWithoutJoiningIt)
    {
        VQ::Entity entity{VQ::EntityId(8)};
        auto* disabled = entity.CreateComponent<EditorDisabledCompositionComponent>();
        Held* held = Named("Held").release();
        // Added before Init, so the check of the held component's entity covers one that was there
        // before the entity was set up.
        disabled->AddDisabledComponent(held);
        entity.Init();
        EXPECT_EQ(held->GetEntity(), &entity);
        // The one component counted is the disabled list itself. What it holds has the entity
        // pointer but is missing from the entity's own components.
        EXPECT_EQ(entity.GetComponents().size(), 1u);
        // The entity is initialized but never activated, so the disabled list already answers for
        // its names at this stage.
        EXPECT_EQ(entity.CreateComponent<Held>()->GetSerializedIdentifier(), "Held_2") << "a disabled name counts as taken";
    }

    class CompositionJsonTest : public CompositionTest
    {
    protected:
        // The base fixture is complete at this point, so its contexts can be filled. Base classes
        // are reflected before the classes that name them as a base.
        CompositionJsonTest()
        {
            VQ::Component::ReflectComponent(&m_app.Serialize());
            EditorComponentBase::Reflect(&m_app.Serialize());
            m_app.Serialize().Class<Held, EditorComponentBase>()->Version(1);
            m_app.Serialize().Class<EmptyWrapper, EditorComponentBase>()->Version(1);
            EditorPendingCompositionComponent::Reflect(&m_app.Serialize());
            // The same function is called with two contexts: the serialize context learns the
            // class, and the registration context gets the JSON serializer for it.
            EditorPendingCompositionComponent::Reflect(&m_app.Registration());
        }
        ~CompositionJsonTest() override
        {
            // Calling Reflect in removal mode takes the serializer out again. The mode is then
            // switched back, and all this happens before the base fixture and its contexts go.
            m_app.Registration().EnableRemoveReflection();
            EditorPendingCompositionComponent::Reflect(&m_app.Registration());
            m_app.Registration().DisableRemoveReflection();
        }

        VQ::JsonSerializationResult::ResultCode Load(EditorPendingCompositionComponent& pending, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            // An EXPECT rather than an ASSERT, because gtest's fatal checks can be used only in
            // functions that return void.
            EXPECT_FALSE(document.HasParseError()) << json;
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_app.Serialize();
            settings.m_registrationContext = &m_app.Registration();
            return VQ::JsonSerialization::Load(&pending, EditorPendingCompositionComponent::RTTI_Type(), document, settings);
        }

        // Lists the identifiers of the held components in sorted order, so that a comparison does
        // not depend on the order in which the list returns them.
        static std::vector<std::string> Keys(EditorPendingCompositionComponent& pending)
        {
            VQStd::vector<VQ::Component*> components;
            pending.GetPendingComponents(components);
            std::vector<std::string> keys;
            for (VQ::Component* component : components)
            {
                keys.emplace_back(component->GetSerializedIdentifier().c_str());
            }
            std::sort(keys.begin(), keys.end());
            return keys;
        }
    };

    TEST_F(CompositionJsonTest, LoadsTheMapFormTheOlderArrayFormAndLeavesOutEmptyWrappers)
    {
        struct Case
        {
            const char* json;
            std::vector<std::string> keys;
            VQ::ComponentId id;
        };
        // In the map form the key becomes the identifier, and Gone is dropped as an empty wrapper.
        // The array form has no keys, so names are made from the component ids: 7 gives
        // Component_[7]. Two array entries with id 7 make the same name and one is kept, while the
        // null entry is skipped. Where the list's own Id is absent, it stays invalid.
        const Case cases[] = {
            {R"({"Id": 3, "PendingComponents": {"First": {"$type": "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0101}", "Id": 11},
                                               "Gone": {"$type": "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0102}", "Id": 12}}})",
             {"First"}, 3},
            {R"({"PendingComponents": [{"$type": "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0101}", "Id": 7},
                                       {"$type": "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0101}", "Id": 9}]})",
             {"Component_[7]", "Component_[9]"}, VQ::InvalidComponentId},
            {R"({"PendingComponents": [{"$type": "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0101}", "Id": 7},
                                       {"$type": "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0101}", "Id": 7}, null]})",
             {"Component_[7]"}, VQ::InvalidComponentId},
            {R"({"Id": 4})", {}, 4},
        };
        for (const Case& c : cases)
        {
            EditorPendingCompositionComponent pending;
            const auto result = Load(pending, c.json);
            // Results short of a halt are accepted, since some rows leave out fields or contain
            // entries that are skipped.
            EXPECT_NE(result.GetProcessing(), VQ::JsonSerializationResult::Processing::Halted) << c.json;
            EXPECT_EQ(Keys(pending), c.keys) << c.json;
            EXPECT_EQ(pending.GetId(), c.id) << c.json;
        }
    }

    TEST_F(CompositionJsonTest, AnObjectOfAnotherTypeIsNotLoadedAsHeldComponents)
    {
        // The serializer is fetched and called directly, so the test can pass it a type id that
        // does not belong to the object. The general Load picks the serializer by that id.
        VQ::BaseJsonSerializer* serializer = m_app.Registration().GetSerializerForType(EditorPendingCompositionComponent::RTTI_Type());
        ASSERT_NE(serializer, nullptr);
        rapidjson::Document document;
        document.Parse(R"({"Id": 3, "PendingComponents": {"First": {"$type": "{0B7D5E21-6A3C-4F88-9D10-2E4C6F8A0101}", "Id": 11}}})");
        VQ::JsonDeserializerSettings settings;
        settings.m_serializeContext = &m_app.Serialize();
        settings.m_registrationContext = &m_app.Registration();
        // Returns each code unchanged, so the callback does not alter the outcome of the load.
        settings.m_issueCallback = [](VQStd::string_view, VQ::JsonSerializationResult::ResultCode code, VQStd::string_view) { return code; };
        VQ::JsonDeserializerContext context(settings);

        // Stands in for another type's object: what a load writes into it shows.
        EditorPendingCompositionComponent other;
        const VQ::Uuid otherType = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        const auto result = serializer->Load(&other, otherType, document, context);
        // Halting is not enough by itself. The id must still be invalid and the list empty,
        // although the JSON holds valid values for both, so the refusal comes before the first
        // write.
        EXPECT_EQ(result.GetResultCode().GetProcessing(), VQ::JsonSerializationResult::Processing::Halted);
        EXPECT_EQ(other.GetId(), VQ::InvalidComponentId);
        EXPECT_EQ(Keys(other), std::vector<std::string>{});
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{"Unable to deserialize EditorPendingCompositionComponent from JSON because the provided type is "
                                                               + otherType.ToString<std::string>() + "."}));
    }
} // namespace
