#pragma once
// A file IO whose files live with the asset processor: every operation is a
// file access message over the process-wide asset-processor connection, and
// the asset processor owns the handles and their positions. The only local
// state is which path each open handle was opened with. Paths travel exactly
// as the caller gave them; aliases are not supported here.
//
// Any thread may call in. Exchanges block their caller without a time limit
// until the answer arrives or the connection ends; without a connection every
// operation fails at once.

#include <VqCore/IO/FileIO.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ::IO
{
    class NetworkFileIO : public FileIOBase
    {
    public:
        // Recognises its own id alone, as the stored type checks expect.
        VQ_RTTI(NetworkFileIO, "{A863335E-9330-44E2-AD89-B5309F3B8B93}")

        //! The most bytes one read request asks for.
        static constexpr u64 MaxReadChunk = 0x40000;
        //! The most bytes one write request carries.
        static constexpr u64 MaxWriteChunk = MaxReadChunk;

        NetworkFileIO();
        //! Closes every handle still open, whether or not each close can be sent.
        ~NetworkFileIO() override;
        NetworkFileIO(const NetworkFileIO&) = delete;
        NetworkFileIO& operator=(const NetworkFileIO&) = delete;

        Result Open(const char* filePath, OpenMode mode, HandleType& fileHandle) override;
        Result Close(HandleType fileHandle) override;
        Result Tell(HandleType fileHandle, u64& offset) override;
        Result Seek(HandleType fileHandle, s64 offset, SeekType type) override;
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
        bool ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const override;
        bool ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const override;
        bool ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const override;
        //! Copies the handle's path without a terminator; false when it does not fit.
        bool GetFilename(HandleType fileHandle, char* filename, u64 filenameSize) const override;
        bool IsRemoteIOEnabled() override { return true; }

    protected:
        //! Informational lines are printed only at trace log level 3 and above.
        static void PrintInfo(const char* window, const char* format, ...) VQ_PRINTF_FORMAT(2, 3);

    private:
        mutable std::recursive_mutex m_handleLock;
        VQStd::unordered_map<HandleType, VQStd::string> m_handles;
    };
} // namespace VQ::IO
