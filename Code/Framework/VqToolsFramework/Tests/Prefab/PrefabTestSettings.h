#pragma once
// A settings registry published in the interface registry for the lifetime of
// the object, as the editor application publishes its own: the prefab loader
// reads the project paths from it when the prefab system activates.

#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistryImpl.h>

namespace VqTest
{
    class ScopedSettingsRegistry
    {
    public:
        ScopedSettingsRegistry() { VQ::Interface<VQ::SettingsRegistryInterface>::Register(&m_registry); }
        //! With the project the prefab loader resolves template paths against.
        explicit ScopedSettingsRegistry(const char* projectPath)
            : ScopedSettingsRegistry()
        {
            m_registry.Set("/ZENO/Runtime/FilePaths/SourceProjectPath", projectPath);
        }
        ~ScopedSettingsRegistry() { VQ::Interface<VQ::SettingsRegistryInterface>::Unregister(&m_registry); }
        ScopedSettingsRegistry(const ScopedSettingsRegistry&) = delete;
        ScopedSettingsRegistry& operator=(const ScopedSettingsRegistry&) = delete;

        VQ::SettingsRegistryInterface& Registry() { return m_registry; }

    private:
        VQ::SettingsRegistryImpl m_registry;
    };
} // namespace VqTest
