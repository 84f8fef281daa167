#include <VqFramework/Archive/ZipDirCache.h>

#include <VqFramework/Archive/ZipDirFind.h>

#include <VqFramework/Archive/MissingFileReport.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>

namespace VQ::IO::ZipDir
{
    Cache::~Cache()
    {
        Close();
    }

    FileEntry* Cache::FindFile(VQStd::string_view path, bool)
    {
        ZipDir::FindFile finder(&m_treeDir);
        FileEntry* entry = finder.FindExact(path);
        if (!entry && Internal::IsZipDirCacheVerbose())
        {
            VQ_Printf("Archive", "FindExact failed to find file %.*s at root %s", static_cast<int>(path.size()), path.data(),
                m_strFilePath.c_str());
        }
        return entry;
    }

    ErrorEnum Cache::Refresh(FileEntryBase* fileEntry)
    {
        if (!fileEntry)
        {
            return ZD_ERROR_INVALID_CALL;
        }
        if (fileEntry->nFileDataOffset != INVALID_DATA_OFFSET)
        {
            return ZD_ERROR_SUCCESS;
        }
        ZipFile::LocalFileHeader header{};
        if (!ReadAt(fileEntry->nFileHeaderOffset, &header, sizeof(header)))
        {
            return ZD_ERROR_IO_FAILED;
        }
        return RefreshFromLocalHeader(fileEntry, header);
    }

    bool Cache::ReadAt(u64 position, void* destination, u64 size)
    {
        FileIOBase* fileIO = FileIOBase::GetDirectInstance();
        std::lock_guard<std::mutex> lock(m_fileLock);
        return fileIO && fileIO->Seek(m_fileHandle, static_cast<s64>(position), SeekType::SeekFromStart) &&
            fileIO->Read(m_fileHandle, destination, size, true);
    }

    ErrorEnum Cache::ReadFile(FileEntry* fileEntry, void* compressedBuffer, void* uncompressedBuffer)
    {
        if (!fileEntry)
        {
            return ZD_ERROR_INVALID_CALL;
        }
        // An empty file compressed still has a few bytes of stream; they are decompressed like any other, so
        // that data which holds more than its header declares is found corrupt instead of read as empty.
        if (fileEntry->lSizeUncompressed == 0 && fileEntry->lSizeCompressed == 0)
        {
            return ZD_ERROR_SUCCESS;
        }
        // Reading an empty file needs no buffer from the caller; the check decompresses into no room at all.
        char emptyFile = 0;
        if (fileEntry->lSizeUncompressed == 0 && !compressedBuffer && !uncompressedBuffer)
        {
            uncompressedBuffer = &emptyFile;
        }
        VQ_Assert(fileEntry->lSizeCompressed != 0, "Compressed file has compressed size of 0. It cannot be read");

        if (const ErrorEnum refreshed = Refresh(fileEntry); refreshed != ZD_ERROR_SUCCESS)
        {
            return refreshed;
        }
        void* target = (fileEntry->nMethod == ZipFile::METHOD_STORE && uncompressedBuffer) ? uncompressedBuffer : compressedBuffer;
        VQStd::vector<char> temporary;
        if (!target)
        {
            if (!uncompressedBuffer)
            {
                return ZD_ERROR_INVALID_CALL;
            }
            temporary.resize(fileEntry->lSizeCompressed);
            target = temporary.data();
        }
        if (!ReadAt(fileEntry->nFileDataOffset, target, fileEntry->lSizeCompressed))
        {
            return ZD_ERROR_IO_FAILED;
        }
        if (!uncompressedBuffer)
        {
            return ZD_ERROR_SUCCESS;
        }

        if (fileEntry->nMethod != ZipFile::METHOD_STORE)
        {
            // The declared size is the capacity: a stream that ends short of it, or that still has output when
            // the buffer is full, is corrupt; neither leaves a partial entry that passes for the whole file.
            u64 produced = fileEntry->lSizeUncompressed;
            bool streamEnded = false;
            if (ZipRawUncompress(uncompressedBuffer, &produced, target, fileEntry->lSizeCompressed, &streamEnded) != 0 || !streamEnded ||
                produced != fileEntry->lSizeUncompressed)
            {
                return ZD_ERROR_CORRUPTED_DATA;
            }
            // Only a check that passed is spent: an entry found corrupt stays corrupt, so a second read of it
            // fails again instead of handing out the same bad bytes as the whole file.
            if (fileEntry->bCheckCRCNextRead)
            {
                const u32 crc = static_cast<u32>(Crc32(uncompressedBuffer, static_cast<std::size_t>(produced), false));
                if (crc != fileEntry->lCRC32)
                {
                    VQ_Warning("Archive", false, "ZD_ERROR_CRC32_CHECK: Uncompressed stream CRC32 check failed");
                    return ZD_ERROR_CRC32_CHECK;
                }
                fileEntry->bCheckCRCNextRead = false;
            }
        }
        else
        {
            VQ_Assert(target == uncompressedBuffer, "When the file entry is uncompressed the buffer should point to uncompressed buffer");
        }
        return ZD_ERROR_SUCCESS;
    }
} // namespace VQ::IO::ZipDir
