#pragma once
// The active gems as the settings registry lists them: name, build targets
// and source folder.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class SettingsRegistryInterface;
}

namespace VqFramework
{
    struct GemInfo
    {
        explicit GemInfo(VQStd::string name)
            : m_gemName(std::move(name))
        {
        }

        VQStd::string m_gemName;
        VQStd::vector<VQStd::string> m_gemTargetNames;
        VQStd::vector<VQ::IO::Path> m_absoluteSourcePaths;
    };

    //! Extends the entries already in the list (matched by exact name) and appends new ones; true.
    bool GetGemsInfo(VQStd::vector<GemInfo>& gemInfoList, VQ::SettingsRegistryInterface& settingsRegistry);
} // namespace VqFramework
