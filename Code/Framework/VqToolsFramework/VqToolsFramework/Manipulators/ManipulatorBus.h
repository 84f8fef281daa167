#pragma once
// Manipulators, their views and their manager meet only through this bus,
// addressed by the manager's id. A message to an id nobody handles is
// dropped and leaves the caller's default result.

#include <VqToolsFramework/Manipulators/IdType.h>
#include <VqToolsFramework/Picking/Manipulators/BoundRequestShapes.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    struct ManipulatorManagerType;
    struct ManipulatorType;
    using ManipulatorManagerId = IdType<ManipulatorManagerType>;
    using ManipulatorId = IdType<ManipulatorType>;

    inline constexpr ManipulatorManagerId InvalidManipulatorManagerId = ManipulatorManagerId(0);
    inline constexpr ManipulatorId InvalidManipulatorId = ManipulatorId(0);

    //! The manager the editor's default selection, transform selection and component modes share.
    inline ManipulatorManagerId GetMainManipulatorManagerId()
    {
        return ManipulatorManagerId(0xE6748B8Bu);
    }

    //! What every manipulator's Draw receives from its manager.
    struct ManipulatorManagerState
    {
        bool m_interacting = false; //!< a manipulator is being dragged
    };

    class BaseManipulator;

    class ManipulatorManagerRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = ManipulatorManagerId;

        virtual ~ManipulatorManagerRequests() = default;

        virtual void RegisterManipulator(VQStd::shared_ptr<BaseManipulator> manipulator) = 0;
        virtual void UnregisterManipulator(BaseManipulator* manipulator) = 0;
        virtual void DeleteManipulatorBound(Picking::RegisteredBoundId boundId) = 0;
        //! The bound is skipped by picking until its next update.
        virtual void SetBoundDirty(Picking::RegisteredBoundId boundId) = 0;
        virtual bool IsInteracting() const = 0;
        //! The id the shape is registered under now; 0 for a manipulator the manager does not hold.
        virtual Picking::RegisteredBoundId UpdateBound(
            ManipulatorId manipulatorId, Picking::RegisteredBoundId boundId, const Picking::BoundRequestShapeBase& boundShapeData) = 0;
    };
    using ManipulatorManagerRequestBus = VQ::EBus<ManipulatorManagerRequests>;
} // namespace VqToolsFramework
