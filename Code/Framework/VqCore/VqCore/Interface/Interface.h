#pragma once
// The registry of one instance per interface type, shared by every module of
// the process through an environment variable keyed by the interface's type
// id. Register publishes an instance, Get finds it (a shared read once this
// module holds its handle), Unregister withdraws it. Failures are returned,
// not reported: callers that care report them.

#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>
#include <VqCore/std/string/fixed_string.h>

#include <cstdio>

namespace VQ
{
    template<class T>
    class Interface
    {
    public:
        using ErrorString = VQStd::fixed_string<256>;
        using RegisterOutcome = Outcome<void, ErrorString>;

        static RegisterOutcome Register(T* instance)
        {
            if (instance == nullptr)
            {
                return RegisterOutcome::Failure(Format("Interface '%s' registering a null pointer!", VqTypeInfo<T>::Name()));
            }
            // The check and the store are one step under the lock: of two threads registering
            // at once, one must be refused instead of both succeeding while one instance
            // silently replaces the other.
            s_mutex.lock();
            if (T* existing = LookUpLocked())
            {
                s_mutex.unlock();
                return RegisterOutcome::Failure(
                    Format("Interface '%s' already registered! [Found: %p]", VqTypeInfo<T>::Name(), static_cast<void*>(existing)));
            }
            s_instance = Environment::CreateVariableEx<T*>(GetVariableId(), true, true, nullptr);
            if (s_instance.IsConstructed())
            {
                *s_instance = instance;
            }
            s_instanceAssigned = s_instance.IsConstructed();
            const bool registered = s_instanceAssigned;
            s_mutex.unlock();
            if (!registered)
            {
                return RegisterOutcome::Failure(Format("Interface '%s' could not be stored in the environment!", VqTypeInfo<T>::Name()));
            }
            return RegisterOutcome::Success();
        }

        static RegisterOutcome Unregister(T* instance)
        {
            s_mutex.lock();
            if (!s_instanceAssigned)
            {
                s_mutex.unlock();
                return RegisterOutcome::Failure(Format("Interface '%s' not registered on this module!", VqTypeInfo<T>::Name()));
            }
            T* registered = s_instance.IsConstructed() ? *s_instance : nullptr;
            if (registered != instance)
            {
                s_mutex.unlock();
                return RegisterOutcome::Failure(Format("Interface '%s' is not the same instance that was registered! [Expected '%p', Found '%p']",
                    VqTypeInfo<T>::Name(), static_cast<void*>(instance), static_cast<void*>(registered)));
            }
            if (s_instance.IsConstructed())
            {
                *s_instance = nullptr;
            }
            s_instance.Reset();
            s_instanceAssigned = false;
            s_mutex.unlock();
            return RegisterOutcome::Success();
        }

        class Registrar : public T
        {
        public:
            Registrar()
            {
                const RegisterOutcome registered = Register(this);
                VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
                m_registered = registered.IsSuccess();
            }
            ~Registrar() override
            {
                if (m_registered)
                {
                    Unregister(this);
                }
            }
            Registrar(const Registrar&) = delete;
            Registrar& operator=(const Registrar&) = delete;

        private:
            bool m_registered = false;
        };

        //! The registered instance, or null.
        static T* Get()
        {
            s_mutex.lock_shared();
            if (s_instanceAssigned)
            {
                T* instance = s_instance.IsConstructed() ? *s_instance : nullptr;
                s_mutex.unlock_shared();
                return instance;
            }
            s_mutex.unlock_shared();

            // Until some module registers T, every Get repeats this lookup.
            s_mutex.lock();
            T* instance = LookUpLocked();
            s_mutex.unlock();
            return instance;
        }

    private:
        //! The registered instance; a module without a handle yet looks it up in the
        //! environment first. The caller holds the lock exclusively.
        static T* LookUpLocked()
        {
            if (!s_instanceAssigned)
            {
                s_instance = Environment::FindVariable<T*>(GetVariableId());
                s_instanceAssigned = s_instance.IsConstructed();
            }
            return s_instanceAssigned && s_instance.IsConstructed() ? *s_instance : nullptr;
        }

        //! Bytes 0-3 of the type id as a little-endian 32-bit integer.
        static u32 GetVariableId()
        {
            const Uuid id = VqTypeInfo<T>::Uuid();
            return u32(id.m_data[0]) | (u32(id.m_data[1]) << 8) | (u32(id.m_data[2]) << 16) | (u32(id.m_data[3]) << 24);
        }

        template<class... Args>
        static ErrorString Format(const char* format, Args... args)
        {
            // Messages longer than the error string are cut on purpose.
            char buffer[256];
            if (std::snprintf(buffer, sizeof(buffer), format, args...) < 0)
            {
                buffer[0] = '\0';
            }
            return ErrorString(buffer);
        }

        static inline EnvironmentVariable<T*> s_instance;
        static inline bool s_instanceAssigned = false;
        static inline VQStd::shared_spin_mutex s_mutex;
    };
} // namespace VQ
