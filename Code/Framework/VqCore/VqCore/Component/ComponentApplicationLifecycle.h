#pragma once
// Named moments in the life of the process, kept entirely in the settings
// registry: an event is declared by an object at
// "/ZENO/Application/LifecycleEvents/<name>", signalled by merging a value at
// "/ZENO/Runtime/Application/LifecycleEvents/<name>", and observed with the
// registry's notifiers. No state of its own.

#include <VqCore/Settings/SettingsRegistry.h>

namespace VQ::ComponentApplicationLifecycle
{
    inline constexpr VQStd::string_view ApplicationLifecycleEventRegistrationKey = "/ZENO/Application/LifecycleEvents";
    inline constexpr VQStd::string_view ApplicationLifecycleEventSignalKey = "/ZENO/Runtime/Application/LifecycleEvents";

    //! True when the event is declared (its declaration is an object).
    bool ValidateEvent(SettingsRegistryInterface& settingsRegistry, VQStd::string_view eventName);
    //! Merges the JSON value at the event's signal key; undeclared events are refused with a warning.
    bool SignalEvent(SettingsRegistryInterface& settingsRegistry, VQStd::string_view eventName, VQStd::string_view eventValue);
    //! True when the event is declared afterwards.
    bool RegisterEvent(SettingsRegistryInterface& settingsRegistry, VQStd::string_view eventName);
    //! Makes the handler call the callback for every signal of the event.
    bool RegisterHandler(SettingsRegistryInterface& settingsRegistry, SettingsRegistryInterface::NotifyEventHandler& handler,
        SettingsRegistryInterface::NotifyCallback callback, VQStd::string_view eventName, bool autoRegisterEvent = false);
} // namespace VQ::ComponentApplicationLifecycle
