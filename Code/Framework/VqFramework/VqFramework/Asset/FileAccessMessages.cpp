#include <VqFramework/Asset/FileAccessMessages.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>

namespace VqFramework::AssetSystem
{
    namespace
    {
        //! False when only one of buffer and length is given; the target then stays empty.
        bool CopyBuffer(const void* data, VQ::u64 dataLength, VQStd::vector<VQ::u8>& target)
        {
            if ((data != nullptr) != (dataLength != 0))
            {
                return false;
            }
            if (data != nullptr)
            {
                target.resize(dataLength);
                std::memcpy(target.data(), data, dataLength);
            }
            return true;
        }
    } // namespace

    FileOpenRequest::FileOpenRequest(const char* filePath, VQ::u32 mode)
        : m_filePath(filePath != nullptr ? filePath : "")
        , m_mode(mode)
    {
        VQ_Assert(filePath != nullptr, "FileOpenRequest: Invalid/null filePath");
    }

    void FileOpenRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileOpenRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FilePath", &FileOpenRequest::m_filePath)
                ->Field("Mode", &FileOpenRequest::m_mode);
        }
    }

    FileOpenResponse::FileOpenResponse(VQ::u32 fileHandle, VQ::u32 resultCode)
        : m_fileHandle(fileHandle)
        , m_resultCode(resultCode)
    {
    }

    void FileOpenResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileOpenResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FileHandle", &FileOpenResponse::m_fileHandle)
                ->Field("ResultCode", &FileOpenResponse::m_resultCode);
        }
    }

    FileCloseRequest::FileCloseRequest(VQ::u32 fileHandle)
        : m_fileHandle(fileHandle)
    {
    }

    void FileCloseRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileCloseRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FileHandle", &FileCloseRequest::m_fileHandle);
        }
    }

    FileReadRequest::FileReadRequest(VQ::u32 fileHandle, VQ::u64 bytesToRead, bool failOnFewerRead)
        : m_fileHandle(fileHandle)
        , m_bytesToRead(bytesToRead)
        , m_failOnFewerRead(failOnFewerRead)
    {
        VQ_Assert(fileHandle != 0, "FileReadRequest: Invalid handle %u", fileHandle);
    }

    void FileReadRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileReadRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FileHandle", &FileReadRequest::m_fileHandle)
                ->Field("BytesToRead", &FileReadRequest::m_bytesToRead)
                ->Field("FailOnFewerRead", &FileReadRequest::m_failOnFewerRead);
        }
    }

    FileReadResponse::FileReadResponse(VQ::u32 resultCode, const void* data, VQ::u64 dataLength)
        : m_resultCode(resultCode)
    {
        if (!CopyBuffer(data, dataLength, m_data))
        {
            VQ_Assert(false, "FileReadResponse: data buffer and data length do not match");
        }
    }

    void FileReadResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileReadResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileReadResponse::m_resultCode)
                ->Field("Data", &FileReadResponse::m_data);
        }
    }

    FileWriteRequest::FileWriteRequest(VQ::u32 fileHandle, const void* data, VQ::u64 dataLength)
        : m_fileHandle(fileHandle)
    {
        CopyBuffer(data, dataLength, m_data);
        VQ_Assert(fileHandle != 0, "FileWriteRequest: Invalid handle %u", fileHandle);
    }

    void FileWriteRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileWriteRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FileHandle", &FileWriteRequest::m_fileHandle)
                ->Field("Data", &FileWriteRequest::m_data);
        }
    }

    FileWriteResponse::FileWriteResponse(VQ::u32 resultCode, VQ::u64 bytesWritten)
        : m_resultCode(resultCode)
        , m_bytesWritten(bytesWritten)
    {
    }

    void FileWriteResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileWriteResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileWriteResponse::m_resultCode)
                ->Field("BytesWritten", &FileWriteResponse::m_bytesWritten);
        }
    }

    FileTellRequest::FileTellRequest(VQ::u32 fileHandle)
        : m_fileHandle(fileHandle)
    {
        VQ_Assert(fileHandle != 0, "FileTellRequest: Invalid handle: %u", fileHandle);
    }

    void FileTellRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTellRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FileHandle", &FileTellRequest::m_fileHandle);
        }
    }

    FileTellResponse::FileTellResponse(VQ::u32 resultCode, VQ::u64 offset)
        : m_resultCode(resultCode)
        , m_offset(offset)
    {
    }

    void FileTellResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTellResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileTellResponse::m_resultCode)
                ->Field("Offset", &FileTellResponse::m_offset);
        }
    }

    FileSeekRequest::FileSeekRequest(VQ::u32 fileHandle, VQ::u32 seekMode, VQ::s64 offset)
        : m_fileHandle(fileHandle)
        , m_seekMode(seekMode)
        , m_offset(offset)
    {
        VQ_Assert(fileHandle != 0, "FileSeekRequest: invalid file handle: %u", fileHandle);
    }

    void FileSeekRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileSeekRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FileHandle", &FileSeekRequest::m_fileHandle)
                ->Field("Mode", &FileSeekRequest::m_seekMode)
                ->Field("Offset", &FileSeekRequest::m_offset);
        }
    }

    FileSeekResponse::FileSeekResponse(VQ::u32 resultCode)
        : m_resultCode(resultCode)
    {
    }

    void FileSeekResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileSeekResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileSeekResponse::m_resultCode);
        }
    }

    FileIsReadOnlyRequest::FileIsReadOnlyRequest(const VQStd::string& filePath)
        : m_filePath(filePath)
    {
        VQ_Assert(!m_filePath.empty(), "FileIsReadOnlyRequest: empty file path");
    }

    void FileIsReadOnlyRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileIsReadOnlyRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FilePath", &FileIsReadOnlyRequest::m_filePath);
        }
    }

    FileIsReadOnlyResponse::FileIsReadOnlyResponse(bool isReadOnly)
        : m_isReadOnly(isReadOnly)
    {
    }

    void FileIsReadOnlyResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileIsReadOnlyResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("IsReadOnly", &FileIsReadOnlyResponse::m_isReadOnly);
        }
    }

    PathIsDirectoryRequest::PathIsDirectoryRequest(const VQStd::string& path)
        : m_path(path)
    {
        VQ_Assert(!m_path.empty(), "PathIsDirectoryRequest: empty path");
    }

    void PathIsDirectoryRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PathIsDirectoryRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Path", &PathIsDirectoryRequest::m_path);
        }
    }

    PathIsDirectoryResponse::PathIsDirectoryResponse(bool isDir)
        : m_isDir(isDir)
    {
    }

    void PathIsDirectoryResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PathIsDirectoryResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("IsDirectory", &PathIsDirectoryResponse::m_isDir);
        }
    }

    FileSizeRequest::FileSizeRequest(const VQStd::string& filePath)
        : m_filePath(filePath)
    {
        VQ_Assert(!m_filePath.empty(), "FileSizeRequest: empty file path");
    }

    void FileSizeRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileSizeRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FilePath", &FileSizeRequest::m_filePath);
        }
    }

    FileSizeResponse::FileSizeResponse(VQ::u32 resultCode, VQ::u64 size)
        : m_resultCode(resultCode)
        , m_size(size)
    {
    }

    void FileSizeResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileSizeResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileSizeResponse::m_resultCode)
                ->Field("Size", &FileSizeResponse::m_size);
        }
    }

    FileModTimeRequest::FileModTimeRequest(const VQStd::string& filePath)
        : m_filePath(filePath)
    {
        VQ_Assert(!m_filePath.empty(), "FileModTimeRequest: empty file path");
    }

    void FileModTimeRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileModTimeRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FilePath", &FileModTimeRequest::m_filePath);
        }
    }

    FileModTimeResponse::FileModTimeResponse(VQ::u64 modTime)
        : m_modTime(modTime)
    {
    }

    void FileModTimeResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileModTimeResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ModTime", &FileModTimeResponse::m_modTime);
        }
    }

    FileExistsRequest::FileExistsRequest(const VQStd::string& filePath)
        : m_filePath(filePath)
    {
        VQ_Assert(!m_filePath.empty(), "FileExistsRequest: empty file path");
    }

    void FileExistsRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileExistsRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FilePath", &FileExistsRequest::m_filePath);
        }
    }

    FileExistsResponse::FileExistsResponse(bool exists)
        : m_exists(exists)
    {
    }

    void FileExistsResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileExistsResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Exists", &FileExistsResponse::m_exists);
        }
    }

    FileFlushRequest::FileFlushRequest(VQ::u32 fileHandle)
        : m_fileHandle(fileHandle)
    {
        VQ_Assert(fileHandle != 0, "FileFlushRequest: invalid file handle: %u", fileHandle);
    }

    void FileFlushRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileFlushRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FileHandle", &FileFlushRequest::m_fileHandle);
        }
    }

    FileFlushResponse::FileFlushResponse(VQ::u32 resultCode)
        : m_resultCode(resultCode)
    {
    }

    void FileFlushResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileFlushResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileFlushResponse::m_resultCode);
        }
    }

    PathCreateRequest::PathCreateRequest(const VQStd::string& path)
        : m_path(path)
    {
        VQ_Assert(!m_path.empty(), "PathCreateRequest: path is empty");
    }

    void PathCreateRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PathCreateRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Path", &PathCreateRequest::m_path);
        }
    }

    PathCreateResponse::PathCreateResponse(VQ::u32 resultCode)
        : m_resultCode(resultCode)
    {
    }

    void PathCreateResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PathCreateResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &PathCreateResponse::m_resultCode);
        }
    }

    PathDestroyRequest::PathDestroyRequest(const VQStd::string& path)
        : m_path(path)
    {
        VQ_Assert(!m_path.empty(), "PathDestroyRequest: path is empty");
    }

    void PathDestroyRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PathDestroyRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Path", &PathDestroyRequest::m_path);
        }
    }

    PathDestroyResponse::PathDestroyResponse(VQ::u32 resultCode)
        : m_resultCode(resultCode)
    {
    }

    void PathDestroyResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PathDestroyResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &PathDestroyResponse::m_resultCode);
        }
    }

    FileRemoveRequest::FileRemoveRequest(const VQStd::string& filePath)
        : m_filePath(filePath)
    {
        VQ_Assert(!m_filePath.empty(), "FileRemoveRequest: path is empty");
    }

    void FileRemoveRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileRemoveRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("FilePath", &FileRemoveRequest::m_filePath);
        }
    }

    FileRemoveResponse::FileRemoveResponse(VQ::u32 resultCode)
        : m_resultCode(resultCode)
    {
    }

    void FileRemoveResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileRemoveResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileRemoveResponse::m_resultCode);
        }
    }

    FileCopyRequest::FileCopyRequest(const VQStd::string& srcPath, const VQStd::string& destPath)
        : m_srcPath(srcPath)
        , m_destPath(destPath)
    {
        VQ_Assert(!m_srcPath.empty(), "Source path is empty");
        VQ_Assert(!m_destPath.empty(), "Destination path is empty");
    }

    void FileCopyRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileCopyRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("SourcePath", &FileCopyRequest::m_srcPath)
                ->Field("DestPath", &FileCopyRequest::m_destPath);
        }
    }

    FileCopyResponse::FileCopyResponse(VQ::u32 resultCode)
        : m_resultCode(resultCode)
    {
    }

    void FileCopyResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileCopyResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileCopyResponse::m_resultCode);
        }
    }

    FileRenameRequest::FileRenameRequest(const VQStd::string& srcPath, const VQStd::string& destPath)
        : m_srcPath(srcPath)
        , m_destPath(destPath)
    {
        VQ_Assert(!m_srcPath.empty(), "Source path is empty");
        VQ_Assert(!m_destPath.empty(), "Destination path is empty");
    }

    void FileRenameRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileRenameRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("SourcePath", &FileRenameRequest::m_srcPath)
                ->Field("DestPath", &FileRenameRequest::m_destPath);
        }
    }

    FileRenameResponse::FileRenameResponse(VQ::u32 resultCode)
        : m_resultCode(resultCode)
    {
    }

    void FileRenameResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileRenameResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileRenameResponse::m_resultCode);
        }
    }

    FindFilesRequest::FindFilesRequest(const VQStd::string& path, const VQStd::string& filter)
        : m_path(path)
        , m_filter(filter)
    {
        VQ_Assert(!m_path.empty(), "FindFilesRequest: empty path");
        VQ_Assert(!m_filter.empty(), "FindFilesRequest: empty filter");
    }

    void FindFilesRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FindFilesRequest, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("Path", &FindFilesRequest::m_path)
                ->Field("Filter", &FindFilesRequest::m_filter);
        }
    }

    FindFilesResponse::FindFilesResponse(VQ::u32 resultCode, const FileList& files)
        : m_resultCode(resultCode)
        , m_files(files)
    {
    }

    void FindFilesResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FindFilesResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FindFilesResponse::m_resultCode)
                ->Field("Files", &FindFilesResponse::m_files);
        }
    }

    void FileTreeRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTreeRequest, BaseDazazIredizireMessage>()
                ->Version(1);
        }
    }

    FileTreeResponse::FileTreeResponse(VQ::u32 resultCode, const FileList& files, const FileList& folders)
        : m_resultCode(resultCode)
        , m_files(files)
        , m_folders(folders)
    {
    }

    void FileTreeResponse::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FileTreeResponse, BaseDazazIredizireMessage>()
                ->Version(1)
                ->Field("ResultCode", &FileTreeResponse::m_resultCode)
                ->Field("Files", &FileTreeResponse::m_files)
                ->Field("Folders", &FileTreeResponse::m_folders);
        }
    }

    void ReflectFileAccessMessages(VQ::ReflectContext* context)
    {
        FileOpenRequest::Reflect(context);
        FileOpenResponse::Reflect(context);
        FileCloseRequest::Reflect(context);
        FileReadRequest::Reflect(context);
        FileReadResponse::Reflect(context);
        FileWriteRequest::Reflect(context);
        FileWriteResponse::Reflect(context);
        FileTellRequest::Reflect(context);
        FileTellResponse::Reflect(context);
        FileSeekRequest::Reflect(context);
        FileSeekResponse::Reflect(context);
        FileIsReadOnlyRequest::Reflect(context);
        FileIsReadOnlyResponse::Reflect(context);
        PathIsDirectoryRequest::Reflect(context);
        PathIsDirectoryResponse::Reflect(context);
        FileSizeRequest::Reflect(context);
        FileSizeResponse::Reflect(context);
        FileModTimeRequest::Reflect(context);
        FileModTimeResponse::Reflect(context);
        FileExistsRequest::Reflect(context);
        FileExistsResponse::Reflect(context);
        FileFlushRequest::Reflect(context);
        FileFlushResponse::Reflect(context);
        PathCreateRequest::Reflect(context);
        PathCreateResponse::Reflect(context);
        PathDestroyRequest::Reflect(context);
        PathDestroyResponse::Reflect(context);
        FileRemoveRequest::Reflect(context);
        FileRemoveResponse::Reflect(context);
        FileCopyRequest::Reflect(context);
        FileCopyResponse::Reflect(context);
        FileRenameRequest::Reflect(context);
        FileRenameResponse::Reflect(context);
        FindFilesRequest::Reflect(context);
        FindFilesResponse::Reflect(context);
        FileTreeRequest::Reflect(context);
        FileTreeResponse::Reflect(context);
    }
} // namespace VqFramework::AssetSystem
