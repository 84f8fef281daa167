/*
 * Registers assets built in memory with the asset catalog, hands their data to the asset manager
 * and files them under the name of their root spawnable. Creation runs in a fixed order: refuse a
 * taken name, register each asset, find the root, optionally load references, resolve aliases, and
 * only then enter the result in the table. Catalog listeners may re-enter the container during
 * registration, so creation afterwards tests whether the container still exists and whether the
 * name is still free. Removal and clearing take entries out of the table before they unregister
 * them.
 */
#include <VqFramework/Spawnable/InMemorySpawnableAssetContainer.h>

#include <VqFramework/Spawnable/SpawnableAssetUtils.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqFramework
{
    namespace
    {
        using VQ::Data::Asset;
        using VQ::Data::AssetData;
        using VQ::Data::AssetLoadBehavior;

        constexpr const char* SpawnableExtension = ".spawnable";

        // Each asset reference type is an instance of one template with its own type id, so the
        // test compares the generic id that they share.
        bool IsAssetReference(VQ::SerializeContext& context, const VQ::SerializeContext::ClassData& classData)
        {
            const VQ::GenericClassInfo* info = context.FindGenericClassInfo(classData.m_typeId);
            return info && info->GetGenericTypeId() == VQ::GetAssetClassId();
        }

        //! The reference's hint, id text and type text, for the messages below.
        struct ReferenceText
        {
            // Keeps its own copies, so the c_str() pointers given to the messages stay valid as
            // long as this object is in scope.
            explicit ReferenceText(const Asset<AssetData>& asset)
                : m_hint(asset.GetHint())
                , m_id(asset.GetId().ToString())
                , m_type(asset.GetType().ToFixedString().c_str())
            {
            }
            VQStd::string m_hint;
            VQStd::string m_id;
            VQStd::string m_type;
        };
    } // namespace

    InMemorySpawnableAssetContainer::~InMemorySpawnableAssetContainer()
    {
        // Raises the flag that a creation still on the stack tests before it uses the members
        // again.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCreating);
    }

    InMemorySpawnableAssetContainer::CreateSpawnableResult InMemorySpawnableAssetContainer::CreateInMemorySpawnableAsset(
        AssetDataInfoContainer& assets, bool loadReferencedAssets, const VQStd::string& rootSpawnableName)
    {
        // A second entry under a taken name would be dropped after its assets were registered, and the caller
        // handed the first entry's spawnable as if it were its own: refuse it before anything is registered.
        if (m_spawnableAssets.count(rootSpawnableName) != 0)
        {
            // The data is handed over with the call: what nobody else holds goes with these references.
            for (auto& [data, info] : assets)
            {
                if (data)
                {
                    Asset<AssetData> discarded(data, AssetLoadBehavior::QueueLoad);
                }
            }
            return CreateSpawnableResult::Failure(VQStd::string::format("In-memory Spawnable '%.*s' already exists.",
                static_cast<int>(rootSpawnableName.size()), rootSpawnableName.data()));
        }
        // The catalog tells its listeners of every registration at once; they may use or destroy this container.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCreating);
        // For the root name "level1" this is "level1.spawnable", which the root's relative path
        // must equal in full.
        const VQStd::string rootFileName = rootSpawnableName + SpawnableExtension;
        const VQ::Data::AssetType spawnableType = VQ::VqTypeInfo<Spawnable>::Uuid();

        SpawnableAssetData created;
        created.m_assets.reserve(assets.size());
        VQStd::vector<VQStd::pair<Spawnable*, VQStd::string>> spawnables;
        // One past the last possible index stands for "no root found".
        std::size_t rootIndex = assets.size();

        for (auto& [data, info] : assets)
        {
            // The type must match exactly; an info with a type derived from Spawnable is not
            // considered as the root.
            if (info.m_assetType == spawnableType)
            {
                // Only noted here, since aliases are resolved after all assets are registered. A
                // null pointer may be stored and is skipped then.
                spawnables.emplace_back(data ? VQ::RttiCast<Spawnable>(data) : nullptr, info.m_relativePath);
                if (info.m_relativePath == rootFileName)
                {
                    // Each pass appends exactly one entry to m_assets, so its size before the
                    // append is this asset's index: 2 for the third asset. If several paths match,
                    // the last one wins.
                    rootIndex = created.m_assets.size();
                }
            }

            VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::RegisterAsset, info.m_assetId, info);
            // Recorded for each registration, so that a later failure or removal can undo
            // precisely these.
            created.m_catalogIds.push_back(info.m_assetId);

            // Data without an id takes the one from its info. Otherwise the reference is built
            // from the data alone and keeps the data's own id, even if that differs from the
            // catalog's.
            if (data && !data->GetId().IsValid())
            {
                created.m_assets.emplace_back(info.m_assetId, data, AssetLoadBehavior::QueueLoad);
            }
            else
            {
                if (data && data->GetId() != info.m_assetId)
                {
                    VQ_Error("Spawnables", false, "Asset data already has an asset Id but it's different from the Id set in the corresponding assetInfo.");
                }
                created.m_assets.emplace_back(data, AssetLoadBehavior::QueueLoad);
            }

            // An info without data is only listed in the catalog, as are all of them while the
            // asset manager is not ready.
            if (created.m_assets.back().GetData() && VQ::Data::AssetManager::IsReady())
            {
                VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
                manager.FindOrCreateAsset(info.m_assetId, info.m_assetType, AssetLoadBehavior::QueueLoad);
                manager.AssignAssetData(created.m_assets.back());
            }
        }

        if (rootIndex == assets.size())
        {
            // Nothing is kept, so nothing may stay listed: no entry here would ever unregister them.
            ReleaseAndUnregister(created);
            return CreateSpawnableResult::Failure(VQStd::string::format("Failed to produce the target spawnable '%.*s'.",
                static_cast<int>(rootSpawnableName.size()), rootSpawnableName.data()));
        }

        // Captures the name but not the container, since it is called when the container no longer
        // exists.
        const auto dropped = [&rootSpawnableName]
        {
            return CreateSpawnableResult::Failure(VQStd::string::format("In-memory Spawnable '%.*s' was not kept: its container was destroyed.",
                static_cast<int>(rootSpawnableName.size()), rootSpawnableName.data()));
        };
        // Has to come before the next use of m_spawnableAssets, which would otherwise be read
        // after its destruction.
        if (watch.Destroyed())
        {
            return dropped(); // as the container's own entries, the assets go with their references
        }
        if (loadReferencedAssets)
        {
            LoadReferencedAssets(created);
            // Tested again because outside code may also run while the references are queued and
            // waited for.
            if (watch.Destroyed())
            {
                return dropped();
            }
        }
        for (const auto& [spawnable, relativePath] : spawnables)
        {
            if (spawnable)
            {
                SpawnableAssetUtils::ResolveEntityAliases(spawnable, relativePath, 0, 0, {});
            }
        }

        // Taken from the reference, not from the info, so for data with an id of its own it can
        // differ from the id in m_catalogIds.
        created.m_assetId = created.m_assets[rootIndex].GetId();
        if (m_spawnableAssets.count(rootSpawnableName) != 0)
        {
            // Taken by a listener meanwhile: the entry there is kept, and what this creation registered goes again.
            ReleaseAndUnregister(created);
            return CreateSpawnableResult::Failure(VQStd::string::format("In-memory Spawnable '%.*s' already exists.",
                static_cast<int>(rootSpawnableName.size()), rootSpawnableName.data()));
        }
        // The vector moves as a whole, so rootIndex still fits. The result refers to the asset
        // inside the table's entry and must not be used after that entry is removed or cleared.
        const auto entry = m_spawnableAssets.emplace(rootSpawnableName, std::move(created)).first;
        return CreateSpawnableResult::Success(std::ref(entry->second.m_assets[rootIndex]));
    }

    InMemorySpawnableAssetContainer::CreateSpawnableResult InMemorySpawnableAssetContainer::CreateInMemorySpawnableAsset(
        Spawnable* spawnable, const VQ::Data::AssetId& assetId, bool loadReferencedAssets, const VQStd::string& rootSpawnableName)
    {
        VQ::Data::AssetInfo info;
        info.m_assetId = assetId;
        // A null spawnable still gets the Spawnable type, so the other overload can recognise it
        // as the root by type and path.
        info.m_assetType = spawnable ? spawnable->RTTI_GetType() : VQ::VqTypeInfo<Spawnable>::Uuid();
        info.m_sizeBytes = 0;
        // Built the same way as the root file name in the other overload, so the single asset is
        // found as the root at index 0.
        info.m_relativePath = rootSpawnableName + SpawnableExtension;
        AssetDataInfoContainer assets;
        assets.emplace_back(spawnable, std::move(info));
        return CreateInMemorySpawnableAsset(assets, loadReferencedAssets, rootSpawnableName);
    }

    // Callers pass an entry that is not in the table, either a local one or one already taken out.
    // A listener that changes the table during the broadcasts therefore cannot disturb the loop
    // over the ids.
    void InMemorySpawnableAssetContainer::ReleaseAndUnregister(SpawnableAssetData& spawnable)
    {
        for (Asset<AssetData>& asset : spawnable.m_assets)
        {
            asset.Release();
        }
        for (const VQ::Data::AssetId& id : spawnable.m_catalogIds)
        {
            VQ::Data::AssetCatalogRequestBus::Broadcast(&VQ::Data::AssetCatalogRequests::UnregisterAsset, id);
        }
    }

    InMemorySpawnableAssetContainer::RemoveSpawnableResult InMemorySpawnableAssetContainer::RemoveInMemorySpawnableAsset(
        VQStd::string_view spawnableName)
    {
        const auto found = m_spawnableAssets.find(VQStd::string(spawnableName));
        if (found == m_spawnableAssets.end())
        {
            return RemoveSpawnableResult::Failure(VQStd::string::format(
                "In-memory Spawnable '%.*s' doesn't exists.", static_cast<int>(spawnableName.size()), spawnableName.data()));
        }
        // Out of the table before the catalog hears of it: a listener of the catalog may remove, clear or destroy
        // this container, and finds the entry already gone rather than releasing it a second time.
        auto removed = m_spawnableAssets.extract(found);
        // The extracted node owns the entry until this method returns, and no member is used after
        // this call.
        ReleaseAndUnregister(removed.mapped());
        return RemoveSpawnableResult::Success();
    }

    bool InMemorySpawnableAssetContainer::HasInMemorySpawnableAsset(VQStd::string_view spawnableName) const
    {
        return m_spawnableAssets.count(VQStd::string(spawnableName)) != 0;
    }

    VQ::Data::AssetId InMemorySpawnableAssetContainer::GetInMemorySpawnableAssetId(VQStd::string_view spawnableName) const
    {
        const auto found = m_spawnableAssets.find(VQStd::string(spawnableName));
        return found != m_spawnableAssets.end() ? found->second.m_assetId : VQ::Data::AssetId();
    }

    void InMemorySpawnableAssetContainer::ClearAllInMemorySpawnableAssets()
    {
        // Walked outside the table, for the same listeners: nothing of this container is touched after they ran.
        SpawnableAssets cleared = std::move(m_spawnableAssets);
        // Moving from a map does not promise to leave it empty, so it is emptied explicitly. An
        // entry that a listener creates during the loop goes into this table, not into the one
        // being walked.
        m_spawnableAssets.clear();
        for (auto& [name, spawnable] : cleared)
        {
            ReleaseAndUnregister(spawnable);
        }
    }

    InMemorySpawnableAssetContainer::SpawnableAssets&& InMemorySpawnableAssetContainer::MoveAllInMemorySpawnableAssets()
    {
        // Only a cast: the entries stay here until the caller constructs or assigns from the
        // result. Nothing is unregistered, so whoever takes the entries also takes over the ids in
        // m_catalogIds.
        return std::move(m_spawnableAssets);
    }

    // Walks the serialized fields of each asset, replaces references that still need loading with
    // queued ones in place, and then waits for those marked PreLoad. Failures are reported but not
    // returned, so creation goes on with the references as they are.
    void InMemorySpawnableAssetContainer::LoadReferencedAssets(SpawnableAssetData& spawnable)
    {
        VQ::SerializeContext* context = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (!context)
        {
            VQ_Error("Spawnables", false,
                "Unable to locate Serialize Context while resolving asset references in the in-memory spawnable asset container.");
            return;
        }

        // These point at fields inside the assets' data, which must stay alive and in place until
        // the wait loop at the end is done.
        VQStd::vector<Asset<AssetData>*> preloads;
        const auto visit = [&](void* instance, const VQ::SerializeContext::ClassData* classData, const VQ::SerializeContext::ClassElement*) {
            // Returning true lets the walk descend into this element, which is how references
            // nested in components and containers are reached. Every reference returns false, as
            // there is nothing below it to search.
            if (!classData || !IsAssetReference(*context, *classData))
            {
                return true;
            }
            auto* reference = static_cast<Asset<AssetData>*>(instance);
            // A reference that was left unset has nothing to load and is no error.
            if (!reference->GetId().IsValid())
            {
                return false;
            }
            // A load that has already failed is reported and not queued again.
            if (reference->GetData() && reference->GetStatus() == VQ::Data::AssetStatus::Error)
            {
                const ReferenceText text(*reference);
                VQ_Error("Prefab", false, "Asset '%s' (%s) of type '%s' failed to load while entering game mode", text.m_hint.c_str(),
                    text.m_id.c_str(), text.m_type.c_str());
                return false;
            }
            if (reference->GetData() && reference->GetStatus() != VQ::Data::AssetStatus::NotLoaded)
            {
                return false; // already on its way
            }
            if (reference->GetAutoLoadBehavior() == AssetLoadBehavior::NoLoad)
            {
                return false;
            }
            // Stays empty when the manager is not ready, so that case ends in the same message as
            // a refused request.
            Asset<AssetData> queued;
            if (VQ::Data::AssetManager::IsReady())
            {
                queued = VQ::Data::AssetManager::Instance().GetAsset(
                    reference->GetId(), reference->GetType(), reference->GetAutoLoadBehavior(), VQ::Data::AssetLoadParameters{});
            }
            if (!queued)
            {
                const ReferenceText text(*reference);
                VQ_Error("Prefab", false, "Failed to queue asset '%s' (%s) of type '%s' for loading while entering game mode.",
                    text.m_hint.c_str(), text.m_id.c_str(), text.m_type.c_str());
                return false;
            }
            // Saved first because the assignment below overwrites the whole reference, hint and
            // load behavior included.
            const VQStd::string hint = reference->GetHint();
            const AssetLoadBehavior behavior = reference->GetAutoLoadBehavior();
            *reference = queued;
            reference->SetHint(hint);
            reference->SetAutoLoadBehavior(behavior);
            if (behavior == AssetLoadBehavior::PreLoad)
            {
                preloads.push_back(reference);
            }
            return false;
        };

        for (Asset<AssetData>& asset : spawnable.m_assets)
        {
            // Entries made from an info without data have nothing to walk.
            if (AssetData* data = asset.GetData())
            {
                context->EnumerateInstance(data, asset.GetType(), visit, {}, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, nullptr);
            }
        }

        // Waiting starts only after every load has been queued, so the first wait does not hold
        // back the queueing of the others.
        for (Asset<AssetData>* reference : preloads)
        {
            // Needs no readiness test: a reference gets on this list only after the manager has
            // returned an asset for it.
            if (VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(*reference) == VQ::Data::AssetStatus::Error)
            {
                const ReferenceText text(*reference);
                VQ_Error("Prefab", false, "Asset '%s' (%s) of type '%s' failed to preload while entering game mode", text.m_hint.c_str(),
                    text.m_id.c_str(), text.m_type.c_str());
            }
        }
    }
} // namespace VqFramework
