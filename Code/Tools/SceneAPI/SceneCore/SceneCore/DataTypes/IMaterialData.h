#pragma once
// One material of an imported scene as processing reads it: colour terms,
// the texture file of each slot, physically based settings that stay unset
// unless the source scene supplied them, and free-form custom values.

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::SceneAPI::DataTypes
{
    class IMaterialData : public IGraphObject
    {
    public:
        VQ_RTTI(IMaterialData, "{4C0E818F-CEE8-48A0-AC3D-AC926811BFE4}", IGraphObject);

        //! Texture slots; stored manifests and scripts use the values.
        enum class TextureMapType : int
        {
            Diffuse = 0,
            Specular = 1,
            Bump = 2,
            Normal = 3,
            Metallic = 4,
            Roughness = 5,
            AmbientOcclusion = 6,
            Emissive = 7,
            BaseColor = 8,
            Displacement = 9,
            Opacity = 10,
        };

        ~IMaterialData() override = default;

        virtual const VQStd::string& GetMaterialName() const = 0;
        virtual const VQStd::string& GetMaterialType() const = 0;
        //! The slot's texture file; the empty text for a slot without one.
        virtual const VQStd::string& GetTexture(TextureMapType mapType) const = 0;
        //! A copy of the key's value; empty when the key has none.
        virtual VQStd::any GetCustomValue(VQStd::string key) const = 0;
        virtual bool IsNoDraw() const = 0;
        virtual const VQ::Vector3& GetDiffuseColor() const = 0;
        virtual const VQ::Vector3& GetSpecularColor() const = 0;
        virtual const VQ::Vector3& GetEmissiveColor() const = 0;
        virtual float GetOpacity() const = 0;
        virtual float GetShininess() const = 0;
        virtual VQStd::optional<bool> GetUseColorMap() const = 0;
        virtual VQStd::optional<VQ::Vector3> GetBaseColor() const = 0;
        virtual VQStd::optional<bool> GetUseMetallicMap() const = 0;
        virtual VQStd::optional<float> GetMetallicFactor() const = 0;
        virtual VQStd::optional<bool> GetUseRoughnessMap() const = 0;
        virtual VQStd::optional<float> GetRoughnessFactor() const = 0;
        virtual VQStd::optional<bool> GetUseEmissiveMap() const = 0;
        virtual VQStd::optional<float> GetEmissiveIntensity() const = 0;
        virtual VQStd::optional<bool> GetUseAOMap() const = 0;
        virtual VQStd::optional<bool> GetUseDisplacementMap() const = 0;
        virtual VQStd::optional<bool> GetIsOpaque() const = 0;
        virtual VQStd::optional<bool> GetIsCutout() const = 0;
        virtual VQStd::optional<bool> GetIsEmissive() const = 0;
        virtual VQStd::optional<bool> GetIsClearCoat() const = 0;
        virtual VQStd::optional<float> GetClearCoatFactor() const = 0;
        virtual VQStd::optional<bool> GetIsDoubleSided() const = 0;
        virtual VQStd::optional<float> GetUVScale() const = 0;
        virtual std::uint64_t GetUniqueId() const = 0;
        virtual std::uint32_t GetMetallicTextureChannel() const = 0;
        virtual std::uint32_t GetRoughnessTextureChannel() const = 0;
        virtual std::uint32_t GetOpacityAlphaSource() const = 0;
    };

    // The slot enumeration has no type id of its own: reflection knows it as its 32-bit integer, which
    // is also how the texture map stores its keys (a key type without an id could not be stored).
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<IMaterialData::TextureMapType>) { return VQ::VqTypeInfo<int>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<IMaterialData::TextureMapType>) { return VQ::TypeNameString(); }
} // namespace VQ::SceneAPI::DataTypes
