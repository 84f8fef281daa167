#include <VqCore/EBus/EBusEnvironment.h>

#include <VqCore/Debug/Report.h>

#include <mutex>

namespace VQ
{
    namespace Internal
    {
        namespace
        {
            thread_local EBusEnvironment* t_currentEnvironment = nullptr;
        } // namespace

        EBusEnvironmentTLSAccessors::EBusEnvironmentTLSAccessors()
            : m_getter(&EBusEnvironmentTLSAccessors::GetTLSEnvironment)
            , m_setter(&EBusEnvironmentTLSAccessors::SetTLSEnvironment)
        {
        }

        EBusEnvironment* EBusEnvironmentTLSAccessors::GetTLSEnvironment()
        {
            return t_currentEnvironment;
        }

        void EBusEnvironmentTLSAccessors::SetTLSEnvironment(EBusEnvironment* environment)
        {
            t_currentEnvironment = environment;
        }

        // The one place that knows where the shared accessors live.
        EBusEnvironmentTLSAccessors* GetEBusEnvironmentTLSAccessors()
        {
            // Never destroyed: bus contexts and environments of other statics may
            // still reach it while the process exits.
            static EBusEnvironmentTLSAccessors* const s_accessors = new EBusEnvironmentTLSAccessors();
            return s_accessors;
        }

        ContextBase::ContextBase()
        {
            if (EBusEnvironmentTLSAccessors* accessors = GetEBusEnvironmentTLSAccessors())
            {
                m_ebusEnvironmentGetter = accessors->m_getter;
                m_ebusEnvironmentIndex = static_cast<s32>(accessors->m_busCounter.fetch_add(1));
            }
        }

        ContextBase::ContextBase(EBusEnvironment* environment)
        {
            VQ_UNUSED(environment);
        }
    } // namespace Internal

    EBusEnvironment* EBusEnvironment::Create()
    {
        return new EBusEnvironment();
    }

    void EBusEnvironment::Destroy(EBusEnvironment* environment)
    {
        delete environment;
    }

    EBusEnvironment::EBusEnvironment()
        : m_accessors(Internal::GetEBusEnvironmentTLSAccessors())
    {
    }

    EBusEnvironment::~EBusEnvironment()
    {
        for (auto& [context, owned] : m_contexts)
        {
            if (owned)
            {
                delete context;
            }
        }
        m_contexts.clear();
    }

    void EBusEnvironment::ActivateOnCurrentThread()
    {
        if (m_accessors)
        {
            m_previous = m_accessors->m_getter();
            m_accessors->m_setter(this);
        }
    }

    void EBusEnvironment::DeactivateOnCurrentThread()
    {
        if (m_accessors)
        {
            m_accessors->m_setter(m_previous);
        }
    }

    Internal::ContextBase* EBusEnvironment::FindContext(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_contexts.size())
        {
            return nullptr;
        }
        return m_contexts[static_cast<std::size_t>(index)].first;
    }

    bool EBusEnvironment::InsertContext(int index, Internal::ContextBase* context, bool takeOwnership)
    {
        if (index < 0)
        {
            VQ_Assert(false, "Invalid bus context index %d", index);
            return false;
        }
        const std::size_t slot = static_cast<std::size_t>(index);
        if (m_contexts.size() <= slot)
        {
            m_contexts.resize(slot + 1, { nullptr, false });
        }
        if (m_contexts[slot].first)
        {
            return false;
        }
        m_contexts[slot] = { context, takeOwnership };
        return true;
    }
} // namespace VQ
