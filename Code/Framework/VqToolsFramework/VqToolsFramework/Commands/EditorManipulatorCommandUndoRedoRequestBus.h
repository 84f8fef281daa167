#pragma once
// Asked by the entity manipulator command to put the viewport's entity
// manipulator back into a recorded state. The transform selection of the
// editor entity context answers, addressed by that context's id.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Transform.h>

#include <cstdint>

namespace VqToolsFramework
{
    class EditorManipulatorCommandUndoRedoRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VqFramework::EntityContextId;
        virtual ~EditorManipulatorCommandUndoRedoRequests() = default;

        virtual void UndoRedoEntityManipulatorCommand(std::uint8_t pivotOverride, const VQ::Transform& transform) = 0;
    };
    using EditorManipulatorCommandUndoRedoRequestBus = VQ::EBus<EditorManipulatorCommandUndoRedoRequests>;
} // namespace VqToolsFramework
