#include <VqCore/Asset/AssetBusCallbacks.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::Data;

    TEST(AssetBusCallbacks, CallsOnlyTheCallbacksThatAreSet)
    {
        const AssetId id(VQ::Uuid::CreateName("watched"), 1);
        std::vector<std::string> calls;
        AssetBusCallbacks listener;
        listener.BusConnect(id);

        // Nothing set: every event is ignored.
        AssetBus::Event(id, &AssetEvents::OnAssetReady, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetCanceled, id);
        EXPECT_TRUE(calls.empty());

        listener.SetCallbacks([&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("ready"); },
            [&](const Asset<AssetData>&, void* old, AssetBusCallbacks&) { calls.push_back(old ? "moved" : "moved?"); },
            [&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("reloaded"); },
            [&](const Asset<AssetData>&, bool ok, AssetBusCallbacks&) { calls.push_back(ok ? "saved" : "notSaved"); },
            [&](const AssetId& unloaded, const AssetType&, AssetBusCallbacks&) { calls.push_back(unloaded == id ? "unloaded" : "?"); },
            [&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("error"); },
            [&](const AssetId&, AssetBusCallbacks& self) { calls.push_back(&self == &listener ? "canceled" : "?"); });
        listener.SetOnAssetErrorCallback([&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("error2"); });

        int marker = 0;
        AssetBus::Event(id, &AssetEvents::OnAssetReady, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetMoved, Asset<AssetData>(), static_cast<void*>(&marker));
        AssetBus::Event(id, &AssetEvents::OnAssetPreReload, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetReloaded, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetReloadError, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetSaved, Asset<AssetData>(), false);
        AssetBus::Event(id, &AssetEvents::OnAssetUnloaded, id, AssetType());
        AssetBus::Event(id, &AssetEvents::OnAssetError, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetCanceled, id);
        AssetBus::Event(id, &AssetEvents::OnAssetContainerReady, Asset<AssetData>());
        EXPECT_EQ(calls, (std::vector<std::string>{ "ready", "moved", "reloaded", "notSaved", "unloaded", "error2", "canceled" }));

        calls.clear();
        listener.ClearCallbacks();
        AssetBus::Event(id, &AssetEvents::OnAssetReady, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetError, Asset<AssetData>());
        EXPECT_TRUE(calls.empty());
    }
} // namespace
