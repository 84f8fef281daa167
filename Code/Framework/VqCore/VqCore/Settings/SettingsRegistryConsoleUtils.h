#pragma once
// Console commands over the settings registry (sr_regset, sr_regremove,
// sr_regdump, sr_regdumpall, sr_regset_file) and over its origin tracker
// (sr_dump_origin). The commands live as long as the returned functors; the
// bound registry or tracker must outlive them.

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class IConsole;
    class SettingsRegistryOriginTracker;
} // namespace VQ

namespace VQ::SettingsRegistryConsoleUtils
{
    using OriginTrackerFunctors = VQStd::vector<ConsoleFunctor<SettingsRegistryOriginTracker, false>>;
    using RegistryFunctors = VQStd::vector<ConsoleFunctor<SettingsRegistryInterface, false>>;

    [[nodiscard]] OriginTrackerFunctors RegisterVqConsoleCommands(SettingsRegistryOriginTracker& originTracker, IConsole& console);
    [[nodiscard]] RegistryFunctors RegisterVqConsoleCommands(SettingsRegistryInterface& registry, IConsole& console);
} // namespace VQ::SettingsRegistryConsoleUtils
