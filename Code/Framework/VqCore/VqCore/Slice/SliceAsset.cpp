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
        // Taken and cleared in one step: a tool that asks for a skip between a read and a separate clear would
        // have its request wiped unseen, and the reload it meant to skip would run.
        return !m_ignoreNextAutoReload.exchange(false, std::memory_order_acq_rel);
    }

    namespace Data
    {
        bool AssetFilterSourceSlicesOnly(const AssetFilterInfo& filterInfo)
        {
            return filterInfo.m_assetType == VqTypeInfo<SliceAsset>::Uuid();
        }
    } // namespace Data
} // namespace VQ
