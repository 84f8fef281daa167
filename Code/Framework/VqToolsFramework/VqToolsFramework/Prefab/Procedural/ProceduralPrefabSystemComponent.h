#pragma once
// Hot reloading of procedural prefabs: remembers which procedural prefab
// product each loaded procedural template came from and, when the asset
// catalog reports the product changed, reloads the template from its file and
// propagates it to its instances. The map is guarded by its own mutex, which
// is never held while a template reloads.

#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabSystemComponentInterface.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>
#include <VqFramework/Asset/AssetCatalogBus.h>

#include <mutex>

namespace VqToolsFramework::Prefab
{
    class ProceduralPrefabSystemComponent
        : public VQ::Component
        , public ProceduralPrefabSystemComponentInterface
        , public VqFramework::AssetCatalogEventBus::Handler
        , public PrefabPublicNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(ProceduralPrefabSystemComponent, "{81211818-088A-49E6-894B-7A11764106B1}", VQ::Component, ProceduralPrefabSystemComponentInterface);

        ProceduralPrefabSystemComponent() = default;
        //! Destroyed while active, it deactivates first: it would stay published otherwise.
        ~ProceduralPrefabSystemComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        //! Reports, and maps nothing, when the catalog does not know the path.
        void RegisterProceduralPrefab(const VQStd::string& prefabFilePath, TemplateId templateId) override;

        void OnCatalogAssetChanged(const VQ::Data::AssetId& assetId) override;
        void OnTemplateRemoved(TemplateId templateId) override;
        void OnAllTemplatesRemoved() override;

    private:
        std::mutex m_mapMutex;
        VQStd::unordered_map<VQ::Data::AssetId, TemplateId> m_templateByAsset;
    };
} // namespace VqToolsFramework::Prefab
