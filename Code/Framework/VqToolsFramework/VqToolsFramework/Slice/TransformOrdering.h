#pragma once
// Orders a slice's entities so that every entity follows its transform parent,
// as compiled slices need them to activate in order. Never fails: entities
// with bad ids, self-parented entities and parenting loops are reported as
// warnings (window "Entity") and still placed.

#include <VqCore/std/containers.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework
{
    //! Breadth first: the roots (no parent, or a parent outside the list), then
    //! their children, and so on; siblings keep their input order. Entities of a
    //! parenting loop follow once the loop is broken at one of them; null
    //! entries and entities with the invalid or a repeated id come last, in
    //! input order.
    void SortTransformParentsBeforeChildren(VQStd::vector<VQ::Entity*>& entities);
} // namespace VqToolsFramework
