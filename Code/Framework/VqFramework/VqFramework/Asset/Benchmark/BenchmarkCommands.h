#pragma once
// The asset benchmark: console commands that build a list of assets from
// catalog paths or take every asset of the catalog, and a run that requests
// every load on a thread of its own, polls until all have finished or
// the time-out (benchmarkLoadAssetTimeoutMs) has passed, and prints a summary.
// The asset manager waits for a run before it goes, and a run still waiting
// for loads then stops at once and lets go of its assets before the manager
// goes; the runs are joined by the end of the process.
// Its lines are printed under the window benchmarkLoadAssetLogLabel while the
// trace's output level is at least 3; failures to add an asset are errors in
// the window "AssetBenchmark".
//
// Commands: BenchmarkAddAssetsToList <path>..., BenchmarkClearAssetList,
// BenchmarkLoadAssetList [<path>...], BenchmarkLoadAllAssets,
// BenchmarkLoadAllAssetsSynchronous.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Console/ConsoleTypes.h>
#include <VqCore/std/containers.h>

namespace VqFramework::AssetBenchmark
{
    //! (asset id, asset type) in load order; duplicates are loaded as often as they appear.
    using AssetList = VQStd::vector<VQStd::pair<VQ::Data::AssetId, VQ::Data::AssetType>>;

    //! Starts a run over the list on a thread of its own and returns at once.
    void BenchmarkLoadAssetList(AssetList&& assetList, bool loadSynchronously);

    void BenchmarkAddAssetsToList(const VQ::ConsoleCommandContainer& parameters);
    void BenchmarkClearAssetList(const VQ::ConsoleCommandContainer& parameters);
    void BenchmarkLoadAssetList(const VQ::ConsoleCommandContainer& parameters);
    void BenchmarkLoadAllAssets(const VQ::ConsoleCommandContainer& parameters);
    void BenchmarkLoadAllAssetsSynchronous(const VQ::ConsoleCommandContainer& parameters);

    //! The list the commands fill and the next run from it takes.
    const AssetList& GetBenchmarkAssetList();
} // namespace VqFramework::AssetBenchmark
