#pragma once
// The camera of one viewport, addressed by the viewport's id: its view and
// projection matrices and its transform. Viewport contexts of the renderer
// answer it; scripts reach it through "ViewportRequestBus".

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Transform.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqFramework
{
    class ViewportRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::s32;

        static void Reflect(VQ::ReflectContext* context);

        virtual const VQ::Matrix4x4& GetCameraViewMatrix() const = 0;
        virtual VQ::Matrix3x4 GetCameraViewMatrixAsMatrix3x4() const = 0;
        virtual void SetCameraViewMatrix(const VQ::Matrix4x4& matrix) = 0;
        virtual const VQ::Matrix4x4& GetCameraProjectionMatrix() const = 0;
        virtual void SetCameraProjectionMatrix(const VQ::Matrix4x4& matrix) = 0;
        virtual VQ::Transform GetCameraTransform() const = 0;
        virtual void SetCameraTransform(const VQ::Transform& transform) = 0;

        virtual ~ViewportRequests() = default;
    };
    using ViewportRequestBus = VQ::EBus<ViewportRequests>;
} // namespace VqFramework
