#pragma once
// One node of the frame graph: a unit of GPU work on one hardware queue of one
// device, with everything the frame attaches to it for the current frame: the
// attachments it uses, the fences it signals and waits for, the query pools it
// uses, the swap chains presented after it and the pool resolvers whose
// pending uploads it carries out. The frame graph fills and activates it, the
// compiler links it across queues, and whenever the frame graph is cleared it
// is deactivated, which empties every per-frame list (keeping its storage).
//
// Scopes are made by the back end's factory; the back end does its device work
// in the Internal hooks, which do nothing here. Failed checks are asserted and
// the operation goes on. A scope is written only by the frame thread.

#include <Lumora/RHI/Fence.h>
#include <Lumora/RHI/Object.h>
#include <Lumora/RHI/QueryPool.h>
#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/Handle.h>
#include <Lumora/RHI.Reflect/Interval.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace VQ::RHI
{
    class BufferScopeAttachment;
    class DeviceSwapChain;
    class Device;
    class FrameGraph;
    class ImageScopeAttachment;
    class ResolveScopeAttachment;
    class ResourcePoolDatabase;
    class ResourcePoolResolver;
    class ScopeAttachment;

    using ScopeId = VQ::Name;
    using ScopeGroupId = VQ::Name;

    struct GraphGroupNamespace
    {
        VQ_TYPE_INFO(GraphGroupNamespace, "{3B7C2E55-0A9D-4F61-8C14-6E2F7D9B0A31}")
    };
    //! A group of scopes that the sorted frame graph keeps together.
    using GraphGroupId = Handle<uint32_t, GraphGroupNamespace>;

    class Scope : public Object
    {
        friend class FrameGraph;
        friend class FrameGraphCompiler;
        friend class FrameScheduler;

    public:
        VQ_RTTI(Scope, "{C5F1D3A2-8B47-4E09-9D6C-2A1E5F7B3C48}", Object);

        enum class ActivationFlags : uint32_t
        {
            None = 0,
            //! The scope's graph node carries a scope group id.
            Grouped = 1u << 0
        };

        static constexpr uint32_t InvalidIndex = 0xFFFFFFFFu;
        static constexpr size_t QueueClassCount = static_cast<size_t>(HardwareQueueClass::Count);
        using QueueSlots = std::array<Scope*, QueueClassCount>;

        ~Scope() override;

        bool IsInitialized() const { return m_isInitialized; }
        bool IsActive() const { return m_isActive; }

        //! Names the scope after its id and works out the marker labels from it.
        void Init(const ScopeId& scopeId, HardwareQueueClass hardwareQueueClass = HardwareQueueClass::Graphics);
        void Activate(const FrameGraph* frameGraph, uint32_t index, const GraphGroupId& groupId, ActivationFlags flags);
        void Compile();
        //! Clears every per-frame list and link; the id, queue class, device and group stay.
        void Deactivate();
        void Shutdown() override;

        const ScopeId& GetId() const { return m_id; }
        //! The whole id with validation off; else the short label with fewer than
        //! two active render pipelines, the long one with more.
        std::string_view GetMarkerLabel() const;
        uint32_t GetIndex() const { return m_index; }
        uint32_t GetGraphNodeIndex() const { return m_graphNodeIndex; }
        const GraphGroupId& GetFrameGraphGroupId() const { return m_frameGraphGroupId; }
        const FrameGraph* GetFrameGraph() const { return m_frameGraph; }
        HardwareQueueClass GetHardwareQueueClass() const { return m_hardwareQueueClass; }
        void SetHardwareQueueClass(HardwareQueueClass hardwareQueueClass) { m_hardwareQueueClass = hardwareQueueClass; }
        uint32_t GetEstimatedItemCount() const { return m_estimatedItemCount; }
        int GetDeviceIndex() const { return m_deviceIndex; }
        void SetDeviceIndex(int deviceIndex) { m_deviceIndex = deviceIndex; }
        //! Null when the index names no device of the RHI system.
        Device* GetDevice() const;
        ActivationFlags GetActivationFlags() const { return m_activationFlags; }

        const VQStd::vector<ScopeAttachment*>& GetAttachments() const { return m_attachments; }
        const VQStd::vector<ScopeAttachment*>& GetTransientAttachments() const { return m_transientAttachments; }
        const VQStd::vector<ImageScopeAttachment*>& GetImageAttachments() const { return m_imageAttachments; }
        const VQStd::vector<ResolveScopeAttachment*>& GetResolveAttachments() const { return m_resolveAttachments; }
        const VQStd::vector<BufferScopeAttachment*>& GetBufferAttachments() const { return m_bufferAttachments; }
        const VQStd::vector<ResourcePoolResolver*>& GetResourcePoolResolves() const { return m_resourcePoolResolves; }
        const VQStd::vector<DeviceSwapChain*>& GetSwapChainsToPresent() const { return m_swapChainsToPresent; }
        const VQStd::vector<Ptr<Fence>>& GetFencesToSignal() const { return m_fencesToSignal; }
        const VQStd::vector<Ptr<Fence>>& GetFencesToWaitFor() const { return m_fencesToWaitFor; }

        //! A class outside the three is reported as "out of range" and gives null.
        Scope* GetProducerByQueue(HardwareQueueClass queueClass) const { return Slot(m_producersByQueue, queueClass); }
        Scope* GetConsumerByQueue(HardwareQueueClass queueClass) const { return Slot(m_consumersByQueue, queueClass); }
        Scope* GetProducerOnSameQueue() const { return GetProducerByQueue(m_hardwareQueueClass); }
        Scope* GetConsumerOnSameQueue() const { return GetConsumerByQueue(m_hardwareQueueClass); }
        Scope* GetCrossQueueProducer(HardwareQueueClass queueClass) const { return Slot(m_crossQueueProducers, queueClass); }

        //! The consumer waits for the producer; links there before are replaced.
        static void LinkProducerConsumerByQueues(Scope* producer, Scope* consumer);

        //! Along the chain of same-queue producers, the first producer on the queue class.
        Scope* FindCrossQueueProducer(HardwareQueueClass queueClass) const;
        //! As above, on the queue class or a more capable one (Copy, Compute, Graphics).
        Scope* FindCapableCrossQueueProducer(HardwareQueueClass queueClass) const;
        //! As above, on a queue class more capable than the scope's own.
        Scope* FindMoreCapableCrossQueueProducer() const;

        //! Appends every resolver of the device's pools; nothing is de-duplicated.
        void QueueResourcePoolResolves(ResourcePoolDatabase& database);
        //! Keeps the pool; back ends that need the interval and access override it.
        virtual void AddQueryPoolUse(Ptr<QueryPool> queryPool, const Interval& interval, ScopeAttachmentAccess access);
        void AddFenceToSignal(Ptr<Fence> fence) { m_fencesToSignal.push_back(std::move(fence)); }

    protected:
        Scope();

        virtual void InitInternal() {}
        virtual void ActivateInternal() {}
        virtual void CompileInternal() {}
        virtual void DeactivateInternal() {}
        virtual void ShutdownInternal() {}

        //! Drops what a frame put into the scope: its lists, links and place in the graph.
        void ClearFrame();

        static Scope* Slot(const QueueSlots& slots, HardwareQueueClass queueClass);
        //! Null, with the report, for a class outside the three.
        static Scope** SlotOf(QueueSlots& slots, HardwareQueueClass queueClass);

        ScopeId m_id;
        std::string_view m_shortMarkerLabel;
        std::string_view m_longMarkerLabel;
        uint32_t m_index = InvalidIndex;
        uint32_t m_graphNodeIndex = InvalidIndex;
        GraphGroupId m_frameGraphGroupId;
        const FrameGraph* m_frameGraph = nullptr;
        uint32_t m_estimatedItemCount = 1;
        HardwareQueueClass m_hardwareQueueClass = HardwareQueueClass::Graphics;
        bool m_isInitialized = false;
        bool m_isActive = false;
        //! Set while Shutdown runs the back end's release, which may ask for the shut-down again.
        bool m_isShuttingDown = false;
        int m_deviceIndex = -1;
        QueueSlots m_crossQueueProducers{};
        QueueSlots m_producersByQueue{};
        QueueSlots m_consumersByQueue{};
        VQStd::vector<ScopeAttachment*> m_attachments;
        VQStd::vector<ScopeAttachment*> m_transientAttachments;
        VQStd::vector<ImageScopeAttachment*> m_imageAttachments;
        VQStd::vector<ResolveScopeAttachment*> m_resolveAttachments;
        VQStd::vector<BufferScopeAttachment*> m_bufferAttachments;
        VQStd::vector<ResourcePoolResolver*> m_resourcePoolResolves;
        VQStd::vector<DeviceSwapChain*> m_swapChainsToPresent;
        VQStd::vector<Ptr<Fence>> m_fencesToSignal;
        VQStd::vector<Ptr<Fence>> m_fencesToWaitFor;
        VQStd::vector<Ptr<QueryPool>> m_queryPools;
        ActivationFlags m_activationFlags = ActivationFlags::None;
    };
    VQ_RHI_BITWISE_OPERATORS(Scope::ActivationFlags)
} // namespace VQ::RHI
