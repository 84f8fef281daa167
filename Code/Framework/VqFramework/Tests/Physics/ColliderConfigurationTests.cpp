/*
 * Checks how a collider configuration repairs its contact and rest offsets after an edit, which
 * editor rows it shows, and how it is saved, loaded and upgraded from older versions. The offset
 * tests set both fields directly and then call the change handlers, as an editor would after
 * writing a value. The upgrade tests feed XML text, handwritten or saved and then relabelled,
 * through the fixture's serialize context and inspect the loaded object. Version 7 is the one
 * written today, and the upgrades tested apply to records marked 1 to 3.
 */
#include <VqFramework/Physics/Configuration/ColliderConfiguration.h>
#include <VqFramework/Physics/Configuration/CollisionConfiguration.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace ColliderConfigurationTests
{
    using Physics::ColliderConfiguration;
    using Flag = ColliderConfiguration::PropertyVisibility;

    // The visibility getters are compared with these fixed numbers, wrapped in VQ::Crc32, so a
    // change in the values they return fails a test.
    constexpr VQ::u32 Show = 0xA43C82DD;
    constexpr VQ::u32 Hide = 0x32AB90F7;
    constexpr VQ::u32 ShowChildrenOnly = 0xEF428F20;

    // Googletest builds a new fixture for each test, so reflected types and recorded messages
    // never carry over from one to the next.
    class ColliderConfigurationTest : public ::testing::Test
    {
    protected:
        // Registers the collider together with the types its stored fields use, such as the
        // collision types and material slots, so that the tests can save and load it whole.
        void SetUp() override
        {
            VQ::AssetManagerComponent::Reflect(&m_context);
            VqPhysicsTest::ReflectCollisionTypes(&m_context);
            Physics::MaterialAsset::Reflect(&m_context);
            Physics::MaterialSlots::Reflect(&m_context);
            ColliderConfiguration::Reflect(&m_context);
        }

        // Declared before the context, so it is constructed first and destroyed last and is in
        // place for the context's whole life.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };

    TEST_F(ColliderConfigurationTest, Defaults)
    {
        const ColliderConfiguration collider;
        // All eight low bits are set: every row that a flag controls starts out shown.
        EXPECT_EQ(collider.m_propertyVisibilityFlags, 0xFF);
        EXPECT_EQ(collider.m_contactOffset, 0.02f);
        EXPECT_EQ(collider.m_restOffset, 0.0f);
        EXPECT_TRUE(collider.m_isSimulated);
        EXPECT_TRUE(collider.m_isInSceneQueries);
        EXPECT_TRUE(collider.m_isExclusive);
        EXPECT_FALSE(collider.m_isTrigger);
        EXPECT_FALSE(collider.m_isVisible);
        EXPECT_EQ(collider.m_collisionLayer, VqPhysics::CollisionLayer::Default);
        EXPECT_TRUE(collider.m_collisionGroupId.m_id.IsNull());
        EXPECT_EQ(collider.m_rotation, VQ::Quaternion::CreateIdentity());
        EXPECT_EQ(collider.m_materialSlots.GetSlotsCount(), 1u);
    }

    // The field just edited decides which handler runs. In both cases the result must have the
    // rest offset strictly below the contact offset, with a gap of 0.01 wherever a correction was
    // needed.
    TEST_F(ColliderConfigurationTest, OffsetEditsKeepTheRestOffsetBelowTheContactOffset)
    {
        struct Case
        {
            float m_rest;
            float m_contact;
            bool m_restChanged; //!< which handler runs
            float m_expectedRest;
            float m_expectedContact;
        };
        // After a rest edit the contact offset stays and the rest offset gives way: 0.02 - 0.01 =
        // 0.01. With a contact offset of 0.005 that would be -0.005, so it stops at 0. After a
        // contact edit the contact offset is the one that moves: 0.1 + 0.01 = 0.11. Pairs already
        // far enough apart are left alone.
        const Case cases[] = {
            { 0.5f, 0.02f, true, 0.01f, 0.02f },
            { 0.5f, 0.005f, true, 0.0f, 0.005f },
            { 0.001f, 0.02f, true, 0.001f, 0.02f },
            // A contact offset raised to the rest offset, past where the old 1.0 cap left it below the rest offset.
            { 3.0f, 0.02f, false, 3.0f, 3.01f },
            // At the edit range's top the contact offset cannot go higher, so the rest offset comes down.
            { 50.0f, 0.02f, false, 49.99f, 50.0f },
            { 0.1f, 0.02f, false, 0.1f, 0.11f },
            { 0.0f, 0.5f, false, 0.0f, 0.5f },
        };
        for (const Case& c : cases)
        {
            ColliderConfiguration collider;
            collider.m_restOffset = c.m_rest;
            collider.m_contactOffset = c.m_contact;
            c.m_restChanged ? collider.OnRestOffsetChanged() : collider.OnContactOffsetChanged();
            // Compared with a tolerance of a few units in the last place, because sums and
            // differences with 0.01 are rounded in float.
            EXPECT_FLOAT_EQ(collider.m_restOffset, c.m_expectedRest) << c.m_rest << " " << c.m_contact;
            EXPECT_FLOAT_EQ(collider.m_contactOffset, c.m_expectedContact) << c.m_rest << " " << c.m_contact;
            EXPECT_LT(collider.m_restOffset, collider.m_contactOffset) << c.m_rest << " " << c.m_contact;
        }
    }

    // A NaN offset compares false both ways, so a test for "too close" let it through and the rest offset stayed
    // unordered against the contact offset.
    TEST_F(ColliderConfigurationTest, OffsetEditsOfANotANumberLeaveBothOffsetsOrdered)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct Case
        {
            float m_rest;
            float m_contact;
            bool m_restChanged;
            float m_expectedRest;
            float m_expectedContact;
        };
        // A NaN is replaced by a value derived from the other offset: a contact offset of 0.02
        // gives a rest offset of 0.01, and a rest offset of 0.2 gives a contact offset of 0.21.
        // When both are NaN the pair becomes 0 and 0.01. Either handler must repair either field,
        // as the row with a NaN rest offset and a contact edit shows.
        const Case cases[] = {
            { nan, 0.02f, true, 0.01f, 0.02f },
            { nan, nan, true, 0.0f, 0.01f },
            { 0.0f, nan, false, 0.0f, 0.01f },
            { 0.2f, nan, false, 0.2f, 0.21f },
            { nan, 0.02f, false, 0.01f, 0.02f },
            { nan, nan, false, 0.0f, 0.01f },
        };
        for (const Case& c : cases)
        {
            ColliderConfiguration collider;
            collider.m_restOffset = c.m_rest;
            collider.m_contactOffset = c.m_contact;
            c.m_restChanged ? collider.OnRestOffsetChanged() : collider.OnContactOffsetChanged();
            // The handler is part of the message because the same pair of inputs appears once for
            // each handler.
            EXPECT_FLOAT_EQ(collider.m_restOffset, c.m_expectedRest) << c.m_rest << " " << c.m_contact << " " << c.m_restChanged;
            EXPECT_FLOAT_EQ(collider.m_contactOffset, c.m_expectedContact) << c.m_rest << " " << c.m_contact << " " << c.m_restChanged;
        }
    }

    // A row's visibility depends on its flag and, for the two simulated rows, on the trigger
    // setting as well.
    TEST_F(ColliderConfigurationTest, VisibilityFlagsHideTheirRows)
    {
        ColliderConfiguration collider;
        // The real row and its dummy replace each other: a collider that is no trigger shows the
        // first, a trigger shows the second.
        EXPECT_EQ(collider.GetSimulatedPropertyVisibility(), VQ::Crc32(Show));
        EXPECT_EQ(collider.GetDummySimulatedPropertyVisibility(), VQ::Crc32(Hide));
        collider.m_isTrigger = true;
        EXPECT_EQ(collider.GetSimulatedPropertyVisibility(), VQ::Crc32(Hide));
        EXPECT_EQ(collider.GetDummySimulatedPropertyVisibility(), VQ::Crc32(Show));
        EXPECT_EQ(collider.GetMaterialSlotsVisibility(), VQ::Crc32(ShowChildrenOnly));

        // Clearing this flag takes 0x04 out of 0xFF and leaves 0xFB; the other bits must survive.
        collider.SetPropertyVisibility(Flag::ShowTrigger, false);
        EXPECT_EQ(collider.m_propertyVisibilityFlags, 0xFB);
        // With the trigger flag cleared, both simulated rows are hidden as well, whatever the
        // trigger value is. The flag is thus tested before the choice between the real row and the
        // dummy.
        for (const bool trigger : { true, false })
        {
            collider.m_isTrigger = trigger;
            EXPECT_EQ(collider.GetIsTriggerVisibility(), VQ::Crc32(Hide));
            EXPECT_EQ(collider.GetSimulatedPropertyVisibility(), VQ::Crc32(Hide));
            EXPECT_EQ(collider.GetDummySimulatedPropertyVisibility(), VQ::Crc32(Hide));
        }
        EXPECT_EQ(collider.GetPropertyVisibility(Flag::ShowTrigger), VQ::Crc32(Hide));
        EXPECT_EQ(collider.GetPropertyVisibility(Flag::ShowOffset), VQ::Crc32(Show));

        // Only one bit is left set, and the layer, offset and material rows are all hidden, so
        // none of them depends on it. Setting ShowOffset afterwards brings its row back.
        collider.m_propertyVisibilityFlags = 0x08;
        EXPECT_EQ(collider.GetCollisionLayerVisibility(), VQ::Crc32(Hide));
        EXPECT_EQ(collider.GetOffsetVisibility(), VQ::Crc32(Hide));
        EXPECT_EQ(collider.GetMaterialSlotsVisibility(), VQ::Crc32(Hide));
        collider.SetPropertyVisibility(Flag::ShowOffset, true);
        EXPECT_EQ(collider.GetOffsetVisibility(), VQ::Crc32(Show));
    }

    // The booleans, offsets and flags set here differ from the values in the Defaults test, so one
    // that was lost on the way would come back as its default and fail its check.
    TEST_F(ColliderConfigurationTest, RoundTripKeepsEveryStoredField)
    {
        ColliderConfiguration collider;
        collider.m_collisionLayer = VqPhysics::CollisionLayer(VQ::u8(4));
        collider.m_collisionGroupId.m_id = VQ::Uuid::CreateName("walls");
        collider.m_isTrigger = true;
        collider.m_isVisible = true;
        collider.m_isExclusive = false;
        collider.m_position = VQ::Vector3(1, 2, 3);
        collider.m_tag = "wheel";
        collider.m_restOffset = 0.005f;
        collider.m_contactOffset = 0.05f;
        collider.m_propertyVisibilityFlags = 0x11;
        collider.m_materialSlots.SetSlots(VQStd::vector<VQStd::string>{ "Tyre", "Rim" });
        const std::string xml = VqPhysicsTest::SaveXml(m_context, collider);
        // Pins the version written by a save. Raising it also means changing the marker in
        // AnOldNumberOverAWholeNewRecordIsUpgradedAsItsNumberSays, which searches for the same
        // text.
        EXPECT_NE(xml.find("name=\"ColliderConfiguration\" version=\"7\""), std::string::npos) << xml;

        ColliderConfiguration loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, xml, loaded)) << xml;
        EXPECT_EQ(loaded.m_collisionLayer.GetIndex(), 4);
        EXPECT_EQ(loaded.m_collisionGroupId, collider.m_collisionGroupId);
        EXPECT_TRUE(loaded.m_isTrigger);
        EXPECT_TRUE(loaded.m_isVisible);
        EXPECT_FALSE(loaded.m_isExclusive);
        EXPECT_EQ(loaded.m_position, VQ::Vector3(1, 2, 3));
        EXPECT_EQ(loaded.m_tag, "wheel");
        // Exact equality is intended: the text form has to carry enough digits to restore the same
        // float.
        EXPECT_EQ(loaded.m_restOffset, 0.005f);
        EXPECT_EQ(loaded.m_contactOffset, 0.05f);
        EXPECT_EQ(loaded.m_propertyVisibilityFlags, 0x11);
        EXPECT_EQ(loaded.m_materialSlots.GetSlotsNames(), (VQStd::vector<VQStd::string>{ "Tyre", "Rim" }));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A stored collider of the given version with the given fields, written by hand.
    std::string OldCollider(int version, const std::string& fields)
    {
        // The fields are pasted in unescaped as child elements, so each one must be a complete
        // element. An empty string gives a record with no fields.
        return R"(<ObjectStream version="3">
	<Class name="ColliderConfiguration" version=")" +
            std::to_string(version) + R"(" type="{16206828-F867-4DA9-9E4E-549B7B2C6174}">
)" + fields +
            R"(	</Class>
</ObjectStream>
)";
    }

    // This and the field constants below end with a line break, so they can be joined in any order
    // to form a record body.
    constexpr const char* TriggerField =
        R"(		<Class name="bool" field="Trigger" value="true" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
)";
    // The number form of the group, used in the version 1 cases. The upgrade does not carry it
    // over, and the loaded group id ends up null.
    constexpr const char* OldGroupField =
        R"(		<Class name="unsigned long" field="CollisionGroup" value="7" type="{5EC2D6F7-6859-400F-9215-C106F5B10E53}"/>
)";
    // Stores the opposite of the default, so a loaded value of true shows that the upgrade
    // overrode the record.
    constexpr const char* NotExclusiveField =
        R"(		<Class name="bool" field="Exclusive" value="false" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
)";

    // Contradicts what the upgrade writes for an older trigger, which makes it visible whose value
    // was loaded.
    constexpr const char* InSceneQueriesField =
        R"(		<Class name="bool" field="InSceneQueries" value="true" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
)";

    // Three rules show in the table. Version 1 loses its group, versions 1 and 2 become exclusive
    // whatever they stored, and a trigger of version 3 or below leaves scene queries.
    TEST_F(ColliderConfigurationTest, OlderRecordsAreUpgraded)
    {
        struct Case
        {
            int m_version;
            std::string m_fields;
            bool m_trigger;
            bool m_exclusive;
            bool m_inSceneQueries;
        };
        // The same trigger field gives different results by version: at 3 the collider leaves
        // scene queries, at 4 it stays in them. The last row stores the exclusive field twice in a
        // version 2 record, and the result must still be true, so neither copy may win. The first
        // operand is wrapped in std::string because two char pointers can't be added.
        const Case cases[] = {
            { 1, std::string(OldGroupField) + TriggerField + NotExclusiveField, true, true, false },
            { 1, std::string(OldGroupField), false, true, true },
            { 3, std::string(NotExclusiveField), false, false, true },
            { 3, std::string(TriggerField), true, true, false },
            { 4, std::string(TriggerField) + NotExclusiveField, true, false, true },
            // Hand-written records that already hold the fields the upgrade writes: the upgrade's value is the one loaded.
            { 3, std::string(TriggerField) + InSceneQueriesField, true, true, false },
            { 2, std::string(NotExclusiveField) + NotExclusiveField, false, true, true },
        };
        for (const Case& c : cases)
        {
            ColliderConfiguration loaded;
            // Filled with a non-null id first, so the null found after loading a version 1 record
            // comes from the load and not from a fresh object.
            loaded.m_collisionGroupId.m_id = VQ::Uuid::CreateName("not loaded");
            const std::string xml = OldCollider(c.m_version, c.m_fields);
            ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, xml, loaded)) << xml;
            EXPECT_EQ(loaded.m_isTrigger, c.m_trigger) << xml;
            EXPECT_EQ(loaded.m_isExclusive, c.m_exclusive) << xml;
            EXPECT_EQ(loaded.m_isInSceneQueries, c.m_inSceneQueries) << xml;
            if (c.m_version == 1)
            {
                EXPECT_TRUE(loaded.m_collisionGroupId.m_id.IsNull()) << xml;
            }
        }
    }

    // A record of version 3 or below that already holds "InSceneQueries" (written by hand, or by a tool that knew the
    // field) and is a trigger: its upgrade must leave one element of that name, not a second beside it.
    TEST_F(ColliderConfigurationTest, AnOlderTriggerThatAlreadyHoldsInSceneQueriesKeepsOneSuchElement)
    {
        const std::string inSceneQueries =
            R"(		<Class name="bool" field="InSceneQueries" value="true" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
)";
        // The lowest and the highest version to which the scene query rule applies.
        for (int version : { 1, 3 })
        {
            const std::string xml = OldCollider(version, std::string(TriggerField) + inSceneQueries);
            ColliderConfiguration loaded;
            // Receives the element tree as it stands after the upgrade. The loaded object alone
            // couldn't reveal a duplicate element, since both copies would end up in one field.
            VQ::Serialize::DataElementNode converted;
            ASSERT_TRUE(VqPhysicsTest::LoadXmlKeepingConverted(m_context, xml, loaded, converted)) << xml;
            int named = 0;
            for (int i = 0; i < converted.GetNumSubElements(); ++i)
            {
                named += converted.GetSubElement(i).GetName() == VQ::Serialize::NameCrc("InSceneQueries") ? 1 : 0;
            }
            EXPECT_EQ(named, 1) << xml;
            // Starts as true, the opposite of the expected value, so a read that left it untouched
            // would fail the check below.
            bool stored = true;
            VQ::Serialize::DataElementNode* element = converted.FindSubElement(VQ::Serialize::NameCrc("InSceneQueries"));
            // A fatal check, because the pointer is dereferenced on the next line.
            ASSERT_NE(element, nullptr);
            ASSERT_TRUE(element->GetData(stored));
            EXPECT_FALSE(stored) << "an older trigger is out of scene queries";
            EXPECT_TRUE(loaded.m_isTrigger);
            EXPECT_FALSE(loaded.m_isInSceneQueries) << xml;
        }
    }

    TEST_F(ColliderConfigurationTest, EditRowsFollowTheStoredFieldsOwnOrder)
    {
        // Uses a context of its own, constructed with both arguments true, because the rows are
        // read from m_editData, which the test requires to be non-null.
        VQ::SerializeContext context(true, true);
        VQ::AssetManagerComponent::Reflect(&context);
        VqPhysicsTest::ReflectCollisionTypes(&context);
        Physics::MaterialSlots::Reflect(&context);
        ColliderConfiguration::Reflect(&context);
        const VQ::SerializeContext::ClassData* data = context.FindClassData(ColliderConfiguration::RTTI_Type());
        ASSERT_NE(data->m_editData, nullptr);
        std::vector<std::string> labels;
        for (const auto& element : data->m_editData->m_elements)
        {
            // A null name is turned into an empty label, as building a std::string from a null
            // pointer is undefined.
            labels.push_back(element.m_name ? element.m_name : "");
        }
        // The two "Simulated" labels in a row fit the real row and its dummy, whose visibility
        // getters never show both at once. Reordering the rows or renaming one fails here.
        EXPECT_EQ(labels, (std::vector<std::string>{ "", "Trigger", "Simulated", "Simulated", "In Scene Queries", "Collision Layer", "Collides With",
                              "Offset", "Rotation", "", "Tag", "Rest offset", "Contact offset" }));
    }
} // namespace ColliderConfigurationTests

namespace ColliderConfigurationTests
{
    // Offsets at the ends of a float, as a hand-written or foreign record may hold them: whichever handler the editor
    // runs, and in whichever order, the rest offset ends below the contact offset and nothing becomes a NaN.
    TEST_F(ColliderConfigurationTest, OffsetEditsAtTheEndsOfAFloatLeaveBothOffsetsOrdered)
    {
        // These values break simple arithmetic. Infinity minus infinity is NaN, and adding 0.01 to
        // the largest float rounds back to the same number, so "rest plus a gap" would not end up
        // above rest.
        const float inf = std::numeric_limits<float>::infinity();
        const float big = std::numeric_limits<float>::max();
        // Besides the extremes, the last two rows hold equal offsets at the top and bottom of the
        // range, where one of the two has no room left to move.
        const std::pair<float, float> rows[] = {
            { inf, 0.02f }, { big, 0.02f }, { -inf, 0.02f }, { 0.0f, inf }, { 50.0f, 50.0f }, { 0.0f, 0.0f },
        };
        for (const auto& [rest, contact] : rows)
        {
            // Each handler corrects one offset against the other, so the second call works on what
            // the first left behind. A fresh collider is used for each order, and only the final
            // state is checked.
            for (const bool restFirst : { true, false })
            {
                ColliderConfiguration collider;
                collider.m_restOffset = rest;
                collider.m_contactOffset = contact;
                restFirst ? collider.OnRestOffsetChanged() : collider.OnContactOffsetChanged();
                restFirst ? collider.OnContactOffsetChanged() : collider.OnRestOffsetChanged();
                EXPECT_FALSE(std::isnan(collider.m_restOffset) || std::isnan(collider.m_contactOffset)) << rest << " " << contact;
                EXPECT_LT(collider.m_restOffset, collider.m_contactOffset) << rest << " " << contact << (restFirst ? " rest first" : " contact first");
            }
        }
    }
} // namespace ColliderConfigurationTests

namespace ColliderConfigurationTests
{
    // A record marked with an old version may already hold every field of today's (a tool that wrote the new
    // shape under the old number): each upgrade rule that applies still has the last word over what it holds.
    TEST_F(ColliderConfigurationTest, AnOldNumberOverAWholeNewRecordIsUpgradedAsItsNumberSays)
    {
        // The group, exclusive and scene query values are the opposite of what the upgrades
        // produce, so for each version the table shows exactly which rules ran.
        ColliderConfiguration written;
        written.m_collisionGroupId.m_id = VQ::Uuid::CreateName("stored group");
        written.m_isExclusive = false;
        written.m_isTrigger = true;
        written.m_isInSceneQueries = true;
        written.m_tag = "wheel";
        const std::string current = VqPhysicsTest::SaveXml(m_context, written);
        const std::string marker = R"(name="ColliderConfiguration" version="7")";
        // The marker must be present before the loop: find would otherwise return npos, and
        // replace would throw std::out_of_range.
        ASSERT_NE(current.find(marker), std::string::npos) << current;
        struct Case
        {
            int m_version;
            bool m_groupKept;
            bool m_exclusive;
            bool m_inSceneQueries;
        };
        // One rule drops out with each step up. Version 1 loses the group, becomes exclusive and
        // leaves scene queries; version 2 keeps the group; version 3 also keeps its exclusive
        // value; version 4 keeps all three as stored.
        const Case cases[] = { { 1, false, true, false }, { 2, true, true, false }, { 3, true, false, false }, { 4, true, false, true } };
        for (const Case& c : cases)
        {
            // Each case relabels a new copy of the saved text, since the marker is gone from a
            // copy once its version has been replaced.
            std::string xml = current;
            xml.replace(xml.find(marker), marker.size(), R"(name="ColliderConfiguration" version=")" + std::to_string(c.m_version) + "\"");
            ColliderConfiguration loaded;
            ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, xml, loaded)) << xml;
            EXPECT_EQ(loaded.m_collisionGroupId.m_id == written.m_collisionGroupId.m_id, c.m_groupKept) << c.m_version;
            EXPECT_EQ(loaded.m_isExclusive, c.m_exclusive) << c.m_version;
            EXPECT_EQ(loaded.m_isInSceneQueries, c.m_inSceneQueries) << c.m_version;
            // No upgrade rule touches the trigger or the tag, so both must come through for each
            // version.
            EXPECT_TRUE(loaded.m_isTrigger);
            EXPECT_EQ(loaded.m_tag, "wheel");
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace ColliderConfigurationTests
