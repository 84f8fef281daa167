#pragma once
// The device-level base of image and buffer views: it holds its resource,
// owns the back end's native view and rebuilds it when the resource's memory
// changes (the resource-event bus, order value 2, so views rebuild before the
// shader resource groups that use them are queued). A view whose recorded
// version differs from its resource's is stale until it rebuilds.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/ResourceEventBus.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <cstdint>

namespace VQ::RHI
{
    class DeviceResource;

    class DeviceResourceView
        : public DeviceObject
        , public ResourceEventBus::Handler
    {
    public:
        VQ_RTTI(DeviceResourceView, "{3F7A1D9C-8B2E-4C50-A61F-7E9D0B4C2A18}", DeviceObject);

        ~DeviceResourceView() override;

        //! Called by the image and buffer views after their own checks: binds the
        //! view to the resource's device once InitInternal succeeds.
        ResultCode Init(const DeviceResource& resource);

        //! The viewed resource; the null-pointer assertion is raised before Init.
        const DeviceResource& GetResource() const;

        //! True when the view has a resource whose version moved on since the native view was built.
        bool IsStale() const;

        //! Whether the view covers the whole resource.
        virtual bool IsFullView() const = 0;

        //! Unlists the view from its resource's cache and releases the native view.
        void Shutdown() override;

    protected:
        DeviceResourceView();

    private:
        // ResourceEventInterface
        int GetResourceEventPriority() const override { return 2; }
        //! Rebuilds the native view; the version is recorded only when this succeeds.
        ResultCode OnResourceInvalidate() override;

        virtual ResultCode InitInternal(Device& device, const DeviceResource& resource) = 0;
        virtual void ShutdownInternal() = 0;
        //! Rebuilds the native view for the resource's current memory.
        virtual ResultCode InvalidateInternal() = 0;

        friend class DeviceResource;
        //! Called by the resource as its owner destroys it (one that no reference counts; a counted one outlives
        //! its views): the view has no resource from then on.
        void ForgetResource();

        //! The viewed resource, and the reference that holds it when one counts it. A resource that no reference
        //! counts is its owner's: a reference taken here would be its only one, and letting it go would free the
        //! resource under its owner.
        const DeviceResource* m_resource = nullptr;
        ConstPtr<DeviceResource> m_heldResource;
        uint32_t m_version = 0;
    };
} // namespace VQ::RHI
