#pragma once
// What a device offers beyond the common set, as its back end found it when
// the device was initialised. The hardware-interface system and the renderer
// choose paths by these values; only a back end writes them.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <cstdint>

namespace VQ::RHI
{
    struct DeviceFeatures
    {
        bool m_rayTracing = false;
        bool m_rayTracingClusterAccelerationStructure = false;
        //! 0 when subpasses cannot be merged into one render pass.
        uint32_t m_subpassMergeSupport = 0;
        //! Which attachments subpasses may read as subpass inputs: bit 0 colour, bit 1 depth-stencil.
        uint32_t m_subpassInputSupport = 0;
        //! 16-bit floats in shaders.
        bool m_float16 = false;
        //! Wave (subgroup) operations in shaders; passes choose a shader supervariant without them otherwise.
        bool m_waveOperation = false;
        //! Unbounded arrays of views in shader resource groups, which bindless resources need.
        bool m_unboundedArrays = false;
        //! Bindless resources as fixed arrays of 100000 views, for back ends without unbounded arrays.
        bool m_fixedSizeBindlessArrays = false;
        //! The renderer writes a pipeline library's serialized data to the library's file itself; otherwise the device library saves its own file.
        bool m_pipelineCacheSavedByRenderer = false;
        //! Images may be bound as shading-rate attachments, so image pools may carry the shading-rate bind flag.
        bool m_shadingRateImages = false;
        //! How a swap chain may scale its images to the window: 2 stretches them, 4 keeps their aspect ratio; 0 neither.
        uint32_t m_swapchainScalingFlags = 0;
        //! Fences of the device can be signalled from the CPU.
        bool m_cpuFenceSignalling = false;
        //! Device memory of the device can be shared with another device.
        bool m_crossDeviceDeviceMemory = false;
        //! Host memory the device uses can be shared with another device.
        bool m_crossDeviceHostMemory = false;
        //! Fences of the device can be shared with another device.
        bool m_crossDeviceFences = false;
        //! The query types each hardware queue class can record, indexed by the class.
        QueryTypeFlags m_queryTypesMask[static_cast<uint32_t>(HardwareQueueClass::Count)] = {};
    };
} // namespace VQ::RHI
