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

        EnvironmentVariable<EBusEnvironmentTLSAccessors> GetEBusEnvironmentTLSAccessors()
        {
            // Allocated once and never destroyed, so bus contexts touched while
            // the process exits still find their accessors.
            static auto* const s_accessors = new EnvironmentVariable<EBusEnvironmentTLSAccessors>();
            static std::atomic<bool> s_ready{ false };
            // Once found, the handle is never replaced (its use keeps the variable), so
            // later calls take no lock: bus contexts are constructed under the process
            // environment's lock and must not wait for this one.
            if (s_ready.load(std::memory_order_acquire))
            {
                return *s_accessors;
            }
            static std::mutex s_mutex;
            std::lock_guard lock(s_mutex);
            if (!s_accessors->IsConstructed())
            {
                *s_accessors = Environment::CreateVariable<EBusEnvironmentTLSAccessors>(EBusEnvironmentTLSAccessors::GetId());
            }
            s_ready.store(s_accessors->IsConstructed(), std::memory_order_release);
            return *s_accessors;
        }

        ContextBase::ContextBase()
        {
            EnvironmentVariable<EBusEnvironmentTLSAccessors> accessors = GetEBusEnvironmentTLSAccessors();
            if (accessors.IsConstructed())
            {
                m_ebusEnvironmentGetter = accessors->m_getter;
                m_ebusEnvironmentIndex = static_cast<s32>(accessors->m_busCounter.fetch_add(1));
            }
            else
            {
                VQ_Assert(accessors.IsValid(), "You can't dereference a null pointer");
                VQ_Assert(!accessors.IsValid(), "You are using an invalid variable, the owner has removed it!");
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
        // Destroyed while current on this thread: the thread goes back to the environment
        // before it, instead of working on the contexts freed below.
        if (m_accessors.IsConstructed())
        {
            EBusEnvironment* const current = m_accessors->m_getter();
            if (current == this)
            {
                m_accessors->m_setter(m_previous);
            }
            else
            {
                // Destroyed under environments activated after it: the one that would come back to it
                // comes back to the one before it instead. The walk stops if misuse has closed a loop.
                EBusEnvironment* halfway = current;
                bool step = false;
                for (EBusEnvironment* later = current; later != nullptr; later = later->m_previous)
                {
                    if (later->m_previous == this)
                    {
                        later->m_previous = m_previous;
                        break;
                    }
                    halfway = step ? halfway->m_previous : halfway;
                    step = !step;
                    if (later->m_previous == halfway)
                    {
                        break;
                    }
                }
            }
        }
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
        if (m_accessors.IsConstructed())
        {
            EBusEnvironment* const current = m_accessors->m_getter();
            // Remembering itself, or one that comes back to it, as the one before would leave the two taking
            // turns for good: active anywhere in this thread's chain counts as active.
            for (const EBusEnvironment* active = current; active != nullptr; active = active->m_previous)
            {
                if (active == this)
                {
                    VQ_Assert(false, "The bus environment is already active on this thread");
                    return;
                }
            }
            m_previous = current;
            m_accessors->m_setter(this);
        }
    }

    void EBusEnvironment::DeactivateOnCurrentThread()
    {
        if (m_accessors.IsConstructed())
        {
            if (m_accessors->m_getter() != this)
            {
                // Not active here, or deactivated out of turn: restoring what it remembers would
                // drop the environment that is current, or bring back one that is gone.
                VQ_Assert(false, "The bus environment is not the one active on this thread");
                return;
            }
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
