#pragma once
// The buses between shape components and their component modes, both
// addressed by the entity and component: the mode's sub-mode requests (which
// the key-bound actions reach every shape mode through), and the shape's
// answers about where its manipulators work.

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    //! Addressed by entity and component, several handlers per address.
    class ShapeBusTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VQ::EntityComponentIdPair;
    };

    class ShapeComponentModeRequests : public ShapeBusTraits
    {
    public:
        enum class SubMode : VQ::u32
        {
            Dimensions = 0,
            TranslationOffset = 1,
        };

        virtual SubMode GetShapeSubMode() const = 0;
        virtual void SetShapeSubMode(SubMode mode) = 0;
        //! Puts the values of the current sub-mode back to their defaults.
        virtual void ResetShapeSubMode() = 0;
    };
    using ShapeComponentModeRequestBus = VQ::EBus<ShapeComponentModeRequests>;

    class ShapeManipulatorRequests : public ShapeBusTraits
    {
    public:
        //! The shape's position relative to its entity.
        virtual VQ::Vector3 GetTranslationOffset() const = 0;
        virtual void SetTranslationOffset(const VQ::Vector3& translationOffset) = 0;
        //! The world space the manipulators work in.
        virtual VQ::Transform GetManipulatorSpace() const = 0;
        virtual VQ::Quaternion GetRotationOffset() const = 0;
    };
    using ShapeManipulatorRequestBus = VQ::EBus<ShapeManipulatorRequests>;
} // namespace VqToolsFramework
