#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/IndirectBufferSignature.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <iterator>

namespace VQ::RHI
{
    namespace
    {
        //! The index checks of both forms; false (after the assertion) when the index names no command. The device
        //! form makes them with validation on or off: the back end looks the offset up among the layout's commands,
        //! and for an index that names none it reads past them (a null index came back as an offset near 4 GiB). The
        //! multi-device form asks only its device signatures, so it checks only with validation on.
        bool ValidateIndex(const IndirectBufferLayout& layout, IndirectCommandIndex index)
        {
            if (index.IsNull())
            {
                VQ_Assert(false, "Invalid index");
                return false;
            }
            if (index.GetIndex() >= layout.GetCommands().size())
            {
                VQ_Assert(false, "Index %d is greater than the number of commands on the layout", index.GetIndex());
                return false;
            }
            return true;
        }
    } // namespace

    DeviceIndirectBufferSignatureDescriptor IndirectBufferSignatureDescriptor::GetDeviceIndirectBufferSignatureDescriptor(int deviceIndex) const
    {
        DeviceIndirectBufferSignatureDescriptor device;
        device.m_layout = m_layout;
        if (m_pipelineState != nullptr)
        {
            device.m_pipelineState = m_pipelineState->GetDevicePipelineState(deviceIndex).get();
        }
        return device;
    }

    ResultCode DeviceIndirectBufferSignature::Init(Device& device, const DeviceIndirectBufferSignatureDescriptor& descriptor)
    {
        // A second InitInternal would replace the native signature without releasing it.
        if (IsInitialized())
        {
            VQ_Error("DeviceIndirectBufferSignature", false, "DeviceIndirectBufferSignature '%s' is already initialized.", GetName().GetCStr());
            return ResultCode::InvalidOperation;
        }
        const ResultCode result = InitInternal(device, descriptor);
        if (result != ResultCode::Success)
        {
            return result;
        }
        DeviceObject::Init(device);
        m_descriptor = descriptor;
        return ResultCode::Success;
    }

    uint32_t DeviceIndirectBufferSignature::GetByteStride() const
    {
        VQ_Assert(IsInitialized(), "Signature is not initialized");
        return GetByteStrideInternal();
    }

    uint32_t DeviceIndirectBufferSignature::GetOffset(IndirectCommandIndex index) const
    {
        VQ_Assert(IsInitialized(), "Signature is not initialized");
        if (!ValidateIndex(m_descriptor.m_layout, index))
        {
            return 0;
        }
        return GetOffsetInternal(index);
    }

    void DeviceIndirectBufferSignature::Shutdown()
    {
        if (IsInitialized())
        {
            ShutdownInternal();
            DeviceObject::Shutdown();
        }
    }

    ResultCode IndirectBufferSignature::Init(MultiDevice::DeviceMask deviceMask, const IndirectBufferSignatureDescriptor& descriptor)
    {
        // Asked first: a live signature would let its device signatures go under the views and writers that use them.
        if (!ValidateDeviceMask(deviceMask, "IndirectBufferSignature") || !ValidateNamesPresentDevice(deviceMask, "IndirectBufferSignature"))
        {
            return ResultCode::InvalidArgument;
        }
        MultiDeviceObject::Init(deviceMask);
        // A device signature left on a device this call leaves out was compiled from an earlier layout.
        for (auto entry = m_deviceObjects.begin(); entry != m_deviceObjects.end();)
        {
            const bool inMask = entry->first >= 0 && entry->first < 32 && (deviceMask & (MultiDevice::DeviceMask(1) << entry->first)) != 0;
            entry = inMask ? std::next(entry) : m_deviceObjects.erase(entry);
        }
        // The stride is cached from the first device signature made by this call: one left from an earlier
        // Init belongs to the layout given then.
        m_byteStride = 0xFFFFFFFFu;
        ResultCode result = ResultCode::Success;
        IterateDevices(deviceMask,
            [this, &descriptor, &result](int deviceIndex)
            {
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                Ptr<DeviceIndirectBufferSignature> signature = Factory::Get().CreateIndirectBufferSignature();
                if (device == nullptr || !signature)
                {
                    result = ResultCode::Fail;
                    return false;
                }
                m_deviceObjects[deviceIndex] = signature.get();
                result = signature->Init(*device, descriptor.GetDeviceIndirectBufferSignatureDescriptor(deviceIndex));
                if (m_byteStride == 0xFFFFFFFFu && signature->IsInitialized())
                {
                    m_byteStride = signature->GetByteStride();
                }
                return result == ResultCode::Success;
            });
        if (result != ResultCode::Success)
        {
            // The signature would count as initialised with a device signature that failed: asked for offsets,
            // and drawn with, on its device.
            MultiDeviceObject::Shutdown();
            m_byteStride = 0xFFFFFFFFu;
            return result;
        }
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        m_descriptor = descriptor;
        return result;
    }

    uint32_t IndirectBufferSignature::GetByteStride() const
    {
        VQ_Assert(IsInitialized(), "Signature is not initialized");
        return m_byteStride;
    }

    uint32_t IndirectBufferSignature::GetOffset(IndirectCommandIndex index) const
    {
        VQ_Assert(IsInitialized(), "Signature is not initialized");
        if (Validation::s_isEnabled && !ValidateIndex(m_descriptor.m_layout, index))
        {
            return 0;
        }
        uint32_t offset = 0xFFFFFFFFu;
        bool first = true;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            const uint32_t deviceOffset = static_cast<const DeviceIndirectBufferSignature*>(deviceObject.get())->GetOffset(index);
            if (first)
            {
                offset = deviceOffset;
                first = false;
            }
            else
            {
                VQ_Assert(deviceOffset == offset, "Device Signature offsets do not match");
            }
        }
        return offset;
    }
} // namespace VQ::RHI
