/*
 * A link ties a nested instance inside a target template to the source template it is built from,
 * and holds the override patches laid over that source. Patches arrive as a JSON array and are
 * stored in a prefix tree keyed by their path, with an index that remembers their order. Saving
 * and updating flatten the tree back into an ordered array. UpdateTarget then copies the source
 * DOM over the nested instance in the target DOM, applies that array and stamps the link's id on
 * the result. Both template ids and the instance name must be set before the target can be
 * reached.
 */
#include <VqToolsFramework/Prefab/Link/Link.h>

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <cstring>
#include <map>
#include <utility>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        constexpr const char* MissingSystemMessage =
            "Prefab System Component Interface could not be found. It is a requirement for the Link class. Check that it is being correctly "
            "initialized.";

    } // namespace

    // Delegates, so even a link without an id looks up the prefab system and asserts when there is
    // none.
    Link::Link()
        : Link(InvalidLinkId)
    {
    }

    // The interface is looked up once and cached, so the prefab system has to be registered before
    // links are created.
    Link::Link(LinkId linkId)
        : m_id(linkId)
    {
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface != nullptr, "%s", MissingSystemMessage);
    }

    Link::Link(Link&& other) noexcept
        : m_linkPatchesTree(std::move(other.m_linkPatchesTree))
        , m_targetTemplateId(other.m_targetTemplateId)
        , m_sourceTemplateId(other.m_sourceTemplateId)
        , m_instanceName(std::move(other.m_instanceName))
        , m_id(other.m_id)
        , m_nextPatchIndex(other.m_nextPatchIndex)
        , m_prefabSystemComponentInterface(other.m_prefabSystemComponentInterface)
    {
        // A null pointer marks the moved-from link as unusable: FindLinkedInstanceDom, GetLinkDom
        // and AddLinkIdToInstanceDom test for it before they reach for templates.
        other.m_prefabSystemComponentInterface = nullptr;
    }

    Link& Link::operator=(Link&& other) noexcept
    {
        // Without this test, self-assignment would null the link's own system pointer below.
        if (this != &other)
        {
            m_id = other.m_id;
            m_sourceTemplateId = other.m_sourceTemplateId;
            m_targetTemplateId = other.m_targetTemplateId;
            m_instanceName = std::move(other.m_instanceName);
            m_prefabSystemComponentInterface = other.m_prefabSystemComponentInterface;
            VQ_Assert(m_prefabSystemComponentInterface != nullptr, "%s", MissingSystemMessage);
            other.m_prefabSystemComponentInterface = nullptr;
            m_linkPatchesTree = std::move(other.m_linkPatchesTree);
            // The counter travels with the tree, so patches added later are numbered after those
            // just taken over.
            m_nextPatchIndex = other.m_nextPatchIndex;
        }
        return *this;
    }

    // Tells only that the ids and the name are filled in. Whether the templates still exist is
    // checked separately, in FindLinkedInstanceDom for the target and in UpdateTarget for the
    // source.
    bool Link::IsValid() const
    {
        return m_sourceTemplateId != InvalidTemplateId && m_targetTemplateId != InvalidTemplateId && !m_instanceName.empty();
    }

    void Link::SetLinkDom(const PrefabDomValue& linkDom)
    {
        // Cleared before the lookup, so a link DOM without a patches member leaves the link with
        // no overrides rather than the previous ones.
        m_linkPatchesTree.Clear();
        if (PrefabDomValueConstReference patches = PrefabDomUtils::FindPrefabDomValue(linkDom, PrefabDomUtils::PatchesName))
        {
            RebuildLinkPatchesTree(patches->get());
        }
    }

    void Link::SetLinkPatches(const PrefabDom& patches)
    {
        RebuildLinkPatchesTree(patches);
    }

    void Link::RebuildLinkPatchesTree(const PrefabDomValue& patches)
    {
        m_linkPatchesTree.Clear();
        // Numbering restarts with the emptied tree: three accepted patches get 0, 1 and 2, and the
        // next AddOverrides continues at 3.
        m_nextPatchIndex = 0;
        AddLinkPatchesToTree(patches);
    }

    // Keeps the existing tree and counter, so the added patches get higher indexes than those
    // numbered since the last rebuild and are applied after them.
    void Link::AddOverrides(const PrefabDomValue& patches)
    {
        AddLinkPatchesToTree(patches);
    }

    void Link::AddLinkPatchesToTree(const PrefabDomValue& patches)
    {
        // A value that is not an array adds nothing; after a rebuild this leaves the tree empty.
        if (!patches.IsArray())
        {
            return;
        }
        for (const PrefabDomValue& patchEntry : patches.GetArray())
        {
            if (!patchEntry.IsObject())
            {
                continue;
            }
            PrefabDom patch;
            // A deep copy into the patch's own allocator lets the tree outlive the DOM the patches
            // came from.
            patch.CopyFrom(patchEntry, patch.GetAllocator());
            auto pathMember = patch.FindMember("path");
            if (pathMember == patch.MemberEnd())
            {
                continue;
            }
            if (!pathMember->value.IsString())
            {
                VQ_Assert(false, "Patch path is not a string.");
                continue;
            }
            // The path is parsed before the patch is moved into the tree, because the view points
            // at text held by that patch.
            const VQ::Dom::Path path(VQStd::string_view(pathMember->value.GetString(), pathMember->value.GetStringLength()));
            // The index advances only for accepted entries: of three entries where the second has
            // no path, the first gets 0 and the third gets 1.
            m_linkPatchesTree.SetValue(path, PrefabOverrideMetadata(std::move(patch), m_nextPatchIndex++));
        }
    }

    void Link::GetLinkDom(PrefabDomValue& linkDom, PrefabDomAllocator& allocator) const
    {
        // Made an object first, so a caller whose source template is missing receives an empty
        // object rather than leftover content.
        linkDom.SetObject();
        TemplateReference sourceTemplate =
            m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindTemplate(m_sourceTemplateId) : std::nullopt;
        if (!sourceTemplate)
        {
            VQ_Assert(false, "Failed to fetch source template from link");
            return;
        }
        const VQ::IO::Path& sourcePath = sourceTemplate->get().GetFilePath();
        // The key is a constant that rapidjson may merely point to, while the path text is copied
        // into the allocator, so the result does not depend on the template staying alive.
        linkDom.AddMember(rapidjson::StringRef(PrefabDomUtils::SourceName),
            PrefabDomValue(sourcePath.c_str(), static_cast<rapidjson::SizeType>(sourcePath.Native().size()), allocator), allocator);
        PrefabDomValue patches;
        GetLinkPatches(patches, allocator);
        // The member is omitted when there are no patches; UpdateTarget relies on its absence to
        // choose a plain copy of the source.
        if (!patches.Empty())
        {
            linkDom.AddMember(rapidjson::StringRef(PrefabDomUtils::PatchesName), patches, allocator);
        }
    }

    // Tree order follows paths, but JSON patches depend on sequence, so the patches are sorted
    // back by index. Indexes 2, 0, 1 met during the walk come out as 0, 1, 2. A multimap keeps
    // equal keys in insertion order.
    void Link::GetLinkPatches(PrefabDomValue& patches, PrefabDomAllocator& allocator) const
    {
        patches.SetArray();
        // Equal indexes are kept, in tree order: overrides put back after a rebuild keep their old
        // indexes, which the rebuild has given out again.
        std::multimap<std::uint32_t, const PrefabDom*> ordered;
        m_linkPatchesTree.VisitPath(
            VQ::Dom::Path(),
            [&ordered](const VQ::Dom::Path&, const PrefabOverrideMetadata& metadata)
            {
                ordered.emplace(metadata.m_patchIndex, &metadata.m_patch);
                return true;
            },
            // The root holds a patch of the whole instance (its "path" is empty): left out, it would be dropped
            // from the file at the next save and never applied.
            VQ::Dom::PrefixTreeTraversalFlags::None);
        for (const auto& entry : ordered)
        {
            // Copied with the caller's allocator, as the map only points at patches still owned by
            // the tree.
            patches.PushBack(PrefabDomValue(*entry.second, allocator), allocator);
        }
    }

    bool Link::AreOverridesPresent(const VQ::Dom::Path& path, VQ::Dom::PrefixTreeTraversalFlags flags) const
    {
        bool found = false;
        m_linkPatchesTree.VisitPath(
            path,
            [&found](const VQ::Dom::Path&, const PrefabOverrideMetadata&)
            {
                found = true;
                // One hit settles the answer, so the walk stops here, whereas GetLinkPatches
                // returns true to go on.
                return false;
            },
            flags);
        return found;
    }

    PrefabDomValueConstReference Link::GetOverridePatchAtExactPath(const VQ::Dom::Path& path) const
    {
        const PrefabOverrideMetadata* metadata = m_linkPatchesTree.ValueAtPath(path);
        if (!metadata)
        {
            return std::nullopt;
        }
        // This refers to the patch inside the tree, so it must not be kept across a call that
        // changes the overrides.
        return metadata->m_patch;
    }

    // The detached tree keeps each patch's index, so handing it to the AddOverrides overload that
    // takes a path puts the patches back in their old order. The counter is not wound back.
    Link::OverrideTree Link::RemoveOverrides(const VQ::Dom::Path& path)
    {
        // The tree never gives up its own root: taken at the empty path, every override of the link comes out,
        // or a revert of the whole instance would find none although the link reports them there.
        if (path.Size() == 0)
        {
            return std::exchange(m_linkPatchesTree, OverrideTree());
        }
        return m_linkPatchesTree.DetachSubTree(path);
    }

    void Link::AddOverrides(const VQ::Dom::Path& path, OverrideTree&& subTree)
    {
        m_linkPatchesTree.OverwritePath(path, std::move(subTree));
    }

    // Append takes each name as one unescaped token, so an instance named "a/b" stays a single
    // step instead of being split at the slash.
    rapidjson::Pointer Link::GetInstancePath() const
    {
        return rapidjson::Pointer()
            .Append(PrefabDomUtils::InstancesName, static_cast<rapidjson::SizeType>(std::strlen(PrefabDomUtils::InstancesName)))
            .Append(m_instanceName.c_str(), static_cast<rapidjson::SizeType>(m_instanceName.size()));
    }

    PrefabDomValue* Link::FindLinkedInstanceDom()
    {
        // The target template is confirmed first because FindTemplateDom returns a reference and
        // so cannot report a missing template as null.
        if (!IsValid() || !m_prefabSystemComponentInterface || !m_prefabSystemComponentInterface->FindTemplate(m_targetTemplateId))
        {
            VQ_Assert(false, "Link::GetLinkedInstanceDom - Trying to get DOM of an invalid link.");
            return nullptr;
        }
        PrefabDom& targetDom = m_prefabSystemComponentInterface->FindTemplateDom(m_targetTemplateId);
        PrefabDomValue* instance = GetInstancePath().Get(targetDom);
        VQ_Assert(instance != nullptr, "Link::GetLinkedInstanceDom - Invalid value for instance pointed by the link in template with id '%llu'.",
            IdForPrint(m_targetTemplateId));
        return instance;
    }

    PrefabDomValue& Link::GetLinkedInstanceDom()
    {
        if (PrefabDomValue* instance = FindLinkedInstanceDom())
        {
            return *instance;
        }
        // Reset on every failed lookup, so anything a caller wrote into the placeholder earlier
        // does not show up in the next result.
        m_missingInstance.SetNull();
        return m_missingInstance;
    }

    bool Link::UpdateTarget()
    {
        PrefabDomValue* linkedInstance = FindLinkedInstanceDom();
        if (!linkedInstance)
        {
            return false;
        }
        // Rebuilt from a source that is gone, the nested instance would be replaced by nothing and its
        // entities lost while the update reported success.
        if (!m_prefabSystemComponentInterface->FindTemplate(m_sourceTemplateId))
        {
            VQ_Error("Prefab", false, "Link::UpdateTarget - Source Template '%llu' of the link could not be found.", IdForPrint(m_sourceTemplateId));
            return false;
        }
        PrefabDom& targetDom = m_prefabSystemComponentInterface->FindTemplateDom(m_targetTemplateId);
        const PrefabDom& sourceDom = m_prefabSystemComponentInterface->FindTemplateDom(m_sourceTemplateId);
        // The nested instance is part of the target DOM, so whatever is written into it must come
        // from that document's allocator; memory from the temporary linkDom would be gone on
        // return.
        PrefabDomAllocator& allocator = targetDom.GetAllocator();

        PrefabDom linkDom;
        GetLinkDom(linkDom, linkDom.GetAllocator());
        if (PrefabDomValueConstReference patches = PrefabDomUtils::FindPrefabDomValue(linkDom, PrefabDomUtils::PatchesName))
        {
            // Starting again from the unpatched source makes removed overrides disappear and keeps
            // patches from being applied on top of their own earlier result.
            linkedInstance->CopyFrom(sourceDom, allocator);
            const VQ::JsonSerializationResult::ResultCode result = PrefabDomUtils::ApplyPatches(*linkedInstance, allocator, patches->get());

            PrefabDomValueConstReference sourceName = PrefabDomUtils::FindPrefabDomValue(sourceDom, PrefabDomUtils::SourceName);
            PrefabDomValueConstReference targetName = PrefabDomUtils::FindPrefabDomValue(targetDom, PrefabDomUtils::SourceName);
            // The names serve only the warning below; a missing one asserts but does not stop the
            // update, and the warning then prints an empty string.
            const bool namesValid = sourceName && sourceName->get().IsString() && targetName && targetName->get().IsString();
            VQ_Assert(sourceName && sourceName->get().IsString(), "A valid source template name couldn't be found");
            VQ_Assert(targetName && targetName->get().IsString(), "A valid target template name couldn't be found");

            if (result.GetProcessing() != VQ::JsonSerializationResult::Processing::Completed)
            {
                VQ_Error("Prefab", false, "Link::UpdateTarget - ApplyPatches failed for Prefab DOM from source Template '%llu' and target Template '%llu'.",
                    IdForPrint(m_sourceTemplateId), IdForPrint(m_targetTemplateId));
                return false;
            }
            const VQ::JsonSerializationResult::Outcomes outcome = result.GetOutcome();
            // Skipped patches are not a failure: the ones that did apply are kept, and the update
            // still ends with true.
            if (outcome == VQ::JsonSerializationResult::Outcomes::Skipped || outcome == VQ::JsonSerializationResult::Outcomes::PartialSkip)
            {
                VQ_Warning("Prefab", false,
                    "Link::UpdateTarget - Some of the patches couldn't be applied on the source template '%s' present under the  target Template '%s'.",
                    namesValid ? sourceName->get().GetString() : "", namesValid ? targetName->get().GetString() : "");
            }
        }
        else if (VQ::JsonSerialization::Compare(*linkedInstance, sourceDom) != JsonSerializerCompareResult::Equal)
        {
            linkedInstance->CopyFrom(sourceDom, allocator);
        }
        // Comes last because CopyFrom replaces the whole instance value, including a link id
        // written by an earlier update.
        AddLinkIdToInstanceDom(*linkedInstance, allocator);
        return true;
    }

    void Link::AddLinkIdToInstanceDom(PrefabDomValue& instanceDomValue, PrefabDomAllocator& allocator)
    {
        if (!instanceDomValue.IsObject())
        {
            VQ_Assert(false, "Link Id '%llu' cannot be added because the DOM of the instance is not an object.", IdForPrint(m_id));
            return;
        }
        auto linkIdMember = instanceDomValue.FindMember(PrefabDomUtils::LinkIdName);
        // An existing id is overwritten in place, since rapidjson's AddMember does not look for
        // duplicates and would leave two members with the same name.
        if (linkIdMember != instanceDomValue.MemberEnd())
        {
            linkIdMember->value.SetUint64(m_id);
        }
        else
        {
            instanceDomValue.AddMember(rapidjson::StringRef(PrefabDomUtils::LinkIdName), PrefabDomValue(static_cast<std::uint64_t>(m_id)), allocator);
        }
    }

    // For callers without an allocator at hand: it uses the target template's, so the value passed
    // in must belong to that template's DOM.
    void Link::AddLinkIdToInstanceDom(PrefabDomValue& instanceDomValue)
    {
        if (!m_prefabSystemComponentInterface)
        {
            VQ_Assert(false, "%s", MissingSystemMessage);
            return;
        }
        AddLinkIdToInstanceDom(instanceDomValue, m_prefabSystemComponentInterface->FindTemplateDom(m_targetTemplateId).GetAllocator());
    }
} // namespace VqToolsFramework::Prefab
