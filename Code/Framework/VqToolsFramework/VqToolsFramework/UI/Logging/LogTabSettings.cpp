/*
 * Decides which lines a log tab admits, and keeps a panel's list of tabs in the user settings.
 * Trace messages pass two steps: a CaptureType function checks the severity bit and names the line
 * type, and CaptureFilterAccepts checks window and text. ModelFilterAccepts does all three checks
 * at once for a line that already exists. For storage, TabsInShownOrder gathers the list, SaveTabs
 * puts it under the panel's ID and LoadSavedTabs reads it back.
 */
#include <VqToolsFramework/UI/Logging/LogTabSettings.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <QTabWidget>

#include <cstring>
#include <string_view>

namespace VqToolsFramework::LogPanel
{
    namespace
    {
        // Loading and saving must use the same category, or a saved list would not be found again.
        constexpr VQ::u32 SettingsCategory = VQ::UserSettings::CT_LOCAL;

        bool EqualsIgnoringCase(std::string_view left, std::string_view right) { return VQ::StringFunc::Equal(left, right, false); }

        // Borrows the string's characters, so the view must not outlive the string or be kept
        // across a change to it.
        std::string_view View(const VQStd::string& text) { return std::string_view(text.data(), text.size()); }
    } // namespace

    TabSettings::TabSettings(const VQStd::string& tabName, const VQStd::string& window, const VQStd::string& textFilter)
        : m_window(window)
        , m_tabName(tabName)
        , m_textFilter(textFilter)
        , m_filterFlags(FilterAll)
    {
    }

    // Builds the bits from the four switches: normal and error alone give 1 | 4 = 5. With all four
    // off the value is 0, which refuses each of the known line types.
    TabSettings::TabSettings(const VQStd::string& tabName, const VQStd::string& window, const VQStd::string& textFilter,
        bool normal, bool warning, bool error, bool debug)
        : m_window(window)
        , m_tabName(tabName)
        , m_textFilter(textFilter)
        , m_filterFlags((normal ? FilterNormal : 0u) | (warning ? FilterWarning : 0u) | (error ? FilterError : 0u) | (debug ? FilterDebug : 0u))
    {
    }

    void SavedState::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The quoted names identify the fields in stored settings, so renaming one cuts it off
            // from values saved earlier. The C++ members can be renamed freely.
            serialize->Class<TabSettings>()
                ->Version(1)
                ->Field("window", &TabSettings::m_window)
                ->Field("tabName", &TabSettings::m_tabName)
                ->Field("textFilter", &TabSettings::m_textFilter)
                ->Field("filterFlags", &TabSettings::m_filterFlags);
            serialize->Class<SavedState, VQ::UserSettings>()->Version(1)->Field("m_tabSettings", &SavedState::m_tabSettings);
        }
    }

    bool ModelFilterAccepts(const TabSettings& settings, const Logging::LogLine& line)
    {
        using Logging::LogLine;
        const VQ::u32 flags = settings.m_filterFlags;
        switch (line.GetLogType())
        {
        case LogLine::LogType::Error:
            if ((flags & TabSettings::FilterError) == 0)
            {
                return false;
            }
            break;
        case LogLine::LogType::Warn:
            if ((flags & TabSettings::FilterWarning) == 0)
            {
                return false;
            }
            break;
        case LogLine::LogType::Info:
        // Context lines share the bit of ordinary messages, so the details and the line they
        // belong to are not parted by severity.
        case LogLine::LogType::Context:
            if ((flags & TabSettings::FilterNormal) == 0)
            {
                return false;
            }
            break;
        case LogLine::LogType::Debug:
            if ((flags & TabSettings::FilterDebug) == 0)
            {
                return false;
            }
            break;
        // A type value outside the enum has no bit of its own; it passes here and is judged by
        // window and text alone.
        default:
            break;
        }

        const std::string_view window = View(settings.m_window);
        // Whole names are compared: a tab on "Core" admits a line from "core" but not one from
        // "CoreUI".
        if (!window.empty() && window != "All" && !EqualsIgnoringCase(View(line.GetLogWindow()), window))
        {
            return false;
        }
        // The last argument turns case sensitivity off, so the filter "ERR" finds "error". An
        // empty filter admits any message.
        return settings.m_textFilter.empty() || VQ::StringFunc::Contains(View(line.GetLogMessage()), View(settings.m_textFilter), false);
    }

    // For example, flags 11 (1 | 2 | 8) lack bit 4, so the result is empty and the caller has no
    // line type to record.
    std::optional<Logging::LogLine::LogType> CaptureTypeForAssertOrError(VQ::u32 filterFlags)
    {
        if ((filterFlags & TabSettings::FilterError) == 0)
        {
            return std::nullopt;
        }
        return Logging::LogLine::LogType::Error;
    }

    std::optional<Logging::LogLine::LogType> CaptureTypeForWarning(VQ::u32 filterFlags)
    {
        if ((filterFlags & TabSettings::FilterWarning) == 0)
        {
            return std::nullopt;
        }
        return Logging::LogLine::LogType::Warn;
    }

    // The window picks the bit that counts. With flags 8, output on "Debug" is taken and other
    // output refused; with flags 1 it is the other way round. A null window counts as ordinary
    // output.
    std::optional<Logging::LogLine::LogType> CaptureTypeForPrintf(VQ::u32 filterFlags, const char* window)
    {
        const bool isDebug = window != nullptr && EqualsIgnoringCase(window, "debug");
        if (isDebug)
        {
            if ((filterFlags & TabSettings::FilterDebug) == 0)
            {
                return std::nullopt;
            }
            return Logging::LogLine::LogType::Debug;
        }
        if ((filterFlags & TabSettings::FilterNormal) == 0)
        {
            return std::nullopt;
        }
        return Logging::LogLine::LogType::Info;
    }

    // Does not look at severity; that is the part of the CaptureType functions, so a caller needs
    // both answers.
    bool CaptureFilterAccepts(const TabSettings& settings, const char* window, const char* message, bool skipTextFilter)
    {
        const std::string_view wanted = View(settings.m_window);
        if (!wanted.empty() && !EqualsIgnoringCase(wanted, "All"))
        {
            // The null test must come first, since a string view cannot be built from a null
            // pointer.
            if (window == nullptr || !EqualsIgnoringCase(window, wanted))
            {
                return false;
            }
        }
        if (skipTextFilter || settings.m_textFilter.empty())
        {
            return true;
        }
        // A null message is refused only when there is a text filter to apply; without one, or
        // with `skipTextFilter`, it has already been accepted above.
        return message != nullptr && std::strstr(message, settings.m_textFilter.c_str()) != nullptr;
    }

    std::optional<VQStd::vector<TabSettings>> LoadSavedTabs(VQ::u32 storageId)
    {
        if (storageId == 0)
        {
            return std::nullopt;
        }
        VQStd::intrusive_ptr<SavedState> saved = VQ::UserSettings::Find<SavedState>(storageId, SettingsCategory);
        // An empty saved list counts as none, so a panel saved without tabs loads just like one
        // that was never saved.
        if (!saved || saved->m_tabSettings.empty())
        {
            return std::nullopt;
        }
        // The caller gets a copy, so changing it does not alter the stored state; that takes a
        // call to SaveTabs.
        return saved->m_tabSettings;
    }

    // The table is unordered, so the order comes from the tab widget. Tabs A, P and B, with no
    // entry for P, give the settings of A and B.
    VQStd::vector<TabSettings> TabsInShownOrder(const QTabWidget& tabs, const TabSettingsTable& table)
    {
        VQStd::vector<TabSettings> shown;
        for (int index = 0; index < tabs.count(); ++index)
        {
            if (const auto found = table.find(tabs.widget(index)); found != table.end())
            {
                shown.push_back(found->second);
            }
        }
        return shown;
    }

    void SaveTabs(VQ::u32 storageId, const VQStd::vector<TabSettings>& tabs)
    {
        if (storageId == 0)
        {
            // The notice appears only at trace level 3 or higher; below that, a panel without an
            // ID skips saving silently.
            if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Debug", "A log window not storing its state because it has not been assigned a storage ID.");
            }
            return;
        }
        // Unlike the plain Find used for loading, this creates the state if there is none yet, so
        // a first save has somewhere to go.
        VQStd::intrusive_ptr<SavedState> saved = VQ::UserSettings::CreateFind<SavedState>(storageId, SettingsCategory);
        if (!saved)
        {
            return;
        }
        // Replaces the whole list rather than merging, so tabs closed since the last save
        // disappear from it.
        saved->m_tabSettings = tabs;
    }
} // namespace VqToolsFramework::LogPanel
