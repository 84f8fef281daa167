/*
 * Holds the state that the processors of one prefab conversion share: the documents, the
 * dependencies between products and the entity aliases that link spawnables. An alias passes
 * through three stages. It is registered with links by prefab name and path, has each end turned
 * into a spawnable and entity id when PrefabCatchmentProcessor makes that prefab's product, and is
 * committed by ResolveLinks after the last processor. That order matters, because ResolveLinks
 * skips an alias with an end that is still a prefab link. Documents added during a changing
 * listing wait in a pending list until it ends. The context also registers itself as the entity id
 * path mapper for its lifetime.
 */
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>

#include <VqToolsFramework/Prefab/Spawnable/SpawnableEntityAliases.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    namespace
    {
        using SpawnableUtils::FindEntityIndex;
        using SpawnableUtils::InvalidEntityIndex;

        // The assertions in ResolveLinks print ids with %zu, which takes a size_t, so the id goes
        // through its 64-bit value first.
        std::size_t IdValue(const VQ::EntityId& id)
        {
            return static_cast<std::size_t>(static_cast<VQ::u64>(id));
        }
    } // namespace

    PrefabProcessorContext::PrefabProcessorContext(const VQ::Uuid& sourceUuid)
        : m_sourceUuid(sourceUuid)
    {
        // A second context while one lives stays unregistered; the failure is expected then.
        VQ::Interface<EntityIdPathMapperInterface>::Register(this);
    }

    PrefabProcessorContext::~PrefabProcessorContext()
    {
        VQ::Interface<EntityIdPathMapperInterface>::Unregister(this);
    }

    // An id that was never set gives the root path "/" instead of an error, so a caller cannot
    // tell it from an id stored with that path. The lookup adds no entry.
    VQ::IO::Path PrefabProcessorContext::GetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId)
    {
        auto found = m_entityIdToHashedPathMap.find(entityId);
        return found != m_entityIdToHashedPathMap.end() ? found->second : VQ::IO::Path('/');
    }

    void PrefabProcessorContext::SetHashedPathUsedForEntityIdGeneration(const VQ::EntityId entityId, VQ::IO::PathView path)
    {
        // A second path for the same id replaces the first.
        m_entityIdToHashedPathMap.insert_or_assign(entityId, VQ::IO::Path(path));
    }

    // The name is claimed before the document is stored, so a document that is still pending
    // already blocks another of the same name. On false nothing has been moved out of the argument
    // and the caller still holds its document.
    bool PrefabProcessorContext::AddPrefab(PrefabDocument&& document)
    {
        if (!m_prefabNames.insert(document.GetName()).second)
        {
            return false;
        }
        // During a changing listing the new document goes to the pending list, so neither that
        // listing nor a read-only one started inside it visits the document.
        if (m_isIterating)
        {
            m_pendingPrefabAdditions.push_back(std::move(document));
        }
        else
        {
            m_prefabs.push_back(std::move(document));
        }
        return true;
    }

    // Visits the documents present at the start, then appends those added meanwhile in the order
    // they came. With two documents and a callback that adds a third, the callback runs for
    // positions 0 and 1, and the third is seen by the next call. A caller that must reach every
    // document therefore has to list again, as PrefabCatchmentProcessor does.
    void PrefabProcessorContext::ListPrefabs(const VQStd::function<void(PrefabDocument&)>& callback)
    {
        // A listing from inside a listing would move pending documents into the
        // list being walked; it is refused instead.
        VQ_Assert(!m_isIterating, "Prefab documents cannot be listed for change from inside such a listing.");
        if (m_isIterating)
        {
            return;
        }
        m_isIterating = true;
        const std::size_t count = m_prefabs.size();
        for (std::size_t index = 0; index < count; ++index)
        {
            callback(m_prefabs[index]);
        }
        m_isIterating = false;
        for (PrefabDocument& pending : m_pendingPrefabAdditions)
        {
            m_prefabs.push_back(std::move(pending));
        }
        m_pendingPrefabAdditions.clear();
    }

    // Leaves m_isIterating alone, so it may run inside either kind of listing. Outside a changing
    // listing, AddPrefab appends straight to the list being walked here, which is why the count is
    // taken first.
    void PrefabProcessorContext::ListPrefabs(const VQStd::function<void(const PrefabDocument&)>& callback) const
    {
        // A caller that also holds the context for change may add a document from inside: the walk goes by
        // position, over the documents that were there when it began, and none of them moves.
        const std::size_t count = m_prefabs.size();
        for (std::size_t index = 0; index < count && index < m_prefabs.size(); ++index)
        {
            callback(m_prefabs[index]);
        }
    }

    // Pending documents do not count until the running listing has ended.
    bool PrefabProcessorContext::HasPrefabs() const
    {
        return !m_prefabs.empty();
    }

    // Works from names alone, so neither product has to exist yet. "Car" becomes "Car.spawnable"
    // before the sub id is built, matching the product name PrefabCatchmentProcessor uses; the two
    // must stay in step or the dependency would name another product.
    bool PrefabProcessorContext::RegisterSpawnableProductAssetDependency(
        VQStd::string prefabName, VQStd::string dependentPrefabName, EntityAliasSpawnableLoadBehavior loadBehavior)
    {
        prefabName += ".spawnable";
        dependentPrefabName += ".spawnable";
        return RegisterSpawnableProductAssetDependency(
            ProcessedObjectStore::BuildSubId(prefabName), ProcessedObjectStore::BuildSubId(dependentPrefabName), loadBehavior);
    }

    // Only the depending product is placed under this context's source uuid. The other asset id is
    // taken as given, so it may belong to a different source.
    bool PrefabProcessorContext::RegisterSpawnableProductAssetDependency(
        VQStd::string prefabName, const VQ::Data::AssetId& dependentAssetId, EntityAliasSpawnableLoadBehavior loadBehavior)
    {
        prefabName += ".spawnable";
        const VQ::Data::AssetId spawnableAssetId(m_sourceUuid, ProcessedObjectStore::BuildSubId(prefabName));
        return RegisterProductAssetDependency(spawnableAssetId, dependentAssetId, ToAssetLoadBehavior(loadBehavior));
    }

    bool PrefabProcessorContext::RegisterSpawnableProductAssetDependency(
        VQ::u32 spawnableAssetSubId, VQ::u32 dependentSpawnableAssetSubId, EntityAliasSpawnableLoadBehavior loadBehavior)
    {
        const VQ::Data::AssetId spawnableAssetId(m_sourceUuid, spawnableAssetSubId);
        const VQ::Data::AssetId dependentAssetId(m_sourceUuid, dependentSpawnableAssetSubId);
        return RegisterProductAssetDependency(spawnableAssetId, dependentAssetId, ToAssetLoadBehavior(loadBehavior));
    }

    // NoLoad records the relation without asking for a load; if the pair is already held with an
    // earlier load, that one stays.
    bool PrefabProcessorContext::RegisterProductAssetDependency(const VQ::Data::AssetId& assetId, const VQ::Data::AssetId& dependentAssetId)
    {
        return RegisterProductAssetDependency(assetId, dependentAssetId, VQ::Data::AssetLoadBehavior::NoLoad);
    }

    // Keeps one entry for each pair of assets, while one asset may have many dependents listed
    // under its key. Registering a pair as NoLoad and then as PreLoad leaves one PreLoad entry,
    // and the reverse order gives the same result. A repeated pair also returns true.
    bool PrefabProcessorContext::RegisterProductAssetDependency(
        const VQ::Data::AssetId& assetId, const VQ::Data::AssetId& dependentAssetId, VQ::Data::AssetLoadBehavior loadBehavior)
    {
        auto [begin, end] = m_registeredProductAssetDependencies.equal_range(assetId);
        for (auto entry = begin; entry != end; ++entry)
        {
            if (entry->second.m_assetId == dependentAssetId)
            {
                // The stronger need wins: a product that one link needs preloaded stays preloaded when another
                // link between the same two products needs it less (lower values load earlier).
                if (static_cast<VQ::u8>(loadBehavior) < static_cast<VQ::u8>(entry->second.m_loadBehavior))
                {
                    entry->second.m_loadBehavior = loadBehavior;
                }
                return true;
            }
        }
        m_registeredProductAssetDependencies.emplace(assetId, AssetDependencyInfo{ dependentAssetId, loadBehavior });
        return true;
    }

    void PrefabProcessorContext::RegisterSpawnableEntityAlias(EntityAliasStore&& entityAlias)
    {
        m_entityAliases.push_back(std::move(entityAlias));
    }

    // Must run while the instance still owns its entities, since alias paths are looked up through
    // it; PrefabCatchmentProcessor calls it before detaching them. An alias from prefab A to
    // prefab B takes two calls: the one for A resolves the source, the one for B the target.
    void PrefabProcessorContext::ResolveSpawnableEntityAliases(
        VQStd::string_view prefabName, VqFramework::Spawnable& spawnable, const Instance& instance)
    {
        // False when the end names this prefab but its entity is gone.
        const auto resolve = [&](EntityAliasStore::LinkStore& link)
        {
            const auto* prefabLink = std::get_if<EntityAliasPrefabLink>(&link);
            if (prefabLink == nullptr || VQStd::string_view(prefabLink->m_prefabName) != prefabName)
            {
                // The end is already resolved or belongs to another prefab. That is no failure, so
                // the alias is kept for the other prefab's call.
                return true;
            }
            const VQ::EntityId id = instance.GetEntityIdFromAliasPath(prefabLink->m_alias);
            if (!id.IsValid())
            {
                VQ_Assert(false, "Entity '%s' was not found in Prefab Instance created from '%s' even though it was previously found.",
                    prefabLink->m_alias.c_str(), prefabLink->m_prefabName.c_str());
                return false;
            }
            // This destroys the prefab link held by the variant, so prefabLink must not be used
            // after it.
            link.emplace<EntityAliasSpawnableLink>(spawnable, id);
            return true;
        };
        // An alias that lost an entity is dropped: committed, it would point at no entity, and its id rewrite
        // would hand the invalid id to the entity of the other end.
        VQStd::vector<EntityAliasStore> kept;
        kept.reserve(m_entityAliases.size());
        for (EntityAliasStore& alias : m_entityAliases)
        {
            // Both ends are resolved before the results are combined, so an alias that lost both
            // entities reports both.
            const bool sourceResolved = resolve(alias.m_source);
            const bool targetResolved = resolve(alias.m_target);
            if (sourceResolved && targetResolved)
            {
                kept.push_back(std::move(alias));
            }
        }
        m_entityAliases = std::move(kept);
    }

    void PrefabProcessorContext::ResolveLinks()
    {
        // One visitor per source spawnable, shared by all aliases that start there, because a
        // visitor holds the lock on the alias list until it is destroyed.
        VQStd::unordered_map<VQ::Data::AssetId, VqFramework::Spawnable::EntityAliasVisitor> visitors;
        VQ::SerializeContext* serializeContext = VQ::EntityUtils::GetApplicationSerializeContext();

        for (EntityAliasStore& alias : m_entityAliases)
        {
            auto* source = std::get_if<EntityAliasSpawnableLink>(&alias.m_source);
            auto* target = std::get_if<EntityAliasSpawnableLink>(&alias.m_target);
            VQ_Assert(source, "Entity alias found that has a source that's not yet resolved to a spawnable");
            VQ_Assert(target, "Entity alias found that has a target that's not yet resolved to a spawnable");
            if (source == nullptr || target == nullptr)
            {
                // Without both spawnables there is nothing to commit the alias to.
                continue;
            }

            // Despite its name, m_index holds an entity id. The alias stores positions in the
            // entity lists, which can be looked up only now that no processor will reorder or
            // remove entities. The lookup must also precede the id swap below, after which the
            // target's old id is gone.
            const VQ::u32 sourceIndex = FindEntityIndex(source->m_index, source->m_spawnable);
            VQ_Assert(sourceIndex != InvalidEntityIndex, "Entity %zu not found in source spawnable while resolving to index.", IdValue(source->m_index));
            const VQ::u32 targetIndex = FindEntityIndex(target->m_index, target->m_spawnable);
            VQ_Assert(targetIndex != InvalidEntityIndex, "Entity %zu not found in target spawnable while resolving to index.", IdValue(target->m_index));
            if (sourceIndex == InvalidEntityIndex || targetIndex == InvalidEntityIndex)
            {
                // A processor took the entity out of its spawnable: the alias would index past the entities and
                // rewrite an id that is no longer there.
                continue;
            }

            const VQ::Data::AssetId sourceAssetId = source->m_spawnable.GetId();
            auto visitor = visitors.find(sourceAssetId);
            if (visitor == visitors.end())
            {
                visitor = visitors.emplace(sourceAssetId, source->m_spawnable.TryGetAliases()).first;
                VQ_Assert(visitor->second.IsValid(), "Unable to obtain lock for a newly create spawnable.");
            }

            const VQ::Data::AssetId targetAssetId = target->m_spawnable.GetId();
            VQ::Data::Asset<VqFramework::Spawnable> targetAsset(targetAssetId, nullptr, VQ::Data::AssetLoadBehavior::QueueLoad);
            visitor->second.AddAlias(targetAsset, VQ::Crc32(alias.m_tag), sourceIndex, targetIndex, alias.m_aliasType,
                alias.m_loadBehavior == EntityAliasSpawnableLoadBehavior::LoadQueued);

            // The load behavior is used twice: LoadQueued sets the alias's flag above but
            // registers NoLoad here, while LoadAsDependency leaves the flag false and registers
            // PreLoad.
            RegisterProductAssetDependency(sourceAssetId, targetAssetId, ToAssetLoadBehavior(alias.m_loadBehavior));

            if (alias.m_aliasType == VqFramework::Spawnable::EntityAliasType::Replace ||
                alias.m_aliasType == VqFramework::Spawnable::EntityAliasType::Merge)
            {
                // The target entity takes over the source entity's id. With source 5 and target 9,
                // entity 9 in the target spawnable becomes 5, references to 9 within that
                // spawnable follow, and other ids stay as they are.
                const VQ::EntityId from = target->m_index;
                const VQ::EntityId to = source->m_index;
                const auto swapId = [from, to](const VQ::EntityId& id, bool, const VQ::IdUtils::Remapper<VQ::EntityId>::IdGenerator&)
                { return id == from ? to : id; };
                // Defining ids first, then the references to them.
                VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(&target->m_spawnable, VqFramework::Spawnable::RTTI_Type(), swapId, serializeContext, true);
                VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(&target->m_spawnable, VqFramework::Spawnable::RTTI_Type(), swapId, serializeContext, false);
            }
        }
        // Destroying the visitors publishes every alias list and releases its lock.
        visitors.clear();
    }

    // Every value other than LoadAsDependency maps to NoLoad, including any added to the enum
    // later.
    VQ::Data::AssetLoadBehavior PrefabProcessorContext::ToAssetLoadBehavior(EntityAliasSpawnableLoadBehavior loadBehavior)
    {
        return loadBehavior == EntityAliasSpawnableLoadBehavior::LoadAsDependency ? VQ::Data::AssetLoadBehavior::PreLoad
                                                                                  : VQ::Data::AssetLoadBehavior::NoLoad;
    }

    void PrefabProcessorContext::AddPrefabSpawnablePostProcessEventHandler(PrefabSpawnablePostProcessEvent::Handler& handler)
    {
        handler.Connect(m_prefabPostProcessEvent);
    }

    // PrefabCatchmentProcessor sends this once the entities are sorted and before the product is
    // stored, so a handler sees the spawnable in its final order and can still change it. A
    // document that a handler adds waits for the next listing.
    void PrefabProcessorContext::SendSpawnablePostProcessEvent(const VQStd::string& prefabName, VqFramework::Spawnable& spawnable)
    {
        m_prefabPostProcessEvent.Signal(prefabName, spawnable);
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
