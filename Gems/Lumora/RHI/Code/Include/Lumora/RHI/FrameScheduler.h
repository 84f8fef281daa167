#pragma once
// Runs one frame on every device of a mask: the devices begin their frame,
// the frame's users import their scope producers, the frame graph is built,
// sorted and compiled, producers compile their resources, changed shader
// resource groups and queued ray-tracing shader tables are compiled, the
// compiled scopes are recorded through the executer, and the devices end the
// frame while memory statistics are gathered. It owns the frame graph, the
// compiler and executer (from the back-end factory), the transient attachment
// pool and one root producer per device, whose scope runs first on its device
// and carries the device's pool resolves; it never owns imported producers.
// Everything runs on the thread that drives frames, except the recording of
// the groups, which may run on job threads. An imported producer destroyed
// before the frame ends leaves the frame: it is never called again, and its
// scope is kept alive until the frame ends, since the graph still holds it.

#include <Lumora/RHI/DeviceRayTracingShaderTable.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphBuilder.h>
#include <Lumora/RHI/FrameGraphCompiler.h>
#include <Lumora/RHI/FrameGraphExecuter.h>
#include <Lumora/RHI/FrameSchedulerDescriptor.h>
#include <Lumora/RHI/MemoryStatistics.h>
#include <Lumora/RHI/ScopeProducer.h>
#include <Lumora/RHI/TransientAttachmentPool.h>

#include <VqCore/Jobs/Job.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace VQ
{
    class TaskGraphActiveInterface;
}

namespace VQ::RHI
{
    //! The root producer of a device: a scope that declares and records nothing.
    class ScopeProducerEmpty final : public ScopeProducer
    {
    public:
        ScopeProducerEmpty(const ScopeId& scopeId, int deviceIndex)
            : ScopeProducer(scopeId, deviceIndex)
        {
        }
        void SetupFrameGraphDependencies(FrameGraphInterface) override {}
    };

    class FrameScheduler final : public FrameGraphBuilder
    {
    public:
        using CompileOutcome = VQ::Outcome<void, VQStd::string>;

        FrameScheduler() = default;
        //! Shuts down: a frame still open is ended first.
        ~FrameScheduler() override;

        //! A failing compiler, executer or pool shuts the scheduler down and returns the failure.
        ResultCode Init(MultiDevice::DeviceMask deviceMask, const FrameSchedulerDescriptor& descriptor);
        //! Ends a frame still open (its devices end theirs) before letting go of the frame graph and its parts.
        //! Asked from inside the frame's own callbacks (a producer, a frame event), the scheduler answers as shut
        //! down at once and lets go when the frame call that ran the callback returns.
        void Shutdown();
        bool IsInitialized() const { return m_deviceMask != 0 && !m_shutdownPending; }

        //! A device that fails its begin leaves the frame open for EndFrame, with Fail.
        ResultCode BeginFrame();
        //! A producer listed by another scheduler's open frame is refused: its scope can be in one frame graph only.
        ResultCode ImportScopeProducer(ScopeProducer& scopeProducer) override;
        FrameGraphAttachmentDatabase& GetAttachmentDatabase() override { return *m_attachmentDatabase; }
        //! On a failed compile nothing is executed; EndFrame still clears the graph.
        CompileOutcome Compile(const FrameSchedulerCompileRequest& request);
        void Execute(JobPolicy jobPolicy);
        ResultCode EndFrame();

        //! "Root" followed by the device index; made once per index.
        ScopeId GetRootScopeId(int deviceIndex);
        ScopeProducer* FindScopeProducer(const ScopeId& scopeId);
        const MemoryStatistics* GetMemoryStatistics() const { return &m_memoryStatistics; }
        //! Milliseconds between the last two frame ends, from the statistical profiler; 0 without one.
        double GetCpuFrameTime() const;
        VQStd::unordered_map<int, TransientAttachmentStatistics> GetTransientAttachmentStatistics() const;
        const VQStd::unordered_map<int, TransientAttachmentPoolDescriptor>* GetTransientAttachmentPoolDescriptor() const;
        void QueueRayTracingShaderTableForBuild(DeviceRayTracingShaderTable* rayTracingShaderTable);

        FrameGraph* GetFrameGraph() { return m_frameGraph.get(); }
        FrameGraphExecuter* GetFrameGraphExecuter() { return m_frameGraphExecuter.get(); }

    private:
        friend class ScopeProducer;

        //! Counts the frame calls under way while their callbacks run; the last one to return carries out a
        //! shutdown asked meanwhile.
        class CallOut;

        bool ValidateIsInitialized() const;
        bool ValidateIsProcessing() const;
        template<class Callback>
        void ForEachDevice(Callback&& callback) const;

        //! Lists an imported producer under the id InitScope is giving it; false, with the error reported, when
        //! another producer of the open frame holds that id.
        bool RelistScopeProducer(ScopeProducer& scopeProducer, const ScopeId& scopeId);
        //! From the producer's destructor, on any thread: the frame goes on without it.
        void ForgetScopeProducer(ScopeProducer& scopeProducer);
        //! The frame's producers are let go of (at its end or at a shutdown); their scopes with the second call,
        //! once the graph no longer holds them.
        void ForgetFrameProducers();
        void ReleaseFrameScopes();
        //! The producer at the index of the frame's list (null where one was destroyed), or false past its end.
        bool ProducerAt(size_t index, ScopeProducer*& producer);
        //! Whether the frame still lists the producer under the id.
        bool IsListed(const ScopeId& scopeId, const ScopeProducer* producer);

        ResultCode PrepareProducers(const CallOut& callOut);
        bool CompileProducers(const CallOut& callOut);
        void CompileShaderResourceGroups(const CallOut& callOut);
        void BuildRayTracingShaderTables();
        //! With a parent job, a group of several contexts that allows it records them as child jobs.
        //! Reads nothing of the scheduler but through the context recordings: a recording on another job thread may
        //! destroy it, and the group goes on over the executer held for the frame.
        struct Remains;
        void ExecuteGroupInternal(const std::shared_ptr<Remains>& remains, FrameGraphExecuter& executer, Job* parentJob, uint32_t groupIndex);
        void ExecuteContextInternal(const std::shared_ptr<Remains>& remains, FrameGraphExecuteGroup& group, uint32_t contextIndex);

        //! The scheduler's statistical profiler ("rhi") and its frame-time statistic.
        static constexpr uint32_t ProfilerId = 0x317E5D7F;
        static constexpr uint32_t FrameTimeStatisticId = 0x1DC2F9C4;

        std::unordered_map<int, ScopeId> m_rootScopeIds;
        bool m_isProcessing = false;
        MultiDevice::DeviceMask m_deviceMask = 0;
        std::unique_ptr<FrameGraph> m_frameGraph;
        FrameGraphAttachmentDatabase* m_attachmentDatabase = nullptr;
        Ptr<FrameGraphCompiler> m_frameGraphCompiler;
        Ptr<FrameGraphExecuter> m_frameGraphExecuter;
        Ptr<TransientAttachmentPool> m_transientAttachmentPool;
        int64_t m_lastFrameEndTime = 0;
        MemoryStatistics m_memoryStatistics;
        FrameSchedulerCompileRequest m_compileRequest;
        std::unordered_map<int, Scope*> m_rootScopes;
        std::unordered_map<int, std::unique_ptr<ScopeProducerEmpty>> m_rootScopeProducers;
        //! Guards the frame's producer list and lookup: the job threads that record look producers up, and a
        //! producer may be destroyed on any thread.
        mutable std::mutex m_producersMutex;
        VQStd::vector<ScopeProducer*> m_scopeProducers;
        std::unordered_map<ScopeId, ScopeProducer*, NameHasher> m_scopeProducerLookup;
        VQStd::vector<Ptr<Scope>> m_frameScopes;
        VQStd::vector<Ptr<DeviceRayTracingShaderTable>> m_rayTracingShaderTablesToBuild;
        TaskGraphActiveInterface* m_taskGraphActive = nullptr;
        int m_callDepth = 0;
        //! Set once the compiled frame's groups are recorded: a group records and submits once per frame.
        bool m_isExecuted = false;
        //! Set once the frame's producers are prepared: a producer imported later is never set up in the frame.
        bool m_isGraphClosed = false;
        //! Set while EndFrame ends the frame on the devices and forgets its producers.
        bool m_isEnding = false;
        //! Counts the compiles and executions under way that walk the ended graph, its producers and the groups.
        std::atomic<int> m_frameWalkDepth{ 0 };
        std::atomic<bool> m_shutdownPending{ false };
        //! What outlives a scheduler destroyed from inside its own frame: the flag that tells the frame calls under
        //! way to stop, and the parts that the back end's code still walks on their way back (the graph, the
        //! compiler, the executer, the pool, the root producers and the frame's scopes), let go with the last call.
        struct Remains
        {
            ~Remains();
            std::atomic<bool> m_alive{ true };
            //! Context recordings under way: destroyed from one of them, the scheduler waits for the others, which
            //! read its producers, before it lets anything go.
            std::atomic<int> m_recordings{ 0 };
            std::vector<std::shared_ptr<void>> m_kept;
        };
        std::shared_ptr<Remains> m_remains = std::make_shared<Remains>();
        //! Cleared by the destructor. A frame call whose callback destroyed the scheduler holds its own reference,
        //! and stops at it instead of reading the freed scheduler.
        std::shared_ptr<std::atomic<bool>> m_alive{ m_remains, &m_remains->m_alive };
    };
} // namespace VQ::RHI
