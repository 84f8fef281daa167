#pragma once
// The asset data of one slice: a root entity carrying the slice's component.
// The asset owns the root entity (and through it the component); `SetData`
// swaps both in and sets the status to ready only when both are present.
// `DynamicSliceAsset` is the same data under the type that is spawned at run
// time; it clones into a plain `SliceAsset`.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <atomic>

namespace VQ
{
    class Entity;
    class SliceComponent;

    class alignas(16) SliceAsset : public Data::AssetData
    {
    public:
        VQ_RTTI(SliceAsset, "{C62C7A87-9C09-4148-A985-12F2C99C0A45}", Data::AssetData)
        VQ_CLASS_ALLOCATOR(SliceAsset, SystemAllocator)

        explicit SliceAsset(const Data::AssetId& assetId = Data::AssetId());
        ~SliceAsset() override;

        //! Installs a root entity and its slice component; the component must be the entity's own (asserted).
        //! Returns false, changing nothing, while the asset is queued or loading: the caller then keeps the entity.
        //! With `deleteExisting` the previous root entity is deleted. The status becomes ready when both
        //! pointers are set, not loaded otherwise.
        bool SetData(Entity* entity, SliceComponent* component, bool deleteExisting = true);

        Entity* GetEntity() const { return m_entity; }
        SliceComponent* GetComponent() const { return m_component; }

        //! A new, empty asset with the same id; the entity and component are not copied.
        virtual SliceAsset* Clone();

        //! False exactly once after `SetIgnoreNextAutoReload(true)`, true otherwise.
        bool HandleAutoReload() const override;

        //! For tools that write the slice's file and do not want the reload it causes.
        void SetIgnoreNextAutoReload(bool ignore) { m_ignoreNextAutoReload.store(ignore, std::memory_order_release); }

    protected:
        // The handler fills an asset while it loads, when `SetData` refuses to.
        friend class SliceAssetHandler;

        Entity* m_entity = nullptr;
        SliceComponent* m_component = nullptr;
        mutable std::atomic<bool> m_ignoreNextAutoReload{ false };
    };

    class alignas(16) DynamicSliceAsset : public SliceAsset
    {
    public:
        VQ_RTTI(DynamicSliceAsset, "{78802ABF-9595-463A-8D2B-D022F906F9B1}", SliceAsset)
        VQ_CLASS_ALLOCATOR(DynamicSliceAsset, SystemAllocator)

        explicit DynamicSliceAsset(const Data::AssetId& assetId = Data::AssetId())
            : SliceAsset(assetId)
        {
        }
    };

    namespace Data
    {
        //! A load filter under which only slice assets load as dependencies (dynamic slices do not).
        bool AssetFilterSourceSlicesOnly(const AssetFilterInfo& filterInfo);
    } // namespace Data
} // namespace VQ
