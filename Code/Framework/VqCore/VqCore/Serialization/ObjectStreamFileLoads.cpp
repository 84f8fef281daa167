/*
 * Loads an object from a file named by its path, or walks the file's elements through a callback.
 * The functions share one course: turn pipes away, open a local stream, settle the serialize
 * context and pass both to the object stream readers. The stream is closed on return, so all
 * reading happens within the call. A file that cannot be opened gives null or false, and the
 * inspecting function also reports it.
 */
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Serialization/Internal/ApplicationContext.h>
#include <VqCore/Utils/WholeFile.h>

namespace VQ::Utils
{
    void* LoadObjectFromFile(
        const char* filePath, const Uuid& targetClassId, SerializeContext* context, const ObjectStream::FilterDescriptor& filterDesc, int)
    {
        // A pipe at the name would hold the open until a writer came; it is no file to load.
        IO::FileIOStream stream;
        if (NamesAPipe(filePath) || !stream.Open(filePath, IO::OpenMode::Read | IO::OpenMode::Binary))
        {
            return nullptr;
        }
        return LoadObjectFromStream(stream, ContextOrApplications(context), &targetClassId, filterDesc);
    }

    bool LoadObjectFromFileInPlace(const char* filePath, const Uuid& targetClassId, void* destination, SerializeContext* context,
        const ObjectStream::FilterDescriptor& filterDesc)
    {
        IO::FileIOStream stream;
        // The order of the two tests matters: Open is not reached for a pipe.
        if (NamesAPipe(filePath) || !stream.Open(filePath, IO::OpenMode::Read | IO::OpenMode::Binary))
        {
            return false;
        }
        return LoadObjectFromStreamInPlace(stream, ContextOrApplications(context), targetClassId, destination, filterDesc);
    }

    bool InspectSerializedFile(const char* filePath, SerializeContext* context, const ObjectStream::ClassReadyCB& readyCallback,
        const Data::AssetFilterCB& assetFilterCallback)
    {
        IO::FileIOStream stream;
        if (NamesAPipe(filePath) || !stream.Open(filePath, IO::OpenMode::Read))
        {
            VQ_Error("Verify", false, "File '%s' could not be opened.", filePath);
            return false;
        }
        // The replacement may still be null, and LoadBlocking takes a reference, so it is tested
        // before it is dereferenced.
        context = ContextOrApplications(context);
        if (!context)
        {
            VQ_Assert(false, "No serialize context");
            return false;
        }
        const bool loaded = ObjectStream::LoadBlocking(&stream, *context, readyCallback, ObjectStream::FilterDescriptor(assetFilterCallback, 0));
        if (!loaded)
        {
            VQ_Printf("Verify", "Failed to deserialize '%s'\n", filePath);
        }
        return loaded;
    }
} // namespace VQ::Utils
