/*
 * Carries a scope through its life: Init names it and sets up the back end, a frame then runs
 * Activate, Compile and Deactivate, and Shutdown undoes Init. These steps keep the state flags and
 * leave the back end's work to the matching Internal hooks. LinkProducerConsumerByQueues records
 * neighbouring scopes in per-queue slots, and the Find methods walk the chain of same-queue
 * producers to locate a producer by queue class. Deactivate clears the frame's links and
 * attachment lists.
 */
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/ResourcePoolDatabase.h>
#include <Lumora/RHI/Scope.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <initializer_list>

namespace VQ::RHI
{
    Scope::Scope() = default;

    Scope::~Scope() = default;

    Scope* Scope::Slot(const QueueSlots& slots, HardwareQueueClass queueClass)
    {
        // The const_cast only lets the range check in SlotOf be shared; nothing is written through
        // it. An invalid queue class gives null, the same result as an empty slot.
        return SlotOf(const_cast<QueueSlots&>(slots), queueClass) != nullptr ? slots[static_cast<size_t>(queueClass)] : nullptr;
    }

    // Returns the address of the slot rather than its content, so that a caller can store into it.
    // Null means the queue class is out of range, not that the slot is empty.
    Scope** Scope::SlotOf(QueueSlots& slots, HardwareQueueClass queueClass)
    {
        const size_t slot = static_cast<size_t>(queueClass);
        if (slot >= slots.size())
        {
            VQ_Assert(false, "out of range");
            return nullptr;
        }
        return &slots[slot];
    }

    void Scope::Init(const ScopeId& scopeId, HardwareQueueClass hardwareQueueClass)
    {
        VQ_Assert(!scopeId.IsEmpty(), "Scope id is not valid.");
        VQ_Assert(!IsInitialized(), "Scope was previously initialized.");
        // Running the back end's set-up again would orphan the object its first run made.
        if (IsInitialized())
        {
            return;
        }

        SetName(scopeId);
        m_id = scopeId;
        // The labels are views into the id's text and are made whatever the validation switch says: validation
        // may be switched on later, and labels made for an earlier id would then point at text that may be gone.
        {
            // Taken from m_id and not from the argument, whose text may go after the call; m_id
            // must therefore be assigned first.
            const std::string_view text = m_id.GetStringView();
            const size_t firstDot = text.find('.');
            if (firstDot == std::string_view::npos)
            {
                m_longMarkerLabel = text;
                m_shortMarkerLabel = text;
            }
            else
            {
                // Drops the first part of the id for the long label and the first two for the
                // short one: "Root.Main.Shadow" gives "Main.Shadow" and "Shadow". With a single
                // dot, as in "Root.Shadow", both labels are "Shadow".
                m_longMarkerLabel = text.substr(firstDot + 1);
                const size_t secondDot = m_longMarkerLabel.find('.');
                m_shortMarkerLabel = secondDot == std::string_view::npos ? m_longMarkerLabel : m_longMarkerLabel.substr(secondDot + 1);
            }
        }
        m_hardwareQueueClass = hardwareQueueClass;
        // Runs after the name, id, labels and queue class are stored, so the back end can read
        // them, and before the scope counts as initialised.
        InitInternal();
        m_isInitialized = true;
    }

    std::string_view Scope::GetMarkerLabel() const
    {
        if (!Validation::s_isEnabled)
        {
            return m_id.GetStringView();
        }
        const RHISystemInterface* system = RHISystemInterface::Get();
        // The short label can be the same in two pipelines, so it serves only while fewer than two
        // are active. With no RHI system registered the count is taken as below two.
        const bool onePipeline = system == nullptr || system->GetNumActiveRenderPipelines() < 2;
        return onePipeline ? m_shortMarkerLabel : m_longMarkerLabel;
    }

    void Scope::Activate(const FrameGraph* frameGraph, uint32_t index, const GraphGroupId& groupId, ActivationFlags flags)
    {
        VQ_Assert(!IsActive(), "Scope was previously active.");
        // The back end would record a second activation that only one Deactivate ever ends.
        if (IsActive())
        {
            return;
        }
        m_frameGraph = frameGraph;
        m_index = index;
        m_frameGraphGroupId = groupId;
        m_activationFlags = flags;
        // The frame graph, index, group and flags are set beforehand, so the hook can use them.
        ActivateInternal();
        m_isActive = true;
    }

    void Scope::Compile()
    {
        VQ_Assert(IsActive(), "Scope being compiled but is not active");
        CompileInternal();
    }

    void Scope::Deactivate()
    {
        VQ_Assert(IsActive(), "Scope is not active.");
        // Must come before ClearFrame, so that the back end still finds the frame's attachments,
        // fences and links while it ends the activation.
        DeactivateInternal();
        m_isActive = false;
        ClearFrame();
    }

    // The slots hold plain pointers to other scopes, so links left over from one frame would lead
    // the next frame's producer walks to the wrong scopes. The group id is not reset here;
    // Activate overwrites it.
    void Scope::ClearFrame()
    {
        m_frameGraph = nullptr;
        m_index = InvalidIndex;
        m_graphNodeIndex = InvalidIndex;
        m_estimatedItemCount = 1;
        m_crossQueueProducers.fill(nullptr);
        m_producersByQueue.fill(nullptr);
        m_consumersByQueue.fill(nullptr);
        m_attachments.clear();
        m_transientAttachments.clear();
        m_imageAttachments.clear();
        m_resolveAttachments.clear();
        m_bufferAttachments.clear();
        m_swapChainsToPresent.clear();
        m_fencesToSignal.clear();
        m_fencesToWaitFor.clear();
        m_resourcePoolResolves.clear();
        m_queryPools.clear();
        m_activationFlags = ActivationFlags::None;
    }

    void Scope::Shutdown()
    {
        VQ_Assert(!IsActive(), "Scope is currently active.");
        // Asked again from inside the back end's release, the scope is still initialised: the release would run
        // twice.
        if (IsInitialized() && !m_isShuttingDown)
        {
            m_isShuttingDown = true;
            ShutdownInternal();
            // Cleared only after the hook returns, which is why the separate m_isShuttingDown flag
            // is needed to stop a nested call. Afterwards Init may be called again.
            m_isInitialized = false;
            m_isShuttingDown = false;
        }
    }

    Device* Scope::GetDevice() const
    {
        RHISystemInterface* system = RHISystemInterface::Get();
        VQ_Assert(system != nullptr, "Scopes need a registered RHI system.");
        return system != nullptr ? system->GetDevice(m_deviceIndex) : nullptr;
    }

    // Each side files the other under the other's queue class: a graphics producer and a compute
    // consumer meet in the producer's Compute slot and the consumer's Graphics slot. A slot holds
    // one scope, so a later link for the same class replaces the earlier one.
    void Scope::LinkProducerConsumerByQueues(Scope* producer, Scope* consumer)
    {
        if (Scope** slot = SlotOf(producer->m_consumersByQueue, consumer->m_hardwareQueueClass))
        {
            *slot = consumer;
        }
        if (Scope** slot = SlotOf(consumer->m_producersByQueue, producer->m_hardwareQueueClass))
        {
            *slot = producer;
        }
    }

    namespace
    {
        //! Walks the chain of same-queue producers from the scope and returns the
        //! first producer found in the given slots, checked in their order. A chain
        //! that loops back on itself ends once the walk comes round to a scope it
        //! has checked (a second cursor follows at half speed).
        Scope* WalkProducers(const Scope* scope, std::initializer_list<HardwareQueueClass> classes)
        {
            const Scope* trailing = scope;
            bool advanceTrailing = false;
            for (const Scope* current = scope; current != nullptr;)
            {
                // The order of classes decides only within one scope. A nearer scope with a match
                // in the last class wins over a farther one with a match in the first.
                for (HardwareQueueClass queueClass : classes)
                {
                    if (Scope* producer = current->GetProducerByQueue(queueClass))
                    {
                        return producer;
                    }
                }
                current = current->GetProducerOnSameQueue();
                if (advanceTrailing)
                {
                    trailing = trailing->GetProducerOnSameQueue();
                }
                advanceTrailing = !advanceTrailing;
                // Compared after the step, as both cursors start on the same scope. For a loop of
                // A and B, current goes B, A, B while trailing goes A, B, B, so the third step
                // ends the walk. At the end of a plain chain current is null and trailing is not,
                // so the loop condition ends it.
                if (current == trailing)
                {
                    return nullptr;
                }
            }
            return nullptr;
        }
    } // namespace

    Scope* Scope::FindCrossQueueProducer(HardwareQueueClass queueClass) const
    {
        return WalkProducers(this, { queueClass });
    }

    Scope* Scope::FindCapableCrossQueueProducer(HardwareQueueClass queueClass) const
    {
        using Q = HardwareQueueClass;
        // Each list starts with the requested class and goes on to the more capable ones, so a
        // copy request can be met by a compute or graphics producer, but a graphics request only
        // by a graphics one.
        switch (queueClass)
        {
        case Q::Copy:
            return WalkProducers(this, { Q::Copy, Q::Compute, Q::Graphics });
        case Q::Compute:
            return WalkProducers(this, { Q::Compute, Q::Graphics });
        case Q::Graphics:
            return WalkProducers(this, { Q::Graphics });
        default:
            return nullptr;
        }
    }

    Scope* Scope::FindMoreCapableCrossQueueProducer() const
    {
        using Q = HardwareQueueClass;
        switch (m_hardwareQueueClass)
        {
        case Q::Compute:
            return WalkProducers(this, { Q::Graphics });
        case Q::Copy:
            return WalkProducers(this, { Q::Compute, Q::Graphics });
        // Graphics lands here too, since no class ranks above it.
        default:
            return nullptr;
        }
    }

    void Scope::QueueResourcePoolResolves(ResourcePoolDatabase& database)
    {
        VQ_PROFILE_SCOPE(RHI, "Scope: QueueResourcePoolResolves");
        // Appends without looking for duplicates, so a second call before ClearFrame would list
        // the resolvers twice.
        database.ForEachPoolResolver([this](ResourcePoolResolver* resolver) { m_resourcePoolResolves.push_back(resolver); });
    }

    void Scope::AddQueryPoolUse(Ptr<QueryPool> queryPool, const Interval&, ScopeAttachmentAccess)
    {
        // The scope shares ownership of the pool until ClearFrame empties the list. The interval
        // and access are not recorded, and a pool used twice is listed twice.
        m_queryPools.push_back(std::move(queryPool));
    }
} // namespace VQ::RHI
