#pragma once
// The entity that holds one module's system components. The module manager
// drives its states itself: it announces activation and deactivation on the
// entity buses but signals no state event.

#include <VqCore/Component/Entity.h>

namespace VQ
{
    class ModuleEntity : public Entity
    {
    public:
        VQ_RTTI(ModuleEntity, "{C5950488-35E0-4B55-B664-29A691A6482F}", Entity)
        VQ_CLASS_ALLOCATOR(ModuleEntity, EntityAllocator)

        ModuleEntity() = default;
        ModuleEntity(const Uuid& moduleClassId, VQStd::string_view name);

        //! Stores the state; Deactivating is announced before, Active after.
        void SetState(State state);

        static void Reflect(ReflectContext* context);

        //! The type id of the module object the entity belongs to.
        Uuid m_moduleClassId;
    };
} // namespace VQ
