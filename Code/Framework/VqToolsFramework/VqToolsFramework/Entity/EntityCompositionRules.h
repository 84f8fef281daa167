#pragma once
// The service rules that decide where an editor entity's component belongs.
// A component is valid beside a list of components when the list provides
// every service it requires and no incompatibility holds either way. Service
// lists come from the descriptor of the component's underlying type, asked
// with the component as instance; a component without a descriptor provides,
// requires and excludes nothing.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>

namespace VqToolsFramework::EntityCompositionRules
{
    bool ProvidesService(const VQ::Component* component, VQ::ComponentServiceType service);
    //! True for a component without required services.
    bool AreComponentRequiredServicesMet(const VQ::Component* component, const VQ::Entity::ComponentArrayType& components);
    //! Some service the component excludes is provided by one of the components.
    bool HasIncompatibleServiceProvidedBy(const VQ::Component* component, const VQ::Entity::ComponentArrayType& components);
    //! Some component of the list excludes a service the component provides
    //! (duplicates in the component's own services are dropped, with a warning).
    bool IsDeclaredIncompatibleBy(const VQ::Component* component, const VQ::Entity::ComponentArrayType& components);
    bool AreComponentsIncompatible(const VQ::Component* first, const VQ::Component* second);

    //! One walk over the candidates: each that is valid beside the valid list
    //! moves to its end (and to the moved list). A candidate without a
    //! descriptor is reported and stays. True when anything moved; callers
    //! repeat until nothing does.
    bool RunValidationPass(VQ::Entity::ComponentArrayType& validComponents, VQ::Entity::ComponentArrayType& candidates,
        VQ::Entity::ComponentArrayType* movedComponents = nullptr);
} // namespace VqToolsFramework::EntityCompositionRules
