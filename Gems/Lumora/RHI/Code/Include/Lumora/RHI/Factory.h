#pragma once
// The one seam between the device-independent hardware interface and a
// platform back end. A back end derives one Factory, registers it for the
// whole process before the RHI system creates devices and unregisters it after
// the system shut down; from then on every device object is created through
// Factory::Get() and a creator, so no device-independent code names a back-end
// class. Creators return a new, uninitialised object; the caller stores it and
// calls the object's own Init, which runs the back end's Internal hooks.
//
// Each device class joins with its creator here when it joins the library.

#include <Lumora/RHI/Ptr.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class Device;
    class DeviceBuffer;
    class DeviceBufferView;
    class DeviceFence;
    class DeviceQuery;
    class DeviceQueryPool;
    class DeviceImage;
    class DeviceImagePool;
    class DeviceIndirectBufferSignature;
    class DeviceIndirectBufferWriter;
    class DevicePipelineLibrary;
    class DeviceStreamingImagePool;
    class DevicePipelineState;
    class DeviceImageView;
    class DeviceShaderResourceGroup;
    class DeviceShaderResourceGroupPool;
    class DeviceBufferPool;
    class DeviceRayTracingBlas;
    class DeviceRayTracingBufferPools;
    class DeviceRayTracingClusterBlas;
    class DeviceRayTracingTlas;
    class DeviceRayTracingCompactionQuery;
    class DeviceRayTracingPipelineState;
    class DeviceRayTracingShaderTable;
    class DeviceDispatchRaysIndirectBuffer;
    class DeviceRayTracingCompactionQueryPool;
    class DeviceSwapChain;
    class Scope;
    class FrameGraphCompiler;
    class FrameGraphExecuter;
    class DeviceTransientAttachmentPool;
    class PhysicalDevice;

    //! Identifies a graphics API; shader assets select their per-API data by it.
    using APIType = uint32_t;

    class Factory
    {
    public:
        VQ_TYPE_INFO(Factory, "{2E8F3A61-9D4B-4F7C-B1E2-7C5A0D3F8B96}");

        virtual ~Factory() = default;

        //! Service ids of the system components that provide or need a back end.
        static Crc32 GetComponentService();
        static Crc32 GetManagerComponentService();
        static Crc32 GetPlatformService();

        //! Publishes the factory for the process, enables queuing on the
        //! resource-event bus and queues the registration banner on the system
        //! tick bus (printed at its next tick; never when nothing listens to it).
        //! A second factory or a null one is refused by the registry, silently.
        static void Register(Factory* factory);

        //! Disables and drops the resource-event bus queue and withdraws the factory;
        //! refusals of the registry are silent.
        static void Unregister(Factory* factory);

        //! True while a factory is registered.
        static bool IsReady();

        //! The registered factory. Without one the assertion is raised and the
        //! returned reference must not be used: check IsReady first.
        static Factory& Get();

        //! True when the command line forces the software adapter.
        static bool UsingWarpDevice();

        //! The API's name, as the render API name and in cache file names.
        virtual Name GetName() = 0;
        virtual APIType GetType() = 0;
        virtual bool SupportsXR() const = 0;
        //! 0 for the null back end, up to 3 for the others.
        virtual uint32_t GetAPIUniqueIndex() const = 0;

        virtual VQStd::vector<Ptr<PhysicalDevice>> EnumeratePhysicalDevices() = 0;

        virtual Ptr<DeviceBuffer> CreateBuffer() = 0;
        virtual Ptr<DeviceBufferView> CreateBufferView() = 0;
        virtual Ptr<Device> CreateDevice() = 0;
        virtual Ptr<DeviceImage> CreateImage() = 0;
        virtual Ptr<DeviceImageView> CreateImageView() = 0;
        virtual Ptr<DeviceImagePool> CreateImagePool() = 0;
        virtual Ptr<DeviceStreamingImagePool> CreateStreamingImagePool() = 0;
        virtual Ptr<DevicePipelineState> CreatePipelineState() = 0;
        virtual Ptr<DeviceIndirectBufferSignature> CreateIndirectBufferSignature() = 0;
        virtual Ptr<DeviceIndirectBufferWriter> CreateIndirectBufferWriter() = 0;
        virtual Ptr<DevicePipelineLibrary> CreatePipelineLibrary() = 0;
        virtual Ptr<DeviceShaderResourceGroup> CreateShaderResourceGroup() = 0;
        virtual Ptr<DeviceShaderResourceGroupPool> CreateShaderResourceGroupPool() = 0;

        virtual Ptr<DeviceBufferPool> CreateBufferPool() = 0;
        virtual Ptr<DeviceRayTracingBufferPools> CreateRayTracingBufferPools() = 0;
        virtual Ptr<DeviceRayTracingBlas> CreateRayTracingBlas() = 0;
        virtual Ptr<DeviceRayTracingClusterBlas> CreateRayTracingClusterBlas() = 0;
        virtual Ptr<DeviceRayTracingTlas> CreateRayTracingTlas() = 0;
        virtual Ptr<DeviceRayTracingCompactionQueryPool> CreateRayTracingCompactionQueryPool() = 0;
        virtual Ptr<DeviceRayTracingCompactionQuery> CreateRayTracingCompactionQuery() = 0;
        virtual Ptr<DeviceTransientAttachmentPool> CreateTransientAttachmentPool() = 0;
        virtual Ptr<DeviceSwapChain> CreateSwapChain() = 0;
        virtual Ptr<DeviceRayTracingPipelineState> CreateRayTracingPipelineState() = 0;
        virtual Ptr<DeviceRayTracingShaderTable> CreateRayTracingShaderTable() = 0;
        //! Called once per device of a multi-device dispatch-rays indirect buffer's mask.
        virtual Ptr<DeviceDispatchRaysIndirectBuffer> CreateDispatchRaysIndirectBuffer() = 0;

        virtual Ptr<DeviceFence> CreateFence() = 0;
        virtual Ptr<DeviceQuery> CreateQuery() = 0;
        virtual Ptr<DeviceQueryPool> CreateQueryPool() = 0;
        virtual Ptr<Scope> CreateScope() = 0;
        virtual Ptr<FrameGraphCompiler> CreateFrameGraphCompiler() = 0;
        virtual Ptr<FrameGraphExecuter> CreateFrameGraphExecuter() = 0;

    protected:
        //! Reads "forceAdapter" from the command line for UsingWarpDevice.
        Factory();
    };
} // namespace VQ::RHI
