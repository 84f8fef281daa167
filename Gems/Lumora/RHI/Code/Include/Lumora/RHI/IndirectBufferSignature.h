#pragma once
// The back end's compiled form of an IndirectBufferLayout: the byte stride of
// one command sequence and the byte offset of each command inside it. The
// device form asks its back end (InitInternal, GetByteStrideInternal,
// GetOffsetInternal); the multi-device form holds one device signature per
// device of its mask, caches the stride, and checks that every device places
// a command at the same offset.
//
// Asking an uninitialised signature for its stride or an offset is asserted
// (always); so is a null or out-of-range command index, and it gives offset
// 0: by the device form with validation on or off, by the multi-device form
// (which asks the device forms) only with validation on.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI.Reflect/IndirectBufferLayout.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <cstdint>

namespace VQ::RHI
{
    class DevicePipelineState;
    class PipelineState;

    struct DeviceIndirectBufferSignatureDescriptor
    {
        IndirectBufferLayout m_layout;
        const DevicePipelineState* m_pipelineState = nullptr;
    };

    struct IndirectBufferSignatureDescriptor
    {
        //! The layout and, when a pipeline state is set, its device state of the index.
        DeviceIndirectBufferSignatureDescriptor GetDeviceIndirectBufferSignatureDescriptor(int deviceIndex) const;

        const PipelineState* m_pipelineState = nullptr;
        IndirectBufferLayout m_layout;
    };

    class DeviceIndirectBufferSignature : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceIndirectBufferSignature, "{D7A2E5C1-3B96-4F08-8E4D-2C7F1A9B5E63}", DeviceObject);

        //! Binds the signature to the device once InitInternal succeeds.
        ResultCode Init(Device& device, const DeviceIndirectBufferSignatureDescriptor& descriptor);

        uint32_t GetByteStride() const;
        uint32_t GetOffset(IndirectCommandIndex index) const;

        const DeviceIndirectBufferSignatureDescriptor& GetDescriptor() const { return m_descriptor; }
        const IndirectBufferLayout& GetLayout() const { return m_descriptor.m_layout; }

        void Shutdown() override;

    protected:
        DeviceIndirectBufferSignature() = default;

    private:
        virtual ResultCode InitInternal(Device& device, const DeviceIndirectBufferSignatureDescriptor& descriptor) = 0;
        virtual uint32_t GetByteStrideInternal() const = 0;
        virtual uint32_t GetOffsetInternal(IndirectCommandIndex index) const = 0;
        virtual void ShutdownInternal() = 0;

        DeviceIndirectBufferSignatureDescriptor m_descriptor;
    };

    class IndirectBufferSignature : public MultiDeviceObject
    {
    public:
        VQ_RTTI(IndirectBufferSignature, "{8E1C4A7B-5D20-4F93-B6A8-0F3E9D2C7B51}", MultiDeviceObject);

        IndirectBufferSignature() = default;

        //! Stops at the first device that fails and returns its result; the
        //! signature is then uninitialised, with no device signatures.
        ResultCode Init(MultiDevice::DeviceMask deviceMask, const IndirectBufferSignatureDescriptor& descriptor);

        uint32_t GetByteStride() const;
        //! The first device's offset; 0xFFFFFFFF without device signatures.
        uint32_t GetOffset(IndirectCommandIndex index) const;

        const IndirectBufferSignatureDescriptor& GetDescriptor() const { return m_descriptor; }
        const IndirectBufferLayout& GetLayout() const { return m_descriptor.m_layout; }

        Ptr<DeviceIndirectBufferSignature> GetDeviceIndirectBufferSignature(int deviceIndex) const
        {
            return GetDeviceObject<DeviceIndirectBufferSignature>(deviceIndex);
        }

    private:
        IndirectBufferSignatureDescriptor m_descriptor;
        uint32_t m_byteStride = 0xFFFFFFFFu;
    };
} // namespace VQ::RHI
