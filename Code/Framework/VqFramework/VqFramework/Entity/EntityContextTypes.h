#pragma once
// The names shared by entity contexts and the services that own their
// entities: a context's id (the address of its buses and of its ownership
// service's buses) and the list and id-map types they pass around.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class Entity;
}

namespace VqFramework
{
    using EntityContextId = VQ::Uuid;
    //! Not owning.
    using EntityList = VQStd::vector<VQ::Entity*>;
    using EntityIdList = VQStd::vector<VQ::EntityId>;
    //! Old id to new id.
    using EntityIdToEntityIdMap = VQStd::unordered_map<VQ::EntityId, VQ::EntityId>;
} // namespace VqFramework
