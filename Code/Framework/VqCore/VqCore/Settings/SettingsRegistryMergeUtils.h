#pragma once
// Helpers that feed the settings registry from outside sources and write it
// back out: registry dumps to streams, folder merges and the start-up steps.

#include <VqCore/Settings/SettingsRegistry.h>

namespace VQ::IO
{
    class GenericStream;
}

namespace VQ::SettingsRegistryMergeUtils
{
    struct DumperSettings
    {
        bool m_prettify = false;
        //! When set, only values whose JSON pointer it accepts are written; a rejected container drops its whole subtree.
        VQStd::function<bool(VQStd::string_view)> m_keyFilter;
        //! When not empty, the dumped value is nested under this JSON pointer.
        VQStd::string_view m_outputPrefix;
    };

    //! Writes the value at key (the whole registry for an empty key) as JSON text; false when nothing could be written.
    bool DumpSettingsRegistryToStream(SettingsRegistryInterface& registry, VQStd::string_view key, IO::GenericStream& stream,
                                      const DumperSettings& dumperSettings);
} // namespace VQ::SettingsRegistryMergeUtils
