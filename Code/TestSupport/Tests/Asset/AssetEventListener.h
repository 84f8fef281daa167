#pragma once
// A handler of one asset id's ready and reload events that runs a function for
// either. Connected after the object under test, it runs after that object's
// own handler in the bus's walk: the place from which a callback matrix
// re-sends the event, asks, disconnects or destroys.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>

#include <functional>
#include <utility>

namespace VqTest
{
    class AssetEventListener : public VQ::Data::AssetBus::Handler
    {
    public:
        AssetEventListener(const VQ::Data::AssetId& id, std::function<void()> onEvent)
            : m_onEvent(std::move(onEvent))
        {
            BusConnect(id);
        }
        ~AssetEventListener() override { BusDisconnect(); }
        AssetEventListener(const AssetEventListener&) = delete;
        AssetEventListener& operator=(const AssetEventListener&) = delete;

        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData>) override { m_onEvent(); }
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData>) override { m_onEvent(); }

    private:
        std::function<void()> m_onEvent;
    };
} // namespace VqTest
