/*
 * Checks the list of named material slots, first directly and then through JSON. The direct tests
 * change the names with SetSlots and watch which asset references and read-only flags stay with
 * which position. The JSON tests use a fixture that reflects the types into a serialize and a
 * registration context, which must happen before any load or store. Assets are only references
 * here, recognised by their id or hint.
 */
#include <VqFramework/Physics/Material/MaterialSlots.h>

#include "Common/ReflectionApplicationStub.h"

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MaterialSlotsTests
{
    using Physics::MaterialAsset;
    using Physics::MaterialSlots;
    using Names = VQStd::vector<VQStd::string>;

    // The id is derived from the name, so calling this again with the same name gives an equal id
    // to compare with; the name is also kept as the hint.
    VQ::Data::Asset<MaterialAsset> Reference(const char* name)
    {
        return VQ::Data::Asset<MaterialAsset>(VQ::Data::AssetId(VQ::Uuid::CreateName(name), 0), MaterialAsset::RTTI_Type(), name);
    }

    TEST(MaterialSlots, StartsWithOneEmptySlotForTheEntireObject)
    {
        const MaterialSlots slots;
        EXPECT_EQ(slots.GetSlotsCount(), 1u);
        EXPECT_EQ(slots.GetSlotName(0), "Entire object");
        EXPECT_EQ(slots.GetSlotName(1), "<error>");
        EXPECT_FALSE(slots.GetMaterialAsset(0).GetId().IsValid());
        EXPECT_EQ(slots.GetMaterialAsset(0).GetType(), MaterialAsset::RTTI_Type());
        EXPECT_EQ(slots.GetMaterialAsset(0).GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);
        // Reading past the end gives an unassigned reference that still has the material type and
        // load behaviour, just like an empty slot, so callers need no special case.
        const VQ::Data::Asset<MaterialAsset> outside = slots.GetMaterialAsset(3);
        EXPECT_FALSE(outside.GetId().IsValid());
        EXPECT_EQ(outside.GetType(), MaterialAsset::RTTI_Type());
        EXPECT_EQ(outside.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);
    }

    // Names may change freely while assets stay at their index. Swapping "x", "y" to "y", "x"
    // leaves s0 and s1 where they were, so an asset does not follow its name. Added slots start
    // without an asset, and removed ones lose theirs.
    TEST(MaterialSlots, SetSlotsKeepsAssetsByPosition)
    {
        struct Case
        {
            Names m_before;
            Names m_after;
            Names m_expectedNames;
            std::vector<std::string> m_expectedAssets; //!< hint of each slot's asset, "" for none
        };
        // An empty name list stands for the default slot, both before and after. The first row
        // therefore starts with one slot to hold s0, and the second ends with "Entire object"
        // still holding the s0 of "x".
        const Case cases[] = {
            { {}, { "A", "B" }, { "A", "B" }, { "s0", "" } },
            { { "x", "y", "z" }, {}, { "Entire object" }, { "s0" } },
            { { "x", "y", "z" }, { "only" }, { "only" }, { "s0" } },
            { { "x", "y" }, { "y", "x" }, { "y", "x" }, { "s0", "s1" } },
        };
        for (const Case& c : cases)
        {
            MaterialSlots slots;
            slots.SetSlots(c.m_before);
            for (std::size_t i = 0; i < slots.GetSlotsCount(); ++i)
            {
                // Labels each slot's asset with its starting index, so the hints read later show
                // where each one came from.
                slots.SetMaterialAsset(i, Reference(("s" + std::to_string(i)).c_str()));
            }
            slots.SetSlots(c.m_after);
            EXPECT_EQ(slots.GetSlotsNames(), c.m_expectedNames);
            std::vector<std::string> hints;
            for (std::size_t i = 0; i < slots.GetSlotsCount(); ++i)
            {
                hints.push_back(slots.GetMaterialAsset(i).GetHint().c_str());
            }
            EXPECT_EQ(hints, c.m_expectedAssets);
        }
        MaterialSlots defaulted;
        defaulted.SetSlots(Names{ "a", "b" });
        // Shrinks two slots to the single default one through the overload that takes the tag.
        defaulted.SetSlots(Physics::MaterialDefaultSlot::Default);
        EXPECT_EQ(defaulted.GetSlotsNames(), Names{ "Entire object" });
    }

    // Index 1 is just past the only slot, and assigning there neither adds a slot nor touches slot
    // 0. The read-only flag is set on the slots that exist at the time: slot 0 keeps it through
    // SetSlots, while the two added later are writable.
    TEST(MaterialSlots, OutOfRangeAssignmentsChangeNothingAndNewSlotsStartWritable)
    {
        MaterialSlots slots;
        slots.SetMaterialAsset(1, Reference("ice"));
        EXPECT_EQ(slots.GetSlotsCount(), 1u);
        EXPECT_FALSE(slots.GetMaterialAsset(0).GetId().IsValid());

        slots.SetSlotsReadOnly(true);
        slots.SetSlots(Names{ "a", "b", "c" });
        EXPECT_TRUE(slots.IsSlotReadOnly(0));
        EXPECT_FALSE(slots.IsSlotReadOnly(1));
        EXPECT_FALSE(slots.IsSlotReadOnly(2));
    }

    class MaterialSlotsJsonTest : public ::testing::Test
    {
    protected:
        // Fills both contexts, because loading and storing are handed both through their settings.
        void SetUp() override
        {
            VQ::AssetManagerComponent::Reflect(&m_application.Serialize());
            VQ::AssetManagerComponent::Reflect(&m_application.Registration());
            MaterialAsset::Reflect(&m_application.Serialize());
            MaterialSlots::Reflect(&m_application.Serialize());
            MaterialSlots::Reflect(&m_application.Registration());
        }
        // With removal switched on, the same Reflect calls take the registrations out again, here
        // in the reverse order of SetUp. The mode is switched off afterwards so that later Reflect
        // calls register again.
        void TearDown() override
        {
            m_application.Registration().EnableRemoveReflection();
            MaterialSlots::Reflect(&m_application.Registration());
            VQ::AssetManagerComponent::Reflect(&m_application.Registration());
            m_application.Registration().DisableRemoveReflection();
        }

        // Parses the text and loads it into the given slots, returning the result code for the
        // caller to judge. The parse check is an EXPECT because GoogleTest's ASSERT macros only
        // work in functions returning void.
        VQ::JsonSerializationResult::ResultCode Load(MaterialSlots& slots, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            EXPECT_FALSE(document.HasParseError()) << json;
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = &m_application.Serialize();
            settings.m_registrationContext = &m_application.Registration();
            return VQ::JsonSerialization::Load(&slots, MaterialSlots::RTTI_Type(), document, settings);
        }

        VqTest::ReflectionApplicationStub m_application;
    };

    // Loading replaces the list and does not append to it: two entries give two slots, with no
    // "Entire object" in front. "Rim" leaves out its asset and ends up unassigned.
    TEST_F(MaterialSlotsJsonTest, LoadedSlotsReplaceTheDefaultSlot)
    {
        MaterialSlots slots;
        const auto result = Load(slots, R"({
            "Slots": [
                { "Name": "Tyre", "MaterialAsset": { "assetId": { "guid": "{7F3B8C1A-0D4E-4B6F-9A2C-5E8D1F0B3C7A}", "subId": 2 },
                                                     "assetHint": "rubber.physicsmaterial" } },
                { "Name": "Rim" }
            ]
        })");
        // Accepts any outcome short of a halt, and the checks below decide whether the values
        // arrived.
        EXPECT_NE(result.GetProcessing(), VQ::JsonSerializationResult::Processing::Halted);
        EXPECT_EQ(slots.GetSlotsNames(), (Names{ "Tyre", "Rim" }));
        EXPECT_EQ(slots.GetMaterialAsset(0).GetId(),
            VQ::Data::AssetId(VQ::Uuid::CreateString("{7F3B8C1A-0D4E-4B6F-9A2C-5E8D1F0B3C7A}"), 2));
        EXPECT_EQ(std::string(slots.GetMaterialAsset(0).GetHint().c_str()), "rubber.physicsmaterial");
        EXPECT_FALSE(slots.GetMaterialAsset(1).GetId().IsValid());

        MaterialSlots empty;
        // An empty array really leaves zero slots, whereas SetSlots with an empty list restores
        // the default one.
        Load(empty, R"({ "Slots": [] })");
        EXPECT_EQ(empty.GetSlotsCount(), 0u);
    }

    TEST_F(MaterialSlotsJsonTest, StoredSlotsLoadBackTheSame)
    {
        MaterialSlots slots;
        slots.SetSlots(Names{ "Left", "Right" });
        slots.SetMaterialAsset(1, Reference("ice.physicsmaterial"));

        rapidjson::Document document;
        VQ::JsonSerializerSettings settings;
        settings.m_serializeContext = &m_application.Serialize();
        settings.m_registrationContext = &m_application.Registration();
        // Writes fields that hold default values too, so the checks on the document's shape do not
        // depend on which values equal a default.
        settings.m_keepDefaults = true;
        VQ::JsonSerialization::Store(document, document.GetAllocator(), &slots, nullptr, MaterialSlots::RTTI_Type(), settings);
        // These are ASSERTs because the lines below index into the document, which needs the
        // member and both elements to exist.
        ASSERT_TRUE(document.IsObject());
        ASSERT_TRUE(document.HasMember("Slots"));
        ASSERT_TRUE(document["Slots"].IsArray());
        ASSERT_EQ(document["Slots"].Size(), 2u);
        EXPECT_STREQ(document["Slots"][0]["Name"].GetString(), "Left");
        EXPECT_TRUE(document["Slots"][1].HasMember("MaterialAsset"));

        // Starts with the default slot, so finding exactly "Left" and "Right" shows that the load
        // replaced it.
        MaterialSlots loaded;
        VQ::JsonDeserializerSettings loadSettings;
        loadSettings.m_serializeContext = &m_application.Serialize();
        loadSettings.m_registrationContext = &m_application.Registration();
        VQ::JsonSerialization::Load(&loaded, MaterialSlots::RTTI_Type(), document, loadSettings);
        EXPECT_EQ(loaded.GetSlotsNames(), (Names{ "Left", "Right" }));
        // Only slot 1 was given an asset, so an asset loaded into the wrong position fails here or
        // on the next check.
        EXPECT_EQ(loaded.GetMaterialAsset(1).GetId(), Reference("ice.physicsmaterial").GetId());
        EXPECT_FALSE(loaded.GetMaterialAsset(0).GetId().IsValid());
    }
} // namespace MaterialSlotsTests
