#pragma once
// The pass system's registry of pass templates and its index of live passes:
// which template is registered under a name, which live passes were built from
// a template, and which bear a pass name. Templates come from code, from pass
// assets and from template-mapping assets (generic assets mapping template
// names to pass assets); every asset loaded is watched, and a reload
// registers the new template and marks the pipelines of the passes built from
// it for a rebuild. Formats the device cannot use are replaced before a
// template is stored. Passes are never owned: they register when they are
// made and unregister when they go. Single-threaded: every call, and the
// asset bus's reload events, come from the thread that drives the pass
// system; the loads by id and by path block that thread until they finish.
// Refusals are reported (window "PassLibrary" or "PassAsset") and answered
// with false or an empty pointer.

#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/Pass/PassFilter.h>
#include <Lumora/RPI.Public/Pass/PassListIndex.h>
#include <Lumora/RPI.Public/Pass/PassSystemInterface.h>
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/std/containers.h>

#include <cstddef>
#include <memory>

namespace VQ::RPI
{
    class PassLibrary final : public VQ::Data::AssetBus::MultiHandler
    {
    public:
        struct TemplateEntry
        {
            //! Never null; for templates of pass assets, the library's own copy.
            std::shared_ptr<PassTemplate> m_template;
            //! Empty for templates added by code.
            VQ::Data::Asset<PassAsset> m_asset;
            //! Live passes built from a template of this name, in registration order.
            VQStd::vector<Pass*> m_passes;
            //! The mapping asset that introduced the template; null when none did.
            VQ::Data::AssetId m_mappingAssetId;
        };

        PassLibrary() = default;
        ~PassLibrary() override;
        PassLibrary(const PassLibrary&) = delete;
        PassLibrary& operator=(const PassLibrary&) = delete;

        //! Adds the core templates.
        void Init();
        void AddCoreTemplates();
        //! "CopyPassTemplate" (an input and an output copy slot) and "MultiDeviceCopyPassTemplate" (one input-output slot).
        void AddCopyPassTemplate();
        //! Forgets every pass, template and mapping and stops watching assets; later pass removals are ignored.
        void Shutdown();

        //! Stores the template under the name, which the template then bears, after the registration notification
        //! and the format validation; false, with a warning, for a null template or, unless replacing, a name taken.
        bool AddPassTemplate(const VQ::Name& name, const std::shared_ptr<PassTemplate>& passTemplate, bool replaceExisting = false);
        std::shared_ptr<PassTemplate> GetPassTemplate(const VQ::Name& name) const;
        bool HasTemplate(const VQ::Name& name) const;
        //! The entry's pass list is for reading; the library alone changes it.
        TemplateEntry* GetEntry(const VQ::Name& name);
        const TemplateEntry* GetEntry(const VQ::Name& name) const;
        //! The live passes of the template; an empty list for a name without entry.
        const VQStd::vector<Pass*>& GetPassesForTemplate(const VQ::Name& name) const;
        bool HasPassesForTemplate(const VQ::Name& name) const;
        //! Erases the entry; asserts first when passes still use it or it came from a mapping asset.
        void RemovePassTemplate(const VQ::Name& name);

        void AddPass(Pass* pass);
        void RemovePassFromLibrary(Pass* pass);
        //! Visits the live passes that match, in list order, until the function answers StopVisiting. A template name or
        //! pass name in the filter narrows the walk to that one list. A function that removes the template walked, or
        //! shuts the library down, ends the walk there.
        void ForEachPass(const PassFilter& passFilter, VQStd::function<PassFilterExecutionFlow(Pass*)> passFunction);

        //! Loads the pass asset (blocking) and registers its template under the name; then watches the asset.
        bool LoadPassAsset(const VQ::Name& name, const VQ::Data::AssetId& passAssetId);
        //! Registers a copy of the template of a loaded pass asset; when replacing, marks the pipelines of the
        //! template's passes for a rebuild.
        bool LoadPassAsset(const VQ::Name& name, const VQ::Data::Asset<PassAsset>& passAsset, bool replaceExisting = false);
        //! Loads the mapping file (blocking) and every template it names; a mapping loaded before is only warned about.
        bool LoadPassTemplateMappings(const VQStd::string& templateMappingPath);
        //! Registers every template a loaded mapping asset names that is not registered yet, and the new pass asset of
        //! a template the mapping introduced and now names another asset for.
        bool LoadPassTemplateMappings(VQ::Data::Asset<AnyAsset> mappingAsset);

        //! Replaces the formats of the template's image attachments and slot views that the device cannot use.
        void ValidateDeviceFormats(const std::shared_ptr<PassTemplate>& passTemplate);

    private:
        struct NamedPasses
        {
            VQStd::vector<Pass*> m_passes;
            PassListIndex m_index{ PassListIndex::Kind::Name };
        };

        //! A walk of one list under way: the list (null once the list is gone) and the position of the next pass to visit.
        struct Walk
        {
            const VQStd::vector<Pass*>* m_passes;
            std::size_t m_next;
        };

        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        //! Loads the pass asset (blocking), registers its template under the name and watches the asset.
        bool LoadAndWatchPassAsset(const VQ::Name& name, const VQ::Data::AssetId& passAssetId, bool replaceExisting);
        //! Visits the list's passes in order, past the holes of removals; false when the function asked to stop
        //! or the list went meanwhile.
        bool VisitList(const VQStd::vector<Pass*>& passes, const PassFilter& filter, uint32_t options,
            const VQStd::function<PassFilterExecutionFlow(Pass*)>& function);
        //! Ends the walks of a list that is about to go (of every list for null).
        void EndWalksOf(const VQStd::vector<Pass*>* passes);
        //! Moves the positions of the walks of the list along with the closing of its holes, which is about to happen.
        void KeepWalksInStep(const VQStd::vector<Pass*>& passes) const;
        //! The entry as it is, its pass list perhaps holding the holes of removals.
        TemplateEntry* FindEntry(const VQ::Name& name) const;
        //! The entry with its pass list closed up, as readers outside the library see it.
        TemplateEntry* GetClosedEntry(const VQ::Name& name) const;

        // Mutable: a reader's const call closes up the holes that removals left in a template's pass list.
        mutable VQStd::unordered_map<VQ::Name, TemplateEntry, VQ::NameHash> m_templateEntries;
        mutable VQStd::unordered_map<VQ::Name, PassListIndex, VQ::NameHash> m_templatePassIndexes;
        VQStd::unordered_map<VQ::Data::AssetId, VQ::Data::Asset<AnyAsset>> m_mappingAssets;
        VQStd::unordered_map<VQ::Name, NamedPasses, VQ::NameHash> m_passesByName;
        //! Walks of the lists under way, innermost last; a removal during one leaves its hole open, so the walk's
        //! positions hold.
        VQStd::vector<Walk*> m_walks;
        bool m_isShuttingDown = false;
        //! Passes registered when the library last shut down, or while it was down. One that outlives a restart is no
        //! stranger: its end finds it in no list of the new library and is not reported.
        VQStd::unordered_set<const Pass*> m_passesLetGo;
    };
} // namespace VQ::RPI
