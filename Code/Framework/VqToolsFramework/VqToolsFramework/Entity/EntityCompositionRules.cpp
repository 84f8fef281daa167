/*
 * Answers whether components can live together by comparing the service lists their descriptors
 * report, and moves the ones that fit from one list to another. The single checks change none of
 * the component lists they get; only the validation pass does. Exclusion is tested in both
 * directions, since either component may be the one that declares it. Services are queried afresh
 * for each check, with nothing cached between calls.
 */
#include <VqToolsFramework/Entity/EntityCompositionRules.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VqToolsFramework::EntityCompositionRules
{
    namespace
    {
        using Services = VQ::ComponentDescriptor::DependencyArrayType;
        using ServiceQuery = void (VQ::ComponentDescriptor::*)(Services&, const VQ::Component*) const;

        // The member pointer selects which of the descriptor's lists is filled, so one helper
        // serves provided, required and incompatible services.
        Services ServicesOf(const VQ::Component* component, ServiceQuery query)
        {
            Services services;
            if (VQ::ComponentDescriptor* descriptor = GetComponentDescriptor(component))
            {
                (descriptor->*query)(services, component);
            }
            return services;
        }

        bool Contains(const Services& services, VQ::ComponentServiceType service)
        {
            return std::find(services.begin(), services.end(), service) != services.end();
        }
    } // namespace

    bool ProvidesService(const VQ::Component* component, VQ::ComponentServiceType service)
    {
        return Contains(ServicesOf(component, &VQ::ComponentDescriptor::GetProvidedServices), service);
    }

    bool AreComponentRequiredServicesMet(const VQ::Component* component, const VQ::Entity::ComponentArrayType& components)
    {
        // Each required service may come from a different component. One that needs S and T passes
        // beside one provider of S and another of T, but fails with S alone. The component's own
        // services count only if it is in the list itself.
        for (VQ::ComponentServiceType required : ServicesOf(component, &VQ::ComponentDescriptor::GetRequiredServices))
        {
            const bool provided = std::any_of(
                components.begin(), components.end(), [required](const VQ::Component* other) { return ProvidesService(other, required); });
            if (!provided)
            {
                return false;
            }
        }
        return true;
    }

    bool HasIncompatibleServiceProvidedBy(const VQ::Component* component, const VQ::Entity::ComponentArrayType& components)
    {
        for (VQ::ComponentServiceType incompatible : ServicesOf(component, &VQ::ComponentDescriptor::GetIncompatibleServices))
        {
            for (const VQ::Component* other : components)
            {
                if (ProvidesService(other, incompatible))
                {
                    return true;
                }
            }
        }
        return false;
    }

    bool IsDeclaredIncompatibleBy(const VQ::Component* component, const VQ::Entity::ComponentArrayType& components)
    {
        Services provided = ServicesOf(component, &VQ::ComponentDescriptor::GetProvidedServices);
        for (auto service = provided.begin(); service != provided.end(); ++service)
        {
            // Drops later repeats of the current service, so each one is compared once. The list
            // can shrink here, which is why the loop reads end() again on every round.
            VQ::EntityUtils::RemoveDuplicateServicesOfAndAfterIterator(service, provided, component->GetEntity());
            for (const VQ::Component* other : components)
            {
                if (Contains(ServicesOf(other, &VQ::ComponentDescriptor::GetIncompatibleServices), *service))
                {
                    return true;
                }
            }
        }
        return false;
    }

    bool AreComponentsIncompatible(const VQ::Component* first, const VQ::Component* second)
    {
        // The array type holds non-const pointers, hence the cast; the checks take the component
        // back as const.
        const VQ::Entity::ComponentArrayType others{ const_cast<VQ::Component*>(second) };
        return HasIncompatibleServiceProvidedBy(first, others) || IsDeclaredIncompatibleBy(first, others);
    }

    // Components moved earlier in the walk already count for later candidates, so order matters.
    // With no valid components and candidates A (requires S) and B (provides S), the first pass
    // moves only B, the second moves A, and the third returns false. Of two candidates that
    // exclude each other, the earlier one gets in if its other rules hold.
    bool RunValidationPass(VQ::Entity::ComponentArrayType& validComponents, VQ::Entity::ComponentArrayType& candidates,
        VQ::Entity::ComponentArrayType* movedComponents)
    {
        bool moved = false;
        for (auto candidate = candidates.begin(); candidate != candidates.end();)
        {
            // Has to come before the validity test: with empty service lists such a candidate
            // would pass every rule and be moved.
            if (!GetComponentDescriptor(*candidate))
            {
                VQ_Error("Editor", false, "failed to get ComponentDescriptor for component %s.", (*candidate)->RTTI_GetTypeName());
                ++candidate;
                continue;
            }
            const bool valid = AreComponentRequiredServicesMet(*candidate, validComponents) &&
                !HasIncompatibleServiceProvidedBy(*candidate, validComponents) && !IsDeclaredIncompatibleBy(*candidate, validComponents);
            if (!valid)
            {
                ++candidate;
                continue;
            }
            validComponents.push_back(*candidate);
            if (movedComponents)
            {
                movedComponents->push_back(*candidate);
            }
            // Comes after the copies above, since erasing ends the use of this element. The
            // returned iterator already points at the next candidate, so this path does not
            // advance it.
            candidate = candidates.erase(candidate);
            moved = true;
        }
        return moved;
    }
} // namespace VqToolsFramework::EntityCompositionRules
