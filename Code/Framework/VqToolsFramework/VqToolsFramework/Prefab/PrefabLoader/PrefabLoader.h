#pragma once
// Loads ".prefab" files into templates of the prefab system, linking every
// nested prefab they name, brings loaded templates up to date with their
// files, and writes templates back in file form. Owned by the prefab system
// component; used on the editor's main thread only.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabLoader/ScriptingPrefabLoader.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>

#include <VqCore/std/containers.h>

#include <optional>
#include <utility>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class PrefabLoader : public PrefabLoaderInterface
    {
    public:
        VQ_RTTI(PrefabLoader, "{A302B072-4DC4-4B7E-9188-226F56A3429C}", PrefabLoaderInterface);

        //! Files whose load is in progress on the current branch of nested prefabs.
        using LoadingSet = VQStd::unordered_set<VQ::IO::Path>;

        static void Reflect(VQ::ReflectContext* context);

        PrefabLoader() = default;
        ~PrefabLoader() override;
        PrefabLoader(const PrefabLoader&) = delete;
        PrefabLoader& operator=(const PrefabLoader&) = delete;

        void RegisterPrefabLoaderInterface();
        void UnregisterPrefabLoaderInterface();

        TemplateId LoadTemplateFromFile(VQ::IO::PathView filePath) override;
        TemplateId LoadTemplateFromFile(VQ::IO::PathView filePath, LoadingSet& progressedFilePathsSet);
        TemplateId LoadTemplateFromString(VQStd::string_view fileContent, VQ::IO::PathView originPath) override;
        TemplateId LoadTemplateFromString(VQStd::string_view fileContent, VQ::IO::PathView originPath, LoadingSet& progressedFilePathsSet);
        void ReloadTemplateFromFile(VQ::IO::PathView filePath) override;

        bool SaveTemplate(TemplateId templateId) override;
        bool SaveTemplateToFile(TemplateId templateId, VQ::IO::PathView absolutePath) override;
        bool SaveTemplateToString(TemplateId templateId, VQStd::string& output) override;

        //! The file form of the template and its file path; nothing when it cannot be made.
        std::optional<std::pair<PrefabDom, VQ::IO::Path>> StoreTemplateIntoFileFormat(TemplateId templateId);
        bool CopyTemplateIntoPrefabFileFormat(TemplateReference templateRef, PrefabDom& output);

        //! Rewrites a loaded document through a live instance, keeping defaults and link ids.
        bool SanitizeLoadedTemplate(PrefabDomReference prefabDom);
        //! Rewrites a document through a live instance without defaults and link ids.
        bool SanitizeSavingTemplate(PrefabDomReference prefabDom);

        static bool IsValidPrefabPath(VQ::IO::PathView path);
        VQ::IO::Path GetFullPath(VQ::IO::PathView path) override;
        VQ::IO::Path GenerateRelativePath(VQ::IO::PathView path) override;

        SaveAllPrefabsPreference GetSaveAllPrefabsPreference() const override;
        void SetSaveAllPrefabsPreference(SaveAllPrefabsPreference preference) override;

    private:
        bool LoadNestedInstance(PrefabDomValue::MemberIterator& instanceIterator, TemplateId targetTemplateId, LoadingSet& progressedFilePathsSet);
        bool ReloadNestedInstance(const PrefabDomValue::ConstMemberIterator& instanceIterator, TemplateId targetTemplateId,
            LoadingSet& progressedFilePathsSet);
        void RemoveStaleLinksOnReload(const PrefabDomValue* fileInstances, PrefabDomValue* templateInstances);
        //! Whether a nested prefab's "Source" names a file inside the project; reports the one that does not.
        bool IsNestedSourceInsideProject(VQStd::string_view sourceText, const VQStd::string& targetPath);
        //! Whether a nested instance of a template carries the id of a registered link.
        bool IsLinked(const PrefabDomValue& templateInstance) const;
        //! Whether the template, or any template nested in it through links, is the other one.
        bool TemplateNests(TemplateId outerTemplateId, TemplateId innerTemplateId) const;
        //! Reports a nested prefab that would contain the template it is nested in; true when it would.
        bool RefuseDependencyLoop(TemplateId nestedTemplateId, TemplateId targetTemplateId, VQStd::string_view nestedPath) const;

        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        ScriptingPrefabLoader m_scriptingPrefabLoader;
        VQ::IO::Path m_projectPathWithOsSeparator;
        VQ::IO::Path m_projectPathWithSlashSeparator{ '/' };
        //! Templates marked as loaded with errors only for repeated nested-instance aliases or nested prefabs that
        //! failed to load, which every reload checks again: a reload that finds neither clears the mark. A document
        //! a first load had to sanitise keeps it.
        VQStd::unordered_set<TemplateId> m_marksAReloadRechecks;
    };
} // namespace VqToolsFramework::Prefab
