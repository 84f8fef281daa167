#include <VqFramework/IO/RemoteFileIO.h>

#include <VqFramework/Asset/FileAccessMessages.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/time.h>

#include <algorithm>
#include <cstring>

namespace VQ::IO
{
    using namespace VqFramework::AssetSystem;

    namespace
    {
        constexpr const char* s_window = "RemoteFileIO";

        const char* SeekTypeName(SeekType type)
        {
            switch (type)
            {
            case SeekType::SeekFromStart:
                return "SeekFromStart";
            case SeekType::SeekFromCurrent:
                return "SeekFromCurrent";
            case SeekType::SeekFromEnd:
                return "SeekFromEnd";
            }
            return "Unknown";
        }

        unsigned long long Wide(u64 value) { return static_cast<unsigned long long>(value); }
    } // namespace

    RemoteFileCache::RemoteFileCache(HandleType fileHandle, OpenMode openMode)
        : m_fileHandle(fileHandle)
        , m_openMode(openMode)
    {
    }

    RemoteFileCache::RemoteFileCache(RemoteFileCache&& other) noexcept
        : m_cacheLookaheadBuffer(std::move(other.m_cacheLookaheadBuffer))
        , m_cacheLookaheadPos(other.m_cacheLookaheadPos)
        , m_fileSize(other.m_fileSize)
        , m_fileSizeTime(other.m_fileSizeTime)
        , m_filePosition(other.m_filePosition)
        , m_fileHandle(other.m_fileHandle)
        , m_openMode(other.m_openMode)
    {
        other.m_cacheLookaheadBuffer = {};
    }

    RemoteFileCache& RemoteFileCache::operator=(RemoteFileCache&& other) noexcept
    {
        if (this != &other)
        {
            m_cacheLookaheadBuffer = std::move(other.m_cacheLookaheadBuffer);
            other.m_cacheLookaheadBuffer = {};
            m_cacheLookaheadPos = other.m_cacheLookaheadPos;
            m_fileSize = other.m_fileSize;
            m_fileSizeTime = other.m_fileSizeTime;
            m_filePosition = other.m_filePosition;
            m_fileHandle = other.m_fileHandle;
            m_openMode = other.m_openMode;
        }
        return *this;
    }

    void RemoteFileCache::Invalidate()
    {
        m_cacheLookaheadBuffer.clear();
        m_cacheLookaheadPos = 0;
    }

    RemoteFileIO::RemoteFileIO(VQStd::unique_ptr<FileIOBase> aliasFileIO)
        : m_excludedFileIO(std::move(aliasFileIO))
    {
        m_remoteFileCache.rehash(1);
        m_remoteFileCache.max_load_factor(4.0f);
    }

    RemoteFileIO::~RemoteFileIO()
    {
        m_excludedFileIO.reset();
    }

    RemoteFileCache* RemoteFileIO::GetCache(HandleType fileHandle)
    {
        const auto found = m_remoteFileCache.find(fileHandle);
        if (found == m_remoteFileCache.end())
        {
            VQ_Assert(false, "RemoteFileIO::GetCache(fileHandle=%u) Missing! Did something go wrong with open?", fileHandle);
            return nullptr;
        }
        return &found->second;
    }

    Result RemoteFileIO::Open(const char* filePath, OpenMode mode, HandleType& fileHandle)
    {
        const Result result = NetworkFileIO::Open(filePath, mode, fileHandle);
        if (!result)
        {
            return result;
        }
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        m_remoteFileCache.insert_or_assign(fileHandle, RemoteFileCache(fileHandle, mode));
        return ResultCode::Success;
    }

    Result RemoteFileIO::Close(HandleType fileHandle)
    {
        const Result result = NetworkFileIO::Close(fileHandle);
        if (!result)
        {
            return result;
        }
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        m_remoteFileCache.erase(fileHandle);
        return ResultCode::Success;
    }

    Result RemoteFileIO::Tell(HandleType fileHandle, u64& offset)
    {
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        RemoteFileCache* cache = GetCache(fileHandle);
        if (cache == nullptr)
        {
            return ResultCode::Error;
        }
        offset = cache->CacheFilePosition();
        return ResultCode::Success;
    }

    Result RemoteFileIO::Size(HandleType fileHandle, u64& size)
    {
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        RemoteFileCache* cache = GetCache(fileHandle);
        if (cache == nullptr)
        {
            return ResultCode::Error;
        }
        const u64 now = static_cast<u64>(VQStd::GetTimeUTCMilliSecond());
        if (now - cache->m_fileSizeTime >= FileSizeRefreshMs)
        {
            if (!NetworkFileIO::Size(fileHandle, cache->m_fileSize))
            {
                return ResultCode::Error;
            }
            cache->m_fileSizeTime = now;
        }
        size = cache->m_fileSize;
        return ResultCode::Success;
    }

    bool RemoteFileIO::Eof(HandleType fileHandle)
    {
        u64 size = 0;
        Size(fileHandle, size);
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        RemoteFileCache* cache = GetCache(fileHandle);
        return cache == nullptr || cache->Eof();
    }

    Result RemoteFileIO::Seek(HandleType fileHandle, s64 offset, SeekType type)
    {
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        RemoteFileCache* cache = GetCache(fileHandle);
        if (cache == nullptr)
        {
            return ResultCode::Error;
        }
        u64 base = 0;
        switch (type)
        {
        case SeekType::SeekFromStart:
            break;
        case SeekType::SeekFromCurrent:
            base = cache->CacheFilePosition();
            break;
        case SeekType::SeekFromEnd:
            if (!Size(fileHandle, base))
            {
                return ResultCode::Error;
            }
            break;
        default:
            VQ_Assert(false, "RemoteFileIO::Seek(fileHandle=%u, offset=%lli, type=%s) unknown seektype. return Error", fileHandle,
                static_cast<long long>(offset), "Unknown");
            return ResultCode::Error;
        }
        // A position before the start of the file is refused: in unsigned arithmetic it would pass for one
        // past the end, and a backward seek would land at the end of the file.
        const u64 back = offset < 0 ? u64{ 0 } - static_cast<u64>(offset) : 0;
        if (back > base)
        {
            return ResultCode::Error;
        }
        u64 target = offset < 0 ? base - back : base + static_cast<u64>(offset);

        u64 size = 0;
        Size(fileHandle, size);
        if (size < target)
        {
            PrintInfo(s_window, "RemoteFileIO::Seek(fileHandle=%u, offset=%lli, type=%s) seek to a position after the end of a file!", fileHandle,
                static_cast<long long>(offset), SeekTypeName(type));
            target = size;
        }

        if (cache->IsFilePositionInCache(target))
        {
            cache->SetCachePositionFromFilePosition(target);
            return ResultCode::Success;
        }
        if (target == cache->CacheEndFilePosition())
        {
            cache->m_cacheLookaheadPos = cache->m_cacheLookaheadBuffer.size();
            return ResultCode::Success;
        }
        if (!SendRequest(FileSeekRequest(fileHandle, static_cast<u32>(SeekType::SeekFromStart), static_cast<s64>(target))))
        {
            VQ_Assert(false, "RemoteFileIO::Seek(fileHandle=%u, offset=%lli, type=%s) Failed to send request. return Error", fileHandle,
                static_cast<long long>(offset), SeekTypeName(type));
            return ResultCode::Error;
        }
        cache->Invalidate();
        cache->SetFilePosition(target);
        return ResultCode::Success;
    }

    Result RemoteFileIO::Read(HandleType fileHandle, void* buffer, u64 size, bool failOnFewerThanSizeBytesRead, u64* bytesRead)
    {
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        RemoteFileCache* cache = GetCache(fileHandle);
        if (cache == nullptr)
        {
            return ResultCode::Error;
        }

        u8* output = static_cast<u8*>(buffer);
        const u64 fromCache = std::min(cache->RemainingBytes(), size);
        if (fromCache != 0)
        {
            std::memcpy(output, cache->m_cacheLookaheadBuffer.data() + cache->m_cacheLookaheadPos, fromCache);
        }
        cache->m_cacheLookaheadPos += fromCache;
        if (bytesRead != nullptr)
        {
            *bytesRead = fromCache;
        }

        const u64 rest = size - fromCache;
        if (rest > 0)
        {
            // The rest goes straight into the caller's buffer; only what follows it is read ahead.
            // Asked with the caller's own flag, so that a read that failed stays an error and only the end of the file is short.
            u64 received = 0;
            const Result direct = NetworkFileIO::Read(fileHandle, output + fromCache, rest, failOnFewerThanSizeBytesRead, &received);
            cache->OffsetFilePosition(received);
            if (bytesRead != nullptr)
            {
                *bytesRead = fromCache + received;
            }
            if (!direct)
            {
                return received != rest ? ResultCode::Error : ResultCode::Success;
            }
            if (received != rest)
            {
                return ResultCode::Success; // at the end: nothing is left to read ahead
            }
        }

        if (cache->m_cacheLookaheadPos == cache->m_cacheLookaheadBuffer.size() && !Eof(fileHandle))
        {
            u64 refreshed = 0;
            Size(fileHandle, refreshed);
            const u64 lookahead = std::min(cache->m_fileSize - cache->m_filePosition, CacheLookaheadSize);
            cache->m_cacheLookaheadBuffer.clear();
            u64 received = 0;
            Result ahead = ResultCode::Success;
            if (cache->m_fileSize != cache->m_filePosition)
            {
                cache->m_cacheLookaheadBuffer.resize(lookahead);
                ahead = NetworkFileIO::Read(fileHandle, cache->m_cacheLookaheadBuffer.data(), lookahead, false, &received);
            }
            cache->m_cacheLookaheadBuffer.resize(received);
            cache->OffsetFilePosition(received);
            cache->m_cacheLookaheadPos = 0;
            if (!ahead)
            {
                PrintInfo(s_window, "RemoteFileIO::Read(fileHandle=%u, size=%llu) -=CACHE READ=- actualRead=%lli Failed", fileHandle, Wide(lookahead),
                    static_cast<long long>(received));
            }
        }
        return ResultCode::Success;
    }

    Result RemoteFileIO::Write(HandleType fileHandle, const void* buffer, u64 size, u64* bytesWritten)
    {
        std::lock_guard<std::recursive_mutex> lock(m_remoteFileCacheGuard);
        RemoteFileCache* cache = GetCache(fileHandle);
        if (cache == nullptr)
        {
            return ResultCode::Error;
        }
        if (cache->RemainingBytes() != 0)
        {
            // The asset processor's position is ahead of the caller's by what was read ahead.
            const u64 position = cache->CacheFilePosition();
            if (!SendRequest(FileSeekRequest(fileHandle, static_cast<u32>(SeekType::SeekFromStart), static_cast<s64>(position))))
            {
                VQ_Assert(false, "RemoteFileIO::Write(fileHandle=%u, size=%llu) Seek Failed to send request. return Error", fileHandle, Wide(size));
                return ResultCode::Error;
            }
            cache->SetFilePosition(position);
        }
        cache->Invalidate();
        cache->m_fileSizeTime = 0;

        FileWriteRequest request(fileHandle, buffer, size);
        if (bytesWritten == nullptr)
        {
            if (!SendRequest(request))
            {
                VQ_Assert(false, "RemoteFileIO::Write(fileHandle=%u, size=%llu) failed to send async write request. return Error", fileHandle, Wide(size));
                return ResultCode::Error;
            }
            cache->OffsetFilePosition(size);
            return ResultCode::Success;
        }
        FileWriteResponse response;
        if (!SendRequest(request, response))
        {
            VQ_Assert(false, "RemoteFileIO::Write(fileHandle=%u, size=%llu) failed to send sync write request. return Error", fileHandle, Wide(size));
            return ResultCode::Error;
        }
        if (response.m_resultCode == static_cast<u32>(ResultCode::Error))
        {
            PrintInfo(s_window, "RemoteFileIO::Write(fileHandle=%u, size=%llu) sync write request failed", fileHandle, Wide(size));
        }
        *bytesWritten = response.m_bytesWritten;
        cache->OffsetFilePosition(response.m_bytesWritten);
        return ResultCode::Success;
    }

    void RemoteFileIO::SetAlias(const char* alias, const char* path)
    {
        if (m_excludedFileIO)
        {
            m_excludedFileIO->SetAlias(alias, path);
        }
    }

    void RemoteFileIO::ClearAlias(const char* alias)
    {
        if (m_excludedFileIO)
        {
            m_excludedFileIO->ClearAlias(alias);
        }
    }

    const char* RemoteFileIO::GetAlias(const char* alias) const
    {
        return m_excludedFileIO ? alias : nullptr;
    }

    void RemoteFileIO::SetDeprecatedAlias(VQStd::string_view oldAlias, VQStd::string_view newAlias)
    {
        if (m_excludedFileIO)
        {
            m_excludedFileIO->SetDeprecatedAlias(oldAlias, newAlias);
        }
    }

    VQStd::optional<u64> RemoteFileIO::ConvertToAlias(char* inOutBuffer, u64 bufferLength) const
    {
        return m_excludedFileIO ? m_excludedFileIO->ConvertToAlias(inOutBuffer, bufferLength) : NetworkFileIO::ConvertToAlias(inOutBuffer, bufferLength);
    }

    bool RemoteFileIO::ConvertToAlias(FixedMaxPath& convertedPath, const PathView& path) const
    {
        return m_excludedFileIO && m_excludedFileIO->ConvertToAlias(convertedPath, path);
    }

    bool RemoteFileIO::ResolvePath(const char* path, char* resolvedPath, u64 resolvedPathSize) const
    {
        if (!m_excludedFileIO || path == nullptr || resolvedPath == nullptr)
        {
            return false;
        }
        const u64 length = std::strlen(path);
        if (length + 1 > resolvedPathSize)
        {
            return false;
        }
        std::memcpy(resolvedPath, path, length + 1);
        return true;
    }

    bool RemoteFileIO::ResolvePath(FixedMaxPath& resolvedPath, const PathView& path) const
    {
        if (!m_excludedFileIO || path.Native().size() > FixedMaxPathString::max_size())
        {
            return false;
        }
        resolvedPath = FixedMaxPath(path);
        return true;
    }

    bool RemoteFileIO::ReplaceAlias(FixedMaxPath& replacedAliasPath, const PathView& path) const
    {
        return ResolvePath(replacedAliasPath, path);
    }
} // namespace VQ::IO
