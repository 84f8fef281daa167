#pragma once
// What the editor may ask about the overrides that the focused prefab holds
// for entities of the prefabs nested in it. Found in the interface registry.

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

#include <cstdint>
#include <optional>

namespace VqToolsFramework::Prefab
{
    //! What the link patch at an entity's path does to it.
    enum class OverrideType : std::uint8_t
    {
        //! The entity exists only because an override added it.
        AddEntity = 0,
        RemoveEntity = 1,
        EditEntity = 2,
    };

    class PrefabOverridePublicInterface
    {
    public:
        VQ_RTTI(PrefabOverridePublicInterface, "{19F080A2-BF65-4A0A-8A1F-0D6C5C2B7E31}");
        virtual ~PrefabOverridePublicInterface() = default;

        //! Empty when the entity has no override relative to the focused prefab.
        virtual std::optional<OverrideType> GetEntityOverrideType(VQ::EntityId entityId) = 0;
    };
} // namespace VqToolsFramework::Prefab
