/*
 * Keeps the values of one material in plain members, offers them through the read interface of
 * IMaterialData and adds setters for whoever fills it. Data enters through the setters or through
 * the fields registered by Reflect and leaves through the getters, with nothing computed or
 * cross-checked in between. Colors, opacity and shininess start with usable defaults, while the
 * optional settings keep "not given" apart from false or zero. The setters may be called in any
 * order, as each one touches only its own member.
 */
#pragma once
// One material of an imported scene as importers fill it. Texture assignments
// all pass through the overridable SetTexture that moves from a string, so an
// override of that one operation sees every one of them; empty paths and empty
// custom values are ignored. Optional physically based settings stay unset
// unless the source scene supplied them.

#include <SceneCore/DataTypes/IMaterialData.h>

#include <VqCore/std/containers.h>

namespace VQ
{
    // A forward declaration is enough because Reflect takes the context by pointer only.
    class ReflectContext;
}

namespace VQ::SceneData::GraphData
{
    // Reading goes through the interface, so code that only consumes a material can work with
    // IMaterialData. Access is not synchronized: filling a material while another thread reads it
    // needs a lock outside this class.
    class MaterialData : public VQ::SceneAPI::DataTypes::IMaterialData
    {
    public:
        // Names the base next to the class so that run-time casts can go between the two. The id
        // stands for this type and must not be reused for another class.
        VQ_RTTI(MaterialData, "{F2EE1768-183B-483E-9778-CB3D3D0DA68A}", VQ::SceneAPI::DataTypes::IMaterialData);

        using TextureMapType = VQ::SceneAPI::DataTypes::IMaterialData::TextureMapType;

        // Static, since it describes the class and needs no material to exist.
        static void Reflect(VQ::ReflectContext* context);

        ~MaterialData() override = default;

        //! Writes the description listed in GraphDataDebugOutput.cpp.
        void GetDebugOutput(VQ::SceneAPI::Utilities::DebugOutput& output) const override;

        // Name and type are returned by reference and stay valid only as long as the material;
        // copy them to keep them longer.
        const VQStd::string& GetMaterialName() const override { return m_materialName; }
        const VQStd::string& GetMaterialType() const override { return m_materialType; }
        // A slot without entry gives an empty string, not an error.
        const VQStd::string& GetTexture(TextureMapType mapType) const override;
        // Gives an empty any for an unknown key, so check has_value before casting the result.
        VQStd::any GetCustomValue(VQStd::string key) const override;
        bool IsNoDraw() const override { return m_isNoDraw; }
        const VQ::Vector3& GetDiffuseColor() const override { return m_diffuseColor; }
        const VQ::Vector3& GetSpecularColor() const override { return m_specularColor; }
        const VQ::Vector3& GetEmissiveColor() const override { return m_emissiveColor; }
        float GetOpacity() const override { return m_opacity; }
        float GetShininess() const override { return m_shininess; }
        // An optional flag has three states: unset, false and true. Callers that need a plain
        // value choose their own fallback with value_or, as the script methods in Reflect do.
        VQStd::optional<bool> GetUseColorMap() const override { return m_useColorMap; }
        VQStd::optional<VQ::Vector3> GetBaseColor() const override { return m_baseColor; }
        VQStd::optional<bool> GetUseMetallicMap() const override { return m_useMetallicMap; }
        VQStd::optional<float> GetMetallicFactor() const override { return m_metallicFactor; }
        VQStd::optional<bool> GetUseRoughnessMap() const override { return m_useRoughnessMap; }
        VQStd::optional<float> GetRoughnessFactor() const override { return m_roughnessFactor; }
        VQStd::optional<bool> GetUseEmissiveMap() const override { return m_useEmissiveMap; }
        VQStd::optional<float> GetEmissiveIntensity() const override { return m_emissiveIntensity; }
        VQStd::optional<bool> GetUseAOMap() const override { return m_useAOMap; }
        VQStd::optional<bool> GetUseDisplacementMap() const override { return m_useDisplacementMap; }
        VQStd::optional<bool> GetIsOpaque() const override { return m_isOpaque; }
        VQStd::optional<bool> GetIsCutout() const override { return m_isCutout; }
        VQStd::optional<bool> GetIsEmissive() const override { return m_isEmissive; }
        VQStd::optional<bool> GetIsClearCoat() const override { return m_isClearCoat; }
        VQStd::optional<float> GetClearCoatFactor() const override { return m_clearCoatFactor; }
        VQStd::optional<bool> GetIsDoubleSided() const override { return m_isDoubleSided; }
        VQStd::optional<float> GetUVScale() const override { return m_uvScale; }
        std::uint64_t GetUniqueId() const override { return m_uniqueId; }
        std::uint32_t GetMetallicTextureChannel() const override { return m_metallicTextureChannel; }
        std::uint32_t GetRoughnessTextureChannel() const override { return m_roughnessTextureChannel; }
        std::uint32_t GetOpacityAlphaSource() const override { return m_opacityAlphaSource; }

        //! A null text is ignored.
        virtual void SetTexture(TextureMapType mapType, const char* textureFileName);
        // Copies the text and passes it on, so an empty one is ignored here too. A derived class
        // that overrides just one SetTexture hides the other overloads for calls through its own
        // type unless it adds a using declaration.
        virtual void SetTexture(TextureMapType mapType, const VQStd::string& textureFileName);
        //! An empty text is ignored: the slot keeps what it had.
        virtual void SetTexture(TextureMapType mapType, VQStd::string&& textureFileName);
        // This setter and the ones below store what they get without clamping or validation; an
        // opacity of 1.5 is kept and read back as 1.5.
        virtual void SetNoDraw(bool isNoDraw) { m_isNoDraw = isNoDraw; }
        virtual void SetDiffuseColor(const VQ::Vector3& color) { m_diffuseColor = color; }
        virtual void SetSpecularColor(const VQ::Vector3& color) { m_specularColor = color; }
        virtual void SetEmissiveColor(const VQ::Vector3& color) { m_emissiveColor = color; }
        virtual void SetOpacity(float opacity) { m_opacity = opacity; }
        virtual void SetShininess(float shininess) { m_shininess = shininess; }
        virtual void SetUniqueId(std::uint64_t uniqueId) { m_uniqueId = uniqueId; }
        // Unlike an empty texture path, an empty optional is not ignored: it puts the setting back
        // to unset. The same holds for the other setters that take an optional.
        virtual void SetUseColorMap(VQStd::optional<bool> value) { m_useColorMap = value; }
        virtual void SetBaseColor(const VQStd::optional<VQ::Vector3>& color) { m_baseColor = color; }
        virtual void SetUseMetallicMap(VQStd::optional<bool> value) { m_useMetallicMap = value; }
        virtual void SetMetallicFactor(VQStd::optional<float> factor) { m_metallicFactor = factor; }
        virtual void SetUseRoughnessMap(VQStd::optional<bool> value) { m_useRoughnessMap = value; }
        virtual void SetRoughnessFactor(VQStd::optional<float> factor) { m_roughnessFactor = factor; }
        virtual void SetUseEmissiveMap(VQStd::optional<bool> value) { m_useEmissiveMap = value; }
        virtual void SetEmissiveIntensity(VQStd::optional<float> intensity) { m_emissiveIntensity = intensity; }
        virtual void SetUseAOMap(VQStd::optional<bool> value) { m_useAOMap = value; }
        virtual void SetUseDisplacementMap(VQStd::optional<bool> value) { m_useDisplacementMap = value; }
        virtual void SetIsOpaque(VQStd::optional<bool> value) { m_isOpaque = value; }
        virtual void SetIsCutout(VQStd::optional<bool> value) { m_isCutout = value; }
        virtual void SetIsEmissive(VQStd::optional<bool> value) { m_isEmissive = value; }
        virtual void SetIsDoubleSided(VQStd::optional<bool> value) { m_isDoubleSided = value; }
        // The channel numbers and the alpha source are kept as plain integers and not checked for
        // range here.
        virtual void SetMetallicTextureChannel(std::uint32_t channel) { m_metallicTextureChannel = channel; }
        virtual void SetRoughnessTextureChannel(std::uint32_t channel) { m_roughnessTextureChannel = channel; }
        virtual void SetOpacityAlphaSource(std::uint32_t source) { m_opacityAlphaSource = source; }
        virtual void SetIsClearCoat(VQStd::optional<bool> value) { m_isClearCoat = value; }
        virtual void SetClearCoatFactor(VQStd::optional<float> factor) { m_clearCoatFactor = factor; }
        virtual void SetUVScale(VQStd::optional<float> scale) { m_uvScale = scale; }
        //! An empty value is ignored: the key keeps what it had.
        virtual void SetCustomValue(VQStd::string key, const VQStd::any& value);

        // Name and type setters are not virtual, so a derived class cannot intercept them. They
        // accept an empty text, which replaces the earlier value, the default type included.
        void SetMaterialName(VQStd::string name) { m_materialName = std::move(name); }
        void SetMaterialType(VQStd::string type) { m_materialType = std::move(type); }

    protected:
        // One path per slot at most. Entries written through SetTexture are not empty, but a
        // derived class can reach the map directly and then has to keep that rule itself.
        VQStd::unordered_map<TextureMapType, VQStd::string> m_textureMap;
        // Values of any type under a free key; the reader must know the stored type to cast it
        // back.
        VQStd::unordered_map<VQStd::string, VQStd::any> m_customValues;
        // White diffuse with black specular and emissive, so a material nobody filled still has a
        // visible base tone and gives off no light.
        VQ::Vector3 m_diffuseColor = VQ::Vector3(1.0f);
        VQ::Vector3 m_specularColor = VQ::Vector3(0.0f);
        VQ::Vector3 m_emissiveColor = VQ::Vector3(0.0f);
        // Unset by default, which keeps a material without a base color distinct from one whose
        // base color is black.
        VQStd::optional<VQ::Vector3> m_baseColor;
        // Fully opaque by default, on a scale where 0 is fully transparent.
        float m_opacity = 1.0f;
        float m_shininess = 10.0f;
        VQStd::optional<float> m_metallicFactor;
        VQStd::optional<float> m_roughnessFactor;
        VQStd::optional<float> m_emissiveIntensity;
        VQStd::optional<bool> m_useColorMap;
        VQStd::optional<bool> m_useMetallicMap;
        VQStd::optional<bool> m_useRoughnessMap;
        VQStd::optional<bool> m_useEmissiveMap;
        VQStd::optional<bool> m_useAOMap;
        // This setting and the optional ones after it, down to m_uvScale, are registered neither
        // as stored fields nor for scripts, so they are available only through the C++ accessors
        // and are unset again in a material loaded from stored data.
        VQStd::optional<bool> m_useDisplacementMap;
        VQStd::optional<bool> m_isOpaque;
        VQStd::optional<bool> m_isEmissive;
        VQStd::optional<bool> m_isDoubleSided;
        VQStd::optional<bool> m_isCutout;
        VQStd::optional<bool> m_isClearCoat;
        VQStd::optional<float> m_clearCoatFactor;
        VQStd::optional<float> m_uvScale;
        bool m_isNoDraw = false;
        //! What GetTexture answers for a slot without entry; never written.
        VQStd::string m_emptyString;
        //! Importers always set it; zero until they do.
        std::uint64_t m_uniqueId = 0;
        std::uint32_t m_metallicTextureChannel = 0;
        std::uint32_t m_roughnessTextureChannel = 0;
        std::uint32_t m_opacityAlphaSource = 0;
        VQStd::string m_materialName;
        // Stands until SetMaterialType replaces it, so the type is not empty for an importer that
        // never sets one.
        VQStd::string m_materialType = "StandardPBR";
    };
} // namespace VQ::SceneData::GraphData
