/*
 * Stands in for pipeline compilation and caching without doing either: hooks note their arguments
 * and return what the log answers. A library's names and serialized data both rest on the device
 * index set by InitInternal.
 */
#include <RHI/TestPipelineState.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    std::string TestDevicePipelineLibrary::Call(const char* hook) const
    {
        return "PipelineLibrary" + std::to_string(m_deviceIndex) + "." + hook;
    }

    ResultCode TestDevicePipelineLibrary::InitInternal(Device& device, const DevicePipelineLibraryDescriptor&)
    {
        m_deviceIndex = device.GetDeviceIndex();
        return m_log.Record(Call("InitInternal"));
    }

    void TestDevicePipelineLibrary::ShutdownInternal()
    {
        m_log.Record(Call("ShutdownInternal"));
    }

    ResultCode TestDevicePipelineLibrary::MergeIntoInternal(std::span<const DevicePipelineLibrary* const> librariesToMerge)
    {
        // Replaces the list of an earlier merge, and does so even if the log then fails the hook.
        m_merged.assign(librariesToMerge.begin(), librariesToMerge.end());
        return m_log.Record(Call("MergeIntoInternal"));
    }

    VQStd::intrusive_ptr<const PipelineLibraryData> TestDevicePipelineLibrary::GetSerializedDataInternal() const
    {
        // The data is a single byte, the device index, so a test can tell which device's library
        // it came from.
        VQStd::vector<uint8_t> bytes{ static_cast<uint8_t>(m_deviceIndex) };
        return PipelineLibraryData::Create(std::move(bytes));
    }

    bool TestDevicePipelineLibrary::SaveSerializedDataInternal(const std::string& filePath) const
    {
        // No file is written; the path only becomes part of the recorded call.
        return m_log.Record(Call("SaveSerializedDataInternal ") + filePath) == ResultCode::Success;
    }

    ResultCode TestDevicePipelineState::Compile(Device& device, const char* kind, DevicePipelineLibrary* library)
    {
        m_library = library;
        return m_log.Record("DevicePipelineState" + std::to_string(device.GetDeviceIndex()) + ".Init" + kind);
    }
} // namespace VqTest::Rhi
