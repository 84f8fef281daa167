#pragma once
// The script handler of the terrain notifications: a script connects one to
// hear the five terrain events; an event without a script function is ignored.

#include <VqFramework/Terrain/TerrainDataRequestBus.h>

#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VqFramework::Terrain
{
    class TerrainDataNotificationHandler
        : public TerrainDataNotificationBus::Handler
        , public VQ::BehaviorEBusHandler
    {
    public:
        VQ_TYPE_INFO(TerrainDataNotificationHandler, "{A83EF103-95AA-4F1A-9C3B-4B0E1D6B2C70}")

        enum
        {
            FN_OnTerrainDataCreateBegin = 0,
            FN_OnTerrainDataCreateEnd,
            FN_OnTerrainDataDestroyBegin,
            FN_OnTerrainDataDestroyEnd,
            FN_OnTerrainDataChanged,
            FN_MAX
        };

        TerrainDataNotificationHandler();
        ~TerrainDataNotificationHandler() override;

        void OnTerrainDataCreateBegin() override { Call(FN_OnTerrainDataCreateBegin); }
        void OnTerrainDataCreateEnd() override { Call(FN_OnTerrainDataCreateEnd); }
        void OnTerrainDataDestroyBegin() override { Call(FN_OnTerrainDataDestroyBegin); }
        void OnTerrainDataDestroyEnd() override { Call(FN_OnTerrainDataDestroyEnd); }
        void OnTerrainDataChanged(const VQ::Aabb& dirtyRegion, TerrainDataChangedMask dataChangedMask) override
        {
            Call(FN_OnTerrainDataChanged, dirtyRegion, dataChangedMask);
        }

        int GetFunctionIndex(const char* functionName) const override { return FindEventIndex(functionName); }
        bool Connect(VQ::BehaviorArgument* id = nullptr) override;
        void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
        bool IsConnected() override { return BusIsConnected(); }
        //! The bus has no ids: warns and answers whether the handler is connected at all.
        bool IsConnectedId(VQ::BehaviorArgument* id) override;

        static VQ::BehaviorEBusHandler* Create() { return new TerrainDataNotificationHandler(); }
        static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
    };
} // namespace VqFramework::Terrain
