#include <VqCore/Slice/SliceAsset.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Slice/SliceComponent.h>

namespace VQ
{
    SliceAsset::SliceAsset(const Data::AssetId& assetId)
        : Data::AssetData(assetId)
    {
    }

    SliceAsset::~SliceAsset()
    {
        delete m_entity;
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
        // Setting the root it already holds must not delete it: the asset would keep the freed entity.
        if (deleteExisting && m_entity && m_entity != entity)
        {
            delete m_entity;
        }
        m_entity = entity;
        m_component = component;
        ExchangeStatus(entity && component ? Data::AssetStatus::Ready : Data::AssetStatus::NotLoaded);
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
