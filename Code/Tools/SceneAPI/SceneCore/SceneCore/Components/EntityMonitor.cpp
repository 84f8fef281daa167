/*
 * Listens on the entity bus under the id kept in the module state and clears that state's pointer
 * and id together when the entity is destroyed.
 */
#include <SceneCore/Components/EntityMonitor.h>

#include <SceneCore/SceneCoreModule.h>

namespace VQ::SceneAPI::SceneCore
{
    EntityMonitor::EntityMonitor()
    {
        VQ::EntityBus::Handler::BusConnect(GetSceneCoreModuleState().m_behaviorEntityId);
    }

    EntityMonitor::~EntityMonitor()
    {
        VQ::EntityBus::Handler::BusDisconnect();
    }

    void EntityMonitor::OnEntityDestruction(const VQ::EntityId& entityId)
    {
        SceneCoreModuleState& state = GetSceneCoreModuleState();
        if (entityId != state.m_behaviorEntityId)
        {
            return;
        }
        // Its owner is destroying it: only forget it here.
        state.m_behaviorEntity = nullptr;
        // Disconnects while the id is still set: entityId is a reference and could refer to the
        // state's own copy.
        VQ::EntityBus::Handler::BusDisconnect(entityId);
        state.m_behaviorEntityId = VQ::EntityId();
    }
} // namespace VQ::SceneAPI::SceneCore
