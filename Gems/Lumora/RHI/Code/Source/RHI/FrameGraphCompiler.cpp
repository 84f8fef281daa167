/*
 * Compiles a frame graph in fixed phases: validate the request, link scopes across queues, give
 * transient attachments memory, set a view on the attachment uses, compile the scopes, then run
 * the back end's own step. The order carries data forward, since the transient phase walks the
 * queue links and the view phase needs the resources that the transient phase assigns. Two view
 * caches, with maps from resource name to cache key, persist between compiles and are emptied at
 * shutdown. Compile refuses to run unless Init has succeeded.
 */
#include <Lumora/RHI/FrameGraphCompiler.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/RHIUtils.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <array>
#include <type_traits>

namespace VQ::RHI
{
    namespace
    {
        using Flags = FrameSchedulerCompileFlags;

        bool Has(Flags flags, Flags flag)
        {
            return CheckBitsAny(flags, flag);
        }

        // Null counts as zero, so the log lines below can print a view that does not exist.
        unsigned UseCount(const Object* object)
        {
            return object != nullptr ? static_cast<unsigned>(object->GetUseCount()) : 0u;
        }

        //! Views of acceleration-structure buffers are followed when their lifetime log is on.
        bool LogsBufferViews(const Buffer& buffer)
        {
            // Evaluated left to right, so the trace interface is reached only once logging is on
            // and the buffer is an acceleration structure.
            return IsRayTracingBlasLifetimeLoggingEnabled() &&
                CheckBitsAny(buffer.GetDescriptor().m_bindFlags, BufferBindFlags::RayTracingAccelerationStructure) &&
                VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }
    } // namespace

    // The flag goes up last. When InitInternal fails the compiler stays uninitialized, so Init can
    // be tried again and compile requests are refused until it succeeds.
    ResultCode FrameGraphCompiler::Init()
    {
        // A second start of the back end would replace what its first one made, which one shut-down then never frees.
        if (m_isInitialized)
        {
            VQ_Error("FrameGraphCompiler", false, "The frame-graph compiler is already initialized.");
            return ResultCode::InvalidOperation;
        }
        const ResultCode result = InitInternal();
        if (result != ResultCode::Success)
        {
            return result;
        }
        m_imageViewCache.SetCapacity(ViewCacheCapacity);
        m_bufferViewCache.SetCapacity(ViewCacheCapacity);
        m_isInitialized = true;
        return ResultCode::Success;
    }

    // Clears the caches before the back end stops, so that their references to views are gone by
    // then. Repeated calls are harmless because clearing empty containers does nothing.
    void FrameGraphCompiler::Shutdown()
    {
        m_imageViewCache.Clear();
        m_bufferViewCache.Clear();
        m_imageViewNames.clear();
        m_bufferViewNames.clear();
        // The frame scheduler shuts its compiler down and the last release shuts it down again: the back end
        // frees its part once, and never for a compiler whose Init failed.
        if (m_isInitialized)
        {
            // Lowered before the call, so a nested Shutdown from inside ShutdownInternal would not
            // enter it a second time.
            m_isInitialized = false;
            ShutdownInternal();
        }
    }

    // The tests are ordered: the null test has to come before IsCompiled and the database access,
    // which both go through the graph pointer. A missing pool is accepted as long as both
    // transient lists are empty.
    FrameGraphCompiler::CompileOutcome FrameGraphCompiler::ValidateCompileRequest(const FrameGraphCompileRequest& request) const
    {
        // With validation on or off: a null graph would be read through, a compiled one would have its scopes and
        // transient attachments compiled (and given memory) over again, and transients without a pool would reach the
        // view compile without memory.
        // Stopped or never started, the back end has nothing to compile into, and views cached now would outlive
        // the stop that should have let go of them.
        if (!m_isInitialized)
        {
            return CompileOutcome::Failure("The frame-graph compiler is not initialized. Skipping compilation...");
        }
        if (request.m_frameGraph == nullptr)
        {
            return CompileOutcome::Failure("FrameGraph is null. Skipping compilation...");
        }
        if (request.m_frameGraph->IsCompiled())
        {
            return CompileOutcome::Failure("FrameGraph already compiled. Skipping compilation...");
        }
        const FrameGraphAttachmentDatabase& database = request.m_frameGraph->GetAttachmentDatabase();
        if (request.m_transientAttachmentPool == nullptr &&
            (!database.GetTransientImageAttachments().empty() || !database.GetTransientBufferAttachments().empty()))
        {
            return CompileOutcome::Failure("DeviceTransientAttachmentPool is null, but transient attachments are in the graph. Skipping compilation...");
        }
        return CompileOutcome::Success();
    }

    FrameGraphCompiler::CompileOutcome FrameGraphCompiler::Compile(const FrameGraphCompileRequest& request)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameGraphCompiler: Compile");
        if (CompileOutcome valid = ValidateCompileRequest(request); !valid.IsSuccess())
        {
            return valid;
        }
        FrameGraph& frameGraph = *request.m_frameGraph;
        // Comes first because the transient phase follows these links to find where queues run
        // unsynchronised. It also settles the queue class of the scopes, which that phase reads.
        CompileQueueCentricScopeGraph(frameGraph, request.m_compileFlags);
        const FrameGraphAttachmentDatabase& database = frameGraph.GetAttachmentDatabase();
        const bool hasTransients = !database.GetTransientImageAttachments().empty() || !database.GetTransientBufferAttachments().empty();
        if (hasTransients && request.m_transientAttachmentPool != nullptr)
        {
            CompileTransientAttachments(frameGraph, *request.m_transientAttachmentPool, request.m_compileFlags, request.m_statisticsFlags);
        }
        // Has to follow the transient phase, which sets the image or buffer of a transient
        // attachment. Run earlier, it would find no new resource there and pass the attachment
        // over or use an old one.
        CompileResourceViews(database);
        {
            VQ_PROFILE_SCOPE(RHI, "FrameGraphCompiler: Scope Compile");
            for (Scope* scope : frameGraph.GetScopes())
            {
                scope->Compile();
            }
        }
        // The phases above report no failure of their own, so past validation the back end's
        // result is the outcome of the whole compile.
        return CompileInternal(request);
    }

    // Works in two sweeps. The first chains the scopes that share a device and a queue; the second
    // reads those chains to decide which cross-queue links are needed, so the first has to finish
    // over the whole list before the second begins.
    void FrameGraphCompiler::CompileQueueCentricScopeGraph(FrameGraph& frameGraph, FrameSchedulerCompileFlags compileFlags)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameGraphCompiler: CompileQueueCentricScopeGraph");
        const bool asyncQueuesOff = Has(compileFlags, Flags::DisableAsyncQueues);
        const VQStd::vector<Scope*>& scopes = frameGraph.GetScopes();
        // The class selects the chain a scope joins, so it has to be overwritten before the chains
        // are built. With the scopes all on the graphics queue no cross-queue link is left to
        // make, hence the early return further down.
        if (asyncQueuesOff)
        {
            for (Scope* scope : scopes)
            {
                scope->m_hardwareQueueClass = HardwareQueueClass::Graphics;
            }
        }

        // Each device has queues of its own: a scope of another device sorted between two scopes of one queue does
        // not end that queue's chain, which the windows and the redundancy test below walk.
        VQStd::unordered_map<int, std::array<Scope*, Scope::QueueClassCount>> lastOfClass;
        for (Scope* scope : scopes)
        {
            // A device seen for the first time gets an array of null pointers, so the first scope
            // of a queue finds no predecessor. The variable is a reference, and assigning to it
            // below updates the map. With scopes 0, 1 and 2 on graphics, compute and graphics of
            // one device, 0 is linked to 2 and 1 starts a chain of its own.
            Scope*& last = lastOfClass[scope->GetDeviceIndex()][size_t(scope->GetHardwareQueueClass())];
            if (last != nullptr)
            {
                Scope::LinkProducerConsumerByQueues(last, scope);
            }
            last = scope;
        }
        if (asyncQueuesOff)
        {
            return;
        }

        // Each step first reads the producer slots that earlier scopes filled for this one, then
        // fills slots of its own consumers. This relies on producers sorting ahead of their
        // consumers.
        for (Scope* scope : scopes)
        {
            const HardwareQueueClass ownClass = scope->GetHardwareQueueClass();
            for (size_t slot = 0; slot < Scope::QueueClassCount; ++slot)
            {
                Scope* producer = scope->m_crossQueueProducers[slot];
                if (producer == nullptr)
                {
                    continue;
                }
                bool redundant = false;
                // A producer need not be linked when a later scope on its queue already feeds this
                // scope's queue at an earlier point, since that wait covers it. Say compute scope
                // 1 produces for graphics scope 6, while compute scope 3 is linked to graphics
                // scope 4: the walk goes from 1 to 3, finds consumer 4, and as 4 < 6 the link from
                // 1 to 6 is dropped.
                for (Scope* next = producer->GetConsumerOnSameQueue(); next != nullptr && !redundant; next = next->GetConsumerOnSameQueue())
                {
                    const Scope* consumer = next->GetConsumerByQueue(ownClass);
                    redundant = consumer != nullptr && consumer->GetIndex() < scope->GetIndex();
                }
                if (!redundant && producer->GetDeviceIndex() == scope->GetDeviceIndex())
                {
                    Scope::LinkProducerConsumerByQueues(producer, scope);
                }
            }

            // One consumer per foreign queue is enough, the earliest. With compute consumers 5 and
            // 7 only 5 has to wait, because 7 follows 5 on the same queue.
            std::array<Scope*, Scope::QueueClassCount> earliest{};
            for (Scope* consumer : frameGraph.GetConsumers(*scope))
            {
                const size_t consumerClass = size_t(consumer->GetHardwareQueueClass());
                // Queues of another device are never linked to this one's: such a consumer taking the slot would
                // only push out the producer of its own device that it must wait on.
                if (consumer->GetHardwareQueueClass() == ownClass || consumer->GetDeviceIndex() != scope->GetDeviceIndex())
                {
                    continue;
                }
                if (earliest[consumerClass] == nullptr || consumer->GetIndex() < earliest[consumerClass]->GetIndex())
                {
                    earliest[consumerClass] = consumer;
                }
            }
            for (Scope* consumer : earliest)
            {
                if (consumer == nullptr)
                {
                    continue;
                }
                Scope*& slot = consumer->m_crossQueueProducers[size_t(ownClass)];
                // A consumer keeps one producer per queue class, the latest. If scopes 1 and 3 of
                // one queue both feed it, the slot ends at 3, as waiting for 3 covers 1.
                if (slot == nullptr || slot->GetIndex() < scope->GetIndex())
                {
                    slot = scope;
                }
            }
        }
    }

    // Finds a view by a hash of resource and descriptor, or makes one and stores it. The result is
    // a raw pointer while the cache holds the reference, so a caller has to take a reference of
    // its own before a later call can erase the entry.
    template<class ViewT, class ResourceT, class DescriptorT, class NameMap>
    ViewT* FrameGraphCompiler::GetViewFromLocalCache(ObjectCache<ViewT>& cache, NameMap& names, ResourceT* resource, const DescriptorT& descriptor)
    {
        const uint64_t address = reinterpret_cast<uintptr_t>(resource);
        // The resource address seeds the descriptor hash, so equal descriptors on two resources
        // start from different seeds. An address of 0x1000 gives the seed 0x1000 + 0x200 = 0x1200.
        const uint64_t key = GetViewCacheKey(uint64_t(descriptor.GetHash(HashValue64(address + (address >> 3)))));
        const auto logCache = [&](const char* action, const ViewT* view)
        {
            // The branch is discarded when the template is built for images, where the call to
            // LogsBufferViews would not compile.
            if constexpr (std::is_same_v<ViewT, BufferView>)
            {
                if (LogsBufferViews(*resource))
                {
                    VQ_Printf("RayTracingBlasLifetime",
                        "[%llu][FG_RTAS_VIEW_CACHE] action=%s wrapper=%p wrapperRefs=%u view=%p viewRefs=%u hash=%llu cacheSize=%zu "
                        "cacheCapacity=%zu name=%s\n",
                        static_cast<unsigned long long>(GetNextRayTracingBlasLifetimeEventId()), action, static_cast<const void*>(resource),
                        UseCount(resource), static_cast<const void*>(view), UseCount(view), static_cast<unsigned long long>(key),
                        size_t(cache.GetSize()), size_t(cache.GetCapacity()), resource->GetName().GetCStr());
                }
            }
        };
        if (ViewT* view = cache.Find(key))
        {
            // The key is a hash: another resource's view, or another descriptor's, may hold it. That one goes, so
            // that the key holds the view asked for now.
            if (&view->GetResource() == resource && ResourceViewCacheHelper<DescriptorT>::Matches(*view, descriptor))
            {
                logCache("hit", view);
                return view;
            }
            cache.EraseItem(key);
        }
        const Name name = resource->GetName();
        // This second index leaves the address out. A resource made again under its old name
        // usually has a new address and misses by key, but name and descriptor still lead to the
        // entry of its predecessor. Unnamed resources have no such trail and are not recorded
        // here.
        const auto nameKey = std::make_pair(name.GetHash(), descriptor.GetHash());
        if (!name.IsEmpty())
        {
            // A view made for an earlier resource of this name (a transient one made again) goes now.
            if (const auto stale = names.find(nameKey); stale != names.end())
            {
                cache.EraseItem(stale->second);
                names.erase(stale);
            }
        }
        // The lambda is called on the spot because the two resource types offer their views
        // through differently named methods, and one initializer has to serve both.
        Ptr<ViewT> view = [&]
        {
            if constexpr (std::is_same_v<ViewT, ImageView>)
            {
                return resource->GetImageView(descriptor);
            }
            else
            {
                return resource->GetBufferView(descriptor);
            }
        }();
        // Read before the move below, which leaves the smart pointer empty.
        ViewT* result = view.get();
        cache.Insert(key, std::move(view));
        if (!name.IsEmpty())
        {
            names[nameKey] = key;
        }
        logCache("insert", result);
        return result;
    }

    ImageView* FrameGraphCompiler::GetImageViewFromLocalCache(Image* image, const ImageViewDescriptor& descriptor)
    {
        // Images and buffers have separate caches and name maps, so equal keys of the two kinds
        // cannot collide.
        return GetViewFromLocalCache(m_imageViewCache, m_imageViewNames, image, descriptor);
    }

    BufferView* FrameGraphCompiler::GetBufferViewFromLocalCache(Buffer* buffer, const BufferViewDescriptor& descriptor)
    {
        return GetViewFromLocalCache(m_bufferViewCache, m_bufferViewNames, buffer, descriptor);
    }

    // Picks the view of each use from one of three sources: the resource's own cache if it already
    // holds the descriptor, the compiler's cache for transient or named resources, and otherwise a
    // view requested straight from the resource.
    void FrameGraphCompiler::CompileResourceViews(const FrameGraphAttachmentDatabase& attachmentDatabase)
    {
        VQ_PROFILE_SCOPE(RHI, "FrameGraphCompiler: CompileResourceViews");
        // Without an RHI system the count is zero, the device loops do not run, and no view is
        // set.
        const int deviceCount = RHISystemInterface::Get() != nullptr ? RHISystemInterface::Get()->GetDeviceCount() : 0;
        for (ImageFrameAttachment* attachment : attachmentDatabase.GetImageAttachments())
        {
            Image* image = attachment->GetImage();
            if (image == nullptr)
            {
                // A transient image has no resource if the pool returned null when activating it;
                // its uses then get no view here.
                continue;
            }
            for (int deviceIndex = 0; deviceIndex < deviceCount; ++deviceIndex)
            {
                for (ImageScopeAttachment* use = attachment->GetFirstScopeAttachment(deviceIndex); use != nullptr; use = use->GetNext())
                {
                    const ImageViewDescriptor& descriptor = use->GetDescriptor().m_imageViewDescriptor;
                    Ptr<ImageView> view;
                    if (image->IsInResourceCache(descriptor))
                    {
                        view = image->GetImageView(descriptor);
                    }
                    else if (attachment->GetLifetimeType() == AttachmentLifetimeType::Transient || !image->GetName().IsEmpty())
                    {
                        view = GetImageViewFromLocalCache(image, descriptor);
                    }
                    else
                    {
                        view = image->GetImageView(descriptor);
                    }
                    // A second reference is taken while the local one still holds the view, so a
                    // view that no cache keeps is not freed between the two.
                    use->SetImageView(ConstPtr<ImageView>(view.get()));
                }
            }
        }
        for (BufferFrameAttachment* attachment : attachmentDatabase.GetBufferAttachments())
        {
            Buffer* buffer = attachment->GetBuffer();
            if (buffer == nullptr)
            {
                continue;
            }
            for (int deviceIndex = 0; deviceIndex < deviceCount; ++deviceIndex)
            {
                for (BufferScopeAttachment* use = attachment->GetFirstScopeAttachment(deviceIndex); use != nullptr; use = use->GetNext())
                {
                    const BufferViewDescriptor& descriptor = use->GetDescriptor().m_bufferViewDescriptor;
                    Ptr<BufferView> view;
                    // Stays null when the resource's own cache already has the view, and so keeps
                    // that case out of the log below.
                    const char* source = nullptr;
                    if (buffer->IsInResourceCache(descriptor))
                    {
                        view = buffer->GetBufferView(descriptor);
                    }
                    else if (attachment->GetLifetimeType() == AttachmentLifetimeType::Transient || !buffer->GetName().IsEmpty())
                    {
                        view = GetBufferViewFromLocalCache(buffer, descriptor);
                        source = "framegraph_cache";
                    }
                    else
                    {
                        view = buffer->GetBufferView(descriptor);
                        source = "scope_attachment";
                    }
                    if (source != nullptr && LogsBufferViews(*buffer))
                    {
                        VQ_Printf("RayTracingBlasLifetime",
                            "[%llu][FG_RTAS_VIEW_SOURCE] source=%s wrapper=%p wrapperRefs=%u view=%p viewRefs=%u frameGraphCacheSize=%zu name=%s\n",
                            static_cast<unsigned long long>(GetNextRayTracingBlasLifetimeEventId()), source, static_cast<const void*>(buffer),
                            UseCount(buffer), static_cast<const void*>(view.get()), UseCount(view.get()), size_t(m_bufferViewCache.GetSize()),
                            buffer->GetName().GetCStr());
                    }
                    use->SetBufferView(ConstPtr<BufferView>(view.get()));
                }
            }
        }
    }
} // namespace VQ::RHI
