#pragma once
// The one alias-resolution step every spawnable goes through before it is
// used, whether loaded from a file (on the loading thread) or built in memory
// (on the caller's thread). Under the spawnable's write lock it checks that
// the alias list is sorted, lets SpawnableAssetEvents handlers adjust it,
// optimises it and queues the loads of the queue-load targets still missing.
// A spawnable that is already locked is reported and left as it is.

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Asset/AssetCommon.h>

namespace VqFramework::SpawnableAssetUtils
{
    //! `name` is used in messages only; the deadline is in milliseconds.
    void ResolveEntityAliases(Spawnable* spawnable, const VQStd::string& name, VQ::u64 streamingDeadlineMs, VQ::u8 streamingPriority,
        const VQ::Data::AssetFilterCB& assetLoadFilterCB);
} // namespace VqFramework::SpawnableAssetUtils
