#include <VqToolsFramework/Prefab/PrefabDomPatchAnalysis.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    namespace
    {
        constexpr VQStd::string_view EntitiesPath = "/Entities";
        constexpr VQStd::string_view InstancesPath = "/Instances";
        constexpr VQStd::string_view ContainerEntityPath = "/ContainerEntity";

        VQStd::string_view StringMember(const PrefabDomValue& object, const char* name)
        {
            auto member = object.FindMember(name);
            if (member == object.MemberEnd() || !member->value.IsString())
            {
                return {};
            }
            return VQStd::string_view(member->value.GetString(), member->value.GetStringLength());
        }

        bool StartsWith(VQStd::string_view text, VQStd::string_view prefix)
        {
            return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
        }

        //! Sorts one path below "/Entities/" or "/Instances/" into the sets:
        //! below the member's own value it is a change, on the member itself
        //! the operation decides.
        template<class Set>
        void RecordMember(VQStd::string_view rest, VQStd::string_view op, Set& changedBelow, Set& addedWhole, Set& removedWhole)
        {
            const std::size_t slash = rest.find('/');
            if (slash != VQStd::string_view::npos)
            {
                changedBelow.emplace(rest.substr(0, slash));
                return;
            }
            if (op == "remove")
            {
                removedWhole.emplace(rest);
            }
            else if (op == "add" || op == "replace")
            {
                addedWhole.emplace(rest);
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
                result.m_allEntitiesChanged = true;
            }
            else if (path.size() > EntitiesPath.size() && StartsWith(path, EntitiesPath) && path[EntitiesPath.size()] == '/')
            {
                if (!result.m_allEntitiesChanged)
                {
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
