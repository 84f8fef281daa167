#pragma once
// The request objects that travel through the streamer. A request is a tree
// node: stages split work into child requests counted in the parent's
// dependencies, and completion flows up the parent chain. Client requests
// (ExternalFileRequest) carry a reference count and return to their context's
// recycle bin when the last FileRequestPtr goes.

#include <VqCore/IO/CompressionInfo.h>
#include <VqCore/IO/Streamer/FileRange.h>
#include <VqCore/IO/Streamer/IStreamerTypes.h>
#include <VqCore/IO/Streamer/RequestPath.h>
#include <VqCore/IO/Streamer/Statistics.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <any>
#include <atomic>
#include <memory>
#include <mutex>

namespace VQ::IO
{
    class ExternalFileRequest;
    class FileRequest;
    class StreamerContext;

    using FileRequestPtr = VQStd::intrusive_ptr<ExternalFileRequest>;

    namespace Requests
    {
        using Deadline = IStreamerTypes::TimePoint;
        static constexpr Deadline NoDeadline = Deadline::max();

        //! Owns a client request; the link above it in the stack.
        struct ExternalRequestData
        {
            FileRequestPtr m_request;
        };
        struct RequestPathStoreData
        {
            RequestPath m_path;
        };
        //! The client's read: either a caller buffer or an allocator that provides one.
        struct ReadRequestData
        {
            RequestPath m_path;
            IStreamerTypes::RequestMemoryAllocator* m_allocator = nullptr;
            Deadline m_deadline = NoDeadline;
            void* m_output = nullptr;
            u64 m_outputSize = 0;
            u64 m_offset = 0;
            u64 m_size = 0;
            IStreamerTypes::Priority m_priority = 0;
            u8 m_memoryType = 0;
        };
        //! A stage's read; the path belongs to an ancestor request.
        struct ReadData
        {
            const RequestPath& m_path;
            void* m_output;
            u64 m_outputSize;
            u64 m_offset;
            u64 m_size;
            bool m_sharedRead;
        };
        struct CompressedReadData
        {
            CompressionInfo m_compressionInfo;
            void* m_output = nullptr;
            u64 m_readOffset = 0;
            u64 m_readSize = 0;
        };
        struct WaitData
        {
        };
        struct FileExistsCheckData
        {
            const RequestPath& m_path;
            bool m_found = false;
        };
        struct FileMetaDataRetrievalData
        {
            const RequestPath& m_path;
            u64 m_fileSize = 0;
            bool m_found = false;
        };
        struct CancelData
        {
            FileRequestPtr m_target;
        };
        struct RescheduleData
        {
            FileRequestPtr m_target;
            Deadline m_newDeadline;
            IStreamerTypes::Priority m_newPriority;
        };
        struct FlushData
        {
            RequestPath m_path;
        };
        struct FlushAllData
        {
        };
        struct CreateDedicatedCacheData
        {
            RequestPath m_path;
            FileRange m_range;
        };
        struct DestroyDedicatedCacheData
        {
            RequestPath m_path;
            FileRange m_range;
        };
        struct ReportData
        {
            VQStd::vector<Statistic>& m_output;
            IStreamerTypes::ReportType m_reportType;
        };
        struct CustomData
        {
            std::any m_data;
            bool m_failWhenUnhandled;
        };
    } // namespace Requests

    class FileRequest
    {
    public:
        using CommandVariant = VQStd::variant<std::monostate, Requests::ExternalRequestData, Requests::RequestPathStoreData,
            Requests::ReadRequestData, Requests::ReadData, Requests::CompressedReadData, Requests::WaitData, Requests::FileExistsCheckData,
            Requests::FileMetaDataRetrievalData, Requests::CancelData, Requests::RescheduleData, Requests::FlushData, Requests::FlushAllData,
            Requests::CreateDedicatedCacheData, Requests::DestroyDedicatedCacheData, Requests::ReportData, Requests::CustomData>;
        using OnCompletionCallback = VQStd::function<void(FileRequest& request)>;
        using TimePoint = IStreamerTypes::TimePoint;
        using Status = IStreamerTypes::RequestStatus;

        enum class Usage : u8
        {
            Internal = 0,
            External = 1,
        };

        //! Callers keep a parent's children below this count; the counter has 16 bits.
        static constexpr u16 MaxDependencies = 0xFF00;

        explicit FileRequest(Usage usage = Usage::Internal);
        ~FileRequest();
        FileRequest(const FileRequest&) = delete;
        FileRequest& operator=(const FileRequest&) = delete;

        void CreateRequestLink(FileRequestPtr&& request);
        void CreateRequestPathStore(FileRequest* parent, RequestPath path);
        void CreateReadRequest(RequestPath path, void* output, u64 outputSize, u64 offset, u64 size, TimePoint deadline, IStreamerTypes::Priority priority);
        void CreateReadRequest(RequestPath path, IStreamerTypes::RequestMemoryAllocator* allocator, u64 offset, u64 size, TimePoint deadline,
            IStreamerTypes::Priority priority);
        void CreateRead(FileRequest* parent, void* output, u64 outputSize, const RequestPath& path, u64 offset, u64 size, bool sharedRead = false);
        void CreateCompressedRead(FileRequest* parent, const CompressionInfo& compressionInfo, void* output, u64 readOffset, u64 readSize);
        void CreateCompressedRead(FileRequest* parent, CompressionInfo&& compressionInfo, void* output, u64 readOffset, u64 readSize);
        void CreateWait(FileRequest* parent);
        void CreateFileExistsCheck(const RequestPath& path);
        void CreateFileMetaDataRetrieval(const RequestPath& path);
        void CreateCancel(FileRequestPtr target);
        void CreateReschedule(FileRequestPtr target, TimePoint newDeadline, IStreamerTypes::Priority newPriority);
        void CreateFlush(RequestPath path);
        void CreateFlushAll();
        void CreateDedicatedCacheCreation(RequestPath path, const FileRange& range = {}, FileRequest* parent = nullptr);
        void CreateDedicatedCacheDestruction(RequestPath path, const FileRange& range = {}, FileRequest* parent = nullptr);
        void CreateReport(VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType);
        void CreateCustom(std::any data, bool failWhenUnhandled = true, FileRequest* parent = nullptr);

        void SetOptionalParent(FileRequest* parent);

        CommandVariant& GetCommand() { return m_command; }
        const CommandVariant& GetCommand() const { return m_command; }
        FileRequest* GetParent() { return m_parent; }
        const FileRequest* GetParent() const { return m_parent; }
        u16 GetNumDependencies() const { return m_dependencies.load(std::memory_order_acquire); }
        u64 GetPendingId() const { return m_pendingId; }
        Status GetStatus() const { return m_status.load(std::memory_order_acquire); }
        TimePoint GetEstimatedCompletion() const { return m_estimatedCompletion; }
        Usage GetUsage() const { return m_usage; }
        bool IsInRecycleBin() const { return m_inRecycleBin; }

        void SetStatus(Status newStatus);
        //! Written into this request and every ancestor.
        void SetEstimatedCompletion(TimePoint time);
        void SetCompletionCallback(OnCompletionCallback callback);
        bool FailsWhenUnhandled() const;
        //! Whether the first client link up the parent chain holds the target.
        bool WorksOn(const FileRequestPtr& target) const;

        // Bookkeeping of the streamer context.
        void Reset();
        void RunCompletionCallback();
        bool HasCompletionCallback() const { return static_cast<bool>(m_onCompletion); }
        void SetPendingId(u64 id) { m_pendingId = id; }
        void SetInRecycleBin(bool inBin) { m_inRecycleBin = inBin; }
        //! Answers the count left after removing one dependency.
        u16 RemoveDependency();

    private:
        void CheckEmptyCommand(const char* name);
        //! Gives back the buffer and the allocator lock a client read may hold.
        void ReleaseReadMemory();

        CommandVariant m_command;
        TimePoint m_estimatedCompletion{};
        FileRequest* m_parent = nullptr;
        u64 m_pendingId = 0;
        OnCompletionCallback m_onCompletion;
        std::atomic<Status> m_status{ Status::Pending };
        std::atomic<u16> m_dependencies{ 0 };
        Usage m_usage;
        bool m_inRecycleBin = false;
    };

    //! The context a client request came from, as its requests see it. A caller's reference to a request may
    //! outlive the streamer and its context: the context clears itself from here when it goes, under the lock
    //! that the last release of a request takes. Recursive: recycling a cancel or reschedule request lets go of
    //! the request it names, which may be the last reference to that one too.
    struct ExternalRequestOwner
    {
        std::recursive_mutex m_lock;
        StreamerContext* m_context = nullptr;
    };

    class ExternalFileRequest
    {
    public:
        explicit ExternalFileRequest(std::shared_ptr<ExternalRequestOwner> owner);

        void add_ref();
        //! The last release gives the request back to its context, or frees it once the context is gone.
        void release();

        FileRequest m_request;

    private:
        std::atomic<u64> m_refCount{ 0 };
        std::shared_ptr<ExternalRequestOwner> m_owner;
    };

    //! Names a client request without keeping it alive.
    class FileRequestHandle
    {
    public:
        FileRequestHandle() = default;
        FileRequestHandle(FileRequest& request)
            : m_request(&request)
        {
        }
        FileRequestHandle(const FileRequestPtr& request)
            : m_request(request ? &request->m_request : nullptr)
        {
        }

        FileRequest* GetRequest() const { return m_request; }

        friend bool operator==(const FileRequestHandle& lhs, const FileRequestPtr& rhs) { return lhs.m_request == (rhs ? &rhs->m_request : nullptr); }
        friend bool operator==(const FileRequestPtr& lhs, const FileRequestHandle& rhs) { return rhs == lhs; }
        friend bool operator!=(const FileRequestHandle& lhs, const FileRequestPtr& rhs) { return !(lhs == rhs); }
        friend bool operator!=(const FileRequestPtr& lhs, const FileRequestHandle& rhs) { return !(rhs == lhs); }

    private:
        FileRequest* m_request = nullptr;
    };
} // namespace VQ::IO
