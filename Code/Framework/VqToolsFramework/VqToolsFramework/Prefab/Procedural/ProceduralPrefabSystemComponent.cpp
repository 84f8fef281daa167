/*
 * Keeps procedural prefab templates in step with their products on disk. RegisterProceduralPrefab
 * records which template belongs to an asset id, a catalog change looks the asset up and reloads
 * and propagates its template, and the template removal notifications drop entries again. The
 * buses deliver these events between Activate and Deactivate, and the map starts empty after each
 * deactivation.
 */
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabSystemComponent.h>

#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabAsset.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Prefab
{
    void ProceduralPrefabSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No fields are registered: the map is runtime state and is not serialized.
            serialize->Class<ProceduralPrefabSystemComponent, VQ::Component>();
        }
        VQ::Prefab::ProceduralPrefabAsset::Reflect(context);
    }

    ProceduralPrefabSystemComponent::~ProceduralPrefabSystemComponent()
    {
        // Being the published interface serves as the sign of being active, so a component already
        // deactivated is not deactivated again.
        if (VQ::Interface<ProceduralPrefabSystemComponentInterface>::Get() == this)
        {
            Deactivate();
        }
    }

    void ProceduralPrefabSystemComponent::Activate()
    {
        VQ::Interface<ProceduralPrefabSystemComponentInterface>::Register(this);
        VqFramework::AssetCatalogEventBus::Handler::BusConnect();
        PrefabPublicNotificationBus::Handler::BusConnect();
    }

    void ProceduralPrefabSystemComponent::Deactivate()
    {
        // Undoes Activate in reverse order. The map is cleared last, once the event sources and
        // the published interface that lead to it are gone.
        PrefabPublicNotificationBus::Handler::BusDisconnect();
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        VQ::Interface<ProceduralPrefabSystemComponentInterface>::Unregister(this);
        std::lock_guard lock(m_mapMutex);
        m_templateByAsset.clear();
    }

    void ProceduralPrefabSystemComponent::RegisterProceduralPrefab(const VQStd::string& prefabFilePath, TemplateId templateId)
    {
        VQ::Data::AssetId assetId;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(assetId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, prefabFilePath.c_str(),
            VQ::VqTypeInfo<VQ::Prefab::ProceduralPrefabAsset>::Uuid(), false);
        if (!assetId.IsValid())
        {
            VQ_Error("Prefab", false, "Failed to find AssetId for prefab %s", prefabFilePath.c_str());
            return;
        }
        // Taken only after the catalog query, so the mutex covers nothing but the map write.
        std::lock_guard lock(m_mapMutex);
        // Registering a product again replaces its template: id 5 followed by id 9 leaves 9.
        m_templateByAsset[assetId] = templateId;
    }

    void ProceduralPrefabSystemComponent::OnCatalogAssetChanged(const VQ::Data::AssetId& assetId)
    {
        TemplateId templateId = InvalidTemplateId;
        {
            // The inner scope releases the lock before the reload. std::mutex is not recursive, so
            // a reload that led to OnTemplateRemoved on this thread would otherwise deadlock.
            std::lock_guard lock(m_mapMutex);
            auto found = m_templateByAsset.find(assetId);
            if (found == m_templateByAsset.end())
            {
                // Changes are reported for other assets too, so an unknown id is normal and passes
                // silently.
                return;
            }
            templateId = found->second;
        }
        // Possible because RegisterProceduralPrefab stores the id it is given without checking it.
        if (templateId == InvalidTemplateId)
        {
            return;
        }

        auto* prefabSystem = VQ::Interface<PrefabSystemComponentInterface>::Get();
        if (!prefabSystem)
        {
            VQ_Error("Prefab", false, "Failed to get PrefabSystemComponentInterface");
            return;
        }
        auto* prefabLoader = VQ::Interface<PrefabLoaderInterface>::Get();
        if (!prefabLoader)
        {
            VQ_Error("Prefab", false, "ProceduralPrefabSystemComponent::OnCatalogAssetChanged - Failed to get PrefabLoaderInterface");
            return;
        }
        // The template may have been removed since the lock was released, so the id is looked up
        // afresh.
        TemplateReference prefabTemplate = prefabSystem->FindTemplate(templateId);
        if (!prefabTemplate)
        {
            VQ_Error("Prefab", false, "ProceduralPrefabSystemComponent::OnCatalogAssetChanged - Failed to find template %llu", IdForPrint(templateId));
            return;
        }
        // Copied: the reload may replace the template the reference points into.
        const VQ::IO::Path filePath = prefabTemplate->get().GetFilePath();
        // The reload must come first: propagating before it would hand the instances the old
        // content.
        prefabLoader->ReloadTemplateFromFile(filePath);
        prefabSystem->PropagateTemplateChanges(templateId);
    }

    void ProceduralPrefabSystemComponent::OnTemplateRemoved(TemplateId templateId)
    {
        std::lock_guard lock(m_mapMutex);
        // The map is keyed by asset, so finding a template takes a linear search. Returning
        // straight after the erase matters, as the iterator is then invalid and must not be
        // advanced.
        for (auto entry = m_templateByAsset.begin(); entry != m_templateByAsset.end(); ++entry)
        {
            if (entry->second == templateId)
            {
                m_templateByAsset.erase(entry);
                return;
            }
        }
    }

    void ProceduralPrefabSystemComponent::OnAllTemplatesRemoved()
    {
        std::lock_guard lock(m_mapMutex);
        // Entries left behind would make the next catalog change look for a template that no
        // longer exists and report an error.
        m_templateByAsset.clear();
    }
} // namespace VqToolsFramework::Prefab
