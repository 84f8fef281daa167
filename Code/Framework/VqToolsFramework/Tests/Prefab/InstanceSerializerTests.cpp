/*
 * Checks that a prefab instance survives the trip to a JSON document and back, along with its
 * entity ids and references. Storing turns ids into alias paths relative to the instance that
 * holds them; loading turns the paths into ids again, hashed from the absolute alias path or
 * random. Many tests build or parse a PrefabDom, pass it through PrefabDomUtils, and look at the
 * live instance, the document and the messages caught in m_trace. Others cover the sorting of
 * patches by member, the serializer called directly with a foreign type id, and the ids of shared
 * instances, which are traced through a registered path mapper.
 */
#include "PrefabSerializationFixture.h"

#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceSerializer.h>
#include <VqToolsFramework/Prefab/PrefabDomPatchAnalysis.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Spawnable/EntityIdPathMapperInterface.h>

#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/JsonSerializer.h>

#include <rapidjson/pointer.h>

#include <limits>
#include <map>

namespace
{
    using namespace VqToolsFramework::Prefab;
    using VqTest::WriteJson;

    class InstanceSerializerTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        //! A root instance with entities A and B (B refers to A) and a nested
        //! instance N whose entity C refers to A in the enclosing instance.
        std::unique_ptr<Instance> MakeHierarchy()
        {
            auto root = std::make_unique<Instance>();
            auto a = MakeEntity("A", VQ::EntityId(), 1);
            // Read before the pointer is moved into the instance; B and C both take this id as
            // their target.
            const VQ::EntityId aId = a->GetId();
            root->AddEntity(std::move(a), "Entity_A");
            root->AddEntity(MakeEntity("B", aId, 2), "Entity_B");
            // The nested instance gets root as its parent from the start, and C's target lies
            // outside it, so storing C has to climb: its reference becomes "../Entity_A".
            auto nested = std::make_unique<Instance>(InstanceOptionalReference(*root), "Instance_N");
            nested->AddEntity(MakeEntity("C", aId, 3), "Entity_C");
            root->AddInstance(std::move(nested));
            return root;
        }

        static const rapidjson::Value* At(const PrefabDom& dom, const char* pointer) { return rapidjson::Pointer(pointer).Get(dom); }
        // A missing member and one that is not a string both give "<missing>", which keeps them
        // apart from a stored empty string such as A's unset target.
        static std::string TextAt(const PrefabDom& dom, const char* pointer)
        {
            const rapidjson::Value* value = At(dom, pointer);
            return value && value->IsString() ? value->GetString() : std::string("<missing>");
        }

        // Works out the id a hashed load should give: the instance's absolute alias path, extended
        // by relativePath and hashed with HashedSeed. Under a root with the alias "Root",
        // "Entity_A" hashes "Root/Entity_A"; a path such as "Instance_N/Entity_C" reaches into a
        // nested instance.
        static VQ::EntityId HashedId(const Instance& instance, const char* relativePath)
        {
            VQ::IO::Path path = instance.GetAbsoluteInstanceAliasPath();
            path /= relativePath;
            return InstanceEntityIdMapper::GenerateEntityIdForAliasPath(path.Native(), InstanceEntityIdMapper::HashedSeed);
        }
    };

    TEST_F(InstanceSerializerTest, EntityIdsBecomeAliasPathsAndComeBackHashedFromThem)
    {
        PrefabDom dom;
        {
            // The hierarchy is destroyed at the end of this scope, so none of its entities is
            // alive when the document is loaded.
            std::unique_ptr<Instance> root = MakeHierarchy();
            ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(*root, dom));
        }
        // An entity's own id is written as its plain alias, and a reference as the path from the
        // instance that holds the referring entity. A has no target, which gives an empty string
        // and not a missing member.
        EXPECT_EQ(TextAt(dom, "/Entities/Entity_B/Id"), "Entity_B");
        EXPECT_EQ(TextAt(dom, "/Entities/Entity_B/Components/Reference/Target"), "Entity_A");
        EXPECT_EQ(TextAt(dom, "/Entities/Entity_A/Components/Reference/Target"), "");
        EXPECT_EQ(TextAt(dom, "/Instances/Instance_N/ContainerEntity/Id"), "ContainerEntity");
        EXPECT_EQ(TextAt(dom, "/Instances/Instance_N/Entities/Entity_C/Components/Reference/Target"), "../Entity_A");

        Instance loaded;
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom));
        const VQ::EntityId aId = loaded.GetEntityId("Entity_A");
        EXPECT_EQ(aId, HashedId(loaded, "Entity_A"));
        EXPECT_EQ(loaded.GetContainerEntityId(), HashedId(loaded, "ContainerEntity"));
        // B's target has to be the id A has in the loaded instance, since the path "Entity_A" is
        // resolved against the instance being loaded.
        EXPECT_EQ(ReferenceOf(loaded.GetEntity("Entity_B")->get())->m_target, aId);
        EXPECT_EQ(ReferenceOf(loaded.GetEntity("Entity_B")->get())->m_value, 2);
        InstanceOptionalReference nested = loaded.FindNestedInstance("Instance_N");
        ASSERT_TRUE(nested.has_value());
        EXPECT_EQ(nested->get().GetEntityId("Entity_C"), HashedId(loaded, "Instance_N/Entity_C"));
        EXPECT_EQ(ReferenceOf(nested->get().GetEntity("Entity_C")->get())->m_target, aId);

        // Storing what was loaded gives the same document back.
        PrefabDom again;
        // The ids written here are the hashed ones of the loaded copy, yet they reduce to the same
        // alias paths, so the whole documents can be compared.
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(loaded, again));
        EXPECT_EQ(again, dom) << WriteJson(again) << "\n" << WriteJson(dom);
    }

    TEST_F(InstanceSerializerTest, HashedLoadsRepeatTheirIdsAndRandomLoadsDoNot)
    {
        PrefabDom dom;
        {
            std::unique_ptr<Instance> root = MakeHierarchy();
            ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(*root, dom));
        }
        // The ids hash the whole alias path, so both loads use roots of one alias.
        VQ::EntityId hashedId;
        {
            // Each hashed load has a scope of its own: both copies get the same ids, so the first
            // is gone before the second is loaded.
            Instance first(InstanceAlias("Root"));
            ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(first, dom));
            hashedId = first.GetEntityId("Entity_A");
        }
        {
            Instance second(InstanceAlias("Root"));
            ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(second, dom));
            EXPECT_EQ(second.GetEntityId("Entity_A"), hashedId);
        }
        // Random ids let two live copies of one document exist side by side.
        Instance randomA(InstanceAlias("Root"));
        Instance randomB(InstanceAlias("Root"));
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(randomA, dom, PrefabDomUtils::LoadFlags::RandomEntityIds));
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(randomB, dom, PrefabDomUtils::LoadFlags::RandomEntityIds));
        // A random id has to be used consistently within one load: B beside A and C in the nested
        // instance both refer to the id A was given there.
        for (Instance* instance : { &randomA, &randomB })
        {
            const VQ::EntityId aId = instance->GetEntityId("Entity_A");
            EXPECT_TRUE(aId.IsValid());
            EXPECT_NE(aId, hashedId);
            EXPECT_EQ(ReferenceOf(instance->GetEntity("Entity_B")->get())->m_target, aId);
            EXPECT_EQ(ReferenceOf(instance->FindNestedInstance("Instance_N")->get().GetEntity("Entity_C")->get())->m_target, aId);
        }
        EXPECT_NE(randomA.GetEntityId("Entity_A"), randomB.GetEntityId("Entity_A"));
    }

    TEST_F(InstanceSerializerTest, StoreFlagsDecideOnDefaultsAndLinkIds)
    {
        using PrefabDomUtils::StoreFlags;
        // One row of the table: the flags and link id to store with, then whether empty Entities
        // and Instances members and the LinkId member should appear.
        struct Case
        {
            StoreFlags flags;
            LinkId linkId;
            bool emptyMembers;
            bool linkIdWritten;
        };
        // OmitDefaults drops the empty members, and the link id too when it is InvalidLinkId, the
        // value a load gives when none is stored. With None an InvalidLinkId is still written.
        // OmitLinkIds drops even a valid 7, with or without OmitDefaults.
        const Case cases[] = {
            { StoreFlags::None, 7, true, true },
            { StoreFlags::None, InvalidLinkId, true, true },
            { StoreFlags::OmitLinkIds, 7, true, false },
            { StoreFlags::OmitDefaults, 7, false, true },
            { StoreFlags::OmitDefaults, InvalidLinkId, false, false },
            { StoreFlags::OmitDefaults | StoreFlags::OmitLinkIds, 7, false, false },
        };
        for (const Case& c : cases)
        {
            Instance instance;
            instance.SetLinkId(c.linkId);
            PrefabDom dom;
            ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(instance, dom, c.flags));
            SCOPED_TRACE(WriteJson(dom));
            // The container entity is written under each combination of flags in the table, even
            // though the instance has no other entities.
            EXPECT_TRUE(dom.HasMember("ContainerEntity"));
            for (const char* member : { "Entities", "Instances" })
            {
                EXPECT_EQ(dom.HasMember(member), c.emptyMembers) << member;
                if (c.emptyMembers)
                {
                    EXPECT_TRUE(dom[member].IsObject() && dom[member].ObjectEmpty()) << member;
                }
            }
            EXPECT_EQ(dom.HasMember("LinkId"), c.linkIdWritten);
            if (c.linkIdWritten)
            {
                EXPECT_EQ(dom["LinkId"].GetUint64(), c.linkId);
            }
            Instance loaded;
            ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom));
            // A link id left out of the document loads as InvalidLinkId, so for the rows that omit
            // 7 the value does not survive the round trip.
            EXPECT_EQ(loaded.GetLinkId(), c.linkIdWritten ? c.linkId : InvalidLinkId);
        }
    }

    TEST_F(InstanceSerializerTest, CachedInstancesReloadOnlyTheMembersThatChanged)
    {
        PrefabDom dom;
        {
            std::unique_ptr<Instance> root = MakeHierarchy();
            ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(*root, dom));
        }
        Instance loaded;
        // Caching is turned on before the first load and SelectiveLoading is passed to each load,
        // so later loads can be compared with what the instance already holds.
        loaded.EnableDomCaching(true);
        const auto flags = PrefabDomUtils::LoadFlags::SelectiveLoading;
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom, flags));
        // These addresses are the baseline: after a later load, an equal address shows that the
        // object was kept and not rebuilt.
        const VQ::Entity* a = &loaded.GetEntity("Entity_A")->get();
        const VQ::Entity* b = &loaded.GetEntity("Entity_B")->get();
        const VQ::Entity* container = &loaded.GetContainerEntity()->get();
        const Instance* nested = &loaded.FindNestedInstance("Instance_N")->get();

        // The same document again: nothing is rebuilt.
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom, flags));
        EXPECT_EQ(&loaded.GetEntity("Entity_A")->get(), a);
        EXPECT_EQ(&loaded.GetEntity("Entity_B")->get(), b);

        PrefabDom edited;
        edited.CopyFrom(dom, edited.GetAllocator());
        rapidjson::Pointer("/Entities/Entity_B/Name").Set(edited, "Renamed");
        // Entity_D starts as a copy of Entity_A, so its Id still reads "Entity_A" until the next
        // line rewrites it to match the new member name.
        rapidjson::Pointer("/Entities/Entity_D").Set(edited, rapidjson::Value(dom["Entities"]["Entity_A"], edited.GetAllocator()));
        rapidjson::Pointer("/Entities/Entity_D/Id").Set(edited, "Entity_D");
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, edited, flags));
        // The edits touch B and D, so A, the container and the nested instance have to keep their
        // addresses. B is checked by its new name alone, which leaves open whether it was rebuilt
        // or changed in place.
        EXPECT_EQ(&loaded.GetEntity("Entity_A")->get(), a);
        EXPECT_EQ(&loaded.GetContainerEntity()->get(), container);
        EXPECT_EQ(&loaded.FindNestedInstance("Instance_N")->get(), nested);
        EXPECT_EQ(loaded.GetEntity("Entity_B")->get().GetName(), "Renamed");
        ASSERT_TRUE(loaded.GetEntity("Entity_D").has_value());
        EXPECT_EQ(loaded.GetEntityId("Entity_D"), HashedId(loaded, "Entity_D"));

        // Dropping an entity from the document removes it from the instance.
        rapidjson::Pointer("/Entities/Entity_D").Erase(edited);
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, edited, flags));
        EXPECT_FALSE(loaded.GetEntity("Entity_D").has_value());
        EXPECT_EQ(&loaded.GetEntity("Entity_A")->get(), a);
    }

    TEST_F(InstanceSerializerTest, PatchesAreSortedByTheMemberTheyReach)
    {
        const PrefabDom patch = VqTest::ParsePrefabDom(R"([
            {"op":"replace","path":"/Entities/E1/Name","value":"x"},
            {"op":"add","path":"/Entities/E2","value":{}},
            {"op":"remove","path":"/Entities/E3"},
            {"op":"add","path":"/Instances/I1","value":{}},
            {"op":"remove","path":"/Instances/I2"},
            {"op":"replace","path":"/Instances/I3/Entities/E/Name","value":"y"},
            {"op":"replace","path":"/ContainerEntity/Name","value":"z"},
            {"op":"replace","path":"/LinkId","value":3},
            {"op":"replace","path":"/Elsewhere","value":3}
        ])");
        m_trace.Clear();
        const PrefabDomUtils::PatchesMetadata metadata = PrefabDomUtils::IdentifyModifiedInstanceMembers(patch);
        using Set = VQStd::unordered_set<VQStd::string>;
        // Entities and instances are sorted differently. An added entity (E2) counts as changed,
        // like the rename inside E1, while an added instance (I1) gets a set of its own, apart
        // from I3, which was changed inside. The "/LinkId" patch enters none of the sets checked
        // here and raises no warning.
        EXPECT_EQ(metadata.m_changedEntities, (Set{ "E1", "E2" }));
        EXPECT_EQ(metadata.m_removedEntities, (Set{ "E3" }));
        EXPECT_EQ(metadata.m_addedInstances, (Set{ "I1" }));
        EXPECT_EQ(metadata.m_removedInstances, (Set{ "I2" }));
        EXPECT_EQ(metadata.m_changedInstances, (Set{ "I3" }));
        EXPECT_TRUE(metadata.m_containerEntityChanged);
        EXPECT_FALSE(metadata.m_allEntitiesChanged);
        EXPECT_FALSE(metadata.m_allInstancesChanged);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: A patch targeting '/Elsewhere' is identified. Patches must be routed to "
                                                                "Entities, Instances, ContainerEntity, LinkId or Source path." });

        // Replacing "/Entities" as a whole covers the separate removal of E3, so that is not
        // listed: m_removedEntities stays empty and m_allEntitiesChanged speaks for all of them.
        const PrefabDom whole = VqTest::ParsePrefabDom(R"([{"op":"replace","path":"/Entities","value":{}},
            {"op":"remove","path":"/Entities/E3"},{"op":"replace","path":"/Instances","value":{}}])");
        const PrefabDomUtils::PatchesMetadata wholeMetadata = PrefabDomUtils::IdentifyModifiedInstanceMembers(whole);
        EXPECT_TRUE(wholeMetadata.m_allEntitiesChanged);
        EXPECT_TRUE(wholeMetadata.m_allInstancesChanged);
        EXPECT_TRUE(wholeMetadata.m_removedEntities.empty());
    }

    TEST_F(InstanceSerializerTest, TheReloadReadsPathsAsTextAsThePatchAnalysisDoes)
    {
        // The patch the serializer is handed is a member of a larger document, not a document of its own.
        const PrefabDom holder = VqTest::ParsePrefabDom(R"({"patch":[
            {"op":"replace","path":"/Source/Name","value":"x"},
            {"op":"replace","path":"/ContainerEntityName","value":"y"},
            {"op":"replace","path":"/Entities/E~1F/Name","value":"z"}]})");
        m_trace.Clear();
        const PrefabDomUtils::PatchesMetadata metadata = PrefabDomUtils::IdentifyModifiedInstanceMembers(holder["patch"]);
        // The match goes by leading text: "/ContainerEntityName" begins with "/ContainerEntity"
        // and so marks the container entity as changed.
        EXPECT_TRUE(metadata.m_containerEntityChanged);
        // "~1" in a path segment is the '/' of the alias "E/F", the member the reload looks up.
        EXPECT_EQ(metadata.m_changedEntities, (VQStd::unordered_set<VQStd::string>{ "E/F" }));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Prefab: A patch targeting '/Source/Name' is identified. Patches must be routed to "
                                                                "Entities, Instances, ContainerEntity, LinkId or Source path." });
    }

    TEST_F(InstanceSerializerTest, AnEntitysOwnIdThatStepsOutOfItsInstanceTakesNoOtherEntitysId)
    {
        // References may climb with ".."; an entity's own "Id" names an entity of its own instance only.
        WriteFile("Lamp.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},
            "Entities":{"Bulb":{"Id":"Bulb","Name":"Bulb"},"Up":{"Id":"../Glass","Name":"Up"},"Here":{"Id":"./Bulb","Name":"Here"}}})");
        WriteFile("Car.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
            "Entities":{"Glass":{"Id":"Glass","Name":"Glass"}},
            "Instances":{"Lamp":{"Source":"Lamp.prefab"}}})");
        std::unique_ptr<Instance> car = m_system.InstantiatePrefab(VQ::IO::PathView("Car.prefab"));
        ASSERT_NE(car, nullptr);
        Instance& lamp = car->FindNestedInstance("Lamp")->get();
        const VQ::EntityId glass = car->GetEntityId("Glass");
        const VQ::EntityId bulb = lamp.GetEntityId("Bulb");
        EXPECT_TRUE(glass.IsValid());
        EXPECT_TRUE(bulb.IsValid());
        // Checks that the id found by alias is also the id of the live entity under that alias, so
        // neither Up nor Here displaced the rightful owner.
        ASSERT_TRUE(car->GetEntity("Glass").has_value());
        EXPECT_EQ(car->GetEntity("Glass")->get().GetId(), glass);
        EXPECT_EQ(lamp.GetEntity("Bulb")->get().GetId(), bulb);
        EXPECT_FALSE(lamp.GetEntityId("../Glass").IsValid());
        EXPECT_FALSE(lamp.GetEntityId("./Bulb").IsValid());
    }

    TEST_F(InstanceSerializerTest, AnEntityIsKnownByItsMemberNameWhateverAliasItsIdGives)
    {
        // "A" says it is "B"; "C" says it is the container.
        const PrefabDom dom = VqTest::ParsePrefabDom(R"({"Source":"Lamp.prefab",
            "ContainerEntity":{"Id":"ContainerEntity","Name":"Lamp"},
            "Entities":{"A":{"Id":"B","Name":"Bulb"},"C":{"Id":"ContainerEntity","Name":"Shade"}}})");
        Instance loaded;
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom));
        // Both entities are found under their member names, and the id the instance has for the
        // alias agrees with the one the entity carries.
        for (const char* alias : { "A", "C" })
        {
            ASSERT_TRUE(loaded.GetEntity(alias).has_value()) << alias;
            EXPECT_TRUE(loaded.GetEntityId(alias).IsValid()) << alias;
            EXPECT_EQ(loaded.GetEntity(alias)->get().GetId(), loaded.GetEntityId(alias)) << alias;
        }
        // "B" stands in an Id field but is no member name, so it leads to no entity. C likewise
        // gets an id apart from the container's, even though its Id field names the container.
        EXPECT_FALSE(loaded.GetEntityId("B").IsValid());
        EXPECT_NE(loaded.GetEntityId("C"), loaded.GetContainerEntityId());
        EXPECT_EQ(m_trace.Warnings().size(), 2u) << ::testing::PrintToString(m_trace.Warnings());

        PrefabDom stored;
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(loaded, stored));
        // Storing writes the member name, so the "B" that came in as A's Id goes out as "A".
        EXPECT_EQ(WriteJson(stored["Entities"]["A"]["Id"]), R"("A")");
    }

    TEST_F(InstanceSerializerTest, ABadFieldIsWarnedAboutAndDefaultedWithoutStoppingTheLoad)
    {
        // The component type of Entity_A is unknown, which makes the bad field. Entity_B follows
        // it in the document and shows that loading goes on past the problem.
        const PrefabDom dom = VqTest::ParsePrefabDom(R"({"Source":"",
            "ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
            "Entities":{"Entity_A":{"Id":"Entity_A","Name":"A","Components":{"Reference":{"$type":"NoSuchComponent","Value":1}}},
                        "Entity_B":{"Id":"Entity_B","Name":"B"}}})");
        Instance loaded;
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom));
        EXPECT_TRUE(loaded.GetEntity("Entity_A").has_value());
        EXPECT_EQ(loaded.GetEntity("Entity_B")->get().GetName(), "B");
        EXPECT_EQ(loaded.GetContainerEntity()->get().GetName(), "Car");
        bool warned = false;
        // Looks for at least one warning of the expected shape, whatever else was logged. rfind
        // with position 0 can match at the start of the text alone, so it tests for the prefix.
        for (const std::string& warning : m_trace.Warnings())
        {
            warned = warned || (warning.rfind("Prefab Serialization: ", 0) == 0 && warning.find("\n    Reason: ") != std::string::npos);
        }
        EXPECT_TRUE(warned);
    }
} // namespace

namespace
{
    using namespace VqToolsFramework::Prefab;

    //! Records the path each shared id was hashed from, as a conversion does.
    class PathMapperStub : public PrefabConversionUtils::EntityIdPathMapperInterface
    {
    public:
        // Registered for as long as it lives, so it has to be built before the load whose paths it
        // should record.
        PathMapperStub() { VQ::Interface<PrefabConversionUtils::EntityIdPathMapperInterface>::Register(this); }
        ~PathMapperStub() override { VQ::Interface<PrefabConversionUtils::EntityIdPathMapperInterface>::Unregister(this); }
        VQ::IO::Path GetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId) override
        {
            auto found = m_paths.find(entityId);
            return found == m_paths.end() ? VQ::IO::Path() : found->second;
        }
        void SetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId, VQ::IO::PathView path) override
        {
            // Stores a Path of its own, as the text behind the view may not outlive the call; a
            // second path for the same id replaces the first.
            m_paths[entityId] = VQ::IO::Path(path);
        }
        std::map<VQ::EntityId, VQ::IO::Path> m_paths;
    };

    TEST_F(InstanceSerializerTest, AnObjectOfAnotherTypeIsNeitherLoadedNorStoredAsAnInstance)
    {
        namespace JSR = VQ::JsonSerializationResult;
        JsonInstanceSerializer serializer;
        const VQ::Uuid otherType = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        const auto keep = [](VQStd::string_view, JSR::ResultCode code, VQStd::string_view) { return code; };

        // Stands in for another type's object: what a load writes into it shows.
        Instance other;
        rapidjson::Document input;
        input.Parse(R"({"Source": "elsewhere.prefab"})");
        VQ::JsonDeserializerSettings loadSettings;
        loadSettings.m_serializeContext = &m_app.Serialize();
        loadSettings.m_registrationContext = &m_app.Registration();
        loadSettings.m_issueCallback = keep;
        VQ::JsonDeserializerContext loading(loadSettings);
        // The object really is an Instance and it is the type id that says otherwise, so the
        // serializer has to halt on the id before it touches the object.
        EXPECT_EQ(serializer.Load(&other, otherType, input, loading).GetResultCode().GetProcessing(), JSR::Processing::Halted);
        EXPECT_EQ(other.GetTemplateSourcePath(), VQ::IO::Path()) << "the other object was written";

        rapidjson::Document output;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &m_app.Serialize();
        storeSettings.m_registrationContext = &m_app.Registration();
        storeSettings.m_issueCallback = keep;
        VQ::JsonSerializerContext storing(storeSettings, output.GetAllocator());
        EXPECT_EQ(serializer.Store(output, &other, nullptr, otherType, storing).GetResultCode().GetProcessing(), JSR::Processing::Halted);
        EXPECT_TRUE(output.IsNull()) << WriteJson(output);

        const std::string otherText = otherType.ToString<std::string>();
        // Load and Store word their asserts differently, the first ending in a full stop, so the
        // list also shows that each reported once and in this order.
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Unable to deserialize Prefab Instance from json because the provided type is " + otherText + ".",
                                         "Unable to Serialize Instance because the provided type is " + otherText }));
    }

    //! A component with one real number, which an instance's document must keep.
    class GainComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(GainComponent, "{6C1F2B94-7E3A-4D58-A0B2-9F4E6D3C1A85}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<GainComponent, VQ::Component>()->Field("Gain", &GainComponent::m_gain);
            }
        }
        void Activate() override {}
        void Deactivate() override {}
        void SetSerializedIdentifier(VQStd::string) override {}
        // With the identifier fixed, the component is stored under "Gain" in Components. Its field
        // has the same name, hence the path "/Components/Gain/Gain" looked up further down.
        VQStd::string GetSerializedIdentifier() const override { return "Gain"; }

        // Differs from the 2.5 the finite row stores, so a document holding the default would not
        // pass.
        float m_gain = 1.0f;
    };

    TEST_F(InstanceSerializerTest, AnInstanceHoldingANumberJsonHasNoFormForIsNotStored)
    {
        // Such a number was left out of the document and the store answered success: the saved prefab lost the
        // value, and loaded the default in its place.
        GainComponent::Reflect(&m_app.Serialize());
        struct Case
        {
            const char* m_name;
            float m_gain;
            bool m_stored;
        };
        // JSON numbers are finite, so the other three rows have to make the store return false.
        const Case cases[] = {
            { "finite", 2.5f, true },
            { "no number", std::numeric_limits<float>::quiet_NaN(), false },
            { "infinite", std::numeric_limits<float>::infinity(), false },
            { "negative infinite", -std::numeric_limits<float>::infinity(), false },
        };
        for (const Case& row : cases)
        {
            SCOPED_TRACE(row.m_name);
            Instance instance;
            auto entity = std::make_unique<VQ::Entity>("Gained");
            auto* component = new GainComponent();
            component->m_gain = row.m_gain;
            entity->AddComponent(component);
            instance.AddEntity(std::move(entity), "Entity_G");
            PrefabDom dom;
            EXPECT_EQ(PrefabDomUtils::StoreInstanceInPrefabDom(instance, dom), row.m_stored) << WriteJson(dom);
            if (row.m_stored)
            {
                const rapidjson::Value* gain = At(dom, "/Entities/Entity_G/Components/Gain/Gain");
                ASSERT_NE(gain, nullptr) << WriteJson(dom);
                // 2.5 is exact in both float and double, so the widened value can be compared
                // without a tolerance.
                EXPECT_EQ(gain->GetDouble(), 2.5);
            }
        }
    }

    class SharedInstanceSerializerTest : public VqTest::PrefabSerializationFixture
    {
    };

    TEST_F(SharedInstanceSerializerTest, SharedIdsAreTracedThroughTheirHashedPaths)
    {
        const PrefabDom dom = VqTest::ParsePrefabDom(R"({"ContainerEntity":{"Id":"ContainerEntity"},
            "Entities":{"Entity_A":{"Id":"Entity_A","Name":"A"},
                        "Entity_B":{"Id":"Entity_B","Name":"B","Components":{"Reference":{"$type":"ReferenceComponent","Target":"Entity_A"}}}}})");
        PathMapperStub paths;
        // The alias "Root" is the first part of each hashed path, so A is recorded as
        // "Root/Entity_A".
        Instance shared(InstanceAlias("Root"), EntityIdInstanceRelationship::Shared);
        ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(shared, dom));
        const VQ::EntityId aId = shared.GetEntityId("Entity_A");
        EXPECT_EQ(paths.GetHashedPathUsedForEntityIdGeneration(aId).Native(), "Root/Entity_A");
        EXPECT_EQ(paths.GetHashedPathUsedForEntityIdGeneration(shared.GetContainerEntityId()).Native(), "Root/ContainerEntity");
        // The instance-entity mapper knows none of them, yet the reference is written back as the alias.
        EXPECT_FALSE(VQ::Interface<InstanceEntityMapperInterface>::Get()->FindOwningInstance(aId).has_value());
        PrefabDom stored;
        ASSERT_TRUE(PrefabDomUtils::StoreInstanceInPrefabDom(shared, stored));
        // The recorded path "Root/Entity_A" is what leads back from the bare id to the alias,
        // given relative to the instance that holds B.
        EXPECT_STREQ(rapidjson::Pointer("/Entities/Entity_B/Components/Reference/Target").Get(stored)->GetString(), "Entity_A");
    }
} // namespace
