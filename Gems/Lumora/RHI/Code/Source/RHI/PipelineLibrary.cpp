/*
 * Spreads one pipeline library over several devices: Init builds a device library for each device
 * in the mask and keeps it in m_deviceObjects under the device index, and the other operations
 * walk that map and pass the work on. Init has to succeed before a merge or a save. The pipeline
 * state cache starts one such library per thread from a shared descriptor, then merges them into a
 * fresh one that can be saved.
 */
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    // The check bites only while validation is enabled. With it off the answer is true even for a
    // library that was not started, and the caller goes on to walk whatever m_deviceObjects holds.
    bool PipelineLibrary::ValidateIsInitialized() const
    {
        if (Validation::s_isEnabled && !IsInitialized())
        {
            VQ_Error("PipelineLibrary", false, "PipelineLibrary is not initialized. This operation is only permitted on an initialized library.");
            return false;
        }
        return true;
    }

    ResultCode PipelineLibrary::Init(MultiDevice::DeviceMask deviceMask, const PipelineLibraryDescriptor& descriptor)
    {
        // With validation on or off: new device libraries would take the place of the live ones and drop the
        // pipelines they hold.
        if (IsInitialized())
        {
            VQ_Error("PipelineLibrary", false, "PipelineLibrary is initialized. This operation is only permitted on an uninitialized library.");
            return ResultCode::InvalidOperation;
        }
        if (!ValidateNamesPresentDevice(deviceMask, "PipelineLibrary"))
        {
            return ResultCode::InvalidArgument;
        }
        MultiDeviceObject::Init(deviceMask);

        ResultCode result = ResultCode::Success;
        // Returning false ends the walk, so result keeps the first failure and no later device
        // overwrites it.
        IterateDevices(deviceMask,
            [this, &descriptor, &result](int deviceIndex)
            {
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                Ptr<DevicePipelineLibrary> library = Factory::Get().CreatePipelineLibrary();
                if (device == nullptr || !library)
                {
                    result = ResultCode::Fail;
                    return false;
                }
                // The map's reference keeps the device library alive once the local Ptr goes out
                // of scope. It is stored before its own Init runs, so a failure there leaves an
                // entry that the cleanup below has to drop.
                m_deviceObjects[deviceIndex] = library.get();
                result = library->Init(*device, descriptor.GetDevicePipelineLibraryDescriptor(deviceIndex));
                return result == ResultCode::Success;
            });

        // The walk reported the empty mask; a library on no device has failed to start.
        if (deviceMask == 0 && result == ResultCode::Success)
        {
            result = ResultCode::InvalidArgument;
        }
        if (result != ResultCode::Success)
        {
            // A start is all or nothing: if device 0 succeeds and device 1 fails, device 0's
            // library goes too and the mask returns to 0.
            m_deviceObjects.clear();
            MultiDeviceObject::Init(0);
        }
        // A name given before Init was set while there were no device libraries; setting it again
        // runs the naming hook now that they exist.
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        return result;
    }

    ResultCode PipelineLibrary::MergeInto(std::span<const PipelineLibrary* const> librariesToMerge)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        // A device library's merge is the back end's code: it may shut this library down, start it again or let it
        // go. The walk is over the device libraries held when it began, kept alive here, each merged once.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            VQStd::vector<const DevicePipelineLibrary*> deviceLibraries;
            for (const PipelineLibrary* library : librariesToMerge)
            {
                if (library == nullptr)
                {
                    continue;
                }
                // Sources may cover different devices. With A on device 0 and B on 0 and 1, device
                // 0 merges A and B, while device 1 merges B alone.
                if (const auto found = library->m_deviceObjects.find(deviceIndex); found != library->m_deviceObjects.end())
                {
                    deviceLibraries.push_back(static_cast<const DevicePipelineLibrary*>(found->second.get()));
                }
            }
            if (deviceLibraries.empty())
            {
                continue;
            }
            const ResultCode result = static_cast<DevicePipelineLibrary*>(deviceObject.get())->MergeInto(deviceLibraries);
            if (result != ResultCode::Success)
            {
                // Devices merged before the failure stay merged; the later ones are not attempted.
                return result;
            }
        }
        return ResultCode::Success;
    }

    bool PipelineLibrary::IsMergeRequired() const
    {
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            if (static_cast<const DevicePipelineLibrary*>(deviceObject.get())->IsMergeRequired())
            {
                return true;
            }
        }
        return false;
    }

    bool PipelineLibrary::SaveSerializedData(const VQStd::unordered_map<int, std::string>& filePaths) const
    {
        if (!ValidateIsInitialized())
        {
            return false;
        }
        bool saved = true;
        // One failure does not stop the others: with devices 0 and 1 and a path for 1 only, device
        // 0 is reported, device 1 is still saved, and the result is false.
        for (const auto& [deviceIndex, deviceObject] : m_deviceObjects)
        {
            const auto path = filePaths.find(deviceIndex);
            if (path == filePaths.end())
            {
                VQ_Assert(false, "Element with key is not present");
            }
            if (path == filePaths.end() || !static_cast<const DevicePipelineLibrary*>(deviceObject.get())->SaveSerializedData(path->second))
            {
                VQ_Error("PipelineLibrary", false, "SaveSerializedData failed for device %d", deviceIndex);
                saved = false;
            }
        }
        return saved;
    }

    void PipelineLibrary::Shutdown()
    {
        // Object::release calls Shutdown on the last release whether or not Init ever succeeded,
        // hence the guard.
        if (IsInitialized())
        {
            m_deviceObjects.clear();
            MultiDeviceObject::Shutdown();
        }
    }
} // namespace VQ::RHI
