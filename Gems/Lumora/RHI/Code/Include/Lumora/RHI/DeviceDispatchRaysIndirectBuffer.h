#pragma once
// The arguments of an indirect ray dispatch on one device. A dispatch with a
// shader table needs the table's records in a form the device reads
// indirectly; the back end keeps that form in memory of the buffer pool it is
// given at Init and writes it from the table at Build.

#include <Lumora/RHI/DeviceObject.h>

#include <Lumora/RHI.Reflect/ResultCode.h>

namespace VQ::RHI
{
    class DeviceBufferPool;
    class DeviceRayTracingShaderTable;

    class DeviceDispatchRaysIndirectBuffer : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceDispatchRaysIndirectBuffer, "{7F2C9A41-3E8B-4D15-B06A-C4E91D25F7B3}", DeviceObject);

        //! Binds the device and hands the pool to the back end; an uninitialised pool or a second
        //! Init is refused. When the back end fails the buffer stays uninitialised.
        ResultCode Init(Device& device, DeviceBufferPool& bufferPool);

        //! Writes the arguments for dispatches with the table; refused before Init and for a
        //! table of another device.
        ResultCode Build(DeviceRayTracingShaderTable& shaderTable);

    protected:
        virtual ResultCode InitInternal(DeviceBufferPool& bufferPool) = 0;
        virtual ResultCode BuildInternal(DeviceRayTracingShaderTable& shaderTable) = 0;
    };
} // namespace VQ::RHI
