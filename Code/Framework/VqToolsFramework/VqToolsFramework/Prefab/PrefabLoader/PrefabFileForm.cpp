/*
 * Converts the text of a prefab file into the top level of a template document, lists the nested
 * prefabs it names, and folds a finished template document back into what is written to disk.
 * Reading comes first and sets the document's own "Source"; the caller then loads what
 * CollectNestedPrefabs returns and links it, and CollapseToFileForm relies on those links to find
 * and replace each expanded instance. No state is kept between calls, and failures are handed back
 * as text instead of being reported here.
 */
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabFileForm.h>

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/Json/JsonUtils.h>

#include <rapidjson/pointer.h>

#include <string>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        VQStd::string IdText(VQ::u64 id)
        {
            return std::to_string(id);
        }
    } // namespace

    bool IsValidPrefabPath(VQStd::string_view path)
    {
        // The empty test has to come first, since back() on an empty view is undefined.
        if (path.empty() || path.back() == '/' || path.back() == '\\')
        {
            return false;
        }
        // Characters no file system of the supported hosts accepts in a name,
        // and line breaks, which would split the path in logs and lists.
        return path.find_first_of(VQStd::string_view("><|\"?*\r\n", 8)) == VQStd::string_view::npos;
    }

    VQ::IO::Path GeneratePrefabPath()
    {
        return VQ::IO::Path(VQStd::string("Prefab_[") + VQ::Entity::MakeId().ToString() + "]");
    }

    PrefabFileReadOutcome ReadPrefabFileText(VQStd::string_view text, VQStd::string_view relativeSourcePath)
    {
        VQ::JsonSerializationUtils::ReadOutcome read = VQ::JsonSerializationUtils::ReadJsonString(text);
        if (!read)
        {
            return PrefabFileReadOutcome::Failure(read.GetError());
        }
        // The outcome is a local that nobody reads again, so its document is moved out instead of
        // being copied, together with the allocator that owns its values.
        PrefabDom prefabDom = std::move(const_cast<rapidjson::Document&>(read.GetValue()));
        if (!prefabDom.IsObject())
        {
            return PrefabFileReadOutcome::Failure("The top level of a prefab file must be a JSON object.");
        }
        PrefabDomAllocator& allocator = prefabDom.GetAllocator();
        // The path text is copied into the document's allocator, so the document does not depend
        // on the caller's view staying alive.
        PrefabDomValue source(relativeSourcePath.data(), static_cast<rapidjson::SizeType>(relativeSourcePath.size()), allocator);
        // JSON text may repeat a key, and a lookup finds the first copy: every copy of what the file form must not
        // carry goes, or a later one would come to light once the first is gone. The order of the rest is kept.
        bool sourceSet = false;
        for (auto member = prefabDom.MemberBegin(); member != prefabDom.MemberEnd();)
        {
            // The flag also guards the move below: the prepared value can be given away once only.
            // With the members "Source", "LinkId", "Source", "Entities" the first takes the new
            // path, the next two are erased, and "Entities" stays.
            const bool isSource = member->name == PrefabDomUtils::SourceName;
            if (isSource && !sourceSet)
            {
                member->value = std::move(source);
                sourceSet = true;
                ++member;
            }
            else if (isSource || member->name == PrefabDomUtils::LinkIdName)
            {
                // EraseMember shifts the later members down and returns the next one, which keeps
                // their order; RemoveMember would put the last member into the gap.
                member = prefabDom.EraseMember(member);
            }
            else
            {
                ++member;
            }
        }
        if (!sourceSet)
        {
            // The key refers to the constant's text without copying it, which is fine because the
            // constant outlives the document.
            prefabDom.AddMember(rapidjson::StringRef(PrefabDomUtils::SourceName), std::move(source), allocator);
        }
        return PrefabFileReadOutcome::Success(std::move(prefabDom));
    }

    VQStd::vector<NestedPrefabReference> CollectNestedPrefabs(const PrefabDomValue& prefabDom, VQStd::vector<VQStd::string>& errors)
    {
        VQStd::vector<NestedPrefabReference> nested;
        PrefabDomValueConstReference instances = PrefabDomUtils::FindPrefabDomValue(prefabDom, PrefabDomUtils::InstancesName);
        // A prefab without nested instances is normal, so this gives an empty list and adds no
        // error.
        if (!instances || !instances->get().IsObject())
        {
            return nested;
        }
        for (const auto& member : instances->get().GetObject())
        {
            VQStd::string alias(member.name.GetString(), member.name.GetStringLength());
            // The alias is checked before its source, so an instance with both of them bad adds
            // one line to the errors, not two.
            if (!IsValidPrefabPath(alias))
            {
                errors.push_back("Nested instance alias '" + alias + "' is not a valid path segment.");
                continue;
            }
            PrefabDomValueConstReference source = PrefabDomUtils::FindPrefabDomValue(member.value, PrefabDomUtils::SourceName);
            if (!source || !source->get().IsString() || source->get().GetStringLength() == 0)
            {
                errors.push_back("Nested instance '" + alias + "' has no source prefab path.");
                continue;
            }
            VQStd::string sourcePath(source->get().GetString(), source->get().GetStringLength());
            if (!IsValidPrefabPath(sourcePath))
            {
                errors.push_back("Nested instance '" + alias + "' names an invalid source prefab path '" + sourcePath + "'.");
                continue;
            }
            nested.push_back({ std::move(alias), std::move(sourcePath) });
        }
        return nested;
    }

    VQ::Outcome<void, VQStd::string> CollapseToFileForm(
        PrefabDom& prefabDom, const Template& prefabTemplate, PrefabSystemComponentInterface& prefabSystem)
    {
        using Result = VQ::Outcome<void, VQStd::string>;
        // A document with no links is left as it is here, and a nested instance that no link
        // covers keeps its present value.
        for (LinkId linkId : prefabTemplate.GetLinks())
        {
            LinkReference link = prefabSystem.FindLink(linkId);
            if (!link || !link->get().IsValid())
            {
                return Result::Failure("Link with id " + IdText(linkId) + " of the prefab is missing or invalid.");
            }
            const rapidjson::Pointer instancePath = link->get().GetInstancePath();
            // The path is resolved in the document passed in, not in the template's own, so a
            // caller can collapse a copy and leave the template expanded.
            PrefabDomValue* instance = instancePath.Get(prefabDom);
            if (instance == nullptr)
            {
                return Result::Failure("Nested instance '" + link->get().GetInstanceName() + "' of link " + IdText(linkId) +
                    " is not in the prefab document.");
            }
            // The link document is built with the target document's allocator, because the move
            // below hands over its memory without copying.
            PrefabDomValue linkDom;
            link->get().GetLinkDom(linkDom, prefabDom.GetAllocator());
            *instance = std::move(linkDom);
        }
        // Erases the top-level member only: the "Source" inside each collapsed instance is what
        // the next load follows to find the nested file.
        rapidjson::Pointer("/Source").Erase(prefabDom);
        return Result::Success();
    }
} // namespace VqToolsFramework::Prefab
