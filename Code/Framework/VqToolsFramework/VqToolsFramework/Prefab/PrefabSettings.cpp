/*
 * Reads the switches for optional prefab features from where users set them, two from console
 * variables defined here that default to on and one from the settings registry that defaults to
 * off.
 */
#include <VqToolsFramework/Prefab/PrefabSettings.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

VQ_CVAR(bool, ed_enableInspectorOverrideManagement, true, nullptr, static_cast<VQ::ConsoleFunctorFlags>(0x101),
    "If set, enables experimental prefab override support in the Entity Inspector");
VQ_CVAR(bool, ed_enableOutlinerOverrideManagement, true, nullptr, static_cast<VQ::ConsoleFunctorFlags>(0x101),
    "If set, enables experimental prefab override support in the Outliner");

namespace VqToolsFramework::Prefab
{
    namespace
    {
        //! An editor without a console, or without the variable, keeps the feature on.
        bool ReadConsoleToggle(const char* name)
        {
            // Set before the lookup, so a lookup that writes nothing leaves the feature on.
            bool enabled = true;
            if (auto* console = VQ::Interface<VQ::IConsole>::Get())
            {
                console->GetValueAs(name, enabled);
            }
            return enabled;
        }
    } // namespace

    bool IsHotReloadingEnabled()
    {
        bool enabled = false;
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            // The result is not checked: a missing key leaves the false set above.
            registry->Get(enabled, "/ZENO/Preferences/Prefabs/EnableHotReloading");
        }
        return enabled;
    }

    bool IsOutlinerOverrideManagementEnabled()
    {
        // Found by text, so the name must match the variable defined above. A misspelt name would
        // still compile and would answer true whatever the user sets.
        return ReadConsoleToggle("ed_enableOutlinerOverrideManagement");
    }

    bool IsInspectorOverrideManagementEnabled()
    {
        return ReadConsoleToggle("ed_enableInspectorOverrideManagement");
    }
} // namespace VqToolsFramework::Prefab
