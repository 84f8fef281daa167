#pragma once
// The archive (pack) file system's interface: files are served from the disk
// through the direct file IO or from packs, zip files bound to folders. Pack
// entries are opened as pseudo files with handles 1, 2, 3 ...; disk files
// keep the direct file IO's handles (1,000,000 upward).

#include <VqFramework/Archive/ResourceList.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <thread>

namespace VQ::IO
{
    enum class FileSearchPriority : u8
    {
        FileFirst = 0, //!< the disk first, then the packs (the default)
        PakFirst = 1,
        PakOnly = 2,
    };

    enum FileSearchLocation
    {
        eFileLocation_Any = 0,
        eFileLocation_OnDisk = 1,
        eFileLocation_InPak = 2,
    };

    inline constexpr FileSearchPriority GetDefaultFileSearchPriority()
    {
        return FileSearchPriority::FileFirst;
    }

    //! The medium a file is read from.
    enum EStreamSourceMediaType : u32
    {
        eStreamSourceTypeUnknown = 0,
        eStreamSourceTypeDisk = 1,
    };

    class ArchiveFileIterator;
    class INestedArchive;
    class MemoryBlock;
    struct CompressionInfo;

    //! The level folders of a level pack that was opened (pack-relative, such as levels/town).
    using LevelPackOpenEvent = Event<const VQStd::vector<Path>&>;
    //! The path of a level pack that was closed.
    using LevelPackCloseEvent = Event<VQStd::string_view>;

    class IArchive
    {
    public:
        VQ_RTTI(IArchive, "{764A2260-FF8A-4C86-B958-EBB0B69D9DFA}")

        virtual ~IArchive() = default;

        //! Opens the pack and binds its root to the pack's own folder. The memory block and the add-levels
        //! flag are accepted for callers' sake: packs are always read from their files.
        virtual bool OpenPack(PathView pakPath, VQStd::intrusive_ptr<MemoryBlock> pData = {}, FixedMaxPathString* fullPathOut = nullptr,
            bool addLevels = true) = 0;
        //! Opens the pack and binds its root to the folder bindRoot; a pack file may be bound under several roots.
        virtual bool OpenPack(PathView bindRoot, PathView pakPath, VQStd::intrusive_ptr<MemoryBlock> pData = {},
            FixedMaxPathString* fullPathOut = nullptr, bool addLevels = true) = 0;
        //! Closes every binding of the pack file; true also when it was not open.
        virtual bool ClosePack(PathView pakPath) = 0;
        //! The packs on the disk that match the pattern ('*', '?'), each bound to the pattern's folder.
        virtual bool OpenPacks(PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths = nullptr) = 0;
        virtual bool OpenPacks(PathView bindRoot, PathView pakWildcard, VQStd::vector<FixedMaxPathString>* fullPaths = nullptr) = 0;
        virtual bool ClosePacks(PathView pakWildcard) = 0;
        //! Whether a pack file on the disk matches the pattern.
        virtual bool FindPacks(PathView pakWildcard) = 0;
        //! Opens the packs matching the pattern that are not open yet, refusing one that brings a file another refreshed pack has.
        virtual void RefreshPacks(PathView pattern) = 0;
        virtual void GetOpenedPacks(VQStd::vector<FixedMaxPath>& paths) const = 0;
        virtual bool SetPacksAccessible(bool accessible, PathView pakWildcard) = 0;
        //! File lookups skip an inaccessible pack; the result tells whether the state changed.
        virtual bool SetPackAccessible(bool accessible, PathView pakPath) = 0;

        //! The root keeps the first folder ever set; no file operation consults them.
        virtual void SetLocalizationFolder(VQStd::string_view sLocalizationFolder) = 0;
        virtual VQStd::string_view GetLocalizationFolder() const = 0;
        virtual VQStd::string_view GetLocalizationRoot() const = 0;

        //! 0 on failure.
        virtual HandleType FOpen(PathView filePath, const char* mode) = 0;
        //! The file's whole content, owned by the archive until FClose; null on failure.
        virtual void* FGetCachedFileData(HandleType fileHandle, std::size_t& fileSize) = 0;
        virtual std::size_t FRead(void* data, std::size_t bytesToRead, HandleType fileHandle) = 0;
        virtual std::size_t FWrite(const void* data, std::size_t bytesToWrite, HandleType fileHandle) = 0;
        virtual std::size_t FGetSize(HandleType fileHandle) = 0;
        virtual std::size_t FGetSize(PathView filePath, bool allowFileSystem = false) = 0;
        virtual bool IsInPak(HandleType fileHandle) const = 0;
        //! Removes a file from the disk.
        virtual bool RemoveFile(PathView filePath) = 0;
        //! Removes a folder of the disk with everything below it; false when it is no folder.
        virtual bool RemoveDir(PathView folderPath) = 0;
        //! Begins with a separator, or with a drive letter, a colon and a separator.
        virtual bool IsAbsPath(PathView path) = 0;
        //! Mode 0 from the start, 1 from the position, 2 from the end; 0 on success.
        virtual int FSeek(HandleType fileHandle, u64 seek, int mode) = 0;
        virtual u64 FTell(HandleType fileHandle) = 0;
        virtual int FClose(HandleType fileHandle) = 0;
        virtual int FEof(HandleType fileHandle) = 0;
        virtual int FFlush(HandleType fileHandle) = 0;
        virtual void* PoolMalloc(std::size_t size) = 0;
        virtual void PoolFree(void* p) = 0;

        virtual ArchiveFileIterator FindFirst(PathView filePath, FileSearchLocation searchLocation = eFileLocation_Any) = 0;
        virtual ArchiveFileIterator FindNext(ArchiveFileIterator handle) = 0;
        virtual bool FindClose(ArchiveFileIterator handle) = 0;

        virtual u64 GetModificationTime(HandleType fileHandle) = 0;
        virtual bool IsFileExist(PathView filePath, FileSearchLocation searchLocation = eFileLocation_Any) = 0;
        //! On the disk only.
        virtual bool IsFolder(PathView path) = 0;
        //! All ones when the disk has no such file.
        virtual u64 GetFileSizeOnDisk(PathView filename) = 0;
        //! The pack file's nested archive (one per file, however often it is opened), or null.
        virtual VQStd::intrusive_ptr<INestedArchive> OpenArchive(PathView szPath, VQStd::string_view bindRoot = {}, u32 nFlags = 0,
            VQStd::intrusive_ptr<MemoryBlock> pData = {}) = 0;
        //! The pack file that holds the entry; empty for a disk handle.
        virtual PathView GetFileArchivePath(HandleType fileHandle) = 0;
        //! 0 when ZipDir::ZipRawCompress succeeds; destinationSize is the capacity in and the bytes written out.
        virtual int RawCompress(const void* pUncompressed, u64* pDestSize, void* pCompressed, u64 nSrcSize, int nLevel = -1) = 0;
        //! 0 when ZipDir::ZipRawUncompress succeeds; destinationSize is the capacity in and the bytes produced out.
        virtual int RawUncompress(void* destination, u64* destinationSize, const void* source, u64 sourceSize) = 0;

        //! While a mode other than RecordOff is set, product files asked for by the streamer are added to that mode's list.
        virtual void RecordFileOpen(ERecordFileOpenList recordFileOpenList) = 0;
        virtual void RecordFile(HandleType infileHandle, PathView szFilename) = 0;
        virtual IResourceList* GetResourceList(ERecordFileOpenList recordFileOpenList) = 0;
        virtual void SetResourceList(ERecordFileOpenList recordFileOpenList, IResourceList* resourceList) = 0;
        virtual ERecordFileOpenList GetRecordFileOpenList() = 0;
        virtual void RegisterFileAccessSink(IArchiveFileAccessSink* sink) = 0;
        virtual void UnregisterFileAccessSink(IArchiveFileAccessSink* sink) = 0;
        virtual void SetRuntimeFileAccessDisabled(bool disabled) = 0;
        //! Only the main thread changes the flag; the previous value, or false from another thread.
        virtual bool DisableRuntimeFileAccess(bool disabled, std::thread::id threadId) = 0;
        virtual FileSearchPriority GetPakPriority() const = 0;
        //! Where the data of a pack entry starts in its pack file; 0 for a file in no pack.
        virtual u64 GetFileOffsetOnMedia(PathView filePath) const = 0;
        //! 1 for every path that resolves, 0 otherwise.
        virtual EStreamSourceMediaType GetFileMediaType(PathView filePath) const = 0;
        virtual LevelPackOpenEvent& GetLevelPackOpenEvent() = 0;
        virtual LevelPackCloseEvent& GetLevelPackCloseEvent() = 0;
        //! Tells the streamer where a pack entry lies and how to unpack it, unless another handler answered.
        virtual void FindCompressionInfo(bool& found, CompressionInfo& info, PathView filePath) = 0;
    };
} // namespace VQ::IO
