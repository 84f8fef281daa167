#pragma once
// Which prefab instance the editor is editing. There is one focus for the
// whole editor: every entity context id given here is accepted and ignored.
// The private interface is for the prefab editing code; the public one, also
// a bus, for the editor's user interface and scripts.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VqToolsFramework::Prefab
{
    using PrefabFocusOperationResult = VQ::Outcome<void, VQStd::string>;

    enum class PrefabEditScope : std::int32_t
    {
        NestedContainersClosed = 0,
        NestedContainersOpen = 1,
    };

    class PrefabFocusInterface
    {
    public:
        VQ_RTTI(PrefabFocusInterface, "{F3CFA37B-5FD8-436A-9C30-60EB54E350E1}");
        virtual ~PrefabFocusInterface() = default;

        //! Takes the editor-side services once they exist.
        virtual void InitializeEditorInterfaces() = 0;
        //! The owning instance, or the root instance for the invalid id; not recorded for undo.
        virtual PrefabFocusOperationResult FocusOnPrefabInstanceOwningEntityId(VQ::EntityId entityId) = 0;
        //! The invalid template id when nothing is focused.
        virtual TemplateId GetFocusedPrefabTemplateId(VQ::Uuid entityContextId) const = 0;
        virtual InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid entityContextId) const = 0;
        virtual bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid entityContextId) const = 0;
        //! Re-roots the entity's patches for the link that holds them while a
        //! prefab above the entity's owner is focused, and returns that link;
        //! the invalid link id when the focused prefab's own template takes them.
        virtual LinkId PrependPathFromFocusedInstanceToPatchPaths(PrefabDom& patches, VQ::EntityId entityId) const = 0;
    };

    class PrefabFocusPublicInterface
    {
    public:
        VQ_RTTI(PrefabFocusPublicInterface, "{53EE1D18-A41F-4DB1-9B73-9448F425722E}");
        virtual ~PrefabFocusPublicInterface() = default;

        // The user-level focus changes are recorded for undo as "Edit Prefab".
        virtual PrefabFocusOperationResult FocusOnOwningPrefab(VQ::EntityId entityId) = 0;
        virtual PrefabFocusOperationResult FocusOnParentOfFocusedPrefab(VQ::Uuid entityContextId) = 0;
        //! 0 is the root of the focus path.
        virtual PrefabFocusOperationResult FocusOnPathIndex(VQ::Uuid entityContextId, int index) = 0;
        virtual PrefabFocusOperationResult SetOwningPrefabInstanceOpenState(VQ::EntityId entityId, bool openState) = 0;
        //! The invalid id when nothing is focused.
        virtual VQ::EntityId GetFocusedPrefabContainerEntityId(VQ::Uuid entityContextId) const = 0;
        virtual bool IsOwningPrefabBeingFocused(VQ::EntityId entityId) const = 0;
        //! True when the focused instance owns the entity or is above its owner.
        virtual bool IsOwningPrefabInFocusHierarchy(VQ::EntityId entityId) const = 0;
        //! The breadcrumb: prefab file names from the root down, "*" on unsaved ones.
        virtual const VQ::IO::Path& GetPrefabFocusPath(VQ::Uuid entityContextId) const = 0;
        virtual int GetPrefabFocusPathLength(VQ::Uuid entityContextId) const = 0;
        virtual void SetPrefabEditScope(VQ::Uuid entityContextId, PrefabEditScope editScope) = 0;
    };

    class PrefabFocusPublicRequests : public PrefabFocusPublicInterface, public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
    };
    using PrefabFocusPublicRequestBus = VQ::EBus<PrefabFocusPublicRequests>;

    //! Sent to every address.
    class PrefabFocusNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;
        virtual ~PrefabFocusNotifications() = default;

        virtual void OnPrefabFocusChanged([[maybe_unused]] VQ::EntityId previousContainerEntityId, [[maybe_unused]] VQ::EntityId newContainerEntityId) {}
        //! The display path or the state of the focused prefab changed.
        virtual void OnPrefabFocusRefreshed() {}
        virtual void OnPrefabEditScopeChanged() {}
        virtual void OnContainerOpened([[maybe_unused]] VQ::EntityId containerEntityId) {}
    };
    using PrefabFocusNotificationBus = VQ::EBus<PrefabFocusNotifications>;
} // namespace VqToolsFramework::Prefab
