#pragma once
// The shader resource groups of one layout on one device. The pool gives new
// groups empty data of its layout, collects the groups whose data changed in
// a compile queue that the frame scheduler empties once per frame in parallel
// batches, and watches the resources the groups' views point at, so a
// re-created resource queues every group that uses it again. Compilation is
// partial: the back end is asked to write only the resource types whose
// content changed (every type while "r_DisablePartialSrgCompilation" is set).
//
// The compile queue is guarded by a spin lock that the compile phase holds
// from CompileGroupsBegin to CompileGroupsEnd: queueing from other threads
// waits for the phase, and the phase's workers compile disjoint intervals
// without a lock. A group shut down by a back end's hook during the phase
// stays in the queue, marked, and is compiled and touched no further. A back
// end derives from the pool and writes the groups.

#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/DeviceShaderResourceGroup.h>
#include <Lumora/RHI/ShaderResourceGroupInvalidateRegistry.h>
#include <Lumora/RHI/ShaderResourceGroupPoolDescriptor.h>

#include <Lumora/RHI.Reflect/Interval.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

VQ_CVAR_EXTERNED(bool, r_DisablePartialSrgCompilation);

namespace VQ::RHI
{
    class DeviceShaderResourceGroupPool : public DeviceResourcePool
    {
    public:
        VQ_RTTI(DeviceShaderResourceGroupPool, "{9AAB5A85-4063-4BAE-9A9C-E25640F18FFA}", DeviceResourcePool);

        //! A new back-end pool from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceShaderResourceGroupPool> CreateRHIShaderResourceGroupPool();

        //! With validation on, a descriptor without a layout is refused.
        ResultCode Init(Device& device, const ShaderResourceGroupPoolDescriptor& descriptor);
        //! The group gets empty data of the layout and the layout's binding slot.
        ResultCode InitGroup(DeviceShaderResourceGroup& group);

        const ShaderResourceGroupPoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        const ShaderResourceGroupLayout* GetLayout() const;
        bool HasConstants() const { return m_hasConstants; }
        bool HasBufferGroup() const { return m_hasBufferGroup; }
        bool HasImageGroup() const { return m_hasImageGroup; }
        bool HasSamplerGroup() const { return m_hasSamplerGroup; }

        //! Gives the group the data and queues it once; what its views point at is watched. Data whose view slots
        //! do not match the group's is refused with an assertion.
        void QueueForCompile(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData);
        void QueueForCompile(DeviceShaderResourceGroup& group);
        //! From a thread walking the compile phase, the group's entry is marked instead of erased: the phase's
        //! other walkers read the queue meanwhile.
        void UnqueueForCompile(DeviceShaderResourceGroup& group);

        //! Gives the group the data and compiles it at once, after a compile phase that runs; InvalidArgument for data
        //! refused as above, InvalidOperation, reported, from inside the phase, and from inside another pool's
        //! compile while this pool's phase is open.
        ResultCode Compile(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData);
        //! Asks the back end for the resource types that changed; Success without a call when none did.
        ResultCode CompileGroup(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData);

        //! The frame's compile phase.
        void CompileGroupsBegin();
        uint32_t GetGroupsToCompileCount() const;
        //! Queue positions [m_min, m_max); disjoint intervals may run on several threads.
        void CompileGroupsForInterval(const Interval& interval);
        void CompileGroupsEnd();

    protected:
        DeviceShaderResourceGroupPool() = default;

        virtual ResultCode InitInternal(Device& device, const ShaderResourceGroupPoolDescriptor& descriptor)
        {
            (void)device;
            (void)descriptor;
            return ResultCode::Success;
        }
        virtual ResultCode InitGroupInternal(DeviceShaderResourceGroup& group)
        {
            (void)group;
            return ResultCode::Success;
        }
        //! Writes the data into the back end's objects for the resource types marked in the group.
        virtual ResultCode CompileGroupInternal(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData) = 0;

        void ShutdownInternal() override;
        void ShutdownResourceInternal(DeviceResource& resource) override;
        void ComputeFragmentation() const override {}

    private:
        void QueueForCompileNoLock(DeviceShaderResourceGroup& group);
        //! The registry's queueing of a group whose resource was invalidated; never waits for the compile queue.
        void QueueForInvalidation(DeviceShaderResourceGroup& group);
        //! Moves the groups whose queueing was put off into the queue; with the compile-queue lock held.
        void QueueDeferredNoLock();
        //! Forgets a put-off queueing of a group being shut down.
        void ForgetDeferred(DeviceShaderResourceGroup& group);
        //! The walk of one queue position: skipped once its group was shut down.
        void CompileQueuedGroup(uint32_t index);
        //! With the walk's state of the group's position: the group is left alone after the back end's hook when
        //! the hook shut it down, and taken out of the queue otherwise.
        ResultCode CompileGroup(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData, std::atomic<uint8_t>* walk);
        //! Marks the group's entry of the phase's queue as shut down; on a thread that holds the phase only.
        void UnqueueDuringCompile(DeviceShaderResourceGroup& group);
        //! True, reported, when this thread is walking the pool's queued groups, or holds its compile phase, and
        //! may not queue one.
        bool IsCompilingOnThisThread() const;
        //! True on a thread walking the pool's queued groups and on the thread that holds its compile phase: both
        //! would wait for ever on the phase's lock.
        bool HoldsCompilePhase() const;
        //! False, with nothing changed, when the data's view slots cannot be matched with the group's.
        //! Taken with the registry mutex held by the caller.
        bool CalculateGroupDataDiffLocked(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData);
        void ResetUpdateMaskForModifiedViews(DeviceShaderResourceGroup& group, const DeviceShaderResourceGroupData& groupData) const;

        ShaderResourceGroupPoolDescriptor m_descriptor;
        bool m_hasConstants = false;
        bool m_hasBufferGroup = false;
        bool m_hasImageGroup = false;
        bool m_hasSamplerGroup = false;
        bool m_isCompiling = false;
        VQStd::shared_spin_mutex m_groupsToCompileMutex;
        //! The thread that opened the compile phase and holds its lock until its end; no thread outside a phase.
        std::atomic<std::thread::id> m_phaseThread{};
        VQStd::vector<DeviceShaderResourceGroup*> m_groupsToCompile;
        //! Per queue position, for the phase: how far its walk has come (CompileState in the source).
        std::unique_ptr<std::atomic<uint8_t>[]> m_compileStates;
        size_t m_compileStatesCapacity = 0;
        //! Groups an invalidation asked to queue while the compile queue was taken, in asking order, each once;
        //! its mutex is taken last of all and held for no wait.
        std::mutex m_deferredMutex;
        VQStd::vector<DeviceShaderResourceGroup*> m_deferredGroups;
        std::mutex m_registryMutex;
        ShaderResourceGroupInvalidateRegistry m_invalidateRegistry;
    };
} // namespace VQ::RHI
