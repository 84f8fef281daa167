/*
 * Turns prefab files into templates linked to the templates they nest, brings a loaded template in
 * line with its changed file, and writes templates back in file form. A load parses the text,
 * registers the template, then loads and links its nested instances by recursion, passing down the
 * set of paths under way to catch loops; a round trip through an Instance comes last. A reload
 * edits the registered template in place, and m_marksAReloadRechecks tells it which error marks a
 * mended file may clear. The saves share one step that builds the file form in a copy.
 * RegisterPrefabLoaderInterface has to run first, since it stores the prefab system pointer and
 * the project paths.
 */
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoader.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabFileForm.h>
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>
#include <VqCore/Utils/WholeFile.h>

#include <rapidjson/pointer.h>

#include <algorithm>
#include <cstring>
#include <locale>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        constexpr const char* ProjectPathKey = "/ZENO/Runtime/FilePaths/SourceProjectPath";
        constexpr const char* CacheRootFolderKey = "/ZENO/Runtime/FilePaths/CacheRootFolder";
        //! Prefabs being loaded one inside the other: each level recurses, and a chain of distinct files has
        //! no loop to stop it.
        constexpr unsigned MaxNestedPrefabDepth = 64;

        // The "%.*s" format takes its precision as an int. Path views are printed that way because
        // their text need not end in a zero.
        int Length(VQ::IO::PathView path)
        {
            return static_cast<int>(path.Native().size());
        }

        // Replaces backslashes on every host, so "a\b" becomes "a/b" even where a backslash is an
        // ordinary character of a name.
        VQStd::string SlashText(VQStd::string_view text)
        {
            VQStd::string result(text);
            for (char& ch : result)
            {
                if (ch == '\\')
                {
                    ch = '/';
                }
            }
            return result;
        }

        // Gives an empty path when there is no settings registry or the key is not set; callers
        // test for that before they use it.
        VQ::IO::Path CacheRoot()
        {
            VQStd::string cacheRoot;
            if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
            {
                registry->Get(cacheRoot, CacheRootFolderKey);
            }
            return VQ::IO::Path(SlashText(cacheRoot), '/');
        }

        bool IsAssetProcessorReady()
        {
            // This initial value is the answer that stands when no handler gives one, so an absent
            // asset processor counts as not ready.
            bool ready = false;
            VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
                ready, &VqFramework::AssetSystem::AssetSystemRequests::DazazIredizireIsReady);
            return ready;
        }

        // Takes the stored length instead of stopping at the first zero, so two names that differ
        // only after an embedded zero stay distinct.
        VQStd::string MemberName(const PrefabDomValue& name)
        {
            return VQStd::string(name.GetString(), name.GetStringLength());
        }

        //! The non-empty string "Source" of a nested instance value, or nothing.
        const PrefabDomValue* FindSource(const PrefabDomValue& instanceValue)
        {
            PrefabDomValueConstReference source = PrefabDomUtils::FindPrefabDomValue(instanceValue, PrefabDomUtils::SourceName);
            if (!source || !source->get().IsString() || source->get().GetStringLength() == 0)
            {
                return nullptr;
            }
            return &source->get();
        }

        //! An alias names one place of the document: a later member of the same name would be linked over the
        //! first, shown in its stead and never saved. Only the first of them is kept; each repeat is reported
        //! under `caller` and removed. False when any was.
        bool KeepFirstOfRepeatedAliases(PrefabDomValue& instances, const char* caller, VQ::IO::PathView originPath)
        {
            bool unique = true;
            VQStd::unordered_set<VQStd::string> aliases;
            for (auto member = instances.MemberBegin(); member != instances.MemberEnd();)
            {
                VQStd::string alias = MemberName(member->name);
                // The insert fails for a name seen before. For the members A, B, A the third is
                // reported and erased, which leaves A, B with the first A's value.
                if (aliases.insert(alias).second)
                {
                    ++member;
                    continue;
                }
                VQ_Error("Prefab", false,
                    "%s - Nested instance alias '%s' appears more than once in Prefab file '%.*s'; only its first instance is loaded.", caller,
                    alias.c_str(), Length(originPath), originPath.Native().data());
                // Erasing keeps the order of the rest and returns the member after the gap, so the
                // loop must not advance here or it would skip one.
                member = instances.EraseMember(member);
                unique = false;
            }
            return unique;
        }

        //! Lays the members of the object `value` out in the order in which the object `order` names them; members it
        //! does not name follow, in their own order. A live instance keeps its members in a hash table, so each pass of
        //! a document through one would otherwise shuffle them, and a file saved after a reload would be rewritten
        //! in another order than it had.
        void FollowMemberOrder(PrefabDomValue& value, const PrefabDomValue& order)
        {
            if (!value.IsObject() || !order.IsObject())
            {
                return;
            }
            // The keys are views into the names held by `order`, so that object has to stay
            // unchanged while the map is in use.
            VQStd::unordered_map<VQStd::string_view, size_t> rankOf;
            for (auto member = order.MemberBegin(); member != order.MemberEnd(); ++member)
            {
                // Ranks follow the first appearance: emplace leaves an existing key alone and the
                // size does not grow for a repeat. The names A, B, A, C get the ranks A 0, B 1, C
                // 2.
                rankOf.emplace(VQStd::string_view(member->name.GetString(), member->name.GetStringLength()), rankOf.size());
            }
            const size_t count = value.MemberCount();
            // (rank, present position): sorted, the k-th names the member that belongs at position k.
            VQStd::vector<std::pair<size_t, size_t>> wanted;
            wanted.reserve(count);
            for (size_t i = 0; i < count; ++i)
            {
                const PrefabDomValue& name = (value.MemberBegin() + i)->name;
                auto found = rankOf.find(VQStd::string_view(name.GetString(), name.GetStringLength()));
                // Members without a rank sort behind all the ranked ones and keep their mutual
                // order. With `order` naming C, A and the value holding A, X, C, the pairs are
                // (1,0), (3,1), (0,2), which sort to C, A, X.
                wanted.emplace_back(found != rankOf.end() ? found->second : rankOf.size() + i, i);
            }
            // Positions are unique, so no two pairs are equal and the result does not depend on
            // the sort being stable.
            std::sort(wanted.begin(), wanted.end());
            // where[m]: the position member m (by its first position) has now; at[p]: the member at position p.
            VQStd::vector<size_t> where(count);
            VQStd::vector<size_t> at(count);
            for (size_t i = 0; i < count; ++i)
            {
                where[i] = i;
                at[i] = i;
            }
            // After step k the first k+1 places are final. For A, X, C wanted as C, A, X: step 0
            // swaps places 0 and 2 and gives C, X, A; step 1 finds A at place 2 and swaps it with
            // X; step 2 finds X already in place.
            for (size_t k = 0; k < count; ++k)
            {
                const size_t member = wanted[k].second;
                const size_t from = where[member];
                if (from == k)
                {
                    continue;
                }
                auto target = value.MemberBegin() + k;
                auto source = value.MemberBegin() + from;
                // Name and value are swapped together so that each pair stays whole. Swapping
                // allocates nothing, and both members belong to the same document, so no allocator
                // is mixed.
                target->name.Swap(source->name);
                target->value.Swap(source->value);
                // Whatever stood at k has moved to `from`. Both tables must record that, or a
                // later step would fetch the wrong member.
                const size_t displaced = at[k];
                at[k] = member;
                at[from] = displaced;
                where[member] = k;
                where[displaced] = from;
            }
        }

        //! Lays the nested instances of `dom` out in their order in `order`.
        void FollowInstancesOrder(PrefabDomValue& dom, const PrefabDomValue& order)
        {
            // Only the direct nested instances are put in order; what lies inside each of them
            // stays as it came.
            PrefabDomValueReference instances = PrefabDomUtils::FindPrefabDomValue(dom, PrefabDomUtils::InstancesName);
            PrefabDomValueConstReference orderInstances = PrefabDomUtils::FindPrefabDomValue(order, PrefabDomUtils::InstancesName);
            if (instances && orderInstances)
            {
                FollowMemberOrder(instances->get(), orderInstances->get());
            }
        }

        //! Whether every nested instance the file names is linked in the template to a prefab that loaded without
        //! errors, as a first load of the file would require; reports each that is not under `caller`.
        bool AllNestedInstancesLinked(PrefabSystemComponentInterface& system, TemplateId templateId, const PrefabDomValue& fileInstances,
            const char* caller, VQ::IO::PathView originPath)
        {
            bool linked = true;
            const PrefabDom& templateDom = system.FindTemplateDom(templateId);
            PrefabDomValueConstReference templateInstances = PrefabDomUtils::FindPrefabDomValue(templateDom, PrefabDomUtils::InstancesName);
            // Goes on after a failure, so one pass reports every nested instance that is not
            // properly linked.
            for (auto member = fileInstances.MemberBegin(); member != fileInstances.MemberEnd(); ++member)
            {
                const PrefabDomValue* templateInstance = nullptr;
                if (templateInstances && templateInstances->get().IsObject())
                {
                    // A nested instance the template does not hold leaves this null, and the
                    // lookups below then come out empty and end in the report.
                    auto found = templateInstances->get().FindMember(member->name);
                    templateInstance = found != templateInstances->get().MemberEnd() ? &found->value : nullptr;
                }
                // Each step depends on the one before it: the instance, its link id, the link,
                // then the source template. A gap at any point leaves `nested` empty, so one test
                // below covers them all.
                PrefabDomValueConstReference linkId =
                    templateInstance ? PrefabDomUtils::FindPrefabDomValue(*templateInstance, PrefabDomUtils::LinkIdName) : std::nullopt;
                LinkReference link = linkId && linkId->get().IsUint64() ? system.FindLink(linkId->get().GetUint64()) : std::nullopt;
                TemplateReference nested = link ? system.FindTemplate(link->get().GetSourceTemplateId()) : std::nullopt;
                // A link alone is not enough. A nested prefab that is linked but carries an error
                // mark also counts as failed, so errors deep in the hierarchy show in the prefabs
                // above it.
                if (nested && nested->get().IsValid() && !nested->get().IsLoadedWithErrors())
                {
                    continue;
                }
                VQ_Error("Prefab", false, "%s - Nested instance '%s' of Prefab file '%.*s' is not linked to a prefab loaded without errors.", caller,
                    MemberName(member->name).c_str(), Length(originPath), originPath.Native().data());
                linked = false;
            }
            return linked;
        }
    } // namespace

    // A context of another kind casts to null and is left alone. The names given here are the ones
    // the serializer knows the values by.
    void PrefabLoader::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Enum<SaveAllPrefabsPreference>()
                ->Value("Ask every time", SaveAllPrefabsPreference::AskEveryTime)
                ->Value("Save all", SaveAllPrefabsPreference::SaveAll)
                ->Value("Save none", SaveAllPrefabsPreference::SaveNone);
        }
    }

    PrefabLoader::~PrefabLoader()
    {
        // Destroyed while still registered, the registry would hand the dead loader out and refuse the next one.
        if (VQ::Interface<PrefabLoaderInterface>::Get() == this)
        {
            UnregisterPrefabLoaderInterface();
        }
    }

    // Has to run after the prefab system has registered itself, because its pointer is fetched
    // once and kept. While that pointer is null, loads return the invalid template id and saves
    // fail.
    void PrefabLoader::RegisterPrefabLoaderInterface()
    {
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface != nullptr,
            "Prefab System Component Interface could not be found. It is a requirement for the PrefabLoader class. Check that it is being "
            "correctly initialized.");
        auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        VQ_Assert(registry != nullptr, "Settings registry is not set");
        VQStd::string projectPath;
        // Without a project path both members below are set from empty text. Loading can go on
        // after the warning, but the project fallbacks in GetFullPath and GenerateRelativePath
        // then have no root to work from.
        if (!registry || !registry->Get(projectPath, ProjectPathKey))
        {
            VQ_Warning("Prefab", false, "Couldn't retrieve project root path");
        }
        // The root is kept in two forms: this one is what GetFullPath builds file locations from,
        // the slash form is what GenerateRelativePath measures template paths against.
        m_projectPathWithOsSeparator = VQ::IO::Path(projectPath, VQ::IO::PosixPathSeparator);
        m_projectPathWithSlashSeparator = VQ::IO::Path(SlashText(projectPath), '/');

        // The scripts are served by one loader only: one the registry refuses would take them from the registered one.
        if (!VQ::Interface<PrefabLoaderInterface>::Register(this).IsSuccess())
        {
            return;
        }
        m_scriptingPrefabLoader.Connect(this);
    }

    // Scripts are cut off before the registry lets go, the reverse of the order in which
    // registration connects them.
    void PrefabLoader::UnregisterPrefabLoaderInterface()
    {
        m_scriptingPrefabLoader.Disconnect();
        VQ::Interface<PrefabLoaderInterface>::Unregister(this);
    }

    bool PrefabLoader::IsValidPrefabPath(VQ::IO::PathView path)
    {
        return Prefab::IsValidPrefabPath(path.Native());
    }

    // Each outside call starts with an empty set. Nested loads use the overload below and share
    // their caller's set, which is how a loop across several files is noticed.
    TemplateId PrefabLoader::LoadTemplateFromFile(VQ::IO::PathView filePath)
    {
        LoadingSet progressedFilePathsSet;
        return LoadTemplateFromFile(filePath, progressedFilePathsSet);
    }

    // Only the disk read uses the full path. The path as given goes on as the origin, from which
    // the template's relative path is worked out.
    TemplateId PrefabLoader::LoadTemplateFromFile(VQ::IO::PathView filePath, LoadingSet& progressedFilePathsSet)
    {
        if (!IsValidPrefabPath(filePath))
        {
            VQ_Error("Prefab", false, "PrefabLoader::LoadTemplateFromFile - Invalid file path: '%.*s'.", Length(filePath), filePath.Native().data());
            return InvalidTemplateId;
        }
        const VQ::IO::Path fullPath = GetFullPath(filePath);
        VQ::Utils::FileReadOutcome<VQStd::string> read = VQ::Utils::ReadFile<VQStd::string>(fullPath);
        if (!read)
        {
            VQ_Error("Prefab", false, "PrefabLoader::LoadTemplate - Failed to load Prefab file from '%.*s'.Error message: '%s'", Length(fullPath),
                fullPath.c_str(), read.GetError().c_str());
            return InvalidTemplateId;
        }
        return LoadTemplateFromString(read.GetValue(), filePath, progressedFilePathsSet);
    }

    TemplateId PrefabLoader::LoadTemplateFromString(VQStd::string_view fileContent, VQ::IO::PathView originPath)
    {
        LoadingSet progressedFilePathsSet;
        return LoadTemplateFromString(fileContent, originPath, progressedFilePathsSet);
    }

    // Checks run from cheap to costly, and nothing is registered until the text has parsed. Once
    // the template exists, a failed nested instance no longer makes the load fail: the id is
    // returned all the same, and the template carries an error mark instead.
    TemplateId PrefabLoader::LoadTemplateFromString(VQStd::string_view fileContent, VQ::IO::PathView originPath, LoadingSet& progressedFilePathsSet)
    {
        if (!IsValidPrefabPath(originPath))
        {
            VQ_Error("Prefab", false, "PrefabLoader::LoadTemplateFromString - Invalid origin path: '%.*s'", Length(originPath),
                originPath.Native().data());
            return InvalidTemplateId;
        }
        if (!m_prefabSystemComponentInterface)
        {
            return InvalidTemplateId;
        }
        // Templates are registered and compared under this relative path, so an absolute and a
        // relative spelling that resolve alike lead to the same template.
        const VQ::IO::Path relativePath = GenerateRelativePath(originPath);
        // Must come before the lookup of existing templates. A template is registered before its
        // nested prefabs load, so with A nesting B and B nesting A the lookup would find the
        // unfinished A and link it into B; here the second A is refused.
        if (progressedFilePathsSet.contains(relativePath))
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::LoadTemplateFromString - Prefab file '%.*s' has been detected to directly or indirectly depend on itself."
                "Terminating any further loading of this branch of its prefab hierarchy.",
                Length(originPath), originPath.Native().data());
            return InvalidTemplateId;
        }
        // For a prefab already loaded the given text is ignored and not even parsed. Changed file
        // content gets into an existing template through ReloadTemplateFromFile.
        if (const TemplateId existing = m_prefabSystemComponentInterface->GetTemplateIdFromFilePath(relativePath); existing != InvalidTemplateId)
        {
            return existing;
        }
        // The set holds the prefabs above this one, so its size is the present depth: the
        // outermost load sees 0, the 64th level sees 63 and passes, and the 65th sees 64 and is
        // refused.
        if (progressedFilePathsSet.size() >= MaxNestedPrefabDepth)
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::LoadTemplateFromString - Prefab file '%.*s' is nested deeper than %u prefabs. "
                "Terminating any further loading of this branch of its prefab hierarchy.",
                Length(originPath), originPath.Native().data(), MaxNestedPrefabDepth);
            return InvalidTemplateId;
        }

        PrefabFileReadOutcome read = ReadPrefabFileText(fileContent, relativePath.Native());
        if (!read)
        {
            VQ_Error("Prefab", false, "PrefabLoader::LoadTemplate - Failed to load Prefab file from '%.*s'.Error message: '%s'", Length(originPath),
                originPath.Native().data(), read.GetError().c_str());
            return InvalidTemplateId;
        }
        // The parsed document is moved into the template, so the outcome must not be read after
        // this call.
        const TemplateId newTemplateId = m_prefabSystemComponentInterface->AddTemplate(relativePath, std::move(const_cast<PrefabDom&>(read.GetValue())));
        if (newTemplateId == InvalidTemplateId)
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::LoadTemplate - Failed to create a template from instance with source file path '%.*s': invalid template id "
                "returned.",
                Length(originPath), originPath.Native().data());
            return InvalidTemplateId;
        }
        TemplateReference newTemplate = m_prefabSystemComponentInterface->FindTemplate(newTemplateId);
        // A procedural template is also announced to its own tracking system. When that system is
        // absent the template still loads, and the error says that it will not be hot-reloaded.
        if (newTemplate->get().IsProcedural())
        {
            if (auto* procedural = VQ::Interface<ProceduralPrefabSystemComponentInterface>::Get())
            {
                procedural->RegisterProceduralPrefab(relativePath.Native(), newTemplateId);
            }
            else
            {
                VQ_Error("Prefab", false, "Failed to find ProceduralPrefabSystemComponentInterface.  Procedural Prefab will not be tracked for hotloading.");
            }
        }

        // The path stays in the set only while its nested prefabs load; no return lies between
        // this and the erase at the end. The set is therefore the current chain, not everything
        // loaded so far, and a prefab nested twice side by side is not taken for a loop.
        progressedFilePathsSet.insert(relativePath);
        bool nestedFailed = false;
        bool repeatedAliases = false;
        if (PrefabDomValueReference instances = newTemplate->get().GetInstancesValue())
        {
            // Repeats have to go before the linking loop, which would otherwise add a second link
            // for the same alias.
            repeatedAliases = !KeepFirstOfRepeatedAliases(instances->get(), "PrefabLoader::LoadTemplate", originPath);
            // Linking rewrites the member in place, never adds or removes members, so the iterator stays good.
            for (auto member = instances->get().MemberBegin(); member != instances->get().MemberEnd(); ++member)
            {
                // One failure does not stop the others: the remaining instances are still loaded
                // and linked, and the failure is kept in the flag for the error mark.
                if (!LoadNestedInstance(member, newTemplateId, progressedFilePathsSet))
                {
                    VQ_Error("Prefab", false,
                        "PrefabLoader::LoadTemplate - Loading nested instance '%s' in target Template '%u' from Prefab file '%.*s' failed.",
                        member->name.GetString(), static_cast<unsigned>(newTemplateId), Length(originPath), originPath.Native().data());
                    nestedFailed = true;
                }
            }
        }
        // The registry may have grown while nested prefabs loaded; look the template up again.
        newTemplate = m_prefabSystemComponentInterface->FindTemplate(newTemplateId);
        // Runs after the linking loop, so the round trip through an Instance sees the nested
        // instances as their links left them.
        const bool sanitized = SanitizeLoadedTemplate(newTemplate->get().GetPrefabDom());
        newTemplate->get().MarkAsLoadedWithErrors(!sanitized || nestedFailed || repeatedAliases);
        // Records whether a later reload may clear the error mark. A missing nested file can be
        // mended on disk, so such an id goes in; when the document itself failed the round trip
        // the id stays out, and the mark then outlives reloads.
        if ((repeatedAliases || nestedFailed) && sanitized)
        {
            m_marksAReloadRechecks.insert(newTemplateId);
        }
        else
        {
            m_marksAReloadRechecks.erase(newTemplateId);
        }
        progressedFilePathsSet.erase(relativePath);
        return newTemplateId;
    }

    // Refuses in the order alias, source, location, load, link, and each refusal reports its own
    // cause before the caller adds its general message. A false result does not always mean there
    // is no link: it is also returned when the link was made but the nested template carries an
    // error mark.
    bool PrefabLoader::LoadNestedInstance(
        PrefabDomValue::MemberIterator& instanceIterator, TemplateId targetTemplateId, LoadingSet& progressedFilePathsSet)
    {
        const VQStd::string alias = MemberName(instanceIterator->name);
        TemplateReference target = m_prefabSystemComponentInterface->FindTemplate(targetTemplateId);
        // Used in messages only. It is a copy because the nested load below can add templates, and
        // a reference into the registry might not last through that.
        const VQStd::string targetPath = target ? target->get().GetFilePath().Native() : VQStd::string();
        if (!Prefab::IsValidPrefabPath(alias))
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::LoadNestedInstance - There's an Instance with an invalid path '%s' in the target Template on file path '%s'.",
                alias.c_str(), targetPath.c_str());
            return false;
        }
        const PrefabDomValue* source = FindSource(instanceIterator->value);
        if (!source)
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::LoadNestedInstance - Can't get '%s' string value in Instance value '%s' of Template's Prefab DOM from file '%s'.",
                PrefabDomUtils::SourceName, alias.c_str(), targetPath.c_str());
            return false;
        }
        const VQStd::string sourceText(source->GetString(), source->GetStringLength());
        if (!IsNestedSourceInsideProject(sourceText, targetPath))
        {
            return false;
        }
        const TemplateId nestedTemplateId = LoadTemplateFromFile(VQ::IO::Path(sourceText, '/'), progressedFilePathsSet);
        TemplateReference nested = m_prefabSystemComponentInterface->FindTemplate(nestedTemplateId);
        // A failed load returned the invalid id, which finds no template, so this one test covers
        // both a failed load and an invalid template.
        if (!nested || !nested->get().IsValid())
        {
            VQ_Error("Prefab", false, "PrefabLoader::LoadNestedInstance - Error occurred while loading nested Prefab file '%.*s' from Prefab file '%s'.",
                static_cast<int>(sourceText.size()), sourceText.c_str(), targetPath.c_str());
            return false;
        }
        const LinkId linkId = m_prefabSystemComponentInterface->AddLink(nestedTemplateId, targetTemplateId, instanceIterator, std::nullopt);
        if (linkId == InvalidLinkId)
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::LoadNestedInstance - Failed to add a new Link to Nested Template Instance '%s' which connects source Template '%.*s' "
                "and target Template '%s'.",
                alias.c_str(), static_cast<int>(sourceText.size()), sourceText.c_str(), targetPath.c_str());
            return false;
        }
        nested = m_prefabSystemComponentInterface->FindTemplate(nestedTemplateId);
        // Passes errors upwards. If C has a broken nested instance and B nests C inside A, then C
        // is marked, this returns false for C in B, B is marked, and A is marked in its turn.
        return nested && !nested->get().IsLoadedWithErrors();
    }

    // Brings a loaded template in line with its file without replacing it, so its id and the links
    // of unchanged instances stay. The container entity and entities are copied first, then
    // repeated aliases are dropped, instances gone from the file are removed, and the rest are
    // updated or linked; ordering, the round trip and the error mark come last. A file that was
    // not loaded before is refused, not loaded.
    void PrefabLoader::ReloadTemplateFromFile(VQ::IO::PathView filePath)
    {
        if (!IsValidPrefabPath(filePath))
        {
            VQ_Error("Prefab", false, "PrefabLoader::ReloadTemplateFromFile - Invalid file path: '%.*s'.", Length(filePath), filePath.Native().data());
            return;
        }
        if (!m_prefabSystemComponentInterface)
        {
            return;
        }
        const VQ::IO::Path fullPath = GetFullPath(filePath);
        VQ::Utils::FileReadOutcome<VQStd::string> read = VQ::Utils::ReadFile<VQStd::string>(fullPath);
        if (!read)
        {
            VQ_Error("Prefab", false, "PrefabLoader::ReloadTemplateFromFile - Failed to reload Prefab file from '%.*s'.Error message: '%s'",
                Length(filePath), filePath.Native().data(), read.GetError().c_str());
            return;
        }
        // Parsed directly instead of through ReadPrefabFileText, because single members are copied
        // from it: the template's own "Source" is not touched, so whatever the file says there
        // does not matter.
        VQ::JsonSerializationUtils::ReadOutcome parsed = VQ::JsonSerializationUtils::ReadJsonString(read.GetValue());
        if (!parsed || !parsed.GetValue().IsObject())
        {
            VQ_Error("Prefab", false, "PrefabLoader::ReloadTemplateFromFile - Failed to load Prefab file from '%.*s'.Error message: '%s'",
                Length(filePath), filePath.Native().data(), parsed ? "The top level is not a JSON object." : parsed.GetError().c_str());
            return;
        }
        // The parsed text is this call's own: its repeated nested instances are dropped from it in place.
        PrefabDom& fileDom = const_cast<PrefabDom&>(parsed.GetValue());

        LoadingSet progressedFilePathsSet;
        // The reloaded prefab counts as the top of the chain, so a newly nested file that leads
        // back to the same path is refused as a loop.
        progressedFilePathsSet.insert(VQ::IO::Path(filePath));

        const TemplateId templateId = m_prefabSystemComponentInterface->GetTemplateIdFromFilePath(filePath);
        TemplateReference prefabTemplate = m_prefabSystemComponentInterface->FindTemplate(templateId);
        if (!prefabTemplate)
        {
            VQ_Error("Prefab", false, "PrefabLoader::ReloadTemplateFromFile - Failed to load template dom from '%.*s'.", Length(filePath),
                filePath.Native().data());
            return;
        }
        PrefabDom& templateDom = prefabTemplate->get().GetPrefabDom();
        // A copy, as it is still needed for messages once the template is being changed.
        const VQStd::string templatePath = prefabTemplate->get().GetFilePath().Native();

        // The container entity comes first and is required in the file, so a file without one is
        // refused before anything in the template has changed.
        for (const char* memberName : { PrefabDomUtils::ContainerEntityName, PrefabDomUtils::EntitiesName })
        {
            PrefabDomValueReference templateMember = PrefabDomUtils::FindPrefabDomValue(templateDom, memberName);
            if (!templateMember)
            {
                VQ_Error("Prefab", false, "PrefabLoader::ReloadTemplateFromFile - Can't get '%s' of Template's Prefab DOM from file '%s'.", memberName,
                    templatePath.c_str());
                return;
            }
            PrefabDomValueConstReference fileMember = PrefabDomUtils::FindPrefabDomValue(fileDom, memberName);
            // This compares pointers, not text. It holds because the loop's list takes its entry
            // from the same constant.
            if (!fileMember && memberName == PrefabDomUtils::EntitiesName)
            {
                // Files leave "Entities" out when the prefab owns none, as saving writes them.
                templateMember->get().SetObject();
                continue;
            }
            if (!fileMember)
            {
                VQ_Error("Prefab", false, "PrefabLoader::ReloadTemplateFromFile - Can't get '%s' of Prefab DOM from file '%s'.", memberName,
                    templatePath.c_str());
                return;
            }
            // A deep copy with the template's allocator, since the file's document is gone when
            // this call returns.
            templateMember->get().CopyFrom(fileMember->get(), templateDom.GetAllocator());
        }

        PrefabDomValueReference fileInstances = PrefabDomUtils::FindPrefabDomValue(fileDom, PrefabDomUtils::InstancesName);
        PrefabDomValueReference templateInstances = PrefabDomUtils::FindPrefabDomValue(templateDom, PrefabDomUtils::InstancesName);
        // Null for a file with no nested instances as well as for one whose member is not an
        // object. Both are then treated as naming none, and the linked instances of the template
        // become stale.
        PrefabDomValue* fileInstancesValue = fileInstances && fileInstances->get().IsObject() ? &fileInstances->get() : nullptr;
        // Each repeat would be laid over the one link of its alias in turn, and the last would be shown where a
        // first load of the same file keeps the first.
        const bool repeatedAliases =
            fileInstancesValue && !KeepFirstOfRepeatedAliases(*fileInstancesValue, "PrefabLoader::ReloadTemplateFromFile", filePath);
        if (repeatedAliases)
        {
            // A mark the first load set for a document it had to sanitise stays that failure's: this reload cannot clear it.
            if (!prefabTemplate->get().IsLoadedWithErrors())
            {
                m_marksAReloadRechecks.insert(templateId);
            }
            prefabTemplate->get().MarkAsLoadedWithErrors(true);
        }
        // Works on the file's list after repeats are gone and before new instances are linked, so
        // what it meets in the template is only what was there before this reload.
        RemoveStaleLinksOnReload(fileInstancesValue, templateInstances ? &templateInstances->get() : nullptr);

        if (fileInstancesValue)
        {
            for (auto member = fileInstancesValue->MemberBegin(); member != fileInstancesValue->MemberEnd(); ++member)
            {
                // A false result ends the reload here, before the ordering and the error mark.
                // Problems that should not stop the other instances come back as true and are
                // found by the check after this loop.
                if (!ReloadNestedInstance(member, templateId, progressedFilePathsSet))
                {
                    VQ_Error("Prefab", false,
                        "PrefabLoader::ReloadTemplateFromFile - Reloading nested instance '%s' in target Template '%u' from Prefab file '%.*s' failed.",
                        member->name.GetString(), static_cast<unsigned>(templateId), Length(filePath), filePath.Native().data());
                    return;
                }
            }
        }

        // A nested prefab mended on disk is linked by this reload without a report; one that still fails, or newly does,
        // leaves its instance unlinked.
        const bool nestedFailed = fileInstancesValue &&
            !AllNestedInstancesLinked(*m_prefabSystemComponentInterface, templateId, *fileInstancesValue, "PrefabLoader::ReloadTemplateFromFile", filePath);
        // Loading nested prefabs may have added templates, so the reference taken at the start is
        // not used any further.
        prefabTemplate = m_prefabSystemComponentInterface->FindTemplate(templateId);
        if (prefabTemplate)
        {
            // Instances linked before keep their places and new ones are added last: the file's order is what a save writes.
            if (PrefabDomValueReference reloadedInstances =
                    PrefabDomUtils::FindPrefabDomValue(prefabTemplate->get().GetPrefabDom(), PrefabDomUtils::InstancesName);
                reloadedInstances && fileInstancesValue)
            {
                FollowMemberOrder(reloadedInstances->get(), *fileInstancesValue);
            }
            // Follows the ordering above because the round trip takes the order it finds and
            // restores it at the end.
            const bool sanitized = SanitizeLoadedTemplate(prefabTemplate->get().GetPrefabDom());
            if (nestedFailed)
            {
                // The id is recorded only if the template was unmarked until now. A mark that was
                // already there may come from a failed round trip, and recording it would let a
                // later reload clear it.
                if (!prefabTemplate->get().IsLoadedWithErrors())
                {
                    m_marksAReloadRechecks.insert(templateId);
                }
                prefabTemplate->get().MarkAsLoadedWithErrors(true);
            }
            // The file no longer repeats an alias and every nested prefab is linked: the mark that those alone set would
            // otherwise stay until the prefab is loaded afresh.
            else if (!repeatedAliases && sanitized && m_marksAReloadRechecks.erase(templateId) != 0)
            {
                prefabTemplate->get().MarkAsLoadedWithErrors(false);
            }
        }
        progressedFilePathsSet.erase(VQ::IO::Path(filePath));
    }

    // Compares by alias alone: an instance whose alias stays but whose source changed is kept here
    // and handled by ReloadNestedInstance. With null file instances nothing is kept, which is what
    // a file that no longer nests anything needs.
    void PrefabLoader::RemoveStaleLinksOnReload(const PrefabDomValue* fileInstances, PrefabDomValue* templateInstances)
    {
        if (!templateInstances || !templateInstances->IsObject())
        {
            return;
        }
        auto member = templateInstances->MemberBegin();
        while (member != templateInstances->MemberEnd())
        {
            if (fileInstances && fileInstances->HasMember(member->name))
            {
                ++member;
                continue;
            }
            PrefabDomValueConstReference linkId = PrefabDomUtils::FindPrefabDomValue(member->value, PrefabDomUtils::LinkIdName);
            // Without a readable link id the instance cannot be taken out through its link, so the
            // whole pass stops at this point and leaves the later members as they are.
            if (!linkId || !linkId->get().IsUint64())
            {
                VQ_Error("Prefab", false, "PrefabLoader::RemoveLinkOnReload - Can't get '%s' Uint64 value in Instance value '%s' of Template's Prefab DOM from file.",
                    PrefabDomUtils::LinkIdName, member->name.GetString());
                return;
            }
            if (!m_prefabSystemComponentInterface->FindLink(linkId->get().GetUint64()))
            {
                // Its nested prefab never loaded, so no link holds it: left in place, it would be saved back into the file.
                member = templateInstances->EraseMember(member);
                continue;
            }
            // Removing the link removes the member, and the next member moves into its place.
            const auto offset = member - templateInstances->MemberBegin();
            // An iterator may not survive the removal, so the place is remembered as a number.
            // With members A, B, C and B at offset 1, a removal puts C at 1 and the walk goes on
            // there; a refused removal leaves B at 1 and the walk goes on at 2.
            if (m_prefabSystemComponentInterface->RemoveLink(linkId->get().GetUint64()))
            {
                member = templateInstances->MemberBegin() + offset;
            }
            else
            {
                member = templateInstances->MemberBegin() + offset + 1;
            }
        }
    }

    // Takes one of two ways. An instance without a live link is loaded and linked as on a first
    // load; one that has a link keeps it and gets the file's source and patches. The first way
    // returns true even when nothing could be linked, so that the other instances still reload,
    // and leaves the report to AllNestedInstancesLinked.
    bool PrefabLoader::ReloadNestedInstance(
        const PrefabDomValue::ConstMemberIterator& instanceIterator, TemplateId targetTemplateId, LoadingSet& progressedFilePathsSet)
    {
        const VQStd::string alias = MemberName(instanceIterator->name);
        TemplateReference target = m_prefabSystemComponentInterface->FindTemplate(targetTemplateId);
        if (!target)
        {
            return false;
        }
        const VQStd::string targetPath = target->get().GetFilePath().Native();
        PrefabDom& targetDom = m_prefabSystemComponentInterface->FindTemplateDom(targetTemplateId);
        // Built token by token, so the alias needs no escaping: an alias such as "a/b", which the
        // validity check allows, stays one member name instead of becoming two steps.
        const rapidjson::Pointer instancePointer = rapidjson::Pointer().Append(PrefabDomUtils::InstancesName, static_cast<rapidjson::SizeType>(std::strlen(PrefabDomUtils::InstancesName))).Append(alias.c_str(), static_cast<rapidjson::SizeType>(alias.size()));
        PrefabDomValue* templateInstance = instancePointer.Get(targetDom);
        if (templateInstance && !IsLinked(*templateInstance))
        {
            // Its prefab failed to load before, so it never got a link: linked now like one new to the file.
            templateInstance = nullptr;
        }

        if (!templateInstance)
        {
            // A nested instance new to the file is linked like one read for the first time.
            const PrefabDomValue* source = FindSource(instanceIterator->value);
            // Nothing is added to the template for such an instance. The later check then finds no
            // link for its alias and sets the error mark.
            if (!source || !IsNestedSourceInsideProject(VQStd::string_view(source->GetString(), source->GetStringLength()), targetPath))
            {
                return true;
            }
            // May add templates and links, which is why the target document and its instances are
            // fetched again below instead of reusing the reference from above.
            const TemplateId nestedId =
                LoadTemplateFromFile(VQ::IO::Path(VQStd::string(source->GetString(), source->GetStringLength()), '/'), progressedFilePathsSet);
            // The link needs the member inside the target document to rewrite it there.
            PrefabDomValueReference instances = PrefabDomUtils::GetInstancesValue(m_prefabSystemComponentInterface->FindTemplateDom(targetTemplateId));
            PrefabDom& dom = m_prefabSystemComponentInterface->FindTemplateDom(targetTemplateId);
            if (!instances)
            {
                dom.AddMember(rapidjson::StringRef(PrefabDomUtils::InstancesName), PrefabDomValue(rapidjson::kObjectType), dom.GetAllocator());
                instances = PrefabDomUtils::GetInstancesValue(dom);
            }
            // Borrows the text of the local alias, which is enough for lookups. The member that
            // gets stored is given its own copy of the name.
            const PrefabDomValue aliasKey(rapidjson::StringRef(alias.c_str(), static_cast<rapidjson::SizeType>(alias.size())));
            auto member = instances->get().FindMember(aliasKey);
            if (member == instances->get().MemberEnd())
            {
                instances->get().AddMember(
                    PrefabDomValue(alias.c_str(), static_cast<rapidjson::SizeType>(alias.size()), dom.GetAllocator()),
                    PrefabDomValue(instanceIterator->value, dom.GetAllocator()), dom.GetAllocator());
                // Adding can move the members, so the iterator for the link is taken afresh.
                member = instances->get().FindMember(aliasKey);
            }
            else
            {
                // An unlinked member keeps its place and takes the file's value.
                member->value.CopyFrom(instanceIterator->value, dom.GetAllocator());
            }
            // The chain of paths cannot catch every loop here, since an already loaded prefab is
            // returned before its nested ones are looked at. If the file of A now names B, and B
            // is loaded and nests A, only the walk along the links shows it. When the link is
            // refused, the member stays in the document unlinked.
            if (nestedId != InvalidTemplateId && !RefuseDependencyLoop(nestedId, targetTemplateId, source->GetString()))
            {
                m_prefabSystemComponentInterface->AddLink(nestedId, targetTemplateId, member, std::nullopt);
            }
            return true;
        }

        PrefabDomValueConstReference source = PrefabDomUtils::FindPrefabDomValue(*templateInstance, PrefabDomUtils::SourceName);
        if (!source || !source->get().IsString() || source->get().GetStringLength() == 0)
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::ReloadNestedInstance - Can't get '%s' string value in Instance value '%s' of Template's Prefab DOM from file '%s'.",
                PrefabDomUtils::SourceName, alias.c_str(), targetPath.c_str());
            return false;
        }
        PrefabDomValueConstReference linkIdValue = PrefabDomUtils::FindPrefabDomValue(*templateInstance, PrefabDomUtils::LinkIdName);
        if (!linkIdValue || !linkIdValue->get().IsUint64())
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::ReloadNestedInstance - Can't get '%s' Uint64 value in Instance value '%s' of Template's Prefab DOM from file '%s'.",
                PrefabDomUtils::LinkIdName, alias.c_str(), targetPath.c_str());
            return false;
        }
        LinkReference link = m_prefabSystemComponentInterface->FindLink(linkIdValue->get().GetUint64());
        if (!link)
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::ReloadNestedInstance - Link cannot be found in Instance value '%s' of Template's Prefab DOM from file '%s'.",
                alias.c_str(), targetPath.c_str());
            return false;
        }
        PrefabDomValueConstReference fileSource = PrefabDomUtils::FindPrefabDomValue(instanceIterator->value, PrefabDomUtils::SourceName);
        // With the same source, or none in the file, the existing link keeps its source template
        // and only its document is replaced below.
        if (fileSource && fileSource->get().IsString() && source->get() != fileSource->get())
        {
            const VQStd::string fileSourceText(fileSource->get().GetString(), fileSource->get().GetStringLength());
            if (!IsNestedSourceInsideProject(fileSourceText, targetPath))
            {
                return false;
            }
            const TemplateId nestedId = LoadTemplateFromFile(VQ::IO::Path(fileSourceText, '/'), progressedFilePathsSet);
            // The same loop test as for a new link, made before the link is pointed elsewhere, so
            // a refused source leaves the old one in force.
            if (nestedId != InvalidTemplateId && RefuseDependencyLoop(nestedId, targetTemplateId, fileSourceText))
            {
                return false;
            }
            // Looked up again because the load above can add links, and the earlier reference
            // might not have lasted.
            link = m_prefabSystemComponentInterface->FindLink(linkIdValue->get().GetUint64());
            link->get().SetSourceTemplateId(nestedId);
        }
        // The file's value goes in before UpdateTarget, so the update of the target works from the
        // new patches and not from the old ones.
        link->get().SetLinkDom(instanceIterator->value);
        link->get().UpdateTarget();
        return true;
    }

    // An instance with no link id, or with an id whose link no longer exists, is not linked and
    // will be linked afresh. A link id of the wrong type counts as linked, which sends it down the
    // way that reports it.
    bool PrefabLoader::IsLinked(const PrefabDomValue& templateInstance) const
    {
        PrefabDomValueConstReference linkId = PrefabDomUtils::FindPrefabDomValue(templateInstance, PrefabDomUtils::LinkIdName);
        if (linkId && !linkId->get().IsUint64())
        {
            // Not a link id at all: reported as such by the caller.
            return true;
        }
        return linkId && m_prefabSystemComponentInterface->FindLink(linkId->get().GetUint64()).has_value();
    }

    bool PrefabLoader::IsNestedSourceInsideProject(VQStd::string_view sourceText, const VQStd::string& targetPath)
    {
        // A prefab file names the files it nests; one that climbs out of the project, or names an absolute
        // path elsewhere, would have the editor read any file of the machine as a prefab.
        const VQ::IO::Path relative = GenerateRelativePath(VQ::IO::Path(VQStd::string(sourceText), '/')).NormalizedCopy();
        // Looks at the first segment after normalising. "sub/../a.prefab" becomes "a.prefab" and
        // passes; "../other/a.prefab" still starts with ".." and is refused. For a project at
        // /work/game, an absolute /data/a.prefab found by no other root becomes
        // "../../data/a.prefab" and is refused too.
        const bool inside = !relative.empty() && relative.IsRelative() && relative.begin() != relative.end() &&
            (*relative.begin()).Native() != "..";
        if (!inside)
        {
            VQ_Error("Prefab", false, "PrefabLoader::LoadNestedInstance - Nested Prefab file '%.*s' of Prefab file '%s' lies outside the project and is not loaded.",
                static_cast<int>(sourceText.size()), sourceText.data(), targetPath.c_str());
        }
        return inside;
    }

    // Follows links from a template to the sources it nests, depth first with an explicit stack,
    // so a deep hierarchy does not use up the call stack. A template counts as nesting itself,
    // which makes a direct self-reference a loop as well.
    bool PrefabLoader::TemplateNests(TemplateId outerTemplateId, TemplateId innerTemplateId) const
    {
        // Visited once each: a prefab nested many times over is walked once.
        VQStd::vector<TemplateId> pending{ outerTemplateId };
        // The starting template is entered at once, so a path leading back to it does not queue it
        // a second time and the walk ends even where links form a circle.
        VQStd::unordered_set<TemplateId> visited{ outerTemplateId };
        while (!pending.empty())
        {
            const TemplateId current = pending.back();
            pending.pop_back();
            if (current == innerTemplateId)
            {
                return true;
            }
            TemplateReference found = m_prefabSystemComponentInterface->FindTemplate(current);
            // An id without a template has no links to follow; the search goes on with what is
            // still pending.
            if (!found)
            {
                continue;
            }
            for (LinkId linkId : found->get().GetLinks())
            {
                LinkReference link = m_prefabSystemComponentInterface->FindLink(linkId);
                // The insert succeeds only for a template not seen before, which both filters
                // repeats and marks the template as queued.
                if (link && visited.insert(link->get().GetSourceTemplateId()).second)
                {
                    pending.push_back(link->get().GetSourceTemplateId());
                }
            }
        }
        return false;
    }

    // The new link would place the nested template inside the target. If the nested one already
    // reaches the target through its own links, that link would close the circle, so the search
    // starts from the nested side. True means refused and reported.
    bool PrefabLoader::RefuseDependencyLoop(TemplateId nestedTemplateId, TemplateId targetTemplateId, VQStd::string_view nestedPath) const
    {
        // A template nested in itself would be rebuilt from itself for ever on every propagation.
        if (!TemplateNests(nestedTemplateId, targetTemplateId))
        {
            return false;
        }
        VQ_Error("Prefab", false,
            "PrefabLoader::LoadTemplateFromString - Prefab file '%.*s' has been detected to directly or indirectly depend on itself."
            "Terminating any further loading of this branch of its prefab hierarchy.",
            static_cast<int>(nestedPath.size()), nestedPath.data());
        return true;
    }

    // Reads the document into an Instance and stores it back, so that what remains is what an
    // Instance can hold, removed components having been reported on the way. A document that
    // cannot be read is left as it was.
    bool PrefabLoader::SanitizeLoadedTemplate(PrefabDomReference prefabDom)
    {
        if (!prefabDom)
        {
            return false;
        }
        PrefabDom& dom = prefabDom->get();
        Instance instance;
        if (!PrefabDomUtils::LoadInstanceFromPrefabDom(instance, dom, PrefabDomUtils::LoadFlags::ReportRemovedComponents))
        {
            return false;
        }
        PrefabDom emptyDom;
        // After the swap `dom` is empty and ready to be stored into, while `emptyDom`, despite its
        // name, holds the old content. That content must live on until the instance order has been
        // taken from it.
        dom.Swap(emptyDom);
        if (!PrefabDomUtils::StoreInstanceInPrefabDom(instance, dom))
        {
            return false;
        }
        FollowInstancesOrder(dom, emptyDom);
        // Removes the link id of the top level only. Those of the nested instances stay, as
        // reloading finds their links by them.
        dom.RemoveMember(PrefabDomUtils::LinkIdName);
        return true;
    }

    // The counterpart for saving: it also leaves out default values and link ids, which belong to
    // the running session and have no place in a file. The result goes into a separate document
    // first, so a failure at either step leaves the input unchanged.
    bool PrefabLoader::SanitizeSavingTemplate(PrefabDomReference prefabDom)
    {
        if (!prefabDom)
        {
            return false;
        }
        PrefabDom& dom = prefabDom->get();
        Instance instance;
        if (!PrefabDomUtils::LoadInstanceFromPrefabDom(instance, dom))
        {
            return false;
        }
        // Shares the allocator of `dom`, so the two documents use the same memory pool and
        // `stored` must not outlive `dom`.
        PrefabDom stored(&dom.GetAllocator());
        if (!PrefabDomUtils::StoreInstanceInPrefabDom(
                instance, stored, PrefabDomUtils::StoreFlags::OmitDefaults | PrefabDomUtils::StoreFlags::OmitLinkIds))
        {
            return false;
        }
        // The order is taken from `dom` while it still has its old content; after the copy below
        // it would be lost.
        FollowInstancesOrder(stored, dom);
        dom.CopyFrom(stored, dom.GetAllocator());
        return true;
    }

    // Works on a copy in `output`, so the template stays expanded whether or not this succeeds.
    // After a failure `output` may be partly collapsed and is not to be written;
    // StoreTemplateIntoFileFormat then drops it.
    bool PrefabLoader::CopyTemplateIntoPrefabFileFormat(TemplateReference templateRef, PrefabDom& output)
    {
        VQ_Assert(templateRef.has_value(), "CopyTemplateIntoPrefabFileFormat called on empty template reference.");
        if (!templateRef || !m_prefabSystemComponentInterface)
        {
            return false;
        }
        const Template& prefabTemplate = templateRef->get();
        const char* sourcePath = prefabTemplate.GetFilePath().c_str();
        output.CopyFrom(prefabTemplate.GetPrefabDom(), output.GetAllocator());
        // A copy that cannot be read back keeps what it had; saving then writes it as it is.
        SanitizeSavingTemplate(output);

        // The links are taken from the template, not from the copy, whose link ids may just have
        // been left out. Each one says where its instance sits, and that place in the copy is
        // overwritten.
        for (LinkId linkId : prefabTemplate.GetLinks())
        {
            LinkReference link = m_prefabSystemComponentInterface->FindLink(linkId);
            if (!link)
            {
                VQ_Error("Prefab", false,
                    "Link with id %llu could not be found while attempting to store Prefab Template with source path %s in Prefab File format. "
                    "Unable to proceed.",
                    IdForPrint(linkId), sourcePath);
                return false;
            }
            if (!link->get().IsValid())
            {
                VQ_Error("Prefab", false,
                    "Link with id %llu and is invalid during attempt to store Prefab Template with source path %s in Prefab File format. Unable "
                    "to Proceed.",
                    IdForPrint(linkId), sourcePath);
                return false;
            }
            PrefabDomValue* instance = link->get().GetInstancePath().Get(output);
            // The link and the document disagree about what is nested. Writing the file anyway
            // would lose the instance or store it expanded, so the save is given up.
            if (!instance)
            {
                VQ_Error("Prefab", false,
                    "Template::CopyTemplateIntoPrefabFileFormat: Unable to recover nested instance Dom value from link with id %llu while "
                    "attempting to store a collapsed version of a Prefab Template with source path %s. Unable to proceed.",
                    IdForPrint(linkId), sourcePath);
                return false;
            }
            // Built with the allocator of `output`, because the move below passes its memory on to
            // that document.
            PrefabDomValue linkDom;
            link->get().GetLinkDom(linkDom, output.GetAllocator());
            *instance = std::move(linkDom);
        }
        // The template's own path is not part of its file; it is worked out from the file's
        // location on the next load.
        rapidjson::Pointer("/Source").Erase(output);
        return true;
    }

    // The common first half of the three save methods. An empty result means that the cause has
    // been reported and nothing has been written, so callers simply return false.
    std::optional<std::pair<PrefabDom, VQ::IO::Path>> PrefabLoader::StoreTemplateIntoFileFormat(TemplateId templateId)
    {
        // Covers a loader that was not registered as well as an unknown id: both end in the same
        // warning.
        TemplateReference prefabTemplate = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindTemplate(templateId) : std::nullopt;
        if (!prefabTemplate)
        {
            VQ_Warning("Prefab", false,
                "PrefabLoader::SaveTemplate - Unable to save prefab template with id: '%llu'. Template with that id could not be found",
                IdForPrint(templateId));
            return std::nullopt;
        }
        if (!prefabTemplate->get().IsValid())
        {
            VQ_Warning("Prefab", false, "PrefabLoader::SaveTemplate - Unable to save Prefab Template with id: %llu. Template with that id is invalid",
                IdForPrint(templateId));
            return std::nullopt;
        }
        PrefabDom output;
        if (!CopyTemplateIntoPrefabFileFormat(prefabTemplate, output))
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::SaveTemplate - Unable to store a collapsed version of prefab Template while attempting to save to %s.Save cannot "
                "continue",
                prefabTemplate->get().GetFilePath().c_str());
            return std::nullopt;
        }
        // The path is the template's relative one. Each caller turns it into a location, compares
        // it with one, or uses it in messages.
        return std::make_pair(std::move(output), prefabTemplate->get().GetFilePath());
    }

    bool PrefabLoader::SaveTemplate(TemplateId templateId)
    {
        auto stored = StoreTemplateIntoFileFormat(templateId);
        if (!stored)
        {
            return false;
        }
        const VQ::IO::Path fullPath = GetFullPath(stored->second);
        VQ::JsonSerializationUtils::WriteOutcome written = VQ::JsonSerializationUtils::WriteJsonFile(stored->first, fullPath.Native());
        if (!written)
        {
            VQ_Error("Prefab", false, "PrefabLoader::SaveTemplate - Failed to save template '%s'.Error: %s", stored->second.c_str(),
                written.GetError().c_str());
            return false;
        }
        // Cleared only after the write has succeeded. Done earlier, a failed write would leave
        // unsaved changes in a template that claims to have none.
        m_prefabSystemComponentInterface->SetTemplateDirtyFlag(templateId, false);
        return true;
    }

    bool PrefabLoader::SaveTemplateToFile(TemplateId templateId, VQ::IO::PathView absolutePath)
    {
        // A relative location would be written below whatever folder the process runs in, while the template's own
        // file stays as it was and the save reads as done: its changes would be lost on the next load.
        if (!absolutePath.IsAbsolute())
        {
            VQ_Assert(false, "SaveTemplateToFile requires an absolute path for saving the initial prefab file.");
            return false;
        }
        auto stored = StoreTemplateIntoFileFormat(templateId);
        if (!stored)
        {
            return false;
        }
        const VQ::IO::Path relativePath = GenerateRelativePath(absolutePath);
        // The location has to stand for the template's own path. A template registered as
        // "Prefabs/a.prefab" is not written to a place that resolves to "Prefabs/b.prefab", since
        // the next load from there would register it under another name.
        if (relativePath != stored->second)
        {
            VQ_Error("Prefab", false,
                "PrefabLoader::SaveTemplateToFile - Failed to save template '%s' to location '%.*s'.Error: Relative path '%.*s' for location didn't "
                "match template name.",
                stored->second.c_str(), Length(absolutePath), absolutePath.Native().data(), Length(relativePath), relativePath.c_str());
            return false;
        }
        VQ::JsonSerializationUtils::WriteOutcome written = VQ::JsonSerializationUtils::WriteJsonFile(stored->first, absolutePath.Native());
        if (!written)
        {
            VQ_Error("Prefab", false, "PrefabLoader::SaveTemplateToFile - Failed to save template '%s' to location '%.*s'.Error: %s",
                stored->second.c_str(), Length(absolutePath), absolutePath.Native().data(), written.GetError().c_str());
            return false;
        }
        m_prefabSystemComponentInterface->SetTemplateDirtyFlag(templateId, false);
        return true;
    }

    // Leaves the dirty flag alone: the text is only handed to the caller, and the template's file
    // still lacks the changes.
    bool PrefabLoader::SaveTemplateToString(TemplateId templateId, VQStd::string& output)
    {
        auto stored = StoreTemplateIntoFileFormat(templateId);
        if (!stored)
        {
            return false;
        }
        VQ::JsonSerializationUtils::WriteOutcome written = VQ::JsonSerializationUtils::WriteJsonString(stored->first, output);
        if (!written)
        {
            VQ_Error("Prefab", false, "PrefabLoader::SaveTemplateToString - Failed to serialize template '%s' into a string.Error: %s",
                stored->second.c_str(), written.GetError().c_str());
            return false;
        }
        return true;
    }

    // Tries the sources in a fixed order and takes the first that fits: an absolute path as given,
    // the asset system's source folders, an existing file in the cache, and last the project
    // folder. The last step does not check that the file exists, so a wrong path shows up as a
    // read error at the caller.
    VQ::IO::Path PrefabLoader::GetFullPath(VQ::IO::PathView path)
    {
        VQ::IO::Path pathWithOsSeparator(path);
        pathWithOsSeparator.MakePreferred();
        // The host's separators are used for this test only; the path returned is the one that
        // came in.
        if (pathWithOsSeparator.IsAbsolute())
        {
            return VQ::IO::Path(path);
        }

        bool found = false;
        VQ::Data::AssetInfo assetInfo;
        VQStd::string watchFolder;
        const VQStd::string pathText(path.Native());
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, pathText.c_str(), assetInfo, watchFolder);
        // The asset may lie in one of several watched folders, so the folder that comes with the
        // answer is used and not the project root.
        if (found)
        {
            VQ::IO::Path fullPath(watchFolder, '/');
            fullPath /= assetInfo.m_relativePath;
            return fullPath;
        }

        VQ::IO::Path cachePath = CacheRoot();
        if (!cachePath.empty())
        {
            VQStd::string lowerCase(pathText);
            // The cache is searched by the lower-case form of the path. The other steps keep the
            // spelling as given, which matters on file systems that tell upper from lower case.
            const std::locale locale;
            for (char& ch : lowerCase)
            {
                ch = std::tolower(ch, locale);
            }
            cachePath /= lowerCase;
            // The existence test keeps a missing cache file from hiding the project fallback, and
            // a cache root that is not absolute is not used.
            if (cachePath.IsAbsolute() && VQ::IO::SystemFile::Exists(cachePath.c_str()))
            {
                return cachePath;
            }
        }

        // Reported only while the asset processor is ready, when an answer could have been
        // expected. Without it, as in a tool running alone, the fallback is taken silently.
        if (IsAssetProcessorReady())
        {
            VQ_Error("Prefab", false, "Full source path for '%.*s' could not be determined. Using fallback logic.", Length(path), path.Native().data());
        }
        VQ::IO::Path fallback = m_projectPathWithOsSeparator;
        fallback /= pathWithOsSeparator;
        return fallback;
    }

    // The way back from GetFullPath, and the source of the names templates are registered under.
    // The asset system is asked first, then the cache root and the project root are tried for
    // absolute paths.
    VQ::IO::Path PrefabLoader::GenerateRelativePath(VQ::IO::PathView path)
    {
        bool found = false;
        VQStd::string relativePath;
        VQStd::string rootFolder;
        const VQStd::string pathText(path.Native());
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GenerateRelativeSourcePath, pathText, relativePath, rootFolder);
        // An answer with an empty path is passed over, as it could not name a template.
        if (found && !relativePath.empty())
        {
            return VQ::IO::Path(relativePath, '/');
        }

        const VQ::IO::Path slashPath(SlashText(pathText), '/');
        if (slashPath.IsAbsolute())
        {
            const VQ::IO::Path cacheRoot = CacheRoot();
            if (!cacheRoot.empty())
            {
                VQ::IO::Path relativeToCache = slashPath.LexicallyRelative(cacheRoot);
                // A result that starts with ".." lies outside the cache. With the cache at
                // /p/cache, "/p/cache/a.prefab" gives "a.prefab" and is returned, while
                // "/p/a.prefab" gives "../a.prefab" and goes on to the project root.
                if (!relativeToCache.empty() && relativeToCache.Native().rfind("..", 0) != 0)
                {
                    return relativeToCache;
                }
            }
        }

        if (IsAssetProcessorReady())
        {
            VQ_Error("Prefab", false, "Relative source path for '%.*s' could not be determined. Using project path as relative root.", Length(path),
                path.Native().data());
        }
        if (slashPath.IsAbsolute())
        {
            // Purely a comparison of path text. A file outside the project comes back with leading
            // ".." segments, which IsNestedSourceInsideProject relies on to refuse it.
            return slashPath.LexicallyRelative(m_projectPathWithSlashSeparator);
        }
        return VQ::IO::Path(pathText, '/');
    }

    SaveAllPrefabsPreference PrefabLoader::GetSaveAllPrefabsPreference() const
    {
        // The value returned when there is no registry: asking is the choice that neither saves
        // nor drops anything unasked.
        SaveAllPrefabsPreference preference = SaveAllPrefabsPreference::AskEveryTime;
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            registry->GetObject(preference, SaveAllPrefabsPreferenceKey);
        }
        return preference;
    }

    void PrefabLoader::SetSaveAllPrefabsPreference(SaveAllPrefabsPreference preference)
    {
        // Without a registry the choice is not kept anywhere, and the getter goes on answering
        // with its default.
        if (auto* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get())
        {
            registry->SetObject(SaveAllPrefabsPreferenceKey, preference);
        }
    }
} // namespace VqToolsFramework::Prefab
