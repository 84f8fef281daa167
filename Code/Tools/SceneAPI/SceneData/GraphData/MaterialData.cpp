/*
 * Stores and looks up the texture paths and custom values of a material, and describes the class
 * to the serialize, edit and behavior contexts. A path given as a C text or as a constant string
 * first becomes a temporary string and then goes to the moving SetTexture, which does the actual
 * write to the texture map. Lookups answer an empty result for a missing entry and leave the maps
 * unchanged. Reflect handles one kind of context per call, so it has to run once for each context
 * that should know the class.
 */
#include <SceneData/GraphData/MaterialData.h>

#include <SceneData/EditAttributes.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ::SceneData::GraphData
{
    // The answer refers into this object, either to the stored path or to the shared
    // m_emptyString, so it must not be kept longer than the material. A later SetTexture for the
    // same slot changes the text seen through the reference.
    const VQStd::string& MaterialData::GetTexture(TextureMapType mapType) const
    {
        // Looked up with find because operator[] would insert an empty entry for a missing slot,
        // which a const method cannot do.
        auto found = m_textureMap.find(mapType);
        return found != m_textureMap.end() ? found->second : m_emptyString;
    }

    // Hands out a copy, so changing the result does not change the material. SetCustomValue
    // refuses empty values, so for keys written through it an empty result means that the key was
    // never set.
    VQStd::any MaterialData::GetCustomValue(VQStd::string key) const
    {
        auto found = m_customValues.find(key);
        return found != m_customValues.end() ? found->second : VQStd::any();
    }

    // The null test has to come before the string is built, since constructing a string from a
    // null pointer is undefined. A text of length zero passes this test and is dropped later by
    // the moving overload.
    void MaterialData::SetTexture(TextureMapType mapType, const char* textureFileName)
    {
        if (textureFileName)
        {
            // The temporary string picks the moving overload directly, without a detour through
            // the constant one. The call is virtual, so an override in a derived class receives
            // it.
            SetTexture(mapType, VQStd::string(textureFileName));
        }
    }

    // Leaves the caller's string intact at the price of one copy.
    void MaterialData::SetTexture(TextureMapType mapType, const VQStd::string& textureFileName)
    {
        // The explicit copy is what selects the moving overload; passing textureFileName itself
        // would call this same method again without end.
        SetTexture(mapType, VQStd::string(textureFileName));
    }

    // Setting a slot twice keeps the last path: after "a.png" and then "b.png" the slot holds
    // "b.png", and a following empty text still leaves "b.png". There is therefore no way to clear
    // a slot through this call.
    void MaterialData::SetTexture(TextureMapType mapType, VQStd::string&& textureFileName)
    {
        // Tested before the map is touched, because operator[] would already create an entry for
        // the slot. A rejected string is not moved from.
        if (!textureFileName.empty())
        {
            m_textureMap[mapType] = std::move(textureFileName);
        }
    }

    // An existing key gets the new value. Passing an empty any does not erase a key, as it is
    // ignored.
    void MaterialData::SetCustomValue(VQStd::string key, const VQStd::any& value)
    {
        if (value.has_value())
        {
            // The key is a by-value parameter that is not needed afterwards, so it can be moved
            // into the map, while the value is copied because the caller keeps its own.
            m_customValues[std::move(key)] = value;
        }
    }

    // The context decides what is registered: stored fields and editor texts for a serialize
    // context, script access for a behavior context.
    void MaterialData::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for a context of another kind, which then falls through to the
        // behavior part below.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The quoted names identify the values in stored data and need not match the members,
            // as "noDraw" for m_isNoDraw shows; changing one cuts it off from data stored under
            // the old name. Members not listed, among them the material name, the material type,
            // the custom values and the texture channels, are not part of the stored data and keep
            // their defaults after loading.
            serialize->Class<MaterialData>()
                ->Version(4)
                ->Field("textureMap", &MaterialData::m_textureMap)
                ->Field("diffuseColor", &MaterialData::m_diffuseColor)
                ->Field("specularColor", &MaterialData::m_specularColor)
                ->Field("emissiveColor", &MaterialData::m_emissiveColor)
                ->Field("opacity", &MaterialData::m_opacity)
                ->Field("shininess", &MaterialData::m_shininess)
                ->Field("noDraw", &MaterialData::m_isNoDraw)
                ->Field("uniqueId", &MaterialData::m_uniqueId)
                ->Field("useColorMap", &MaterialData::m_useColorMap)
                ->Field("baseColor", &MaterialData::m_baseColor)
                ->Field("useMetallicMap", &MaterialData::m_useMetallicMap)
                ->Field("metallicFactor", &MaterialData::m_metallicFactor)
                ->Field("useRoughnessMap", &MaterialData::m_useRoughnessMap)
                ->Field("roughnessFactor", &MaterialData::m_roughnessFactor)
                ->Field("useEmissiveMap", &MaterialData::m_useEmissiveMap)
                ->Field("emissiveIntensity", &MaterialData::m_emissiveIntensity)
                ->Field("useAOMap", &MaterialData::m_useAOMap);

            // An edit context is optional, so the descriptions are added only when the serialize
            // context has one.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                using VQ::SceneAPI::SceneData::Edit::DefaultHandler;
                // Each color is a Vector3, so its X, Y and Z are relabeled R, G and B; these
                // attributes belong to the element just before them and have to stay behind it.
                // The unique id is stored but gets no element here, so it is not offered for
                // editing.
                edit->Class<MaterialData>("Materials", "Material configuration for the parent.")
                    ->DataElement(DefaultHandler, &MaterialData::m_diffuseColor, "Diffuse", "Diffuse color component of the material.")
                    ->Attribute("LabelForX", "R")
                    ->Attribute("LabelForY", "G")
                    ->Attribute("LabelForZ", "B")
                    ->DataElement(DefaultHandler, &MaterialData::m_specularColor, "Specular", "Specular color component of the material.")
                    ->Attribute("LabelForX", "R")
                    ->Attribute("LabelForY", "G")
                    ->Attribute("LabelForZ", "B")
                    ->DataElement(DefaultHandler, &MaterialData::m_emissiveColor, "Emissive", "Emissive color component of the material.")
                    ->Attribute("LabelForX", "R")
                    ->Attribute("LabelForY", "G")
                    ->Attribute("LabelForZ", "B")
                    ->DataElement(DefaultHandler, &MaterialData::m_opacity, "Opacity",
                        "Opacity strength of the material, with 0 fully transparent and 1 fully opaque.")
                    ->DataElement(DefaultHandler, &MaterialData::m_shininess, "Shininess", "The shininess strength of the material.")
                    ->DataElement(DefaultHandler, &MaterialData::m_isNoDraw, "No draw", "If enabled the mesh with material will not be drawn.")
                    ->DataElement(DefaultHandler, &MaterialData::m_textureMap, "Texture map", "List of assigned texture slots.")
                    ->DataElement(DefaultHandler, &MaterialData::m_useColorMap, "Use Color Map", "True to use a color map, false to ignore it.")
                    ->DataElement(DefaultHandler, &MaterialData::m_baseColor, "Base Color", "The base color of the material.")
                    ->DataElement(DefaultHandler, &MaterialData::m_useMetallicMap, "Use Metallic Map",
                        "True to use a metallic map, false to ignore it.")
                    ->DataElement(DefaultHandler, &MaterialData::m_metallicFactor, "Metallic Factor", "How metallic the material is.")
                    ->DataElement(DefaultHandler, &MaterialData::m_useRoughnessMap, "Use Roughness Map",
                        "True to use a roughness map, false to ignore it.")
                    ->DataElement(DefaultHandler, &MaterialData::m_roughnessFactor, "Roughness Factor", "How rough the material is.")
                    ->DataElement(DefaultHandler, &MaterialData::m_useEmissiveMap, "Use Emissive Map",
                        "True to use an emissive map, false to ignore it.")
                    ->DataElement(DefaultHandler, &MaterialData::m_emissiveIntensity, "Emissive Intensity",
                        "The intensity of the emissiveness of the material.")
                    ->DataElement(DefaultHandler, &MaterialData::m_useAOMap, "Use Ambient Occlusion Map",
                        "True to use an ambient occlusion map, false to ignore it.");
            }
            // A serialize context is finished here and must not reach the behavior registration.
            return;
        }

        // The script side can only read: texture slots appear as integer constants with a null
        // setter, and no Set method is registered. The optional settings go through small lambdas
        // that replace an unset value, so an unset base color reads as (0, 0, 0), just like one
        // set to black. The unary plus turns each lambda into a plain function pointer for the
        // builder.
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            // Any other kind of context is left without a registration.
            return;
        }
        using namespace VQ::Script::Attributes;
        using VQ::SceneAPI::DataTypes::IMaterialData;
        behavior->Class<IMaterialData>("IMaterialData")
            ->Attribute(ExcludeFrom, ExcludeFlags::All)
            ->Attribute(ExcludeFrom, ExcludeFlags::ListAndDocumentation)
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene");
        // Scripts cannot tell an unset optional setting from a set false or zero.
        behavior->Class<MaterialData>("MaterialData")
            ->Attribute(Scope, ScopeFlags::Common)
            ->Attribute(Module, "scene")
            ->Property("AmbientOcclusion", +[]() { return static_cast<int>(TextureMapType::AmbientOcclusion); }, nullptr)
            ->Property("BaseColor", +[]() { return static_cast<int>(TextureMapType::BaseColor); }, nullptr)
            ->Property("Bump", +[]() { return static_cast<int>(TextureMapType::Bump); }, nullptr)
            ->Property("Diffuse", +[]() { return static_cast<int>(TextureMapType::Diffuse); }, nullptr)
            ->Property("Emissive", +[]() { return static_cast<int>(TextureMapType::Emissive); }, nullptr)
            ->Property("Metallic", +[]() { return static_cast<int>(TextureMapType::Metallic); }, nullptr)
            ->Property("Normal", +[]() { return static_cast<int>(TextureMapType::Normal); }, nullptr)
            ->Property("Roughness", +[]() { return static_cast<int>(TextureMapType::Roughness); }, nullptr)
            ->Property("Specular", +[]() { return static_cast<int>(TextureMapType::Specular); }, nullptr)
            ->Method("GetTexture", &MaterialData::GetTexture)
            ->Method("GetMaterialName", &MaterialData::GetMaterialName)
            ->Method("IsNoDraw", &MaterialData::IsNoDraw)
            ->Method("GetDiffuseColor", &MaterialData::GetDiffuseColor)
            ->Method("GetSpecularColor", &MaterialData::GetSpecularColor)
            ->Method("GetEmissiveColor", &MaterialData::GetEmissiveColor)
            ->Method("GetOpacity", &MaterialData::GetOpacity)
            ->Method("GetUniqueId", &MaterialData::GetUniqueId)
            ->Method("GetShininess", &MaterialData::GetShininess)
            ->Method("GetUseColorMap", +[](const MaterialData* material) { return material->GetUseColorMap().value_or(false); })
            ->Method("GetBaseColor", +[](const MaterialData* material) { return material->GetBaseColor().value_or(VQ::Vector3(0.0f)); })
            ->Method("GetUseMetallicMap", +[](const MaterialData* material) { return material->GetUseMetallicMap().value_or(false); })
            ->Method("GetMetallicFactor", +[](const MaterialData* material) { return material->GetMetallicFactor().value_or(0.0f); })
            ->Method("GetUseRoughnessMap", +[](const MaterialData* material) { return material->GetUseRoughnessMap().value_or(false); })
            ->Method("GetRoughnessFactor", +[](const MaterialData* material) { return material->GetRoughnessFactor().value_or(0.0f); })
            ->Method("GetUseEmissiveMap", +[](const MaterialData* material) { return material->GetUseEmissiveMap().value_or(false); })
            ->Method("GetEmissiveIntensity", +[](const MaterialData* material) { return material->GetEmissiveIntensity().value_or(0.0f); })
            ->Method("GetUseAOMap", +[](const MaterialData* material) { return material->GetUseAOMap().value_or(false); });
    }
} // namespace VQ::SceneData::GraphData
