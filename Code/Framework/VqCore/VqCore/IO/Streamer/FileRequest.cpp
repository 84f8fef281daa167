/*
 * Gives request objects their command, their place in the request tree, their status and their
 * cleanup. A request starts empty; one Create method fills in its command and may hang it under a
 * parent, whose dependency count rises by one until RemoveDependency lowers it. Status changes go
 * through one atomic rule, so a late success cannot hide a failure. Reset empties the object
 * again, and the last release of a client request hands it to its context or has it deleted.
 */
#include <VqCore/IO/Streamer/FileRequest.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Streamer/StreamerContext.h>

namespace VQ::IO
{
    namespace
    {
        // Joins several lambdas into one visitor. The using declaration brings their call
        // operators into one scope; merely inherited, they would make the call ambiguous.
        template<class... Ts>
        struct Overloaded : Ts...
        {
            using Ts::operator()...;
        };
        // Deduces the bases from the lambdas in the braces, whose types cannot be written out.
        template<class... Ts>
        Overloaded(Ts...) -> Overloaded<Ts...>;
    } // namespace

    FileRequest::FileRequest(Usage usage)
        : m_usage(usage)
    {
        Reset();
    }

    FileRequest::~FileRequest()
    {
        Reset();
    }

    // Does nothing for a read into the caller's own buffer, which has no allocator, nor on a
    // second call, because the first clears the allocator pointer.
    void FileRequest::ReleaseReadMemory()
    {
        if (auto* read = std::get_if<Requests::ReadRequestData>(&m_command); read != nullptr && read->m_allocator != nullptr)
        {
            // A buffer the streamer obtained stays with the request until the
            // client claims it; the allocator was locked once the scheduler took the read.
            if (read->m_output != nullptr)
            {
                read->m_allocator->Release(read->m_output);
                read->m_output = nullptr;
            }
            // Pending means the lock was not taken yet; unlocking then would give back a lock this
            // request never held.
            if (GetStatus() != Status::Pending)
            {
                read->m_allocator->UnlockAllocator();
            }
            read->m_allocator = nullptr;
        }
    }

    // The pending id, the usage and the recycle-bin flag keep their values.
    void FileRequest::Reset()
    {
        // Needs the old command and the old status to decide what to give back, so it runs before
        // both are overwritten.
        ReleaseReadMemory();
        // Destroying the old command also drops the client reference that a link, cancel or
        // reschedule holds, which may release that request in turn.
        m_command.emplace<std::monostate>();
        m_onCompletion = nullptr;
        m_estimatedCompletion = TimePoint{};
        m_parent = nullptr;
        m_status.exchange(Status::Pending);
        m_dependencies.exchange(0);
    }

    // The name serves the message alone. After the assert the caller goes on and replaces whatever
    // command is there.
    void FileRequest::CheckEmptyCommand(const char* name)
    {
        VQ_Assert(std::holds_alternative<std::monostate>(m_command), "Attempting to set FileRequest to '%s', but another task was already assigned.", name);
        // The command about to be replaced may be a read that holds streamer memory and its allocator's lock.
        ReleaseReadMemory();
    }

    // Inserts this request directly above the client: where the client's parent was P, the chain
    // becomes client, link, P. The count of P is not touched, since the link takes the client's
    // place below it.
    void FileRequest::CreateRequestLink(FileRequestPtr&& request)
    {
        // A null client is reported by the pointer itself; a link to nothing would own nothing and hold a
        // dependency that never completes, so the request stays as it was.
        ExternalFileRequest* const external = request.operator->();
        if (external == nullptr)
        {
            return;
        }
        CheckEmptyCommand("RequestLink");
        FileRequest& client = external->m_request;
        // Read before the next line overwrites it, or the link would become its own parent.
        m_parent = client.m_parent;
        client.m_parent = this;
        m_dependencies.fetch_add(1);
        m_command.emplace<Requests::ExternalRequestData>(Requests::ExternalRequestData{ std::move(request) });
    }

    void FileRequest::CreateRequestPathStore(FileRequest* parent, RequestPath path)
    {
        CheckEmptyCommand("CreateRequestPathStore");
        m_command.emplace<Requests::RequestPathStoreData>(Requests::RequestPathStoreData{ std::move(path) });
        // Comes last: should building the command throw, the parent is not left waiting for a
        // child without work.
        SetOptionalParent(parent);
    }

    // The null allocator marks the buffer as the caller's, which keeps ReleaseReadMemory away from
    // it.
    void FileRequest::CreateReadRequest(
        RequestPath path, void* output, u64 outputSize, u64 offset, u64 size, TimePoint deadline, IStreamerTypes::Priority priority)
    {
        CheckEmptyCommand("ReadRequest");
        m_command.emplace<Requests::ReadRequestData>(
            Requests::ReadRequestData{ std::move(path), nullptr, deadline, output, outputSize, offset, size, priority, 0 });
    }

    // The output stays null with size 0 until memory is obtained. The allocator is held as a raw
    // pointer and must outlive this command, whose cleanup calls it.
    void FileRequest::CreateReadRequest(RequestPath path, IStreamerTypes::RequestMemoryAllocator* allocator, u64 offset, u64 size,
        TimePoint deadline, IStreamerTypes::Priority priority)
    {
        CheckEmptyCommand("ReadRequest");
        m_command.emplace<Requests::ReadRequestData>(
            Requests::ReadRequestData{ std::move(path), allocator, deadline, nullptr, 0, offset, size, priority, 0 });
    }

    // Stores a reference to the path, not a copy: a temporary passed here would dangle once the
    // call returns.
    void FileRequest::CreateRead(FileRequest* parent, void* output, u64 outputSize, const RequestPath& path, u64 offset, u64 size, bool sharedRead)
    {
        CheckEmptyCommand("Read");
        m_command.emplace<Requests::ReadData>(Requests::ReadData{ path, output, outputSize, offset, size, sharedRead });
        SetOptionalParent(parent);
    }

    // Copies the compression info for callers that still need theirs; a named object lands here
    // even when it is not const.
    void FileRequest::CreateCompressedRead(FileRequest* parent, const CompressionInfo& compressionInfo, void* output, u64 readOffset, u64 readSize)
    {
        CheckEmptyCommand("CompressedRead");
        m_command.emplace<Requests::CompressedReadData>(Requests::CompressedReadData{ compressionInfo, output, readOffset, readSize });
        SetOptionalParent(parent);
    }

    void FileRequest::CreateCompressedRead(FileRequest* parent, CompressionInfo&& compressionInfo, void* output, u64 readOffset, u64 readSize)
    {
        CheckEmptyCommand("CompressedRead");
        m_command.emplace<Requests::CompressedReadData>(Requests::CompressedReadData{ std::move(compressionInfo), output, readOffset, readSize });
        SetOptionalParent(parent);
    }

    // Has no work of its own; given a parent, it holds one of the parent's dependencies until it
    // is finished.
    void FileRequest::CreateWait(FileRequest* parent)
    {
        CheckEmptyCommand("Wait");
        m_command.emplace<Requests::WaitData>();
        SetOptionalParent(parent);
    }

    // The path is held by reference with no parent to own it, so the caller keeps it alive. The
    // result starts as not found.
    void FileRequest::CreateFileExistsCheck(const RequestPath& path)
    {
        CheckEmptyCommand("FileExistsCheck");
        m_command.emplace<Requests::FileExistsCheckData>(Requests::FileExistsCheckData{ path, false });
    }

    // A size of 0 means something only together with the found flag, because an empty file has
    // that size too.
    void FileRequest::CreateFileMetaDataRetrieval(const RequestPath& path)
    {
        CheckEmptyCommand("FileMetaDataRetrieval");
        m_command.emplace<Requests::FileMetaDataRetrievalData>(Requests::FileMetaDataRetrievalData{ path, 0, false });
    }

    // Shares ownership of the target, so the client request cannot be recycled while this command
    // still names it.
    void FileRequest::CreateCancel(FileRequestPtr target)
    {
        CheckEmptyCommand("Cancel");
        m_command.emplace<Requests::CancelData>(Requests::CancelData{ std::move(target) });
    }

    // Only records the new values; the target's own deadline and priority are not changed here.
    void FileRequest::CreateReschedule(FileRequestPtr target, TimePoint newDeadline, IStreamerTypes::Priority newPriority)
    {
        CheckEmptyCommand("Reschedule");
        m_command.emplace<Requests::RescheduleData>(Requests::RescheduleData{ std::move(target), newDeadline, newPriority });
    }

    void FileRequest::CreateFlush(RequestPath path)
    {
        CheckEmptyCommand("Flush");
        m_command.emplace<Requests::FlushData>(Requests::FlushData{ std::move(path) });
    }

    void FileRequest::CreateFlushAll()
    {
        CheckEmptyCommand("FlushAll");
        m_command.emplace<Requests::FlushAllData>();
    }

    // Path and range together identify the cache, so the matching destroy command has to carry the
    // same pair.
    void FileRequest::CreateDedicatedCacheCreation(RequestPath path, const FileRange& range, FileRequest* parent)
    {
        CheckEmptyCommand("CreateDedicateCache");
        m_command.emplace<Requests::CreateDedicatedCacheData>(Requests::CreateDedicatedCacheData{ std::move(path), range });
        SetOptionalParent(parent);
    }

    void FileRequest::CreateDedicatedCacheDestruction(RequestPath path, const FileRange& range, FileRequest* parent)
    {
        CheckEmptyCommand("DestroyDedicateCache");
        m_command.emplace<Requests::DestroyDedicatedCacheData>(Requests::DestroyDedicatedCacheData{ std::move(path), range });
        SetOptionalParent(parent);
    }

    // Keeps a reference to the caller's vector, which must live until the report is finished.
    void FileRequest::CreateReport(VQStd::vector<Statistic>& output, IStreamerTypes::ReportType reportType)
    {
        CheckEmptyCommand("Report");
        m_command.emplace<Requests::ReportData>(Requests::ReportData{ output, reportType });
    }

    // The flag is what FailsWhenUnhandled answers for this request.
    void FileRequest::CreateCustom(std::any data, bool failWhenUnhandled, FileRequest* parent)
    {
        CheckEmptyCommand("Custom");
        m_command.emplace<Requests::CustomData>(Requests::CustomData{ std::move(data), failWhenUnhandled });
        SetOptionalParent(parent);
    }

    void FileRequest::SetOptionalParent(FileRequest* parent)
    {
        if (parent == nullptr)
        {
            return;
        }
        m_parent = parent;
        const u16 previous = parent->m_dependencies.fetch_add(1);
        // Compares the count before the add: the 65280th child sees 65279 and passes, the next
        // sees 65280 and is reported. The 255 counts above the limit keep the 16-bit counter from
        // wrapping right there.
        VQ_Assert(previous < MaxDependencies, "A file request dependency was added, but the parent can't have any more dependencies.");
    }

    // fetch_sub answers the old count, hence the extra subtraction: from 3 it answers 2. Since
    // this is one atomic step, only one of several children finishing together gets 0. Calling it
    // at 0 would wrap to 65535.
    u16 FileRequest::RemoveDependency()
    {
        return static_cast<u16>(m_dependencies.fetch_sub(1) - 1);
    }

    // Once completed, canceled or failed, a request cannot go back to pending, queued or
    // processing. Completed and Canceled shut each other out, so the first one stays, while Failed
    // replaces either: Completed then Failed ends as Failed, and so does Failed then Completed.
    void FileRequest::SetStatus(Status newStatus)
    {
        // Check and store in one step: a completion read before a concurrent failure was stored would otherwise
        // overwrite that failure.
        Status current = m_status.load();
        // A failed exchange loads the status another thread stored into `current`, so each round
        // applies the rules to the newest value.
        do
        {
            switch (newStatus)
            {
            case Status::Pending:
            case Status::Queued:
            case Status::Processing:
                if (current == Status::Completed || current == Status::Canceled || current == Status::Failed)
                {
                    return;
                }
                break;
            case Status::Completed:
                if (current == Status::Canceled || current == Status::Failed)
                {
                    return;
                }
                break;
            case Status::Canceled:
                if (current == Status::Completed || current == Status::Failed)
                {
                    return;
                }
                break;
            case Status::Failed:
                break;
            }
        } while (!m_status.compare_exchange_weak(current, newStatus));
    }

    // Overwrites without comparing, so among children of one parent the last call decides the
    // parent's estimate.
    void FileRequest::SetEstimatedCompletion(TimePoint time)
    {
        for (FileRequest* request = this; request != nullptr; request = request->m_parent)
        {
            request->m_estimatedCompletion = time;
        }
    }

    void FileRequest::SetCompletionCallback(OnCompletionCallback callback)
    {
        m_onCompletion = std::move(callback);
    }

    void FileRequest::RunCompletionCallback()
    {
        if (m_onCompletion)
        {
            // A copy runs: a callback that holds its own request often clears or replaces itself to end the cycle,
            // which would destroy the closure it is running in.
            const OnCompletionCallback callback = m_onCompletion;
            callback(*this);
        }
    }

    bool FileRequest::FailsWhenUnhandled() const
    {
        // A command whose replacement threw is none of the kinds; visiting it would throw again.
        if (m_command.valueless_by_exception())
        {
            VQ_Assert(false, "Request does not contain a valid command. It may have been reset already or was never assigned a command.");
            return true;
        }
        // A lambda naming the exact type wins over the generic one at the end, so a command kind
        // without a line of its own answers false.
        return std::visit(Overloaded{
                              [](const std::monostate&)
                              {
                                  VQ_Assert(false, "Request does not contain a valid command. It may have been reset already or was never assigned a command.");
                                  return true;
                              },
                              [](const Requests::ExternalRequestData&) { return true; },
                              [](const Requests::RequestPathStoreData&) { return true; },
                              [](const Requests::ReadRequestData&) { return true; },
                              [](const Requests::ReadData&) { return true; },
                              [](const Requests::CompressedReadData&) { return true; },
                              [](const Requests::WaitData&) { return true; },
                              [](const Requests::CustomData& data) { return data.m_failWhenUnhandled; },
                              [](const auto&) { return false; },
                          },
            m_command);
    }

    // The nearest link decides: when it holds another client request the answer is false, even if
    // a link further up holds the target. A chain without a link works on no client's behalf.
    bool FileRequest::WorksOn(const FileRequestPtr& target) const
    {
        for (const FileRequest* request = this; request != nullptr; request = request->m_parent)
        {
            if (const auto* link = std::get_if<Requests::ExternalRequestData>(&request->m_command))
            {
                return link->m_request == target;
            }
        }
        return false;
    }

    // The reference count starts at 0; the first FileRequestPtr raises it to 1.
    ExternalFileRequest::ExternalFileRequest(std::shared_ptr<ExternalRequestOwner> owner)
        : m_request(FileRequest::Usage::External)
        , m_owner(std::move(owner))
    {
    }

    void ExternalFileRequest::add_ref()
    {
        m_refCount.fetch_add(1);
    }

    void ExternalFileRequest::release()
    {
        // The old count is compared: 1 means this was the last reference, and only one thread can
        // see it.
        if (m_refCount.fetch_sub(1) != 1)
        {
            return;
        }
        if (m_owner == nullptr)
        {
            VQ_Assert(false, "No owning context set for the file request.");
            return;
        }
        // Held here: freeing the request below ends its own reference.
        const std::shared_ptr<ExternalRequestOwner> owner = m_owner;
        // Declared after `owner`, so it unlocks before that reference goes and the mutex cannot be
        // destroyed while held. The context is tested and used under this one lock, so it cannot
        // clear itself in between.
        std::lock_guard<std::recursive_mutex> lock(owner->m_lock);
        if (owner->m_context != nullptr)
        {
            owner->m_context->RecycleRequest(this);
        }
        else
        {
            StreamerContext::DeleteOrphanedRequest(this);
        }
    }
} // namespace VQ::IO
