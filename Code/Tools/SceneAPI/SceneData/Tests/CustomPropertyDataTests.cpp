/*
 * Checks that the custom property data keeps its own map, and that the map survives storage and
 * can be read by scripts. The first test works on plain objects. The second reflects the class
 * into a serialize context, sends an object through an XML stream, and then reflects it again into
 * a behavior context to call the getter the way a script would.
 */
#include "ReflectionProbe.h"

#include <SceneData/GraphData/CustomPropertyData.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

namespace
{
    using VQ::SceneData::GraphData::CustomPropertyData;
    using PropertyMap = CustomPropertyData::PropertyMap;

    TEST(CustomPropertyData, MapIsOwnedAndReplacedByCopy)
    {
        PropertyMap outside{ { "mass", VQStd::any(2.5f) } };
        CustomPropertyData properties(outside);
        // The getter hands out a mutable reference, so this adds to the object's map (two entries)
        // while the map it was built from stays at one.
        properties.GetPropertyMap()["label"] = VQStd::any(VQStd::string("arm"));
        EXPECT_EQ(properties.GetPropertyMap().size(), 2u);
        EXPECT_EQ(outside.size(), 1u);

        // The argument is the object's own map. A setter that cleared its map before copying would
        // end up with no entries instead of two.
        properties.SetPropertyMap(properties.GetPropertyMap());
        EXPECT_EQ(properties.GetPropertyMap().size(), 2u);

        // Setting replaces and does not merge: "label" is gone and one entry remains. "late" is
        // added to the source afterwards and must not show up in the object.
        properties.SetPropertyMap(outside);
        outside["late"] = VQStd::any(1);
        ASSERT_EQ(properties.GetPropertyMap().size(), 1u);
        EXPECT_EQ(VQStd::any_cast<float>(properties.GetPropertyMap().at("mass")), 2.5f);

        CustomPropertyData other(PropertyMap{ { "x", VQStd::any(1) } });
        // Cloning attributes carries no properties over, so "x" stays absent.
        properties.CloneAttributesFrom(&other);
        EXPECT_EQ(properties.GetPropertyMap().count("x"), 0u);
        EXPECT_EQ(properties.RTTI_GetType(), VQ::Uuid::CreateString("{19BC99F8-E461-4079-B734-E2628B0B1837}"));
        EXPECT_TRUE(properties.RTTI_IsTypeOf(VQ::Uuid::CreateString("{A524B276-A4C5-496D-A4E5-C219A78DF58D}")));
    }

    TEST(CustomPropertyDataReflection, MapIsStoredUnderPropertyMapAndScriptsReadIt)
    {
        VqTest::ReflectionApplicationStub host;
        CustomPropertyData::Reflect(&host.Serialize());
        EXPECT_EQ(SceneDataTest::FieldNames(host.Serialize(), CustomPropertyData::RTTI_Type()), std::vector<std::string>{ "propertyMap" });
        EXPECT_EQ(host.Serialize().FindClassData(CustomPropertyData::RTTI_Type())->m_version, 1u);

        CustomPropertyData stored(PropertyMap{ { "count", VQStd::any(7) }, { "name", VQStd::any(VQStd::string("arm")) } });
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::BasicByteContainerStream<VQStd::vector<VQ::u8>> stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &stored, CustomPropertyData::RTTI_Type(), &host.Serialize()));
        // Saving leaves the stream position behind the written data, so it has to return to the
        // start before loading.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        CustomPropertyData loaded;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(stream, &host.Serialize(), CustomPropertyData::RTTI_Type(), &loaded))
            << std::string(bytes.begin(), bytes.end());
        // The stored XML is attached to the failure message, so a mismatch can be read without a
        // debugger.
        ASSERT_EQ(loaded.GetPropertyMap().size(), 2u) << std::string(bytes.begin(), bytes.end());
        EXPECT_EQ(VQStd::any_cast<int>(loaded.GetPropertyMap().at("count")), 7);
        EXPECT_EQ(VQStd::any_cast<VQStd::string>(loaded.GetPropertyMap().at("name")), "arm");

        VQ::BehaviorContext behavior;
        CustomPropertyData::Reflect(&behavior);
        VQ::BehaviorClass* propertyInterface = behavior.FindClassByTypeId(VQ::SceneAPI::DataTypes::ICustomPropertyData::RTTI_Type());
        ASSERT_NE(propertyInterface, nullptr);
        EXPECT_EQ(propertyInterface->m_name, "ICustomPropertyData");
        SceneDataTest::ExpectSceneScriptClass(*propertyInterface);
        VQ::Script::Attributes::ExcludeFlags exclude{};
        ASSERT_TRUE(SceneDataTest::ReadClassAttribute(*propertyInterface, VQ::Script::Attributes::ExcludeFrom, exclude));
        EXPECT_EQ(exclude, VQ::Script::Attributes::ExcludeFlags::ListAndDocumentation);
        // The interface is registered without methods; scripts get the map through the concrete
        // class below.
        EXPECT_TRUE(propertyInterface->m_methods.empty());

        VQ::BehaviorClass* scripted = behavior.FindClassByTypeId(CustomPropertyData::RTTI_Type());
        ASSERT_NE(scripted, nullptr);
        SceneDataTest::ExpectSceneScriptClass(*scripted);
        EXPECT_FALSE(scripted->HasAttribute(VQ::Script::Attributes::ExcludeFrom));
        VQ::BehaviorMethod* getMap = scripted->m_methods.at("GetPropertyMap");
        VQ::BehaviorArgument result;
        result.Set(VQ::Internal::DescribeBehaviorParameter<const PropertyMap&>());
        VQ::BehaviorArgument self = SceneDataTest::Argument(stored);
        ASSERT_TRUE(getMap->Call(VQStd::span<VQ::BehaviorArgument>(&self, 1), &result));
        // Comparing addresses shows that the script call returns a reference to the map inside the
        // object and not a copy.
        EXPECT_EQ(result.m_value, &stored.GetPropertyMap());
    }
} // namespace
