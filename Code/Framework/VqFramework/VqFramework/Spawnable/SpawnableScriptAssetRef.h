#pragma once
// The value type scripts hold a spawnable asset in. It follows its asset's
// events while the held id is valid (its guid is not all zero), so that a
// reload replaces the data it holds; every change of the held asset goes
// through SetAsset, which keeps that connection in step. Copies are
// independent references connected to the same id. Asset events arrive on
// the thread that dispatches them; the held reference is not synchronised.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework::Scripts
{
    class SpawnableScriptAssetRef : public VQ::Data::AssetBus::Handler
    {
    public:
        VQ_TYPE_INFO(VqFramework::Scripts::SpawnableScriptAssetRef, "{A96A5037-AD0D-43B6-9948-ED63438C4A52}")

        static void Reflect(VQ::ReflectContext* context);

        SpawnableScriptAssetRef() = default;
        SpawnableScriptAssetRef(const SpawnableScriptAssetRef& rhs);
        SpawnableScriptAssetRef(SpawnableScriptAssetRef&& rhs);
        SpawnableScriptAssetRef& operator=(const SpawnableScriptAssetRef& rhs);
        SpawnableScriptAssetRef& operator=(SpawnableScriptAssetRef&& rhs);
        ~SpawnableScriptAssetRef() override;

        VQ::Data::Asset<Spawnable> GetAsset() const { return m_asset; }
        //! Stores the asset and follows the events of its id when that id is valid.
        void SetAsset(const VQ::Data::Asset<Spawnable>& asset);
        VQ::Data::AssetId GetAssetId() const { return m_asset.GetId(); }
        //! A new id is taken from the asset manager without starting a load; the id already held changes nothing.
        void SetAssetId(const VQ::Data::AssetId& assetId);
        bool IsValid() const { return m_asset.GetId().IsValid(); }

    private:
        class SerializationEvents;

        //! Re-connects after an editor changed the field.
        void OnSpawnAssetChanged();
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

        VQ::Data::Asset<Spawnable> m_asset{ VQ::Data::AssetLoadBehavior::QueueLoad };
    };
} // namespace VqFramework::Scripts
