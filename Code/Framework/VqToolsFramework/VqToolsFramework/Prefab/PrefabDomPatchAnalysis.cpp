/*
 * Sorts the operations of a JSON Patch into the sets and flags of PatchesMetadata by comparing
 * each path with the top-level members of an instance document. IdentifyModifiedInstanceMembers
 * makes one pass in patch order and hands paths below "/Entities/" or "/Instances/" to
 * RecordMember, which takes the alias from the first token and chooses the set from the depth of
 * the path and the operation. Only "path" and "op" are read, not the patched values. No state is
 * kept between calls.
 */
#include <VqToolsFramework/Prefab/PrefabDomPatchAnalysis.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    namespace
    {
        constexpr VQStd::string_view EntitiesPath = "/Entities";
        constexpr VQStd::string_view InstancesPath = "/Instances";
        constexpr VQStd::string_view ContainerEntityPath = "/ContainerEntity";

        // The view points into the document, so it holds only while that value lives unchanged. A
        // missing or non-string member reads as empty; an empty "op" then matches no operation in
        // RecordMember, though a deeper path still counts as a change.
        VQStd::string_view StringMember(const PrefabDomValue& object, const char* name)
        {
            auto member = object.FindMember(name);
            if (member == object.MemberEnd() || !member->value.IsString())
            {
                return {};
            }
            return VQStd::string_view(member->value.GetString(), member->value.GetStringLength());
        }

        // Compares characters, not path segments: "/EntitiesOld" starts with "/Entities" too,
        // hence the extra test for '/' in the entity and instance branches below.
        bool StartsWith(VQStd::string_view text, VQStd::string_view prefix)
        {
            return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
        }

        //! The member name a JSON pointer token stands for: "~1" is '/', "~0" is '~'.
        VQStd::string UnescapedToken(VQStd::string_view token)
        {
            VQStd::string name;
            name.reserve(token.size());
            for (std::size_t index = 0; index < token.size(); ++index)
            {
                // One pass with both characters consumed keeps "~01" as "~1" instead of turning it
                // into '/'. A '~' at the end or before any other character is copied as it stands.
                if (token[index] == '~' && index + 1 < token.size() && (token[index + 1] == '0' || token[index + 1] == '1'))
                {
                    name += token[index + 1] == '0' ? '~' : '/';
                    ++index;
                }
                else
                {
                    name += token[index];
                }
            }
            return name;
        }

        //! Sorts one path below "/Entities/" or "/Instances/" into the sets:
        //! below the member's own value it is a change, on the member itself
        //! the operation decides.
        template<class Set>
        void RecordMember(VQStd::string_view rest, VQStd::string_view op, Set& changedBelow, Set& addedWhole, Set& removedWhole)
        {
            // The split comes before unescaping, so an alias written "a~1b" stays one token. For
            // "Entity_1/Components/0" the slash is at 8 and "Entity_1" goes to changedBelow,
            // whatever the operation.
            const std::size_t slash = rest.find('/');
            if (slash != VQStd::string_view::npos)
            {
                changedBelow.emplace(UnescapedToken(rest.substr(0, slash)));
                return;
            }
            // Any other operation on the member itself, such as "test", records nothing.
            if (op == "remove")
            {
                removedWhole.emplace(UnescapedToken(rest));
            }
            else if (op == "add" || op == "replace")
            {
                addedWhole.emplace(UnescapedToken(rest));
            }
        }
    } // namespace

    PatchesMetadata IdentifyModifiedInstanceMembers(const PrefabDomValue& patches)
    {
        PatchesMetadata result;
        if (!patches.IsArray())
        {
            return result;
        }
        for (const PrefabDomValue& operation : patches.GetArray())
        {
            if (!operation.IsObject())
            {
                continue;
            }
            auto pathMember = operation.FindMember("path");
            if (pathMember == operation.MemberEnd() || !pathMember->value.IsString())
            {
                continue;
            }
            const VQStd::string_view path(pathMember->value.GetString(), pathMember->value.GetStringLength());
            const VQStd::string_view op = StringMember(operation, "op");

            if (path == EntitiesPath)
            {
                // Aliases recorded by earlier operations stay in the sets; later ones are no
                // longer added.
                result.m_allEntitiesChanged = true;
            }
            else if (path.size() > EntitiesPath.size() && StartsWith(path, EntitiesPath) && path[EntitiesPath.size()] == '/')
            {
                if (!result.m_allEntitiesChanged)
                {
                    // The offset skips the slash as well: "/Entities/E1" is cut at 9 + 1, leaving
                    // "E1". Changed and added share one set because both lead to the same rebuild
                    // of the entity.
                    RecordMember(path.substr(EntitiesPath.size() + 1), op, result.m_changedEntities, result.m_changedEntities,
                        result.m_removedEntities);
                }
            }
            else if (path == InstancesPath)
            {
                result.m_allInstancesChanged = true;
            }
            else if (path.size() > InstancesPath.size() && StartsWith(path, InstancesPath) && path[InstancesPath.size()] == '/')
            {
                if (!result.m_allInstancesChanged)
                {
                    // Unlike entities, instances keep changed and added apart, since one is
                    // reloaded in place and the other created anew.
                    RecordMember(path.substr(InstancesPath.size() + 1), op, result.m_changedInstances, result.m_addedInstances,
                        result.m_removedInstances);
                }
            }
            else if (StartsWith(path, ContainerEntityPath))
            {
                result.m_containerEntityChanged = true;
            }
            else if (path == "/LinkId" || path == "/Source")
            {
                // Neither changes what the instance holds.
            }
            else
            {
                VQ_Warning("Prefab", false,
                    "A patch targeting '%.*s' is identified. Patches must be routed to Entities, Instances, ContainerEntity, LinkId or Source path.",
                    static_cast<int>(path.size()), path.data());
            }
        }
        return result;
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
