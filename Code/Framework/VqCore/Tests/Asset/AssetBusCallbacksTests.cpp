/*
 * Sends asset events to an AssetBusCallbacks listener and checks which of its stored callbacks
 * run, in what order and with which arguments. Both tests connect the listener to one asset id,
 * send events to that id through AssetBus::Event and read what the callbacks wrote into local
 * variables. The checks follow right after the sends, so they rely on Event having called the
 * listener by the time it returns. No load takes place: the asset references passed along are
 * empty, and the ids are made from names.
 */
#include <VqCore/Asset/AssetBusCallbacks.h>

#include <gtest/gtest.h>

#include <functional>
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

        // Each callback leaves its own word in calls. Those with an extra argument turn it into
        // the word, so a lost pointer shows as "moved?" and a wrong id or listener as "?".
        listener.SetCallbacks([&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("ready"); },
            [&](const Asset<AssetData>&, void* old, AssetBusCallbacks&) { calls.push_back(old ? "moved" : "moved?"); },
            [&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("reloaded"); },
            [&](const Asset<AssetData>&, bool ok, AssetBusCallbacks&) { calls.push_back(ok ? "saved" : "notSaved"); },
            [&](const AssetId& unloaded, const AssetType&, AssetBusCallbacks&) { calls.push_back(unloaded == id ? "unloaded" : "?"); },
            [&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("error"); },
            [&](const AssetId&, AssetBusCallbacks& self) { calls.push_back(&self == &listener ? "canceled" : "?"); });
        // Replaces the error callback set just above and leaves the other six: the list below
        // expects "error2" in place of "error", not both.
        listener.SetOnAssetErrorCallback([&](const Asset<AssetData>&, AssetBusCallbacks&) { calls.push_back("error2"); });

        int marker = 0;
        AssetBus::Event(id, &AssetEvents::OnAssetReady, Asset<AssetData>());
        // Any non-null address will do here, as the callback tests the pointer and does not read
        // through it.
        AssetBus::Event(id, &AssetEvents::OnAssetMoved, Asset<AssetData>(), static_cast<void*>(&marker));
        AssetBus::Event(id, &AssetEvents::OnAssetPreReload, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetReloaded, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetReloadError, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetSaved, Asset<AssetData>(), false);
        AssetBus::Event(id, &AssetEvents::OnAssetUnloaded, id, AssetType());
        AssetBus::Event(id, &AssetEvents::OnAssetError, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetCanceled, id);
        AssetBus::Event(id, &AssetEvents::OnAssetContainerReady, Asset<AssetData>());
        // Ten events were sent and seven words are expected: OnAssetPreReload, OnAssetReloadError
        // and OnAssetContainerReady have no callback among the seven and leave no trace.
        EXPECT_EQ(calls, (std::vector<std::string>{ "ready", "moved", "reloaded", "notSaved", "unloaded", "error2", "canceled" }));

        calls.clear();
        listener.ClearCallbacks();
        AssetBus::Event(id, &AssetEvents::OnAssetReady, Asset<AssetData>());
        AssetBus::Event(id, &AssetEvents::OnAssetError, Asset<AssetData>());
        EXPECT_TRUE(calls.empty());
    }

    TEST(AssetBusCallbacks, ACallbackMayClearOrReplaceTheCallbacksWhileItRuns)
    {
        // A one-shot listener clears itself from inside its callback and goes on using what it captured.
        const AssetId id(VQ::Uuid::CreateName("one shot"), 2);
        // With the characters outside the closure, a read after the closure was destroyed would
        // touch freed memory instead of bytes that happen to be still in place.
        const std::string captured(64, 'c'); // long enough to live on the heap
        std::string seen;
        AssetBusCallbacks listener;
        listener.BusConnect(id);
        // The string is captured by value, so each stored callback owns a copy. Clearing comes
        // first and the read second: the running callback has to outlive its removal from the
        // listener.
        auto oneShot = [&seen, captured](AssetBusCallbacks& self) {
            self.ClearCallbacks();
            seen = captured;
        };
        // Each entry sets one callback and sends the matching event. As the callback clears the
        // listener, the next entry starts with nothing set.
        const std::vector<std::function<void()>> cases = {
            [&] {
                listener.SetOnAssetReadyCallback([oneShot](const Asset<AssetData>&, AssetBusCallbacks& self) { oneShot(self); });
                AssetBus::Event(id, &AssetEvents::OnAssetReady, Asset<AssetData>());
            },
            [&] {
                listener.SetOnAssetMovedCallback([oneShot](const Asset<AssetData>&, void*, AssetBusCallbacks& self) { oneShot(self); });
                AssetBus::Event(id, &AssetEvents::OnAssetMoved, Asset<AssetData>(), nullptr);
            },
            [&] {
                listener.SetOnAssetReloadedCallback([oneShot](const Asset<AssetData>&, AssetBusCallbacks& self) { oneShot(self); });
                AssetBus::Event(id, &AssetEvents::OnAssetReloaded, Asset<AssetData>());
            },
            [&] {
                listener.SetOnAssetSavedCallback([oneShot](const Asset<AssetData>&, bool, AssetBusCallbacks& self) { oneShot(self); });
                AssetBus::Event(id, &AssetEvents::OnAssetSaved, Asset<AssetData>(), true);
            },
            [&] {
                listener.SetOnAssetUnloadedCallback([oneShot](const AssetId&, const AssetType&, AssetBusCallbacks& self) { oneShot(self); });
                AssetBus::Event(id, &AssetEvents::OnAssetUnloaded, id, AssetType());
            },
            [&] {
                listener.SetOnAssetErrorCallback([oneShot](const Asset<AssetData>&, AssetBusCallbacks& self) { oneShot(self); });
                AssetBus::Event(id, &AssetEvents::OnAssetError, Asset<AssetData>());
            },
            [&] {
                listener.SetOnAssetCanceledCallback([oneShot](const AssetId&, AssetBusCallbacks& self) { oneShot(self); });
                AssetBus::Event(id, &AssetEvents::OnAssetCanceled, id);
            },
        };
        for (std::size_t event = 0; event < cases.size(); ++event)
        {
            seen.clear();
            cases[event]();
            EXPECT_EQ(seen, captured) << "event " << event;
        }
        // Cleared for good: a second event calls nothing.
        seen.clear();
        // Canceled is the event whose callback was set last, in the final case above, so a
        // callback left behind would show here.
        AssetBus::Event(id, &AssetEvents::OnAssetCanceled, id);
        EXPECT_TRUE(seen.empty());
    }
} // namespace
