#pragma once
// The archive file system: one object beside the local file IO that serves
// files from the disk (through the direct file IO) or from packs bound to
// folders, by the pak priority (console variable sys_PakPriority). A pack
// entry opened for reading becomes a pseudo file over the entry's shared
// cached data; a compressed entry is decompressed whole on its first read.

#include <VqFramework/Archive/ArchiveFindData.h>
#include <VqFramework/Archive/IArchive.h>
#include <VqFramework/Archive/ZipDirCache.h>

#include <VqCore/IO/CompressionBus.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace VQ::IO
{
    //! One entry of one pack, shared by the pseudo files that opened it.
    class CCachedFileData : public VQStd::intrusive_base
    {
    public:
        CCachedFileData(ZipDir::CachePtr zipCache, u32 archiveFlags, ZipDir::FileEntry* fileEntry);
        ~CCachedFileData() override;

        //! The whole uncompressed content, read on the first call; null when it cannot be read.
        void* GetData(bool refreshCache = true, bool decompress = true);
        //! length bytes from offset of the content; -1 on failure.
        s64 ReadData(void* destination, s64 offset, s64 length);
        u32 GetFileDataOffset();

        ZipDir::Cache* GetZip() const { return m_pZip.get(); }
        ZipDir::FileEntry* GetFileEntry() const { return m_pFileEntry; }
        u32 GetArchiveFlags() const { return m_archiveFlags; }

    private:
        VQStd::vector<char> m_pFileData;
        //! Set once the content is complete; readers that see it need no lock.
        std::atomic<bool> m_hasData{ false };
        ZipDir::CachePtr m_pZip;
        u32 m_archiveFlags = 0;
        ZipDir::FileEntry* m_pFileEntry = nullptr;
    };
    using CCachedFileDataPtr = VQStd::intrusive_ptr<CCachedFileData>;

    namespace ArchiveInternal
    {
        class CZipPseudoFile
        {
        public:
            void Construct(CCachedFileData* fileData);
            void Destruct();
            bool IsOpen() const { return static_cast<bool>(m_pFileData); }
            u64 GetFileSize() const;
            std::size_t FRead(void* destination, std::size_t bytesToRead);
            int FSeek(u64 offset, int mode);
            u64 FTell() const { return m_nCurSeek; }
            bool FEof() const { return m_nCurSeek >= GetFileSize(); }
            CCachedFileData* GetFileData() const { return m_pFileData.get(); }
            void SetPosition(u64 position) { m_nCurSeek = position; }

        private:
            u64 m_nCurSeek = 0;
            CCachedFileDataPtr m_pFileData;
        };
    } // namespace ArchiveInternal

    class Archive
        : public IArchive
        , public CompressionBus::Handler
    {
        friend class FindData;

    public:
        VQ_RTTI(Archive, "{A0B4E8E4-8F8D-4C5A-8A61-5F3A6A5C2A8B}", IArchive)

        Archive();
        ~Archive() override;

        bool OpenPack(PathView pakPath, FixedMaxPathString* fullPathOut = nullptr) override;
        bool OpenPack(PathView bindRoot, PathView pakPath, FixedMaxPathString* fullPathOut = nullptr) override;
        bool ClosePack(PathView pakPath) override;
        bool OpenPacks(PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths = nullptr) override;
        bool OpenPacks(PathView bindRoot, PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths = nullptr) override;
        bool ClosePacks(PathView pakWildcard) override;
        bool FindPacks(PathView pakWildcard) override;
        void GetOpenedPacks(VQStd::vector<FixedMaxPath>& paths) const override;
        bool SetPacksAccessible(bool accessible, PathView pakWildcard) override;
        bool SetPackAccessible(bool accessible, PathView pakPath) override;
        void RefreshPacks(PathView pattern) override;

        void RecordFileOpen(ERecordFileOpenList recordFileOpenList) override;
        ERecordFileOpenList GetRecordFileOpenList() override { return m_eRecordFileOpenList; }
        IResourceList* GetResourceList(ERecordFileOpenList recordFileOpenList) override;
        void SetResourceList(ERecordFileOpenList recordFileOpenList, IResourceList* resourceList) override;
        void RecordFile(HandleType, PathView) override {}
        void RegisterFileAccessSink(IArchiveFileAccessSink* sink) override;
        void UnregisterFileAccessSink(IArchiveFileAccessSink* sink) override;
        void SetRuntimeFileAccessDisabled(bool disabled) override { m_disableRuntimeFileAccess = disabled; }
        bool DisableRuntimeFileAccess(bool disabled, std::thread::id threadId) override;

        HandleType FOpen(PathView filePath, const char* mode) override;
        void* FGetCachedFileData(HandleType fileHandle, std::size_t& fileSize) override;
        std::size_t FRead(void* data, std::size_t bytesToRead, HandleType fileHandle) override;
        std::size_t FWrite(const void* data, std::size_t bytesToWrite, HandleType fileHandle) override;
        std::size_t FGetSize(HandleType fileHandle) override;
        std::size_t FGetSize(PathView filePath, bool allowFileSystem = false) override;
        bool IsInPak(HandleType fileHandle) const override;
        int FSeek(HandleType fileHandle, u64 seek, int mode) override;
        u64 FTell(HandleType fileHandle) override;
        int FClose(HandleType fileHandle) override;
        int FEof(HandleType fileHandle) override;
        int FFlush(HandleType fileHandle) override;

        ArchiveFileIterator FindFirst(PathView filePath, FileSearchLocation searchLocation = eFileLocation_Any) override;
        ArchiveFileIterator FindNext(ArchiveFileIterator handle) override;
        bool FindClose(ArchiveFileIterator handle) override;

        u64 GetModificationTime(HandleType fileHandle) override;
        bool IsFileExist(PathView filePath, FileSearchLocation searchLocation = eFileLocation_Any) override;
        bool IsFolder(PathView path) override;
        u64 GetFileSizeOnDisk(PathView filename) override;
        bool RemoveFile(PathView filePath) override;
        bool RemoveDir(PathView folderPath) override;
        bool IsAbsPath(PathView path) override;
        u64 GetFileOffsetOnMedia(PathView filePath) const override;
        int RawUncompress(void* destination, u64* destinationSize, const void* source, u64 sourceSize) override;
        //! Tells the streamer where a pack entry lies and how to unpack it, unless another handler answered.
        void FindCompressionInfo(bool& found, CompressionInfo& info, PathView filePath) override;
        PathView GetFileArchivePath(HandleType fileHandle) override;
        FileSearchPriority GetPakPriority() const override;

        //! The pack entry of the path (the last pack that holds it wins), or null.
        ZipDir::FileEntry* FindPakFileEntry(PathView path, u32& archiveFlags, ZipDir::CachePtr* zip = nullptr) const;
        CCachedFileDataPtr GetFileData(PathView path, u32& archiveFlags, ZipDir::CachePtr* zip = nullptr);
        CCachedFileDataPtr GetOpenedFileDataInZip(HandleType fileHandle);

    private:
        struct PackDesc
        {
            FixedMaxPath m_pathBindRoot;
            Path m_strFileName;
            ZipDir::CachePtr m_pZip;
        };

        struct CachedRawDataEntry
        {
            VQStd::vector<char> m_data;
        };

        ArchiveInternal::CZipPseudoFile* GetPseudoFile(HandleType fileHandle) const;
        bool IsPseudoHandle(HandleType fileHandle) const;
        VQStd::optional<FixedMaxPath> Resolve(PathView path) const;
        //! Resolve, with the assert of a path that does not resolve.
        VQStd::optional<FixedMaxPath> ResolveOrAssert(PathView path) const;
        HandleType OpenFromDisk(const FixedMaxPath& path, OpenMode mode);
        HandleType OpenFromPacks(const FixedMaxPath& path);
        bool OpenPackCommon(const FixedMaxPath& bindRoot, const FixedMaxPath& pakPath);
        bool OpenPacksCommon(const FixedMaxPath& bindRoot, PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths);
        //! Calls back with each pack file on the disk that matches the pattern; false when the pattern does not resolve or the folder cannot be listed.
        bool ForEachPackOnDisk(PathView pakWildcard, const FileIOBase::FindFilesCallbackType& callback);
        bool IsAccessible(const ZipDir::Cache* zip) const;
        void RefreshPacksImpl(const FixedMaxPath& folder, const FixedMaxPath& filePattern);
        //! The caller holds the pack lock.
        bool CheckPathConflicts(ZipDir::Cache& zip, const FixedMaxPath& pakPath) const;
        void IndexPakContents(ZipDir::Cache& zip, const FixedMaxPath& pakPath);
        static void CollectFilePaths(ZipDir::FileEntryTree& tree, const FixedMaxPath& prefix, VQStd::vector<FixedMaxPath>& out);
        void RemovePakIndex(PathView pakPath);
        //! Records a product file into the list of the record mode.
        void CheckFileAccess(PathView path);

        mutable std::shared_mutex m_csOpenFiles;
        VQStd::vector<VQStd::unique_ptr<ArchiveInternal::CZipPseudoFile>> m_arrOpenFiles;
        std::mutex m_cachedFileRawDataMutex;
        VQStd::unordered_map<HandleType, CachedRawDataEntry> m_cachedFileRawDataSet;
        mutable std::shared_mutex m_csZips;
        VQStd::vector<PackDesc> m_arrZips;
        //! Pack files made inaccessible, by the path their caches keep.
        VQStd::vector<Path> m_inaccessiblePacks;
        //! File path inside its pack to the pack file, for the packs opened by RefreshPacks.
        VQStd::unordered_map<FixedMaxPath, FixedMaxPath> m_pathIndex;
        ERecordFileOpenList m_eRecordFileOpenList = RecordOff;
        IResourceListPtr m_recordedResourceLists[3];
        VQStd::vector<IArchiveFileAccessSink*> m_fileAccessSinks;
        bool m_disableRuntimeFileAccess = false;
        std::thread::id m_mainThreadId = std::this_thread::get_id();
    };
} // namespace VQ::IO
