/*
 * Carries out one file request per call: the message type picks a case, which unpacks the payload,
 * maps the peer's path into the served folders or its handle through the owner table, runs the
 * local file IO and fills in a response. A successful open enters the handle in m_owners; a close
 * or ClosePeerFiles takes it out again. m_ownerLock guards that table alone, not the file
 * operations. A Peer is compared by address only, so ClosePeerFiles has to run before the same
 * address can stand for another connection, which would otherwise inherit the open handles.
 */
#include <FileService.h>

#include <VqFramework/Asset/FileAccessMessages.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace Pavane
{
    using namespace VqFramework::AssetSystem;
    using VQ::IO::ResultCode;

    namespace
    {
        constexpr VQ::u32 s_success = static_cast<VQ::u32>(ResultCode::Success);
        constexpr VQ::u32 s_error = static_cast<VQ::u32>(ResultCode::Error);

        VQ::u32 CodeOf(VQ::IO::Result result) { return static_cast<VQ::u32>(result.GetResultCode()); }

        //! A regular file, or none yet to be made: opening a named pipe or a device would wait for its other end
        //! and stall every peer of the processor.
        bool IsOpenable(const std::filesystem::path& path)
        {
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::status(path, error);
            // The status follows links, so a link to a pipe is judged as the pipe. The error code
            // is not consulted because a missing file can set it too; a path whose status cannot
            // be read has neither accepted type and is refused.
            return std::filesystem::is_regular_file(status) || status.type() == std::filesystem::file_type::not_found;
        }
    } // namespace

    FileService::FileService(const ServedFolders& folders)
        : m_folders(folders)
    {
    }

    // The lock covers the lookup and not the file operation that follows, so a long read by one
    // peer does not hold up the others. When peer A opened handle 7, a request of peer B naming 7
    // gets InvalidHandle, just as it would for a number that was never handed out.
    VQ::IO::HandleType FileService::OwnHandle(Peer peer, VQ::IO::HandleType handle) const
    {
        std::lock_guard<std::mutex> lock(m_ownerLock);
        const auto found = m_owners.find(handle);
        return found != m_owners.end() && found->second == peer ? handle : VQ::IO::InvalidHandle;
    }

    void FileService::ClosePeerFiles(Peer peer)
    {
        // The handles are gathered under the lock and closed after it is released. Their entries
        // leave the table first, so no later lookup can return a handle whose file has already
        // been closed here.
        std::vector<VQ::IO::HandleType> left;
        {
            std::lock_guard<std::mutex> lock(m_ownerLock);
            for (auto owner = m_owners.begin(); owner != m_owners.end();)
            {
                if (owner->second == peer)
                {
                    left.push_back(owner->first);
                    // Erasing invalidates the iterator to the erased entry, so the loop goes on
                    // from the one erase returns.
                    owner = m_owners.erase(owner);
                }
                else
                {
                    ++owner;
                }
            }
        }
        for (const VQ::IO::HandleType handle : left)
        {
            m_files.Close(handle);
        }
    }

    // Answers Unreadable when a close cannot be unpacked and NotServed for a type without a case
    // here, without calling reply in either case. The lambdas below hold references and the peer
    // of this call, so they must not outlive it.
    FileService::Outcome FileService::Handle(Peer peer, const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload, const Reply& reply)
    {
        // Handles are numbered in sequence for every peer alike: one a peer did not open is not its to use.
        const auto own = [this, peer](VQ::IO::HandleType handle) { return OwnHandle(peer, handle); };
        // A path is resolved here once; the file IO then only sees paths inside the served folders.
        const auto resolve = [this](const VQStd::string& path, bool allowRoot = false) { return m_folders.Resolve(Text(path), allowRoot); };
        // What a removal or a rename acts on: a link in the served folders itself (where it points must be served
        // too), anything else resolved.
        const auto entry = [this, &resolve](const VQStd::string& path)
        {
            // The full resolution comes first, so a link that leads out of the served folders
            // gives an empty path and is refused. With a link a.txt pointing to b.txt beside it,
            // resolve names b.txt and ResolveLink names a.txt; the link wins, so removing a.txt
            // leaves b.txt in place.
            const std::filesystem::path resolved = resolve(path);
            const std::filesystem::path link = resolved.empty() ? std::filesystem::path() : m_folders.ResolveLink(Text(path));
            return link.empty() ? resolved : link;
        };

        switch (header.m_type)
        {
        case FileOpenRequest::MessageType:
            return ServeRequest<FileOpenRequest>(header, payload, reply,
                [&](const FileOpenRequest& request)
                {
                    const std::filesystem::path path = resolve(request.m_filePath);
                    VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
                    // These checks run before the file IO is touched, since opening can itself
                    // create the file or block. Mode 0 asks for neither reading nor writing and is
                    // refused like a bad path.
                    if (path.empty() || request.m_mode == 0 || !IsOpenable(path))
                    {
                        return FileOpenResponse(VQ::IO::InvalidHandle, s_error);
                    }
                    const VQ::u32 code = CodeOf(m_files.Open(path.c_str(), static_cast<VQ::IO::OpenMode>(request.m_mode), handle));
                    if (code != s_success)
                    {
                        return FileOpenResponse(VQ::IO::InvalidHandle, code);
                    }
                    // The owner is recorded before the response is returned, so the table knows
                    // the handle by the time the peer can name it in a next request. A failed open
                    // returned earlier and leaves no entry.
                    std::lock_guard<std::mutex> lock(m_ownerLock);
                    m_owners.emplace(handle, peer);
                    return FileOpenResponse(handle, code);
                });
        case FileCloseRequest::MessageType:
        {
            // Unpacked by hand, because the handlers given to ServeRequest return a response and a
            // close has none.
            FileCloseRequest request;
            if (!UnpackMessage(payload, header.m_size, request))
            {
                return Outcome::Unreadable;
            }
            // Lookup and erase share one lock, so of two closes of the same handle only one finds
            // the entry and goes on to close the file.
            bool owned = false;
            {
                std::lock_guard<std::mutex> lock(m_ownerLock);
                const auto found = m_owners.find(request.m_fileHandle);
                owned = found != m_owners.end() && found->second == peer;
                if (owned)
                {
                    m_owners.erase(found);
                }
            }
            if (owned)
            {
                m_files.Close(request.m_fileHandle); // no answer exists for a close
            }
            // A handle the peer does not own is passed over in silence: the message was readable,
            // and there is no answer that could carry a failure.
            return Outcome::Handled;
        }
        case FileReadRequest::MessageType:
            return ServeRequest<FileReadRequest>(header, payload, reply,
                [&](const FileReadRequest& request)
                {
                    // The buffer is bounded before it is allocated, whatever size the peer names:
                    // a request for 10485760 bytes gets a buffer of 4194304. m_failOnFewerRead is
                    // then judged against this shortened size, so the cut alone does not make a
                    // read fail.
                    std::vector<VQ::u8> data(static_cast<std::size_t>(std::min<VQ::u64>(request.m_bytesToRead, MaxReadSize)));
                    VQ::u64 bytesRead = 0;
                    const VQ::u32 code = CodeOf(m_files.Read(own(request.m_fileHandle), data.data(), data.size(), request.m_failOnFewerRead, &bytesRead));
                    // The count decides how many bytes the response takes from data, so it is held
                    // to the buffer's size.
                    bytesRead = std::min<VQ::u64>(bytesRead, data.size());
                    // With no bytes read the response gets a null pointer and length 0; the code
                    // still tells an empty read from a failed one.
                    return bytesRead != 0 ? FileReadResponse(code, data.data(), bytesRead) : FileReadResponse(code, nullptr, 0);
                });
        case FileWriteRequest::MessageType:
            return ServeRequest<FileWriteRequest>(header, payload, reply,
                [&](const FileWriteRequest& request)
                {
                    // Starts at 0, so a write that fails before setting it reports nothing
                    // written.
                    VQ::u64 written = 0;
                    const VQ::u32 code = CodeOf(m_files.Write(own(request.m_fileHandle), request.m_data.data(), request.m_data.size(), &written));
                    return FileWriteResponse(code, written);
                });
        case FileTellRequest::MessageType:
            return ServeRequest<FileTellRequest>(header, payload, reply,
                [&](const FileTellRequest& request)
                {
                    VQ::u64 offset = 0;
                    const VQ::u32 code = CodeOf(m_files.Tell(own(request.m_fileHandle), offset));
                    return FileTellResponse(code, offset);
                });
        case FileSeekRequest::MessageType:
            return ServeRequest<FileSeekRequest>(header, payload, reply,
                [&](const FileSeekRequest& request)
                {
                    // The number comes from the peer and is checked before the cast, so no value
                    // above the last accepted seek type reaches the file IO. A seek type added
                    // after SeekFromEnd would be refused until this bound is moved.
                    if (request.m_seekMode > static_cast<VQ::u32>(VQ::IO::SeekType::SeekFromEnd))
                    {
                        return FileSeekResponse(s_error);
                    }
                    const VQ::IO::SeekType type = static_cast<VQ::IO::SeekType>(request.m_seekMode);
                    return FileSeekResponse(CodeOf(m_files.Seek(own(request.m_fileHandle), request.m_offset, type)));
                });
        case FileFlushRequest::MessageType:
            return ServeRequest<FileFlushRequest>(header, payload, reply,
                [&](const FileFlushRequest& request) { return FileFlushResponse(CodeOf(m_files.Flush(own(request.m_fileHandle)))); });
        case FileIsReadOnlyRequest::MessageType:
            return ServeRequest<FileIsReadOnlyRequest>(header, payload, reply,
                [&](const FileIsReadOnlyRequest& request)
                {
                    // The query changes nothing, so a served folder itself may be named. The
                    // response has no error code: a refused path answers false, which therefore
                    // does not prove that the path can be written.
                    const std::filesystem::path path = resolve(request.m_filePath, true);
                    return FileIsReadOnlyResponse(!path.empty() && m_files.IsReadOnly(path.c_str()));
                });
        case PathIsDirectoryRequest::MessageType:
            return ServeRequest<PathIsDirectoryRequest>(header, payload, reply,
                [&](const PathIsDirectoryRequest& request)
                {
                    const std::filesystem::path path = resolve(request.m_path, true);
                    return PathIsDirectoryResponse(!path.empty() && m_files.IsDirectory(path.c_str()));
                });
        case FileSizeRequest::MessageType:
            return ServeRequest<FileSizeRequest>(header, payload, reply,
                [&](const FileSizeRequest& request)
                {
                    const std::filesystem::path path = resolve(request.m_filePath);
                    VQ::u64 size = 0;
                    // A refused path never reaches the file IO, and its size stays 0 beside the
                    // error code.
                    const VQ::u32 code = path.empty() ? s_error : CodeOf(m_files.Size(path.c_str(), size));
                    return FileSizeResponse(code, size);
                });
        case FileModTimeRequest::MessageType:
            return ServeRequest<FileModTimeRequest>(header, payload, reply,
                [&](const FileModTimeRequest& request)
                {
                    const std::filesystem::path path = resolve(request.m_filePath, true);
                    // Without a code in this response, 0 also stands for a path that was refused.
                    return FileModTimeResponse(path.empty() ? 0 : m_files.ModificationTime(path.c_str()));
                });
        case FileExistsRequest::MessageType:
            return ServeRequest<FileExistsRequest>(header, payload, reply,
                [&](const FileExistsRequest& request)
                {
                    const std::filesystem::path path = resolve(request.m_filePath, true);
                    return FileExistsResponse(!path.empty() && m_files.Exists(path.c_str()));
                });
        case PathCreateRequest::MessageType:
            return ServeRequest<PathCreateRequest>(header, payload, reply,
                [&](const PathCreateRequest& request)
                {
                    // Naming a served folder itself is allowed here, as creating a path cannot
                    // take it away; the removal cases resolve without that permission.
                    const std::filesystem::path path = resolve(request.m_path, true);
                    return PathCreateResponse(path.empty() ? s_error : CodeOf(m_files.CreatePath(path.c_str())));
                });
        case PathDestroyRequest::MessageType:
            return ServeRequest<PathDestroyRequest>(header, payload, reply,
                [&](const PathDestroyRequest& request)
                {
                    const std::filesystem::path path = entry(request.m_path);
                    std::error_code error;
                    // is_directory follows links, so a link to a folder passes and remove_all then
                    // deletes just the link. A plain file or a missing path is refused here,
                    // although remove_all would delete the first and count the second as no error.
                    if (path.empty() || !std::filesystem::is_directory(path, error))
                    {
                        return PathDestroyResponse(s_error);
                    }
                    // Links inside the folder are removed, never followed: what they point to stays.
                    std::filesystem::remove_all(path, error);
                    // A removal that fails halfway answers with an error, but what it had already
                    // deleted stays deleted.
                    return PathDestroyResponse(error ? s_error : s_success);
                });
        case FileRemoveRequest::MessageType:
            return ServeRequest<FileRemoveRequest>(header, payload, reply,
                [&](const FileRemoveRequest& request)
                {
                    const std::filesystem::path path = entry(request.m_filePath);
                    return FileRemoveResponse(path.empty() ? s_error : CodeOf(m_files.Remove(path.c_str())));
                });
        case FileCopyRequest::MessageType:
            return ServeRequest<FileCopyRequest>(header, payload, reply,
                [&](const FileCopyRequest& request)
                {
                    const std::filesystem::path source = resolve(request.m_srcPath);
                    const std::filesystem::path destination = resolve(request.m_destPath);
                    // Both ends are checked, as a pipe would block on either side. The destination
                    // may be missing, which IsOpenable accepts; an existing folder at either end
                    // is refused.
                    const bool copyable = !source.empty() && !destination.empty() && IsOpenable(source) && IsOpenable(destination);
                    return FileCopyResponse(copyable ? CodeOf(m_files.Copy(source.c_str(), destination.c_str())) : s_error);
                });
        case FileRenameRequest::MessageType:
            return ServeRequest<FileRenameRequest>(header, payload, reply,
                [&](const FileRenameRequest& request)
                {
                    // The source goes through entry, so a link is renamed itself and its target
                    // keeps its name. The destination is resolved in full, so a link there stands
                    // for the path it points to.
                    const std::filesystem::path source = entry(request.m_srcPath);
                    const std::filesystem::path destination = resolve(request.m_destPath);
                    return FileRenameResponse(
                        source.empty() || destination.empty() ? s_error : CodeOf(m_files.Rename(source.c_str(), destination.c_str())));
                });
        case FindFilesRequest::MessageType:
            return ServeRequest<FindFilesRequest>(header, payload, reply,
                [&](const FindFilesRequest& request)
                {
                    const std::filesystem::path path = resolve(request.m_path, true);
                    FileList files;
                    if (path.empty() || request.m_filter.empty())
                    {
                        return FindFilesResponse(s_error, files);
                    }
                    // The callback copies each name into files, as the pointer is only relied on
                    // during the call, and it returns true for every match so that it does not cut
                    // the search short.
                    const VQ::u32 code = CodeOf(m_files.FindFiles(path.c_str(), request.m_filter.c_str(),
                        [&files](const char* file)
                        {
                            files.emplace_back(file);
                            return true;
                        }));
                    return FindFilesResponse(code, files);
                });
        case FileTreeRequest::MessageType:
            return ServeRequest<FileTreeRequest>(header, payload, reply,
                [&](const FileTreeRequest&)
                {
                    // The project's tree, relative to the project; links are listed but not entered.
                    const std::filesystem::path project = resolve(".", true);
                    FileList files;
                    FileList folders;
                    std::error_code error;
                    // increment with an error code is used because ++ would throw on a folder that
                    // cannot be read. An error ends the walk, and the entries found so far are
                    // sent along with s_error. An empty project path fails at the iterator's
                    // construction and takes the same way.
                    for (std::filesystem::recursive_directory_iterator entry(project, error), end; !error && entry != end; entry.increment(error))
                    {
                        std::error_code kindError;
                        // The link test has to come first because is_directory looks through
                        // links: a link to a folder is listed among the files. kindError is kept
                        // apart from error, so an entry whose kind cannot be read lands among the
                        // files instead of ending the walk.
                        const bool isFolder = !entry->is_symlink(kindError) && entry->is_directory(kindError);
                        // Written with forward slashes on every platform: a file b.usda in the
                        // project's folder a is sent as a/b.usda.
                        const std::string relative = entry->path().lexically_relative(project).generic_string();
                        (isFolder ? folders : files).emplace_back(relative.c_str());
                    }
                    return FileTreeResponse(error ? s_error : s_success, files, folders);
                });
        default:
            return Outcome::NotServed;
        }
    }
} // namespace Pavane
