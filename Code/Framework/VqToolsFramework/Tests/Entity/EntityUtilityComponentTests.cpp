// The script toolbox over a stand-in application that finds the test's own
// entities: type lookup by id text and by name, adding and finding
// components, loading JSON from scripts (bad text included), default JSON and
// the component class search.

#include <VqToolsFramework/Entity/EntityUtilityComponent.h>

#include <VqFramework/Entity/EntityContextBus.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceAssetHandler.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::EntityUtilityBus;
    using VqToolsFramework::EntityUtilityComponent;

    // A small component whose type id, class name, field names and default values are all repeated
    // in the expectations below, so changing one of them means changing the tests too.
    class GaugeComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(GaugeComponent, "{3C1F5A20-7D4B-4E8A-9B61-2F0E8C5D7A13}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context)
        {
            // The cast gives null for any other kind of context, and then nothing is registered.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                // The texts "Level" and "Label" are the keys that the JSON tests use; the member
                // names play no part there.
                serialize->Class<GaugeComponent, VQ::Component>()->Field("Level", &GaugeComponent::m_level)->Field("Label", &GaugeComponent::m_label);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        int m_level = 7;
        VQStd::string m_label = "gauge";
    };

    // Must stay equal to the id in VQ_COMPONENT above, as it serves both as input for the type
    // lookup and as expected output of the search.
    constexpr const char* GaugeId = "{3C1F5A20-7D4B-4E8A-9B61-2F0E8C5D7A13}";

    // The utility is not activated here: most tests call it directly, and those that go through
    // its bus activate it themselves.
    class EntityUtilityComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::Entity::Reflect(&m_app.Serialize());
            GaugeComponent::Reflect(&m_app.Serialize());
            // Knows a single entity: id 41 gives m_entity and any other id, such as the 99 used
            // below, gives null.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return id == m_entity.GetId() ? &m_entity : nullptr; };
        }
        ~EntityUtilityComponentTest() override { m_descriptor->ReleaseDescriptor(); }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQ::ComponentDescriptor* m_descriptor = GaugeComponent::CreateDescriptor();
        // Never initialised or activated in these tests, so components can be added to it at any
        // moment.
        VQ::Entity m_entity{ VQ::EntityId(41), "Probe" };
        EntityUtilityComponent m_utility;
    };

    TEST_F(EntityUtilityComponentTest, EveryFormOfAnIdAndAnyCaseOfTheNameFindTheSameComponent)
    {
        // Seven spellings of one type: the id with braces and dashes, as bare digits, with 0x
        // prefixes, and in lower case with further characters after the closing brace, then the
        // class name in three casings.
        const char* names[] = { GaugeId, "3C1F5A207D4B4E8A9B612F0E8C5D7A13", "0x3C1F5A20-0x7D4B-4E8A-9B61-2F0E8C5D7A13",
            "{3c1f5a20-7d4b-4e8a-9b61-2f0e8c5d7a13}FFFF", "GaugeComponent", "gaugecomponent", "GAUGECOMPONENT" };
        // This call adds the component. The loop then starts with the same text again, so it also
        // covers finding the component by the spelling that created it.
        const VQ::ComponentId first = m_utility.GetOrAddComponentByTypeName(m_entity.GetId(), names[0]);
        ASSERT_NE(first, 0u);
        for (const char* name : names)
        {
            EXPECT_EQ(VQ::ComponentId(m_utility.GetOrAddComponentByTypeName(m_entity.GetId(), name)), first) << name;
        }
        // Eight calls were made in all, one before the loop and seven in it, and they must leave a
        // single component.
        EXPECT_EQ(m_entity.GetComponents().size(), 1u) << "the component is added once";
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(EntityUtilityComponentTest, UnknownTypesAndEntitiesGiveComponentIdZeroWithAnError)
    {
        struct Case
        {
            VQ::EntityId m_entity;
            const char* m_type;
            std::string m_error;
        };
        // The rows fail at different stages: an unknown name and an empty text match no type,
        // entity 99 does not exist although its type does, and the last id is well formed but has
        // no class, so it is refused only when the component is looked for. The empty text leaves
        // two spaces in a row in its message.
        const Case cases[] = {
            { VQ::EntityId(41), "NoSuchComponent",
                "EntityUtilityComponent: Provided type NoSuchComponent is either an invalid TypeId or does not match any class names" },
            { VQ::EntityId(41), "", "EntityUtilityComponent: Provided type  is either an invalid TypeId or does not match any class names" },
            { VQ::EntityId(99), "GaugeComponent", "EntityUtilityComponent: Invalid entityId [99]" },
            { VQ::EntityId(41), "{00000000-0000-0000-0000-00000000ABCD}",
                "EntityUtilityComponent: Failed to find component ({00000000-0000-0000-0000-00000000ABCD}) on entity [41] (Probe)" },
        };
        for (const Case& c : cases)
        {
            // Clearing in each round makes the count of one error belong to this case alone.
            m_trace.Clear();
            EXPECT_EQ(VQ::ComponentId(m_utility.GetOrAddComponentByTypeName(c.m_entity, c.m_type)), 0u) << c.m_type;
            // An assertion that stops the test, because the next line reads the first error.
            ASSERT_EQ(m_trace.Errors().size(), 1u) << c.m_type;
            EXPECT_EQ(m_trace.Errors()[0], c.m_error);
        }
        // Checked after all cases, so a failed request must not leave a half-added component
        // behind either.
        EXPECT_TRUE(m_entity.GetComponents().empty());
    }

    TEST_F(EntityUtilityComponentTest, JsonFromScriptsUpdatesTheComponentAndBadTextIsRefusedWithoutHarm)
    {
        auto* gauge = m_entity.CreateComponent<GaugeComponent>();
        EXPECT_TRUE(m_utility.UpdateComponentForEntity(m_entity.GetId(), gauge->GetId(), R"({"Level": 3, "Label": "new"})"));
        EXPECT_EQ(gauge->m_level, 3);
        EXPECT_EQ(gauge->m_label, "new");

        // The text opens with a UTF-8 byte order mark, which must be accepted. Label is left out
        // and has to keep "new", as the loop below confirms.
        EXPECT_TRUE(m_utility.UpdateComponentForEntity(m_entity.GetId(), gauge->GetId(), "\xEF\xBB\xBF{\"Level\": 4, \"Unknown\": 1}"))
            << "a field the component lacks is at most a warning";
        EXPECT_EQ(gauge->m_level, 4);

        // Covers empty and cut-off text, a missing value, roots that are not objects, a string
        // where a number belongs, bytes that are not valid UTF-8, and null.
        const char* badTexts[] = { "", "{", "{\"Level\": }", "[1, 2]", "\"text\"", "{\"Level\": \"high\"}", "\xFF\xFE", "null" };
        for (const char* text : badTexts)
        {
            // The return value is left unchecked: what counts is that the component stays as it
            // was. All texts hit the same component in turn, so harm done by one would show at
            // once.
            m_utility.UpdateComponentForEntity(m_entity.GetId(), gauge->GetId(), text);
            EXPECT_EQ(gauge->m_level, 4) << text;
            EXPECT_EQ(gauge->m_label, "new") << text;
        }

        m_trace.Clear();
        // Both ids are bad, yet only the component id may be reported, which shows that it is
        // checked before the entity.
        EXPECT_FALSE(m_utility.UpdateComponentForEntity(VQ::EntityId(99), VqFramework::BehaviorComponentId(0), "{}"));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "EntityUtilityComponent: Invalid componentId passed to UpdateComponentForEntity" })
            << "the entity is not looked up";
        m_trace.Clear();
        // The offset gives an id that is not zero and so passes the first check, but belongs to no
        // component of this entity.
        EXPECT_FALSE(m_utility.UpdateComponentForEntity(m_entity.GetId(), VqFramework::BehaviorComponentId(gauge->GetId() + 1000), "{}"));
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // Only a part of the message is compared, because the component's id is not chosen by the
        // test.
        EXPECT_NE(m_trace.Errors()[0].find("Failed to find component ("), std::string::npos);
    }

    TEST_F(EntityUtilityComponentTest, DefaultJsonWritesEveryFieldAndUnknownTypesGiveNothing)
    {
        // Both values equal the member initialisers, so fields at their defaults must be written
        // out and not skipped. The temporary string lives until the end of the statement, long
        // enough for the copy.
        const std::string json = m_utility.GetComponentDefaultJson("GaugeComponent").c_str();
        EXPECT_NE(json.find("\"Level\": 7"), std::string::npos) << json;
        EXPECT_NE(json.find("\"Label\": \"gauge\""), std::string::npos) << json;
        EXPECT_EQ(m_utility.GetComponentDefaultJson("NoSuchComponent"), "");
        // Drops the error left by the unknown name, so that the comparison below sees one call
        // only.
        m_trace.Clear();
        // A well-formed id passes the type lookup without a class and fails one step later, at the
        // class data, hence a different message from the one for an unknown name. The id appears
        // twice in it.
        EXPECT_EQ(m_utility.GetComponentDefaultJson("{00000000-0000-0000-0000-00000000ABCD}"), "");
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
            "EntityUtilityComponent: Failed to find ClassData for typeId {00000000-0000-0000-0000-00000000ABCD} ({00000000-0000-0000-0000-00000000ABCD})" });
    }

    TEST_F(EntityUtilityComponentTest, TheSearchMatchesWholeNamesIgnoringCaseAndReadsTheClassesOnce)
    {
        // SetUp reflected Entity as well, but it is not a component and must not be listed.
        const auto all = m_utility.FindMatchingComponents("*");
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].m_typeInfo, std::string(GaugeId) + " GaugeComponent");
        EXPECT_EQ(all[0].m_baseClasses, VQStd::vector<VQStd::string>{ "Component" });

        struct Case
        {
            const char* m_pattern;
            std::size_t m_matches;
        };
        // A star stands for any run of characters and a question mark for exactly one. "gauge"
        // fails because the pattern must cover the whole name, and "Gauge?" because it allows only
        // six characters. The empty pattern matches nothing.
        const Case cases[] = { { "", 0 }, { "*AUGE*", 1 }, { "gauge", 0 }, { "?augeComponent", 1 }, { "Gauge?", 0 }, { "*Missing*", 0 } };
        for (const Case& c : cases)
        {
            EXPECT_EQ(m_utility.FindMatchingComponents(c.m_pattern).size(), c.m_matches) << c.m_pattern;
        }

        // Adds a second component class after m_utility has already searched. That object keeps
        // the list from its first search and still finds one, while the new object in the last
        // line reads the classes afresh and finds two.
        EntityUtilityComponent::Reflect(&m_app.Serialize());
        EXPECT_EQ(m_utility.FindMatchingComponents("*").size(), 1u) << "classes reflected later are not found";
        EXPECT_EQ(EntityUtilityComponent().FindMatchingComponents("*").size(), 2u);
    }

    //! The utility's entity context keeps what it creates in a root slice, which needs the asset manager.
    class EntityUtilityCreationTest : public EntityUtilityComponentTest
    {
    protected:
        // The slice classes are reflected first, then the asset manager is created, because
        // Instance() can only be used after Create. The handler comes last, as it needs both.
        void SetUp() override
        {
            EntityUtilityComponentTest::SetUp();
            VQ::SerializeContext* context = &m_app.Serialize();
            VQ::DataPatch::Reflect(context);
            VQ::SliceComponent::Reflect(context);
            VQ::SliceMetadataInfoComponent::Reflect(context);
            VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
            m_sliceHandler = std::make_unique<VQ::SliceAssetHandler>(context);
            VQ::Data::AssetManager::Instance().RegisterHandler(m_sliceHandler.get(), VQ::SliceAsset::RTTI_Type());
        }

        // The utility is deactivated while the asset manager still exists, since its root slice
        // depends on it. The handler is then unregistered before the manager goes, and is freed
        // later with the fixture. A test may have deactivated the utility already; doing so twice
        // is allowed.
        void TearDown() override
        {
            m_utility.Deactivate();
            VQ::Data::AssetManager::Instance().UnregisterHandler(m_sliceHandler.get());
            VQ::Data::AssetManager::Destroy();
        }

        // Owned by the fixture; the manager is handed only a raw pointer, so this object must live
        // until it is unregistered.
        std::unique_ptr<VQ::SliceAssetHandler> m_sliceHandler;
    };

    // Runs on the plain fixture, which creates no asset manager, so the utility's context cannot
    // get its root slice.
    TEST_F(EntityUtilityComponentTest, WithoutARootSliceNoEntityIsCreatedAndTheFailureIsReported)
    {
        m_utility.Activate();
        // Starts out invalid and would stay so if nobody answered the bus; the error checked below
        // proves that the call did arrive.
        VQ::EntityId created;
        EntityUtilityBus::BroadcastResult(created, &VqToolsFramework::EntityUtilityTraits::CreateEditorReadyEntity, VQStd::string("Made"));
        EXPECT_FALSE(created.IsValid());
        // A single copy is searched, so both iterators belong to the same vector. Other errors may
        // be reported too, which is why the message is searched for and not compared with the
        // whole list.
        const std::vector<std::string> errors = m_trace.Errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(), "EditorEntityUtility: Failed to create new entity Made"), errors.end()) << errors.size();
        m_utility.Deactivate();
    }

    TEST_F(EntityUtilityCreationTest, CreatedEntitiesAreInitialisedAndResetDestroysThem)
    {
        m_utility.Activate();
        VQ::EntityId created;
        EntityUtilityBus::BroadcastResult(created, &VqToolsFramework::EntityUtilityTraits::CreateEditorReadyEntity, VQStd::string("Made"));
        EXPECT_TRUE(created.IsValid());
        VqFramework::EntityContextId owner;
        // The question is addressed to the entity's own id, so an answer shows that the entity is
        // attached to a context.
        VqFramework::EntityIdContextQueryBus::EventResult(owner, created, &VqFramework::EntityIdContextQueries::GetOwningContextId);
        EXPECT_EQ(owner, EntityUtilityComponent::UtilityEntityContextId);
        m_utility.ResetEntityContext();
        // Must be emptied first: when nobody answers, the result is left untouched, and the old
        // owner would look like an answer.
        owner = VqFramework::EntityContextId();
        VqFramework::EntityIdContextQueryBus::EventResult(owner, created, &VqFramework::EntityIdContextQueries::GetOwningContextId);
        EXPECT_TRUE(owner.IsNull()) << "the reset destroyed it";
        // A second reset, with nothing left to destroy, must be harmless.
        m_utility.ResetEntityContext();
        m_utility.Deactivate();
        VQ::EntityId afterwards;
        EntityUtilityBus::BroadcastResult(afterwards, &VqToolsFramework::EntityUtilityTraits::CreateEditorReadyEntity, VQStd::string("Late"));
        EXPECT_FALSE(afterwards.IsValid()) << "nobody answers once deactivated";
    }

    TEST_F(EntityUtilityCreationTest, ActivationsInEveryOrderKeepTheEntitiesMadeWhileActive)
    {
        struct Case
        {
            const char* m_name;
            std::vector<const char*> m_between; // calls after the entity is made
            bool m_kept;
        };
        // Repeated activation must not start a new context, so the entity stays. One deactivation
        // is enough to lose it, and activating again does not bring it back.
        const Case cases[] = {
            { "activate again", { "activate" }, true },
            { "activate three times", { "activate", "activate" }, true },
            { "deactivate", { "deactivate" }, false },
            { "deactivate twice, activate", { "deactivate", "deactivate", "activate" }, false },
        };
        // Each call starts from an empty owner, so a null result means that nobody answers for
        // this id any more.
        const auto ownerOf = [](VQ::EntityId id)
        {
            VqFramework::EntityContextId owner;
            VqFramework::EntityIdContextQueryBus::EventResult(owner, id, &VqFramework::EntityIdContextQueries::GetOwningContextId);
            return owner;
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // From the second round on, this follows the deactivation that ended the round before.
            m_utility.Deactivate(); // a deactivation without an activation is harmless
            m_utility.Activate();
            VQ::EntityId made;
            EntityUtilityBus::BroadcastResult(made, &VqToolsFramework::EntityUtilityTraits::CreateEditorReadyEntity, VQStd::string("Made"));
            ASSERT_TRUE(made.IsValid());
            for (const char* call : c.m_between)
            {
                // Any text other than "activate" deactivates, so a misspelt entry in the table
                // would go unnoticed.
                std::string(call) == "activate" ? m_utility.Activate() : m_utility.Deactivate();
            }
            EXPECT_EQ(ownerOf(made) == EntityUtilityComponent::UtilityEntityContextId, c.m_kept);

            // Needed for the case that ends deactivated; for the others it is one more activation,
            // which must not disturb them.
            m_utility.Activate();
            VQ::EntityId later;
            EntityUtilityBus::BroadcastResult(later, &VqToolsFramework::EntityUtilityTraits::CreateEditorReadyEntity, VQStd::string("Later"));
            EXPECT_EQ(ownerOf(later), EntityUtilityComponent::UtilityEntityContextId) << "the component still makes entities";
            m_utility.ResetEntityContext();
            // Holds in each case: the entity is either destroyed by this reset or was already
            // gone.
            EXPECT_TRUE(ownerOf(made).IsNull());
            EXPECT_TRUE(ownerOf(later).IsNull()) << "the reset destroys what the component made";
            m_utility.Deactivate();
        }
    }
} // namespace
