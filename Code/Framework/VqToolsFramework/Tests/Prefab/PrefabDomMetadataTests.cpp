/*
 * Checks the metadata that travels with a prefab load, the removal report built on it, the repair
 * of asset references, and the load itself. The marker types are tried first as keys of
 * JsonSerializationMetadata. A retired component with its own serializer then drives the report:
 * the serializer records the type in the metadata found in the context, and the fixture reads the
 * resulting warnings back from its trace. That component is reflected after the base fixture is
 * set up and withdrawn before it is torn down. The last tests load into a used instance and from
 * oddly shaped documents, then check that the instance is still consistent.
 */
#include <VqToolsFramework/Prefab/PrefabDomMetadata.h>

#include "PrefabSerializationFixture.h"
#include <Common/PoisonFreedMemory.h>

#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <Asset/AssetTestFixture.h>

#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/Serialization/Json/JsonSerializationMetadata.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>

namespace
{
    using namespace VqToolsFramework::Prefab::PrefabDomUtils;
    using VqToolsFramework::Prefab::Instance;
    using VqToolsFramework::Prefab::InstanceEntityIdMapper;
    using VqToolsFramework::Prefab::PrefabDom;
    namespace PrefabDomUtils = VqToolsFramework::Prefab::PrefabDomUtils;
    using VqTest::RecordingTrace;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetId;

    // Metadata objects are stored and found by type id, so the two markers must not answer to each
    // other's id.
    TEST(PrefabDomMetadataTest, MarkersAreOnlyOfTheirOwnType)
    {
        LinkIdMetadata linkId;
        InstanceDomMetadata instanceDom;
        EXPECT_STREQ(linkId.RTTI_GetTypeName(), "LinkIdMetadata");
        EXPECT_STREQ(instanceDom.RTTI_GetTypeName(), "InstanceDomMetadata");
        // The id is written out instead of taken from RTTI_Type(), so a changed id fails here. The
        // assert text expected in the next test contains the same id.
        EXPECT_TRUE(linkId.RTTI_IsTypeOf(VQ::Uuid::CreateString("{8FF7D299-14E3-41D4-90C5-393A240FAE7C}")));
        EXPECT_FALSE(linkId.RTTI_IsTypeOf(InstanceDomMetadata::RTTI_Type()));
        EXPECT_FALSE(instanceDom.RTTI_IsTypeOf(LinkIdMetadata::RTTI_Type()));
    }

    TEST(PrefabDomMetadataTest, ASecondObjectOfATypeIsAssertedAndRefused)
    {
        // Must exist before the refused Add, because the assert raised there is read back from it.
        RecordingTrace trace;
        VQ::JsonSerializationMetadata metadata;
        // A type that was not added is reported as null, which callers can use as a test for
        // presence.
        EXPECT_EQ(metadata.Find<LinkIdMetadata>(LinkIdMetadata::RTTI_Type()), nullptr);
        const LinkIdMetadata first;
        EXPECT_TRUE(metadata.Add(LinkIdMetadata::RTTI_Type(), first));
        EXPECT_TRUE(trace.Asserts().empty());
        // The object is a different one, but the type id is already taken. Add returns false and
        // raises one assert that quotes the id.
        EXPECT_FALSE(metadata.Add(LinkIdMetadata::RTTI_Type(), LinkIdMetadata()));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Metadata object of type {8FF7D299-14E3-41D4-90C5-393A240FAE7C} already added" });
        // Kept for the last check, which compares addresses: adding another type must neither move
        // nor replace the stored object, so a pointer from an earlier Find stays usable.
        const LinkIdMetadata* kept = metadata.Find<LinkIdMetadata>(LinkIdMetadata::RTTI_Type());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(metadata.Find<InstanceDomMetadata>(InstanceDomMetadata::RTTI_Type()), nullptr);
        EXPECT_TRUE(metadata.Add(InstanceDomMetadata::RTTI_Type(), InstanceDomMetadata())) << "other types are still welcome";
        EXPECT_EQ(metadata.Find<LinkIdMetadata>(LinkIdMetadata::RTTI_Type()), kept) << "the first object stays where it was";
    }

    //! A component type that is no longer supported: its serializer drops it
    //! and records it as deprecated, as retired editor components do.
    class RetiredComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(RetiredComponent, "{2C8E61F0-7A4B-4D35-9E1C-B5F3A0D7C942}", VQ::Component)
        static void Reflect(VQ::ReflectContext* context);
        void Activate() override {}
        void Deactivate() override {}
    };

    // Load leaves the output object untouched. Its effects are the record in the metadata, when
    // there is one, and the reported result.
    class RetiredComponentSerializer : public VQ::BaseJsonSerializer
    {
    public:
        VQ_RTTI(RetiredComponentSerializer, "{6F1D2B84-0C97-4A3E-8B55-E2A4C9F01D73}", VQ::BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(RetiredComponentSerializer, VQ::SystemAllocator)

        VQ::JsonSerializationResult::Result Load(void*, const VQ::Uuid& outputTypeId, const rapidjson::Value&, VQ::JsonDeserializerContext& context) override
        {
            // The metadata is optional. When the context holds none, Find gives null and the
            // component is skipped without being recorded.
            if (auto* deprecated =
                    context.GetMetadata().Find<VQ::DeprecatedComponentMetadata>(VQ::VqTypeInfo<VQ::DeprecatedComponentMetadata>::Uuid()))
            {
                // The serializer does not look at which instance is loading, so a nested
                // instance's component is not told apart here. The tracking callback tested below
                // makes that distinction.
                deprecated->AddComponent(outputTypeId);
            }
            // Unavailable does not make the surrounding load fail: the report test below still
            // expects LoadInstanceFromPrefabDom to return true for prefabs with this component.
            return context.Report(VQ::JsonSerializationResult::Tasks::ReadField, VQ::JsonSerializationResult::Outcomes::Unavailable, "The retired component is skipped.");
        }
    };

    // Called with one context at a time. The cast to the other kind of context gives null, so a
    // single function serves both registrations, and also the removal in TearDown.
    void RetiredComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<RetiredComponent, VQ::Component>();
        }
        if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            // Ties the serializer to the type id, so a component whose "$type" is RetiredComponent
            // goes through the Load above.
            json->Serializer<RetiredComponentSerializer>()->HandlesTypeId(RetiredComponent::RTTI_Type());
        }
    }

    // Adds the retired component to the application of the base fixture for the length of one
    // test, and narrows the recorded warnings to those of the JSON serializer.
    class PrefabRemovedComponentReportTest : public VqTest::PrefabSerializationFixture
    {
    protected:
        void SetUp() override
        {
            // The base goes first, since the next two lines use the contexts it provides.
            PrefabSerializationFixture::SetUp();
            RetiredComponent::Reflect(&m_app.Serialize());
            RetiredComponent::Reflect(&m_app.Registration());
        }
        void TearDown() override
        {
            // In remove mode the same Reflect call takes the serializer registration out again.
            // The mode is switched off straight afterwards so that later calls on this context
            // register as usual.
            m_app.Registration().EnableRemoveReflection();
            RetiredComponent::Reflect(&m_app.Registration());
            m_app.Registration().DisableRemoveReflection();
            // Released while the base fixture is still up, in the reverse order of the setup.
            m_descriptor->ReleaseDescriptor();
            PrefabSerializationFixture::TearDown();
        }
        // Returns the matching warnings in recorded order and keeps duplicates, so a report issued
        // twice would show up as two entries.
        std::vector<std::string> Reports() const
        {
            std::vector<std::string> reports;
            for (const std::string& warning : m_trace.Warnings())
            {
                // Searching backwards from position 0 can match at the very start only, which
                // makes this a prefix test. A warning that begins with "Prefab: " is dropped, as
                // is one that has the prefix further inside.
                if (warning.rfind("JSON Serialization: ", 0) == 0)
                {
                    reports.push_back(warning);
                }
            }
            return reports;
        }

        // Created with the fixture object, before SetUp runs, and given back by TearDown through
        // ReleaseDescriptor.
        VQ::ComponentDescriptor* m_descriptor = RetiredComponent::CreateDescriptor();
    };

    TEST_F(PrefabRemovedComponentReportTest, RemovedComponentsAreTrackedOnlyWhileTheInstanceItselfLoads)
    {
        Instance outer;
        Instance nested;
        InstanceEntityIdMapper mapper;
        // The callback is made once and asked repeatedly while the mapper's loading instance
        // changes. Its answers follow the mapper, so it refers to the live mapper and not to a
        // copy of its state; the mapper has to outlive it.
        const VQ::DeprecatedComponentMetadata::TrackingCallback tracking = Internal::MakeDeprecationTrackingPredicate(outer, mapper);
        EXPECT_FALSE(tracking()) << "nothing is loading yet";
        mapper.SetLoadingInstance(outer);
        EXPECT_TRUE(tracking());
        // While the nested instance loads, the answer for outer is false, so components dropped
        // there are not counted against outer.
        mapper.SetLoadingInstance(nested);
        EXPECT_FALSE(tracking());
        mapper.SetLoadingInstance(outer);
        EXPECT_TRUE(tracking()) << "back from the nested instance";
    }

    TEST_F(PrefabRemovedComponentReportTest, OnlyComponentsRemovedFromTheInstancesOwnEntitiesAreReported)
    {
        constexpr const char* Retired = R"({"$type":"RetiredComponent"})";
        // Builds one member of "Entities", using the alias as key, Id and Name. With "Entity_Rim"
        // and no components it gives
        // "Entity_Rim":{"Id":"Entity_Rim","Name":"Entity_Rim","Components":{}}.
        const auto entity = [](const char* alias, const char* components)
        {
            return std::string(R"(")") + alias + R"(":{"Id":")" + alias + R"(","Name":")" + alias + R"(","Components":{)" + components + "}}";
        };
        const auto prefab = [&](const char* ownComponents, const char* nestedComponents)
        {
            // The car holds one entity and one nested wheel with an entity of its own, so a
            // component can be placed at either level. The four braces at the end close the
            // wheel's entities, the wheel, "Instances" and the document.
            return std::string(R"({"Source":"Prefabs/Car.prefab","ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},"Entities":{)") +
                entity("Entity_Body", ownComponents) + R"(},"Instances":{"Instance_Wheel":{"Source":"Prefabs/Wheel.prefab",)" +
                R"("ContainerEntity":{"Id":"ContainerEntity","Name":"Wheel"},"Entities":{)" + entity("Entity_Rim", nestedComponents) + "}}}}";
        };
        const std::string retired = std::string(R"("Old":)") + Retired;
        // The message names the prefab twice: first by file name, then by the full source path.
        const std::string report = "JSON Serialization: [INFORMATION] Car.prefab data has been altered to remove component 'RetiredComponent'. "
                                   "Please edit and save Prefabs/Car.prefab to persist the change.";
        struct Case
        {
            std::string m_own;
            std::string m_nested;
            PrefabDomUtils::LoadFlags m_flags;
            std::vector<std::string> m_expected;
        };
        // The third case has a retired component at both levels and still expects one report, the
        // car's own. The fourth repeats the document of the first without the flag, so the silence
        // there comes from the flag and not from the content.
        const Case cases[] = {
            { retired, "", PrefabDomUtils::LoadFlags::ReportRemovedComponents, { report } },
            { "", retired, PrefabDomUtils::LoadFlags::ReportRemovedComponents, {} },
            { retired, retired, PrefabDomUtils::LoadFlags::ReportRemovedComponents, { report } },
            { retired, "", PrefabDomUtils::LoadFlags::None, {} },
        };
        for (const Case& c : cases)
        {
            // The trace lives as long as the test. Without this the report of the first case would
            // still be listed in the second, which expects none.
            m_trace.Clear();
            const PrefabDom dom = VqTest::ParsePrefabDom(prefab(c.m_own.c_str(), c.m_nested.c_str()).c_str());
            Instance loaded;
            ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom, c.m_flags));
            EXPECT_EQ(loaded.GetTemplateSourcePath().Native(), "Prefabs/Car.prefab");
            EXPECT_EQ(Reports(), c.m_expected) << c.m_own << " / " << c.m_nested;
        }
    }

    class PrefabAssetFixUpTest : public VqAssetTest::AssetFixture
    {
    protected:
        // Writes the id directly into the reference, so an invalid id can be combined with a hint.
        // The load behavior is set to a known value because the test checks that it survives the
        // fix-up.
        Asset<AssetData> Reference(const AssetId& id, const char* hint)
        {
            Asset<AssetData> asset;
            asset.m_assetId = id;
            asset.SetType(VqAssetTest::TextAsset::RTTI_Type());
            asset.SetHint(hint);
            asset.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::QueueLoad);
            return asset;
        }
    };

    TEST_F(PrefabAssetFixUpTest, ReferencesByPathAloneGetTheCatalogsId)
    {
        const AssetId known = AddTextAsset("wheel.txt", "round");
        const AssetId other = AddTextAsset("door.txt", "square");
        struct Case
        {
            AssetId m_id;
            const char* m_hint;
            AssetId m_expected;
        };
        // A hint is consulted when the id is invalid. In the second case the id of door.txt stays
        // although the hint names wheel.txt. An unknown or empty hint leaves the id invalid.
        const Case cases[] = {
            { AssetId(), "wheel.txt", known },
            { other, "wheel.txt", other },
            { AssetId(), "unknown.txt", AssetId() },
            { AssetId(), "", AssetId() },
        };
        for (const Case& c : cases)
        {
            Asset<AssetData> asset = Reference(c.m_id, c.m_hint);
            // The reference is changed in place, so the checks below look at the same object,
            // including the fields that must stay as they were.
            Internal::FixUpAssetReference(asset);
            EXPECT_EQ(asset.GetId(), c.m_expected) << c.m_hint;
            EXPECT_EQ(asset.GetHint(), c.m_hint);
            EXPECT_EQ(asset.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);
        }
    }
} // namespace

namespace
{
    using PrefabDomLoadAttackTest = VqTest::PrefabSerializationFixture;

    TEST_F(PrefabDomLoadAttackTest, LoadingTwiceOrFromHostileDocumentsLeavesOneWholeInstance)
    {
        using namespace VqToolsFramework::Prefab;
        // Declared ahead of the documents and instances, so it is destroyed after them and still
        // in force while they are torn down.
        const VqTest::ScopedFreedMemoryPoison poison;
        const char* const good = R"({"Source":"Prefabs/Car.prefab","ContainerEntity":{"Id":"ContainerEntity","Name":"Car"},
            "Entities":{"Entity_A":{"Id":"Entity_A","Name":"A"},"Entity_B":{"Id":"Entity_B","Name":"B"}},
            "Instances":{"Instance_W":{"Source":"Prefabs/Wheel.prefab","ContainerEntity":{"Id":"ContainerEntity","Name":"W"},
                "Entities":{"Entity_R":{"Id":"Entity_R","Name":"R"}}}}})";
        {
            // Loaded again into the same instance: what the second load leaves is what one load leaves.
            const PrefabDom dom = VqTest::ParsePrefabDom(good);
            Instance loaded;
            ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom));
            ASSERT_TRUE(PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom));
            // The two entities are Entity_A and Entity_B. The container entity is not part of this
            // count, nor is Entity_R, which belongs to the nested instance.
            EXPECT_EQ(loaded.GetEntityAliasCount(), 2u);
            // Must stop the test on failure, because the next line dereferences the first element.
            ASSERT_EQ(loaded.GetNestedInstancesMap().size(), 1u);
            EXPECT_EQ(loaded.GetNestedInstancesMap().begin()->second->GetEntityAliasCount(), 1u);
        }
        // In order: a root that is not an object, members of the wrong kind, entries of the wrong
        // kind, two entities whose Ids are swapped, one alias shared by an entity, an instance and
        // a nested entity, and an instance "I" nested in another "I" with the same source.
        const char* const hostile[] = {
            R"([])",
            R"({"Entities":[1,2],"Instances":"x"})",
            R"({"Entities":{"Entity_A":7},"Instances":{"Instance_W":[]}})",
            R"({"Source":5,"ContainerEntity":"none","Entities":{"Entity_A":{"Id":"Entity_B","Name":"A"},"Entity_B":{"Id":"Entity_A"}}})",
            R"({"Entities":{"Same":{"Id":"Same"}},"Instances":{"Same":{"Source":"Prefabs/Wheel.prefab","Entities":{"Same":{"Id":"Same"}}}}})",
            R"({"Instances":{"I":{"Source":"Prefabs/Wheel.prefab","Instances":{"I":{"Source":"Prefabs/Wheel.prefab","Instances":{}}}}}})",
        };
        for (const char* text : hostile)
        {
            SCOPED_TRACE(text);
            m_trace.Clear();
            const PrefabDom dom = VqTest::ParsePrefabDom(text);
            Instance loaded;
            // The result is left unchecked, since the requirements below hold whether the load
            // succeeds or not.
            PrefabDomUtils::LoadInstanceFromPrefabDom(loaded, dom);
            // Whatever came of it is a whole instance: walked, stored again and destroyed without harm.
            std::size_t walked = 0;
            // A null entry adds 0, so a map with one empty slot would give 0 against a size of 1
            // and fail the comparison.
            loaded.GetNestedInstances([&walked](std::unique_ptr<Instance>& nested) { walked += nested ? 1 : 0; });
            EXPECT_EQ(walked, loaded.GetNestedInstancesMap().size());
            PrefabDom stored;
            PrefabDomUtils::StoreInstanceInPrefabDom(loaded, stored);
        }
    }
} // namespace
