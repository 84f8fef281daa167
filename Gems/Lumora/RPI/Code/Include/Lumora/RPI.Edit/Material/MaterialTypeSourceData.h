#pragma once
// A `.materialtype` source in memory: its description and version, the
// version updates, the UV name map and the property layout, a tree of
// property groups holding property definitions. The id of a group or
// property is the names along its path joined by "." ("/" is accepted
// between pieces when finding). Walking down the tree, each group extends a
// name context by its name and its shader input and option prefixes. An
// older layout (group definitions beside a map of properties per group) is
// merged into the tree by UpgradeLegacyFormat, which the loader calls right
// after reading, before ResolveUvEnums. Shaders, functors and material
// pipelines (additions that apply under one pipeline only) sit beside the
// layout; groups carry functors of their own. Groups own their subtrees uniquely;
// the model is movable, not copyable, and meant for one thread at a time.

#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialPropertySourceData.h>
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>
#include <Lumora/RPI.Reflect/Material/MaterialShaderParameterLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/Outcome/Outcome.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialTypeAssetCreator;

    class MaterialTypeSourceData
    {
    public:
        VQ_TYPE_INFO(VQ::RPI::MaterialTypeSourceData, "{14085B6F-42E8-447D-9833-E1E45C2510B2}");

        //! A group of the older layout; its JSON form is the group serializer's.
        struct GroupDefinition
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialTypeSourceData::GroupDefinition, "{B2D0FC5C-72A3-435E-A194-1BFDABAC253D}");

            VQStd::string m_name;
            VQStd::string m_displayName;
            VQStd::string m_description;
        };

        //! One step from an older version: actions in the shape MaterialVersionUpdate::Action reads.
        struct VersionUpdateDefinition
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialTypeSourceData::VersionUpdateDefinition, "{2C9D3B91-0585-4BC9-91D2-4CF0C71BC4B7}");

            using Action = VQStd::map<VQStd::string, MaterialPropertyValue>;

            uint32_t m_toVersion = 0;
            VQStd::vector<Action> m_actions;
        };

        //! One shader the material type draws with: its source (relative to the `.materialtype`), its tag,
        //! the kind of draw item it makes and the option values fixed for it.
        struct ShaderVariantReferenceData
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialTypeSourceData::ShaderVariantReferenceData, "{927F3AAE-C0A9-4B79-B773-A97211E4E514}");

            ShaderVariantReferenceData() = default;
            explicit ShaderVariantReferenceData(std::string_view shaderFilePath)
                : m_shaderFilePath(shaderFilePath)
            {
            }

            VQStd::string m_shaderFilePath;
            VQ::Name m_shaderTag;
            ShaderCollection::Item::DrawItemType m_drawItemType = ShaderCollection::Item::DrawItemType::Raster;
            VQStd::unordered_map<VQ::Name, VQ::Name, VQ::NameHash> m_shaderOptionValues;
        };

        //! What applies only under one material pipeline: its own properties (by bare name), shaders and functors.
        struct MaterialPipelineState
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialTypeSourceData::MaterialPipelineState, "{AA4648A2-4E0A-4AAB-BC85-FE762D449CA7}");

            VQStd::vector<MaterialPropertySourceData> m_materialTypeProperties;
            VQStd::vector<ShaderVariantReferenceData> m_shaderCollection;
            MaterialFunctorSourceDataHolderList m_materialFunctorSourceData;
        };

        class PropertyGroup final
        {
            friend class MaterialTypeSourceData;

        public:
            // Run-time type information lets groups be held by owning pointer in the JSON form.
            VQ_RTTI(VQ::RPI::MaterialTypeSourceData::PropertyGroup, "{BA3AA0E4-C74D-4FD0-ADB2-00B060F06314}");

            using PropertyList = VQStd::vector<std::unique_ptr<MaterialPropertySourceData>>;
            using GroupList = VQStd::vector<std::unique_ptr<PropertyGroup>>;

            PropertyGroup() = default;
            PropertyGroup(const PropertyGroup&) = delete;
            PropertyGroup& operator=(const PropertyGroup&) = delete;
            PropertyGroup(PropertyGroup&&) = default;
            PropertyGroup& operator=(PropertyGroup&&) = default;

            const VQStd::string& GetName() const { return m_name; }
            const VQStd::string& GetDisplayName() const { return m_displayName; }
            const VQStd::string& GetDescription() const { return m_description; }
            const VQStd::string& GetShaderInputsPrefix() const { return m_shaderInputsPrefix; }
            const VQStd::string& GetShaderOptionsPrefix() const { return m_shaderOptionsPrefix; }
            const PropertyList& GetProperties() const { return m_properties; }
            const GroupList& GetPropertyGroups() const { return m_propertyGroups; }
            const MaterialFunctorSourceDataHolderList& GetFunctors() const { return m_materialFunctorSourceData; }

            void SetDisplayName(std::string_view displayName) { m_displayName = displayName; }
            void SetDescription(std::string_view description) { m_description = description; }

            //! Null, with an error, for an invalid name or one a property or group here already has.
            MaterialPropertySourceData* AddProperty(std::string_view name);
            PropertyGroup* AddPropertyGroup(std::string_view name);
            static PropertyGroup* AddPropertyGroup(std::string_view name, GroupList& toPropertyGroupList);

            //! Properties by name, nested groups with "general" last, recursively.
            void SortProperties();

        private:
            VQStd::string m_name;
            VQStd::string m_displayName;
            VQStd::string m_description;
            VQStd::string m_shaderInputsPrefix;
            VQStd::string m_shaderOptionsPrefix;
            PropertyList m_properties;
            GroupList m_propertyGroups;
            MaterialFunctorSourceDataHolderList m_materialFunctorSourceData;
        };

        struct PropertyLayout
        {
            VQ_TYPE_INFO(VQ::RPI::MaterialTypeSourceData::PropertyLayout, "{AE53CF3F-5C3B-44F5-B2FB-306F0EB06393}");

            PropertyLayout() = default;
            PropertyLayout(const PropertyLayout&) = delete;
            PropertyLayout& operator=(const PropertyLayout&) = delete;
            PropertyLayout(PropertyLayout&&) = default;
            PropertyLayout& operator=(PropertyLayout&&) = default;

            //! Deprecated; a build refuses any value but 0.
            uint32_t m_versionOld = 0;
            //! The older layout: group definitions in display order, and each group's properties.
            VQStd::vector<GroupDefinition> m_groupsOld;
            VQStd::map<VQStd::string, VQStd::vector<MaterialPropertySourceData>> m_propertiesOld;
            PropertyGroup::GroupList m_propertyGroups;
        };

        //! Intermediate sources carry a lighting model and shader code but no shaders; explicit ones list their shaders.
        enum class Format
        {
            Invalid,
            Intermediate,
            Explicit,
        };

        using PropertyGroupChain = VQStd::vector<const PropertyGroup*>;
        using EnumeratePropertyGroupsCallback = VQStd::function<bool(const PropertyGroupChain&)>;
        using EnumeratePropertiesCallback = VQStd::function<bool(const MaterialPropertySourceData*, const MaterialNameContext&)>;

        static void Reflect(VQ::ReflectContext* context);

        MaterialTypeSourceData() = default;
        MaterialTypeSourceData(MaterialTypeSourceData&&) = default;
        MaterialTypeSourceData& operator=(MaterialTypeSourceData&&) = default;

        //! Adds a group under the group its id names (or at the top for a one-piece id).
        PropertyGroup* AddPropertyGroup(std::string_view propertyGroupId);
        //! Adds a property to the group its id names; a property needs a group.
        MaterialPropertySourceData* AddProperty(std::string_view propertyId);

        const PropertyGroup* FindPropertyGroup(std::string_view propertyGroupId) const;
        PropertyGroup* FindPropertyGroup(std::string_view propertyGroupId);
        const MaterialPropertySourceData* FindProperty(std::string_view propertyId) const;
        MaterialPropertySourceData* FindProperty(std::string_view propertyId);
        static const PropertyGroup* FindPropertyGroup(std::span<const std::string_view> pieces, std::span<const std::unique_ptr<PropertyGroup>> groups);
        static const MaterialPropertySourceData* FindProperty(
            std::span<const std::string_view> pieces, std::span<const std::unique_ptr<PropertyGroup>> groups);

        //! Splits at every "." and "/", keeping empty pieces.
        static VQStd::vector<std::string_view> TokenizeId(std::string_view id);
        //! Splits at the last "."; one piece when there is none.
        static VQStd::vector<std::string_view> SplitId(std::string_view id);

        //! Each group before its nested groups, with its chain of enclosing groups; false when the callback
        //! stops the walk or is empty.
        bool EnumeratePropertyGroups(const EnumeratePropertyGroupsCallback& callback) const;
        //! Each property of the current layout with its group's name context.
        bool EnumerateProperties(const EnumeratePropertiesCallback& callback) const;

        void SortProperties();
        //! Moves the older layout into property groups; always true.
        bool UpgradeLegacyFormat();
        //! The older layout's groups: the definitions first (without duplicates), then the other groups of the properties map.
        VQStd::vector<GroupDefinition> GetOldFormatGroupDefinitionsInDisplayOrder() const;
        //! Gives every UV enum property one enum value per UV name, in the order of the UV inputs.
        void ResolveUvEnums();

        static MaterialNameContext MakeMaterialNameContext(const PropertyGroupChain& propertyGroupChain);
        static void ExtendNameContext(MaterialNameContext& nameContext, const PropertyGroup& propertyGroup);

        const PropertyLayout& GetPropertyLayout() const { return m_propertyLayout; }

        // Building the material type asset. Failures are reported through the creator (window
        // "MaterialTypeAsset") or the trace and end in a failed outcome.

        //! The explicit source as an asset; an intermediate or invalid source fails at once.
        VQ::Outcome<VQ::Data::Asset<MaterialTypeAsset>, void> CreateMaterialTypeAsset(
            VQ::Data::AssetId assetId, std::string_view materialTypeSourceFilePath = "", bool elevateWarnings = true) const;
        //! Invalid, with an error, for shaders or pipelines combined with a lighting model or shader code.
        Format GetFormat() const;
        //! The main shaders, then each material pipeline's.
        VQStd::vector<ShaderVariantReferenceData> GetShaderReferences() const;
        //! The ids, every shader input connection and every functor parameter, from the source alone.
        MaterialShaderParameterLayout CreateMaterialShaderParameterLayout() const;
        //! The source value in the form the asset stores: an enum name as its value, an image path as its asset.
        //! An unknown property, enum name or image is reported through the callback; the value then stays.
        static MaterialPropertyValue ResolveSourceValue(const VQ::Name& propertyId, const MaterialPropertyValue& sourceValue,
            std::string_view materialTypeSourceFilePath, const MaterialPropertiesLayout* materialPropertiesLayout,
            const VQStd::function<void(const char*)>& onError);

        VQStd::string m_description;
        uint32_t m_version = 1;
        VQStd::vector<VersionUpdateDefinition> m_versionUpdates;
        VQStd::string m_lightingModel;
        VQStd::string m_materialShaderDefines;
        VQStd::string m_materialShaderCode;
        VQStd::vector<ShaderVariantReferenceData> m_shaderCollection;
        //! Functors tied to no property group.
        MaterialFunctorSourceDataHolderList m_materialFunctorSourceData;
        VQStd::unordered_map<VQ::Name, MaterialPipelineState, VQ::NameHash> m_pipelineData;
        VQStd::map<VQStd::string, VQStd::string> m_uvNameMap;

    private:
        bool AddShaders(MaterialTypeAssetCreator& creator, const VQ::Name& materialPipelineName,
            const VQStd::vector<ShaderVariantReferenceData>& shaderList, std::string_view materialTypeSourceFilePath) const;
        bool AddFunctors(MaterialTypeAssetCreator& creator, const VQ::Name& materialPipelineName,
            const MaterialFunctorSourceDataHolderList& functorList, std::string_view materialTypeSourceFilePath) const;
        bool BuildPropertyList(const VQStd::string& materialTypeSourceFilePath, MaterialTypeAssetCreator& creator,
            MaterialNameContext materialNameContext, const PropertyGroup* propertyGroup) const;
        bool BuildProperty(const VQStd::string& materialTypeSourceFilePath, MaterialTypeAssetCreator& creator,
            const VQ::Name& materialPipelineName, MaterialNameContext materialNameContext, const VQ::Name& propertyId,
            const MaterialPropertySourceData& propertySourceData) const;

        bool EnumeratePropertyGroups(const EnumeratePropertyGroupsCallback& callback, PropertyGroupChain& chain,
            const PropertyGroup::GroupList& groups) const;
        bool EnumerateProperties(
            const EnumeratePropertiesCallback& callback, const MaterialNameContext& nameContext, const PropertyGroup::GroupList& groups) const;

        PropertyLayout m_propertyLayout;
    };
} // namespace VQ::RPI
