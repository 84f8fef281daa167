// The slice push analysis of SliceUtilities: references, overrides, new
// children, removed entities and reparenting.

#include <VqToolsFramework/Slice/SliceUtilities.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceAsset.h>
#include <VqCore/Slice/SliceBus.h>

#include <algorithm>

namespace VqToolsFramework::SliceUtilities
{
    namespace
    {
        using Address = VQ::SliceComponent::SliceInstanceAddress;

        // Gives a borrowed pointer, null for an id without a live entity. Callers test it before
        // use, because ids here can come from stored references to entities that are not loaded.
        VQ::Entity* FindLiveEntity(const VQ::EntityId& id)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, id);
            return entity;
        }

        // An entity outside any slice does not change the default address, so IsValid on the
        // result is the test for belonging to a slice instance.
        Address OwningSliceOf(const VQ::EntityId& id)
        {
            Address address;
            VqFramework::SliceEntityRequestBus::EventResult(address, id, &VqFramework::SliceEntityRequests::GetOwningSlice);
            return address;
        }

        // Reads the parent from the slice hierarchy bus and not from the transform. An entity that
        // does not answer gives a default id, which VisitParentChain receives as the next step.
        VQ::EntityId SliceParentOf(const VQ::EntityId& id)
        {
            VQ::EntityId parent;
            VQ::SliceEntityHierarchyRequestBus::EventResult(parent, id, &VQ::SliceEntityHierarchyInterface::GetSliceEntityParentId);
            return parent;
        }

        // Takes the query as a pointer to a const member function, so one helper serves all the
        // yes or no questions. No answer counts as no, so an id without editor info is treated as
        // not being a slice entity.
        bool AskInfo(const VQ::EntityId& id, bool (EditorEntityInfoRequests::*query)() const)
        {
            bool answer = false;
            EditorEntityInfoRequestBus::EventResult(answer, id, query);
            return answer;
        }

        //! The first node from `node` up that the property editor shows, unless a field that may not be pushed comes first.
        const InstanceDataNode* ShownPushableNodeOf(const InstanceDataNode* node, bool isRoot)
        {
            // Pushability is tested before visibility at every level. A hidden field under a
            // shown, pushable parent resolves to that parent; if the parent may not be pushed the
            // result is null, even when a node further up is shown.
            for (; node && IsNodePushable(*node, isRoot); node = node->GetParent())
            {
                if (CalculateNodeDisplayVisibility(*node, true) == NodeDisplayVisibility::Visible)
                {
                    return node;
                }
            }
            return nullptr;
        }

        //! Calls `visit` with each node the comparison of the two instances reports: the added
        //! and changed nodes of the second, the removed nodes of the first.
        template<class Visit>
        void VisitDifferingNodes(void* first, const VQ::Uuid& firstType, void* second, const VQ::Uuid& secondType,
            VQ::SerializeContext* serializeContext, const Visit& visit)
        {
            // Both hierarchies live only for this call, so the nodes given to the visitor dangle
            // once it returns. A visitor may keep their addresses to count or compare, but must
            // not read through them later.
            InstanceDataHierarchy firstHierarchy;
            firstHierarchy.AddRootInstance(first, firstType);
            firstHierarchy.Build(serializeContext, 0);
            InstanceDataHierarchy secondHierarchy;
            secondHierarchy.AddRootInstance(second, secondType);
            secondHierarchy.Build(serializeContext, 0);
            // The order of the arguments matters: the first hierarchy is the base, so a node
            // counts as added when only the second has it. The comparison runs to the end, as the
            // visitor has no way to stop it.
            InstanceDataHierarchy::CompareHierarchies(&firstHierarchy, &secondHierarchy, InstanceDataHierarchy::DefaultValueComparisonFunction,
                serializeContext, [&visit](InstanceDataNode* node, InstanceDataHierarchy::Bytes&) { visit(node); },
                [&visit](const InstanceDataNode* node, InstanceDataNode*) { visit(node); },
                [&visit](const InstanceDataNode*, InstanceDataNode* node, InstanceDataHierarchy::Bytes&, InstanceDataHierarchy::Bytes&)
                { visit(node); });
        }

        //! Distinct shown nodes whose difference may be pushed.
        VQ::u64 CountEntityOverrides(const VQ::EntityId& entityId, VQ::Entity* comparison, VQ::SerializeContext& serializeContext)
        {
            VQ::Entity* live = FindLiveEntity(entityId);
            if (!live || !comparison)
            {
                return 0;
            }
            // The root rule is taken from the comparison entity, not from the live one, and then
            // applies to every node of this comparison.
            const bool isRoot = IsRootEntity(*comparison);
            // Nodes are gathered by address so that several differences under one shown node count
            // once: two changed hidden children of one shown field give 1, not 2. The addresses
            // are stale after the visit, and only the size of the set is used.
            VQStd::unordered_set<const InstanceDataNode*> overridden;
            VisitDifferingNodes(live, VQ::VqTypeInfo<VQ::Entity>::Uuid(), comparison, VQ::VqTypeInfo<VQ::Entity>::Uuid(), &serializeContext,
                [&overridden, isRoot](const InstanceDataNode* node)
                {
                    if (const InstanceDataNode* shown = ShownPushableNodeOf(node, isRoot))
                    {
                        overridden.insert(shown);
                    }
                });
            return overridden.size();
        }

        // Sorts one entity found under a parent from another slice instance. It ends up either in
        // the pairs, with the ancestry of that parent, or in the unpushable map under the asset
        // that rules it out. The caller may come here more than once for the same entity, once for
        // each such parent on its chain.
        void ClassifyNewChildEntity(const VQ::EntityId& entityId, const Address& entityAddress, const Address& parentAddress,
            const EntityAncestorList& ancestry, VQStd::unordered_map<VQ::Data::AssetId, EntityIdSet>& unpushable,
            VQStd::unordered_map<VQ::EntityId, EntityAncestorList>& ancestryMapping,
            VQStd::vector<VQStd::pair<VQ::EntityId, EntityAncestorList>>& pairs, VQStd::vector<VQ::Data::AssetId>& acceptedRoots)
        {
            // An entity in no slice cannot close a slice cycle, so it is accepted without the root
            // and dependency checks and does not influence which root later entities must share.
            // The ancestry is moved out of the map, and the explicit clear gives the moved-from
            // list a defined empty state.
            if (!entityAddress.IsValid())
            {
                pairs.emplace_back(entityId, std::move(ancestryMapping[entityId]));
                ancestryMapping[entityId].clear();
                return;
            }

            VQ::Data::AssetId rootAsset;
            if (!ancestry.empty())
            {
                // The last ancestor supplies the root asset. Its slice reference is used without a
                // test, so the ancestry passed in must carry valid references.
                rootAsset = ancestry.back().m_sliceAddress.GetReference()->GetSliceAsset().GetId();
                // Keeps all accepted slice entities under a single root asset. Once one is
                // accepted under root A, a later one whose root is B is filed under B in the
                // unpushable map and goes no further.
                for (const VQ::Data::AssetId& accepted : acceptedRoots)
                {
                    if (accepted != rootAsset)
                    {
                        unpushable[rootAsset].insert(entityId);
                        return;
                    }
                }
            }
            if (entityAddress == parentAddress)
            {
                return;
            }
            bool accepted = false;
            // Each ancestor that passes the cycle check adds a pair, and the first that fails ends
            // the loop. With three ancestors of which the third fails, there are two pairs and one
            // unpushable entry under the third one's asset.
            for (const VQ::SliceComponent::Ancestor& ancestor : ancestry)
            {
                if (CheckSliceAdditionCyclicDependencySafe(entityAddress, ancestor.m_sliceAddress))
                {
                    pairs.emplace_back(entityId, ancestry);
                    accepted = true;
                }
                else
                {
                    unpushable[ancestor.m_sliceAddress.GetReference()->GetSliceAsset().GetId()].insert(entityId);
                    break;
                }
            }
            // With an empty ancestry the loop never accepts, so the default root asset id cannot
            // get into the list and block every later entity.
            if (accepted)
            {
                acceptedRoots.push_back(rootAsset);
            }
        }

        // The instances an entity descends from, as borrowed pointers meant for identity
        // comparison. The list is empty for an entity outside any slice, and ancestors with an
        // invalid address are left out.
        VQStd::vector<const VQ::SliceComponent::SliceInstance*> CollectAncestorInstances(const VQ::EntityId& entityId)
        {
            VQStd::vector<const VQ::SliceComponent::SliceInstance*> instances;
            const Address owning = OwningSliceOf(entityId);
            if (!owning.IsValid())
            {
                return instances;
            }
            EntityAncestorList ancestors;
            owning.GetReference()->GetInstanceEntityAncestry(entityId, ancestors, 8);
            for (const VQ::SliceComponent::Ancestor& ancestor : ancestors)
            {
                if (ancestor.m_sliceAddress.IsValid())
                {
                    instances.push_back(ancestor.m_sliceAddress.GetInstance());
                }
            }
            return instances;
        }
    } // namespace

    // The set is both input and result: it starts with the entities to search and grows by every
    // valid id reachable from them. A stack replaces recursion, so long reference chains do not
    // deepen the call stack.
    void GatherAllReferencedEntities(EntityIdSet& entitiesWithReferences, VQ::SerializeContext& serializeContext)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        VQStd::vector<VQ::EntityId> stack;
        stack.reserve(entitiesWithReferences.size());
        // The starting ids are copied because the set is inserted into during the walk, which
        // could invalidate iterators over it.
        stack.insert(stack.end(), entitiesWithReferences.begin(), entitiesWithReferences.end());
        VQStd::vector<const VQ::SerializeContext::ClassData*> classStack;
        classStack.reserve(30);

        while (!stack.empty())
        {
            const VQ::EntityId id = stack.back();
            stack.pop_back();
            VQ::Entity* entity = FindLiveEntity(id);
            // An id without a live entity stays in the result, as it is still referenced, but
            // there is nothing to follow from it.
            if (!entity)
            {
                continue;
            }
            classStack.clear();
            serializeContext.EnumerateInstanceConst(
                entity, VQ::VqTypeInfo<VQ::Entity>::Uuid(),
                [&](void* instance, const VQ::SerializeContext::ClassData* classData, const VQ::SerializeContext::ClassElement* element)
                {
                    classStack.push_back(classData);
                    // Flags are taken from both the field and its class, so either can opt out.
                    // The element can be null, as can the class data, hence the two tests.
                    const VQ::u32 flags = GetSliceFlags(element ? element->m_editData : nullptr, classData ? classData->m_editData : nullptr);
                    // Returning false keeps the enumeration from going into this element, so ids
                    // stored below it are neither collected nor followed.
                    if (flags & SkipReferenceGathering)
                    {
                        return false;
                    }
                    if (classData && classData->m_typeId == VQ::VqTypeInfo<VQ::EntityId>::Uuid())
                    {
                        // The enumeration has already followed a field stored as a pointer.
                        const VQ::EntityId* referenced = static_cast<const VQ::EntityId*>(instance);
                        // The insert reports true just for an id not seen before, and this is what
                        // ends the walk. If A refers to B and B back to A, B is stacked once and A
                        // is not stacked again.
                        if (referenced && referenced->IsValid() && entitiesWithReferences.insert(*referenced).second)
                        {
                            stack.push_back(*referenced);
                        }
                    }
                    return true;
                },
                [&classStack]()
                {
                    if (!classStack.empty())
                    {
                        classStack.pop_back();
                    }
                    return true;
                },
                VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, nullptr);
        }
    }

    void GatherAllReferencedEntitiesAndCompare(const EntityIdSet& entities, EntityIdSet& entitiesAndReferencedEntities,
        bool& hasExternalReferences, VQ::SerializeContext& serializeContext)
    {
        // The output is emptied first, so it must not be the same set as the input, which would
        // then be lost before it is copied.
        entitiesAndReferencedEntities.clear();
        entitiesAndReferencedEntities.insert(entities.begin(), entities.end());
        GatherAllReferencedEntities(entitiesAndReferencedEntities, serializeContext);
        // The gathered set starts with every input id, so growth means a reference leads outside:
        // two entities in and three gathered gives true, two and two gives false.
        hasExternalReferences = entitiesAndReferencedEntities.size() > entities.size() ||
            std::any_of(entitiesAndReferencedEntities.begin(), entitiesAndReferencedEntities.end(),
                [&entities](const VQ::EntityId& id) { return entities.count(id) == 0; });
    }

    bool DoesComponentDifferFromAncestor(const VQ::Component* component, const VQ::Component* ancestorComponent, bool isSliceRoot,
        VQ::SerializeContext* serializeContext)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        // Two null components count as equal, while exactly one null counts as a difference. Past
        // this point both pointers can be dereferenced.
        if (!component || !ancestorComponent)
        {
            return component || ancestorComponent;
        }
        bool differs = false;
        // The ancestor is the base, so additions are what the component has beyond it. The casts
        // are there because the visitor takes untyped mutable pointers; each side passes its own
        // runtime type.
        VisitDifferingNodes(const_cast<VQ::Component*>(ancestorComponent), ancestorComponent->RTTI_GetType(),
            const_cast<VQ::Component*>(component), component->RTTI_GetType(), serializeContext,
            [&differs, isSliceRoot](const InstanceDataNode* node)
            {
                // Later nodes are still visited after a difference is found, but the short circuit
                // spares them the climb to a shown node.
                differs = differs || ShownPushableNodeOf(node, isSliceRoot);
            });
        return differs;
    }

    // True as soon as one entity has a pushable, visible difference from its nearest slice
    // ancestor. Entities outside a slice, or with no ancestor entity to compare with, are passed
    // over, and an empty list gives false.
    bool DoEntitiesHaveOverrides(const EntityIdList& entityIds)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        // Without a serialize context nothing can be cloned or compared, so the answer is false,
        // with an error reported to tell it from a real absence of overrides.
        if (!serializeContext)
        {
            VQ_Error("Slice", false, "Could not retrieve application serialize context.");
            return false;
        }
        for (const VQ::EntityId& id : entityIds)
        {
            const Address owning = OwningSliceOf(id);
            if (!owning.IsValid())
            {
                continue;
            }
            EntityAncestorList ancestors;
            owning.GetReference()->GetInstanceEntityAncestry(id, ancestors, 1);
            if (ancestors.empty() || !ancestors.front().m_entity)
            {
                continue;
            }
            // The live entity is compared with a clone prepared for its instance, not with the
            // asset's entity directly. The clone is owned here and must outlive the count, which
            // reads it; it is freed at the end of each pass.
            std::unique_ptr<VQ::Entity> comparison =
                CloneSliceEntityForComparison(*ancestors.front().m_entity, *owning.GetInstance(), *serializeContext);
            if (CountEntityOverrides(id, comparison.get(), *serializeContext) != 0)
            {
                return true;
            }
        }
        return false;
    }

    // For each listed entity, climbs the stored parents and classifies the entity against every
    // parent that belongs to a different slice instance. The findings are delivered through the
    // four reference parameters, which are added to and not cleared. The order of the ids matters,
    // since the first accepted slice entity fixes the root asset for the rest.
    EntityIdSet GetPushableNewChildEntityIds(const EntityIdList& entityIds,
        VQStd::unordered_map<VQ::Data::AssetId, EntityIdSet>& unpushableNewChildEntityIds,
        VQStd::unordered_map<VQ::EntityId, EntityAncestorList>& sliceAncestryMapping,
        VQStd::vector<VQStd::pair<VQ::EntityId, EntityAncestorList>>& newChildEntityIdAncestorPairs, EntityIdSet& newEntityIds)
    {
        VQStd::vector<VQ::Data::AssetId> acceptedRoots;
        for (const VQ::EntityId& entityId : entityIds)
        {
            if (!FindLiveEntity(entityId))
            {
                continue;
            }
            const Address entityAddress = OwningSliceOf(entityId);
            // Every live entity gets an entry, even when no parent qualifies. An entry already in
            // the map is kept, because emplace does not overwrite.
            sliceAncestryMapping.emplace(entityId, EntityAncestorList());

            // Parents as stored: a loop among them ends the walk where it closes.
            VisitParentChain(SliceParentOf(entityId), SliceParentOf,
                [&](const VQ::EntityId& parentId)
                {
                    // The climb stays within the listed entities. For C under B under A with only
                    // C and B listed, B is examined and A ends the walk. Returning to the entity
                    // itself or meeting a parent that is not live ends it too.
                    if (parentId == entityId || std::find(entityIds.begin(), entityIds.end(), parentId) == entityIds.end() ||
                        !FindLiveEntity(parentId))
                    {
                        return false;
                    }
                    const Address parentAddress = OwningSliceOf(parentId);
                    // A parent in the same instance, or in none, is stepped over and the climb
                    // goes on, so a foreign slice higher up is still found.
                    if (parentAddress.IsValid() && parentAddress != entityAddress)
                    {
                        EntityAncestorList& ancestry = sliceAncestryMapping[entityId];
                        // Each qualifying parent replaces the ancestry of the one below it, hence
                        // the clear before the list is filled again.
                        ancestry.clear();
                        parentAddress.GetReference()->GetInstanceEntityAncestry(parentId, ancestry, 8);
                        // Recorded before classification, so the set also holds entities that turn
                        // out to be unpushable.
                        newEntityIds.insert(entityId);
                        // The copy is needed because the classification can move the list out of
                        // the map and clear it, while its ancestry parameter must stay intact.
                        const EntityAncestorList ancestryCopy = ancestry;
                        ClassifyNewChildEntity(entityId, entityAddress, parentAddress, ancestryCopy, unpushableNewChildEntityIds,
                            sliceAncestryMapping, newChildEntityIdAncestorPairs, acceptedRoots);
                    }
                    return true;
                });
        }
        return {};
    }

    // Finds asset entities that no longer have a live counterpart in an instance. The result and
    // both maps are keyed by the id in the asset, not by a live id, and the maps hold borrowed
    // entity pointers that belong to the asset. The maps are not cleared first.
    EntityIdSet GetUniqueRemovedEntities(const VQStd::vector<Address>& sliceInstances,
        VQStd::unordered_map<VQ::EntityId, VQ::Entity*>& assetEntityIdToAssetEntityMapping,
        VQStd::unordered_map<VQ::EntityId, Address>& assetEntityIdToInstanceAddressMapping)
    {
        EntityIdSet removed;
        for (const Address& address : sliceInstances)
        {
            if (!address.IsValid() || !address.GetReference()->GetSliceAsset().Get() ||
                !address.GetReference()->GetSliceAsset().Get()->GetComponent() || !address.GetInstance()->GetInstantiated())
            {
                continue;
            }
            VQ::SliceComponent::EntityList assetEntities;
            address.GetReference()->GetSliceAsset().Get()->GetComponent()->GetEntities(assetEntities);
            const VQ::SliceComponent::EntityList& liveEntities = address.GetInstance()->GetInstantiated()->m_entities;
            // Every missing entity costs an ancestry request for each live one, so the search is
            // limited to instances with fewer live entities than the asset: 5 in the asset and 4
            // live is searched, 5 and 5 is not.
            if (assetEntities.size() <= liveEntities.size())
            {
                continue;
            }
            for (VQ::Entity* assetEntity : assetEntities)
            {
                // An entity already found missing from an earlier instance is not examined again,
                // so the maps keep the address of the first instance that lacks it.
                if (removed.count(assetEntity->GetId()) != 0)
                {
                    continue;
                }
                bool found = false;
                for (const VQ::Entity* live : liveEntities)
                {
                    EntityAncestorList ancestors;
                    address.GetReference()->GetInstanceEntityAncestry(live->GetId(), ancestors, 1);
                    // The match is by pointer: the nearest ancestor of a live entity must be this
                    // very object in the asset. Ids would not do, as live entities carry their
                    // own.
                    if (!ancestors.empty() && ancestors.front().m_entity == assetEntity)
                    {
                        found = true;
                        break;
                    }
                }
                if (!found)
                {
                    removed.insert(assetEntity->GetId());
                    assetEntityIdToAssetEntityMapping[assetEntity->GetId()] = assetEntity;
                    assetEntityIdToInstanceAddressMapping[assetEntity->GetId()] = address;
                }
            }
        }
        return removed;
    }

    // The slice test comes first, so an entity that is in no slice is answered without the two
    // root queries.
    bool IsSliceOrSubsliceRootEntity(const VQ::EntityId& entityId)
    {
        if (!AskInfo(entityId, &EditorEntityInfoRequests::IsSliceEntity))
        {
            return false;
        }
        const bool isSliceRoot = AskInfo(entityId, &EditorEntityInfoRequests::IsSliceRoot);
        const bool isSubsliceRoot = AskInfo(entityId, &EditorEntityInfoRequests::IsSubsliceRoot);
        return isSliceRoot || isSubsliceRoot;
    }

    // Must be called before the move takes place, because the old parent is read from the
    // transform as it stands. The checks run from cheap to costly, and the ancestries are
    // collected only when the parents share an instance and subslices are involved.
    bool IsReparentNonTrivial(const VQ::EntityId& entityId, const VQ::EntityId& newParentId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);
        VQ::EntityId oldParentId;
        VQ::TransformBus::EventResult(oldParentId, entityId, &VQ::TransformInterface::GetParentId);
        // Moving an entity outside any slice, or the root of a whole slice instance, does not
        // alter the inside of a slice, so it is trivial whatever the parents are.
        if (!AskInfo(entityId, &EditorEntityInfoRequests::IsSliceEntity) || AskInfo(entityId, &EditorEntityInfoRequests::IsSliceRoot))
        {
            return false;
        }
        const Address oldParentAddress = OwningSliceOf(oldParentId);
        const Address newParentAddress = OwningSliceOf(newParentId);
        // Leaving or entering a slice instance counts as non-trivial, and so does a parent on
        // either side that is in no slice. Moving a slice child to no parent lands here as well,
        // since the empty id has no valid address.
        if (!oldParentAddress.IsValid() || !newParentAddress.IsValid() || oldParentAddress.GetInstance() != newParentAddress.GetInstance())
        {
            return true;
        }
        const bool oldIsSubslice = AskInfo(oldParentId, &EditorEntityInfoRequests::IsSubsliceEntity);
        const bool newIsSubslice = AskInfo(newParentId, &EditorEntityInfoRequests::IsSubsliceEntity);
        if (oldIsSubslice != newIsSubslice)
        {
            return true;
        }
        // The two parent flags are equal by now, so testing the old one covers both. If the
        // parents or the entity are not in a subslice, the move stays at the level of the outer
        // slice and is trivial.
        if (!oldIsSubslice || !AskInfo(entityId, &EditorEntityInfoRequests::IsSubsliceEntity))
        {
            return false;
        }
        const auto entityInstances = CollectAncestorInstances(entityId);
        const auto parentInstances = CollectAncestorInstances(newParentId);
        // Every instance the entity descends from must also be an ancestor of the new parent;
        // extra ones on the parent's side do not matter. Entity instances 1 and 2 against parent
        // instances 1, 2 and 3 give false, against 1 and 3 they give true.
        return std::any_of(entityInstances.begin(), entityInstances.end(),
            [&parentInstances](const auto* instance)
            { return std::find(parentInstances.begin(), parentInstances.end(), instance) == parentInstances.end(); });
    }
} // namespace VqToolsFramework::SliceUtilities
