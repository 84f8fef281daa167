#pragma once
// The editor host's settings, read and written by path, and the notice that
// its preferences changed. Without a host a read keeps its caller's initial
// result and a write does nothing.

#include <VqCore/EBus/EBus.h>
#include <VqCore/base.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class EditorSettingsAPIRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        using SettingOutcome = VQ::Outcome<VQStd::any, VQStd::string>;

        //! Every settings path the host knows.
        virtual VQStd::vector<VQStd::string> BuildSettingsList() = 0;
        //! The value at the path, or why there is none.
        virtual SettingOutcome GetValue(VQStd::string_view path) = 0;
        virtual SettingOutcome SetValue(VQStd::string_view path, const VQStd::any& value) = 0;
        //! 1 selects the dark console palette.
        virtual int GetConsolePalette() = 0;
        //! How many search results the asset browser's list shows.
        virtual VQ::u64 GetMaxNumberOfItemsShownInSearchView() = 0;
        //! Asks the host to persist the settings registry's user settings (sent after a tool wrote to it).
        virtual void SaveSettingsRegistryFile() {}

        virtual ~EditorSettingsAPIRequests() = default;
    };
    using EditorSettingsAPIBus = VQ::EBus<EditorSettingsAPIRequests>;

    class EditorPreferencesNotifications : public VQ::EBusTraits
    {
    public:
        virtual void OnEditorPreferencesChanged() {}

        virtual ~EditorPreferencesNotifications() = default;
    };
    using EditorPreferencesNotificationBus = VQ::EBus<EditorPreferencesNotifications>;
} // namespace VqToolsFramework
