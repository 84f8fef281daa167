#pragma once
// The network file IO with a read cache per open file. Reads are served from
// a buffer refilled with up to 256 KiB read ahead from the asset processor;
// the position is answered locally, the size of an open file is asked for at
// most once in 500 ms, and seeks inside the buffer cost no request. Before a
// write the asset processor's position is brought back in step with the one
// the caller sees.
//
// One recursive lock guards every cache and is held across the network
// exchanges of Read, Write, Seek, Tell and Size, so one slow read holds up the
// cached operations of every handle. It is always taken before the network
// file IO's handle lock.

#include <VqFramework/IO/NetworkFileIO.h>

#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ::IO
{
    //! What one open handle has read ahead. All arithmetic is unsigned; nothing here sends.
    class RemoteFileCache
    {
    public:
        RemoteFileCache() = default;
        RemoteFileCache(HandleType fileHandle, OpenMode openMode);
        RemoteFileCache(RemoteFileCache&& other) noexcept;
        RemoteFileCache& operator=(RemoteFileCache&& other) noexcept;
        RemoteFileCache(const RemoteFileCache&) = delete;
        RemoteFileCache& operator=(const RemoteFileCache&) = delete;

        u64 RemainingBytes() const { return m_cacheLookaheadBuffer.size() - m_cacheLookaheadPos; }
        //! The position the caller sees.
        u64 CacheFilePosition() const { return m_filePosition - m_cacheLookaheadBuffer.size() + m_cacheLookaheadPos; }
        u64 CacheStartFilePosition() const { return m_filePosition - m_cacheLookaheadBuffer.size(); }
        u64 CacheEndFilePosition() const { return m_filePosition; }
        bool IsFilePositionInCache(u64 filePosition) const { return CacheStartFilePosition() <= filePosition && filePosition < m_filePosition; }
        void SetCachePositionFromFilePosition(u64 filePosition) { m_cacheLookaheadPos = filePosition - CacheStartFilePosition(); }
        void SetFilePosition(u64 filePosition) { m_filePosition = filePosition; }
        void OffsetFilePosition(u64 offset) { m_filePosition += offset; }
        //! Drops the buffered bytes and keeps the buffer's memory.
        void Invalidate();
        bool Eof() const { return CacheFilePosition() == m_fileSize; }
        void SyncCheck() const {}

        VQStd::vector<u8> m_cacheLookaheadBuffer;
        u64 m_cacheLookaheadPos = 0;
        u64 m_fileSize = 0;
        //! UTC milliseconds of the last successful size query; 0 when none was made.
        u64 m_fileSizeTime = 0;
        //! The asset processor's position: the file offset just past the buffered bytes.
        u64 m_filePosition = 0;
        HandleType m_fileHandle = InvalidHandle;
        OpenMode m_openMode = OpenMode::Invalid;
    };

    class RemoteFileIO : public NetworkFileIO
    {
    public:
        VQ_RTTI(RemoteFileIO, "{E2939E15-3B83-402A-A6DA-A436EDAB2ED2}", NetworkFileIO)

        //! How far a read looks ahead.
        static constexpr u64 CacheLookaheadSize = 0x40000;
        //! A cached size older than this is asked for again.
        static constexpr u64 FileSizeRefreshMs = 501;

        //! The optional alias file IO receives the alias operations; paths then
        //! keep their aliases and the asset processor resolves them.
        explicit RemoteFileIO(VQStd::unique_ptr<FileIOBase> aliasFileIO = nullptr);
        ~RemoteFileIO() override;

        Result Open(const char* filePath, OpenMode mode, HandleType& fileHandle) override;
        Result Close(HandleType fileHandle) override;
        Result Tell(HandleType fileHandle, u64& offset) override;
        Result Seek(HandleType fileHandle, s64 offset, SeekType type) override;
        Result Read(HandleType fileHandle, void* buffer, u64 size, bool failOnFewerThanSizeBytesRead = false, u64* bytesRead = nullptr) override;
        Result Write(HandleType fileHandle, const void* buffer, u64 size, u64* bytesWritten = nullptr) override;
        bool Eof(HandleType fileHandle) override;
        Result Size(HandleType fileHandle, u64& size) override;
        using NetworkFileIO::Size;

        void SetAlias(const char* alias, const char* path) override;
        void ClearAlias(const char* alias) override;
        const char* GetAlias(const char* alias) const override;
        void SetDeprecatedAlias(VQStd::string_view oldAlias, VQStd::string_view newAlias) override;
        VQStd::optional<u64> ConvertToAlias(char* inOutBuffer, u64 bufferLength) const override;
        bool ConvertToAlias(FixedMaxPath& convertedPath, const PathView& path) const override;
        bool ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const override;
        bool ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const override;
        bool ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const override;

    private:
        //! The handle's cache, or null after reporting it missing; the caller holds the cache lock.
        RemoteFileCache* GetCache(HandleType fileHandle);

        std::recursive_mutex m_remoteFileCacheGuard;
        VQStd::unordered_map<HandleType, RemoteFileCache> m_remoteFileCache;
        VQStd::unique_ptr<FileIOBase> m_excludedFileIO;
    };
} // namespace VQ::IO
