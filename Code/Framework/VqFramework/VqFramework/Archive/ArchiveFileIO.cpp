/*
 * Serves file requests from an archive or from the direct file IO, choosing by whether m_archive
 * is set at the moment of the call. Open records a new handle with its path in m_trackedFiles,
 * Close takes it out again, and GetFilename and the destructor work from that table. Copy is built
 * on the class's own Open, Size, Read, Write and Close, and fills a replacement file that is
 * committed only once whole. m_operationGuard covers the table and the copy buffer, not the
 * backend calls in general.
 */
#include <VqFramework/Archive/ArchiveFileIO.h>

#include <VqFramework/Archive/ArchiveFindData.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/WholeFile.h>

#include <cstring>

namespace VQ::IO
{
    namespace
    {
        // Looked up again for each use, so a direct instance installed or removed later is taken
        // into account. It can be null, so code that calls through it tests it first.
        FileIOBase* Direct()
        {
            return FileIOBase::GetDirectInstance();
        }
    } // namespace

    // The archive pointer is kept but not owned. The copy buffer gets its full 16 KiB now, so the
    // chunk loop in Copy allocates nothing for it.
    ArchiveFileIO::ArchiveFileIO(IArchive* archive)
        : m_copyBuffer(CopyBufferSize)
        , m_archive(archive)
    {
    }

    // Closes the handles that callers left open. An archive that is still set must be alive at
    // this point, because Close calls into it.
    ArchiveFileIO::~ArchiveFileIO()
    {
        VQStd::unordered_map<HandleType, VQStd::string> stillOpen;
        {
            std::lock_guard<std::recursive_mutex> lock(m_operationGuard);
            // Close erases from m_trackedFiles, which would invalidate the loop's iterator if the
            // loop ran over that map. Swapping the entries into a local leaves the member empty,
            // so those erases find nothing and the walk stays valid.
            stillOpen.swap(m_trackedFiles);
        }
        for (const auto& [handle, path] : stillOpen)
        {
            VQ_Warning("File IO", false, "File handle still open while ArchiveFileIO being closed: %s", path.c_str());
            Close(handle);
        }
    }

    // Opens through the chosen backend first and records the handle afterwards, so a failed open
    // leaves no entry in the table.
    Result ArchiveFileIO::Open(const char* filePath, OpenMode mode, HandleType& fileHandle)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            if (!direct || !direct->Open(filePath, mode, fileHandle))
            {
                return ResultCode::Error;
            }
        }
        else
        {
            fileHandle = m_archive->FOpen(filePath, GetStringModeFromOpenMode(mode));
            if (fileHandle == InvalidHandle)
            {
                return ResultCode::Error;
            }
        }
        char resolved[MaxPathLength];
        // The resolved path is stored so that Copy can compare real locations through GetFilename.
        // If resolving fails, the path is stored as the caller gave it.
        const char* trackedPath = ResolvePath(filePath, resolved, sizeof(resolved)) ? resolved : filePath;
        std::lock_guard<std::recursive_mutex> lock(m_operationGuard);
        m_trackedFiles[fileHandle] = trackedPath;
        return ResultCode::Success;
    }

    // The entry leaves the table only after the backend has closed the handle. When closing fails,
    // the handle stays tracked and GetFilename still knows it.
    Result ArchiveFileIO::Close(HandleType fileHandle)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            if (!direct || !direct->Close(fileHandle))
            {
                return ResultCode::Error;
            }
        }
        else if (m_archive->FClose(fileHandle) != 0)
        {
            return ResultCode::Error;
        }
        std::lock_guard<std::recursive_mutex> lock(m_operationGuard);
        m_trackedFiles.erase(fileHandle);
        return ResultCode::Success;
    }

    Result ArchiveFileIO::Tell(HandleType fileHandle, u64& offset)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->Tell(fileHandle, offset) : ResultCode::Error;
        }
        offset = m_archive->FTell(fileHandle);
        return ResultCode::Success;
    }

    Result ArchiveFileIO::Seek(HandleType fileHandle, s64 offset, SeekType type)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->Seek(fileHandle, offset, type) : ResultCode::Error;
        }
        // The offset is passed as u64, so a negative one arrives as its two's complement pattern:
        // -16 becomes 2^64 - 16, which turns back into -16 when cast to s64. A result of 0 means
        // success, as with fseek.
        return m_archive->FSeek(fileHandle, static_cast<u64>(offset), GetFSeekModeFromSeekType(type)) == 0 ? ResultCode::Success : ResultCode::Error;
    }

    Result ArchiveFileIO::Read(HandleType fileHandle, void* buffer, u64 size, bool failOnFewerThanSizeBytesRead, u64* bytesRead)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->Read(fileHandle, buffer, size, failOnFewerThanSizeBytesRead, bytesRead) : ResultCode::Error;
        }
        const u64 count = m_archive->FRead(buffer, static_cast<std::size_t>(size), fileHandle);
        // Set before the failure test below, so a caller learns how much arrived even when the
        // call returns an error.
        if (bytesRead)
        {
            *bytesRead = count;
        }
        // The flag decides what counts as failure. If 40 of 100 bytes arrive, the call succeeds
        // without the flag and fails with it; if none arrive, it fails either way.
        if ((failOnFewerThanSizeBytesRead && count != size) || (!failOnFewerThanSizeBytesRead && count == 0))
        {
            return ResultCode::Error;
        }
        return ResultCode::Success;
    }

    Result ArchiveFileIO::Write(HandleType fileHandle, const void* buffer, u64 size, u64* bytesWritten)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->Write(fileHandle, buffer, size, bytesWritten) : ResultCode::Error;
        }
        const u64 count = m_archive->FWrite(buffer, static_cast<std::size_t>(size), fileHandle);
        if (bytesWritten)
        {
            *bytesWritten = count;
        }
        // A short write is an error, though bytesWritten already holds the partial count: with 60
        // of 100 bytes written the caller sees 60 and Error.
        return count == size ? ResultCode::Success : ResultCode::Error;
    }

    Result ArchiveFileIO::Flush(HandleType fileHandle)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->Flush(fileHandle) : ResultCode::Error;
        }
        return m_archive->FFlush(fileHandle) == 0 ? ResultCode::Success : ResultCode::Error;
    }

    bool ArchiveFileIO::Eof(HandleType fileHandle)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct && direct->Eof(fileHandle);
        }
        return m_archive->FEof(fileHandle) != 0;
    }

    u64 ArchiveFileIO::ModificationTime(HandleType fileHandle)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->ModificationTime(fileHandle) : 0;
        }
        return m_archive->GetModificationTime(fileHandle);
    }

    // Opens the file just to ask by handle, so the time belongs to whichever file, on disk or in a
    // pack, the open picks. A file that cannot be opened gives 0.
    u64 ArchiveFileIO::ModificationTime(const char* filePath)
    {
        HandleType handle = InvalidHandle;
        if (!Open(filePath, OpenMode::Read | OpenMode::Binary, handle))
        {
            return 0;
        }
        const u64 time = ModificationTime(handle);
        Close(handle);
        return time;
    }

    Result ArchiveFileIO::Size(const char* filePath, u64& size)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->Size(filePath, size) : ResultCode::Error;
        }
        size = m_archive->FGetSize(filePath, true);
        // A size of 0 may mean an empty file or none at all. The existence check settles it: an
        // empty file yields Success with size 0, a missing one Error.
        if (size != 0 || m_archive->IsFileExist(filePath, eFileLocation_Any))
        {
            return ResultCode::Success;
        }
        return ResultCode::Error;
    }

    Result ArchiveFileIO::Size(HandleType fileHandle, u64& size)
    {
        FileIOBase* direct = Direct();
        if (!m_archive)
        {
            return direct ? direct->Size(fileHandle, size) : ResultCode::Error;
        }
        size = m_archive->FGetSize(fileHandle);
        // A nonzero size or a pack handle is final, so an empty pack entry gives Success with 0.
        // For a handle outside the packs, a 0 is put to the direct file IO, whose answer is
        // returned instead.
        if (size != 0 || m_archive->IsInPak(fileHandle))
        {
            return ResultCode::Success;
        }
        return direct ? direct->Size(fileHandle, size) : ResultCode::Error;
    }

    bool ArchiveFileIO::Exists(const char* filePath)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct && direct->Exists(filePath);
        }
        return m_archive->IsFileExist(filePath, eFileLocation_Any);
    }

    bool ArchiveFileIO::IsDirectory(const char* filePath)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct && direct->IsDirectory(filePath);
        }
        return m_archive->IsFolder(filePath);
    }

    // A pack entry counts as read-only. IsInPak works on a handle, so the file is opened for the
    // question and closed again; if it cannot be opened the answer is false. A file opened from
    // outside the packs falls through to the direct file IO.
    bool ArchiveFileIO::IsReadOnly(const char* filePath)
    {
        FileIOBase* direct = Direct();
        if (m_archive)
        {
            HandleType handle = InvalidHandle;
            if (!Open(filePath, OpenMode::Read | OpenMode::Binary, handle))
            {
                return false;
            }
            const bool inPak = m_archive->IsInPak(handle);
            Close(handle);
            if (inPak)
            {
                return true;
            }
        }
        return direct && direct->IsReadOnly(filePath);
    }

    Result ArchiveFileIO::CreatePath(const char* filePath)
    {
        FileIOBase* direct = Direct();
        return direct ? direct->CreatePath(filePath) : ResultCode::Error;
    }

    Result ArchiveFileIO::DestroyPath(const char* filePath)
    {
        FileIOBase* direct = Direct();
        return direct ? direct->DestroyPath(filePath) : ResultCode::Error;
    }

    Result ArchiveFileIO::Remove(const char* filePath)
    {
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->Remove(filePath) : ResultCode::Error;
        }
        return m_archive->RemoveFile(filePath) ? ResultCode::Success : ResultCode::Error;
    }

    // Unlike Remove, this does not ask the archive, so the archive's search rules have no say in
    // which file is renamed.
    Result ArchiveFileIO::Rename(const char* originalFilePath, const char* newFilePath)
    {
        FileIOBase* direct = Direct();
        return direct ? direct->Rename(originalFilePath, newFilePath) : ResultCode::Error;
    }

    // The order of steps matters: open the source, rule out a copy onto itself, create the folder,
    // open the replacement file, move the bytes, close both, commit. Once the source is open, each
    // early return has to close it, or the handle would stay open until the destructor.
    Result ArchiveFileIO::Copy(const char* sourceFilePath, const char* destinationFilePath)
    {
        HandleType source = InvalidHandle;
        if (!Open(sourceFilePath, OpenMode::Read | OpenMode::Binary, source))
        {
            return ResultCode::Error;
        }
        // Opening the destination empties it: a source read from that very disk file would be lost. A pack
        // entry copied out to the disk path it stands for is no such case.
        if (!m_archive || !m_archive->IsInPak(source))
        {
            char sourcePath[MaxPathLength];
            char destinationPath[MaxPathLength];
            // Both sides are compared in resolved form: GetFilename returns the path Open stored
            // for the source, and the destination is resolved here, so an aliased and a plain
            // spelling of one file can be recognised as the same.
            if (GetFilename(source, sourcePath, sizeof(sourcePath)) && ResolvePath(destinationFilePath, destinationPath, sizeof(destinationPath)) &&
                IsSameFile(sourcePath, destinationPath))
            {
                VQ_Error("FileIO", false, "Cannot copy %s onto %s: they are the same file", sourcePath, destinationPath);
                Close(source);
                return ResultCode::Error;
            }
        }
        // The folder has to exist before a file can be opened in it. The result of CreatePath is
        // not looked at; the Open below decides.
        const FixedMaxPath destinationFolder(PathView(destinationFilePath).ParentPath());
        CreatePath(destinationFolder.c_str());
        // Copied beside the destination and put in its place once whole, so a copy cut short keeps the file there.
        // What is replaced is the disk file: a pack entry of the same name is no file to refuse or rename over.
        Utils::FileReplacement replacement(Direct(), destinationFilePath);
        HandleType destination = InvalidHandle;
        if (replacement.Refused() || !Open(replacement.WritePath(), OpenMode::Write | OpenMode::Binary, destination))
        {
            Close(source);
            return ResultCode::Error;
        }
        // The size of what was opened: by its path, the destination just created on disk could be found first.
        u64 remaining = 0;
        // When the size cannot be had, failed keeps both the loop and the commit from running. An
        // empty source gives remaining 0, skips the loop and still commits an empty file.
        bool failed = !Size(source, remaining);
        {
            // Held across the whole loop, since a second Copy running between a read and its write
            // would overwrite the shared chunk. Open, Close and GetFilename on other threads wait
            // for the table meanwhile.
            std::lock_guard<std::recursive_mutex> lock(m_operationGuard);
            while (!failed && remaining > 0)
            {
                // A file of 40000 bytes goes in chunks of 16384, 16384 and 7232.
                const u64 chunk = std::min<u64>(remaining, CopyBufferSize);
                u64 written = 0;
                // Read must fill the whole chunk, otherwise old bytes left in the buffer would be
                // written out as file content. A write that reports success with no bytes is a
                // failure too, because remaining would not shrink.
                if (!Read(source, m_copyBuffer.data(), chunk, true) || !Write(destination, m_copyBuffer.data(), chunk, &written) || written == 0)
                {
                    failed = true;
                    break;
                }
                remaining -= written;
            }
        }
        Close(source);
        // Close stands on the left so that it runs even after a failure; with the operands
        // swapped, || would skip it and leave the handle open. A failing Close also blocks the
        // commit, as buffered bytes can be lost at that point.
        failed = !Close(destination) || failed;
        // Commit is last in the && chain, so it runs only when all bytes were written and the
        // destination has closed without error.
        return !failed && remaining == 0 && replacement.Commit() ? ResultCode::Success : ResultCode::Error;
    }

    // With an archive, Success does not mean that something was found: no match, an empty folder
    // path and a stop asked for by the callback all return it.
    Result ArchiveFileIO::FindFiles(const char* filePath, const char* filter, FindFilesCallbackType callback)
    {
        if (!filePath)
        {
            return ResultCode::Error;
        }
        if (!m_archive)
        {
            FileIOBase* direct = Direct();
            return direct ? direct->FindFiles(filePath, filter, std::move(callback)) : ResultCode::Error;
        }
        const FixedMaxPath folder(filePath);
        if (folder.empty())
        {
            return ResultCode::Success;
        }
        const FixedMaxPath pattern = folder / (filter ? filter : "");
        // The whole result set is collected here and the iterator owns it. A callback may set another archive,
        // destroy the archive, or destroy this file IO (a shutdown from inside a find): past this point the walk
        // touches neither, stepping and finally dropping the iterator itself and converting through the direct
        // file IO, which is all the archive's FindNext/FindClose and the own ConvertToAlias would do.
        ArchiveFileIterator iterator = m_archive->FindFirst(pattern, eFileLocation_InPak);
        // The ++ returns a new iterator and leaves the old one unchanged, so the assignment is
        // what moves the loop on. After the last entry an empty iterator arrives, which ends the
        // loop and lets go of the result set.
        for (; iterator; iterator = ++iterator)
        {
            FixedMaxPath foundPath = folder / VQStd::string_view(iterator.m_filename);
            FileIOBase* direct = Direct();
            // An entry whose path cannot be converted is skipped without reaching the callback and
            // does not end the search. Only a false from the callback does.
            if (direct && direct->ConvertToAlias(foundPath, foundPath) && !callback(foundPath.c_str()))
            {
                break;
            }
        }
        return ResultCode::Success;
    }

    void ArchiveFileIO::SetAlias(const char* alias, const char* path)
    {
        if (FileIOBase* direct = Direct())
        {
            direct->SetAlias(alias, path);
        }
    }

    void ArchiveFileIO::ClearAlias(const char* alias)
    {
        if (FileIOBase* direct = Direct())
        {
            direct->ClearAlias(alias);
        }
    }

    const char* ArchiveFileIO::GetAlias(const char* alias) const
    {
        FileIOBase* direct = Direct();
        return direct ? direct->GetAlias(alias) : nullptr;
    }

    void ArchiveFileIO::SetDeprecatedAlias(VQStd::string_view oldAlias, VQStd::string_view newAlias)
    {
        if (FileIOBase* direct = Direct())
        {
            direct->SetDeprecatedAlias(oldAlias, newAlias);
        }
    }

    VQStd::optional<u64> ArchiveFileIO::ConvertToAlias(char* inOutBuffer, u64 bufferLength) const
    {
        FileIOBase* direct = Direct();
        if (!direct)
        {
            // The buffer is emptied so that a caller who ignores the result does not carry on with
            // the unconverted path.
            if (inOutBuffer && bufferLength > 0)
            {
                inOutBuffer[0] = '\0';
            }
            return std::nullopt;
        }
        if (!inOutBuffer || bufferLength == 0)
        {
            return std::nullopt;
        }
        return direct->ConvertToAlias(inOutBuffer, bufferLength);
    }

    bool ArchiveFileIO::ConvertToAlias(FixedMaxPath& convertedPath, const PathView& path) const
    {
        FileIOBase* direct = Direct();
        return direct && direct->ConvertToAlias(convertedPath, path);
    }

    bool ArchiveFileIO::ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const
    {
        FileIOBase* direct = Direct();
        return direct && direct->ResolvePath(path, resolvedPath, resolvedPathSize);
    }

    bool ArchiveFileIO::ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const
    {
        FileIOBase* direct = Direct();
        return direct && direct->ResolvePath(resolvedPath, path);
    }

    bool ArchiveFileIO::ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const
    {
        FileIOBase* direct = Direct();
        return direct && direct->ReplaceAlias(replacedAliasPath, path);
    }

    // Asks the table first and the direct file IO only for handles not found there. A path that
    // does not fit fails at once instead of being cut short.
    bool ArchiveFileIO::GetFilename(HandleType fileHandle, char* filename, u64 filenameSize) const
    {
        {
            std::lock_guard<std::recursive_mutex> lock(m_operationGuard);
            if (auto found = m_trackedFiles.find(fileHandle); found != m_trackedFiles.end())
            {
                // The terminating zero needs room as well: a path of 10 characters takes a buffer
                // of 11 bytes, and one of 10 is refused.
                if (found->second.size() >= filenameSize)
                {
                    return false;
                }
                std::memcpy(filename, found->second.c_str(), found->second.size() + 1);
                return true;
            }
        }
        // The inner block has ended, so m_operationGuard is not held by this method while the
        // direct file IO is called.
        FileIOBase* direct = Direct();
        return direct && direct->GetFilename(fileHandle, filename, filenameSize);
    }
} // namespace VQ::IO
