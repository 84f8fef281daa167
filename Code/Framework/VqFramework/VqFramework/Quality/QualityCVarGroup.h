#pragma once
// One quality group: a console variable whose value is the group's level.
// Setting it performs, for every member of the group's "Settings" object in
// the registry, the member's console command with the value of that level
// (element i of an array for level i, the last element past the end or for
// a negative level; a single value for every level). The registry is read
// anew on every conversion and load; the level count and description are read
// once, at construction. Failures of single settings are reported and the
// other settings still apply.
//
// Registry layout under the group's path P:
//   P/Description  string   help text of the console variable
//   P/Default      level    number or enumerator name; used for LevelFromDeviceRules
//   P/Levels       array    level names, element i names level i
//   P/Settings     object   console variable or command -> array or single value

#include <VqFramework/Quality/QualityLevel.h>

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Console/ConsoleTypes.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VqFramework
{
    class QualityCVarGroup
    {
    public:
        QualityCVarGroup(VQStd::string_view name, VQStd::string_view path);
        ~QualityCVarGroup();

        QualityCVarGroup(const QualityCVarGroup&) = delete;
        QualityCVarGroup& operator=(const QualityCVarGroup&) = delete;

        //! A number in [-1, level count), an enumerator name or a level name; Invalid otherwise.
        QualityLevel GetQualityLevel(const QualityLevelText& value) const;
        QualityLevel FromNumber(const QualityLevelText& value) const;
        QualityLevel FromEnum(const QualityLevelText& value) const;
        QualityLevel FromName(const QualityLevelText& value) const;

        void LoadQualityLevel(QualityLevel qualityLevel);
        //! Performs `command` with the registry value at `path` as its one argument.
        static VQ::PerformCommandResult PerformConsoleCommand(VQStd::string_view command, VQStd::string_view path);

        //! The console variable's handler: false without a registry or an argument, and false,
        //! after a warning, while the group is loading (a setting of the group, or of a group it
        //! sets, names the group again); an unknown level changes nothing and still succeeds.
        bool StringToValue(const VQ::ConsoleCommandContainer& arguments);
        void ValueToString(QualityLevelText& outString) const;
        //! For the console's value and replication strings.
        void GetValueAsString(VQ::CVarFixedString& outString) const;

        QualityLevel GetCurrentLevel() const { return m_currentQualityLevel; }
        VQ::s32 GetNumQualityLevels() const { return m_numQualityLevels; }
        const VQStd::string& GetDescription() const { return m_description; }

    private:
        void OnConsoleSet(const VQ::ConsoleCommandContainer& arguments) { StringToValue(arguments); }
        //! The Default key, or LevelFromDeviceRules when it is absent or unreadable.
        QualityLevel ReadDefaultLevel() const;
        //! True, after a warning, while a load of this group is under way.
        bool IsLoading() const;

        VQStd::string m_description;
        VQStd::string m_name;
        std::unique_ptr<VQ::ConsoleFunctor<QualityCVarGroup, true>> m_functor;
        VQStd::string m_path;
        VQ::s32 m_numQualityLevels = 0;
        QualityLevel m_currentQualityLevel = QualityLevel::LevelFromDeviceRules;
        bool m_loading = false;
        //! Set by the destructor while a load runs: a setting may end the quality system, this group with it.
        bool* m_destroyedWhileLoading = nullptr;
    };
} // namespace VqFramework
