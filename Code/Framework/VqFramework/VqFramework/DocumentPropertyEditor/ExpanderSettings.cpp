#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/PathReflect.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>
#include <VqCore/Utils/EnginePaths.h>

#include <cstdio>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        constexpr const char* Window = "DocumentPropertyEditorSettings";
        constexpr std::string_view RegistryRoot = "/ZENO/DocumentPropertyEditor";
        constexpr std::string_view SettingsFolder = "Registry/DocumentPropertyEditor";
        constexpr std::string_view NoLabel = "<nolabel>";

        //! Writes the editor's part of the registry to its file, with its full key path.
        void SaveRootKeyToFile(const SettingsRegistrar& registrar, const IO::Path& filepath, const VQStd::string& rootKey)
        {
            SettingsRegistryMergeUtils::DumperSettings dumper;
            dumper.m_prettify = true;
            dumper.m_outputPrefix = rootKey;
            const auto saved = registrar.SaveSettingsToFile(IO::PathView(filepath.Native()), dumper, rootKey);
            if (!saved)
            {
                VQ_Warning(Window, false, "%s", saved.error().c_str());
            }
        }

        VQStd::string Joined(std::string_view parent, std::string_view child)
        {
            VQStd::string key(parent.data(), parent.size());
            key += '/';
            key.append(child.data(), child.size());
            return key;
        }

        //! The first string "Value" among a node's children.
        std::string_view LabelOf(const Dom::Value& node)
        {
            if (!node.IsNode() && !node.IsArray())
            {
                return NoLabel;
            }
            const Name value{ std::string_view("Value") };
            for (const Dom::Value& child : node.GetArray())
            {
                if (child.IsNode())
                {
                    const auto member = child.FindMember(value);
                    if (member != child.MemberEnd() && member->second.IsString())
                    {
                        return member->second.GetString();
                    }
                }
            }
            return NoLabel;
        }
    } // namespace

    ExpanderSettings::ExpanderSettings(const DocumentAdapter* adapter, const VQStd::string& settingsKey, const VQStd::string& propertyEditorName)
        : m_adapter(adapter)
    {
        if (settingsKey.empty() || propertyEditorName.empty())
        {
            return;
        }
        m_rootKey = Joined(RegistryRoot, propertyEditorName);
        m_registryKey = Joined(m_rootKey, settingsKey);
        m_settingsFilepath = IO::Path(VQStd::string_view(Utils::GetProjectUserPath().c_str()), '/');
        m_settingsFilepath /= SettingsFolder;
        m_settingsFilepath /= VQStd::string_view(propertyEditorName + "_settings");
        m_settingsFilepath.ReplaceExtension("setreg");

        m_savedStatesLoaded = LoadExpanderStates();
        if (m_savedStatesLoaded)
        {
            SetCleanExpanderStateCallback(
                [this](StateMap& states)
                {
                    if (!m_adapter)
                    {
                        return false;
                    }
                    const Dom::Value contents = m_adapter->GetContents();
                    const std::size_t before = states.size();
                    for (auto entry = states.begin(); entry != states.end();)
                    {
                        const Dom::Path path(VQStd::string_view(entry->first.Native()));
                        entry = contents.FindChild(path) ? std::next(entry) : states.erase(entry);
                    }
                    return states.size() < before;
                });
        }
    }

    ExpanderSettings::~ExpanderSettings()
    {
        SaveAndCleanExpanderStates();
        DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCleaning);
    }

    void ExpanderSettings::SetExpanderStateForRow(const Dom::Path& rowPath, bool isExpanded)
    {
        m_expandedStates[GetStringPathForDomPath(rowPath)] = isExpanded;
    }

    bool ExpanderSettings::GetExpanderStateForRow(const Dom::Path& rowPath)
    {
        const auto found = m_expandedStates.find(GetStringPathForDomPath(rowPath));
        return found != m_expandedStates.end() && found->second;
    }

    bool ExpanderSettings::HasSavedExpanderStateForRow(const Dom::Path& rowPath) const
    {
        return m_expandedStates.contains(GetStringPathForDomPath(rowPath));
    }

    void ExpanderSettings::RemoveExpanderStateForRow(const Dom::Path& rowPath)
    {
        m_expandedStates.erase(GetStringPathForDomPath(rowPath));
    }

    void ExpanderSettings::SetCleanExpanderStateCallback(CleanExpanderStateCallback callback)
    {
        m_cleanExpanderStateCallback = std::move(callback);
    }

    bool ExpanderSettings::LoadExpanderStates()
    {
        const auto merged = m_settingsRegistrar.LoadSettingsFromFile(
            IO::PathView(m_settingsFilepath.Native()), "", nullptr, SettingsRegistryInterface::Format::JsonMergePatch);
        if (!merged)
        {
            VQ_Warning(Window, false, "%s", merged.error().c_str());
            return false;
        }
        const auto read = m_settingsRegistrar.GetObjectSettings(m_registryKey, *this);
        if (!read)
        {
            VQ_Warning(Window, false, "%s", read.error().c_str());
            return false;
        }
        return *read;
    }

    void ExpanderSettings::SaveExpanderStates()
    {
        // A failed store shows again as a failed or stale save below.
        (void)m_settingsRegistrar.StoreObjectSettings(m_registryKey, *this);
        SaveRootKeyToFile(m_settingsRegistrar, m_settingsFilepath, m_rootKey);
    }

    void ExpanderSettings::SaveAndCleanExpanderStates()
    {
        if (m_registryKey.empty())
        {
            return;
        }
        bool cleaned = false;
        if (m_cleanExpanderStateCallback)
        {
            // A copy runs: the callback may replace itself, or destroy these settings (whose destruction saves
            // them), and keeps its own captures either way; nothing of the settings is touched after they go.
            const CleanExpanderStateCallback clean = m_cleanExpanderStateCallback;
            const DestroyedWhileCalling watch(m_destroyedWhileCleaning);
            cleaned = clean(m_expandedStates);
            if (watch.Destroyed())
            {
                return;
            }
        }
        if (cleaned)
        {
            VQ_Warning(Window, m_settingsRegistrar.RemoveSettingFromRegistry(m_registryKey), "Failed to clean registry state %s before saving",
                m_registryKey.c_str());
        }
        if (!m_expandedStates.empty())
        {
            SaveExpanderStates();
        }
        else if (cleaned)
        {
            // Nothing is left to store, but the file still holds what was cleaned away: it would
            // bring those states back with the next load.
            SaveRootKeyToFile(m_settingsRegistrar, m_settingsFilepath, m_rootKey);
        }
    }

    IO::Path ExpanderSettings::GetStringPathForDomPath(const Dom::Path& rowPath) const
    {
        return IO::Path(VQStd::string_view(rowPath.ToString()), '/');
    }

    void ExpanderSettings::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<ExpanderSettings>()->Version(0)->Field("ExpandedElements", &ExpanderSettings::m_expandedStates);
        }
    }

    LabeledRowDPEExpanderSettings::LabeledRowDPEExpanderSettings(
        const DocumentAdapter* adapter, const VQStd::string& settingsKey, const VQStd::string& propertyEditorName)
        : ExpanderSettings(adapter, settingsKey, propertyEditorName)
    {
        SetCleanExpanderStateCallback({});
    }

    IO::Path LabeledRowDPEExpanderSettings::GetStringPathForDomPath(const Dom::Path& rowPath) const
    {
        VQ_Assert(m_adapter, "must have a valid owning editor to resolve paths!");
        if (!m_adapter)
        {
            return IO::Path(VQStd::string_view(), '/');
        }
        const Dom::Value contents = m_adapter->GetContents();
        Dom::Path prefix;
        VQStd::string text;
        for (const Dom::PathEntry& entry : rowPath)
        {
            prefix.Push(entry);
            const Dom::Value* node = contents.FindChild(prefix);
            if (prefix.Size() > 1)
            {
                text += '/';
            }
            // Each label is one component, whatever it holds: an empty label, or one holding a separator,
            // must not make one row's key another's. A lone "~" stands for the empty label, which a path drops.
            const std::string_view label = node ? LabelOf(*node) : NoLabel;
            if (label.empty())
            {
                text += '~';
            }
            for (const char character : label)
            {
                switch (character)
                {
                case '~':
                    text += "~0";
                    break;
                case '/':
                    text += "~1";
                    break;
                default:
                    text += character;
                    break;
                }
            }
        }
        return IO::Path(VQStd::string_view(text), '/');
    }
} // namespace VQ::DocumentPropertyEditor
