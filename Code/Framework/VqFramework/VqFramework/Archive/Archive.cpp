/*
 * Serves file opens, reads, seeks and queries from mounted zip packs or from the disk, in the
 * order sys_PakPriority sets. A path is first resolved through the direct file IO and then looked
 * up in the packs, the last one in m_arrZips first. An entry found becomes a CCachedFileData, held
 * by a CZipPseudoFile slot whose index plus one is the handle. Handle calls test for such a slot
 * first and pass other handles to the file IO. Separate locks guard the pack list, the open slots,
 * the raw data cache, the resource lists and the nested archives.
 */
#include <VqFramework/Archive/Archive.h>

#include <VqFramework/Archive/MissingFileReport.h>
#include <VqFramework/Archive/ZipDirCacheFactory.h>

#include <VqCore/Component/ComponentApplicationLifecycle.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

// The value is read afresh through GetPakPriority, so a change made at run time takes effect with
// the next open, size or existence query. Files already open keep the source they were opened
// from.
VQ_CVAR(int, sys_PakPriority, static_cast<int>(VQ::IO::GetDefaultFileSearchPriority()), nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "If set to 0, tells Archive to try to open the file on the file system first otherwise check mounted paks.\n"
    "If set to 1, tells Archive to try to open the file in pak first, then go to file system.\n"
    "If set to 2, tells the Archive to only open files from the pak");
VQ_CVAR(int, vq_archive_verbosity, 0, nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "Sets the verbosity level for logging Archive operations\n>=1 - Turns on verbose logging of all operations");

namespace VQ::IO
{
    namespace
    {
        // One of these bits is enough for FOpen to go straight to the disk, whatever the search
        // priority says, since packs are only read here.
        constexpr OpenMode WritingModes = OpenMode::Write | OpenMode::Append | OpenMode::Update;

        // Two switches must agree before an operation is logged: a non-zero vq_archive_verbosity
        // and a trace level of at least 3. Raising only one of them prints nothing.
        bool Verbose()
        {
            return static_cast<int>(vq_archive_verbosity) != 0 && Debug::ITrace::Instance().GetTraceLogLevel() > 2;
        }
    } // namespace

    // The entry pointer is borrowed from the zip's own tree, as the ownership asserts below show.
    // Holding m_pZip for the life of this object is what keeps that pointer usable.
    CCachedFileData::CCachedFileData(ZipDir::CachePtr zipCache, u32 archiveFlags, ZipDir::FileEntry* fileEntry, VQStd::string_view)
        : m_pZip(std::move(zipCache))
        , m_archiveFlags(archiveFlags)
        , m_pFileEntry(fileEntry)
    {
    }

    CCachedFileData::~CCachedFileData() = default;

    // Loads the entry once and hands out the same buffer afterwards; the buffer belongs to this
    // object. With refreshCache false nothing is read, and the result is null unless an earlier
    // call has loaded the data.
    void* CCachedFileData::GetData(bool refreshCache, bool decompress)
    {
        // The acquire load pairs with the release store below: a thread that sees the flag set
        // also sees the finished buffer, so the common case needs no lock.
        if (refreshCache && !m_hasData.load(std::memory_order_acquire))
        {
            VQ_Assert(m_pZip, "ZipFile is nullptr");
            VQ_Assert(!m_pZip || m_pZip->GetRoot()->IsOwnerOf(m_pFileEntry), "ZipFile is not the owner of m_pFileEntry");
            if (!m_pZip || !m_pFileEntry)
            {
                return nullptr;
            }
            // The lock sits in the entry, not in this object, so several CCachedFileData objects
            // for one entry read it one after the other.
            std::lock_guard<std::mutex> lock(m_pFileEntry->m_readLock);
            // Checked again under the lock: a thread that waited here may find that the one before
            // it has loaded the data. Relaxed order is enough, as the mutex already orders the two
            // threads.
            if (!m_hasData.load(std::memory_order_relaxed))
            {
                const bool stored = m_pFileEntry->nMethod == ZipFile::METHOD_STORE || m_pFileEntry->nMethod == ZipFile::METHOD_STORE_AND_STREAMCIPHER_KEYTABLE;
                // A compressed entry of 400 bytes that unpacks to 1000 needs 1000 bytes when
                // decompressing and 400 when the raw bytes are wanted. For the two stored methods
                // the uncompressed size serves both cases.
                const u32 size = (decompress || stored) ? m_pFileEntry->lSizeUncompressed : m_pFileEntry->lSizeCompressed;
                // At least one byte is allocated, so that an empty entry still gives a non-null
                // pointer and callers can take null to mean failure.
                VQStd::vector<char> buffer(std::max<u32>(size, 1));
                // ReadFile has one output for the compressed bytes and one for the unpacked ones;
                // exactly one of them is given here, chosen by decompress.
                const ZipDir::ErrorEnum result = m_pZip->ReadFile(m_pFileEntry, decompress ? nullptr : buffer.data(), decompress ? buffer.data() : nullptr);
                if (result != ZipDir::ZD_ERROR_SUCCESS)
                {
                    VQ_Warning("Archive", false, "[ERROR] ReadFile returned %d\n", static_cast<int>(result));
                    return nullptr;
                }
                m_pFileData = std::move(buffer);
                // Set only after the buffer has been moved into place. Set earlier, it would let
                // the unlocked check above hand out a buffer that is not filled yet.
                m_hasData.store(true, std::memory_order_release);
            }
        }
        return m_hasData.load(std::memory_order_acquire) ? m_pFileData.data() : nullptr;
    }

    // Copies the whole entry into the caller's memory. If the data is not held yet it is read
    // straight into the destination and not kept, so a later call reads the archive again.
    bool CCachedFileData::GetDataTo(void* destination, std::size_t size, bool decompress)
    {
        VQ_Assert(m_pZip, "ZipFile is nullptr");
        VQ_Assert(!m_pZip || m_pZip->GetRoot()->IsOwnerOf(m_pFileEntry), "ZipFile is not owner of m_pFileEntry");
        // The size must match the uncompressed size exactly; a larger buffer is refused as well as
        // a smaller one, so callers ask for the size first.
        if (!m_pZip || !m_pFileEntry || size != m_pFileEntry->lSizeUncompressed)
        {
            return false;
        }
        if (m_hasData.load(std::memory_order_acquire))
        {
            std::memcpy(destination, m_pFileData.data(), size);
            return true;
        }
        std::lock_guard<std::mutex> lock(m_pFileEntry->m_readLock);
        // GetData may have filled the buffer in another thread while this one waited for the lock;
        // copying it then saves a second read of the archive.
        if (m_hasData.load(std::memory_order_relaxed))
        {
            std::memcpy(destination, m_pFileData.data(), size);
            return true;
        }
        return m_pZip->ReadFile(m_pFileEntry, decompress ? nullptr : destination, decompress ? destination : nullptr) == ZipDir::ZD_ERROR_SUCCESS;
    }

    // Copies a range of the unpacked entry and returns the number of bytes copied, 0 at the exact
    // end and -1 on failure.
    s64 CCachedFileData::ReadData(void* destination, s64 offset, s64 length)
    {
        if (!m_pFileEntry)
        {
            return -1;
        }
        const s64 size = m_pFileEntry->lSizeUncompressed;
        // The range is cut at the end of the entry. With 100 bytes, offset 90 and length 20 give
        // 10 bytes, offset 100 gives 0, and offset 120 gives -20, which the next check turns into
        // -1.
        if (offset + length > size)
        {
            length = size - offset;
        }
        if (length < 0)
        {
            return -1;
        }
        if (length == 0)
        {
            return 0;
        }
        // Only a plainly stored entry can be read at an arbitrary offset. The others, the stream
        // cipher kind among them, have to be unpacked whole, so the first partial read costs the
        // full entry and later ones are copies from memory.
        if (m_pFileEntry->nMethod != ZipFile::METHOD_STORE)
        {
            const char* content = static_cast<const char*>(GetData(true, true));
            if (!content)
            {
                return -1;
            }
            std::memcpy(destination, content + offset, static_cast<std::size_t>(length));
            return length;
        }
        // A stored entry is read on demand: a positioned read of the range, not kept in memory.
        std::lock_guard<std::mutex> lock(m_pFileEntry->m_readLock);
        // Refresh has to succeed before nFileDataOffset is used: the offset is read from the entry
        // only afterwards, and the caller's offset is then added to it to get a position in the
        // archive file.
        if (m_pZip->Refresh(m_pFileEntry) != ZipDir::ZD_ERROR_SUCCESS ||
            !m_pZip->ReadAt(static_cast<u64>(m_pFileEntry->nFileDataOffset) + static_cast<u64>(offset), destination, static_cast<u64>(length)))
        {
            return -1;
        }
        return length;
    }

    // Refreshes the entry before reading the offset, the same order ReadData keeps. The object
    // must have both a zip and an entry.
    u32 CCachedFileData::GetFileDataOffset()
    {
        m_pZip->Refresh(m_pFileEntry);
        return m_pFileEntry->nFileDataOffset;
    }

    namespace ArchiveInternal
    {
        // Turns a free slot into an open file with the cursor at the start. The slot's own
        // reference keeps the data alive after the opener's pointer has gone.
        void CZipPseudoFile::Construct(CCachedFileData* fileData)
        {
            m_pFileData = fileData;
            m_nCurSeek = 0;
        }

        // Drops the slot's reference, which makes it free for reuse by OpenFromPacks. Data that
        // someone else still refers to, as through GetOpenedFileDataInZip, stays alive.
        void CZipPseudoFile::Destruct()
        {
            VQ_Assert(m_pFileData, "Destruct was invoked on a nullptr m_pFileData");
            m_pFileData.reset();
        }

        u64 CZipPseudoFile::GetFileSize() const
        {
            return m_pFileData && m_pFileData->GetFileEntry() ? m_pFileData->GetFileEntry()->lSizeUncompressed : 0;
        }

        // Reads from the cursor and moves it by the bytes delivered. A failed read gives 0 and
        // leaves the cursor where it was, so the result alone does not tell an error from the end
        // of the file.
        std::size_t CZipPseudoFile::FRead(void* destination, std::size_t bytesToRead)
        {
            if (!m_pFileData || bytesToRead == 0)
            {
                return 0;
            }
            const u64 size = GetFileSize();
            // The whole position: entries are below 4 GiB, but a seek may go further, and that is past the end.
            const u64 position = m_nCurSeek;
            if (position >= size)
            {
                return 0;
            }
            // Cut to what is left before the cast to signed, so that a huge request cannot become
            // negative. At position 90 of 100, a request for 50 becomes 10.
            s64 count = static_cast<s64>(std::min<u64>(bytesToRead, size - position));
            const s64 read = m_pFileData->ReadData(destination, static_cast<s64>(position), count);
            if (read == -1)
            {
                return 0;
            }
            if (read != count)
            {
                VQ_Warning("Archive", false, "FRead did not read expected number of byte from file, only %zu of %lld bytes read",
                    static_cast<std::size_t>(read), static_cast<long long>(count));
                count = read;
            }
            m_nCurSeek += static_cast<u64>(count);
            return static_cast<std::size_t>(count);
        }

        // Follows the C modes 0, 1 and 2 for start, current position and end. Seeking beyond the
        // end is allowed and makes the next FRead return 0; a refused seek returns -1 and does not
        // move the cursor.
        int CZipPseudoFile::FSeek(u64 offset, int mode)
        {
            if (!m_pFileData)
            {
                return -1;
            }
            u64 base = 0;
            switch (mode)
            {
            case 0:
                break;
            case 1:
                base = m_nCurSeek;
                break;
            case 2:
                base = GetFileSize();
                break;
            default:
                VQ_Assert(false, "Invalid seek option has been supplied to FSeek");
                return -1;
            }
            // The offset carries a signed one: a position before the start is no place to read
            // from, and wrapping it would put the cursor past any end while answering success.
            const s64 signedOffset = static_cast<s64>(offset);
            // The magnitude is taken in unsigned arithmetic because negating the smallest signed
            // value would overflow. In an entry of 100 bytes, -10 from the end passes, since 10 is
            // not above 100, while -10 from position 5 fails.
            if (signedOffset < 0 && u64{ 0 } - static_cast<u64>(signedOffset) > base)
            {
                return -1;
            }
            // Nor is a position beyond the largest one: wrapped round, a run of forward seeks would
            // land back inside the entry and read its bytes again.
            u64 position = 0;
            // Tested for forward offsets only: a backward one is a huge unsigned number whose
            // addition is meant to wrap and would be reported as an overflow.
            if (signedOffset >= 0 && __builtin_add_overflow(base, offset, &position))
            {
                return -1;
            }
            // For a backward seek the unsigned addition wraps round to the wanted place: 100 plus
            // the unsigned form of -10 gives 90.
            m_nCurSeek = base + offset;
            return 0;
        }
    } // namespace ArchiveInternal

    // Puts a list in place for each recording slot, so GetResourceList has something to return
    // from the start, then connects to the compression bus and asks to be told when the system
    // components are active.
    Archive::Archive()
    {
        // Lets a bucket hold four entries on average before the index rehashes, trading somewhat
        // longer chains for fewer buckets.
        m_pathIndex.max_load_factor(4.0f);
        for (IResourceListPtr& list : m_recordedResourceLists)
        {
            list = new CResourceList();
        }
        CompressionBus::Handler::BusConnect();
        // Without a settings registry no activation callback is registered, and construction goes
        // on without it.
        if (SettingsRegistryInterface* registry = VQ::Interface<SettingsRegistryInterface>::Get())
        {
            ComponentApplicationLifecycle::RegisterHandler(*registry, m_componentApplicationLifecycleHandler,
                [this](const SettingsRegistryInterface::NotifyEventArgs&) { OnSystemEntityActivated(); }, "SystemComponentsActivated");
        }
    }

    // Takes the parts down in order: bus first, then packs, open slots and the remaining nested
    // archives. Whatever is still in use by then is reported and detached.
    Archive::~Archive()
    {
        // Disconnected before the rest, so that no compression query arrives over the bus while
        // the pack list is being emptied.
        CompressionBus::Handler::BusDisconnect();
        {
            // Dropping the entries releases their nested archives, which unregister themselves.
            VQStd::vector<PackEntry> packs;
            {
                std::unique_lock<RWSpinLock> lock(m_csZips);
                // Swapped into a local declared outside the lock's scope, so the entries are
                // destroyed after m_csZips is released. The nested archives then unregister
                // themselves without this thread holding that lock.
                packs.swap(m_arrZips);
            }
        }
        u32 forcedClosed = 0;
        {
            std::unique_lock<RWSpinLock> lock(m_csOpenFiles);
            for (auto& file : m_arrOpenFiles)
            {
                if (file->IsOpen())
                {
                    // Handles left open by their users are closed here, as the slots are about to
                    // go. Each one counts towards the warning below.
                    file->Destruct();
                    ++forcedClosed;
                }
            }
            m_arrOpenFiles.clear();
        }
        // The macro reports when its condition is false, so this stays silent at zero forced
        // closes.
        VQ_Warning("Archive", forcedClosed == 0, "%u files were forced to close", forcedClosed);
        {
            std::unique_lock<RWSpinLock> lock(m_archiveMutex);
            VQ_Error("Archive", m_arrArchives.empty(),
                "There are %zu external references to archive objects: they have dangling pointers and will either lead to memory leaks or crashes",
                m_arrArchives.size());
            // Their later release must not reach back into this archive.
            for (INestedArchive* archive : m_arrArchives)
            {
                if (auto* nested = dynamic_cast<NestedArchive*>(archive))
                {
                    nested->ForgetArchive();
                }
            }
            m_arrArchives.clear();
        }
        // Raw data read for disk handles is dropped by FClose, so an entry left here means that a
        // handle passed to FGetCachedFileData was not closed.
        VQ_Assert(m_cachedFileRawDataSet.empty(), "All Archive file cached raw data instances not closed");
    }

    // Empty when there is no direct file IO or when the path does not resolve. Nothing is
    // reported, which leaves the choice of message to the caller.
    VQStd::optional<FixedMaxPath> Archive::Resolve(PathView path) const
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        return fileIO ? fileIO->ResolvePath(path) : VQStd::optional<FixedMaxPath>{};
    }

    // The assert only reports: the empty result still comes back, so callers have to test it.
    VQStd::optional<FixedMaxPath> Archive::ResolveOrAssert(PathView path) const
    {
        VQStd::optional<FixedMaxPath> resolved = Resolve(path);
        VQ_Assert(resolved, "Unable to resolve path for filepath %.*s", static_cast<int>(path.Native().size()), path.Native().data());
        return resolved;
    }

    // Turns the console variable into the enum. Values from 0 up to PakOnly are taken as they are;
    // anything else, such as 7 or -1, logs an error and falls back to the default priority.
    FileSearchPriority Archive::GetPakPriority() const
    {
        const int value = sys_PakPriority;
        if (value >= 0 && value <= static_cast<int>(FileSearchPriority::PakOnly))
        {
            return static_cast<FileSearchPriority>(value);
        }
        VQ_Error("Archive", false, "Lookup of 'sys_PakPriority console variable failed with error %s", "the value is not a search priority");
        return GetDefaultFileSearchPriority();
    }

    // Pseudo handles are the numbers from 1 to the size of m_arrOpenFiles. With three slots, 1, 2
    // and 3 belong to the packs and 4 goes to the file IO. A closed slot keeps its number in this
    // range, so true does not mean the file is open.
    bool Archive::IsPseudoHandle(HandleType fileHandle) const
    {
        std::shared_lock<RWSpinLock> lock(m_csOpenFiles);
        return fileHandle != InvalidHandle && static_cast<u64>(fileHandle) - 1 < m_arrOpenFiles.size();
    }

    // Null means that the handle is not one of ours, which callers use as the sign to go to the
    // file IO. A slot that has been closed is still returned, and its data pointer is then null.
    ArchiveInternal::CZipPseudoFile* Archive::GetPseudoFile(HandleType fileHandle) const
    {
        std::shared_lock<RWSpinLock> lock(m_csOpenFiles);
        if (fileHandle == InvalidHandle || static_cast<u64>(fileHandle) - 1 >= m_arrOpenFiles.size())
        {
            return nullptr;
        }
        return m_arrOpenFiles[fileHandle - 1].get();
    }

    // Finds the entry for a path and, when asked, the zip that owns it. The entry pointer is
    // borrowed, so a caller who keeps it should also take the zip to keep its owner alive.
    ZipDir::FileEntry* Archive::FindPakFileEntry(PathView path, u32& archiveFlags, ZipDir::CachePtr* zip) const
    {
        // Both outputs are reset first, so a failed lookup cannot leave the flags or the zip of an
        // earlier call behind.
        archiveFlags = 0;
        if (zip)
        {
            zip->reset();
        }
        const VQStd::optional<FixedMaxPath> resolved = Resolve(path);
        if (!resolved)
        {
            VQ_Error("Archive", false, "Path %.*s cannot be converted to @alias@ form. It is longer than MaxPathLength %zu",
                static_cast<int>(path.Native().size()), path.Native().data(), MaxPathLength);
            return nullptr;
        }
        std::shared_lock<RWSpinLock> lock(m_csZips);
        // Searched from the back, so when two packs contain the same file the one later in the
        // list wins.
        for (auto pack = m_arrZips.rbegin(); pack != m_arrZips.rend(); ++pack)
        {
            // Packs marked inaccessible are passed over, and so are those bound to a folder the
            // path does not lie under. The comparison goes by whole path parts, so a root of /data
            // does not match /database/a.txt.
            if ((pack->m_pArchive->GetFlags() & INestedArchive::Inaccessible) || !resolved->StartsWithPathParts(pack->m_pathBindRoot))
            {
                continue;
            }
            // The zip knows its files relative to the bind root: /data/tex/a.dds in a pack bound
            // to /data is looked up as tex/a.dds.
            const FixedMaxPath relative = resolved->RelativeToBase(pack->m_pathBindRoot);
            if (ZipDir::FileEntry* entry = pack->m_pZip->FindFile(relative.Native()))
            {
                if (zip)
                {
                    *zip = pack->m_pZip;
                }
                archiveFlags = pack->m_pArchive->GetFlags();
                return entry;
            }
        }
        return nullptr;
    }

    // Wraps the entry found in a new CCachedFileData; no content is read yet. A miss is reported
    // as a file missing from the archives, so this is not the call for a mere existence test,
    // which uses FindPakFileEntry.
    CCachedFileDataPtr Archive::GetFileData(PathView path, u32& archiveFlags, ZipDir::CachePtr* zip)
    {
        ZipDir::CachePtr cache;
        ZipDir::FileEntry* entry = FindPakFileEntry(path, archiveFlags, &cache);
        if (zip)
        {
            *zip = cache;
        }
        if (!entry)
        {
            const FixedMaxPath missing(path);
            Internal::ReportFileMissingFromArchive(missing.c_str());
            return nullptr;
        }
        return CCachedFileDataPtr(new CCachedFileData(cache, archiveFlags, entry, path.Native()));
    }

    ZipDir::FileEntry* Archive::FindPakFileEntry(PathView path) const
    {
        u32 archiveFlags = 0;
        return FindPakFileEntry(path, archiveFlags);
    }

    // Looks in the one zip given, with a path relative to that zip's root. Bind roots and pack
    // order play no part, the flags stay 0, and a miss or a null zip gives null without a report.
    CCachedFileDataPtr Archive::GetFileData(ZipDir::CachePtr zip, PathView path)
    {
        ZipDir::FileEntry* entry = zip ? zip->FindFile(path.Native()) : nullptr;
        return entry ? CCachedFileDataPtr(new CCachedFileData(zip, 0, entry, path.Native())) : nullptr;
    }

    // Opens an already resolved path for reading. The caller's own spelling of the path comes
    // along separately because that is what gets recorded.
    HandleType Archive::OpenFromDisk(const FixedMaxPath& path, OpenMode mode, PathView callerPath)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        // Asset paths name what others put on the disk: opening a pipe for reading would wait for a writer that
        // may never come. Only a regular file is read from the disk; anything else there is as good as absent.
        std::error_code statusError;
        const std::filesystem::file_status status = std::filesystem::status(path.c_str(), statusError);
        // A path that is absent or whose status cannot be read does not stop here: it still goes
        // to the file IO, whose Open decides.
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        {
            return InvalidHandle;
        }
        HandleType handle = InvalidHandle;
        if (!fileIO || !fileIO->Open(path.c_str(), mode, handle))
        {
            return InvalidHandle;
        }
        if (Verbose())
        {
            VQ_Printf("Archive", "<Archive LOG FILE ACCESS> Archive::FOpen() has directly opened requested file %s on for reading", path.c_str());
        }
        RecordFile(handle, callerPath);
        return handle;
    }

    // Opens a pack entry by placing it in a pseudo file slot. Opening reads no content; that
    // happens at the first read.
    HandleType Archive::OpenFromPacks(const FixedMaxPath& path, PathView callerPath)
    {
        u32 archiveFlags = 0;
        CCachedFileDataPtr fileData = GetFileData(path, archiveFlags);
        if (!fileData)
        {
            return InvalidHandle;
        }
        if (Verbose())
        {
            const Path& pakPath = fileData->GetZip()->GetFilePath();
            if (!pakPath.empty())
            {
                VQ_Printf("Archive", "<Archive LOG FILE ACCESS> Archive::FOpen() has opened requested file %s from archive %.*s, disk offset %u",
                    path.c_str(), static_cast<int>(pakPath.Native().size()), pakPath.c_str(), fileData->GetFileEntry()->nFileDataOffset);
            }
            else
            {
                VQ_Printf("Archive", "<Archive LOG FILE ACCESS> Archive::FOpen() has opened requested file %s from an archive file who's path isn't known",
                    path.c_str());
            }
        }
        HandleType handle = InvalidHandle;
        {
            // Held exclusively from the search to the end of the block, otherwise two threads
            // could pick the same free slot.
            std::unique_lock<RWSpinLock> lock(m_csOpenFiles);
            auto freeSlot = std::find_if(m_arrOpenFiles.begin(), m_arrOpenFiles.end(), [](const auto& file) { return !file->IsOpen(); });
            if (freeSlot == m_arrOpenFiles.end())
            {
                if (m_arrOpenFiles.size() == m_arrOpenFiles.capacity())
                {
                    // Capacity grows by half, but by at least one: 0 becomes 1, 1 becomes 2, 4
                    // becomes 6. Growing moves only the owning pointers, so CZipPseudoFile
                    // addresses already given out by GetPseudoFile stay the same.
                    m_arrOpenFiles.reserve(std::max(m_arrOpenFiles.size() + 1, m_arrOpenFiles.size() + m_arrOpenFiles.size() / 2));
                }
                m_arrOpenFiles.push_back(VQStd::make_unique<ArchiveInternal::CZipPseudoFile>());
                freeSlot = std::prev(m_arrOpenFiles.end());
            }
            (*freeSlot)->Construct(fileData.get());
            // Slot 0 gets handle 1, so a handle from a pack is never zero and FOpen can test it as
            // a condition.
            handle = static_cast<HandleType>(std::distance(m_arrOpenFiles.begin(), freeSlot) + 1);
        }
        // Recorded after the slot lock has been released, so the recording does not hold up other
        // opens and reads.
        RecordFile(handle, callerPath);
        return handle;
    }

    // Resolves the path, then either opens it for writing on the disk or searches disk and packs
    // in the configured order. An empty, overlong or unresolvable path gives InvalidHandle.
    HandleType Archive::FOpen(PathView filePath, const char* mode)
    {
        if (filePath.empty() || filePath.Native().size() >= MaxPathLength)
        {
            return InvalidHandle;
        }
        const FileSearchPriority priority = GetPakPriority();
        const OpenMode openMode = GetOpenModeFromStringMode(mode);
        const VQStd::optional<FixedMaxPath> resolved = ResolveOrAssert(filePath);
        if (!resolved)
        {
            return InvalidHandle;
        }

        if (AnyFlag(openMode, WritingModes))
        {
            FileIOBase* fileIO = FileIOBase::GetDirectInstance();
            const FixedMaxPath parent(resolved->ParentPath());
            HandleType handle = InvalidHandle;
            // The parent folder is created before the open, since a file cannot be created in a
            // folder that does not exist. Opens for writing do not go through RecordFile, unlike
            // those for reading.
            if (!fileIO || !fileIO->CreatePath(parent.c_str()) || !fileIO->Open(resolved->c_str(), openMode, handle))
            {
                return InvalidHandle;
            }
            if (Verbose())
            {
                VQ_Printf("Archive", "<Archive LOG FILE ACCESS> Archive::FOpen() has directly opened requested file %s for writing", resolved->c_str());
            }
            return handle;
        }

        switch (priority)
        {
        case FileSearchPriority::FileFirst:
            // A zero handle counts as not found and lets the search go on to the next source.
            if (HandleType handle = OpenFromDisk(*resolved, openMode, filePath))
            {
                return handle;
            }
            return OpenFromPacks(*resolved, filePath);
        case FileSearchPriority::PakFirst:
            if (HandleType handle = OpenFromPacks(*resolved, filePath))
            {
                return handle;
            }
            return OpenFromDisk(*resolved, openMode, filePath);
        case FileSearchPriority::PakOnly:
            return OpenFromPacks(*resolved, filePath);
        }
        return InvalidHandle;
    }

    // Returns the whole content of an open file in memory the archive owns; callers do not free
    // it. For a disk handle it lasts until FClose. On failure the result is null while fileSize
    // may still hold the size claimed, so test the pointer.
    void* Archive::FGetCachedFileData(HandleType fileHandle, std::size_t& fileSize)
    {
        if (ArchiveInternal::CZipPseudoFile* pseudo = GetPseudoFile(fileHandle))
        {
            fileSize = static_cast<std::size_t>(pseudo->GetFileSize());
            void* content = pseudo->GetFileData() ? pseudo->GetFileData()->GetData(true, true) : nullptr;
            // Leaves the cursor at the end, as if the content had been read with FRead. Seek back
            // before reading the same handle again.
            pseudo->SetPosition(fileSize);
            return content;
        }
        {
            // Held only for the lookup and not during the read below, so one slow file does not
            // block requests for others. The price is that two threads may read the same file at
            // once, which the insertion further down settles.
            std::lock_guard<std::mutex> lock(m_cachedFileRawDataMutex);
            if (auto found = m_cachedFileRawDataSet.find(fileHandle); found != m_cachedFileRawDataSet.end())
            {
                fileSize = found->second.m_size;
                return found->second.m_data.get();
            }
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        fileSize = FGetSize(fileHandle);
        CachedRawDataEntry entry;
        // The size is the file IO's answer, the asset processor's when it serves the files: a buffer it claims that
        // cannot be had is a file that cannot be read, where the container would end the program.
        entry.m_data.reset(new (std::nothrow) char[std::max<std::size_t>(fileSize, 1)]());
        if (!entry.m_data)
        {
            char name[MaxPathLength] = "unknown";
            if (fileIO)
            {
                fileIO->GetFilename(fileHandle, name, sizeof(name));
            }
            VQ_Warning("Archive", false, "Failed to read %zu bytes when attempting to read raw filedata for file %s - they cannot be held",
                fileSize, name);
            return nullptr;
        }
        u64 bytesRead = 0;
        // The handle may have been read from before, so the read starts by going back to the
        // beginning. The file position is not restored afterwards.
        if (!fileIO || !fileIO->Seek(fileHandle, 0, SeekType::SeekFromStart) ||
            !fileIO->Read(fileHandle, entry.m_data.get(), fileSize, false, &bytesRead))
        {
            char name[MaxPathLength] = "unknown";
            if (fileIO)
            {
                fileIO->GetFilename(fileHandle, name, sizeof(name));
            }
            VQ_Warning("Archive", false, "Failed to read %zu bytes when attempting to read raw filedata for file %s", fileSize, name);
            return nullptr;
        }
        // A file IO may give fewer bytes than the size it told (a file that shrank since): the bytes read are
        // the file's, the zeros behind them are not.
        fileSize = static_cast<std::size_t>(std::min<u64>(bytesRead, fileSize));
        entry.m_size = fileSize;
        std::lock_guard<std::mutex> lock(m_cachedFileRawDataMutex);
        // On a key already present try_emplace leaves the entry unmoved, so this thread's own
        // buffer is freed on return and the pointer handed out is that of the stored one.
        auto [stored, inserted] = m_cachedFileRawDataSet.try_emplace(fileHandle, std::move(entry));
        if (!inserted)
        {
            // Another thread read the file meanwhile: its buffer wins.
            if (Verbose())
            {
                char name[MaxPathLength] = "unknown";
                if (fileIO)
                {
                    fileIO->GetFilename(fileHandle, name, sizeof(name));
                }
                VQ_Printf("Archive", "Perf Warning: First call to read file \"%s\" made from multiple threads concurrently\n", name);
            }
            VQ_Assert(stored->second.m_size == fileSize, "Cached data size(%zu) does not match filesize(%zu)", stored->second.m_size, fileSize);
            fileSize = stored->second.m_size; // the size of the buffer handed out
        }
        return stored->second.m_data.get();
    }

    // Sends the read to the pseudo file or the file IO. A failure gives 0, the same as the end of
    // the file, and a short read gives the bytes actually read.
    std::size_t Archive::FRead(void* data, std::size_t bytesToRead, HandleType fileHandle)
    {
        if (ArchiveInternal::CZipPseudoFile* pseudo = GetPseudoFile(fileHandle))
        {
            return pseudo->FRead(data, bytesToRead);
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        u64 bytesRead = 0;
        if (!fileIO || !fileIO->Read(fileHandle, data, bytesToRead, false, &bytesRead))
        {
            return 0;
        }
        return static_cast<std::size_t>(bytesRead);
    }

    std::size_t Archive::FWrite(const void* data, std::size_t bytesToWrite, HandleType fileHandle)
    {
        // Files in packs are read-only through this interface, so a write to one of their handles
        // writes nothing and returns 0.
        if (IsPseudoHandle(fileHandle))
        {
            return 0;
        }
        VQ_Assert(fileHandle != InvalidHandle, "Invalid file has been passed to FWrite");
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        u64 written = 0;
        if (!fileIO || !fileIO->Write(fileHandle, data, bytesToWrite, &written))
        {
            return 0;
        }
        return static_cast<std::size_t>(written);
    }

    // For a pack file this is the unpacked size, not the space it takes in the archive. Failure
    // gives 0, just like an empty file.
    std::size_t Archive::FGetSize(HandleType fileHandle)
    {
        if (ArchiveInternal::CZipPseudoFile* pseudo = GetPseudoFile(fileHandle))
        {
            return static_cast<std::size_t>(pseudo->GetFileSize());
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        u64 size = 0;
        if (!fileIO || !fileIO->Size(fileHandle, size))
        {
            return 0;
        }
        return static_cast<std::size_t>(size);
    }

    // Finds a size without opening the file, trying disk and packs in the order of the search
    // priority. A file found nowhere gives 0, so the result cannot tell a missing file from an
    // empty one.
    std::size_t Archive::FGetSize(PathView filePath, bool allowFileSystem)
    {
        const VQStd::optional<FixedMaxPath> resolved = ResolveOrAssert(filePath);
        if (!resolved)
        {
            return 0;
        }
        const FileSearchPriority priority = GetPakPriority();
        if (priority == FileSearchPriority::FileFirst)
        {
            const u64 onDisk = GetFileSizeOnDisk(*resolved);
            // The all-ones value stands for a file that could not be sized. A real size of 0 is
            // accepted here, so an empty file on the disk still hides a larger one in a pack.
            if (onDisk != static_cast<u64>(-1))
            {
                return static_cast<std::size_t>(onDisk);
            }
        }
        u32 archiveFlags = 0;
        if (ZipDir::FileEntry* entry = FindPakFileEntry(*resolved, archiveFlags))
        {
            return entry->lSizeUncompressed;
        }
        // After a miss in the packs the disk is asked if the caller allows it or if the priority
        // is PakFirst, which includes the disk as its second source.
        if (!allowFileSystem && priority != FileSearchPriority::PakFirst)
        {
            return 0;
        }
        const u64 onDisk = GetFileSizeOnDisk(*resolved);
        return onDisk == static_cast<u64>(-1) ? 0 : static_cast<std::size_t>(onDisk);
    }

    bool Archive::IsInPak(HandleType fileHandle) const
    {
        return IsPseudoHandle(fileHandle);
    }

    // Zero means success. Failures differ by source, -1 from a pseudo file and 1 from the file IO,
    // so compare with zero and not with a particular value.
    int Archive::FSeek(HandleType fileHandle, u64 seek, int mode)
    {
        if (IsPseudoHandle(fileHandle))
        {
            return GetPseudoFile(fileHandle)->FSeek(seek, mode);
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        // Backward offsets arrive as large unsigned numbers; the cast gives them their sign back
        // before the file IO sees them.
        return fileIO && fileIO->Seek(fileHandle, static_cast<s64>(seek), GetSeekTypeFromFSeekMode(mode)) ? 0 : 1;
    }

    u64 Archive::FTell(HandleType fileHandle)
    {
        if (ArchiveInternal::CZipPseudoFile* pseudo = GetPseudoFile(fileHandle))
        {
            return pseudo->FTell();
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        u64 position = 0;
        if (!fileIO || !fileIO->Tell(fileHandle, position))
        {
            return 0;
        }
        return position;
    }

    // Closes either kind of handle and returns 0 for a pack file that was open. For a disk file
    // the result is the file IO's own code.
    int Archive::FClose(HandleType fileHandle)
    {
        {
            std::lock_guard<std::mutex> lock(m_cachedFileRawDataMutex);
            // The cached content goes before the handle is closed. Once closed, its number may be
            // given to another file, which would then be served the old bytes from the cache.
            m_cachedFileRawDataSet.erase(fileHandle);
        }
        std::unique_lock<RWSpinLock> lock(m_csOpenFiles);
        if (fileHandle != InvalidHandle && static_cast<u64>(fileHandle) - 1 < m_arrOpenFiles.size())
        {
            // A slot already free was closed before: this close closes nothing, and its caller must not be told otherwise.
            const bool open = m_arrOpenFiles[fileHandle - 1]->IsOpen();
            m_arrOpenFiles[fileHandle - 1]->Destruct();
            return open ? 0 : 1;
        }
        // The slot lock is not needed for a disk handle; releasing it first keeps a slow close
        // from blocking users of pack files.
        lock.unlock();
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        return fileIO ? static_cast<int>(fileIO->Close(fileHandle).GetResultCode()) : 1;
    }

    int Archive::FEof(HandleType fileHandle)
    {
        if (IsPseudoHandle(fileHandle))
        {
            return GetPseudoFile(fileHandle)->FEof() ? 1 : 0;
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        return fileIO && fileIO->Eof(fileHandle) ? 1 : 0;
    }

    int Archive::FFlush(HandleType fileHandle)
    {
        if (IsPseudoHandle(fileHandle))
        {
            return 0;
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        return fileIO && fileIO->Flush(fileHandle) ? 0 : 1;
    }

    // For a pack file this is the time kept in its zip entry, not that of the archive on the disk.
    // A closed slot gives 0.
    u64 Archive::GetModificationTime(HandleType fileHandle)
    {
        if (IsPseudoHandle(fileHandle))
        {
            CCachedFileData* data = GetPseudoFile(fileHandle)->GetFileData();
            return data ? data->GetFileEntry()->GetModificationTime() : 0;
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        return fileIO ? fileIO->ModificationTime(fileHandle) : 0;
    }

    // Answers without opening anything or reporting a miss. With eFileLocation_Any the priority
    // decides which source is asked first, and the second is asked only if the first does not have
    // the file.
    bool Archive::IsFileExist(PathView filePath, FileSearchLocation searchLocation)
    {
        const FileSearchPriority priority = GetPakPriority();
        const VQStd::optional<FixedMaxPath> resolved = ResolveOrAssert(filePath);
        if (!resolved)
        {
            return false;
        }
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        u32 archiveFlags = 0;
        // The two lookups are lambdas so that only those the chosen case needs are run.
        const auto inPak = [&]() { return FindPakFileEntry(*resolved, archiveFlags) != nullptr; };
        const auto onDisk = [&]() { return fileIO && fileIO->Exists(resolved->c_str()); };
        switch (searchLocation)
        {
        case eFileLocation_InPak:
            return inPak();
        case eFileLocation_OnDisk:
            // Under PakOnly a file on the disk counts as absent, in line with FOpen, which would
            // not open it for reading.
            return priority != FileSearchPriority::PakOnly && onDisk();
        case eFileLocation_Any:
            switch (priority)
            {
            case FileSearchPriority::PakOnly:
                return inPak();
            case FileSearchPriority::PakFirst:
                return inPak() || onDisk();
            case FileSearchPriority::FileFirst:
                return onDisk() || inPak();
            }
            VQ_Assert(false, "PakPriority %d doesn't match a value in the FileSearchPriority enum", static_cast<int>(priority));
            return false;
        }
        VQ_Assert(false, "File Search Location %d didn't match either eFileLocation_Any, eFileLocation_InPak, or eFileLocation_OnDisk",
            static_cast<int>(searchLocation));
        return false;
    }

    // Asks the disk only: a folder that exists just inside a pack gives false.
    bool Archive::IsFolder(PathView path)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        const FixedMaxPath folder(path);
        return fileIO && fileIO->IsDirectory(folder.c_str());
    }

    // Returns all bits set when there is no file IO or the size cannot be had, which keeps failure
    // apart from an empty file's 0.
    u64 Archive::GetFileSizeOnDisk(PathView filename)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        const FixedMaxPath path(filename);
        u64 size = 0;
        if (!fileIO || !fileIO->Size(path.c_str(), size))
        {
            return static_cast<u64>(-1);
        }
        return size;
    }

    bool Archive::RemoveFile(PathView filePath)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        const FixedMaxPath path(filePath);
        return fileIO && fileIO->Remove(path.c_str());
    }

    // Returns false if the path is not a folder on the disk. True says that the folder was there
    // and its removal was requested; the outcome of DestroyPath is not part of the answer.
    bool Archive::RemoveDir(PathView folderPath)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        const FixedMaxPath path(folderPath);
        if (!fileIO || !fileIO->IsDirectory(path.c_str()))
        {
            return false;
        }
        fileIO->DestroyPath(path.c_str());
        return true;
    }

    // A leading slash or backslash makes a path absolute, and so does a colon second with a
    // separator third. So /a and C:/a are absolute, while C:a, C: and @products@/a are not.
    bool Archive::IsAbsPath(PathView path)
    {
        const VQStd::string_view text = path.Native();
        const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
        return (!text.empty() && isSeparator(text[0])) || (text.size() > 2 && text[1] == ':' && isSeparator(text[2]));
    }

    // Gives the position of the entry's data within its pack file, or 0 if no pack has the file. A
    // file that exists only on the disk therefore also gives 0.
    u64 Archive::GetFileOffsetOnMedia(PathView filePath) const
    {
        const VQStd::optional<FixedMaxPath> resolved = ResolveOrAssert(filePath);
        if (!resolved)
        {
            return 0;
        }
        u32 archiveFlags = 0;
        ZipDir::CachePtr zip;
        ZipDir::FileEntry* entry = FindPakFileEntry(*resolved, archiveFlags, &zip);
        if (!entry)
        {
            return 0;
        }
        // As in GetFileDataOffset, the entry is refreshed before its offset is read. The local zip
        // pointer keeps the entry's owner alive for both steps.
        zip->Refresh(entry);
        return entry->nFileDataOffset;
    }

    // Allocates with an alignment of 1, so callers cannot count on more. Release the block with
    // PoolFree, which goes to the same allocator.
    void* Archive::PoolMalloc(std::size_t size)
    {
        return AllocatorInstance<SystemAllocator>::Get().allocate(size, 1);
    }

    void Archive::PoolFree(void* p)
    {
        if (p)
        {
            // The caller supplies no size, so zeros are passed for size and alignment and the
            // allocator has to work from the pointer alone.
            AllocatorInstance<SystemAllocator>::Get().deallocate(p, 0, 0);
        }
    }

    int Archive::RawCompress(const void* pUncompressed, u64* pDestSize, void* pCompressed, u64 nSrcSize, int nLevel)
    {
        return ZipDir::ZipRawCompress(pUncompressed, pDestSize, pCompressed, nSrcSize, nLevel);
    }

    // The answer depends only on whether the path resolves: a file in a pack and even one that
    // does not exist are both reported as disk.
    EStreamSourceMediaType Archive::GetFileMediaType(PathView filePath) const
    {
        return ResolveOrAssert(filePath) ? eStreamSourceTypeDisk : eStreamSourceTypeUnknown;
    }

    // The first call sets both the root and the current folder, later calls only the current one.
    // After english and then french, the root is english/ and the folder french/.
    void Archive::SetLocalizationFolder(VQStd::string_view sLocalizationFolder)
    {
        const auto withSlash = [sLocalizationFolder]()
        {
            // Cut to 127 characters so that the slash added next still fits into the 128 of the
            // fixed string.
            VQStd::fixed_string<128> folder(sLocalizationFolder.substr(0, 127));
            folder += '/';
            return folder;
        };
        if (!m_sLocalizationFolder.empty())
        {
            m_sLocalizationFolder = withSlash();
            return;
        }
        m_sLocalizationRoot = withSlash();
        m_sLocalizationFolder = m_sLocalizationRoot;
    }

    // The names are printed only at a trace level above 2, but the call stack is printed at any
    // level. A null mode is shown as empty text.
    void Archive::LogFileAccessCallStack(VQStd::string_view name, VQStd::string_view nameFull, const char* mode)
    {
        if (Debug::ITrace::Instance().GetTraceLogLevel() > 2)
        {
            VQ_Printf("Archive", "LogFileAccessCallStack() - name=%.*s; nameFull=%.*s; mode=%s\n", static_cast<int>(name.size()), name.data(),
                static_cast<int>(nameFull.size()), nameFull.data(), mode ? mode : "");
        }
        Debug::ITrace::Instance().PrintCallstack("Archive", 32);
    }

    int Archive::RawUncompress(void* destination, u64* destinationSize, const void* source, u64 sourceSize)
    {
        return ZipDir::ZipRawUncompress(destination, destinationSize, source, sourceSize);
    }

    // Tells a streaming reader where a file's bytes lie in its pack, so that it can read and
    // unpack them itself. When nothing is found, found stays false and info is left as it was.
    void Archive::FindCompressionInfo(bool& found, CompressionInfo& info, PathView filePath)
    {
        // The flag comes in from the caller: if it is already set, the answer in info is kept and
        // not overwritten.
        if (found)
        {
            return;
        }
        const VQStd::optional<FixedMaxPath> resolved = Resolve(filePath);
        if (!resolved)
        {
            VQ_Assert(false, "Unable to resolve path for file path %.*s", static_cast<int>(filePath.Native().size()), filePath.Native().data());
            return;
        }
        // Comes before the lookup, so a request is recorded even when no pack contains the file.
        CheckFileAccess(*resolved);
        u32 archiveFlags = 0;
        ZipDir::CachePtr zip;
        CCachedFileDataPtr fileData = GetFileData(*resolved, archiveFlags, &zip);
        if (!fileData || !zip || !fileData->GetFileEntry()->IsInitialized())
        {
            return;
        }
        const ZipDir::FileEntry* entry = fileData->GetFileEntry();
        found = true;
        info.m_archiveFilename = PathView(zip->GetFilePath());
        // Read through GetFileDataOffset and not from the entry directly, because that call
        // refreshes the entry first.
        info.m_offset = fileData->GetFileDataOffset();
        info.m_compressedSize = entry->lSizeCompressed;
        info.m_uncompressedSize = entry->lSizeUncompressed;
        // Both stored methods count as uncompressed, so the reader can take their bytes without
        // running the decompressor.
        info.m_isCompressed = entry->nMethod != ZipFile::METHOD_STORE && entry->nMethod != ZipFile::METHOD_STORE_AND_STREAMCIPHER_KEYTABLE;
        info.m_isSharedPak = true;
        if (const FileSearchPriority priority = GetPakPriority(); static_cast<int>(priority) < 3)
        {
            info.m_searchPriority = static_cast<u8>(priority);
        }
        // Captures nothing, so it can still be called when this archive and the entry are gone.
        info.m_decompressor = [](const CompressionInfo&, const void* compressed, u64 compressedSize, void* uncompressed, u64 uncompressedSize)
        {
            u64 produced = uncompressedSize;
            bool streamEnded = false;
            // A zero result alone is not enough. For an entry of 1000 bytes, a stream that ends
            // after 900 fails on the size, and one that fills the 1000 without reaching its end
            // fails on streamEnded.
            return ZipDir::ZipRawUncompress(uncompressed, &produced, compressed, compressedSize, &streamEnded) == 0 && streamEnded &&
                produced == uncompressedSize;
        };
    }

    // Gives the path of the pack an open file comes from; a disk handle or a closed slot gives an
    // empty path.
    PathView Archive::GetFileArchivePath(HandleType fileHandle)
    {
        if (IsPseudoHandle(fileHandle))
        {
            if (CCachedFileData* data = GetPseudoFile(fileHandle)->GetFileData())
            {
                return data->GetZip()->GetFilePath();
            }
        }
        return PathView(VQStd::string_view{}, '/');
    }

    // The pointer returned holds a reference of its own, so the data outlives an FClose of the
    // handle. It is null for disk handles and closed slots.
    CCachedFileDataPtr Archive::GetOpenedFileDataInZip(HandleType fileHandle)
    {
        ArchiveInternal::CZipPseudoFile* pseudo = GetPseudoFile(fileHandle);
        return pseudo ? CCachedFileDataPtr(pseudo->GetFileData()) : nullptr;
    }

    void Archive::RecordFileOpen(ERecordFileOpenList recordFileOpenList)
    {
        m_eRecordFileOpenList = recordFileOpenList;
        VQ_Assert(recordFileOpenList <= RecordList2, "File Record %d option is not supported", static_cast<int>(recordFileOpenList));
    }

    // RecordList1 maps to index 0, and RecordOff has no list. The lock covers only the fetching of
    // the pointer; the caller receives no reference, so the list lasts only as long as someone
    // else holds one.
    IResourceList* Archive::GetResourceList(ERecordFileOpenList recordFileOpenList)
    {
        if (recordFileOpenList >= RecordList1 && recordFileOpenList <= RecordList3)
        {
            std::lock_guard<std::mutex> lock(m_recordedResourceListsMutex);
            return m_recordedResourceLists[recordFileOpenList - 1].get();
        }
        VQ_Assert(false, "File record option %d", static_cast<int>(recordFileOpenList));
        return nullptr;
    }

    // Replaces one list and takes a reference to the new one. A null list is accepted and makes
    // CheckFileAccess skip the recording for that slot.
    void Archive::SetResourceList(ERecordFileOpenList recordFileOpenList, IResourceList* resourceList)
    {
        if (recordFileOpenList >= RecordList1 && recordFileOpenList <= RecordList3)
        {
            // The list replaced goes once the last recording into it, on another thread, is over.
            IResourceListPtr replaced = resourceList;
            // Declared after the replaced pointer and so destroyed before it: the old list is
            // released once the mutex is free again.
            std::lock_guard<std::mutex> lock(m_recordedResourceListsMutex);
            m_recordedResourceLists[recordFileOpenList - 1].swap(replaced);
            return;
        }
        VQ_Assert(false, "File record option %d is not supported by SetResourceList", static_cast<int>(recordFileOpenList));
    }

    // Keeps a bare pointer without owning the sink, so a sink has to be unregistered before it is
    // destroyed. Null and repeated registrations are reported and ignored.
    void Archive::RegisterFileAccessSink(IArchiveFileAccessSink* sink)
    {
        if (!sink)
        {
            VQ_Assert(false, "cannot register nullptr sink");
            return;
        }
        if (std::find(m_fileAccessSinks.begin(), m_fileAccessSinks.end(), sink) != m_fileAccessSinks.end())
        {
            VQ_Assert(false, "ArchiveFileAccessSink has already been registered");
            return;
        }
        m_fileAccessSinks.push_back(sink);
    }

    void Archive::UnregisterFileAccessSink(IArchiveFileAccessSink* sink)
    {
        if (!sink)
        {
            VQ_Assert(false, "cannot unregister nullptr sink");
            return;
        }
        // A sink that was not registered is passed over silently, so unregistering twice does no
        // harm.
        if (auto found = std::find(m_fileAccessSinks.begin(), m_fileAccessSinks.end(), sink); found != m_fileAccessSinks.end())
        {
            m_fileAccessSinks.erase(found);
        }
    }

    // Works on the main thread only and returns the previous setting, so a caller can restore it
    // later. From another thread nothing changes and the result is false, which looks the same as
    // a previous setting of false.
    bool Archive::DisableRuntimeFileAccess(bool disabled, std::thread::id threadId)
    {
        if (threadId != m_mainThreadId)
        {
            return false;
        }
        return std::exchange(m_disableRuntimeFileAccess, disabled);
    }

    // Adds a path to the active resource list if it resolves to somewhere under @products@. With
    // recording off it returns before any path work, which keeps ordinary use cheap.
    void Archive::CheckFileAccess(PathView path)
    {
        // Loaded once, so the range check and the index below work with the same value even if
        // RecordFileOpen changes it meanwhile.
        const ERecordFileOpenList recording = m_eRecordFileOpenList.load();
        if (recording == RecordOff)
        {
            return;
        }
        FileIOBase* fileIO = FileIOBase::GetInstance();
        const char* products = fileIO ? fileIO->GetAlias("@products@") : nullptr;
        const VQStd::optional<FixedMaxPath> resolved = fileIO ? fileIO->ResolvePath(path) : VQStd::optional<FixedMaxPath>{};
        // Without the alias or a resolved path there is no telling whether the file is a product,
        // so nothing is recorded.
        if (!products || !resolved)
        {
            return;
        }
        if (resolved->StartsWithPathParts(PathView(products)))
        {
            // A reference of its own keeps the list alive while it records, should the main thread replace it meanwhile.
            IResourceListPtr list;
            if (recording >= RecordList1 && recording <= RecordList3)
            {
                std::lock_guard<std::mutex> lock(m_recordedResourceListsMutex);
                list = m_recordedResourceLists[recording - 1];
            }
            else
            {
                VQ_Assert(false, "File record option %d", static_cast<int>(recording));
            }
            if (list)
            {
                // The path goes in as the caller gave it; the resolved form serves only for the
                // folder test. The mutex has been released by now, so the list's Add runs outside
                // it.
                list->Add(path.Native());
            }
        }
    }
} // namespace VQ::IO
