#pragma once
// The bookkeeping shared by the two hidden components that own an editor
// entity's components outside its component list: a map from serialized
// identifier to component, owned by the map. The held components carry the
// owning entity from Init on but are never initialised or activated by it.

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::Components::HeldComponents
{
    using ComponentMap = VQ::EntityUtils::ComponentMap;

    //! Destroys every held component and empties the map.
    void DestroyAll(ComponentMap& components);
    //! Gives each held editor component the entity, without adding it there.
    void GiveEntity(const ComponentMap& components, VQ::Entity* entity);
    void AppendTo(const ComponentMap& components, VQStd::vector<VQ::Component*>& out);
    //! True when the map took ownership; a component without identifier or
    //! whose identifier is taken stays with the caller.
    bool Add(ComponentMap& components, VQ::Component* component);
    //! Gives back the entry under the component's identifier, whichever
    //! component it holds; true when one was erased.
    bool Remove(ComponentMap& components, const VQ::Component* component);
    //! Whether this very component is held under its identifier.
    bool Holds(const ComponentMap& components, const VQ::Component* component);
} // namespace VqToolsFramework::Components::HeldComponents
