/*
 * Declares a FileIOBase that puts an archive in front of the direct file IO while callers keep the
 * one interface. Open handles are remembered with their paths until they are closed, and copies
 * share one buffer; a single mutex guards both. A handle means something only to the backend that
 * issued it, so it has to be used and closed while that backend is still the chosen one.
 */
#pragma once
// The process-wide file IO over the archive: opening, reading, sizes and
// finds follow the archive's search rules (disk and packs); folders, aliases
// and path resolution go to the direct (local) file IO. Without an archive
// every operation goes to the direct file IO.

#include <VqFramework/Archive/IArchive.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ::IO
{
    class ArchiveFileIO : public FileIOBase
    {
    public:
        VQ_RTTI(ArchiveFileIO, "{679F8DB9-CC61-4BC8-ADDB-6DD42A4B8CC4}", FileIOBase)

        static constexpr std::size_t CopyBufferSize = 16 * 1024;

        // Null is accepted. A given archive must outlive this object or be replaced through
        // SetArchive before it goes away.
        explicit ArchiveFileIO(IArchive* archive);
        ~ArchiveFileIO() override;

        // Redirects later calls without closing or moving handles already open, so those from the
        // former backend need closing first.
        void SetArchive(IArchive* archive) { m_archive = archive; }
        IArchive* GetArchive() const { return m_archive; }

        Result Open(const char* filePath, OpenMode mode, HandleType& fileHandle) override;
        Result Close(HandleType fileHandle) override;
        Result Tell(HandleType fileHandle, u64& offset) override;
        Result Seek(HandleType fileHandle, s64 offset, SeekType type) override;
        // By default a short read is a success, so callers that need the exact amount either set
        // the flag or check bytesRead.
        Result Read(HandleType fileHandle, void* buffer, u64 size, bool failOnFewerThanSizeBytesRead = false, u64* bytesRead = nullptr) override;
        Result Write(HandleType fileHandle, const void* buffer, u64 size, u64* bytesWritten = nullptr) override;
        Result Flush(HandleType fileHandle) override;
        bool Eof(HandleType fileHandle) override;
        u64 ModificationTime(HandleType fileHandle) override;
        u64 ModificationTime(const char* filePath) override;
        Result Size(const char* filePath, u64& size) override;
        Result Size(HandleType fileHandle, u64& size) override;
        bool Exists(const char* filePath) override;
        bool IsDirectory(const char* filePath) override;
        bool IsReadOnly(const char* filePath) override;
        Result CreatePath(const char* filePath) override;
        Result DestroyPath(const char* filePath) override;
        Result Remove(const char* filePath) override;
        Result Copy(const char* sourceFilePath, const char* destinationFilePath) override;
        Result Rename(const char* originalFilePath, const char* newFilePath) override;
        Result FindFiles(const char* filePath, const char* filter, FindFilesCallbackType callback) override;

        void SetAlias(const char* alias, const char* path) override;
        void ClearAlias(const char* alias) override;
        const char* GetAlias(const char* alias) const override;
        void SetDeprecatedAlias(VQStd::string_view oldAlias, VQStd::string_view newAlias) override;
        VQStd::optional<u64> ConvertToAlias(char* inOutBuffer, u64 bufferLength) const override;
        bool ConvertToAlias(FixedMaxPath& convertedPath, const PathView& path) const override;
        using FileIOBase::ConvertToAlias;
        bool ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const override;
        bool ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const override;
        using FileIOBase::ResolvePath;
        bool ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const override;
        bool GetFilename(HandleType fileHandle, char* filename, u64 filenameSize) const override;

    private:
        // Mutable so that the const GetFilename can lock it.
        mutable std::recursive_mutex m_operationGuard;
        // Handles opened here and not yet closed, with the resolved path where resolving worked.
        // Entries left at destruction are reported and closed.
        VQStd::unordered_map<HandleType, VQStd::string> m_trackedFiles;
        //! One copy runs at a time: the operation lock guards the buffer.
        VQStd::vector<char> m_copyBuffer;
        // Borrowed, never deleted here. Operations test it on each call instead of remembering a
        // choice of backend.
        IArchive* m_archive = nullptr;
    };
} // namespace VQ::IO
