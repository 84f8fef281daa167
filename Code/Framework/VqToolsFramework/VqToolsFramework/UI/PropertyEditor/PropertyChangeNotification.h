#pragma once
// The change-notify functions a property may declare, as both the property
// rows and the property tree editor fire them: which node's objects a function
// is called on, and how its answer becomes a refresh level. A function that is
// a member of some class runs on the nearest node at or above the property
// whose class is (or derives from) that class; anything else runs on the
// property's own node. GUI thread only; the two warnings are issued once per
// process each.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <string_view>

namespace VqToolsFramework
{
    //! The class a notification function returning nothing, a u32 or a Crc32 is a member of; null otherwise.
    VQ::Uuid ChangeNotifyOwningClass(VQ::Attribute* attribute);

    //! The node at or above `node` whose class is, or derives from, `owningClass`: `node` itself for a null
    //! class, null when no node qualifies or `node` is null.
    InstanceDataNode* FindNotificationTarget(InstanceDataNode* node, const VQ::Uuid& owningClass);

    //! The node whose instances a recorded notification runs on: a container's owner rather than the container.
    InstanceDataNode* NotificationInstanceNode(InstanceDataNode* target);

    //! The name the warnings give: the edit data's name, else the class name.
    std::string_view NotificationNodeName(const InstanceDataNode& node);

    //! Runs one notification on one instance. An answer naming a refresh level gives that level; no answer
    //! calls the function (with the index when it takes one); anything else warns. Returns RefreshNone
    //! unless a level was named.
    PropertyModificationRefreshLevel InvokeChangeNotification(
        VQ::Attribute* attribute, void* instance, std::size_t index, const InstanceDataNode& namedNode);
} // namespace VqToolsFramework
