// Following the slices a slice references: the component listens to each
// referenced asset and, when one reloads, has its own slice rebuilt. A slice
// with a file is simply reloaded by the asset manager (its handler then reads
// it against the new referenced data); a slice that lives only in memory is
// cloned, its instances are rebuilt from their data patches against the new
// referenced slices, and the clone is handed to the manager as the new data.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

namespace VQ
{
    namespace
    {
        VQStd::string CatalogPath(const Data::AssetId& assetId)
        {
            VQStd::string path;
            Data::AssetCatalogRequestBus::BroadcastResult(path, &Data::AssetCatalogRequests::GetAssetPathById, assetId);
            return path;
        }

        VQStd::string PathOrInvalid(const VQStd::string& path) { return path.empty() ? VQStd::string("invalid path") : path; }
    } // namespace

    void SliceComponent::Activate()
    {
        ListenForAssetChanges();
    }

    void SliceComponent::Deactivate()
    {
        Data::AssetBus::MultiHandler::BusDisconnect();
    }

    void SliceComponent::ListenForAssetChanges()
    {
        if (!m_serializeContext)
        {
            m_serializeContext = EntityUtils::GetApplicationSerializeContext();
            VQ_Error("Slices", m_serializeContext,
                "SliceComponent: No serialize context provided! Failed to get component application default serialize context! ComponentApp is "
                "not started or SliceComponent serialize context should not be null!");
        }
        for (SliceReference& reference : m_slices)
        {
            reference.m_owner = this;
            Data::AssetBus::MultiHandler::BusConnect(reference.m_asset.GetId());
        }
    }

    void SliceComponent::ListenForDependentAssetChanges()
    {
        // The loaded data may lead back to a slice already on the way (instantiating refuses such a cycle, the
        // references stay): each slice of the tree is walked once.
        VQStd::unordered_set<const SliceComponent*> walked;
        const auto walk = [&walked](auto& self, SliceComponent& component) -> void
        {
            if (!walked.insert(&component).second)
            {
                return;
            }
            component.ListenForAssetChanges();
            for (SliceReference& reference : component.m_slices)
            {
                SliceAsset* referenced = reference.m_asset.Get();
                if (referenced && referenced->GetComponent())
                {
                    self(self, *referenced->GetComponent());
                    continue;
                }
                const VQStd::string ownerId = component.m_ownerAsset ? component.m_ownerAsset->GetId().ToString() : VQStd::string("invalid asset");
                const VQStd::string ownerPath =
                    PathOrInvalid(component.m_ownerAsset ? CatalogPath(component.m_ownerAsset->GetId()) : VQStd::string());
                const VQStd::string referencedPath = PathOrInvalid(referenced ? CatalogPath(reference.m_asset.GetId()) : VQStd::string());
                VQ_Error("Slices", false,
                    "Slice with asset ID %s and path %s has an invalid slice reference to slice with path %s. The Norrow editor may be unstable, it "
                    "is recommended you re-launch the editor.",
                    ownerId.c_str(), ownerPath.c_str(), referencedPath.c_str());
            }
        };
        walk(walk, *this);
    }

    void SliceComponent::OnAssetReloaded(Data::Asset<Data::AssetData> /*asset*/)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::OnAssetReloaded");
        // Whichever referenced slice reloaded, every reference is looked at again.
        if (!m_ownerAsset)
        {
            VQ_Assert(false, "Cannot reload a slice component that is not owned by an asset.");
            return;
        }
        if (!Data::AssetManager::IsReady())
        {
            return;
        }
        Data::AssetManager& manager = Data::AssetManager::Instance();
        const Data::AssetId ownerId = m_ownerAsset->GetId();
        if (!CatalogPath(ownerId).empty())
        {
            manager.ReloadAsset(ownerId, Data::AssetLoadBehavior::QueueLoad, false);
            return;
        }

        bool changed = false;
        for (const SliceReference& reference : m_slices)
        {
            if (manager.FindAsset(reference.m_asset.GetId(), Data::AssetLoadBehavior::QueueLoad).GetData() != reference.m_asset.GetData())
            {
                changed = true;
                break;
            }
        }
        if (!changed)
        {
            return;
        }
        SliceAsset* ownerSlice = RttiCast<SliceAsset>(m_ownerAsset);
        if (!m_serializeContext || !ownerSlice)
        {
            // Without a context there is nothing to copy with: the rebuild fails as a failed copy does.
            VQ_Error("SliceAsset", false, "Failed to clone asset.");
            return;
        }
        SliceComponent* clone = Clone(*m_serializeContext);
        if (!clone)
        {
            return;
        }
        auto* cloneEntity = new Entity("");
        cloneEntity->AddComponent(clone);
        Data::Asset<SliceAsset> copy(ownerSlice->Clone(), Data::AssetLoadBehavior::Default);
        if (!copy.Get()->SetData(cloneEntity, clone, true))
        {
            delete cloneEntity;
            return;
        }
        clone->m_ownerAsset = copy.Get();
        clone->PrepareSave();

        {
            std::lock_guard<std::recursive_mutex> lock(m_instantiateMutex);
            PushInstantiateCycle(ownerId);
            const ObjectStream::FilterDescriptor filter(m_assetLoadFilter, m_assetLoadFilterFlags);
            for (auto reference = clone->m_slices.begin(); reference != clone->m_slices.end();)
            {
                Data::Asset<Data::AssetData> current = manager.FindAsset(reference->m_asset.GetId(), reference->m_asset.GetAutoLoadBehavior());
                const bool cycle = CheckContainsInstantiateCycle(current.GetId());
                const bool differs = current.GetData() != reference->m_asset.GetData();
                if ((cycle || differs) && reference->m_instantiated && !reference->m_instances.empty())
                {
                    reference->UnInstantiate();
                }
                if (cycle)
                {
                    reference = clone->m_slices.erase(reference);
                    continue;
                }
                if (differs)
                {
                    reference->m_asset = current;
                    reference->Instantiate(filter, nullptr);
                }
                ++reference;
            }
            PopInstantiateCycle(ownerId);
        }
        RebuildEntityInfoMapIfNecessary();
        Data::AssetBus::MultiHandler::BusDisconnect();
        manager.ReloadAssetFromData(copy);
    }
} // namespace VQ
