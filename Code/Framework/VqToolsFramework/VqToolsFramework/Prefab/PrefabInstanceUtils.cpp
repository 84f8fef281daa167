/*
 * Walks the parent links of nested instances from a child towards the root and spells the walked
 * chain as a JSON pointer with the topmost instance first. The climb collects instances bottom up
 * and the path builder reads that list backwards, so the two have to agree on its order. The
 * instances are only read, and the collected pointers hold only as long as the instances they
 * point to.
 */
#include <VqToolsFramework/Prefab/PrefabInstanceUtils.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Prefab::PrefabInstanceUtils
{
    // The target is compared before a parent is asked for, so a climb that starts on its target is
    // empty and counts as reached. With a null target the loop ends at the root and the reached
    // flag stays false.
    InstanceClimbUpResult ClimbUpToTargetOrRootInstance(const Instance& startInstance, const Instance* targetInstance)
    {
        InstanceClimbUpResult result;
        const Instance* current = &startInstance;
        while (current != targetInstance)
        {
            InstanceOptionalConstReference parent = current->GetParentInstance();
            if (!parent)
            {
                break;
            }
            result.m_climbedInstances.push_back(current);
            current = &parent->get();
        }
        result.m_reachedInstance = current;
        result.m_isTargetInstanceReached = targetInstance != nullptr && current == targetInstance;
        return result;
    }

    VQStd::string GetRelativePathBetweenInstances(const Instance& parentInstance, const Instance& childInstance)
    {
        InstanceClimbUpResult climb = ClimbUpToTargetOrRootInstance(childInstance, &parentInstance);
        if (!climb.m_isTargetInstanceReached)
        {
            VQ_Warning("Prefab", false,
                "PrefabInstanceUtils::GetRelativePathBetweenInstances() - Tried to get relative path but the parent instance is not a valid parent. "
                "Returns empty string instead.");
            return {};
        }
        return GetRelativePathFromClimbedInstances(climb.m_climbedInstances, false);
    }

    VQStd::string GetRelativePathFromClimbedInstances(const VQStd::vector<const Instance*>& climbedInstances, bool skipTop)
    {
        VQStd::string path;
        std::size_t count = climbedInstances.size();
        if (skipTop && count > 0)
        {
            --count;
        }
        // Counts down in an unsigned index without stepping below zero. For the climb {wheel, car}
        // it appends car first, giving "/Instances/car/Instances/wheel"; with skipTop the count
        // drops to 1 and only "/Instances/wheel" is left.
        for (std::size_t index = count; index-- > 0;)
        {
            path += "/Instances";
            PrefabDomUtils::AppendPointerToken(path, climbedInstances[index]->GetInstanceAlias());
        }
        return path;
    }

    bool IsDescendantInstance(const Instance& childInstance, const Instance& parentInstance)
    {
        for (const Instance* current = &childInstance; current; )
        {
            if (current == &parentInstance)
            {
                return true;
            }
            InstanceOptionalConstReference parent = current->GetParentInstance();
            current = parent ? &parent->get() : nullptr;
        }
        return false;
    }
} // namespace VqToolsFramework::Prefab::PrefabInstanceUtils
