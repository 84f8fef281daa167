#pragma once
// The archive file system: one object beside the local file IO that serves
// files from the disk (through the direct file IO) or from packs bound to
// folders, by the pak priority (console variable sys_PakPriority). A pack
// entry opened for reading becomes a pseudo file over the entry's shared
// cached data; a compressed entry is decompressed whole on its first read.
//
// The pack list is kept sorted by pack file path (lookups walk it backwards,
// so the pack whose path sorts last wins); every pack file has one nested
// archive in the registry however often it is bound. Bundle packs are
// announced on ArchiveNotifications. Lock order: the pack lock, then the
// registry lock, then the notification bus; the open-files lock and the
// raw-data mutex are never held together with another.

#include <VqFramework/Archive/ArchiveFindData.h>
#include <VqFramework/Archive/IArchive.h>
#include <VqFramework/Archive/MemoryBlock.h>
#include <VqFramework/Archive/NestedArchive.h>
#include <VqFramework/Archive/RWSpinLock.h>
#include <VqFramework/Archive/ZipDirCache.h>

#include <VqCore/IO/CompressionBus.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace VqFramework
{
    class AssetBundleManifest;
    class AssetRegistry;
} // namespace VqFramework

namespace VQ::IO
{
    //! One entry of one pack, shared by the pseudo files that opened it.
    class CCachedFileData : public VQStd::intrusive_base
    {
    public:
        //! The file name is not kept.
        CCachedFileData(ZipDir::CachePtr zipCache, u32 archiveFlags, ZipDir::FileEntry* fileEntry, VQStd::string_view fileName = {});
        ~CCachedFileData() override;

        //! The whole uncompressed content, read on the first call; null when it cannot be read.
        void* GetData(bool refreshCache = true, bool decompress = true);
        //! Copies the whole content into the destination, whose size must be the uncompressed size.
        bool GetDataTo(void* destination, std::size_t size, bool decompress = true);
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

        bool OpenPack(PathView pakPath, MemoryBlockPtr pData = {}, FixedMaxPathString* fullPathOut = nullptr, bool addLevels = true) override;
        bool OpenPack(PathView bindRoot, PathView pakPath, MemoryBlockPtr pData = {}, FixedMaxPathString* fullPathOut = nullptr,
            bool addLevels = true) override;
        bool ClosePack(PathView pakPath) override;
        bool OpenPacks(PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths = nullptr) override;
        bool OpenPacks(PathView bindRoot, PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths = nullptr) override;
        bool ClosePacks(PathView pakWildcard) override;
        bool FindPacks(PathView pakWildcard) override;
        void RefreshPacks(PathView pattern) override;
        void GetOpenedPacks(VQStd::vector<FixedMaxPath>& paths) const override;
        bool SetPacksAccessible(bool accessible, PathView pakWildcard) override;
        bool SetPackAccessible(bool accessible, PathView pakPath) override;

        void SetLocalizationFolder(VQStd::string_view sLocalizationFolder) override;
        VQStd::string_view GetLocalizationFolder() const override { return m_sLocalizationFolder; }
        VQStd::string_view GetLocalizationRoot() const override { return m_sLocalizationRoot; }

        HandleType FOpen(PathView filePath, const char* mode) override;
        void* FGetCachedFileData(HandleType fileHandle, std::size_t& fileSize) override;
        std::size_t FRead(void* data, std::size_t bytesToRead, HandleType fileHandle) override;
        std::size_t FWrite(const void* data, std::size_t bytesToWrite, HandleType fileHandle) override;
        std::size_t FGetSize(HandleType fileHandle) override;
        std::size_t FGetSize(PathView filePath, bool allowFileSystem = false) override;
        bool IsInPak(HandleType fileHandle) const override;
        bool RemoveFile(PathView filePath) override;
        bool RemoveDir(PathView folderPath) override;
        bool IsAbsPath(PathView path) override;
        int FSeek(HandleType fileHandle, u64 seek, int mode) override;
        u64 FTell(HandleType fileHandle) override;
        int FClose(HandleType fileHandle) override;
        int FEof(HandleType fileHandle) override;
        int FFlush(HandleType fileHandle) override;
        void* PoolMalloc(std::size_t size) override;
        void PoolFree(void* p) override;

        ArchiveFileIterator FindFirst(PathView filePath, FileSearchLocation searchLocation = eFileLocation_Any) override;
        ArchiveFileIterator FindNext(ArchiveFileIterator handle) override;
        bool FindClose(ArchiveFileIterator handle) override;

        u64 GetModificationTime(HandleType fileHandle) override;
        bool IsFileExist(PathView filePath, FileSearchLocation searchLocation = eFileLocation_Any) override;
        bool IsFolder(PathView path) override;
        u64 GetFileSizeOnDisk(PathView filename) override;
        NestedArchivePtr OpenArchive(PathView szPath, VQStd::string_view bindRoot = {}, u32 nFlags = 0, MemoryBlockPtr pData = {}) override;
        PathView GetFileArchivePath(HandleType fileHandle) override;
        int RawCompress(const void* pUncompressed, u64* pDestSize, void* pCompressed, u64 nSrcSize, int nLevel = -1) override;
        int RawUncompress(void* destination, u64* destinationSize, const void* source, u64 sourceSize) override;

        void RecordFileOpen(ERecordFileOpenList recordFileOpenList) override;
        void RecordFile(HandleType, PathView) override {}
        IResourceList* GetResourceList(ERecordFileOpenList recordFileOpenList) override;
        void SetResourceList(ERecordFileOpenList recordFileOpenList, IResourceList* resourceList) override;
        ERecordFileOpenList GetRecordFileOpenList() override { return m_eRecordFileOpenList.load(); }
        void RegisterFileAccessSink(IArchiveFileAccessSink* sink) override;
        void UnregisterFileAccessSink(IArchiveFileAccessSink* sink) override;
        void SetRuntimeFileAccessDisabled(bool disabled) override { m_disableRuntimeFileAccess = disabled; }
        bool DisableRuntimeFileAccess(bool disabled, std::thread::id threadId) override;
        FileSearchPriority GetPakPriority() const override;
        u64 GetFileOffsetOnMedia(PathView filePath) const override;
        EStreamSourceMediaType GetFileMediaType(PathView filePath) const override;
        LevelPackOpenEvent& GetLevelPackOpenEvent() override { return m_levelOpenEvent; }
        LevelPackCloseEvent& GetLevelPackCloseEvent() override { return m_levelCloseEvent; }
        void FindCompressionInfo(bool& found, CompressionInfo& info, PathView filePath) override;

        //! The pack entry of the path (the last pack that holds it wins), or null.
        ZipDir::FileEntry* FindPakFileEntry(PathView path, u32& archiveFlags, ZipDir::CachePtr* zip = nullptr) const;
        ZipDir::FileEntry* FindPakFileEntry(PathView path) const;
        //! A new cached file data for the file in the packs, or null after the missing-file report.
        CCachedFileDataPtr GetFileData(PathView path, u32& archiveFlags, ZipDir::CachePtr* zip = nullptr);
        //! A new cached file data for the file in that one pack, or null.
        CCachedFileDataPtr GetFileData(ZipDir::CachePtr zip, PathView path);
        CCachedFileDataPtr GetOpenedFileDataInZip(HandleType fileHandle);
        ArchiveInternal::CZipPseudoFile* GetPseudoFile(HandleType fileHandle) const;
        void LogFileAccessCallStack(VQStd::string_view name, VQStd::string_view nameFull, const char* mode);

        //! The registered nested archive of the pack file, or null; no reference is taken.
        INestedArchive* FindArchive(PathView fullPath) const;
        //! A new share of the registered nested archive of the pack file that is still in use, or null.
        NestedArchivePtr TakeRegisteredArchive(PathView fullPath) const;
        //! Called by a nested archive when it is built and when its last reference goes.
        void Register(INestedArchive* archive);
        void Unregister(INestedArchive* archive);

        //! Replays the bundle announcements of packs opened before their manifest or catalog could be read.
        void OnSystemEntityActivated();
        //! The pack-relative folders that hold a level ("level.pak"), breadth first.
        static VQStd::vector<Path> ScanForLevels(ZipDir::CachePtr zip);
        VQStd::shared_ptr<VqFramework::AssetBundleManifest> GetBundleManifest(ZipDir::CachePtr zip);
        VQStd::shared_ptr<VqFramework::AssetRegistry> GetBundleCatalog(ZipDir::CachePtr zip, const VQStd::string& catalogName);

    private:
        struct PackEntry
        {
            Path m_pathBindRoot{ '/' };
            Path m_strFileName{ '/' };
            NestedArchivePtr m_pArchive;
            ZipDir::CachePtr m_pZip;
        };

        struct PendingBundleOpen
        {
            Path m_strFileName{ '/' };
            VQStd::string m_bindRoot;
            Path m_nextBundle{ '/' };
            u32 m_flags = 0;
        };

        struct CachedRawDataEntry
        {
            std::unique_ptr<char[]> m_data;
            std::size_t m_size = 0;
        };

        bool IsPseudoHandle(HandleType fileHandle) const;
        VQStd::optional<FixedMaxPath> Resolve(PathView path) const;
        //! Resolve, with the assert of a path that does not resolve.
        VQStd::optional<FixedMaxPath> ResolveOrAssert(PathView path) const;
        //! The name a resolved pack path is known by: the name of the open pack that is the same file, else the
        //! path without "." and ".." parts when that is still the same file, else the path as given.
        FixedMaxPath PackIdentity(const FixedMaxPath& resolved) const;
        HandleType OpenFromDisk(const FixedMaxPath& path, OpenMode mode, PathView callerPath);
        HandleType OpenFromPacks(const FixedMaxPath& path, PathView callerPath);
        bool OpenPackCommon(PathView bindRoot, PathView pakPath, MemoryBlockPtr pData = {}, bool addLevels = false);
        bool OpenPacksCommon(PathView bindRoot, PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths, bool addLevels = false);
        //! Calls back with each pack file on the disk that matches the pattern; false when the pattern does not resolve or the folder cannot be listed.
        bool ForEachPackOnDisk(PathView pakWildcard, const FileIOBase::FindFilesCallbackType& callback);
        void RefreshPacksImpl(const FixedMaxPath& folder, const FixedMaxPath& filePattern);
        //! The caller holds the pack lock.
        bool CheckPathConflicts(ZipDir::Cache& zip, const FixedMaxPath& pakPath) const;
        void IndexPakContents(ZipDir::Cache& zip, const FixedMaxPath& pakPath);
        static void CollectFilePaths(ZipDir::FileEntryTree& tree, const FixedMaxPath& prefix, VQStd::vector<FixedMaxPath>& out);
        void RemovePakIndex(PathView pakPath);
        //! Records a product file into the list of the record mode.
        void CheckFileAccess(PathView path);

        mutable RWSpinLock m_csOpenFiles;
        VQStd::vector<VQStd::unique_ptr<ArchiveInternal::CZipPseudoFile>> m_arrOpenFiles;
        VQStd::unordered_map<HandleType, CachedRawDataEntry> m_cachedFileRawDataSet;
        std::mutex m_cachedFileRawDataMutex;
        mutable RWSpinLock m_archiveMutex;
        VQStd::vector<INestedArchive*> m_arrArchives;
        mutable RWSpinLock m_csZips;
        VQStd::vector<PackEntry> m_arrZips;
        //! Where a file of a pack opened by RefreshPacks lies (its path inside the pack under the pack's folder,
        //! where the pack is bound) to the pack files that hold it: the owner is the last; the earlier ones (a
        //! patch's base) own the path again once the later ones go.
        VQStd::unordered_map<FixedMaxPath, VQStd::vector<FixedMaxPath>> m_pathIndex;
        //! One refresh at a time: the pack lock is let go between a pack's indexing and its opening, and a refresh
        //! on another thread that came between took the pack as new and found its files claimed by itself.
        std::recursive_mutex m_refreshMutex;
        VQStd::vector<PendingBundleOpen> m_pendingBundleOpens;
        SettingsRegistryInterface::NotifyEventHandler m_componentApplicationLifecycleHandler;
        // The streamer's thread records the files it asks about while the main
        // thread turns the recording on and off and replaces the lists.
        std::atomic<ERecordFileOpenList> m_eRecordFileOpenList{ RecordOff };
        mutable std::mutex m_recordedResourceListsMutex;
        IResourceListPtr m_recordedResourceLists[3];
        VQStd::vector<IArchiveFileAccessSink*> m_fileAccessSinks;
        bool m_disableRuntimeFileAccess = false;
        std::thread::id m_mainThreadId = std::this_thread::get_id();
        VQStd::fixed_string<128> m_sLocalizationFolder;
        VQStd::fixed_string<128> m_sLocalizationRoot;
        LevelPackOpenEvent m_levelOpenEvent;
        LevelPackCloseEvent m_levelCloseEvent;
        //! Expires with the archive: a walk over the packs a pattern names sees from it that a handler of an
        //! announcement let the archive go, and ends there.
        std::shared_ptr<int> m_liveness = std::make_shared<int>(0);
    };
} // namespace VQ::IO
