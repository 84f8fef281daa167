/*
 * Checks the material's defaults, its setters and what reflection exposes of it. The first tests
 * use plain objects, with a recording subclass to watch how texture paths travel between the
 * setter overloads. The later ones send a material through an XML stream and compare the lists of
 * stored fields, editor labels and script methods, which differ from each other on purpose of this
 * check. Several cases rest on values that are ignored, so they look at what stayed unchanged as
 * much as at what was set.
 */
#include "ReflectionProbe.h"

#include <SceneData/GraphData/MaterialData.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/std/string/string.h>

namespace
{
    using VQ::SceneData::GraphData::MaterialData;
    using TextureMapType = MaterialData::TextureMapType;

    // A material that records every texture assignment reaching the moving setter.
    class RecordingMaterial : public MaterialData
    {
    public:
        using MaterialData::SetTexture;
        // Overriding one overload would hide the others by name; the using declaration keeps them
        // callable on this class. They are observed here because they pass their text on to this
        // virtual one.
        void SetTexture(TextureMapType mapType, VQStd::string&& textureFileName) override
        {
            // Recorded before the call below, which may leave the string empty once it is moved
            // from.
            m_seen.emplace_back(textureFileName.c_str(), textureFileName.size());
            MaterialData::SetTexture(mapType, std::move(textureFileName));
        }
        std::vector<std::string> m_seen;
    };

    TEST(MaterialData, NewMaterialHasTheDocumentedDefaults)
    {
        const MaterialData material;
        // Slots 0 to 10 are all eleven texture slots.
        for (int slot = 0; slot <= 10; ++slot)
        {
            EXPECT_TRUE(material.GetTexture(static_cast<TextureMapType>(slot)).empty()) << slot;
        }
        EXPECT_EQ(material.GetMaterialType(), "StandardPBR");
        EXPECT_TRUE(material.GetMaterialName().empty());
        EXPECT_EQ(material.GetDiffuseColor(), VQ::Vector3(1.0f));
        EXPECT_EQ(material.GetSpecularColor(), VQ::Vector3(0.0f));
        EXPECT_EQ(material.GetEmissiveColor(), VQ::Vector3(0.0f));
        EXPECT_EQ(material.GetOpacity(), 1.0f);
        EXPECT_EQ(material.GetShininess(), 10.0f);
        EXPECT_FALSE(material.IsNoDraw());
        // The optional settings start without a value, which is different from holding zero or
        // false.
        EXPECT_FALSE(material.GetBaseColor().has_value());
        EXPECT_FALSE(material.GetMetallicFactor().has_value());
        EXPECT_FALSE(material.GetIsDoubleSided().has_value());
        // These two are plain numbers and start at 0, not at an unset state.
        EXPECT_EQ(material.GetMetallicTextureChannel(), 0u);
        EXPECT_EQ(material.GetOpacityAlphaSource(), 0u);
    }

    // Once a slot has a path, neither an empty text nor a null pointer clears it; a path for
    // another slot leaves it alone too.
    TEST(MaterialData, EmptyAndNullTexturePathsLeaveTheSlotAsItWas)
    {
        RecordingMaterial material;
        const VQStd::string path = "textures/wood.png";
        material.SetTexture(TextureMapType::Diffuse, path);
        material.SetTexture(TextureMapType::Diffuse, "");
        material.SetTexture(TextureMapType::Diffuse, static_cast<const char*>(nullptr));
        material.SetTexture(TextureMapType::Normal, "textures/wood_n.png");
        EXPECT_EQ(material.GetTexture(TextureMapType::Diffuse), "textures/wood.png");
        EXPECT_EQ(material.GetTexture(TextureMapType::Normal), "textures/wood_n.png");
        EXPECT_TRUE(material.GetTexture(TextureMapType::Bump).empty());
        // The null pointer never reaches the moving setter; the empty text does.
        EXPECT_EQ(material.m_seen, (std::vector<std::string>{ "textures/wood.png", "", "textures/wood_n.png" }));
    }

    TEST(MaterialData, CustomValuesIgnoreEmptyValuesAndTakeAnyType)
    {
        MaterialData material;
        // An empty value does not even create the name.
        material.SetCustomValue("gloss", VQStd::any());
        EXPECT_FALSE(material.GetCustomValue("gloss").has_value());
        material.SetCustomValue("gloss", VQStd::any(3));
        // Nor does it erase: the 3 stored one line earlier is still read back.
        material.SetCustomValue("gloss", VQStd::any());
        EXPECT_EQ(VQStd::any_cast<int>(material.GetCustomValue("gloss")), 3);
        // A value may be replaced by one of another type, here an int by a string.
        material.SetCustomValue("gloss", VQStd::any(VQStd::string("high")));
        EXPECT_EQ(VQStd::any_cast<VQStd::string>(material.GetCustomValue("gloss")), "high");
        // Names are case-sensitive, and an unknown one gives an empty value instead of failing.
        EXPECT_FALSE(material.GetCustomValue("Gloss").has_value());
    }

    TEST(MaterialData, OptionalSettingsCanBeClearedAndCloneCopiesNothing)
    {
        MaterialData material;
        material.SetIsOpaque(true);
        EXPECT_EQ(material.GetIsOpaque(), VQStd::optional<bool>(true));
        // Optionals, unlike texture paths and custom values, do accept an empty value, and it
        // clears them.
        material.SetIsOpaque(std::nullopt);
        EXPECT_FALSE(material.GetIsOpaque().has_value());

        MaterialData source;
        source.SetOpacity(0.25f);
        source.SetMaterialName("wood");
        source.SetTexture(TextureMapType::Diffuse, "a.png");
        // Cloning attributes leaves the target at its defaults: opacity stays 1 rather than
        // becoming 0.25. The copy constructor further down is the way to take the settings over.
        material.CloneAttributesFrom(&source);
        EXPECT_EQ(material.GetOpacity(), 1.0f);
        EXPECT_TRUE(material.GetMaterialName().empty());
        EXPECT_TRUE(material.GetTexture(TextureMapType::Diffuse).empty());

        const MaterialData copy(source);
        EXPECT_EQ(copy.GetTexture(TextureMapType::Diffuse), "a.png");
        EXPECT_EQ(copy.GetMaterialName(), "wood");
    }

    TEST(MaterialDataReflection, SerializedFormHoldsSeventeenFieldsAndRoundTrips)
    {
        VqTest::ReflectionApplicationStub host;
        MaterialData::Reflect(&host.Serialize());
        // The comparison covers order as well as names, so moving a field in the reflection code
        // fails here too.
        EXPECT_EQ(SceneDataTest::FieldNames(host.Serialize(), MaterialData::RTTI_Type()),
            (std::vector<std::string>{ "textureMap", "diffuseColor", "specularColor", "emissiveColor", "opacity", "shininess", "noDraw",
                "uniqueId", "useColorMap", "baseColor", "useMetallicMap", "metallicFactor", "useRoughnessMap", "roughnessFactor",
                "useEmissiveMap", "emissiveIntensity", "useAOMap" }));
        EXPECT_EQ(host.Serialize().FindClassData(MaterialData::RTTI_Type())->m_version, 4u);

        MaterialData material;
        material.SetTexture(TextureMapType::Roughness, "r.png");
        material.SetShininess(3.0f);
        material.SetUniqueId(77);
        material.SetMetallicFactor(0.5f);
        // The name and the cutout flag are not among the seventeen fields. They are set so that
        // the loaded object can show that they were left out.
        material.SetMaterialName("not stored");
        material.SetIsCutout(true);
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::BasicByteContainerStream<VQStd::vector<VQ::u8>> stream(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamXml, &material, MaterialData::RTTI_Type(), &host.Serialize()));
        // The stream stands at its end after saving and has to be rewound before it can be read.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        MaterialData loaded;
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(stream, &host.Serialize(), MaterialData::RTTI_Type(), &loaded))
            << std::string(bytes.begin(), bytes.end());
        EXPECT_EQ(loaded.GetTexture(TextureMapType::Roughness), "r.png");
        EXPECT_EQ(loaded.GetShininess(), 3.0f);
        EXPECT_EQ(loaded.GetUniqueId(), 77u);
        EXPECT_EQ(loaded.GetMetallicFactor(), VQStd::optional<float>(0.5f));
        // The fresh object keeps its default name and unset flag, since the stream has nothing to
        // put there.
        EXPECT_TRUE(loaded.GetMaterialName().empty());
        EXPECT_FALSE(loaded.GetIsCutout().has_value());
    }

    TEST(MaterialDataReflection, EditorListsSixteenElementsAndScriptsSeeFlattenedSettings)
    {
        VQ::SerializeContext serialize(true, true);
        MaterialData::Reflect(&serialize);
        // One label fewer than there are stored fields: the unique id is saved but not offered for
        // editing.
        EXPECT_EQ(SceneDataTest::EditLabels(serialize, MaterialData::RTTI_Type()),
            (std::vector<std::string>{ "Diffuse", "Specular", "Emissive", "Opacity", "Shininess", "No draw", "Texture map", "Use Color Map",
                "Base Color", "Use Metallic Map", "Metallic Factor", "Use Roughness Map", "Roughness Factor", "Use Emissive Map",
                "Emissive Intensity", "Use Ambient Occlusion Map" }));
        EXPECT_STREQ(serialize.FindClassData(MaterialData::RTTI_Type())->m_editData->m_name, "Materials");

        VQ::BehaviorContext behavior;
        MaterialData::Reflect(&behavior);
        VQ::BehaviorClass* materialInterface = behavior.FindClassByTypeId(VQ::SceneAPI::DataTypes::IMaterialData::RTTI_Type());
        ASSERT_NE(materialInterface, nullptr);
        EXPECT_EQ(materialInterface->m_name, "IMaterialData");
        SceneDataTest::ExpectSceneScriptClass(*materialInterface);
        VQ::BehaviorClass* scripted = behavior.FindClassByTypeId(MaterialData::RTTI_Type());
        ASSERT_NE(scripted, nullptr);
        SceneDataTest::ExpectSceneScriptClass(*scripted);
        // Scripts get a subset of the getters. The material type, the custom values and the
        // opaque, cutout and double-sided flags are not in this list.
        EXPECT_EQ(SceneDataTest::MethodNames(*scripted),
            (std::vector<std::string>{ "GetBaseColor", "GetDiffuseColor", "GetEmissiveColor", "GetEmissiveIntensity", "GetMaterialName",
                "GetMetallicFactor", "GetOpacity", "GetRoughnessFactor", "GetShininess", "GetSpecularColor", "GetTexture", "GetUniqueId",
                "GetUseAOMap", "GetUseColorMap", "GetUseEmissiveMap", "GetUseMetallicMap", "GetUseRoughnessMap", "IsNoDraw" }));
        // The numbers are those scripts pass to GetTexture to choose a slot, so they must match
        // the C++ enumerators.
        for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{ { "AmbientOcclusion", 6 }, { "BaseColor", 8 }, { "Bump", 2 },
                 { "Diffuse", 0 }, { "Emissive", 7 }, { "Metallic", 4 }, { "Normal", 3 }, { "Roughness", 5 }, { "Specular", 1 } })
        {
            VQ::BehaviorProperty* constant = scripted->FindPropertyByReflectedName(name);
            ASSERT_NE(constant, nullptr) << name;
            // Without a setter, a script can't overwrite the constant.
            EXPECT_EQ(constant->m_setter, nullptr) << name;
            // No constant has the value -1, so a getter that wrote nothing would be noticed.
            int read = -1;
            ASSERT_TRUE(SceneDataTest::CallScript(*constant->m_getter, read, {})) << name;
            EXPECT_EQ(read, value) << name;
        }
        // Not every texture slot has a constant for scripts.
        EXPECT_EQ(scripted->FindPropertyByReflectedName("Displacement"), nullptr);

        MaterialData material;
        MaterialData* object = &material;
        // Starts at a value the call must replace, so the 0 read below comes from the getter.
        float factor = -1.0f;
        ASSERT_TRUE(SceneDataTest::CallScript(*scripted->m_methods.at("GetMetallicFactor"), factor, { SceneDataTest::Argument(object) }));
        // For scripts an unset optional is flattened to zero, so they can't tell it from a factor
        // that was set to 0. The base colour below behaves the same way and gives a zero vector.
        EXPECT_EQ(factor, 0.0f);
        VQ::Vector3 base(9.0f);
        ASSERT_TRUE(SceneDataTest::CallScript(*scripted->m_methods.at("GetBaseColor"), base, { SceneDataTest::Argument(object) }));
        EXPECT_EQ(base, VQ::Vector3(0.0f));
        material.SetMetallicFactor(0.75f);
        ASSERT_TRUE(SceneDataTest::CallScript(*scripted->m_methods.at("GetMetallicFactor"), factor, { SceneDataTest::Argument(object) }));
        EXPECT_EQ(factor, 0.75f);
    }
} // namespace
