#include <Lumora/RHI/DeviceBufferView.h>
#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/DeviceShaderResourceGroupPool.h>
#include <Lumora/RHI/Factory.h>

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Utils/TypeHash.h>

#include <algorithm>
#include <thread>
#include <utility>

VQ_CVAR(bool, r_DisablePartialSrgCompilation, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Enable this cvar to disable Partial SRG compilation");

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "DeviceShaderResourceGroupPool";
        constexpr const char* QueuedInsideCompileMessage = "A group cannot be queued from inside its pool's compile phase";

        //! The pool whose queued groups this thread is compiling, for as long as it walks them.
        thread_local const DeviceShaderResourceGroupPool* t_compilingPool = nullptr;

        //! The walk of one queue position. A shut-down marks a position Dead from Pending or Compiling (the back end's
        //! hook runs then, and may shut its own group down or free it); only Finishing, a few writes by the walker
        //! with no hook inside, is waited for, so two hooks shutting each other's groups down never wait on each other.
        enum CompileState : uint8_t
        {
            Pending,
            Compiling,
            Finishing,
            Done,
            Dead,
        };
        using ResourceType = DeviceShaderResourceGroupData::ResourceType;

        //! Marks the calling thread as compiling the pool's groups for its lifetime.
        struct CompilingScope
        {
            explicit CompilingScope(const DeviceShaderResourceGroupPool* pool)
                : m_outer(std::exchange(t_compilingPool, pool))
            {
            }
            CompilingScope(const CompilingScope&) = delete;
            CompilingScope& operator=(const CompilingScope&) = delete;
            ~CompilingScope() { t_compilingPool = m_outer; }
            const DeviceShaderResourceGroupPool* m_outer;
        };

        template<class View>
        HashValue64 HashViews(std::span<const ConstPtr<View>> views)
        {
            HashValue64 hash = 0;
            for (const ConstPtr<View>& view : views)
            {
                if (view)
                {
                    const HashValue64 viewHash = view->GetHash();
                    hash = VQ::TypeHash64(reinterpret_cast<const u8*>(&viewHash), sizeof(viewHash), hash);
                }
            }
            return hash;
        }

        uint32_t MaskOf(ResourceType type)
        {
            return 1u << static_cast<uint32_t>(type);
        }

        //! Marks the input's type when its views hash differently from what the group last compiled.
        template<class View>
        void UpdateMaskBasedOnViewHash(DeviceShaderResourceGroup& group, const VQ::Name& name, std::span<const ConstPtr<View>> views, ResourceType type)
        {
            const HashValue64 hash = HashViews(views);
            if (hash != group.GetViewHash(name))
            {
                group.EnableRhiResourceTypeCompilation(static_cast<DeviceShaderResourceGroup::ResourceTypeMask>(MaskOf(type)));
                group.ResetResourceTypeIteration(type);
                group.UpdateViewHash(name, hash);
            }
        }
    } // namespace

    Ptr<DeviceShaderResourceGroupPool> DeviceShaderResourceGroupPool::CreateRHIShaderResourceGroupPool()
    {
        Ptr<DeviceShaderResourceGroupPool> pool = Factory::Get().CreateShaderResourceGroupPool();
        VQ_Error(Window, pool, "Failed to create RHI::DeviceShaderResourceGroupPool");
        return pool;
    }

    ResultCode DeviceShaderResourceGroupPool::Init(Device& device, const ShaderResourceGroupPoolDescriptor& descriptor)
    {
        if (Validation::s_isEnabled && !descriptor.m_layout)
        {
            VQ_Error(Window, false, "ShaderResourceGroupPoolDescriptor::m_layout must not be null.");
            return ResultCode::InvalidArgument;
        }
        const ResultCode result =
            DeviceResourcePool::Init(device, descriptor, [this, &device, &descriptor]() { return InitInternal(device, descriptor); });
        if (result != ResultCode::Success)
        {
            return result;
        }
        m_invalidateRegistry.SetCompileGroupFunction([this](DeviceShaderResourceGroup& group) { QueueForInvalidation(group); });
        m_descriptor = descriptor;
        const ShaderResourceGroupLayout* layout = m_descriptor.m_layout.get();
        m_hasBufferGroup = layout != nullptr && layout->GetGroupSizeForBuffers() != 0;
        m_hasImageGroup = layout != nullptr && layout->GetGroupSizeForImages() != 0;
        m_hasSamplerGroup = layout != nullptr && layout->GetGroupSizeForSamplers() != 0;
        m_hasConstants = layout != nullptr && layout->GetConstantDataSize() != 0;
        return ResultCode::Success;
    }

    ResultCode DeviceShaderResourceGroupPool::InitGroup(DeviceShaderResourceGroup& group)
    {
        const ResultCode result = InitResource(&group, [this, &group]() { return InitGroupInternal(group); });
        if (result == ResultCode::Success)
        {
            group.m_data = DeviceShaderResourceGroupData(GetLayout());
            // A group initialised again keeps the view hashes of its earlier life; its native descriptors, made
            // new, would then never receive views that hash as the ones compiled before.
            group.ForgetCompilations();
            group.m_bindingSlot = GetLayout() != nullptr ? GetLayout()->GetBindingSlot() : group.m_bindingSlot;
        }
        return result;
    }

    const ShaderResourceGroupLayout* DeviceShaderResourceGroupPool::GetLayout() const
    {
        VQ_Assert(m_descriptor.m_layout, "Shader resource group layout is null");
        return m_descriptor.m_layout.get();
    }

    void DeviceShaderResourceGroupPool::QueueForCompileNoLock(DeviceShaderResourceGroup& group)
    {
        if (!group.m_isQueuedForCompile)
        {
            group.m_isQueuedForCompile = true;
            m_groupsToCompile.push_back(&group);
        }
    }

    void DeviceShaderResourceGroupPool::QueueForInvalidation(DeviceShaderResourceGroup& group)
    {
        if (IsCompilingOnThisThread())
        {
            return;
        }
        // The resource event bus calls this with its mutex held. Waiting here for the compile queue would hold the
        // bus for the rest of a compile phase, and a back end's hook inside that phase that releases a group
        // detaches it from the registry through the same bus: the phase would never end. The group is queued
        // once the queue is free again, and at the latest when the next phase begins.
        if (m_groupsToCompileMutex.try_lock())
        {
            QueueDeferredNoLock();
            QueueForCompileNoLock(group);
            m_groupsToCompileMutex.unlock();
            return;
        }
        std::lock_guard<std::mutex> deferred(m_deferredMutex);
        if (std::find(m_deferredGroups.begin(), m_deferredGroups.end(), &group) == m_deferredGroups.end())
        {
            m_deferredGroups.push_back(&group);
        }
    }

    void DeviceShaderResourceGroupPool::QueueDeferredNoLock()
    {
        std::lock_guard<std::mutex> deferred(m_deferredMutex);
        for (DeviceShaderResourceGroup* group : m_deferredGroups)
        {
            QueueForCompileNoLock(*group);
        }
        m_deferredGroups.clear();
    }

    void DeviceShaderResourceGroupPool::ForgetDeferred(DeviceShaderResourceGroup& group)
    {
        std::lock_guard<std::mutex> deferred(m_deferredMutex);
        m_deferredGroups.erase(std::remove(m_deferredGroups.begin(), m_deferredGroups.end(), &group), m_deferredGroups.end());
    }

    bool DeviceShaderResourceGroupPool::HoldsCompilePhase() const
    {
        // Only the holder writes its own id, so another thread never sees it equal its id.
        return t_compilingPool == this || m_phaseThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    bool DeviceShaderResourceGroupPool::IsCompilingOnThisThread() const
    {
        // The compile phase holds the queue's lock until its end, which waits for every walk, and so for the back
        // end's hook that asks for the queue: taking the lock there would wait for ever.
        if (HoldsCompilePhase())
        {
            VQ_Assert(false, "%s", QueuedInsideCompileMessage);
            return true;
        }
        return false;
    }

    void DeviceShaderResourceGroupPool::QueueForCompile(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData)
    {
        if (IsCompilingOnThisThread())
        {
            return;
        }
        // The compile-queue lock first, the registry inside it. Waiting for a compile phase with the registry held
        // would keep a group released inside that phase (it detaches from the registry) from ever letting the
        // phase end. Under the queue lock the registry reaches the resource event bus, whose delivery of an
        // invalidation never waits for the queue. The registry mutex stays held so that the data the difference
        // was taken against is the data replaced.
        std::lock_guard<VQStd::shared_spin_mutex> lock(m_groupsToCompileMutex);
        QueueDeferredNoLock();
        std::lock_guard<std::mutex> registryLock(m_registryMutex);
        if (!CalculateGroupDataDiffLocked(group, groupData))
        {
            return;
        }
        const bool wasQueued = group.m_isQueuedForCompile;
        group.SetData(groupData);
        if (!wasQueued)
        {
            QueueForCompileNoLock(group);
        }
    }

    void DeviceShaderResourceGroupPool::QueueForCompile(DeviceShaderResourceGroup& group)
    {
        if (IsCompilingOnThisThread())
        {
            return;
        }
        std::lock_guard<VQStd::shared_spin_mutex> lock(m_groupsToCompileMutex);
        QueueDeferredNoLock();
        QueueForCompileNoLock(group);
    }

    void DeviceShaderResourceGroupPool::UnqueueForCompile(DeviceShaderResourceGroup& group)
    {
        // A shut-down cannot be refused, and the phase's lock is held until every hook returned and the phase's
        // own thread ends it.
        if (HoldsCompilePhase())
        {
            if (m_isCompiling)
            {
                UnqueueDuringCompile(group);
            }
            else if (group.m_isQueuedForCompile)
            {
                // Inside an immediate compile, whose thread holds the queue's lock: no walk reads the queue.
                group.m_isQueuedForCompile = false;
                m_groupsToCompile.erase(std::remove(m_groupsToCompile.begin(), m_groupsToCompile.end(), &group), m_groupsToCompile.end());
            }
            ForgetDeferred(group);
            return;
        }
        std::lock_guard<VQStd::shared_spin_mutex> lock(m_groupsToCompileMutex);
        // An invalidation's queueing put off meanwhile is a queueing like any other: it is taken back too.
        QueueDeferredNoLock();
        if (group.m_isQueuedForCompile)
        {
            group.m_isQueuedForCompile = false;
            m_groupsToCompile.erase(std::remove(m_groupsToCompile.begin(), m_groupsToCompile.end(), &group), m_groupsToCompile.end());
        }
    }

    void DeviceShaderResourceGroupPool::UnqueueDuringCompile(DeviceShaderResourceGroup& group)
    {
        // Nothing changes the queue during the phase (queueing waits for its end or is refused), so it is read
        // without the lock; entries of groups already freed are compared, never followed.
        const auto found = std::find(m_groupsToCompile.begin(), m_groupsToCompile.end(), &group);
        if (found == m_groupsToCompile.end())
        {
            return;
        }
        std::atomic<uint8_t>& state = m_compileStates[static_cast<size_t>(found - m_groupsToCompile.begin())];
        for (uint8_t seen = state.load(std::memory_order_acquire);;)
        {
            if (seen == Done || seen == Dead)
            {
                // Compiled, its walker having taken the mark off before it let go of the group, or shut down already.
                return;
            }
            if (seen == Finishing)
            {
                std::this_thread::yield();
                seen = state.load(std::memory_order_acquire);
                continue;
            }
            if (state.compare_exchange_weak(seen, Dead, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                // The group is still alive: it is being shut down. Its walker will not touch it again.
                group.m_isQueuedForCompile = false;
                return;
            }
        }
    }

    ResultCode DeviceShaderResourceGroupPool::Compile(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData)
    {
        // The back end's hooks of a compile phase read the data of the groups they compile, on the phase's worker
        // threads, until the phase ends: data replaced meanwhile would drop the views a hook is reading, and the
        // group's marks and view hashes would be written from two threads. An immediate compile waits for the
        // phase to end; from inside the phase that wait would never end, so it is refused there.
        if (HoldsCompilePhase())
        {
            VQ_Assert(false, "A group cannot be compiled at once from inside its pool's compile phase");
            return ResultCode::InvalidOperation;
        }
        // Inside another pool's phase (a hook of that pool compiling) the wait for this pool's phase is not safe
        // either: the frame begins every pool's phase before any group compiles and ends them after all did, so
        // this pool's phase may end only after the hook that would wait for it. It is refused there; a queue
        // held only for a queueing is waited for as anywhere.
        std::unique_lock<VQStd::shared_spin_mutex> lock(m_groupsToCompileMutex, std::defer_lock);
        if (t_compilingPool == nullptr)
        {
            lock.lock();
        }
        else
        {
            while (!lock.try_lock())
            {
                if (m_phaseThread.load(std::memory_order_relaxed) != std::thread::id())
                {
                    VQ_Assert(false, "A group cannot be compiled at once from inside a compile phase while its pool compiles");
                    return ResultCode::InvalidOperation;
                }
                std::this_thread::yield();
            }
        }
        QueueDeferredNoLock();
        {
            std::lock_guard<std::mutex> registryLock(m_registryMutex);
            if (!CalculateGroupDataDiffLocked(group, groupData))
            {
                return ResultCode::InvalidArgument;
            }
            group.SetData(groupData);
        }
        // The hook runs with the queue lock held by this thread: what it asks of the queue is answered as inside a
        // phase, never by waiting for the lock this thread holds.
        const CompilingScope compiling(this);
        return CompileGroup(group, group.GetData());
    }

    bool DeviceShaderResourceGroupPool::CalculateGroupDataDiffLocked(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData)
    {
        // Checked before anything is attached: data taken without its views being watched, or with the old ones
        // still watched, would leave the registry queueing a group for resources it no longer uses, even after its
        // release. Checked in a pool without views as well: the back end writes the data's constants and samplers
        // into descriptors sized for this layout.
        const DeviceShaderResourceGroupData& currentData = group.GetData();
        if (currentData.GetImageGroup().size() != groupData.GetImageGroup().size() ||
            currentData.GetBufferGroup().size() != groupData.GetBufferGroup().size() ||
            currentData.GetSamplerGroup().size() != groupData.GetSamplerGroup().size() ||
            currentData.GetConstantData().size() != groupData.GetConstantData().size())
        {
            VQ_Assert(false, "DeviceShaderResourceGroupData layouts do not match.");
            return false;
        }
        if (!m_hasImageGroup && !m_hasBufferGroup)
        {
            return true;
        }
        const auto diff = [this, &group](auto current, auto incoming)
        {
            for (size_t i = 0; i < current.size(); ++i)
            {
                if (current[i].get() == incoming[i].get())
                {
                    continue;
                }
                if (incoming[i])
                {
                    m_invalidateRegistry.OnAttach(&incoming[i]->GetResource(), &group);
                }
                if (current[i])
                {
                    m_invalidateRegistry.OnDetach(&current[i]->GetResource(), &group);
                }
            }
        };
        if (m_hasImageGroup)
        {
            diff(group.GetData().GetImageGroup(), groupData.GetImageGroup());
        }
        if (m_hasBufferGroup)
        {
            diff(group.GetData().GetBufferGroup(), groupData.GetBufferGroup());
        }
        return true;
    }

    void DeviceShaderResourceGroupPool::ResetUpdateMaskForModifiedViews(
        DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData) const
    {
        const ShaderResourceGroupLayout* layout = groupData.GetLayout();
        if (layout == nullptr)
        {
            return;
        }
        const auto images = layout->GetShaderInputListForImages();
        for (uint32_t i = 0; i < images.size(); ++i)
        {
            UpdateMaskBasedOnViewHash(group, images[i].m_name, groupData.GetImageViewArray(ShaderInputImageIndex(i)), ResourceType::ImageView);
        }
        const auto buffers = layout->GetShaderInputListForBuffers();
        for (uint32_t i = 0; i < buffers.size(); ++i)
        {
            UpdateMaskBasedOnViewHash(group, buffers[i].m_name, groupData.GetBufferViewArray(ShaderInputBufferIndex(i)), ResourceType::BufferView);
        }
        const auto imageArrays = layout->GetShaderInputListForImageUnboundedArrays();
        for (uint32_t i = 0; i < imageArrays.size(); ++i)
        {
            UpdateMaskBasedOnViewHash(group, imageArrays[i].m_name, groupData.GetImageViewUnboundedArray(ShaderInputImageUnboundedArrayIndex(i)),
                ResourceType::ImageViewUnboundedArray);
        }
        const auto bufferArrays = layout->GetShaderInputListForBufferUnboundedArrays();
        for (uint32_t i = 0; i < bufferArrays.size(); ++i)
        {
            UpdateMaskBasedOnViewHash(group, bufferArrays[i].m_name, groupData.GetBufferViewUnboundedArray(ShaderInputBufferUnboundedArrayIndex(i)),
                ResourceType::BufferViewUnboundedArray);
        }
    }

    ResultCode DeviceShaderResourceGroupPool::CompileGroup(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData)
    {
        return CompileGroup(group, groupData, nullptr);
    }

    ResultCode DeviceShaderResourceGroupPool::CompileGroup(
        DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData, std::atomic<uint8_t>* walk)
    {
        if (r_DisablePartialSrgCompilation)
        {
            group.EnableRhiResourceTypeCompilation(static_cast<DeviceShaderResourceGroup::ResourceTypeMask>((1u << DeviceShaderResourceGroup::ResourceTypeCount) - 1));
        }
        ResetUpdateMaskForModifiedViews(group, groupData);
        const bool written = group.IsAnyResourceTypeUpdated();
        const ResultCode result = written ? CompileGroupInternal(group, groupData) : ResultCode::Success;
        uint8_t seen = Compiling;
        if (walk != nullptr && !walk->compare_exchange_strong(seen, Finishing, std::memory_order_acq_rel))
        {
            // The hook shut the group down, and may have let go of its last reference.
            return result;
        }
        if (written)
        {
            group.DisableCompilationForAllResourceTypes();
        }
        if (walk != nullptr)
        {
            group.m_isQueuedForCompile = false;
            walk->store(Done, std::memory_order_release);
        }
        return result;
    }

    void DeviceShaderResourceGroupPool::CompileGroupsBegin()
    {
        // The phase already holds the compile-queue lock: taking it again would wait for ever on the thread that holds it.
        if (m_isCompiling)
        {
            VQ_Assert(false, "Already compiling! Deadlock imminent.");
            return;
        }
        m_groupsToCompileMutex.lock();
        QueueDeferredNoLock();
        const size_t count = m_groupsToCompile.size();
        if (m_compileStatesCapacity < count)
        {
            m_compileStates = std::make_unique<std::atomic<uint8_t>[]>(count);
            m_compileStatesCapacity = count;
        }
        for (size_t i = 0; i < count; ++i)
        {
            m_compileStates[i].store(Pending, std::memory_order_relaxed);
        }
        m_isCompiling = true;
        m_phaseThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    uint32_t DeviceShaderResourceGroupPool::GetGroupsToCompileCount() const
    {
        VQ_Assert(m_isCompiling, "You must call this function within a CompileGroups{Begin, End} region!");
        return static_cast<uint32_t>(m_groupsToCompile.size());
    }

    void DeviceShaderResourceGroupPool::CompileGroupsForInterval(const Interval& interval)
    {
        if (!m_isCompiling)
        {
            VQ_Assert(false, "You must call CompileGroupsBegin() first!");
            return;
        }
        if (interval.m_max < interval.m_min || interval.m_max > m_groupsToCompile.size())
        {
            VQ_Assert(false, "You must specify a valid interval for compilation");
            return;
        }
        const CompilingScope compiling(this);
        for (uint32_t i = interval.m_min; i < interval.m_max; ++i)
        {
            CompileQueuedGroup(i);
        }
    }

    void DeviceShaderResourceGroupPool::CompileQueuedGroup(uint32_t index)
    {
        std::atomic<uint8_t>& state = m_compileStates[index];
        uint8_t seen = Pending;
        if (!state.compare_exchange_strong(seen, Compiling, std::memory_order_acq_rel))
        {
            // Shut down earlier in the phase, or walked already and perhaps shut down since: the group may be gone.
            return;
        }
        DeviceShaderResourceGroup& group = *m_groupsToCompile[index];
        CompileGroup(group, group.GetData(), &state);
    }

    void DeviceShaderResourceGroupPool::CompileGroupsEnd()
    {
        if (!m_isCompiling)
        {
            VQ_Assert(false, "CompileGroupsBegin() was never called.");
            return;
        }
        m_isCompiling = false;
        m_phaseThread.store(std::thread::id(), std::memory_order_relaxed);
        m_groupsToCompile.clear();
        // Invalidations delivered during the phase queue their groups for the next one.
        QueueDeferredNoLock();
        m_groupsToCompileMutex.unlock();
    }

    void DeviceShaderResourceGroupPool::ShutdownResourceInternal(DeviceResource& resource)
    {
        auto& group = static_cast<DeviceShaderResourceGroup&>(resource);
        // The registry lets go of the group before the queue does: an invalidation delivered meanwhile on
        // another thread queues the groups the registry still names, and would put back a group already
        // taken out of the queue, for the next compile phase to walk after its release.
        if (m_hasImageGroup || m_hasBufferGroup)
        {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            for (const ConstPtr<DeviceImageView>& view : group.GetData().GetImageGroup())
            {
                if (view)
                {
                    m_invalidateRegistry.OnDetach(&view->GetResource(), &group);
                }
            }
            for (const ConstPtr<DeviceBufferView>& view : group.GetData().GetBufferGroup())
            {
                if (view)
                {
                    m_invalidateRegistry.OnDetach(&view->GetResource(), &group);
                }
            }
        }
        UnqueueForCompile(group);
        group.m_data = DeviceShaderResourceGroupData();
    }

    void DeviceShaderResourceGroupPool::ShutdownInternal()
    {
        VQ_Error(Window, m_invalidateRegistry.IsEmpty(), "DeviceShaderResourceGroup Registry is not Empty!");
    }
} // namespace VQ::RHI
