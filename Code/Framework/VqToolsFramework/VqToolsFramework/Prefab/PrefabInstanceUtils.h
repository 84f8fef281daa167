#pragma once
// Climbs the parent chain of nested instances and turns a climb into a JSON
// pointer into the DOM of the instance above it.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab
{
    class Instance;

    struct InstanceClimbUpResult
    {
        //! The target when it was met, else the root where the climb stopped.
        const Instance* m_reachedInstance = nullptr;
        bool m_isTargetInstanceReached = false;
        //! From the start instance up to the one just below the reached instance.
        VQStd::vector<const Instance*> m_climbedInstances;
    };

    namespace PrefabInstanceUtils
    {
        //! Without a target the climb goes to the root.
        InstanceClimbUpResult ClimbUpToTargetOrRootInstance(const Instance& startInstance, const Instance* targetInstance);
        //! "/Instances/<alias>..." from the parent down to the child; empty, with
        //! a warning, when the parent is not above the child.
        VQStd::string GetRelativePathBetweenInstances(const Instance& parentInstance, const Instance& childInstance);
        //! From the topmost climbed instance down; skipTop leaves the topmost out.
        VQStd::string GetRelativePathFromClimbedInstances(const VQStd::vector<const Instance*>& climbedInstances, bool skipTop);
        //! The same instance counts as a descendant.
        bool IsDescendantInstance(const Instance& childInstance, const Instance& parentInstance);
    } // namespace PrefabInstanceUtils
} // namespace VqToolsFramework::Prefab
