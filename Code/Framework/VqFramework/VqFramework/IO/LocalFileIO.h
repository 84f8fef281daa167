#pragma once
// The file IO that works directly on the local disk, and the owner of the
// program's path vocabulary: aliases such as @products@ that stand for
// folders, deprecated aliases that redirect to current ones, the resolution
// of relative and aliased paths to absolute ones and back. Handles count up
// from 1,000,000 so they never meet the archive's pseudo-file handles.
// Aliases are set while no other thread resolves paths; the handle table has
// its own lock and file operations run outside it.

#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <mutex>

namespace VQ::IO
{
    //! Whether two disk paths name one existing file (also through links), which a copy from one to the
    //! other would empty before it read it.
    bool IsSameFile(const char* firstPath, const char* secondPath);

    //! No part of the path, split at '/' or '\\', is "." or "..": its lexical form is the path itself.
    bool HasNoDotParts(VQStd::string_view path);

    //! The lexical form of a path whatever its number of parts: empty and "." parts dropped, ".." taking the part
    //! before it (at the root, nothing; at the front of a relative path, kept). The parts are views into the path.
    //! A path's general lexical form holds at most 64 parts, yet a folder far deeper is a real one.
    class LexicalParts
    {
    public:
        explicit LexicalParts(VQStd::string_view path);
        //! False when the path has more parts than a path of MaxPathLength characters can.
        bool IsValid() const { return m_valid; }
        bool IsRooted() const { return m_rooted; }
        std::size_t Count() const { return m_count; }
        VQStd::string_view Part(std::size_t index) const { return m_path.substr(m_parts[index].m_begin, m_parts[index].m_size); }
        //! The parts joined with '/', after one when rooted; empty when not valid or too long.
        FixedMaxPath Joined() const;

    private:
        struct Span
        {
            u16 m_begin;
            u16 m_size;
        };
        VQStd::string_view m_path;
        Span m_parts[MaxPathLength / 2 + 1];
        std::size_t m_count = 0;
        bool m_rooted = false;
        bool m_valid = true;
    };

    class LocalFileIO : public FileIOBase
    {
    public:
        VQ_RTTI(LocalFileIO, "{87A8D32B-F695-4105-9A4D-D99BE15DFD50}", FileIOBase)

        static constexpr HandleType FirstHandle = 1000000;

        LocalFileIO();
        ~LocalFileIO() override;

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
        using FileIOBase::ConvertToAlias;
        //! False when the path could not be resolved; the buffer then still holds a plain copy.
        bool ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const override;
        bool ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const override;
        using FileIOBase::ResolvePath;
        bool ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const override;
        bool GetFilename(HandleType fileHandle, char* filename, u64 filenameSize) const override;

        //! Reports writes into the asset cache; it never refuses them.
        void CheckInvalidWrite(const char* path) const;
        //! Lower-cases everything after prefix when the buffer begins with it (ignoring case).
        static bool LowerIfBeginsWith(char* inOutBuffer, u64 bufferLen, const char* prefix);
        static VQStd::string RemoveTrailingSlash(const VQStd::string& path);
        static VQStd::string CheckForTrailingSlash(const VQStd::string& path);

    private:
        HandleType GetNextHandle();
        SystemFile* GetFilePointerFromHandle(HandleType fileHandle) const;
        bool ResolveAliases(const char* path, char* resolvedPath, u64 resolvedPathSize) const;
        VQStd::optional<u64> ConvertToAliasBuffer(char* outBuffer, u64 outBufferLength, VQStd::string_view inBuffer) const;

        mutable std::recursive_mutex m_openFileGuard;
        VQStd::unordered_map<HandleType, SystemFile> m_allocatedFileHandles;
        VQStd::unordered_map<VQStd::string, VQStd::string> m_aliases;
        VQStd::unordered_map<VQStd::string, VQStd::string> m_deprecatedAliases;
        std::atomic<HandleType> m_nextHandle{ FirstHandle };
    };
} // namespace VQ::IO
