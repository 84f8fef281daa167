#pragma once
// A pipeline library over the devices of its mask: one DevicePipelineLibrary
// per device, made through the factory and initialised with that device's
// descriptor. A failed Init leaves no device libraries and an empty mask.

#include <Lumora/RHI/DevicePipelineLibrary.h>
#include <Lumora/RHI/MultiDeviceObject.h>

#include <span>
#include <string>

namespace VQ::RHI
{
    class PipelineLibrary : public MultiDeviceObject
    {
    public:
        VQ_RTTI(PipelineLibrary, "{B48B6A46-5976-4D7D-AA14-2179D871C567}", MultiDeviceObject);

        PipelineLibrary() = default;

        ResultCode Init(MultiDevice::DeviceMask deviceMask, const PipelineLibraryDescriptor& descriptor);

        //! Merges, device by device, the device libraries of the given libraries
        //! into this one's; libraries without a device library there are skipped.
        ResultCode MergeInto(std::span<const PipelineLibrary* const> librariesToMerge);

        //! True when any device library needs merging; false with none.
        virtual bool IsMergeRequired() const;

        //! Saves every device library to its path; every device is tried, and a
        //! device that fails (or has no path) is reported and makes the result false.
        bool SaveSerializedData(const VQStd::unordered_map<int, std::string>& filePaths) const;

        Ptr<DevicePipelineLibrary> GetDevicePipelineLibrary(int deviceIndex) const { return GetDeviceObject<DevicePipelineLibrary>(deviceIndex); }

        bool ValidateIsInitialized() const;

        void Shutdown() override;
    };
} // namespace VQ::RHI
