#pragma once
// Makes a test's stand-in the registered instance of an interface while it is
// installed, and puts back the instance it displaced (the prefab system
// component registers its own public handler and focus handler on
// activation). Install after the component activates and uninstall before it
// deactivates, so that the component takes back exactly what it registered.

#include <VqCore/Interface/Interface.h>

namespace VqTest
{
    template<class T>
    class InterfaceStandIn
    {
    public:
        explicit InterfaceStandIn(T* standIn)
            : m_standIn(standIn)
        {
        }
        ~InterfaceStandIn() { Uninstall(); }
        InterfaceStandIn(const InterfaceStandIn&) = delete;
        InterfaceStandIn& operator=(const InterfaceStandIn&) = delete;

        void Install()
        {
            if (m_installed)
            {
                return;
            }
            m_displaced = VQ::Interface<T>::Get();
            if (m_displaced)
            {
                VQ::Interface<T>::Unregister(m_displaced);
            }
            VQ::Interface<T>::Register(m_standIn);
            m_installed = true;
        }
        void Uninstall()
        {
            if (!m_installed)
            {
                return;
            }
            VQ::Interface<T>::Unregister(m_standIn);
            if (m_displaced)
            {
                VQ::Interface<T>::Register(m_displaced);
            }
            m_displaced = nullptr;
            m_installed = false;
        }

    private:
        T* m_standIn;
        T* m_displaced = nullptr;
        bool m_installed = false;
    };
} // namespace VqTest
