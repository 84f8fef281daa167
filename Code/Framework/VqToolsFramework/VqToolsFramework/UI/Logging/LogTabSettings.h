#pragma once
// The name and filter of one log tab, and the list of a panel's tabs kept in
// the per-user settings under the panel's storage ID.
//
// A tab admits a line when it passes three rules: severity (the filter bits),
// window (empty or "All" admits every window, otherwise the whole window name,
// ignoring ASCII case) and text (the message contains the text filter). Lines
// stored in a model are tested with `ModelFilterAccepts`; trace messages are
// tested as they arrive with `CaptureFilterAccepts`, whose rules differ a
// little: "All" is compared ignoring case, a message without a window is
// refused by a tab bound to one, and the text filter is case-sensitive.

#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <optional>

class QObject;
class QTabWidget;

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::LogPanel
{
    class TabSettings final
    {
    public:
        VQ_RTTI(TabSettings, "{2A3D8781-0EF3-4C72-B362-412000CE1A6B}")

        enum FilterFlags : VQ::u32
        {
            FilterNormal = 1, //!< message and context lines
            FilterWarning = 2,
            FilterError = 4, //!< errors, and in capture also asserts and exceptions
            FilterDebug = 8,
            FilterAll = 15,
        };

        TabSettings() = default;
        //! Every severity.
        TabSettings(const VQStd::string& tabName, const VQStd::string& window, const VQStd::string& textFilter);
        TabSettings(const VQStd::string& tabName, const VQStd::string& window, const VQStd::string& textFilter, bool normal,
            bool warning, bool error, bool debug);
        TabSettings(const TabSettings&) = default;
        TabSettings& operator=(const TabSettings&) = default;

        bool operator==(const TabSettings& other) const
        {
            return m_window == other.m_window && m_tabName == other.m_tabName && m_textFilter == other.m_textFilter
                && m_filterFlags == other.m_filterFlags;
        }

        VQStd::string m_window;
        VQStd::string m_tabName;
        VQStd::string m_textFilter;
        VQ::u32 m_filterFlags = FilterAll;
    };

    //! A panel's tabs, in the order they were saved.
    class SavedState : public VQ::UserSettings
    {
    public:
        VQ_RTTI(SavedState, "{38930360-DB02-445A-9CA0-3D1FB07B8236}", VQ::UserSettings)

        //! Registers SavedState and TabSettings with a serialize context; other contexts are left alone.
        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<TabSettings> m_tabSettings;
    };

    //! The tab-settings table of a panel: one entry per open tab, keyed by the tab's widget.
    using TabSettingsTable = VQStd::unordered_map<QObject*, TabSettings>;

    //! The filter applied to lines held in a model.
    bool ModelFilterAccepts(const TabSettings& settings, const Logging::LogLine& line);

    //! The severity part of the capture filter: the line type a trace event becomes, or
    //! nothing when the tab's bits refuse it. Printf on the window "debug" (any case) is debug.
    std::optional<Logging::LogLine::LogType> CaptureTypeForAssertOrError(VQ::u32 filterFlags);
    std::optional<Logging::LogLine::LogType> CaptureTypeForWarning(VQ::u32 filterFlags);
    std::optional<Logging::LogLine::LogType> CaptureTypeForPrintf(VQ::u32 filterFlags, const char* window);

    //! The window and (unless `skipTextFilter`) text part of the capture filter; `window` may be null.
    bool CaptureFilterAccepts(const TabSettings& settings, const char* window, const char* message, bool skipTextFilter = false);

    //! The tab list saved under `storageId`; nothing for id 0, no saved state or an empty list.
    std::optional<VQStd::vector<TabSettings>> LoadSavedTabs(VQ::u32 storageId);
    //! The settings of the tabs in their on-screen order, which is the order the user arranged and gets back; a tab
    //! without settings (a placeholder) is left out.
    VQStd::vector<TabSettings> TabsInShownOrder(const QTabWidget& tabs, const TabSettingsTable& table);
    //! Replaces the list saved under `storageId` with `tabs`, in their order; id 0 only reports why not.
    void SaveTabs(VQ::u32 storageId, const VQStd::vector<TabSettings>& tabs);
} // namespace VqToolsFramework::LogPanel
