#include <VqCore/Slice/SliceAsset.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Slice/SliceComponent.h>

#include <utility>

namespace VQ
{
    SliceAsset::SliceAsset(const Data::AssetId& assetId)
        : Data::AssetData(assetId)
    {
    }

    SliceAsset::~SliceAsset()
    {
        // Taken out before it goes: its components' code runs as they are destroyed and may ask the asset
        // for its root, which must not be the one being destroyed.
        m_component = nullptr;
        delete std::exchange(m_entity, nullptr);
    }

    bool SliceAsset::SetData(Entity* entity, SliceComponent* component, bool deleteExisting)
    {
        if (entity || component)
        {
            Component* found = entity ? entity->FindComponent(SliceComponent::RTTI_Type()) : nullptr;
            VQ_Assert(RttiCast<SliceComponent>(found) == component, "Slice component doesn't belong to the entity!");
        }
        if (IsLoading(true))
        {
            return false;
        }
        // The new root stands in the asset before the old one is deleted: the old root's components run code as
        // they go, which may ask the asset for its root or give it another, and must meet neither the dying root
        // nor a second deletion of it. Setting the root it already holds deletes nothing.
        Entity* const replaced = std::exchange(m_entity, entity);
        m_component = component;
        ExchangeStatus(entity && component ? Data::AssetStatus::Ready : Data::AssetStatus::NotLoaded);
        if (deleteExisting && replaced && replaced != entity)
        {
            delete replaced;
        }
        return true;
    }

    SliceAsset* SliceAsset::Clone()
    {
        return new SliceAsset(GetId());
    }

    bool SliceAsset::HandleAutoReload() const
    {
        // Read, then clear: a set flag swallows exactly one reload.
        const bool ignore = m_ignoreNextAutoReload.load(std::memory_order_acquire);
        m_ignoreNextAutoReload.store(false, std::memory_order_release);
        return !ignore;
    }

    namespace Data
    {
        bool AssetFilterSourceSlicesOnly(const AssetFilterInfo& filterInfo)
        {
            return filterInfo.m_assetType == VqTypeInfo<SliceAsset>::Uuid();
        }
    } // namespace Data
} // namespace VQ
