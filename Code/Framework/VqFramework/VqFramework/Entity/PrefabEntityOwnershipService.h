#pragma once
// The kind of entity ownership service whose entities live in prefab
// instances rather than in a root slice. It adds no operations of its own:
// contexts and tools can tell the two kinds apart by type, and the prefab
// services of the editor derive from it.

#include <VqFramework/Entity/EntityOwnershipService.h>

namespace VqFramework
{
    class PrefabEntityOwnershipService : public EntityOwnershipService
    {
    public:
        ~PrefabEntityOwnershipService() override = default;
    };
} // namespace VqFramework
