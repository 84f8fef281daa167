#pragma once
// Builds an entity out of every component class that the application's
// serialize context knows as derived from a given component type: how the
// scene tools gather their pluggable pieces (the "Scene Behaviors", "Scene
// Loading" and "Scene System" entities). The base type itself never becomes a
// component. A class whose component cannot be created is reported by the
// entity and skipped.

#include <VqCore/Component/Entity.h>
#include <VqCore/Math/Uuid.h>

#include <memory>

namespace VQ::SceneAPI::SceneCore::EntityConstructor
{
    //! Deactivates the entity before destroying it.
    struct EntityDeleter
    {
        void operator()(VQ::Entity* entity) const;
    };
    using EntityPointer = std::unique_ptr<VQ::Entity, EntityDeleter>;

    //! A new entity owned by the caller, initialised and active; without a
    //! serialize context it has no components. Classes listed twice are created twice.
    VQ::Entity* BuildEntityRaw(const char* entityName, const VQ::Uuid& componentTypeId);
    EntityPointer BuildEntity(const char* entityName, const VQ::Uuid& componentTypeId);
    //! A new entity named "Scene System" with one component per scene system
    //! class, neither initialised nor active; null, with a message, without a serialize context.
    VQ::Entity* BuildSceneSystemEntity();
} // namespace VQ::SceneAPI::SceneCore::EntityConstructor
