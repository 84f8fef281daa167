#pragma once
// The live instances of each template, which change propagation walks.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::Prefab
{
    class TemplateInstanceMapperInterface
    {
    public:
        VQ_RTTI(TemplateInstanceMapperInterface, "{5DCCCDAA-3441-4266-9670-B349386E0129}");
        virtual ~TemplateInstanceMapperInterface() = default;

        using InstanceSetConstReference = std::optional<std::reference_wrapper<const VQStd::unordered_set<Instance*>>>;

        //! Valid until the template is unregistered; read outside the mapper's lock.
        virtual InstanceSetConstReference FindInstancesOwnedByTemplate(TemplateId templateId) const = 0;
        //! Adds the instance under its template id; false for an unregistered
        //! or invalid id, or when it is there already.
        virtual bool RegisterInstanceToTemplate(Instance& instance) = 0;
        virtual bool UnregisterInstance(Instance& instance) = 0;
    };
} // namespace VqToolsFramework::Prefab
