#pragma once
// Ray-tracing acceleration structures on one device, as the back end builds
// them: a bottom-level structure (BLAS) over triangle geometries or one
// procedural box, a cluster
// BLAS over cluster data in buffers, and a top-level structure (TLAS) over
// instances of BLASes. Their memory comes from the device's ray-tracing
// buffer pools; the back end creates it in the CreateBuffersInternal hooks,
// and the object is bound to its device once a hook succeeds.

#include <Lumora/RHI/DeviceBuffer.h>
#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/DeviceRayTracingBufferPools.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/StreamBufferView.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/std/containers.h>

#include <array>
#include <cstdint>
#include <optional>

namespace VQ::RHI
{
    //! Indexed triangles of one device; the views point at device buffers they do not count.
    struct DeviceRayTracingGeometry
    {
        Format m_vertexFormat = Format::Unknown;
        DeviceStreamBufferView m_vertexBuffer;
        DeviceIndexBufferView m_indexBuffer;
    };

    struct DeviceRayTracingBlasDescriptor
    {
        VQStd::vector<DeviceRayTracingGeometry> m_geometries;
        //! The procedural box of the BLAS.
        std::optional<VQ::Aabb> m_aabb;
        //! Never set here; the back end's own.
        uint64_t m_reserved = 0;
        //! The back end's build flags, passed through.
        uint32_t m_buildFlags = 2;
    };

    //! The cluster sizes and formats of a cluster BLAS, copied for the back end without being read.
    struct RayTracingClusterBlasParameters
    {
        uint32_t m_maxClusterCount = 0;
        uint32_t m_maxTriangleCountPerCluster = 0;
        uint32_t m_maxVertexCountPerCluster = 0;
        uint32_t m_maxTotalTriangleCount = 0;
        uint32_t m_maxTotalVertexCount = 0;
        uint32_t m_vertexFormat = 0;
        uint32_t m_buildFlags = 0;
    };

    struct DeviceRayTracingClusterBlasDescriptor
    {
        RayTracingClusterBlasParameters m_parameters;
        //! The cluster descriptions; required.
        Ptr<DeviceBufferView> m_srcInfosArrayBufferView;
        //! The number of clusters, when the GPU decides it; optional.
        Ptr<DeviceBufferView> m_srcInfosCountBufferView;
    };

    class DeviceRayTracingBlas;

    //! One placed BLAS of a TLAS.
    struct DeviceRayTracingTlasInstance
    {
        uint32_t m_instanceID = 0;
        uint32_t m_hitGroupIndex = 0;
        uint8_t m_instanceMask = 0xFF;
        //! Row-major 3x4 object-to-world matrix.
        std::array<float, 12> m_transform{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
        Ptr<DeviceRayTracingBlas> m_blas;
    };

    //! The TLAS of one device; this layer hands it to the back end unread.
    struct DeviceRayTracingTlasDescriptor
    {
        VQStd::vector<DeviceRayTracingTlasInstance> m_instances;
    };

    class DeviceRayTracingBlas : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceRayTracingBlas, "{6F1B3D85-2A7C-4E90-B4D6-9C0E8A2F5B17}", DeviceObject);

        //! A new back-end object from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceRayTracingBlas> CreateRHIRayTracingBlas();

        //! Whether the back end holds a built structure.
        virtual bool IsValid() const = 0;

        //! Once the back end has built it, the BLAS keeps the descriptor's geometries; a null
        //! descriptor gives InvalidArgument without reaching the back end.
        ResultCode CreateBuffers(Device& device, const DeviceRayTracingBlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools);
        //! A compacted copy of the source, of the given size, with the source's geometries.
        ResultCode CreateCompactedBuffers(Device& device, Ptr<DeviceRayTracingBlas> sourceBlas, uint64_t compactedBufferSize,
            const DeviceRayTracingBufferPools& bufferPools);

        const VQStd::vector<DeviceRayTracingGeometry>& GetGeometries() const { return m_geometries; }

    protected:
        DeviceRayTracingBlas() = default;

        VQStd::vector<DeviceRayTracingGeometry> m_geometries;

    private:
        virtual ResultCode CreateBuffersInternal(
            Device& device, const DeviceRayTracingBlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools) = 0;
        virtual ResultCode CreateCompactedBuffersInternal(Device& device, Ptr<DeviceRayTracingBlas> sourceBlas, uint64_t compactedBufferSize,
            const DeviceRayTracingBufferPools& bufferPools) = 0;
    };

    class DeviceRayTracingClusterBlas : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceRayTracingClusterBlas, "{1D8E4A62-7C3F-4B05-A91E-5F2D6B8C0A43}", DeviceObject);

        static Ptr<DeviceRayTracingClusterBlas> CreateRHIRayTracingClusterBlas();

        ResultCode CreateBuffers(
            Device& device, const DeviceRayTracingClusterBlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools);

    protected:
        DeviceRayTracingClusterBlas() = default;

    private:
        virtual ResultCode CreateBuffersInternal(
            Device& device, const DeviceRayTracingClusterBlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools) = 0;
    };

    class DeviceRayTracingTlas : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceRayTracingTlas, "{9B4C7E21-0F5A-4D38-8E6B-3A1D7C9F2E54}", DeviceObject);

        static Ptr<DeviceRayTracingTlas> CreateRHIRayTracingTlas();

        //! Empty when the back end has none.
        virtual Ptr<DeviceBuffer> GetTlasBuffer() const = 0;
        virtual Ptr<DeviceBuffer> GetTlasInstancesBuffer() const = 0;

        ResultCode CreateBuffers(Device& device, const DeviceRayTracingTlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools);

    protected:
        DeviceRayTracingTlas() = default;

    private:
        virtual ResultCode CreateBuffersInternal(
            Device& device, const DeviceRayTracingTlasDescriptor* descriptor, const DeviceRayTracingBufferPools& bufferPools) = 0;
    };
} // namespace VQ::RHI
