#include <Lumora/RPI.Public/Pass/PassLibrary.h>

#include <Lumora/RPI.Public/Pass/PassSystemTemplateNotificationBus.h>
#include <Lumora/RPI.Public/RPIBudget.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Reflect/Asset/AssetUtils.h>
#include <Lumora/RPI.Reflect/System/AssetAliases.h>

#include <Lumora/RHI/RHIUtils.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* LibraryWindow = "PassLibrary";
        constexpr const char* PassAssetWindow = "PassAsset";

        template<class T>
        bool IsLoaded(const VQ::Data::Asset<T>& asset)
        {
            return asset.GetData() && asset.IsReady();
        }

        PassSlot CopySlot(const char* name, PassSlotType slotType)
        {
            PassSlot slot;
            slot.m_name = VQ::Name(name);
            slot.m_slotType = slotType;
            slot.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Copy;
            slot.m_loadStoreAction.m_loadAction = VQ::RHI::AttachmentLoadAction::Load;
            slot.m_loadStoreAction.m_storeAction = VQ::RHI::AttachmentStoreAction::Store;
            slot.m_loadStoreAction.m_loadActionStencil = VQ::RHI::AttachmentLoadAction::Load;
            slot.m_loadStoreAction.m_storeActionStencil = VQ::RHI::AttachmentStoreAction::Store;
            return slot;
        }

    } // namespace

    bool PassLibrary::VisitList(const VQStd::vector<Pass*>& passes, const PassFilter& filter, uint32_t options,
        const VQStd::function<PassFilterExecutionFlow(Pass*)>& function)
    {
        // By position, so that passes the function adds or removes leave the walk sound; the walk is known to the
        // library while it runs, so that a reader who closes the list's holes meanwhile moves its position along.
        Walk walk{ &passes, 0 };
        m_walks.push_back(&walk);
        struct Leave
        {
            VQStd::vector<Walk*>& m_walks;
            ~Leave() { m_walks.pop_back(); }
        };
        const Leave leave{ m_walks };
        // The function may also remove the list's template or shut the library down: the list is then gone (the walk
        // no longer names it) and the walk ends there, as one asked to stop.
        while (walk.m_passes && walk.m_next < walk.m_passes->size())
        {
            Pass* pass = (*walk.m_passes)[walk.m_next++];
            if (!pass || (options != 0 && !filter.Matches(pass, options)))
            {
                continue;
            }
            if (function(pass) == PassFilterExecutionFlow::StopVisiting)
            {
                return false;
            }
        }
        return walk.m_passes != nullptr;
    }

    void PassLibrary::EndWalksOf(const VQStd::vector<Pass*>* passes)
    {
        for (Walk* walk : m_walks)
        {
            if (!passes || walk->m_passes == passes)
            {
                walk->m_passes = nullptr;
            }
        }
    }

    void PassLibrary::KeepWalksInStep(const VQStd::vector<Pass*>& passes) const
    {
        for (Walk* walk : m_walks)
        {
            if (walk->m_passes == &passes)
            {
                // Closing keeps the order of the passes left: the next one to visit moves down by the holes before it.
                walk->m_next = static_cast<std::size_t>(
                    std::count_if(passes.begin(), passes.begin() + static_cast<std::ptrdiff_t>(walk->m_next), [](Pass* pass) { return pass != nullptr; }));
            }
        }
    }

    PassLibrary::~PassLibrary() { VQ::Data::AssetBus::MultiHandler::BusDisconnect(); }

    void PassLibrary::Init()
    {
        // A library started again after Shutdown takes removals again: ignored, they would leave pointers to passes
        // that went in its lists.
        m_isShuttingDown = false;
        AddCoreTemplates();
    }

    void PassLibrary::AddCoreTemplates() { AddCopyPassTemplate(); }

    void PassLibrary::AddCopyPassTemplate()
    {
        auto copyTemplate = std::make_shared<PassTemplate>();
        copyTemplate->m_name = VQ::Name("CopyPassTemplate");
        copyTemplate->m_passClass = VQ::Name("CopyPass");
        copyTemplate->AddSlot(CopySlot("Input", PassSlotType::Input));
        copyTemplate->AddSlot(CopySlot("Output", PassSlotType::Output));
        AddPassTemplate(copyTemplate->m_name, copyTemplate, false);

        auto multiDeviceTemplate = std::make_shared<PassTemplate>();
        multiDeviceTemplate->m_name = VQ::Name("MultiDeviceCopyPassTemplate");
        multiDeviceTemplate->m_passClass = VQ::Name("CopyPass");
        multiDeviceTemplate->AddSlot(CopySlot("InputOutput", PassSlotType::InputOutput));
        AddPassTemplate(multiDeviceTemplate->m_name, multiDeviceTemplate, false);
    }

    void PassLibrary::Shutdown()
    {
        m_isShuttingDown = true;
        EndWalksOf(nullptr);
        for (const auto& [name, named] : m_passesByName)
        {
            for (const Pass* pass : named.m_passes)
            {
                if (pass)
                {
                    m_passesLetGo.insert(pass);
                }
            }
        }
        m_passesByName.clear();
        m_templatePassIndexes.clear();
        m_templateEntries.clear();
        m_mappingAssets.clear();
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
    }

    bool PassLibrary::AddPassTemplate(const VQ::Name& name, const std::shared_ptr<PassTemplate>& passTemplate, bool replaceExisting)
    {
        if (!replaceExisting && m_templateEntries.find(name) != m_templateEntries.end())
        {
            VQ_Warning(LibraryWindow, false, "Trying to add a PassTemplate that already exists in PassLibrary. Template name: %s",
                name.GetCStr());
            return false;
        }
        if (!passTemplate)
        {
            VQ_Warning(LibraryWindow, false, "Trying to add a null PassTemplate. Template name: %s", name.GetCStr());
            return false;
        }
        if (passTemplate->m_name != name)
        {
            VQ_Warning(LibraryWindow, false, "Pass template alias [%s] is different than its name [%s]", name.GetCStr(),
                passTemplate->m_name.GetCStr());
            passTemplate->m_name = name;
        }
        PassSystemTemplateNotificationsBus::Event(name, &PassSystemTemplateNotifications::OnRegisteringPassTemplate, passTemplate);
        // A handler may have registered a template under the name meanwhile: that registration was reported as done,
        // and this one was not asked to replace it.
        if (!replaceExisting && m_templateEntries.find(name) != m_templateEntries.end())
        {
            VQ_Warning(LibraryWindow, false, "Trying to add a PassTemplate that already exists in PassLibrary. Template name: %s",
                name.GetCStr());
            return false;
        }
        ValidateDeviceFormats(passTemplate);
        m_templateEntries[name].m_template = passTemplate;
        return true;
    }

    std::shared_ptr<PassTemplate> PassLibrary::GetPassTemplate(const VQ::Name& name) const
    {
        const TemplateEntry* entry = FindEntry(name);
        return entry ? entry->m_template : nullptr;
    }

    bool PassLibrary::HasTemplate(const VQ::Name& name) const { return m_templateEntries.find(name) != m_templateEntries.end(); }

    PassLibrary::TemplateEntry* PassLibrary::FindEntry(const VQ::Name& name) const
    {
        const auto found = m_templateEntries.find(name);
        return found != m_templateEntries.end() ? &found->second : nullptr;
    }

    PassLibrary::TemplateEntry* PassLibrary::GetClosedEntry(const VQ::Name& name) const
    {
        TemplateEntry* entry = FindEntry(name);
        if (entry)
        {
            KeepWalksInStep(entry->m_passes);
            m_templatePassIndexes[name].Close(entry->m_passes);
        }
        return entry;
    }

    PassLibrary::TemplateEntry* PassLibrary::GetEntry(const VQ::Name& name) { return GetClosedEntry(name); }

    const PassLibrary::TemplateEntry* PassLibrary::GetEntry(const VQ::Name& name) const { return GetClosedEntry(name); }

    const VQStd::vector<Pass*>& PassLibrary::GetPassesForTemplate(const VQ::Name& name) const
    {
        static const VQStd::vector<Pass*> s_noPasses;
        const TemplateEntry* entry = GetClosedEntry(name);
        return entry ? entry->m_passes : s_noPasses;
    }

    bool PassLibrary::HasPassesForTemplate(const VQ::Name& name) const
    {
        const TemplateEntry* entry = FindEntry(name);
        return entry && m_templatePassIndexes[name].GetLiveCount(entry->m_passes) != 0;
    }

    void PassLibrary::RemovePassTemplate(const VQ::Name& templateName)
    {
        // The name given may be the template's own, which goes with the entry erased below.
        const VQ::Name name = templateName;
        const auto found = m_templateEntries.find(name);
        if (found == m_templateEntries.end())
        {
            return;
        }
        const TemplateEntry& entry = found->second;
        const std::size_t livePasses = m_templatePassIndexes[name].GetLiveCount(entry.m_passes);
        VQ_Assert(livePasses == 0, "Can not delete PassTemplate '%s' because there are %zu Passes referencing it", name.GetCStr(),
            livePasses);
        VQ_Assert(entry.m_mappingAssetId.m_guid.IsNull(), "Can not delete PassTemplate '%s' because it was created from an asset",
            name.GetCStr());
        EndWalksOf(&entry.m_passes);
        m_templateEntries.erase(found);
        m_templatePassIndexes.erase(name);
    }

    void PassLibrary::AddPass(Pass* pass)
    {
        if (!pass)
        {
            return;
        }
        // A new pass where one that went before the last shutdown was.
        m_passesLetGo.erase(pass);
        // Shut down, the library ignores removals: listed now, a pass that goes before the restart would stay in
        // its lists for good. It is one of those let go of instead, whose end asks nothing.
        if (m_isShuttingDown)
        {
            m_passesLetGo.insert(pass);
            return;
        }
        if (const auto& passTemplate = pass->GetPassTemplate())
        {
            if (TemplateEntry* entry = FindEntry(passTemplate->m_name))
            {
                m_templatePassIndexes[passTemplate->m_name].Append(entry->m_passes, pass, m_walks.empty());
                pass->m_templateListName = passTemplate->m_name;
            }
        }
        NamedPasses& named = m_passesByName[pass->GetName()];
        named.m_index.Append(named.m_passes, pass, m_walks.empty());
    }

    void PassLibrary::RemovePassFromLibrary(Pass* pass)
    {
        if (!pass)
        {
            return;
        }
        // Registered with the library before its last shutdown: the lists it was in are gone.
        if (m_passesLetGo.erase(pass) != 0 || m_isShuttingDown)
        {
            return;
        }
        // A tree taken down empties its passes' lists pass by pass: closing them up as it goes would renumber the
        // passes that are about to go too, so the holes wait for the next pass added, or a reader.
        const bool mayClose = m_walks.empty() && !Pass::IsTreeBeingTakenDown();
        if (const auto& passTemplate = pass->GetPassTemplate())
        {
            // The list the pass went into, under the name its template had then; taken from the pass, which leaves it.
            const VQ::Name listName = pass->m_templateListName.IsEmpty() ? passTemplate->m_name : std::move(pass->m_templateListName);
            if (TemplateEntry* entry = FindEntry(listName))
            {
                const bool removed = m_templatePassIndexes[listName].Remove(entry->m_passes, pass, mayClose);
                VQ_Assert(removed, "Pass [%s] is being deleted but was not registered with it's PassTemlate [%s] in the PassLibrary.",
                    pass->GetName().GetCStr(), passTemplate->m_name.GetCStr());
            }
        }
        const auto byName = m_passesByName.find(pass->GetName());
        if (byName == m_passesByName.end())
        {
            VQ_Assert(false, "Pass [%s] is trying to be removed from PassLibrary but was not found in library", pass->GetName().GetCStr());
            return;
        }
        NamedPasses& named = byName->second;
        named.m_index.Remove(named.m_passes, pass, mayClose);
    }

    void PassLibrary::ForEachPass(const PassFilter& passFilter, VQStd::function<PassFilterExecutionFlow(Pass*)> passFunction)
    {
        // Copies: the visitor may change what the caller's filter and function refer to.
        const PassFilter filter = passFilter;
        const VQStd::function<PassFilterExecutionFlow(Pass*)> function = std::move(passFunction);
        const uint32_t options = filter.GetEnabledFilterOptions();
        if (options & PassFilter::MatchTemplateName)
        {
            if (const TemplateEntry* entry = FindEntry(filter.GetPassTemplateName()))
            {
                VisitList(entry->m_passes, filter, options & ~uint32_t(PassFilter::MatchTemplateName), function);
            }
            return;
        }
        if (options & PassFilter::MatchPassName)
        {
            const auto found = m_passesByName.find(filter.GetPassName());
            if (found != m_passesByName.end())
            {
                VisitList(found->second.m_passes, filter, options & ~uint32_t(PassFilter::MatchPassName), function);
            }
            return;
        }
        VQ_PROFILE_SCOPE(RPI, "PassLibrary::ForEachPass");
        // The lists as the walk begins: a pass the function registers under a new name adds a list to the map, which
        // may rehash it under a walk of the map itself. The lists stay where they are (they go only at shutdown).
        VQStd::vector<const VQStd::vector<Pass*>*> lists;
        lists.reserve(m_passesByName.size());
        for (const auto& [name, named] : m_passesByName)
        {
            lists.push_back(&named.m_passes);
        }
        for (const VQStd::vector<Pass*>* passes : lists)
        {
            if (!VisitList(*passes, filter, options, function))
            {
                return;
            }
        }
    }

    bool PassLibrary::LoadPassAsset(const VQ::Name& name, const VQ::Data::Asset<PassAsset>& passAsset, bool replaceExisting)
    {
        if (!IsLoaded(passAsset))
        {
            VQ_Error(PassAssetWindow, false, "Failed to get pass asset. %s", passAsset.ToString().c_str());
            return false;
        }
        const std::unique_ptr<PassTemplate>& assetTemplate = passAsset->GetPassTemplate();
        if (!assetTemplate)
        {
            VQ_Error(PassAssetWindow, false, "Pass asset does not contain a pass template. %s", passAsset.ToString().c_str());
            return false;
        }
        // The library's own copy: renaming and format validation never reach the asset's template.
        auto passTemplate = std::make_shared<PassTemplate>(*assetTemplate);
        if (!AddPassTemplate(name, passTemplate, replaceExisting))
        {
            return false;
        }
        TemplateEntry& entry = m_templateEntries[name];
        entry.m_asset = passAsset;
        if (replaceExisting)
        {
            for (Pass* pass : entry.m_passes)
            {
                if (RenderPipeline* pipeline = pass ? pass->GetRenderPipeline() : nullptr)
                {
                    pipeline->MarkPipelinePassChanges(PipelinePassChangeBits::PassAssetHotReloaded);
                }
            }
        }
        return true;
    }

    bool PassLibrary::LoadPassAsset(const VQ::Name& name, const VQ::Data::AssetId& passAssetId)
    {
        return LoadAndWatchPassAsset(name, passAssetId, false);
    }

    bool PassLibrary::LoadAndWatchPassAsset(const VQ::Name& name, const VQ::Data::AssetId& passAssetId, bool replaceExisting)
    {
        VQ::Data::Asset<PassAsset> passAsset;
        if (!passAssetId.m_guid.IsNull() && VQ::Data::AssetManager::IsReady())
        {
            passAsset = VQ::Data::AssetManager::Instance().GetAsset<PassAsset>(passAssetId, VQ::Data::AssetLoadBehavior::PreLoad);
            VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(passAsset);
        }
        const bool loaded = LoadPassAsset(name, passAsset, replaceExisting);
        if (loaded)
        {
            VQ::Data::AssetBus::MultiHandler::BusConnect(passAssetId);
        }
        return loaded;
    }

    bool PassLibrary::LoadPassTemplateMappings(VQ::Data::Asset<AnyAsset> mappingAsset)
    {
        if (!IsLoaded(mappingAsset))
        {
            return false;
        }
        const AssetAliases* aliases = GetDataFromAnyAsset<AssetAliases>(mappingAsset);
        if (!aliases)
        {
            VQ_Error(LibraryWindow, false, "Asset [%s] doesn't have assetAliases data", mappingAsset.GetHint().c_str());
            return false;
        }
        const auto& mapping = aliases->GetAssetMapping();
        m_templateEntries.reserve(m_templateEntries.size() + mapping.size());
        for (const auto& [templateNameText, passAssetId] : mapping)
        {
            const VQ::Name templateName(templateNameText.c_str());
            if (const TemplateEntry* existing = FindEntry(templateName))
            {
                if (existing->m_mappingAssetId != mappingAsset.GetId())
                {
                    VQ_Warning(LibraryWindow, false, "Template [%s] was aleady added to the library. Duplicated template from [%s]",
                        templateName.GetCStr(), mappingAsset.ToString().c_str());
                    continue;
                }
                // The mapping now names another pass asset for a template it introduced. Skipped, the old asset's
                // template would stay until the program ended, and the old asset, still watched, would bring it back.
                const VQ::Data::AssetId previousId = existing->m_asset.GetId();
                if (previousId != passAssetId && LoadAndWatchPassAsset(templateName, passAssetId, true))
                {
                    const bool stillUsed = std::any_of(m_templateEntries.begin(), m_templateEntries.end(),
                        [&previousId](const auto& named) { return named.second.m_asset.GetId() == previousId; });
                    if (!stillUsed)
                    {
                        VQ::Data::AssetBus::MultiHandler::BusDisconnect(previousId);
                    }
                }
                continue;
            }
            if (LoadPassAsset(templateName, passAssetId))
            {
                m_templateEntries[templateName].m_mappingAssetId = mappingAsset.GetId();
            }
        }
        m_mappingAssets[mappingAsset.GetId()] = mappingAsset;
        return true;
    }

    bool PassLibrary::LoadPassTemplateMappings(const VQStd::string& templateMappingPath)
    {
        VQ::Data::Asset<AnyAsset> mappingAsset =
            AssetUtils::LoadAssetFromProductPath<AnyAsset>(templateMappingPath.c_str(), AssetUtils::TraceLevel::Error);
        if (m_mappingAssets.find(mappingAsset.GetId()) != m_mappingAssets.end())
        {
            VQ_Warning(LibraryWindow, false, "Pass template mapping [%s] was already loaded", mappingAsset.GetHint().c_str());
            return true;
        }
        const VQ::Data::AssetId mappingId = mappingAsset.GetId();
        if (!LoadPassTemplateMappings(mappingAsset))
        {
            return false;
        }
        VQ::Data::AssetBus::MultiHandler::BusConnect(mappingId);
        return true;
    }

    void PassLibrary::ValidateDeviceFormats(const std::shared_ptr<PassTemplate>& passTemplate)
    {
        if (!passTemplate)
        {
            return;
        }
        const char* templateName = passTemplate->m_name.GetCStr();
        for (PassImageAttachmentDesc& attachment : passTemplate->m_imageAttachments)
        {
            const VQStd::string location =
                VQStd::string::format("PassAttachmentDesc [%s] on PassTemplate [%s]", attachment.m_name.GetCStr(), templateName);
            attachment.m_imageDescriptor.m_format = VQ::RHI::ValidateFormat(
                attachment.m_imageDescriptor.m_format, location.c_str(), attachment.m_formatFallbacks, VQ::RHI::FormatCapabilities::None);
        }
        for (PassSlot& slot : passTemplate->m_slots)
        {
            if (slot.m_imageViewDesc)
            {
                const VQStd::string location =
                    VQStd::string::format("ImageViewDescriptor on Slot [%s] in PassTemplate [%s]", slot.m_name.GetCStr(), templateName);
                const VQ::RHI::FormatCapabilities capabilities =
                    VQ::RHI::GetCapabilities(slot.m_scopeAttachmentUsage, slot.GetAttachmentAccess(), VQ::RHI::AttachmentType::Image);
                slot.m_imageViewDesc->m_overrideFormat =
                    VQ::RHI::ValidateFormat(slot.m_imageViewDesc->m_overrideFormat, location.c_str(), slot.m_formatFallbacks, capabilities);
            }
            if (slot.m_bufferViewDesc)
            {
                const VQStd::string location =
                    VQStd::string::format("BufferViewDescriptor on Slot [%s] in PassTemplate [%s]", slot.m_name.GetCStr(), templateName);
                const VQ::RHI::FormatCapabilities capabilities =
                    VQ::RHI::GetCapabilities(slot.m_scopeAttachmentUsage, slot.GetAttachmentAccess(), VQ::RHI::AttachmentType::Buffer);
                slot.m_bufferViewDesc->m_elementFormat =
                    VQ::RHI::ValidateFormat(slot.m_bufferViewDesc->m_elementFormat, location.c_str(), slot.m_formatFallbacks, capabilities);
            }
        }
    }

    void PassLibrary::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        if (auto* passAsset = VQ::RttiCast<PassAsset>(asset.GetData()))
        {
            if (!passAsset->GetPassTemplate())
            {
                return;
            }
            // The entries loaded from the asset that reloaded, under the names they were loaded under: the name inside
            // the template may differ from them (an alias), and naming another entry it would replace that one instead.
            const VQ::Data::AssetId* busId = VQ::Data::AssetBus::GetCurrentBusId();
            const VQ::Data::AssetId reloadedId = busId ? *busId : asset.GetId();
            VQStd::vector<VQ::Name> names;
            for (const auto& [name, entry] : m_templateEntries)
            {
                if (entry.m_asset.GetId() == reloadedId)
                {
                    names.push_back(name);
                }
            }
            if (names.empty())
            {
                names.push_back(passAsset->GetPassTemplate()->m_name);
            }
            for (const VQ::Name& name : names)
            {
                LoadPassAsset(name, VQ::Data::Asset<PassAsset>(asset), true);
            }
            return;
        }
        if (VQ::RttiCast<AnyAsset>(asset.GetData()) && m_mappingAssets.find(asset.GetId()) != m_mappingAssets.end())
        {
            LoadPassTemplateMappings(VQ::Data::Asset<AnyAsset>(asset));
        }
    }
} // namespace VQ::RPI
