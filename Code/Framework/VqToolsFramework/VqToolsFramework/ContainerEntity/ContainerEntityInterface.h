#pragma once
// Container entities hold a prefab instance's content; a closed container
// shows, and is picked, as one item in the editor, an open one shows its
// descendants one by one. Found in the interface registry while the container
// entity system component is active. Main thread only.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Uuid.h>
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

        //! Fails for an entity registered already. The open state is left as it was, so a
        //! new container is closed unless it was open when it was last unregistered.
        virtual ContainerEntityOperationResult RegisterEntityAsContainer(VQ::EntityId entityId) = 0;
        //! Fails for an entity that is no container; its open state is kept.
        virtual ContainerEntityOperationResult UnregisterEntityAsContainer(VQ::EntityId entityId) = 0;
        virtual bool IsContainer(VQ::EntityId entityId) const = 0;
        //! Fails for an entity that is no container; otherwise announces the state, changed or not.
        virtual ContainerEntityOperationResult SetContainerOpen(VQ::EntityId entityId, bool open) = 0;
        //! True also for an entity that is no registered container.
        virtual bool IsContainerOpen(VQ::EntityId entityId) const = 0;
        //! The entity a click on this entity should select: the entity itself or a container above it.
        virtual VQ::EntityId FindHighestSelectableEntity(VQ::EntityId entityId) const = 0;
        //! Announces the state of every registered container, whatever the context id.
        virtual void RefreshAllContainerEntities(VQ::Uuid entityContextId) const = 0;
        //! Forgets the open states; fails for another context than the editor's, or while
        //! containers are registered.
        virtual ContainerEntityOperationResult Clear(VQ::Uuid entityContextId) = 0;
        //! Whether a closed container lies above the entity; the entity itself does not count.
        virtual bool IsUnderClosedContainerEntity(VQ::EntityId entityId) const = 0;
    };
} // namespace VqToolsFramework
