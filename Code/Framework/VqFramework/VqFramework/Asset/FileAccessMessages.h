#pragma once
// The requests and responses with which a process opens, reads, writes and
// inspects files that the asset processor holds. A request and its response
// share one frame type; the class type ids are the wire contract. No file
// message asks for fencing. Constructors report bad arguments as assertions
// and build the message all the same.

#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework::AssetSystem
{
    using FileList = VQStd::vector<VQStd::string>;

    //! The result a response holds until an answer states one: the file IO's error (1). An answer read into the
    //! response keeps what it leaves out, and a peer that said nothing about the outcome has reported no success.
    inline constexpr VQ::u32 UnstatedResult = 1;

    class FileOpenRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileOpenRequest, "{C230ADF3-970D-4A4D-A128-112C9E2DC164}", 0x344f46cau);

        FileOpenRequest() = default;
        FileOpenRequest(const char* filePath, VQ::u32 mode);

        VQStd::string m_filePath;
        VQ::u32 m_mode = 0;
    };

    class FileOpenResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileOpenResponse, "{50EC3F69-C6F6-4835-964B-155112B37EDC}", FileOpenRequest::MessageType);

        FileOpenResponse() = default;
        FileOpenResponse(VQ::u32 fileHandle, VQ::u32 resultCode);

        VQ::u32 m_fileHandle = 0;
        VQ::u32 m_resultCode = UnstatedResult;
    };

    class FileCloseRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileCloseRequest, "{D294976E-7664-436F-ACA4-7BCABAA2F5EC}", 0xb99bf25eu);

        FileCloseRequest() = default;
        explicit FileCloseRequest(VQ::u32 fileHandle);

        VQ::u32 m_fileHandle = 0;
    };

    class FileReadRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileReadRequest, "{9FC866C7-A9C0-41CB-BC41-A333240D3C7E}", 0x08688409u);

        FileReadRequest() = default;
        FileReadRequest(VQ::u32 fileHandle, VQ::u64 bytesToRead, bool failOnFewerRead);

        VQ::u32 m_fileHandle = 0;
        VQ::u64 m_bytesToRead = 0;
        bool m_failOnFewerRead = false;
    };

    class FileReadResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileReadResponse, "{FFD02544-A10A-42B2-9899-54D7F6C426ED}", FileReadRequest::MessageType);

        FileReadResponse() = default;
        FileReadResponse(VQ::u32 resultCode, const void* data, VQ::u64 dataLength);

        VQ::u32 m_resultCode = UnstatedResult;
        VQStd::vector<VQ::u8> m_data;
    };

    class FileWriteRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileWriteRequest, "{4CB9EBC7-ACB9-45DC-9D58-2E8BDF975E12}", 0xd7f109c5u);

        FileWriteRequest() = default;
        FileWriteRequest(VQ::u32 fileHandle, const void* data, VQ::u64 dataLength);

        VQ::u32 m_fileHandle = 0;
        VQStd::vector<VQ::u8> m_data;
    };

    class FileWriteResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileWriteResponse, "{6EBE6BF5-3B7E-4C49-9B17-14025F5B80CA}", FileWriteRequest::MessageType);

        FileWriteResponse() = default;
        FileWriteResponse(VQ::u32 resultCode, VQ::u64 bytesWritten);

        VQ::u32 m_resultCode = UnstatedResult;
        VQ::u64 m_bytesWritten = 0;
    };

    class FileTellRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileTellRequest, "{EF11067E-5C35-4A3F-8BB2-FEC57C037E3F}", 0x96762daau);

        FileTellRequest() = default;
        explicit FileTellRequest(VQ::u32 fileHandle);

        VQ::u32 m_fileHandle = 0;
    };

    class FileTellResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileTellResponse, "{18870776-D1FF-40DA-B78D-3A3BB40F20F8}", FileTellRequest::MessageType);

        FileTellResponse() = default;
        FileTellResponse(VQ::u32 resultCode, VQ::u64 offset);

        VQ::u32 m_resultCode = UnstatedResult;
        VQ::u64 m_offset = 0;
    };

    class FileSeekRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileSeekRequest, "{B6E9C144-8033-416D-8E90-0260BE32E164}", 0x44073bf9u);

        FileSeekRequest() = default;
        FileSeekRequest(VQ::u32 fileHandle, VQ::u32 seekMode, VQ::s64 offset);

        VQ::u32 m_fileHandle = 0;
        VQ::u32 m_seekMode = 0;
        VQ::s64 m_offset = 0;
    };

    class FileSeekResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileSeekResponse, "{D6D1AD08-1051-4E0D-8F08-41C2460747F3}", FileSeekRequest::MessageType);

        FileSeekResponse() = default;
        explicit FileSeekResponse(VQ::u32 resultCode);

        VQ::u32 m_resultCode = UnstatedResult;
    };

    class FileIsReadOnlyRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileIsReadOnlyRequest, "{408CBD3D-582B-4C78-968D-00BDA9B7CBF3}", 0x6ee110cfu);

        FileIsReadOnlyRequest() = default;
        explicit FileIsReadOnlyRequest(const VQStd::string& filePath);

        VQStd::string m_filePath;
    };

    class FileIsReadOnlyResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileIsReadOnlyResponse, "{E0FC20EC-2563-47DE-9D6B-ADCEB14ED70E}", FileIsReadOnlyRequest::MessageType);

        FileIsReadOnlyResponse() = default;
        explicit FileIsReadOnlyResponse(bool isReadOnly);

        bool m_isReadOnly = false;
    };

    class PathIsDirectoryRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(PathIsDirectoryRequest, "{0F35F08C-4F93-4EA5-8C98-7FB923160A39}", 0xfe975e0eu);

        PathIsDirectoryRequest() = default;
        explicit PathIsDirectoryRequest(const VQStd::string& path);

        VQStd::string m_path;
    };

    class PathIsDirectoryResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(PathIsDirectoryResponse, "{24BCC53E-1364-4C1E-BB19-7346CB3A2E7D}", PathIsDirectoryRequest::MessageType);

        PathIsDirectoryResponse() = default;
        explicit PathIsDirectoryResponse(bool isDir);

        bool m_isDir = false;
    };

    class FileSizeRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileSizeRequest, "{08F67CF7-A91A-498E-A010-7E3FCDE959FC}", 0x67ffe104u);

        FileSizeRequest() = default;
        explicit FileSizeRequest(const VQStd::string& filePath);

        VQStd::string m_filePath;
    };

    class FileSizeResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileSizeResponse, "{8FA2402C-5ED4-4B5B-BF64-71D3888A4F0D}", FileSizeRequest::MessageType);

        FileSizeResponse() = default;
        FileSizeResponse(VQ::u32 resultCode, VQ::u64 size);

        VQ::u32 m_resultCode = UnstatedResult;
        VQ::u64 m_size = 0;
    };

    class FileModTimeRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileModTimeRequest, "{AFE37457-7EBE-4432-A6CA-78EEDF82F760}", 0xee6f318cu);

        FileModTimeRequest() = default;
        explicit FileModTimeRequest(const VQStd::string& filePath);

        VQStd::string m_filePath;
    };

    class FileModTimeResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileModTimeResponse, "{4F347EBF-74C5-4963-807B-11CB7268AD08}", FileModTimeRequest::MessageType);

        FileModTimeResponse() = default;
        explicit FileModTimeResponse(VQ::u64 modTime);

        VQ::u64 m_modTime = 0;
    };

    class FileExistsRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileExistsRequest, "{82751F22-4441-42E7-8187-4D84B97BD2AD}", 0xa2ef8699u);

        FileExistsRequest() = default;
        explicit FileExistsRequest(const VQStd::string& filePath);

        VQStd::string m_filePath;
    };

    class FileExistsResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileExistsResponse, "{D5B51BB4-4683-476E-BC2F-6906D17EE028}", FileExistsRequest::MessageType);

        FileExistsResponse() = default;
        explicit FileExistsResponse(bool exists);

        bool m_exists = false;
    };

    class FileFlushRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileFlushRequest, "{0313BA96-2844-4007-9EB8-B98831CA68C7}", 0x1e7b2735u);

        FileFlushRequest() = default;
        explicit FileFlushRequest(VQ::u32 fileHandle);

        VQ::u32 m_fileHandle = 0;
    };

    class FileFlushResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileFlushResponse, "{8085022A-58DB-4CB4-A81C-B32B4B6DBB0A}", FileFlushRequest::MessageType);

        FileFlushResponse() = default;
        explicit FileFlushResponse(VQ::u32 resultCode);

        VQ::u32 m_resultCode = UnstatedResult;
    };

    class PathCreateRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(PathCreateRequest, "{C7DF8777-2497-4473-8F33-AFD5A4015497}", 0xc047183bu);

        PathCreateRequest() = default;
        explicit PathCreateRequest(const VQStd::string& path);

        VQStd::string m_path;
    };

    class PathCreateResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(PathCreateResponse, "{8FA23D48-93E4-453A-BBC3-58C831265B42}", PathCreateRequest::MessageType);

        PathCreateResponse() = default;
        explicit PathCreateResponse(VQ::u32 resultCode);

        VQ::u32 m_resultCode = UnstatedResult;
    };

    class PathDestroyRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(PathDestroyRequest, "{628A4C23-1F32-4A35-91F0-C7DFB76FAA9C}", 0xe761d533u);

        PathDestroyRequest() = default;
        explicit PathDestroyRequest(const VQStd::string& path);

        VQStd::string m_path;
    };

    class PathDestroyResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(PathDestroyResponse, "{850AEAB7-E3AD-4BD4-A08E-78A4E3A62D73}", PathDestroyRequest::MessageType);

        PathDestroyResponse() = default;
        explicit PathDestroyResponse(VQ::u32 resultCode);

        VQ::u32 m_resultCode = UnstatedResult;
    };

    class FileRemoveRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileRemoveRequest, "{3EB05CEF-D98A-47EC-A688-A485EFB11DC6}", 0x78f0fd19u);

        FileRemoveRequest() = default;
        explicit FileRemoveRequest(const VQStd::string& filePath);

        VQStd::string m_filePath;
    };

    class FileRemoveResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileRemoveResponse, "{1B81110E-7004-462A-98EB-12C3D73477BB}", FileRemoveRequest::MessageType);

        FileRemoveResponse() = default;
        explicit FileRemoveResponse(VQ::u32 resultCode);

        VQ::u32 m_resultCode = UnstatedResult;
    };

    class FileCopyRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileCopyRequest, "{2107C8FD-8150-44A1-B984-AA70D9FD36E2}", 0xdd857eecu);

        FileCopyRequest() = default;
        FileCopyRequest(const VQStd::string& srcPath, const VQStd::string& destPath);

        VQStd::string m_srcPath;
        VQStd::string m_destPath;
    };

    class FileCopyResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileCopyResponse, "{968DBCE3-2916-47F4-8AB2-A2E12179FB49}", FileCopyRequest::MessageType);

        FileCopyResponse() = default;
        explicit FileCopyResponse(VQ::u32 resultCode);

        VQ::u32 m_resultCode = UnstatedResult;
    };

    class FileRenameRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileRenameRequest, "{188FD344-DDE2-4C25-BBE0-360F2022B276}", 0xc9edb467u);

        FileRenameRequest() = default;
        FileRenameRequest(const VQStd::string& srcPath, const VQStd::string& destPath);

        VQStd::string m_srcPath;
        VQStd::string m_destPath;
    };

    class FileRenameResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileRenameResponse, "{F553AC26-7C05-4C1B-861D-6C8D934E151D}", FileRenameRequest::MessageType);

        FileRenameResponse() = default;
        explicit FileRenameResponse(VQ::u32 resultCode);

        VQ::u32 m_resultCode = UnstatedResult;
    };

    class FindFilesRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FindFilesRequest, "{66355EF6-B91F-4E2E-B50A-F59F6E46712D}", 0xf06cf14fu);

        FindFilesRequest() = default;
        FindFilesRequest(const VQStd::string& path, const VQStd::string& filter);

        VQStd::string m_path;
        VQStd::string m_filter;
    };

    class FindFilesResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FindFilesResponse, "{422C7AD1-CEA7-4E1C-B098-687B2A68116F}", FindFilesRequest::MessageType);

        FindFilesResponse() = default;
        FindFilesResponse(VQ::u32 resultCode, const FileList& files);

        VQ::u32 m_resultCode = UnstatedResult;
        FileList m_files;
    };

    class FileTreeRequest : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileTreeRequest, "{6838CC3C-2CF1-443C-BFBF-A530003B6A71}", 0x27019bb2u);

    };

    class FileTreeResponse : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(FileTreeResponse, "{0F7854DA-63FA-4D59-B298-53D84150DFF9}", FileTreeRequest::MessageType);

        FileTreeResponse() = default;
        FileTreeResponse(VQ::u32 resultCode, const FileList& files, const FileList& folders);

        VQ::u32 m_resultCode = UnstatedResult;
        FileList m_files;
        FileList m_folders;
    };

    //! Reflects every file access message.
    void ReflectFileAccessMessages(VQ::ReflectContext* context);
} // namespace VqFramework::AssetSystem
