/*
 * The constructor registers a registry held by value, the destructor withdraws it if that
 * succeeded, and tests reach it in between through the arrow operator.
 */
#pragma once
// A settings registry published as the process's for the lifetime of the object.

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

namespace VqFrameworkTest
{
    class ScopedSettingsRegistry
    {
    public:
        ScopedSettingsRegistry() { m_registered = VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_registry).IsSuccess(); }
        ~ScopedSettingsRegistry()
        {
            if (m_registered)
            {
                VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_registry);
            }
        }
        // Registration hands out the address of m_registry, so the object must stay where it was
        // built; this also rules out moves.
        ScopedSettingsRegistry(const ScopedSettingsRegistry&) = delete;
        ScopedSettingsRegistry& operator=(const ScopedSettingsRegistry&) = delete;

        // Works even when registration failed.
        VQ::SettingsRegistryImpl* operator->() { return &m_registry; }

    private:
        VQ::SettingsRegistryImpl m_registry;
        bool m_registered = false;
    };
} // namespace VqFrameworkTest
