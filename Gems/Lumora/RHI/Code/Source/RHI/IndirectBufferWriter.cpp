/*
 * Records the same indirect commands on several devices by passing each call on to one device
 * writer per device. Init creates those writers, either over a multi-device buffer or over raw
 * memory given per device, and holds the device signatures they write with; if one device fails,
 * all are dropped. Setters, draws and dispatches go through ForEachDevice, which first stops
 * writers whose device buffer has been let go. The sequence position lives in the device writers,
 * so NextSequence and Seek ask each in turn and GetCurrentSequenceIndex checks that they agree.
 */
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/IndirectBufferWriter.h>
#include <Lumora/RHI/MultiDeviceObject.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        //! The device indices of the mask that the system has, ascending; none for a mask of 0.
        template<class Callback>
        ResultCode ForEachDeviceOfMask(MultiDevice::DeviceMask deviceMask, Callback&& callback)
        {
            const int deviceCount = MultiDeviceObject::GetDeviceCount();
            // Both bounds matter: a mask bit for a device the system lacks is passed over, and the
            // shift below stays under 32. With mask 5 and two devices, only index 0 is visited.
            for (int deviceIndex = 0; deviceIndex < deviceCount && deviceIndex < 32; ++deviceIndex)
            {
                if ((deviceMask & (MultiDevice::DeviceMask(1) << deviceIndex)) == 0)
                {
                    continue;
                }
                // The first failure ends the walk, so later devices get no writer; both Init forms
                // answer it by dropping the ones already made.
                if (const ResultCode result = callback(deviceIndex); result != ResultCode::Success)
                {
                    return result;
                }
            }
            return ResultCode::Success;
        }

        //! The signature's device signature of the index; an uninitialised signature gets a new,
        //! uninitialised one, which the device writer's checks refuse.
        Ptr<DeviceIndirectBufferSignature> DeviceSignatureOf(const IndirectBufferSignature& signature, int deviceIndex)
        {
            if (signature.IsInitialized())
            {
                return signature.GetDeviceIndirectBufferSignature(deviceIndex);
            }
            return Factory::Get().CreateIndirectBufferSignature();
        }
    } // namespace

    bool IndirectBufferWriter::IsInitialized() const
    {
        // Without this, the loop over no writers would fall through to true.
        if (m_deviceIndirectBufferWriters.empty())
        {
            return false;
        }
        for (const auto& [deviceIndex, writer] : m_deviceIndirectBufferWriters)
        {
            if (!writer->IsInitialized())
            {
                return false;
            }
        }
        return true;
    }

    bool IndirectBufferWriter::ValidateInitializedState() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Assert(false, "IndirectBufferWriter must be initialized when calling this method.");
            return false;
        }
        return true;
    }

    ResultCode IndirectBufferWriter::Init(Buffer& buffer, uint64_t byteOffset, uint32_t byteStride, uint32_t maxCommandSequences,
        const IndirectBufferSignature& signature)
    {
        if (Validation::s_isEnabled)
        {
            // A restart over live writers is refused only here; with validation off it goes ahead,
            // and the clears below drop the earlier writers.
            if (IsInitialized())
            {
                VQ_Assert(false, "IndirectBufferWriter cannot be initialized when calling this method.");
                return ResultCode::InvalidOperation;
            }
            // The product is taken in 64 bits: a stride of 65536 times 65536 sequences is 2^32,
            // which 32 bits would wrap to 0 and let pass. Offset 256, stride 32 and 100 sequences
            // need 256 + 3200 = 3456 bytes.
            if (byteOffset + uint64_t(byteStride) * maxCommandSequences > buffer.GetDescriptor().m_byteCount)
            {
                VQ_Assert(false, "Buffer is too small to contain the required commands");
                return ResultCode::InvalidArgument;
            }
        }
        // The writers of an earlier start go, those of devices this one leaves out included.
        m_deviceIndirectBufferWriters.clear();
        m_deviceSignatures.clear();
        m_deviceBuffers.clear();
        m_buffer = nullptr;
        const ResultCode result = ForEachDeviceOfMask(buffer.GetDeviceMask(),
            [&](int deviceIndex)
            {
                Ptr<DeviceIndirectBufferWriter> writer = Factory::Get().CreateIndirectBufferWriter();
                if (!writer)
                {
                    return ResultCode::Fail;
                }
                // Stored before it is initialised, so the failing paths below rely on the clean-up
                // after the walk.
                m_deviceIndirectBufferWriters[deviceIndex] = writer;
                const Ptr<DeviceBuffer> deviceBuffer = buffer.GetDeviceBuffer(deviceIndex);
                const Ptr<DeviceIndirectBufferSignature> deviceSignature = DeviceSignatureOf(signature, deviceIndex);
                if (!deviceBuffer || !deviceSignature)
                {
                    return ResultCode::InvalidArgument;
                }
                const ResultCode deviceResult = writer->Init(*deviceBuffer, byteOffset, byteStride, maxCommandSequences, *deviceSignature);
                // The writer does not count its signature: one made here dies with this call, so a
                // writer that took it (validation off) must not stay.
                if (deviceResult == ResultCode::Success && !deviceSignature->IsInitialized())
                {
                    return ResultCode::InvalidArgument;
                }
                KeepSignature(deviceIndex, deviceResult, deviceSignature);
                if (deviceResult == ResultCode::Success)
                {
                    // Remembered for StopWritersOfDeviceBuffersLetGo, which compares it with the
                    // device buffer that the multi-device buffer holds at that time.
                    m_deviceBuffers[deviceIndex] = deviceBuffer;
                }
                return deviceResult;
            });
        // All or nothing: writers that did start are dropped too, and m_buffer is still null from
        // the reset above.
        if (result != ResultCode::Success)
        {
            m_deviceIndirectBufferWriters.clear();
            m_deviceSignatures.clear();
            m_deviceBuffers.clear();
            return result;
        }
        m_buffer = &buffer;
        return result;
    }

    // Here the signature's mask decides the devices, not a buffer's. No device buffer is recorded,
    // so the check for buffers let go finds nothing to stop, and the caller has to keep the memory
    // valid while the writers use it.
    ResultCode IndirectBufferWriter::Init(const VQStd::unordered_map<int, void*>& memoryPtrs, uint32_t byteStride, uint32_t maxCommandSequences,
        const IndirectBufferSignature& signature)
    {
        if (Validation::s_isEnabled && memoryPtrs.empty())
        {
            VQ_Assert(false, "Null target memory");
            return ResultCode::InvalidArgument;
        }
        m_deviceIndirectBufferWriters.clear();
        m_deviceSignatures.clear();
        m_deviceBuffers.clear();
        m_buffer = nullptr;
        const ResultCode result = ForEachDeviceOfMask(signature.GetDeviceMask(),
            [&](int deviceIndex)
            {
                Ptr<DeviceIndirectBufferWriter> writer = Factory::Get().CreateIndirectBufferWriter();
                if (!writer)
                {
                    return ResultCode::Fail;
                }
                m_deviceIndirectBufferWriters[deviceIndex] = writer;
                const auto memory = memoryPtrs.find(deviceIndex);
                const Ptr<DeviceIndirectBufferSignature> deviceSignature = signature.GetDeviceIndirectBufferSignature(deviceIndex);
                // Each visited device needs an entry: a signature on devices 0 and 1 with memory
                // for 0 alone fails, and the writer of 0 goes with it. Entries for other devices
                // are ignored.
                if (memory == memoryPtrs.end() || !deviceSignature)
                {
                    return ResultCode::InvalidArgument;
                }
                const ResultCode deviceResult = writer->Init(memory->second, byteStride, maxCommandSequences, *deviceSignature);
                KeepSignature(deviceIndex, deviceResult, deviceSignature);
                return deviceResult;
            });
        if (result != ResultCode::Success)
        {
            m_deviceIndirectBufferWriters.clear();
            m_deviceSignatures.clear();
        }
        return result;
    }

    void IndirectBufferWriter::KeepSignature(int deviceIndex, ResultCode deviceResult, const Ptr<DeviceIndirectBufferSignature>& deviceSignature)
    {
        // A device writer does not count its signature, and the multi-device signature lets go of its device
        // signatures when it is started again, or when a start on it fails: held only there, the one a writer
        // writes with would be freed under it.
        if (deviceResult == ResultCode::Success)
        {
            m_deviceSignatures[deviceIndex] = deviceSignature;
        }
    }

    // Finds device buffers that the multi-device buffer no longer holds and shuts down their
    // writers before a write or flush goes out. A device is reported once, since its entry goes
    // with the report.
    void IndirectBufferWriter::StopWritersOfDeviceBuffersLetGo()
    {
        for (auto entry = m_deviceBuffers.begin(); entry != m_deviceBuffers.end();)
        {
            const auto& [deviceIndex, deviceBuffer] = *entry;
            // A buffer set up again for other devices fails the mask test; one set up again for
            // this device holds a different device buffer and fails the comparison.
            const bool held = m_buffer && (m_buffer->GetDeviceMask() & (MultiDevice::DeviceMask(1) << deviceIndex)) != 0 &&
                m_buffer->GetDeviceBuffer(deviceIndex) == deviceBuffer;
            if (held)
            {
                ++entry;
                continue;
            }
            VQ_Error("IndirectBufferWriter", false, "The buffer of the writer was shut down or set up again: device %d is written no more.",
                deviceIndex);
            if (const auto writer = m_deviceIndirectBufferWriters.find(deviceIndex); writer != m_deviceIndirectBufferWriters.end())
            {
                // The writer is shut down before its signature is let go, because it does not
                // count that signature. It stays in the writer map, so IsInitialized still asks
                // it.
                writer->second->Shutdown();
            }
            // The device index is a reference into the entry, so this use must come before the
            // entry is erased.
            m_deviceSignatures.erase(deviceIndex);
            entry = m_deviceBuffers.erase(entry);
        }
    }

    // Common path of the setters, draws and dispatches; it returns this so that calls can be
    // chained. Stopping comes first, so the state check sees the writers that were just shut down.
    template<class Write>
    IndirectBufferWriter* IndirectBufferWriter::ForEachDevice(Write&& write)
    {
        StopWritersOfDeviceBuffersLetGo();
        ValidateInitializedState();
        for (auto& [deviceIndex, writer] : m_deviceIndirectBufferWriters)
        {
            write(deviceIndex, *writer);
        }
        return this;
    }

    IndirectBufferWriter* IndirectBufferWriter::SetVertexView(uint32_t slot, const StreamBufferView& view)
    {
        // Each device has its own buffer, so the view is turned into that device's view inside the
        // walk.
        return ForEachDevice(
            [&](int deviceIndex, DeviceIndirectBufferWriter& writer) { writer.SetVertexView(slot, view.GetDeviceStreamBufferView(deviceIndex)); });
    }

    IndirectBufferWriter* IndirectBufferWriter::SetIndexView(const IndexBufferView& view)
    {
        return ForEachDevice(
            [&](int deviceIndex, DeviceIndirectBufferWriter& writer) { writer.SetIndexView(view.GetDeviceIndexBufferView(deviceIndex)); });
    }

    IndirectBufferWriter* IndirectBufferWriter::Draw(const DrawLinear& arguments, const DrawInstanceArguments& drawInstanceArgs)
    {
        return ForEachDevice([&](int, DeviceIndirectBufferWriter& writer) { writer.Draw(arguments, drawInstanceArgs); });
    }

    IndirectBufferWriter* IndirectBufferWriter::DrawIndexed(const VQ::RHI::DrawIndexed& arguments, const DrawInstanceArguments& drawInstanceArgs)
    {
        return ForEachDevice([&](int, DeviceIndirectBufferWriter& writer) { writer.DrawIndexed(arguments, drawInstanceArgs); });
    }

    IndirectBufferWriter* IndirectBufferWriter::Dispatch(const DispatchDirect& arguments)
    {
        return ForEachDevice([&](int, DeviceIndirectBufferWriter& writer) { writer.Dispatch(arguments); });
    }

    IndirectBufferWriter* IndirectBufferWriter::SetRootConstants(const uint8_t* data, uint32_t byteSize)
    {
        // Each device writer is given the same pointer, so the data must stay readable until the
        // last one returns.
        return ForEachDevice([&](int, DeviceIndirectBufferWriter& writer) { writer.SetRootConstants(data, byteSize); });
    }

    bool IndirectBufferWriter::NextSequence()
    {
        // With no writers there is no sequence to move to; the loop alone would report success.
        if (m_deviceIndirectBufferWriters.empty())
        {
            return false;
        }
        for (auto& [deviceIndex, writer] : m_deviceIndirectBufferWriters)
        {
            if (!writer->NextSequence())
            {
                return false;
            }
        }
        return true;
    }

    bool IndirectBufferWriter::Seek(uint32_t sequenceIndex)
    {
        // The same rule as in NextSequence: false for no writers, and at the first one that
        // refuses the index.
        if (m_deviceIndirectBufferWriters.empty())
        {
            return false;
        }
        for (auto& [deviceIndex, writer] : m_deviceIndirectBufferWriters)
        {
            if (!writer->Seek(sequenceIndex))
            {
                return false;
            }
        }
        return true;
    }

    void IndirectBufferWriter::Flush()
    {
        StopWritersOfDeviceBuffersLetGo();
        for (auto& [deviceIndex, writer] : m_deviceIndirectBufferWriters)
        {
            writer->Flush();
        }
    }

    uint32_t IndirectBufferWriter::GetCurrentSequenceIndex() const
    {
        if (m_deviceIndirectBufferWriters.empty())
        {
            // Guards the read of the first entry below and marks that there is no position to
            // give.
            return 0xFFFFFFFFu;
        }
        const uint32_t first = m_deviceIndirectBufferWriters.begin()->second->GetCurrentSequenceIndex();
        for (const auto& [deviceIndex, writer] : m_deviceIndirectBufferWriters)
        {
            VQ_Assert(writer->GetCurrentSequenceIndex() == first, "Device DeviceIndirectBufferWriter CurrentSequenceIndex do not match");
        }
        // The first writer found speaks for all; the assertion reports one that disagrees, but
        // does not change the value returned.
        return first;
    }

    Ptr<DeviceIndirectBufferWriter> IndirectBufferWriter::GetDeviceIndirectBufferWriter(int deviceIndex) const
    {
        const auto found = m_deviceIndirectBufferWriters.find(deviceIndex);
        return found != m_deviceIndirectBufferWriters.end() ? found->second : nullptr;
    }

    void IndirectBufferWriter::Shutdown()
    {
        // The writers go down while their signatures are still held, for the reason given in
        // KeepSignature. The writer objects stay in the map, reachable through
        // GetDeviceIndirectBufferWriter, until a later Init clears them.
        for (auto& [deviceIndex, writer] : m_deviceIndirectBufferWriters)
        {
            writer->Shutdown();
        }
        m_deviceSignatures.clear();
        m_deviceBuffers.clear();
        m_buffer = nullptr;
    }
} // namespace VQ::RHI
