#pragma once
// Watches the scene core module's "Scene Behaviors" entity and makes the
// module forget it when another owner destroys it, so that the module's
// Deactivate never touches a destroyed entity. Connected to the module's kept
// entity id from construction until that entity goes or the monitor does.

#include <VqCore/Component/EntityBus.h>

namespace VQ::SceneAPI::SceneCore
{
    class EntityMonitor : public VQ::EntityBus::Handler
    {
    public:
        EntityMonitor();
        ~EntityMonitor() override;

        void OnEntityDestruction(const VQ::EntityId& entityId) override;
    };
} // namespace VQ::SceneAPI::SceneCore
