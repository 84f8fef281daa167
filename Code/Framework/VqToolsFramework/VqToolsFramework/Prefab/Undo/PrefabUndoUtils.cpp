/*
 * Builds JSON Patch entries for the undo records and makes the matching edits in prefab documents.
 * The append functions add to the end of the caller's array and use its allocator, so the order of
 * calls is the order in which the patches apply. The update and remove functions change one value
 * in place. The last two carry a finished link edit on to its target template and work out where a
 * value can be added when part of its path is missing.
 */
#include <VqToolsFramework/Prefab/Undo/PrefabUndoUtils.h>

#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>

namespace VqToolsFramework::Prefab::PrefabUndoUtils
{
    namespace
    {
        // Copies the text into the allocator, so the entry does not depend on the caller's string.
        PrefabDomValue CopiedString(const VQStd::string& text, PrefabDomAllocator& allocator)
        {
            return PrefabDomValue(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
        }
    } // namespace

    void AppendAddEntityPatch(PrefabDom& patches, const PrefabDomValue& entityDom, const VQStd::string& entityAliasPath)
    {
        VQ_Assert(patches.IsArray(), "AppendAddEntityPatch - Provided patches should be an array object DOM value.");
        AppendUpdateValuePatch(patches, entityDom, entityAliasPath, PatchType::Add);
    }

    // In JSON Patch an add on an existing object member replaces it, while a replace needs the
    // target to exist. The value is deep-copied, so domValue may change or go away afterwards.
    void AppendUpdateValuePatch(PrefabDom& patches, const PrefabDomValue& domValue, const VQStd::string& path, PatchType patchType)
    {
        VQ_Assert(patches.IsArray(), "AppendUpdateValuePatch - Provided patches should be an array object DOM value.");
        if (!patches.IsArray())
        {
            return;
        }
        PrefabDomAllocator& allocator = patches.GetAllocator();
        PrefabDomValue entry(rapidjson::kObjectType);
        switch (patchType)
        {
        case PatchType::Add:
            entry.AddMember("op", "add", allocator);
            break;
        case PatchType::Edit:
            entry.AddMember("op", "replace", allocator);
            break;
        default:
            VQ_Assert(false, "AppendUpdateValuePatch - Unsupported operation type.");
            break;
        }
        entry.AddMember("path", CopiedString(path, allocator), allocator);
        entry.AddMember("value", VQ::JsonDeepCopy(domValue, allocator), allocator);
        patches.PushBack(std::move(entry), allocator);
    }

    void AppendRemovePatch(PrefabDom& patches, const VQStd::string& path)
    {
        VQ_Assert(patches.IsArray(), "AppendRemovePatch - Provided patches should be an array object DOM value.");
        if (!patches.IsArray())
        {
            return;
        }
        PrefabDomAllocator& allocator = patches.GetAllocator();
        PrefabDomValue entry(rapidjson::kObjectType);
        entry.AddMember("op", "remove", allocator);
        entry.AddMember("path", CopiedString(path, allocator), allocator);
        patches.PushBack(std::move(entry), allocator);
    }

    // The comparison yields paths relative to the compared value, so the value's own location is
    // put in front: a change at /Name with /Entities/Entity_1 to prepend becomes
    // /Entities/Entity_1/Name.
    void GenerateAndAppendPatch(PrefabDom& patches, const PrefabDomValue& initialState, const PrefabDomValue& endState,
        const VQStd::string& pathToPrepend)
    {
        VQ_Assert(patches.IsArray(), "GenerateAndAppendPatch - Provided patches should be an array object DOM value.");
        auto* instanceToTemplate = VQ::Interface<InstanceToTemplateInterface>::Get();
        VQ_Assert(instanceToTemplate, "GenerateAndAppendPatch - Could not get InstanceToTemplateInterface.");
        if (!patches.IsArray() || !instanceToTemplate)
        {
            return;
        }
        // Sharing the allocator of patches lets the entries be moved over below without a copy.
        PrefabDom generated(&patches.GetAllocator());
        instanceToTemplate->GeneratePatch(generated, initialState, endState);
        instanceToTemplate->PrependPathToPatchPaths(generated, pathToPrepend);
        if (!generated.IsArray())
        {
            return;
        }
        for (PrefabDomValue& entry : generated.GetArray())
        {
            patches.PushBack(std::move(entry), patches.GetAllocator());
        }
    }

    void UpdateEntityInPrefabDom(PrefabDomReference prefabDom, const PrefabDomValue& entityDom, const VQStd::string& entityAliasPath)
    {
        UpdateValueInPrefabDom(prefabDom, entityDom, entityAliasPath);
    }

    void UpdateValueInPrefabDom(PrefabDomReference prefabDom, const PrefabDomValue& domValue, const VQStd::string& path)
    {
        // An empty path names the whole document, which would be overwritten by a single value.
        if (path.empty() || !prefabDom)
        {
            return;
        }
        PrefabDom& document = prefabDom->get();
        // The copy is taken before Create, which adds missing levels and can move values, in case
        // domValue lies in this same document.
        PrefabDomValue copy(domValue, document.GetAllocator());
        const PrefabDomPath pointer(path.c_str(), path.size());
        if (!pointer.IsValid())
        {
            return;
        }
        pointer.Create(document, document.GetAllocator()) = std::move(copy);
    }

    void RemoveValueInPrefabDom(PrefabDomReference prefabDom, const VQStd::string& path)
    {
        if (path.empty() || !prefabDom)
        {
            return;
        }
        const PrefabDomPath pointer(path.c_str(), path.size());
        if (pointer.IsValid())
        {
            pointer.Erase(prefabDom->get());
        }
    }

    void FinishLinkOverridesEdit(Link& link, PrefabSystemComponentInterface& prefabSystem, InstanceOptionalConstReference instanceToExclude)
    {
        link.UpdateTarget();
        prefabSystem.SetTemplateDirtyFlag(link.GetTargetTemplateId(), true);
        prefabSystem.PropagateTemplateChanges(link.GetTargetTemplateId(), instanceToExclude);
    }
    // Finds the shallowest step that has to be added for value to be reachable, and wraps value in
    // the steps below it. With path /A/B/C/D, one fixed step and a document that holds /A/B but no
    // C, m_path becomes /B/C and m_value an object with value under D. The fixed steps are left
    // out of m_path and are not searched.
    MissingStep FindOutermostMissingStep(
        const PrefabDomValue& dom, const PrefabDomPath& path, std::size_t fixedSteps, const PrefabDomValue& value)
    {
        const std::size_t count = path.GetTokenCount();
        VQ_Assert(path.IsValid() && count > fixedSteps, "FindOutermostMissingStep - The path must reach below its fixed steps.");
        MissingStep step;
        if (!path.IsValid() || count <= fixedSteps)
        {
            return step;
        }
        std::size_t present = fixedSteps;
        // Stops before the last step, so that one is reported as the step to add even when it
        // exists already.
        while (present + 1 < count && PrefabDomPath(path.GetTokens(), present + 1).Get(dom))
        {
            ++present;
        }
        const PrefabDomValue* parent = PrefabDomPath(path.GetTokens(), present).Get(dom);
        const PrefabDomPath::Token& added = path.GetTokens()[present];
        const bool appends = added.length == 1 && added.name[0] == '-';
        // An array takes a new element at its end or at an index up to its size: with 3 elements,
        // index 3 can be added and 4 cannot. A missing parent or a plain value can take nothing.
        step.m_addable = parent &&
            (parent->IsObject() ||
             (parent->IsArray() && (appends || (added.index != rapidjson::kPointerInvalidIndex && added.index <= parent->Size()))));
        // When just the last step is left, inner is empty and m_value becomes the value itself.
        const PrefabDomPath inner(path.GetTokens() + present + 1, count - present - 1);
        inner.Create(step.m_value, step.m_value.GetAllocator()).CopyFrom(value, step.m_value.GetAllocator());
        rapidjson::StringBuffer text;
        PrefabDomPath(path.GetTokens() + fixedSteps, present + 1 - fixedSteps).Stringify(text);
        step.m_path.assign(text.GetString(), text.GetSize());
        return step;
    }
} // namespace VqToolsFramework::Prefab::PrefabUndoUtils
