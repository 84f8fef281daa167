#include <VqFramework/IO/NetworkFileIO.h>

#include <VqFramework/Asset/FileAccessMessages.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace VQ::IO
{
    using namespace VqFramework::AssetSystem;

    namespace
    {
        constexpr const char* s_window = "NetworkFileIO";
        constexpr u32 s_resultSuccess = static_cast<u32>(ResultCode::Success);
        constexpr u32 s_resultError = static_cast<u32>(ResultCode::Error);

        //! A code other than success and plain failure: the asset processor refused the request itself (a handle
        //! it does not know is code 2) and did none of it.
        bool IsRefusal(u32 code) { return code != s_resultSuccess && code != s_resultError; }
        ResultCode RefusalResult(u32 code)
        {
            return code == static_cast<u32>(ResultCode::Error_HandleInvalid) ? ResultCode::Error_HandleInvalid : ResultCode::Error;
        }
        //! What a request answered with anything but success returns: a refusal keeps its code, any other failure is an error.
        ResultCode FailureResult(u32 code) { return code == s_resultError ? ResultCode::Error : RefusalResult(code); }

        bool IsEmpty(const char* path) { return path == nullptr || *path == '\0'; }
        unsigned long long Wide(u64 value) { return static_cast<unsigned long long>(value); }

        //! Asks about one path; the answer, or nothing after reporting the failure text with the path.
        template<class Response, class Request>
        VQStd::optional<Response> AskAboutPath(const char* filePath, const char* failureFormat)
        {
            Response response;
            if (!SendRequest(Request(filePath), response))
            {
                VQ_Assert(false, failureFormat, filePath);
                return std::nullopt;
            }
            return response;
        }

        template<class Response>
        Result CodeOf(const VQStd::optional<Response>& response)
        {
            return response ? static_cast<ResultCode>(response->m_resultCode) : ResultCode::Error;
        }
    } // namespace

    void NetworkFileIO::PrintInfo(const char* window, const char* format, ...)
    {
        if (Debug::ITrace::Instance().GetTraceLogLevel() < 3)
        {
            return;
        }
        char text[Debug::ITrace::MaxMessageLength];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        VQ_Printf(window, "%s", text);
    }

    NetworkFileIO::NetworkFileIO()
    {
        m_handles.rehash(1);
        m_handles.max_load_factor(4.0f);
    }

    NetworkFileIO::~NetworkFileIO()
    {
        std::lock_guard<std::recursive_mutex> lock(m_handleLock);
        VQStd::vector<HandleType> open;
        open.reserve(m_handles.size());
        for (const auto& entry : m_handles)
        {
            open.push_back(entry.first);
        }
        for (HandleType handle : open)
        {
            NetworkFileIO::Close(handle);
        }
        m_handles.clear();
    }

    Result NetworkFileIO::Open(const char* filePath, OpenMode mode, HandleType& fileHandle)
    {
        if (filePath == nullptr || mode == OpenMode::Invalid)
        {
            return ResultCode::Error;
        }
        FileOpenRequest request(filePath, static_cast<u32>(mode));
        FileOpenResponse response;
        if (!SendRequest(request, response))
        {
            VQ_Assert(false, "NetworkFileIO()::Open(filepath=%s, openMode=%i, fileHandle=OUT) unable to send request. return Error", filePath,
                static_cast<int>(mode));
            return ResultCode::Error;
        }
        if (response.m_resultCode != static_cast<u32>(ResultCode::Success))
        {
            return static_cast<ResultCode>(response.m_resultCode);
        }
        if (response.m_fileHandle == InvalidHandle)
        {
            // Handle 0 names no file: every later call on it would be refused, so the open did not happen.
            return ResultCode::Error;
        }
        fileHandle = response.m_fileHandle;
        std::lock_guard<std::recursive_mutex> lock(m_handleLock);
        // A handle still listed is one whose close never reached the asset processor (the connection was
        // gone); handed out again, it names the file opened now.
        m_handles.insert_or_assign(fileHandle, VQStd::string(filePath));
        return ResultCode::Success;
    }

    Result NetworkFileIO::Close(HandleType fileHandle)
    {
        if (!SendRequest(FileCloseRequest(fileHandle)))
        {
            VQ_Assert(false, "NetworkFileIO()::Close(fileHandle=%u) Failed to send request. return Error", fileHandle);
            return ResultCode::Error;
        }
        std::lock_guard<std::recursive_mutex> lock(m_handleLock);
        m_handles.erase(fileHandle);
        return ResultCode::Success;
    }

    Result NetworkFileIO::Tell(HandleType fileHandle, u64& offset)
    {
        FileTellResponse response;
        if (!SendRequest(FileTellRequest(fileHandle), response))
        {
            VQ_Assert(false, "NetworkFileIO::Tell(fileHandle=%u) Failed to send tell request. return Error", fileHandle);
            return ResultCode::Error;
        }
        // A refusal (a handle the asset processor does not know) carries no position either.
        if (response.m_resultCode != s_resultSuccess)
        {
            PrintInfo(s_window, "NetworkFileIO::Tell(fileHandle=%u) tell request failed", fileHandle);
            return FailureResult(response.m_resultCode);
        }
        offset = response.m_offset;
        return ResultCode::Success;
    }

    Result NetworkFileIO::Seek(HandleType fileHandle, s64 offset, SeekType type)
    {
        if (!SendRequest(FileSeekRequest(fileHandle, static_cast<u32>(type), offset)))
        {
            VQ_Assert(false, "NetworkFileIO::Seek() Failed to send request, fileHandle=%u. return Error", fileHandle);
            return ResultCode::Error;
        }
        return ResultCode::Success;
    }

    Result NetworkFileIO::Read(HandleType fileHandle, void* buffer, u64 size, bool failOnFewerThanSizeBytesRead, u64* bytesRead)
    {
        u8* cursor = static_cast<u8*>(buffer);
        u64 remaining = size;
        u64 total = 0;
        while (remaining != 0)
        {
            FileReadResponse response;
            if (!SendRequest(FileReadRequest(fileHandle, std::min(remaining, MaxReadChunk), false), response))
            {
                VQ_Assert(false, "NetworkFileIO::Read(filehandle=%i, size=%llu) request failed. return Error", static_cast<int>(fileHandle), Wide(size));
                return ResultCode::Error;
            }
            u64 received = response.m_data.size();
            if (received > remaining)
            {
                PrintInfo(s_window, "NetworkFileIO::Read(filehandle=%i, size=%llu) responseDataSize too large!!! responseDataSize=%llu <= remainingBytesToRead=%llu",
                    static_cast<int>(fileHandle), Wide(size), Wide(received), Wide(remaining));
                // The surplus was never asked for; the caller's buffer has no room for it.
                received = remaining;
            }
            if (received != 0)
            {
                std::memcpy(cursor, response.m_data.data(), received);
            }
            total += received;
            if (bytesRead != nullptr)
            {
                *bytesRead = total;
            }
            cursor += received;
            if (IsRefusal(response.m_resultCode))
            {
                // No short read, which a caller that allows fewer bytes would take for the end of the file.
                PrintInfo(s_window, "NetworkFileIO::Read: request failed, fileHandle=%u", fileHandle);
                return RefusalResult(response.m_resultCode);
            }
            if (response.m_resultCode == s_resultError)
            {
                // Fewer bytes are never refused on the wire, so a failure short of what was asked is a read that failed;
                // taken as a short read, it would pass for the end of the file.
                PrintInfo(s_window, "NetworkFileIO::Read: request failed, fileHandle=%u", fileHandle);
                return received != remaining ? ResultCode::Error : ResultCode::Success;
            }
            if (received == 0)
            {
                return failOnFewerThanSizeBytesRead ? ResultCode::Error : ResultCode::Success;
            }
            remaining -= received;
        }
        return ResultCode::Success;
    }

    Result NetworkFileIO::Write(HandleType fileHandle, const void* buffer, u64 size, u64* bytesWritten)
    {
        // The asset processor drops a connection that sends a frame over its limit, so a large write goes as
        // requests of at most a read's chunk each, in order on the one connection.
        const u8* cursor = static_cast<const u8*>(buffer);
        u64 total = 0;
        do
        {
            const u64 piece = std::min(size - total, MaxWriteChunk);
            FileWriteRequest request(fileHandle, cursor + total, piece);
            if (bytesWritten == nullptr)
            {
                if (!SendRequest(request))
                {
                    VQ_Assert(false, "NetworkFileIO::Write(fileHandle=%u, size=%llu) failed to send async write request. return Error", fileHandle, Wide(size));
                    return ResultCode::Error;
                }
                total += piece;
                continue;
            }
            FileWriteResponse response;
            if (!SendRequest(request, response))
            {
                VQ_Assert(false, "NetworkFileIO::Write(fileHandle=%u, size=%llu) failed to send sync write request. return Error", fileHandle, Wide(size));
                return ResultCode::Error;
            }
            if (response.m_resultCode != s_resultSuccess)
            {
                PrintInfo(s_window, "NetworkFileIO::Write(fileHandle=%u, size=%llu) sync write request failed. return Error", fileHandle, Wide(size));
                return FailureResult(response.m_resultCode);
            }
            total += std::min(response.m_bytesWritten, piece);
            if (response.m_bytesWritten < piece)
            {
                break; // a short write ends it, as it would have ended one request
            }
        } while (total < size);
        if (bytesWritten != nullptr)
        {
            *bytesWritten = total;
        }
        return ResultCode::Success;
    }

    Result NetworkFileIO::Flush(HandleType fileHandle)
    {
        if (!SendRequest(FileFlushRequest(fileHandle)))
        {
            VQ_Assert(false, "NetworkFileIO::Flush(fileHandle=%u) failed to send request. return Error", fileHandle);
            return ResultCode::Error;
        }
        return ResultCode::Success;
    }

    bool NetworkFileIO::Eof(HandleType fileHandle)
    {
        u64 size = 0;
        u64 position = 0;
        Size(fileHandle, size);
        Tell(fileHandle, position);
        return position >= size;
    }

    u64 NetworkFileIO::ModificationTime(HandleType fileHandle)
    {
        std::lock_guard<std::recursive_mutex> lock(m_handleLock);
        const auto found = m_handles.find(fileHandle);
        if (found == m_handles.end())
        {
            return 0;
        }
        return ModificationTime(found->second.c_str());
    }

    u64 NetworkFileIO::ModificationTime(const char* filePath)
    {
        if (IsEmpty(filePath))
        {
            return 0;
        }
        const auto response =
            AskAboutPath<FileModTimeResponse, FileModTimeRequest>(filePath, "NetworkFileIO::ModificationTime(filePath=%s) failed to send request. return 0");
        return response ? response->m_modTime : 0;
    }

    Result NetworkFileIO::Size(const char* filePath, u64& size)
    {
        size = 0;
        if (IsEmpty(filePath))
        {
            return ResultCode::Error;
        }
        FileSizeResponse response;
        if (!SendRequest(FileSizeRequest(filePath), response))
        {
            VQ_Assert(false, "NetworkFileIO::Size(filePath=%s) failed to send request. return Error", filePath);
            return ResultCode::Error;
        }
        if (response.m_resultCode != s_resultSuccess)
        {
            PrintInfo(s_window, "NetworkFileIO::Size(filePath=%s) size request failed. return Error", filePath);
            return FailureResult(response.m_resultCode);
        }
        size = response.m_size;
        return ResultCode::Success;
    }

    Result NetworkFileIO::Size(HandleType fileHandle, u64& size)
    {
        size = 0;
        VQStd::string path;
        {
            std::lock_guard<std::recursive_mutex> lock(m_handleLock);
            const auto found = m_handles.find(fileHandle);
            if (found != m_handles.end())
            {
                path = found->second;
            }
        }
        if (path.empty())
        {
            return ResultCode::Error;
        }
        return Size(path.c_str(), size);
    }

    bool NetworkFileIO::Exists(const char* filePath)
    {
        if (IsEmpty(filePath))
        {
            return false;
        }
        const auto response = AskAboutPath<FileExistsResponse, FileExistsRequest>(filePath, "NetworkFileIO::Exists(filePath=%s) failed to send request. return False");
        return response && response->m_exists;
    }

    bool NetworkFileIO::IsDirectory(const char* filePath)
    {
        if (IsEmpty(filePath))
        {
            return false;
        }
        const auto response = AskAboutPath<PathIsDirectoryResponse, PathIsDirectoryRequest>(filePath, "NetworkFileIO::IsDirectory(filePath=%s) failed to send request. return False");
        return response && response->m_isDir;
    }

    bool NetworkFileIO::IsReadOnly(const char* filePath)
    {
        if (IsEmpty(filePath))
        {
            return false;
        }
        const auto response = AskAboutPath<FileIsReadOnlyResponse, FileIsReadOnlyRequest>(filePath, "NetworkFileIO::IsReadOnly(filePath=%s) failed to send request. return False");
        return response && response->m_isReadOnly;
    }

    Result NetworkFileIO::CreatePath(const char* filePath)
    {
        if (IsEmpty(filePath))
        {
            return ResultCode::Error;
        }
        return CodeOf(AskAboutPath<PathCreateResponse, PathCreateRequest>(filePath, "NetworkFileIO::CreatePath(filePath=%s) failed to send request. return Error"));
    }

    Result NetworkFileIO::DestroyPath(const char* filePath)
    {
        if (IsEmpty(filePath))
        {
            return ResultCode::Error;
        }
        return CodeOf(AskAboutPath<PathDestroyResponse, PathDestroyRequest>(filePath, "NetworkFileIO::DestroyPath(filePath=%s) failed to send request. return Error"));
    }

    Result NetworkFileIO::Remove(const char* filePath)
    {
        if (IsEmpty(filePath))
        {
            return ResultCode::Error;
        }
        return CodeOf(AskAboutPath<FileRemoveResponse, FileRemoveRequest>(filePath, "NetworkFileIO::Remove(filePath=%s) failed to send request. return Error"));
    }

    Result NetworkFileIO::Copy(const char* sourceFilePath, const char* destinationFilePath)
    {
        if (sourceFilePath == nullptr || destinationFilePath == nullptr || *sourceFilePath == '\0' || !Exists(sourceFilePath))
        {
            return ResultCode::Error;
        }
        FileCopyResponse response;
        if (!SendRequest(FileCopyRequest(sourceFilePath, destinationFilePath), response))
        {
            VQ_Assert(false, "NetworkFileIO::Copy(sourceFilePath=%s, destinationFilePath=%s) failed to send request. return Error", sourceFilePath,
                destinationFilePath);
            return ResultCode::Error;
        }
        return static_cast<ResultCode>(response.m_resultCode);
    }

    Result NetworkFileIO::Rename(const char* originalFilePath, const char* newFilePath)
    {
        if (originalFilePath == nullptr || newFilePath == nullptr || *originalFilePath == '\0' || !Exists(originalFilePath) ||
            *newFilePath == '\0' || std::strcmp(originalFilePath, newFilePath) == 0 || (Exists(newFilePath) && IsReadOnly(newFilePath)))
        {
            return ResultCode::Error;
        }
        FileRenameResponse response;
        if (!SendRequest(FileRenameRequest(originalFilePath, newFilePath), response))
        {
            VQ_Assert(false, "NetworkFileIO::Rename(sourceFilePath=%s, destinationFilePath=%s) failed to send request. return Error", originalFilePath,
                newFilePath);
            return ResultCode::Error;
        }
        return static_cast<ResultCode>(response.m_resultCode);
    }

    Result NetworkFileIO::FindFiles(const char* filePath, const char* filter, FindFilesCallbackType callback)
    {
        if (IsEmpty(filePath) || filter == nullptr || !callback)
        {
            return ResultCode::Error;
        }
        FindFilesResponse response;
        if (!SendRequest(FindFilesRequest(filePath, filter), response))
        {
            VQ_Assert(false, "NetworkFileIO::FindFiles(filePath=%s, filter=%s) could not send request. return Error", filePath, filter);
            return ResultCode::Error;
        }
        if (response.m_resultCode != static_cast<u32>(ResultCode::Success))
        {
            return static_cast<ResultCode>(response.m_resultCode);
        }
        for (const VQStd::string& file : response.m_files)
        {
            if (!callback(file.c_str()))
            {
                break;
            }
        }
        return ResultCode::Success;
    }

    void NetworkFileIO::SetAlias(const char*, const char*) {}

    void NetworkFileIO::ClearAlias(const char*) {}

    const char* NetworkFileIO::GetAlias(const char*) const
    {
        return nullptr;
    }

    void NetworkFileIO::SetDeprecatedAlias(VQStd::string_view, VQStd::string_view) {}

    VQStd::optional<u64> NetworkFileIO::ConvertToAlias(char* inOutBuffer, u64 bufferLength) const
    {
        return inOutBuffer == nullptr ? 0 : strnlen(inOutBuffer, bufferLength);
    }

    bool NetworkFileIO::ConvertToAlias(FixedMaxPath&, const PathView&) const
    {
        return false;
    }

    bool NetworkFileIO::ResolvePath(const char*, char*, u64) const
    {
        return false;
    }

    bool NetworkFileIO::ResolvePath(FixedMaxPath&, const PathView&) const
    {
        return false;
    }

    bool NetworkFileIO::ReplaceAlias(FixedMaxPath&, const PathView&) const
    {
        return false;
    }

    bool NetworkFileIO::GetFilename(HandleType fileHandle, char* filename, u64 filenameSize) const
    {
        std::lock_guard<std::recursive_mutex> lock(m_handleLock);
        const auto found = m_handles.find(fileHandle);
        if (found == m_handles.end())
        {
            return false;
        }
        const VQStd::string& path = found->second;
        if (path.size() > filenameSize || (filename == nullptr && !path.empty()))
        {
            // The caller's buffer need not be terminated, so it is printed no further than its size.
            PrintInfo(s_window, "NetworkFileIO::GetFilename(fileHandle=%u, filename=%.*s, filenamesize=%llu) Result buffer is too small %llu", fileHandle,
                filename ? static_cast<int>(strnlen(filename, filenameSize)) : 7, filename ? filename : "nullptr", Wide(filenameSize),
                Wide(path.size()));
            return false;
        }
        if (!path.empty())
        {
            std::memcpy(filename, path.data(), path.size());
        }
        return true;
    }
} // namespace VQ::IO
