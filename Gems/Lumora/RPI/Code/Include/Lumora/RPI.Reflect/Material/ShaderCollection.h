#pragma once
// The shaders a material type draws with. Each item names a shader asset, the
// variant it starts from, the options the material owns, a unique tag and the
// kind of draw item it makes; the collection finds items by tag through a map
// kept in name-hash order. The enabled flag, render-state overlay and draw-list
// override are run-time adjustments of a live material and are never stored.

#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroup.h>

#include <Lumora/RHI.Reflect/DrawListTag.h>
#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>
#include <Lumora/RHI.Reflect/RenderStates.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Serialization/SerializeInterfaces.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
}

namespace VQ::RPI
{
    class ShaderCollection
    {
        friend class MaterialTypeAssetCreator;
        friend class ShaderVariantReferenceSerializationEvents;
        friend struct ShaderCollectionTester;

    public:
        VQ_TYPE_INFO(ShaderCollection, "{8A9F3B1E-2C41-4D7A-9E55-6B0C1D2E3F40}")

        class Item
        {
            friend class ShaderCollection;
            friend class ShaderVariantReferenceSerializationEvents;
            friend class MaterialTypeAssetCreator;
            friend struct ShaderCollectionTester;

        public:
            VQ_TYPE_INFO(Item, "{3F2E1D0C-9B8A-4765-8432-10FEDCBA9876}")

            enum class DrawItemType : uint32_t
            {
                Raster = 0,
                Dispatch = 1,
                Deferred = 2,
                RayTracing = 3,
                Custom = 4
            };

            using OwnedShaderOptionIndices = VQStd::unordered_set<ShaderOptionIndex>;

            Item();
            Item(const Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& shaderTag, DrawItemType drawItemType,
                const ShaderVariantId& variantId = ShaderVariantId());
            Item(Data::Asset<ShaderAsset>&& shaderAsset, const VQ::Name& shaderTag, DrawItemType drawItemType,
                const ShaderVariantId& variantId = ShaderVariantId());

            static void Reflect(VQ::ReflectContext* context);
            //! The kinds by name, registered once however many sources hold them.
            static void ReflectDrawItemType(VQ::SerializeContext& serializeContext);

            const Data::Asset<ShaderAsset>& GetShaderAsset() const { return m_shaderAsset; }
            //! The id held by the loaded shader data; the shader must be loaded.
            const Data::AssetId& GetShaderAssetId() const;
            //! Answers from the live option group, not from the stored field.
            const ShaderVariantId& GetShaderVariantId() const { return m_shaderOptionGroup.GetShaderVariantId(); }
            const ShaderOptionGroup* GetShaderOptionGroup() const { return &m_shaderOptionGroup; }
            const ShaderOptionGroup* GetShaderOptions() const { return &m_shaderOptionGroup; }
            ShaderOptionGroup* GetShaderOptions() { return &m_shaderOptionGroup; }
            DrawItemType GetDrawItemType() const { return m_drawItemType; }

            bool MaterialOwnsShaderOption(const VQ::Name& shaderOptionName) const;
            bool MaterialOwnsShaderOption(ShaderOptionIndex shaderOptionIndex) const;

            const VQ::RHI::RenderStates* GetRenderStatesOverlay() const { return &m_renderStatesOverlay; }
            VQ::RHI::RenderStates* GetRenderStatesOverlay() { return &m_renderStatesOverlay; }

            VQ::RHI::DrawListTag GetDrawListTagOverride() const { return m_drawListTagOverride; }
            void SetDrawListTagOverride(VQ::RHI::DrawListTag drawListTag) { m_drawListTagOverride = drawListTag; }
            //! Takes a tag the renderer already registered; an empty name clears the override.
            void SetDrawListTagOverride(const VQ::Name& drawListName);

            void SetEnabled(bool enabled) { m_enabled = enabled; }
            bool IsEnabled() const { return m_enabled; }

            const VQ::Name& GetShaderTag() const { return m_shaderTag; }

            //! Takes the new reference when it names this item's shader, and rebuilds the option group from it.
            void TryReplaceShaderAsset(const Data::Asset<ShaderAsset>& newShaderAsset);
            //! False, and nothing changed, while the shader asset is not ready.
            bool InitializeShaderOptionGroup();

        private:
            Data::Asset<ShaderAsset> m_shaderAsset;
            ShaderVariantId m_shaderVariantId;
            ShaderOptionGroup m_shaderOptionGroup;
            VQ::RHI::RenderStates m_renderStatesOverlay;
            VQ::RHI::DrawListTag m_drawListTagOverride;
            bool m_enabled = true;
            OwnedShaderOptionIndices m_materialOwnedShaderOptions;
            VQ::Name m_shaderTag;
            DrawItemType m_drawItemType = DrawItemType::Raster;
        };

        using TagIndex = VQ::RHI::Handle<unsigned int, VQ::RHI::DefaultNamespaceType>;
        using TagIndexMap = VQ::RHI::NameIdReflectionMap<TagIndex>;

        static void Reflect(VQ::ReflectContext* context);

        size_t size() const { return m_shaderItems.size(); }
        //! The index must be below the size; another asserts and answers a detached empty item.
        Item& operator[](size_t index);
        const Item& operator[](size_t index) const;
        //! The tag must be present: test with HasShaderTag first.
        Item& operator[](const VQ::Name& shaderTag) { return (*this)[static_cast<size_t>(m_shaderTagIndexMap.Find(shaderTag).GetIndex())]; }
        const Item& operator[](const VQ::Name& shaderTag) const { return (*this)[static_cast<size_t>(m_shaderTagIndexMap.Find(shaderTag).GetIndex())]; }
        //! A stored map may list a tag at a position past the items: such a tag is not present, so callers that test
        //! first are never handed an item outside the collection.
        bool HasShaderTag(const VQ::Name& shaderTag) const
        {
            const TagIndex index = m_shaderTagIndexMap.Find(shaderTag);
            return index.IsValid() && index.GetIndex() < m_shaderItems.size();
        }

        using iterator = VQStd::vector<Item>::iterator;
        using const_iterator = VQStd::vector<Item>::const_iterator;
        iterator begin() { return m_shaderItems.begin(); }
        iterator end() { return m_shaderItems.end(); }
        const_iterator begin() const { return m_shaderItems.begin(); }
        const_iterator end() const { return m_shaderItems.end(); }

        //! Stops at the first item whose shader is not ready.
        bool InitializeShaderOptionGroups();
        void TryReplaceShaderAsset(const Data::Asset<ShaderAsset>& newShaderAsset);

    private:
        VQStd::vector<Item> m_shaderItems;
        TagIndexMap m_shaderTagIndexMap;
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<ShaderCollection::Item::DrawItemType>)
    {
        return VQ::Uuid::CreateString("{6C1B2A3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<ShaderCollection::Item::DrawItemType>)
    {
        return VQ::TypeNameString("RPI::ShaderCollection::Item::DrawItemType");
    }

    //! Keeps an item's stored variant id and its live option group in step across object streams.
    class ShaderVariantReferenceSerializationEvents : public VQ::Serialize::IEventHandler
    {
    public:
        //! The object stream writer reads an item before it writes it out.
        void OnReadBegin(void* classPtr) override;
        void OnLoaded(void* classPtr) override;
    };
} // namespace VQ::RPI
