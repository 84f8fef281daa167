#pragma once
// Container entities hold a prefab instance's content; a closed container
// shows as one item in the editor. Found in the interface registry.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    using ContainerEntityOperationResult = VQ::Outcome<void, VQStd::string>;

    class ContainerEntityInterface
    {
    public:
        VQ_RTTI(ContainerEntityInterface, "{0A1C5E8B-7D4F-4B9A-A2E6-3C8D9F1B5E27}");
        virtual ~ContainerEntityInterface() = default;

        //! True also for an entity that is no registered container.
        virtual bool IsContainerOpen(VQ::EntityId entityId) const = 0;
        virtual ContainerEntityOperationResult SetContainerOpen(VQ::EntityId entityId, bool open) = 0;
    };
} // namespace VqToolsFramework
