#pragma once
// Bus environments: an isolated set of bus contexts. While an environment is
// active on a thread, every bus used on that thread works on the
// environment's own context for that bus instead of the global one.
// Environments nest per thread; activation remembers the previous one.

#include <VqCore/Module/Environment.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <atomic>

namespace VQ
{
    class EBusEnvironment;

    namespace Internal
    {
        //! The per-thread environment accessors that bus contexts of every module share.
        //! All modules call the functions stored by the module that constructed the
        //! shared instance, so they all reach that module's thread-local slot.
        struct EBusEnvironmentTLSAccessors
        {
            using Getter = EBusEnvironment* (*)();
            using Setter = void (*)(EBusEnvironment*);

            EBusEnvironmentTLSAccessors();

            static EBusEnvironment* GetTLSEnvironment();
            static void SetTLSEnvironment(EBusEnvironment* environment);
            //! The lower-case CRC-32 of the class name.
            static constexpr u32 GetId() { return 0x2FE98C39u; }

            Getter m_getter;
            Setter m_setter;
            //! Hands out one environment slot per bus context type; only ever grows.
            std::atomic<u32> m_busCounter{ 0 };
        };

        //! The base of every bus context.
        class ContextBase
        {
        public:
            //! The global context of a bus type: takes the type's slot from the shared counter.
            ContextBase();
            //! A context that belongs to an environment: it never redirects again.
            explicit ContextBase(EBusEnvironment* environment);
            virtual ~ContextBase() = default;

            ContextBase(const ContextBase&) = delete;
            ContextBase& operator=(const ContextBase&) = delete;

            //! The bus type's slot in every environment's table; -1 inside an environment.
            s32 m_ebusEnvironmentIndex = -1;
            //! Returns the calling thread's environment; null inside an environment.
            EBusEnvironmentTLSAccessors::Getter m_ebusEnvironmentGetter = nullptr;
        };

        //! A counted use of the accessors shared by every module, found or created
        //! in the process environment.
        EnvironmentVariable<EBusEnvironmentTLSAccessors> GetEBusEnvironmentTLSAccessors();
    } // namespace Internal

    class EBusEnvironment
    {
    public:
        static EBusEnvironment* Create();
        static void Destroy(EBusEnvironment* environment);

        EBusEnvironment();
        ~EBusEnvironment();
        EBusEnvironment(const EBusEnvironment&) = delete;
        EBusEnvironment& operator=(const EBusEnvironment&) = delete;

        void ActivateOnCurrentThread();
        void DeactivateOnCurrentThread();

        //! The context at `index`; null outside the table or for an empty slot.
        Internal::ContextBase* FindContext(int index) const;
        //! Stores `context` in an empty slot (growing the table) and returns true;
        //! a taken slot is left unchanged and the caller keeps its context.
        bool InsertContext(int index, Internal::ContextBase* context, bool takeOwnership);

    private:
        EnvironmentVariable<Internal::EBusEnvironmentTLSAccessors> m_accessors;
        EBusEnvironment* m_previous = nullptr;
        VQStd::vector<VQStd::pair<Internal::ContextBase*, bool>> m_contexts;
    };
} // namespace VQ
