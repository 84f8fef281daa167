#pragma once
// Reads prefab files into templates of the prefab system and writes templates
// back as files, and decides how prefab paths are written (relative) and found
// on disk (full). Reached through the interface registry.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VqToolsFramework::Prefab
{
    //! The editor's standing answer to whether all modified prefabs are saved.
    enum class SaveAllPrefabsPreference : std::uint8_t
    {
        AskEveryTime = 0,
        SaveAll = 1,
        SaveNone = 2,
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<SaveAllPrefabsPreference>)
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{7E61EA82-4DE4-4A3F-945F-C8FEDC1114B5}");
        return s_id;
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<SaveAllPrefabsPreference>)
    {
        return VQ::TypeNameString("SaveAllPrefabsPreference");
    }

    inline constexpr const char* SaveAllPrefabsPreferenceKey = "/ZENO/Preferences/Prefabs/SaveAllPrefabs";

    class PrefabLoaderInterface
    {
    public:
        VQ_RTTI(PrefabLoaderInterface, "{C7B26070-6B5E-4F3D-8E2A-3C1F4D8A9B21}");
        virtual ~PrefabLoaderInterface() = default;

        //! The template id, InvalidTemplateId on failure. A path already registered
        //! gives its template without reading the file.
        virtual TemplateId LoadTemplateFromFile(VQ::IO::PathView filePath) = 0;
        //! Brings the registered template of the file up to date with the file.
        virtual void ReloadTemplateFromFile(VQ::IO::PathView filePath) = 0;
        virtual TemplateId LoadTemplateFromString(VQStd::string_view fileContent, VQ::IO::PathView originPath) = 0;

        //! Writes the template in file form to its own file.
        virtual bool SaveTemplate(TemplateId templateId) = 0;
        //! Writes the template in file form to an absolute path whose relative form is the template's path.
        virtual bool SaveTemplateToFile(TemplateId templateId, VQ::IO::PathView absolutePath) = 0;
        virtual bool SaveTemplateToString(TemplateId templateId, VQStd::string& output) = 0;

        virtual VQ::IO::Path GetFullPath(VQ::IO::PathView path) = 0;
        virtual VQ::IO::Path GenerateRelativePath(VQ::IO::PathView path) = 0;

        //! AskEveryTime when nothing was stored yet.
        virtual SaveAllPrefabsPreference GetSaveAllPrefabsPreference() const = 0;
        virtual void SetSaveAllPrefabsPreference(SaveAllPrefabsPreference preference) = 0;

        //! "Prefab_[<fresh entity id>]", for prefabs that exist only in memory.
        static VQ::IO::Path GeneratePath();
    };
} // namespace VqToolsFramework::Prefab
