#pragma once
// Anything that contributes one scope of GPU work to every frame. It owns its
// scope for its whole life and answers the frame scheduler's three calls per
// frame, in this order: declare what the scope uses, compile its resources
// once the graph is compiled, record its commands (the last possibly on job
// threads, once per execute context). The producer never makes them itself.

#include <Lumora/RHI/FrameGraphCompileContext.h>
#include <Lumora/RHI/FrameGraphExecuteContext.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/Scope.h>

#include <atomic>

namespace VQ::RHI
{
    class FrameScheduler;

    class ScopeProducer
    {
        friend class FrameScheduler;

    public:
        //! An uninitialised scope from the back end: call InitScope or SetScopeId before the first frame.
        ScopeProducer();
        //! A Graphics scope initialised with the id; the scope's device is set by the frame scheduler.
        ScopeProducer(const ScopeId& scopeId, int deviceIndex = -1);
        //! Leaves the frame it is imported into, so that the frame never calls it again.
        virtual ~ScopeProducer();

        ScopeProducer(const ScopeProducer&) = delete;
        ScopeProducer& operator=(const ScopeProducer&) = delete;

        //! -1: none chosen (device 0 is used).
        virtual int GetDeviceIndex() const { return m_deviceIndex; }

        virtual void SetupFrameGraphDependencies(FrameGraphInterface frameGraph) = 0;
        virtual void CompileResources(const FrameGraphCompileContext& context) { (void)context; }
        virtual void BuildCommandList(const FrameGraphExecuteContext& context) { (void)context; }

        const ScopeId& GetScopeId() const { return m_scopeId; }
        Scope* GetScope() { return m_scope.get(); }
        const Scope* GetScope() const { return m_scope.get(); }

        //! Shuts the scope down (reporting when it is active) and initialises it again. Refused, with an error and
        //! nothing changed, when the producer is imported into an open frame that lists another producer under the id.
        void InitScope(const ScopeId& scopeId, HardwareQueueClass hardwareQueueClass = HardwareQueueClass::Graphics, int deviceIndex = -1);
        void SetScopeId(const ScopeId& scopeId) { InitScope(scopeId, HardwareQueueClass::Graphics, -1); }
        void SetHardwareQueueClass(HardwareQueueClass hardwareQueueClass);

    private:
        bool HasScope() const;

        ScopeId m_scopeId;
        Ptr<Scope> m_scope;
        int m_deviceIndex = -1;
        //! The scheduler whose open frame lists this producer; set and cleared under that scheduler's lock.
        std::atomic<FrameScheduler*> m_frameScheduler{ nullptr };
    };
} // namespace VQ::RHI
