#pragma once
// What the editor's entity context answers: its own id, and, per entity
// context, whether entities in its viewport can be picked by id. Main thread.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework
{
    class EditorEntityContextRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~EditorEntityContextRequests() = default;

        virtual VQ::Uuid GetEditorEntityContextId() = 0;
    };
    using EditorEntityContextRequestBus = VQ::EBus<EditorEntityContextRequests>;

    //! Addressed by entity context id.
    class EditorEntityContextPickingRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::Uuid;
        virtual ~EditorEntityContextPickingRequests() = default;

        virtual bool SupportsViewportEntityIdPicking() = 0;
    };
    using EditorEntityContextPickingRequestBus = VQ::EBus<EditorEntityContextPickingRequests>;
} // namespace VqToolsFramework
