/*
 * Holds the shaders of a material, each as an item with an asset reference, a variant id and an
 * option group built from the two. Only the id is stored; the group depends on the layout inside
 * the shader asset and is rebuilt after loading, or later through InitializeShaderOptionGroup once
 * the asset is ready. When an item is written, the serialization events copy the group's current
 * state back into the id. Replacing a shader asset rebuilds the group against the new layout.
 */
#include <Lumora/RPI.Reflect/Material/ShaderCollection.h>

#include <Lumora/RHI.Reflect/HandleReflect.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMapReflect.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        // The owned-option set is probed often and stays small; a dense table wastes little.
        constexpr float OwnedOptionsMaxLoadFactor = 4.0f;

        // Dereferences the asset, so callers first make sure that it is loaded.
        ShaderOptionGroup::LayoutPtr LayoutOf(const Data::Asset<ShaderAsset>& shaderAsset)
        {
            return ShaderOptionGroup::LayoutPtr(shaderAsset->GetShaderOptionGroupLayout());
        }
    } // namespace

    // Runs before the item's fields are read for writing. Options may have been changed on the
    // group, which is not a stored field itself, so its variant id is brought up to date here;
    // otherwise those changes would be missing from the stored data.
    void ShaderVariantReferenceSerializationEvents::OnReadBegin(void* classPtr)
    {
        auto* item = static_cast<ShaderCollection::Item*>(classPtr);
        // An item whose shader was not ready when it was read has no options yet: its stored variant is the one
        // to keep, not the empty one of its empty group.
        if (item->m_shaderOptionGroup.GetShaderOptionLayout())
        {
            item->m_shaderVariantId = item->m_shaderOptionGroup.GetShaderVariantId();
        }
    }

    // Restores the option group that the stored variant id describes. If the shader is not ready,
    // the group stays empty, and InitializeShaderOptionGroup has to be called once it is.
    void ShaderVariantReferenceSerializationEvents::OnLoaded(void* classPtr)
    {
        auto* item = static_cast<ShaderCollection::Item*>(classPtr);
        if (item->m_shaderAsset.IsReady())
        {
            item->m_shaderOptionGroup = ShaderOptionGroup(LayoutOf(item->m_shaderAsset), item->m_shaderVariantId);
            return;
        }
        item->m_shaderOptionGroup = ShaderOptionGroup();
        // A load is requested only for a valid id that has no data yet, and only while an asset
        // manager exists, because Instance() is used right after.
        if (item->m_shaderAsset.GetId().IsValid() && !item->m_shaderAsset.GetData() && Data::AssetManager::IsReady())
        {
            // The reference is replaced by the one GetAsset returns, so hint and load behavior are
            // saved first and put back afterwards. QueueLoad thus applies to this request and does
            // not become the item's lasting setting.
            const VQStd::string hint = item->m_shaderAsset.GetHint();
            const Data::AssetLoadBehavior behavior = item->m_shaderAsset.GetAutoLoadBehavior();
            item->m_shaderAsset = Data::AssetManager::Instance().GetAsset<ShaderAsset>(item->m_shaderAsset.GetId(), Data::AssetLoadBehavior::QueueLoad);
            item->m_shaderAsset.SetHint(hint);
            item->m_shaderAsset.SetAutoLoadBehavior(behavior);
        }
    }

    ShaderCollection::Item::Item()
        : m_renderStatesOverlay(VQ::RHI::GetInvalidRenderStates())
    {
        // Gives the reference its asset type even while it points to no shader. The other
        // constructors delegate to this one and so start from the same state.
        m_shaderAsset.SetType(VqTypeInfo<ShaderAsset>::Uuid());
        m_materialOwnedShaderOptions.max_load_factor(OwnedOptionsMaxLoadFactor);
    }

    ShaderCollection::Item::Item(
        const Data::Asset<ShaderAsset>& shaderAsset, const VQ::Name& shaderTag, DrawItemType drawItemType, const ShaderVariantId& variantId)
        : Item(Data::Asset<ShaderAsset>(shaderAsset), shaderTag, drawItemType, variantId)
    {
    }

    // Expects a loaded shader. If it is not, the variant id is kept all the same and the group
    // stays empty, so InitializeShaderOptionGroup can still build it later from that id.
    ShaderCollection::Item::Item(
        Data::Asset<ShaderAsset>&& shaderAsset, const VQ::Name& shaderTag, DrawItemType drawItemType, const ShaderVariantId& variantId)
        : Item()
    {
        m_shaderAsset = std::move(shaderAsset);
        m_shaderVariantId = variantId;
        m_shaderTag = shaderTag;
        m_drawItemType = drawItemType;
        VQ_Assert(m_shaderAsset.Get(), "Asset %s (%s) is not loaded", m_shaderAsset.GetId().ToFixedString().c_str(), m_shaderAsset.GetHint().c_str());
        if (m_shaderAsset.Get())
        {
            m_shaderOptionGroup = ShaderOptionGroup(LayoutOf(m_shaderAsset), m_shaderVariantId);
        }
    }

    // Falls back to the id in the reference when the shader is not loaded. The result is a
    // reference into the asset or the item, so copy it if the item may change.
    const Data::AssetId& ShaderCollection::Item::GetShaderAssetId() const
    {
        VQ_Assert(m_shaderAsset.Get(), "Asset %s (%s) is not loaded", m_shaderAsset.GetId().ToFixedString().c_str(), m_shaderAsset.GetHint().c_str());
        return m_shaderAsset.Get() ? m_shaderAsset->GetId() : m_shaderAsset.GetId();
    }

    // Translates the name through the option group and therefore needs an initialized one. The
    // overload taking an index reads only the set of owned options and works without a group.
    bool ShaderCollection::Item::MaterialOwnsShaderOption(const VQ::Name& shaderOptionName) const
    {
        return MaterialOwnsShaderOption(m_shaderOptionGroup.FindShaderOptionIndex(shaderOptionName));
    }

    bool ShaderCollection::Item::MaterialOwnsShaderOption(ShaderOptionIndex shaderOptionIndex) const
    {
        return m_materialOwnedShaderOptions.count(shaderOptionIndex) != 0;
    }

    void ShaderCollection::Item::SetDrawListTagOverride(const VQ::Name& drawListName)
    {
        // An empty name is the way to remove the override, not an error.
        if (drawListName.IsEmpty())
        {
            m_drawListTagOverride = VQ::RHI::DrawListTag();
            return;
        }
        VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
        VQ::RHI::DrawListTagRegistry* registry = rhiSystem ? rhiSystem->GetDrawListTagRegistry() : nullptr;
        const VQ::RHI::DrawListTag tag = registry ? registry->FindTag(drawListName) : VQ::RHI::DrawListTag();
        // One check covers three cases: no RHI system, no registry, or no tag for this name. In
        // each of them the previous override stays in force.
        if (tag.IsNull())
        {
            VQ_Error("ShaderCollection", false, "Failed to set draw list with name: %s.", drawListName.GetCStr());
            return;
        }
        m_drawListTagOverride = tag;
    }

    // Builds the group anew from m_shaderVariantId and returns false, leaving the old group in
    // place, while the shader is not ready. It may be called again until it succeeds.
    bool ShaderCollection::Item::InitializeShaderOptionGroup()
    {
        if (!m_shaderAsset.IsReady())
        {
            return false;
        }
        m_shaderOptionGroup = ShaderOptionGroup(LayoutOf(m_shaderAsset), m_shaderVariantId);
        return true;
    }

    void ShaderCollection::Item::TryReplaceShaderAsset(const Data::Asset<ShaderAsset>& newShaderAsset)
    {
        // Items that use another shader are skipped silently, which lets the collection offer the
        // new asset to all of its items.
        if (m_shaderAsset.GetId() != newShaderAsset.GetId())
        {
            return;
        }
        // Assigned first, because the group is then built from the layout of m_shaderAsset. The
        // new asset must be ready at this point.
        m_shaderAsset = newShaderAsset;
        if (!InitializeShaderOptionGroup())
        {
            VQ_Assert(false, "Failed to InitializeShaderOptionGroup using shaderAsset with uuid=%s and hint=%s",
                newShaderAsset.GetId().ToFixedString().c_str(), newShaderAsset.GetHint().c_str());
        }
    }

    void ShaderCollection::Item::ReflectDrawItemType(VQ::SerializeContext& serializeContext)
    {
        // The enum is registered once per context, so a repeated call does nothing. While
        // reflection is being removed the call has to go through, although the type is still
        // known.
        if (!serializeContext.IsRemovingReflection() && serializeContext.FindClassData(VQ::VqTypeInfo<DrawItemType>::Uuid()))
        {
            return;
        }
        serializeContext.Enum<DrawItemType>()
            ->Value("Raster", DrawItemType::Raster)
            ->Value("Dispatch", DrawItemType::Dispatch)
            ->Value("Deferred", DrawItemType::Deferred)
            ->Value("RayTracing", DrawItemType::RayTracing)
            ->Value("Custom", DrawItemType::Custom);
    }

    void ShaderCollection::Item::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectDrawItemType(*serializeContext);

            // Static because the context is given a pointer to the handler, which must remain
            // valid after this function returns. The render states overlay and the draw list tag
            // override are not among the fields below, so they are not stored and have to be set
            // again after loading.
            static ShaderVariantReferenceSerializationEvents s_events;
            serializeContext->Class<Item>()
                ->Version(7)
                ->EventHandler(&s_events)
                ->Field("ShaderAsset", &Item::m_shaderAsset)
                ->Field("ShaderVariantId", &Item::m_shaderVariantId)
                ->Field("Enabled", &Item::m_enabled)
                ->Field("OwnedShaderOptionIndices", &Item::m_materialOwnedShaderOptions)
                ->Field("ShaderTag", &Item::m_shaderTag)
                ->Field("DrawItemType", &Item::m_drawItemType);
        }

        if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behaviorContext->Class<Item>("ShaderCollectionItem")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                ->Attribute(Attributes::Category, "Shader")
                ->Attribute(Attributes::Module, "shader")
                ->Method("GetShaderAsset", &Item::GetShaderAsset)
                ->Method("GetShaderAssetId", &Item::GetShaderAssetId)
                ->Method("GetShaderVariantId", &Item::GetShaderVariantId)
                ->Method("GetShaderOptionGroup", &Item::GetShaderOptionGroup)
                ->Method("GetDrawItemType", &Item::GetDrawItemType)
                ->Method("MaterialOwnsShaderOption", static_cast<bool (Item::*)(const VQ::Name&) const>(&Item::MaterialOwnsShaderOption));
        }
    }

    void ShaderCollection::Reflect(VQ::ReflectContext* context)
    {
        // Registers the element types before the collection whose fields contain them.
        Item::Reflect(context);
        TagIndexMap::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderCollection>()
                ->Version(5)
                ->Field("ShaderItems", &ShaderCollection::m_shaderItems)
                ->Field("ShaderTagIndexMap", &ShaderCollection::m_shaderTagIndexMap);
        }
    }

    ShaderCollection::Item& ShaderCollection::operator[](size_t index)
    {
        if (index >= m_shaderItems.size())
        {
            VQ_Assert(false, "index out of range");
            // A caller error: hand out a scratch item rather than memory past the end.
            static Item s_outOfRange;
            // The scratch item is shared by all calls with a bad index and is reset each time, so
            // what one caller wrote to it does not reach the next.
            s_outOfRange = Item();
            return s_outOfRange;
        }
        return m_shaderItems[index];
    }

    const ShaderCollection::Item& ShaderCollection::operator[](size_t index) const
    {
        // Casting const away shares the range check; the result goes out as a const reference, so
        // the caller still cannot modify the item.
        return const_cast<ShaderCollection&>(*this)[index];
    }

    // Stops at the first item whose shader is not ready, so items after it are left as they were.
    // Once the shaders are loaded, call it again; it starts over from the first item.
    bool ShaderCollection::InitializeShaderOptionGroups()
    {
        for (Item& item : m_shaderItems)
        {
            if (!item.InitializeShaderOptionGroup())
            {
                return false;
            }
        }
        return true;
    }

    void ShaderCollection::TryReplaceShaderAsset(const Data::Asset<ShaderAsset>& newShaderAsset)
    {
        // Goes through all items without stopping at a match, since several of them may use the
        // same shader.
        for (Item& item : m_shaderItems)
        {
            item.TryReplaceShaderAsset(newShaderAsset);
        }
    }
} // namespace VQ::RPI
