#pragma once
// The archive file system's handle on one open pack: turns its callers'
// paths into paths relative to the pack, checks its flags and forwards to the
// pack's zip directory cache. File handles are the cache's entries, passed as
// opaque pointers. It enters the archive's registry of nested archives when
// it is built and leaves it when the last reference goes.

#include <VqFramework/Archive/ZipDirCache.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <atomic>

namespace VQ::IO
{
    class Archive;

    class INestedArchive : public VQStd::intrusive_base
    {
    public:
        using Handle = void*;

        enum EPakFlags : u32
        {
            //! Paths may be absolute or aliased; they are made relative to the mount root.
            AcceptFullPaths = 0x001,
            //! Paths are used as they come, whatever AcceptFullPaths says.
            PathsAsGiven = 0x002,
            //! Write operations are refused.
            ReadOnly = 0x004,
            //! OpenArchive request: a read-only archive over an existing file (counts as ReadOnly).
            OpenExistingReadOnly = 0x008,
            //! OpenArchive request: a new zip cache never compacts the pack.
            OpenNoCompaction = 0x020,
            //! The pack is switched off for file lookups.
            Inaccessible = 0x800,
        };

        ~INestedArchive() override = default;

        // Shares are counted here rather than in the base, so that the archive's registry, which
        // holds no share, can take one only while another is alive (TryAddRef) and never hands out
        // an archive whose last share is being dropped on another thread.
        void add_ref() { m_shares.fetch_add(1, std::memory_order_relaxed); }
        void release()
        {
            if (m_shares.load(std::memory_order_acquire) == 0)
            {
                VQ_Assert(false, "Releasing an already released object");
                return;
            }
            if (m_shares.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                delete this;
            }
        }
        //! A new share when another one is alive; false for an archive whose last share is gone.
        bool TryAddRef()
        {
            unsigned int shares = m_shares.load(std::memory_order_relaxed);
            while (shares != 0)
            {
                if (m_shares.compare_exchange_weak(shares, shares + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                {
                    return true;
                }
            }
            return false;
        }
        unsigned int use_count() const { return m_shares.load(std::memory_order_relaxed); }

        virtual Handle GetRootFolderHandle() = 0;
        virtual int UpdateFile(VQStd::string_view relativePath, const void* uncompressed, u64 size, u32 compressionMethod = 0, int compressionLevel = -1,
            ZipDir::CompressionCodec::Codec codec = ZipDir::CompressionCodec::Codec::ZLIB) = 0;
        virtual int StartContinuousFileUpdate(VQStd::string_view relativePath, u64 size) = 0;
        virtual int UpdateFileContinuousSegment(VQStd::string_view relativePath, u64 size, const void* uncompressed, u64 segmentSize,
            u64 overwriteSeekPos = static_cast<u64>(-1)) = 0;
        virtual int UpdateFileCRC(VQStd::string_view relativePath, Crc32 crc) = 0;
        virtual int RemoveFile(VQStd::string_view relativePath) = 0;
        virtual int RemoveDir(VQStd::string_view relativePath) = 0;
        virtual int RemoveAll() = 0;
        //! Every file of the pack relative to its root, in tree order.
        virtual int ListAllFiles(VQStd::vector<Path>& fileEntries) = 0;
        virtual Handle FindFile(VQStd::string_view relativePath) = 0;
        virtual u64 GetFileSize(Handle fileHandle) = 0;
        //! Reads and decompresses the whole entry into the buffer.
        virtual int ReadFile(Handle fileHandle, void* buffer) = 0;
        virtual PathView GetFullPath() const = 0;
        virtual u32 GetFlags() const = 0;
        //! Only PathsAsGiven can be set; whether the argument held it.
        virtual bool SetFlags(u32 flagsToSet) = 0;
        //! Only PathsAsGiven can be cleared; whether the argument held no other bit.
        virtual bool ResetFlags(u32 flagsToReset) = 0;
        //! Whether the Inaccessible flag changed.
        virtual bool SetPackAccessible(bool accessible) = 0;

    private:
        std::atomic<unsigned int> m_shares{ 0 };
    };
    using NestedArchivePtr = VQStd::intrusive_ptr<INestedArchive>;

    class NestedArchive : public INestedArchive
    {
    public:
        NestedArchive(Archive* archive, VQStd::string_view strBindRoot, ZipDir::CachePtr cache, u32 flags = 0);
        ~NestedArchive() override;

        Handle GetRootFolderHandle() override;
        int UpdateFile(VQStd::string_view relativePath, const void* uncompressed, u64 size, u32 compressionMethod = 0, int compressionLevel = -1,
            ZipDir::CompressionCodec::Codec codec = ZipDir::CompressionCodec::Codec::ZLIB) override;
        int StartContinuousFileUpdate(VQStd::string_view relativePath, u64 size) override;
        int UpdateFileContinuousSegment(VQStd::string_view relativePath, u64 size, const void* uncompressed, u64 segmentSize,
            u64 overwriteSeekPos = static_cast<u64>(-1)) override;
        int UpdateFileCRC(VQStd::string_view relativePath, Crc32 crc) override;
        int RemoveFile(VQStd::string_view relativePath) override;
        int RemoveDir(VQStd::string_view relativePath) override;
        int RemoveAll() override;
        int ListAllFiles(VQStd::vector<Path>& fileEntries) override;
        Handle FindFile(VQStd::string_view relativePath) override;
        u64 GetFileSize(Handle fileHandle) override;
        int ReadFile(Handle fileHandle, void* buffer) override;
        PathView GetFullPath() const override;
        u32 GetFlags() const override { return m_nFlags.load(std::memory_order_relaxed); }
        bool SetFlags(u32 flagsToSet) override;
        bool ResetFlags(u32 flagsToReset) override;
        bool SetPackAccessible(bool accessible) override;

        ZipDir::CachePtr GetCache() const { return m_pCache; }
        //! The owning archive is going away: the nested archive no longer unregisters from it.
        void ForgetArchive() { m_archive = nullptr; }

    private:
        //! The path inside the pack; empty when it cannot be given one (too long, or outside the mount root).
        FixedMaxPath AdjustPath(VQStd::string_view path) const;
        //! Refuses the write when read-only or when the path has no place in the pack.
        template<class Operation>
        int WithWritablePath(VQStd::string_view relativePath, const Operation& operation);

        ZipDir::CachePtr m_pCache;
        Path m_strBindRoot{ '/' };
        Archive* m_archive = nullptr;
        //! Read by file lookups on any thread while a reopen may clear PathsAsGiven.
        std::atomic<u32> m_nFlags{ 0 };
    };
} // namespace VQ::IO
