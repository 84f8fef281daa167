#pragma once
// A script handle on an instance registered with VQ::Interface<T>. The proxy
// shares the pointer with a deleter that does nothing: the instance belongs to
// whoever registered it. Scripts may keep a proxy as long as they like, so it
// reaches the instance only while that is still the registered one.

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    template<class T>
    class BehaviorInterfaceProxy
    {
    public:
        // One id for every instance: scripts meet the proxy only through classes derived from it.
        VQ_TYPE_INFO(BehaviorInterfaceProxy<T>, "{E7CC8D27-4499-454E-A7DF-3F72FBECD30D}")

        BehaviorInterfaceProxy() = default;
        explicit BehaviorInterfaceProxy(T* instance)
            : m_instance(instance, [](T*) {})
        {
        }

        bool IsValid() const { return Instance() != nullptr; }

    protected:
        //! The held instance while it is still the registered one. Scripts keep proxies as long as they like,
        //! longer than an instance that is unregistered and destroyed meanwhile, which must then not be reached.
        T* Instance() const
        {
            T* const held = m_instance.get();
            return held != nullptr && Interface<T>::Get() == held ? held : nullptr;
        }

        //! The instance registered now; warns, and gives null, when there is none.
        static T* FindRegisteredInstance()
        {
            T* instance = Interface<T>::Get();
            VQ_Warning("BehaviorInterfaceProxy", instance != nullptr, "There is currently no global %s registered with an VQ Interface<T>",
                VqTypeInfo<T>::Name());
            return instance;
        }

        VQStd::shared_ptr<T> m_instance;
    };
} // namespace VQ
