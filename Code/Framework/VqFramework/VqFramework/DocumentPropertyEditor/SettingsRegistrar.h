#pragma once
// Keeps editor settings that live in the settings registry in .setreg files of
// the project: saves the registry below a key to a file, merges a file back,
// stores and reads reflected objects, and removes keys. A null registry means
// the global one. Failures are returned, never reported.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Settings/SettingsRegistryMergeUtils.h>
#include <VqCore/std/expected.h>
#include <VqCore/std/string/string.h>

namespace VQ::DocumentPropertyEditor
{
    class SettingsRegistrar
    {
    public:
        //! The path is relative to the project folder (an absolute path stands for itself) and must end in ".setreg".
        VQStd::expected<void, VQStd::string> SaveSettingsToFile(IO::PathView relativeFilepath,
            SettingsRegistryMergeUtils::DumperSettings dumperSettings, const VQStd::string& anchorKey,
            SettingsRegistryInterface* registry = nullptr) const;
        //! False when no file is there; the merge's messages as the error when it fails.
        VQStd::expected<bool, VQStd::string> LoadSettingsFromFile(IO::PathView relativeFilepath, VQStd::string_view anchorKey,
            SettingsRegistryInterface* registry = nullptr,
            SettingsRegistryInterface::Format format = SettingsRegistryInterface::Format::JsonMergePatch) const;
        bool RemoveSettingFromRegistry(VQStd::string_view key, SettingsRegistryInterface* registry = nullptr) const;

        template<class T>
        VQStd::expected<void, VQStd::string> StoreObjectSettings(VQStd::string_view key, const T& object,
            SettingsRegistryInterface* registry = nullptr) const
        {
            return StoreObject(key, &object, VqTypeInfo<T>::Uuid(), registry);
        }
        //! False when nothing is stored at the key.
        template<class T>
        VQStd::expected<bool, VQStd::string> GetObjectSettings(VQStd::string_view key, T& object,
            SettingsRegistryInterface* registry = nullptr) const
        {
            return GetObject(key, &object, VqTypeInfo<T>::Uuid(), registry);
        }

    private:
        VQStd::expected<void, VQStd::string> StoreObject(
            VQStd::string_view key, const void* object, const Uuid& typeId, SettingsRegistryInterface* registry) const;
        VQStd::expected<bool, VQStd::string> GetObject(
            VQStd::string_view key, void* object, const Uuid& typeId, SettingsRegistryInterface* registry) const;
    };
} // namespace VQ::DocumentPropertyEditor
