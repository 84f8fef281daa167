#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameScheduler.h>
#include <Lumora/RHI/ScopeProducer.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        // Producers can be made before a back end is up (pass templates are instantiated by tools);
        // they get no scope then, and using one is reported where it is used.
        Ptr<Scope> CreateScopeIfReady()
        {
            return Factory::IsReady() ? Factory::Get().CreateScope() : Ptr<Scope>();
        }
    } // namespace

    ScopeProducer::ScopeProducer()
        : m_scope(CreateScopeIfReady())
    {
    }

    ScopeProducer::ScopeProducer(const ScopeId& scopeId, int deviceIndex)
        : m_scopeId(scopeId)
        , m_scope(CreateScopeIfReady())
        , m_deviceIndex(deviceIndex)
    {
        if (HasScope())
        {
            m_scope->Init(scopeId, HardwareQueueClass::Graphics);
        }
    }

    ScopeProducer::~ScopeProducer()
    {
        if (FrameScheduler* scheduler = m_frameScheduler.load())
        {
            scheduler->ForgetScopeProducer(*this);
        }
    }

    bool ScopeProducer::HasScope() const
    {
        VQ_Assert(m_scope, "You can't dereference a null pointer");
        return m_scope != nullptr;
    }

    void ScopeProducer::InitScope(const ScopeId& scopeId, HardwareQueueClass hardwareQueueClass, int deviceIndex)
    {
        // Relisted first: a rename refused by the open frame leaves the producer and its scope as they were.
        if (FrameScheduler* scheduler = m_frameScheduler.load(); scheduler != nullptr && !scheduler->RelistScopeProducer(*this, scopeId))
        {
            return;
        }
        m_scopeId = scopeId;
        m_deviceIndex = deviceIndex;
        if (m_scope == nullptr)
        {
            // Made before the back end was up: without this the producer could never get a scope.
            m_scope = CreateScopeIfReady();
        }
        if (!HasScope())
        {
            return;
        }
        if (m_scope->IsInitialized())
        {
            m_scope->Shutdown();
        }
        m_scope->Init(scopeId, hardwareQueueClass);
    }

    void ScopeProducer::SetHardwareQueueClass(HardwareQueueClass hardwareQueueClass)
    {
        if (HasScope())
        {
            m_scope->SetHardwareQueueClass(hardwareQueueClass);
        }
    }
} // namespace VQ::RHI
