/*
 * Guards the life cycle of a pipeline library and passes merging, serialising and saving on to the
 * back end. Init binds the device only once the back end has succeeded, and that binding is the
 * state the other calls check.
 */
#include <Lumora/RHI/DevicePipelineLibrary.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

namespace VQ::RHI
{
    // An index without an entry asserts and yields a default descriptor, so the caller gets a
    // value in either case.
    DevicePipelineLibraryDescriptor PipelineLibraryDescriptor::GetDevicePipelineLibraryDescriptor(int deviceIndex) const
    {
        const auto found = m_devicePipelineLibraryDescriptor.find(deviceIndex);
        if (found == m_devicePipelineLibraryDescriptor.end())
        {
            VQ_Assert(false, "No DevicePipelineLibraryDescriptor found for device index %d\n", deviceIndex);
            return {};
        }
        return found->second;
    }

    bool DevicePipelineLibrary::ValidateIsInitialized() const
    {
        // The state is looked at only while validation is on; with it off, the call goes straight
        // to the back end.
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("DevicePipelineLibrary", false,
                "DevicePipelineLibrary is not initialized. This operation is only permitted on an initialized library.");
            return false;
        }
        return true;
    }

    ResultCode DevicePipelineLibrary::Init(Device& device, const DevicePipelineLibraryDescriptor& descriptor)
    {
        // With validation on or off: the back end would make its library again over the pipelines it holds.
        if (IsInitialized())
        {
            VQ_Error("DevicePipelineLibrary", false,
                "DevicePipelineLibrary is initialized. This operation is only permitted on an uninitialized library.");
            return ResultCode::InvalidOperation;
        }
        const ResultCode result = InitInternal(device, descriptor);
        if (result != ResultCode::Success)
        {
            // The device is not bound yet, so the library still counts as uninitialised and Init
            // may be called again.
            return result;
        }
        VQStd::string fileName;
        if (!descriptor.m_filePath.empty())
        {
            VQ::StringFunc::Path::GetFullFileName(descriptor.m_filePath.c_str(), fileName);
        }
        // The name comes from the descriptor's file path; without a path it is empty.
        SetName(VQ::Name(fileName));
        DeviceObject::Init(device);
        return ResultCode::Success;
    }

    ResultCode DevicePipelineLibrary::MergeInto(std::span<const DevicePipelineLibrary* const> librariesToMerge)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        return MergeIntoInternal(librariesToMerge);
    }

    VQStd::intrusive_ptr<const PipelineLibraryData> DevicePipelineLibrary::GetSerializedData() const
    {
        if (!ValidateIsInitialized())
        {
            return nullptr;
        }
        return GetSerializedDataInternal();
    }

    bool DevicePipelineLibrary::SaveSerializedData(const std::string& filePath) const
    {
        if (!ValidateIsInitialized())
        {
            return false;
        }
        return SaveSerializedDataInternal(filePath);
    }

    void DevicePipelineLibrary::Shutdown()
    {
        // Makes a second Shutdown, or one without a successful Init, do nothing.
        if (IsInitialized())
        {
            // Runs before the device is unbound, so the back end can still use GetDevice while it
            // releases its library.
            ShutdownInternal();
            DeviceObject::Shutdown();
        }
    }
} // namespace VQ::RHI
