// Whether a component type could join, or a component could leave, an entity
// without breaking the service requirements of the components present.

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>

#include <algorithm>

namespace VQ
{
    namespace
    {
        using Services = ComponentDescriptor::DependencyArrayType;
        using ServiceQuery = void (ComponentDescriptor::*)(Services&, const Component*) const;

        // The instance is passed on to the descriptor as given. When a type is tested before a
        // component of it exists, the descriptor's function has to cope with whatever the caller
        // of IsComponentReadyToAdd supplied.
        Services Query(const ComponentDescriptor& descriptor, ServiceQuery query, const Component* instance)
        {
            Services services;
            (descriptor.*query)(services, instance);
            return services;
        }

        bool Contains(const Services& services, ComponentServiceType service)
        {
            return std::find(services.begin(), services.end(), service) != services.end();
        }
    } // namespace

    void Entity::ReportNotReadyDescriptor(const Component* component) const
    {
        VQ_Assert(false, "Component class %s descriptor is not created! It must be before you can use it!", component->RTTI_GetTypeName());
    }

    // Runs three checks and does not stop at the first that fails, so the caller learns of
    // conflicts and missing services in one call. Both output lists are optional. Neither is
    // cleared first: conflicts are appended, and the needed services are written only if the type
    // requires any, so pass empty lists.
    bool Entity::IsComponentReadyToAdd(const Uuid& componentTypeId, const Component* instance,
        ComponentDescriptor::DependencyArrayType* servicesNeededToBeAdded, ComponentArrayType* incompatibleComponents) const
    {
        const ComponentDescriptor* descriptor = FindComponentDescriptor(componentTypeId);
        if (descriptor == nullptr)
        {
            // Without a descriptor nothing is known of the type's services, so the answer is no,
            // and the output lists stay untouched.
            return false;
        }

        // Present components without a descriptor are reported and left out of the checks.
        VQStd::vector<VQStd::pair<Component*, const ComponentDescriptor*>> present;
        for (Component* component : m_components)
        {
            if (component == nullptr)
            {
                continue;
            }
            if (const ComponentDescriptor* presentDescriptor = FindComponentDescriptor(component->RTTI_GetType()))
            {
                present.emplace_back(component, presentDescriptor);
            }
            else
            {
                ReportNotReadyDescriptor(component);
            }
        }

        bool ready = true;
        const Services incompatible = Query(*descriptor, &ComponentDescriptor::GetIncompatibleServices, instance);
        // First direction: the new type excludes something that a present component provides.
        if (!incompatible.empty())
        {
            for (const auto& [component, presentDescriptor] : present)
            {
                Services provided = Query(*presentDescriptor, &ComponentDescriptor::GetProvidedServices, component);
                for (auto it = provided.begin(); it != provided.end(); ++it)
                {
                    // With repeats removed, a service that a component lists twice is compared
                    // with the exclusions only once.
                    EntityUtils::RemoveDuplicateServicesOfAndAfterIterator(it, provided, this);
                }
                for (ComponentServiceType service : provided)
                {
                    for (ComponentServiceType excluded : incompatible)
                    {
                        if (service == excluded)
                        {
                            ready = false;
                            if (incompatibleComponents)
                            {
                                incompatibleComponents->push_back(component);
                            }
                        }
                    }
                }
            }
        }

        const Services provided = Query(*descriptor, &ComponentDescriptor::GetProvidedServices, instance);
        // Second direction: a present component excludes something that the new type provides.
        // Incompatibility need be declared by one side only, so both directions must be checked.
        if (!provided.empty())
        {
            for (const auto& [component, presentDescriptor] : present)
            {
                const Services excluded = Query(*presentDescriptor, &ComponentDescriptor::GetIncompatibleServices, component);
                for (ComponentServiceType service : excluded)
                {
                    if (!Contains(provided, service))
                    {
                        continue;
                    }
                    ready = false;
                    // The component may already be in the list from the first direction, or from
                    // another excluded service, so it is looked up before being added.
                    if (incompatibleComponents &&
                        std::find(incompatibleComponents->begin(), incompatibleComponents->end(), component) == incompatibleComponents->end())
                    {
                        incompatibleComponents->push_back(component);
                    }
                }
            }
        }

        Services required = Query(*descriptor, &ComponentDescriptor::GetRequiredServices, instance);
        if (!required.empty())
        {
            for (const auto& [component, presentDescriptor] : present)
            {
                const Services offered = Query(*presentDescriptor, &ComponentDescriptor::GetProvidedServices, component);
                // Strikes off what each present component offers; whatever remains has no provider
                // on the entity. If two services are required and one is offered, the other is
                // left, is handed to the caller and makes the answer false.
                std::erase_if(required, [&offered](ComponentServiceType service) { return Contains(offered, service); });
            }
            if (servicesNeededToBeAdded)
            {
                *servicesNeededToBeAdded = required;
            }
            ready = ready && required.empty();
        }
        return ready;
    }

    // A component may leave if no other component requires a service that it alone provides. Only
    // required services count; dependent services, which the sort treats as optional, do not hold
    // it back.
    bool Entity::IsComponentReadyToRemove(Component* component, ComponentArrayType* componentsNeededToBeRemoved) const
    {
        if (component == nullptr)
        {
            VQ_Assert(false, "You need to provide a valid component!");
            return false;
        }
        VQ_Assert(component->GetEntity() == nullptr || component->GetEntity() == this, "Component belongs to a different entity!");

        const ComponentDescriptor* descriptor = FindComponentDescriptor(component->RTTI_GetType());
        if (descriptor == nullptr)
        {
            // Nothing is known of what the component offers, so nothing can depend on it.
            ReportNotReadyDescriptor(component);
            return true;
        }
        Services provided = Query(*descriptor, &ComponentDescriptor::GetProvidedServices, component);
        // Nobody can require anything from a component that offers nothing. This return comes
        // before the output list is cleared, so the list keeps what the caller had in it.
        if (provided.empty())
        {
            return true;
        }

        VQStd::vector<VQStd::pair<Component*, const ComponentDescriptor*>> others;
        for (Component* other : m_components)
        {
            // The component itself is left out, as its own services would otherwise count as a
            // second source and its own requirements as a reason to stay.
            if (other == nullptr || other == component)
            {
                continue;
            }
            if (const ComponentDescriptor* otherDescriptor = FindComponentDescriptor(other->RTTI_GetType()))
            {
                others.emplace_back(other, otherDescriptor);
            }
            else
            {
                ReportNotReadyDescriptor(other);
            }
        }

        for (const auto& [other, otherDescriptor] : others)
        {
            const Services alsoProvided = Query(*otherDescriptor, &ComponentDescriptor::GetProvidedServices, other);
            // Keeps only the services that would vanish with the component. If it provides two and
            // another component also provides one of them, only needs for the remaining one can
            // block the removal. This must be finished for all others before any requirement is
            // tested.
            std::erase_if(provided, [&alsoProvided](ComponentServiceType service) { return Contains(alsoProvided, service); });
        }

        if (componentsNeededToBeRemoved)
        {
            componentsNeededToBeRemoved->clear();
        }
        bool ready = true;
        for (const auto& [other, otherDescriptor] : others)
        {
            const Services required = Query(*otherDescriptor, &ComponentDescriptor::GetRequiredServices, other);
            // One lost service is enough, and each component is tested once, so it is added to the
            // list at most once even if it would lose several.
            const bool needsIt =
                std::any_of(required.begin(), required.end(), [&provided](ComponentServiceType service) { return Contains(provided, service); });
            if (needsIt)
            {
                // The loop carries on after the first hit so that the caller gets every direct
                // dependent. Components that in turn depend on those are not followed.
                ready = false;
                if (componentsNeededToBeRemoved)
                {
                    componentsNeededToBeRemoved->push_back(other);
                }
            }
        }
        return ready;
    }
} // namespace VQ
