#pragma once
// How a slice reaches disk. The slice is serialized into memory first and
// written to a temporary file below the user folder; the temporary file then
// replaces the target in one move that puts the old target back when it
// fails, so a save never leaves the target half written or lost. The asset
// processor is then asked to process the new file first.

#include <VqToolsFramework/Slice/SliceTransaction.h>

#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class SerializeContext;
}

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        //! ".slice"
        const char* GetSliceFileExtension();
        //! Slice files are XML object streams.
        VQ::DataStream::StreamType GetSliceStreamFormat();

        namespace Internal
        {
            //! Writes the serialized slice over `targetPath`; the temporary file stays
            //! behind on failure. A null context means the application's.
            SliceTransaction::Result SaveSliceToDisk(
                const char* targetPath, VQStd::vector<char>& data, VQ::SerializeContext* serializeContext = nullptr);
            //! The target path with the project root replaced by the user folder, and ".slicetemp" appended.
            VQStd::string MakeTemporaryFilePathForSave(const char* targetPath);
            //! The slice asset's root entity as an XML object stream; false when it cannot be written.
            bool SerializeSliceRoot(const SliceTransaction::SliceAssetPtr& asset, VQStd::vector<char>& data, VQ::SerializeContext* serializeContext);
            //! The failure of a save whose slice could not be serialized whole.
            SliceTransaction::Result IncompleteSliceFailure();
        } // namespace Internal
    } // namespace SliceUtilities
} // namespace VqToolsFramework
