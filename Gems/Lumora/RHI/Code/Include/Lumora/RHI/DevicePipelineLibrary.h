#pragma once
// A back end's store of compiled pipeline binaries on one device: pipeline
// states compile through it, it can be seeded from saved data, merged with
// other libraries (of other threads), serialized and saved. The work lies in
// the back end's hooks; this class keeps the state checks. Under validation
// every operation but Init refuses an uninitialised library (with the error),
// and Init refuses an initialised one.

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI.Reflect/PipelineLibraryData.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/std/containers.h>

#include <span>
#include <string>

namespace VQ::RHI
{
    struct DevicePipelineLibraryDescriptor
    {
        //! Saved contents to seed the library with; may be null.
        VQStd::intrusive_ptr<const PipelineLibraryData> m_serializedData;
        //! Where the back end may keep its library file; its file name names the library.
        std::string m_filePath;
    };

    //! The descriptor of each device of a multi-device library.
    struct PipelineLibraryDescriptor
    {
        //! A copy of the entry of the index; an empty descriptor, after the assertion, when there is none.
        DevicePipelineLibraryDescriptor GetDevicePipelineLibraryDescriptor(int deviceIndex) const;

        VQStd::unordered_map<int, DevicePipelineLibraryDescriptor> m_devicePipelineLibraryDescriptor;
    };

    class DevicePipelineLibrary : public DeviceObject
    {
    public:
        VQ_RTTI(DevicePipelineLibrary, "{843579BE-57E4-4527-AB00-C0217885AEA9}", DeviceObject);

        //! Runs InitInternal; on success names the library after the path's file name (with its extension) and binds it to the device.
        ResultCode Init(Device& device, const DevicePipelineLibraryDescriptor& descriptor);

        ResultCode MergeInto(std::span<const DevicePipelineLibrary* const> librariesToMerge);

        //! Null when the library is not initialised.
        VQStd::intrusive_ptr<const PipelineLibraryData> GetSerializedData() const;

        bool SaveSerializedData(const std::string& filePath) const;

        //! Whether per-thread libraries have to be merged into this one; true unless the back end shares one store.
        virtual bool IsMergeRequired() const { return true; }

        bool ValidateIsInitialized() const;

        void Shutdown() override;

    protected:
        DevicePipelineLibrary() = default;

    private:
        virtual ResultCode InitInternal(Device& device, const DevicePipelineLibraryDescriptor& descriptor) = 0;
        virtual void ShutdownInternal() = 0;
        virtual ResultCode MergeIntoInternal(std::span<const DevicePipelineLibrary* const> librariesToMerge) = 0;
        virtual VQStd::intrusive_ptr<const PipelineLibraryData> GetSerializedDataInternal() const = 0;
        virtual bool SaveSerializedDataInternal(const std::string& filePath) const = 0;
    };
} // namespace VQ::RHI
