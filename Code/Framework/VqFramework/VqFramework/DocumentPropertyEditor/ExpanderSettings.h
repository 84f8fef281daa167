#pragma once
// Which rows of a property editor the user expanded, remembered across runs:
// kept in the settings registry under the editor's name and a settings key,
// and written at destruction to one settings file per editor name in the
// project's user folder. The labelled variant keys rows by their label chain,
// so states survive rows being inserted or reordered.

#include <VqFramework/DocumentPropertyEditor/SettingsRegistrar.h>

#include <VqCore/DOM/DomPath.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::DocumentPropertyEditor
{
    class DocumentAdapter;

    class ExpanderSettings
    {
    public:
        VQ_RTTI(ExpanderSettings, "{7DECB0A1-A1AB-41B2-B31F-E52D3C3014A6}")

        using StateMap = VQStd::unordered_map<IO::Path, bool>;
        using CleanExpanderStateCallback = VQStd::function<bool(StateMap&)>;

        //! Without a settings key or editor name, states live in memory only.
        ExpanderSettings(const DocumentAdapter* adapter = nullptr, const VQStd::string& settingsKey = {},
            const VQStd::string& propertyEditorName = {});
        //! Saves, after dropping states the callback cleans away.
        virtual ~ExpanderSettings();
        ExpanderSettings(const ExpanderSettings&) = delete;
        ExpanderSettings& operator=(const ExpanderSettings&) = delete;

        void SetExpanderStateForRow(const Dom::Path& rowPath, bool isExpanded);
        //! False for a row never recorded.
        bool GetExpanderStateForRow(const Dom::Path& rowPath);
        bool HasSavedExpanderStateForRow(const Dom::Path& rowPath) const;
        void RemoveExpanderStateForRow(const Dom::Path& rowPath);
        void SetCleanExpanderStateCallback(CleanExpanderStateCallback callback);

        bool LoadExpanderStates();
        void SaveExpanderStates();
        void SaveAndCleanExpanderStates();

        //! Whether saved states for this key were found at construction.
        bool WereSavedStatesLoaded() const { return m_savedStatesLoaded; }
        const VQStd::string& GetRegistryKey() const { return m_registryKey; }
        const IO::Path& GetSettingsFilepath() const { return m_settingsFilepath; }

        virtual IO::Path GetStringPathForDomPath(const Dom::Path& rowPath) const;
        //! Whether a view forgets a row's state when the row is removed; settings keyed by position set it.
        bool ShouldEraseStateWhenRowRemoved() const { return m_eraseStateWhenRowRemoved; }

        static void Reflect(ReflectContext* context);

    protected:
        const DocumentAdapter* m_adapter = nullptr;
        bool m_eraseStateWhenRowRemoved = false;

    private:
        StateMap m_expandedStates;
        CleanExpanderStateCallback m_cleanExpanderStateCallback;
        //! Set while the clean callback runs: the destructor marks it, so that the save under way ends there.
        bool* m_destroyedWhileCleaning = nullptr;
        bool m_savedStatesLoaded = false;
        SettingsRegistrar m_settingsRegistrar;
        IO::Path m_settingsFilepath;
        VQStd::string m_registryKey;
        VQStd::string m_rootKey;
    };

    //! Keys rows by the labels along their path; states are never pruned against the current document.
    class LabeledRowDPEExpanderSettings : public ExpanderSettings
    {
    public:
        LabeledRowDPEExpanderSettings(const DocumentAdapter* adapter = nullptr, const VQStd::string& settingsKey = {},
            const VQStd::string& propertyEditorName = {});

        IO::Path GetStringPathForDomPath(const Dom::Path& rowPath) const override;
    };
} // namespace VQ::DocumentPropertyEditor
