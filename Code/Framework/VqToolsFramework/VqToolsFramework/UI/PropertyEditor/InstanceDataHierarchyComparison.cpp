/*
 * Compares the tree of an edited object with reference objects, finds nodes by address, and copies
 * values from one tree into the objects of another. A refresh builds one tree per reference, walks
 * it against the edited tree and turns the reported differences into marks and placeholder
 * children, so the reference trees must live as long as those marks. A copy first checks the whole
 * pair of trees for type conflicts and then writes values top down. Both walks pair container
 * elements by identifier. A node marked as removed belongs to a reference and not to the edited
 * object, so copying passes over it.
 */
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>

#include <algorithm>
#include <deque>

namespace VqToolsFramework
{
    namespace
    {
        // Types are compared by id, so two different class records with the same id count as one
        // type. Two nulls are the same type; a null and a record are not.
        bool SameType(const VQ::Serialize::ClassData* a, const VQ::Serialize::ClassData* b)
        {
            if (!a || !b)
            {
                return a == b;
            }
            return a->m_typeId == b->m_typeId;
        }

        // Classes derived from the component base count too. A class without RTTI data cannot be
        // tested and gives false.
        bool IsComponent(const VQ::Serialize::ClassData* classData)
        {
            return classData && classData->m_azRtti && classData->m_azRtti->IsTypeOf(VQ::VqTypeInfo<VQ::Component>::Uuid());
        }

        //! Whether a copy of source onto target runs to its end: it refuses two nodes of different types, at the top
        //! or in a pair of children it would descend into. Found partway, the refusal would leave the siblings before
        //! it copied and the target's surplus elements erased from the tree: checked first, it changes nothing.
        bool CanCopy(const InstanceDataNode& source, const InstanceDataNode& target, const InstanceDataNode::Address& filter)
        {
            const VQ::Serialize::ClassData* classData = target.GetClassMetadata();
            // This refuses a pair in which either side has no class data, which lets the copy read
            // the target's class data without a null test.
            if (!source.GetClassMetadata() || !classData || source.GetClassMetadata()->m_typeId != classData->m_typeId)
            {
                return false;
            }
            // A value with a serializer is copied as a whole, and the copy never visits its
            // children, so nothing below it needs checking.
            if (classData->m_serializer)
            {
                return true;
            }
            for (const InstanceDataNode& sourceChild : source.GetChildren())
            {
                // These are the skip conditions of the copy loop and have to stay in step with it.
                // If this check skipped a pair that the copy enters, a type conflict could surface
                // halfway through the copy.
                if (sourceChild.IsRemovedVersusComparison() ||
                    (!filter.empty() && sourceChild.ComputeAddress() != filter && !sourceChild.ChildMatchesAddress(filter)))
                {
                    continue;
                }
                const auto& children = target.GetChildren();
                const auto targetChild = std::find_if(children.begin(), children.end(), [&sourceChild](const InstanceDataNode& child)
                    { return !child.IsRemovedVersusComparison() && child.GetIdentifier() == sourceChild.GetIdentifier(); });
                // With no partner there is no pair to descend into; for a container the copy will
                // create this element from the source.
                if (targetChild == children.end())
                {
                    continue;
                }
                // Two children that both lack class data pass this test and are refused by the
                // nested call instead, which reports no error text.
                if (!SameType(sourceChild.GetClassMetadata(), targetChild->GetClassMetadata()))
                {
                    auto name = [](const VQ::Serialize::ClassData* data) { return data && data->m_name ? data->m_name : ""; };
                    auto id = [](const VQ::Serialize::ClassData* data) { return data ? data->m_typeId.ToString() : VQStd::string(); };
                    VQ_Error("Serializer", false, "Nodes with same identifier are not of the same serializable type: types \"%s\" : %s and \"%s\" : %s.",
                        name(sourceChild.GetClassMetadata()), id(sourceChild.GetClassMetadata()).c_str(), name(targetChild->GetClassMetadata()),
                        id(targetChild->GetClassMetadata()).c_str());
                    return false;
                }
                if (!CanCopy(sourceChild, *targetChild, filter))
                {
                    return false;
                }
            }
            return true;
        }

        // Only the first instance is saved, so the node needs at least one instance and class
        // data; the callers test both. Old content of the buffer is dropped first, and false means
        // that the bytes must not be used.
        bool SaveValue(const InstanceDataNode& node, InstanceDataHierarchy::Bytes& bytes)
        {
            bytes.clear();
            VQ::IO::ByteContainerStream stream(&bytes);
            return VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamBinary, node.GetInstance(0),
                node.GetClassMetadata()->m_typeId, node.GetSerializeContext(), node.GetClassMetadata());
        }
    } // namespace

    bool InstanceDataNode::HasChangesVersusComparison(bool includeChildren) const
    {
        // Any mark counts: new, different or removed. A container whose only change is an added
        // element carries no mark of its own, so such a change is found only when the children are
        // included.
        if (m_comparisonFlags)
        {
            return true;
        }
        if (includeChildren)
        {
            for (const InstanceDataNode& child : m_children)
            {
                if (child.HasChangesVersusComparison(true))
                {
                    return true;
                }
            }
        }
        return false;
    }

    void InstanceDataHierarchy::AddComparisonInstance(void* instance, const VQ::Uuid& classId)
    {
        // The type can be checked only once a root instance exists; a comparison instance added
        // before that is checked during the refresh. Nothing is built or compared here.
        VQ_Assert(m_rootInstances.empty() || m_rootInstances.front().second == classId,
            "Compare instance type does not match root instance type.");
        m_comparisonInstances.emplace_back(instance, classId);
    }

    void InstanceDataHierarchy::SetValueComparisonFunction(const ValueComparisonFunction& function)
    {
        // An empty function restores the default comparison and does not switch comparing off.
        m_valueComparisonFunction = function ? function : ValueComparisonFunction(&DefaultValueComparisonFunction);
    }

    bool InstanceDataHierarchy::DefaultValueComparisonFunction(const InstanceDataNode* source, const InstanceDataNode* target)
    {
        // A side without instances has nothing to read: two such nodes are equal, and one against
        // a node with instances is different. Otherwise only the first instance of each side is
        // compared.
        if (source->GetNumInstances() == 0 || target->GetNumInstances() == 0)
        {
            return source->GetNumInstances() == target->GetNumInstances();
        }
        if (!source->GetClassMetadata() || !target->GetClassMetadata())
        {
            return source->GetClassMetadata() == target->GetClassMetadata();
        }
        const auto& serializer = target->GetClassMetadata()->m_serializer;
        if (!serializer)
        {
            // Without a serializer there is no way to compare content here, so the two are equal
            // only if they are the same object in memory.
            return source->GetInstance(0) == target->GetInstance(0);
        }
        return serializer->CompareValueData(source->GetInstance(0), target->GetInstance(0));
    }

    bool InstanceDataHierarchy::RefreshComparisonData(unsigned int accessFlags, const DynamicEditDataProvider& provider)
    {
        // The tree must have been built first, because the class data is what shows that there is
        // something to compare.
        if (!m_classData || m_comparisonInstances.empty())
        {
            return false;
        }

        // The tree may be deep: clear it without recursion, dropping the placeholders of the last comparison.
        VQStd::vector<InstanceDataNode*> stack;
        stack.reserve(32);
        stack.push_back(this);
        while (!stack.empty())
        {
            InstanceDataNode* node = stack.back();
            stack.pop_back();
            // Clearing also wipes the removed mark. A parent therefore drops its placeholder
            // children before they could be pushed and cleared themselves; in the other order a
            // placeholder would lose its mark and pass for a real child.
            node->ClearComparisonData();
            node->m_children.remove_if([](const InstanceDataNode& child) { return child.IsRemovedVersusComparison(); });
            for (InstanceDataNode& child : node->m_children)
            {
                stack.push_back(&child);
            }
        }
        // Nodes point into these trees through their comparison node, and placeholders borrow
        // class elements and edit data from them. They may be freed only now that the loop above
        // has dropped all those pointers.
        m_comparisonHierarchies.clear();

        bool same = true;
        for (const auto& [instance, typeId] : m_comparisonInstances)
        {
            VQ_Assert(typeId == m_rootInstances.front().second, "Compare instance type does not match root instance type.");
            // Each tree is allocated on its own, so pointers into earlier trees stay valid when
            // this vector grows.
            auto& comparison = m_comparisonHierarchies.emplace_back(new InstanceDataHierarchy());
            comparison->AddRootInstance(instance, typeId);
            comparison->Build(m_context, accessFlags, provider);
            if (!comparison->m_classData)
            {
                continue;
            }
            // The reference is the source and the edited tree is the target. New thus means that
            // the edited object has a value the reference lacks, and removed means the opposite.
            CompareHierarchies(comparison.get(), this, m_valueComparisonFunction, m_context,
                [&same](InstanceDataNode* node, Bytes&)
                {
                    // All marks were cleared at the start, so a node that is already marked new
                    // was marked by an earlier reference in this same refresh, and the result is
                    // already false.
                    if (!node->IsNewVersusComparison())
                    {
                        node->MarkNewVersusComparison();
                        same = false;
                    }
                },
                [&same](const InstanceDataNode* sourceNode, InstanceDataNode* targetParent)
                {
                    if (targetParent)
                    {
                        // Children live in a list, so appending one moves no existing node and
                        // pointers held by the running comparison stay valid. Only containers
                        // report missing children, so placeholders never disturb the child counts
                        // compared for plain classes.
                        InstanceDataNode& placeholder = targetParent->m_children.emplace_back();
                        placeholder.m_parent = targetParent;
                        placeholder.m_root = targetParent->m_root;
                        placeholder.m_context = targetParent->m_context;
                        // The placeholder shows the missing value itself, so it keeps the comparison's instances.
                        placeholder.m_instances = sourceNode->m_instances;
                        placeholder.m_classData = sourceNode->m_classData;
                        placeholder.m_classElement = sourceNode->m_classElement;
                        placeholder.m_elementEditData = sourceNode->m_elementEditData;
                        placeholder.m_groupElementData = sourceNode->m_groupElementData;
                        placeholder.m_identifier = sourceNode->m_identifier;
                        placeholder.m_comparisonNode = sourceNode;
                        placeholder.MarkRemovedVersusComparison();
                        // A container has no value comparison of its own, so the missing element
                        // is what makes it different.
                        targetParent->MarkDifferentVersusComparison();
                    }
                    same = false;
                },
                [&same](const InstanceDataNode* sourceNode, InstanceDataNode* targetNode, Bytes&, Bytes&)
                {
                    if (!targetNode->IsDifferentVersusComparison())
                    {
                        targetNode->m_comparisonNode = sourceNode;
                        targetNode->MarkDifferentVersusComparison();
                    }
                    same = false;
                });
        }
        return same;
    }

    void InstanceDataHierarchy::CompareHierarchies(const InstanceDataNode* source, InstanceDataNode* target,
        const ValueComparisonFunction& valueComparison, VQ::SerializeContext* context, const NewNodeCB& newNode,
        const RemovedNodeCB& removedNode, const ChangedNodeCB& changedNode)
    {
        // Class data and type records are looked up through the context, so both trees have to
        // come from the same one.
        VQ_Assert(source->GetSerializeContext() == target->GetSerializeContext(),
            "Attempting to compare hierarchies from different serialization contexts.");
        // The whole recursion shares these two buffers. A callback that wants to keep the bytes
        // has to copy them, because the next difference overwrites them.
        Bytes sourceBytes;
        Bytes targetBytes;
        CompareHierarchies(source, target, sourceBytes, targetBytes, valueComparison, context, newNode, removedNode, changedNode);
    }

    void InstanceDataHierarchy::CompareHierarchies(const InstanceDataNode* source, InstanceDataNode* target, Bytes& sourceBytes,
        Bytes& targetBytes, const ValueComparisonFunction& valueComparison, VQ::SerializeContext* context, const NewNodeCB& newNode,
        const RemovedNodeCB& removedNode, const ChangedNodeCB& changedNode)
    {
        // The partner is recorded before the type test, so it is set even when the comparison of
        // this pair ends right there. With several references the last one that reaches the node
        // stays recorded.
        target->m_comparisonNode = source;
        const VQ::Serialize::ClassData* sourceClass = source->m_classData;
        const VQ::Serialize::ClassData* targetClass = target->m_classData;
        if (!sourceClass || !targetClass || sourceClass->m_typeId != targetClass->m_typeId)
        {
            return;
        }
        // The reference keeps the chosen function alive until the method returns. It is also what
        // the nested calls receive, so the default is picked at most once, at the top.
        const ValueComparisonFunction& equal = valueComparison ? valueComparison : ValueComparisonFunction(&DefaultValueComparisonFunction);

        // There are three cases: a plain class is compared child by child, a value with a
        // serializer as a whole, and a container by the identifiers of its elements.
        if (!targetClass->m_container && !targetClass->m_serializer)
        {
            if (source->m_children.size() == target->m_children.size())
            {
                // Children are paired by position and not by identifier. This relies on both sides
                // having the same type, and it is why the counts must be equal before the two
                // lists are walked together.
                auto sourceChild = source->m_children.begin();
                for (InstanceDataNode& targetChild : target->m_children)
                {
                    CompareHierarchies(&*sourceChild++, &targetChild, sourceBytes, targetBytes, equal, context, newNode, removedNode,
                        changedNode);
                }
            }
            else
            {
                VQ_Error("Serializer", false,
                    "Non-container elements have mismatched sub-element counts. This a recoverable error, but the entire "
                    "sub-hierarchy will be considered differing as no further drill-down is possible.");
                // With 3 children against 2, say, no pairing by position can be relied on, so the
                // node itself is reported once as changed. The buffers are emptied so that the
                // callback does not see bytes of an earlier difference.
                sourceBytes.clear();
                targetBytes.clear();
                if (changedNode)
                {
                    changedNode(source, target, sourceBytes, targetBytes);
                }
            }
            return;
        }

        if (!targetClass->m_container)
        {
            VQ_Assert(sourceClass == targetClass, "Comparison raw data for mismatched types.");
            if (!equal(source, target))
            {
                sourceBytes.clear();
                targetBytes.clear();
                // Both sides need an instance to be saved. If one has none, the callback still
                // runs, but with two empty buffers.
                if (target->GetNumInstances() && source->GetNumInstances())
                {
                    VQ::IO::ByteContainerStream targetStream(&targetBytes);
                    targetClass->m_serializer->Save(target->GetInstance(0), targetStream, false);
                    VQ::IO::ByteContainerStream sourceStream(&sourceBytes);
                    targetClass->m_serializer->Save(source->GetInstance(0), sourceStream, false);
                }
                if (changedNode)
                {
                    changedNode(source, target, sourceBytes, targetBytes);
                }
            }
            return;
        }

        // Elements are matched by identifier, so order does not matter. With source elements 1, 2,
        // 3 and target elements 2, 3, 4, this loop compares 2 and 3 and reports 4 as new; the loop
        // at the end reports 1 as removed.
        for (InstanceDataNode& targetChild : target->m_children)
        {
            if (targetChild.IsRemovedVersusComparison())
            {
                continue;
            }
            const InstanceDataNode* match = nullptr;
            for (const InstanceDataNode& sourceChild : source->m_children)
            {
                if (sourceChild.m_identifier == targetChild.m_identifier)
                {
                    match = &sourceChild;
                    break;
                }
            }
            if (match)
            {
                CompareHierarchies(match, &targetChild, sourceBytes, targetBytes, equal, context, newNode, removedNode, changedNode);
                continue;
            }

            // The subtree is new: its top value is serialized once and handed to the report of every node below it.
            Bytes newBytes;
            // An element without class data or instances cannot be saved; its nodes are still
            // reported, with empty bytes.
            if (targetChild.m_classData && targetChild.GetNumInstances())
            {
                const bool saved = SaveValue(targetChild, newBytes);
                VQ_Assert(saved, "Unable to serialize class %s, SaveObjectToStream() failed.",
                    targetChild.m_classData->m_name ? targetChild.m_classData->m_name : "");
            }
            VQStd::vector<InstanceDataNode*> stack;
            stack.reserve(32);
            stack.push_back(&targetChild);
            while (!stack.empty())
            {
                InstanceDataNode* node = stack.back();
                stack.pop_back();
                // An earlier reference's placeholder shows a value the edited object lacks: marked new it would pass
                // for one of the edited values, outlive the next refresh and keep showing that reference's memory.
                if (node->IsRemovedVersusComparison())
                {
                    continue;
                }
                if (newNode)
                {
                    newNode(node, newBytes);
                }
                // The component itself has been reported, but the nodes inside it are not.
                if (IsComponent(node->m_classData))
                {
                    continue;
                }
                for (InstanceDataNode& child : node->m_children)
                {
                    stack.push_back(&child);
                }
            }
        }

        for (const InstanceDataNode& sourceChild : source->m_children)
        {
            // Placeholders of earlier references count as present here. If two references both
            // hold element 5 and the edited object does not, the first adds the placeholder and
            // the second finds it, so element 5 is shown once.
            const bool kept = std::any_of(target->m_children.begin(), target->m_children.end(),
                [&sourceChild](const InstanceDataNode& child) { return child.m_identifier == sourceChild.m_identifier; });
            if (!kept && removedNode)
            {
                removedNode(&sourceChild, target);
            }
        }
    }

    InstanceDataNode* InstanceDataHierarchy::FindNodeByAddress(const Address& address) const
    {
        // An address runs from the node up to the root, so its last entry has to be the identifier
        // of this root.
        if (!m_classData || address.empty() || address.back() != m_identifier)
        {
            return nullptr;
        }
        const InstanceDataNode* node = this;
        // The walk goes from the entry before the root's down to entry 0. For the address {7, 5,
        // 1} the root is 1, i is 1 and finds child 5, then i is 0 and finds its child 7. An
        // address with the root alone skips the loop and returns the root.
        for (std::size_t i = address.size() - 1; i-- > 0;)
        {
            const InstanceDataNode* next = nullptr;
            for (const InstanceDataNode& child : node->m_children)
            {
                if (child.m_identifier == address[i])
                {
                    next = &child;
                    break;
                }
            }
            if (!next)
            {
                return nullptr;
            }
            node = next;
        }
        return const_cast<InstanceDataNode*>(node);
    }

    InstanceDataNode* InstanceDataHierarchy::FindNodeByPartialAddress(const Address& address) const
    {
        if (!m_classData || address.empty())
        {
            return nullptr;
        }
        std::deque<const InstanceDataNode*> queue;
        queue.push_back(this);
        // The search starts with the last entry, the one nearest the root, and k counts down to
        // the node that is wanted.
        std::size_t k = address.size() - 1;
        while (!queue.empty())
        {
            const InstanceDataNode* node = queue.front();
            queue.pop_front();
            if (node->m_identifier == address[k])
            {
                if (k == 0)
                {
                    return const_cast<InstanceDataNode*>(node);
                }
                // From here on only nodes below the match are searched, which enforces the order
                // of the entries. For {7, 1} and a path 1, 5, 7, the root matches 1, node 5 is
                // passed over and node 7 is returned. The search goes level by level, so the match
                // nearest the root is taken, and it is not taken back later.
                queue.clear();
                --k;
            }
            for (const InstanceDataNode& child : node->m_children)
            {
                queue.push_back(&child);
            }
        }
        return nullptr;
    }

    bool InstanceDataHierarchy::CopyInstanceData(const InstanceDataNode* source, InstanceDataNode* target, VQ::SerializeContext* context,
        const ContainerChildNodeBeingRemovedCB& removing, const ContainerChildNodeBeingCreatedCB& creating, const Address& filter)
    {
        // Without a context from the caller the application is asked for its own; if there is
        // none, nothing is copied.
        if (!context)
        {
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            VQ_Assert(context, "Failed to retrieve application serialization context");
            if (!context)
            {
                return false;
            }
        }
        // This runs before any event, callback or write, so a refused copy leaves the objects and
        // the tree as they were.
        if (!CanCopy(*source, *target, filter))
        {
            return false;
        }
        return CopyCheckedInstanceData(source, target, context, removing, creating, filter);
    }

    bool InstanceDataHierarchy::CopyCheckedInstanceData(const InstanceDataNode* source, InstanceDataNode* target, VQ::SerializeContext* context,
        const ContainerChildNodeBeingRemovedCB& removing, const ContainerChildNodeBeingCreatedCB& creating, const Address& filter)
    {
        const VQ::Serialize::ClassData* classData = target->m_classData;

        VQ::Serialize::IEventHandler* events = classData->m_eventHandler;
        // A class without an event handler makes this a no-op. Every begin needs its end, so any
        // new return after the first call must call it with false.
        auto notify = [target, events](bool begin)
        {
            for (std::size_t i = 0; events && i < target->GetNumInstances(); ++i)
            {
                begin ? events->OnWriteBegin(target->GetInstance(i)) : events->OnWriteEnd(target->GetInstance(i));
            }
        };
        notify(true);

        bool result = true;
        if (classData->m_serializer)
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            // The first source instance supplies the value for all target instances.
            classData->m_serializer->Save(source->GetInstance(0), stream, false);
            for (std::size_t i = 0; i < target->GetNumInstances(); ++i)
            {
                // Saving leaves the stream at its end, and so does each load, so it is rewound
                // before every target instance.
                stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
                classData->m_serializer->Load(target->GetInstance(i), stream, classData->m_version, false);
            }
            notify(false);
            return true;
        }

        VQ::Serialize::IDataContainer* container = classData->m_container;
        // Elements to be removed are only noted here as pairs of container and element address.
        // The real removal waits until the kept elements have been copied, because removing from a
        // contiguous container shifts the others and their nodes would point to wrong addresses.
        VQStd::vector<VQStd::pair<void*, void*>> removals;
        if (container)
        {
            for (auto it = target->m_children.begin(); it != target->m_children.end();)
            {
                InstanceDataNode& targetChild = *it;
                // With a filter, the only element that can be removed is the one at exactly that
                // address; other surplus elements stay.
                const bool filteredOut = !filter.empty() && targetChild.ComputeAddress() != filter;
                const bool inSource = std::any_of(source->m_children.begin(), source->m_children.end(),
                    [&targetChild](const InstanceDataNode& child)
                    { return !child.IsRemovedVersusComparison() && child.m_identifier == targetChild.m_identifier; });
                if (targetChild.IsRemovedVersusComparison() || filteredOut || inSource)
                {
                    ++it;
                    continue;
                }
                for (std::size_t i = 0; i < target->GetNumInstances() && i < targetChild.GetNumInstances(); ++i)
                {
                    // The stored address is used and not GetInstance, since for an element held by
                    // pointer it is the slot inside the container, and the container removes by
                    // slot.
                    removals.emplace_back(target->GetInstance(i), targetChild.m_instances[i]);
                }
                if (removing)
                {
                    // The callback has to run before the erase, which destroys the node and
                    // everything below it.
                    removing(&targetChild);
                }
                it = target->m_children.erase(it);
            }
        }

        // New elements wait until the copies and removals are done, because reserving room can
        // make a container move its storage and invalidate the element addresses still in use.
        VQStd::vector<const InstanceDataNode*> creations;
        for (const InstanceDataNode& sourceChild : source->m_children)
        {
            if (sourceChild.IsRemovedVersusComparison())
            {
                continue;
            }
            if (!filter.empty() && sourceChild.ComputeAddress() != filter && !sourceChild.ChildMatchesAddress(filter))
            {
                continue;
            }
            InstanceDataNode* targetChild = nullptr;
            for (InstanceDataNode& child : target->m_children)
            {
                if (!child.IsRemovedVersusComparison() && child.m_identifier == sourceChild.m_identifier)
                {
                    targetChild = &child;
                    break;
                }
            }
            if (targetChild)
            {
                // A failure below does not stop the siblings; it is remembered for the return
                // value, and elements found missing after it are no longer queued.
                if (!CopyCheckedInstanceData(&sourceChild, targetChild, context, removing, creating, filter))
                {
                    result = false;
                }
            }
            else
            {
                VQ_Assert(container, "Hierarchy mismatch occurred, but not on a container element.");
                if (container && result)
                {
                    creations.push_back(&sourceChild);
                }
            }
        }

        // Removing from the highest address down keeps the lower element addresses valid.
        std::sort(removals.begin(), removals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        // If the elements at 100 and 116 of a contiguous container go, 116 is removed first;
        // starting with 100 would shift the other one to a lower address. Elements of several
        // target containers share the list, but within each container the order still runs
        // downwards.
        for (const auto& [containerInstance, element] : removals)
        {
            container->RemoveElement(containerInstance, element, context);
        }

        for (const InstanceDataNode* sourceChild : creations)
        {
            if (creating)
            {
                creating(sourceChild, target);
            }
            if (!sourceChild->m_classData || !sourceChild->m_classElement || !sourceChild->GetNumInstances())
            {
                continue;
            }
            Bytes bytes;
            // The source element is saved once, and the same bytes are loaded into a new element
            // of each target container.
            const bool saved = SaveValue(*sourceChild, bytes);
            VQ_Assert(saved, "Failed to save source element to data stream.");
            if (!saved)
            {
                continue;
            }
            const VQ::Serialize::ClassElement* element = sourceChild->m_classElement;
            for (std::size_t i = 0; i < target->GetNumInstances(); ++i)
            {
                void* containerInstance = target->GetInstance(i);
                // A reserved slot is not yet part of the container. It has to end either in
                // StoreElement once it is filled or in FreeReservedElement when the element is
                // given up.
                void* slot = container->ReserveElement(containerInstance, element);
                VQ_Assert(slot, "Failed to allocate container element");
                if (!slot)
                {
                    continue;
                }
                void* loadTarget = slot;
                // For an element held by pointer the slot is only room for a pointer, so the
                // object itself has to be created first.
                if (element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER)
                {
                    const VQ::Serialize::ClassData* elementClass = sourceChild->m_classData;
                    VQ_Assert(elementClass->m_factory,
                        "We are attempting to create '%s', but no factory is provided! Either provide factory or change data member '%s' to value not pointer!",
                        classData->m_name ? classData->m_name : "", element->m_name ? element->m_name : "");
                    if (!elementClass->m_factory)
                    {
                        container->FreeReservedElement(containerInstance, slot, context);
                        continue;
                    }
                    if (!VQ::Serialize::CreatesOwnedInstances(elementClass))
                    {
                        // The copy is the target container's to own and free, and the source's data would be loaded
                        // into it: a factory that gives out an object living elsewhere (the application's start-up
                        // settings) would have that object overwritten, and later freed by the container.
                        VQ_Error("InstanceDataHierarchy", false,
                            "No element of class %s(%s) is copied into the container: its factory gives out an object that lives elsewhere.",
                            elementClass->m_name ? elementClass->m_name : "", elementClass->m_typeId.ToFixedString().c_str());
                        container->FreeReservedElement(containerInstance, slot, context);
                        result = false;
                        continue;
                    }
                    void* created = elementClass->m_factory->Create(elementClass->m_name);
                    // The object has the source element's actual class, while the container holds
                    // pointers to the declared element type. With a base class the two addresses
                    // can differ, so the pointer has to be converted before it is stored.
                    void* cast = context->DownCast(created, elementClass->m_typeId, element->m_typeId, elementClass->m_azRtti, element->m_azRtti);
                    VQ_Assert(cast, "Can't cast container element %s(0x%x) to %s, make sure classes are registered in the system and not generics!",
                        element->m_name ? element->m_name : "NULL", element->m_nameCrc, elementClass->m_name ? elementClass->m_name : "");
                    if (!cast)
                    {
                        // Neither a null element nor an object of another type goes into the container.
                        if (created)
                        {
                            // The object never reached the slot, so nothing else would free it.
                            elementClass->m_factory->Destroy(created);
                        }
                        container->FreeReservedElement(containerInstance, slot, context);
                        result = false;
                        continue;
                    }
                    *static_cast<void**>(slot) = cast;
                    // The bytes describe the actual class, so they are loaded at the start of the
                    // created object and not through the converted pointer in the slot.
                    loadTarget = created;
                }
                VQ::IO::ByteContainerStream stream(&bytes);
                stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
                const bool loaded = VQ::Utils::LoadObjectFromStreamInPlace(stream, context, sourceChild->m_classData, loadTarget,
                    VQ::ObjectStream::FilterDescriptor(&VQ::Data::AssetFilterNoAssetLoading));
                VQ_Assert(loaded, "Failed to copy element to target.");
                // Storing comes after loading because a container that sorts or hashes its
                // elements needs the final value to place them. No node is added to the target
                // tree for the new element, nor are the stored addresses of the other nodes
                // updated.
                container->StoreElement(containerInstance, slot);
            }
        }

        // The end of the write is announced only after the removals and additions, so the handler
        // sees the final content.
        notify(false);
        // False means that at least one element here or below was refused; what was copied besides
        // it stays in the target.
        return result;
    }
} // namespace VqToolsFramework
