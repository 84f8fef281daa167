/*
 * Prepares a spawnable's alias list in one pass under a single write visitor. The list is checked,
 * offered to the event handlers, optimised and then walked for targets to load, in that order, so
 * that the handlers' changes are pruned too and loads are queued only for aliases that survive.
 * The visitor's destructor releases the lock on each way out.
 */
#include <VqFramework/Spawnable/SpawnableAssetUtils.h>

#include <VqFramework/Spawnable/SpawnableAssetBus.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

#include <chrono>

namespace VqFramework::SpawnableAssetUtils
{
    void ResolveEntityAliases(Spawnable* spawnable, const VQStd::string& name, VQ::u64 streamingDeadlineMs, VQ::u8 streamingPriority,
        const VQ::Data::AssetFilterCB& assetLoadFilterCB)
    {
        Spawnable::EntityAliasVisitor aliases = spawnable->TryGetAliases();
        if (!aliases.IsValid())
        {
            VQ_Error("Spawnables", false, "Newly created Spawnable '%s' was already locked.", name.c_str());
            return;
        }
        const Spawnable::EntityAliasList& list = *aliases.GetEntityAliasList();
        if (list.empty())
        {
            return;
        }
        for (size_t i = 1; i < list.size(); ++i)
        {
            // Neighbours are compared, so source indices 0, 2, 1 are reported at i = 2. The break
            // limits this to one message; the list stays in use, as Optimize sorts it below.
            if (list[i].HasLowerIndex(list[i - 1]))
            {
                VQ_Error("Spawnables", false, "Spawnable '%s' has an unsorted entity alias list.", name.c_str());
                break;
            }
        }

        SpawnableAssetEventsBus::Broadcast(&SpawnableAssetEvents::OnResolvingAliases, aliases, spawnable->GetMetaData(), spawnable->GetEntities());
        // A list read from a file leaves the visitor clean, and a clean visitor does not
        // optimise; an empty update marks it so that a stored list is sorted and pruned too.
        aliases.UpdateAliases([](Spawnable::EntityAliasType&, bool&, const VQ::Data::Asset<Spawnable>, VQ::Crc32, VQ::u32, VQ::u32) {});
        aliases.Optimize();

        VQ::Data::AssetLoadParameters loadParameters(assetLoadFilterCB);
        loadParameters.m_deadline = std::chrono::duration<VQ::s64, std::micro>(static_cast<VQ::s64>(streamingDeadlineMs * 1000));
        loadParameters.m_priority = streamingPriority;
        aliases.ListSpawnablesRequiringLoad([&](VQ::Data::Asset<Spawnable>& target) {
            if (!VQ::Data::AssetManager::IsReady())
            {
                VQ_Error("Spawnables", false, "Unable to queue the load of spawnable '%s' for the aliases of '%s': there is no asset manager.",
                    target.GetHint().c_str(), name.c_str());
                return;
            }
            // The result is assigned back through the reference the visitor passed in, and each
            // target keeps its own auto-load behaviour.
            target = VQ::Data::AssetManager::Instance().GetAsset(target.GetId(), target.GetType(), target.GetAutoLoadBehavior(), loadParameters);
        });
    }
} // namespace VqFramework::SpawnableAssetUtils
