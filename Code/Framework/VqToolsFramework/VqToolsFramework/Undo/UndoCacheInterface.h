#pragma once
// What the editor remembers of an entity between the moment it changes and
// the moment an undo record of the change is written: the service that owns
// entities of the editor keeps it up to date, undo records read it.

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::UndoSystem
{
    class UndoCacheInterface
    {
    public:
        VQ_RTTI(UndoCacheInterface, "{8A4C1E20-5B3D-4F6A-9E71-2C0D8B4F6A13}");

        //! Records the entity's current state.
        virtual void UpdateCache(const VQ::EntityId& entityId) = 0;
        //! Forgets the entity.
        virtual void PurgeCache(const VQ::EntityId& entityId) = 0;
        virtual void Clear() = 0;
        virtual void Validate(const VQ::EntityId& entityId) = 0;

        virtual ~UndoCacheInterface() = default;
    };
} // namespace VqToolsFramework::UndoSystem
