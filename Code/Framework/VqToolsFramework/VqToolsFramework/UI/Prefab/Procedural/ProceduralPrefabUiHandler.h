#pragma once
// Containers of procedural prefab instances in the outliner: the prefab
// container look in purple, with a read-only open button and a tooltip that
// offers inspection, since a procedural prefab is generated and cannot be edited.

#include <VqToolsFramework/UI/Prefab/PrefabUiHandler.h>

namespace VqToolsFramework
{
    class ProceduralPrefabUiHandler : public PrefabUiHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(ProceduralPrefabUiHandler, VQ::SystemAllocator);
        VQ_RTTI(VqToolsFramework::ProceduralPrefabUiHandler, "{4D7E2A91-6C3B-4F58-B1E0-9A2C7D5F3B84}", PrefabUiHandler);

        ProceduralPrefabUiHandler();

        QString GenerateItemTooltip(VQ::EntityId entityId) const override;
    };
} // namespace VqToolsFramework
