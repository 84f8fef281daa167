/*
 * Builds a tree of nodes over a live object by walking it through the serialize context, and
 * compares two such trees to fill a patch with what differs. BeginNode and EndNode are the walk's
 * callbacks, with m_currentNode marking the innermost node still open. CompareElements then goes
 * down source and target together: containers entry by entry, classes member by member, leaves
 * through their serializer. One state object carries the address of the element in hand, which
 * keys each stored value or removal. Nodes point at the object's own data, so both objects must
 * stay alive and unchanged until the comparison is done.
 */
#include <VqCore/Serialization/DataNodeTree.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ
{
    using DataPatchInternal::AddressType;
    using DataPatchInternal::AddressTypeElement;
    using ElementType = AddressTypeElement::ElementType;

    // Returns false for a null instance or a missing context, leaving an empty tree, and also when
    // the walk reported errors or met an unreadable dynamic field. In those last two cases the
    // nodes gathered so far stay in m_root, so the result has to be checked before the tree is
    // used.
    bool DataNodeTree::Build(const void* rootClassPtr, const Uuid& rootClassId)
    {
        // The old nodes go first because they may point into m_dynamicClassElements, which is
        // cleared below.
        m_root = DataNode();
        m_currentNode = nullptr;
        m_dynamicClassElements.clear();
        m_unreadable = false;
        if (!rootClassPtr || !m_context)
        {
            return false;
        }
        Serialize::ErrorHandler errorHandler;
        m_context->EnumerateInstanceConst(
            rootClassPtr, rootClassId,
            [this](void* ptr, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
            { return BeginNode(ptr, classData, classElement); },
            [this]() { return EndNode(); }, SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, &errorHandler);
        m_currentNode = nullptr;
        return errorHandler.GetErrorCount() == 0 && !m_unreadable;
    }

    bool DataNodeTree::BeginNode(void* ptr, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement)
    {
        // With no node open this is the walk's first element, which fills m_root; later ones
        // become children of the open node.
        DataNode* node = &m_root;
        if (m_currentNode)
        {
            // Only the open node's child list grows, and the children already in it are closed, so
            // the chain of open nodes that EndNode climbs is not disturbed.
            m_currentNode->m_children.emplace_back();
            node = &m_currentNode->m_children.back();
            node->m_parent = m_currentNode;
        }
        node->m_classData = classData;
        if (classData && classData->m_typeId == VqTypeInfo<DynamicSerializableField>::Uuid())
        {
            // The walk reports a held object of a type it does not know and goes past it: it has no node here.
            const auto* field = static_cast<const DynamicSerializableField*>(ptr);
            // Once set, the flag holds for the rest of the build, so a later readable field can't
            // hide an earlier unreadable one. A field that holds nothing valid doesn't set it.
            m_unreadable = m_unreadable || (field->IsValid() && !m_context->FindClassData(field->m_typeId));
        }
        if (classElement && (classElement->m_flags & Serialize::ClassElement::FLG_DYNAMIC_FIELD))
        {
            // The walk's record of a dynamic field lives only as long as the walk.
            m_dynamicClassElements.push_back(*classElement);
            // The node keeps the address of the stored copy, so the container must not relocate
            // its elements while the tree is in use.
            node->m_classElement = &m_dynamicClassElements.back();
        }
        else
        {
            node->m_classElement = classElement;
        }
        node->m_data = ptr; // the walk hands pointees over already dereferenced
        m_currentNode = node;
        return true;
    }

    bool DataNodeTree::EndNode()
    {
        if (m_currentNode)
        {
            // BeginNode gives the root no parent, so closing the root leaves no node open.
            m_currentNode = m_currentNode->m_parent;
        }
        return true;
    }

    namespace
    {
        struct CompareState
        {
            DataPatch::PatchMap& m_patch;
            const DataPatch::FlagsMap& m_sourceFlags;
            const DataPatch::FlagsMap& m_targetFlags;
            SerializeContext& m_context;
            // Path from the root to the element being compared, used as a stack: whoever pushes a
            // step pops it after the call, so siblings start from the same prefix.
            AddressType m_address;
            // Set by a failed store and not reset; the comparison carries on, and CompareElements
            // reports the failure at the end.
            bool m_failed = false;
        };

        void StoreValue(CompareState& state, const DataNode& node)
        {
            // Indexing creates the entry before the copy is tried, so a failure still leaves
            // something at this address.
            VQStd::any& value = state.m_patch[state.m_address];
            if (!DataPatchInternal::CreateDataPatchAny(state.m_context, node.m_data, node.m_classData->m_typeId, value))
            {
                // A value made but not copied whole was refused by its clone, which said why (an object only a
                // live-object factory makes): that is the data's doing, not a reflection mistake to assert on.
                if (value.has_value())
                {
                    VQ_Error("Serialization", false, "Can't store a value of class %s(%s) in the patch: it could not be copied whole.",
                        node.m_classData->m_name ? node.m_classData->m_name : "", node.m_classData->m_typeId.ToFixedString().c_str());
                }
                else
                {
                    VQ_Assert(false, "Unable to store class %s, CreateDataPatchAny Failed. Verify that TypeId %s is properly reflected and is not a generic TypeId",
                        node.m_classData->m_name ? node.m_classData->m_name : "", node.m_classData->m_typeId.ToFixedString().c_str());
                }
                // The empty value left in its place would apply as a removal.
                state.m_failed = true;
            }
        }

        void StoreRemoval(CompareState& state)
        {
            // An empty any is the patch's mark for a removal.
            state.m_patch[state.m_address] = VQStd::any();
        }

        //! The entry's persistent id when its class has one, else its position.
        u64 EntryKey(const SerializeContext& context, const DataNode& entry, u64 position, bool* hasPersistentId = nullptr)
        {
            const Serialize::PersistentIdFunction persistentId = entry.m_classData ? entry.m_classData->GetPersistentId(context) : nullptr;
            if (hasPersistentId)
            {
                *hasPersistentId = persistentId != nullptr;
            }
            return persistentId ? persistentId(entry.m_data) : position;
        }

        // Declared early because the container and member comparisons call back into it for their
        // children.
        void CompareElementsInternal(CompareState& state, const DataNode& source, const DataNode& target, DataPatch::Flags parentFlags);

        // Entries with a persistent id are matched by that id, the others by position. Going from
        // A, B, C to A, C, ids give a single removal, that of B. Without ids, position 1 compares
        // B with C and position 2 is removed.
        void CompareContainers(CompareState& state, const DataNode& source, const DataNode& target, DataPatch::Flags flags)
        {
            struct SourceEntry
            {
                const DataNode* m_node;
                u64 m_key;
                bool m_hasPersistentId;
                bool m_matched;
            };
            VQStd::vector<SourceEntry> sourceEntries;
            u64 position = 0;
            for (const DataNode& entry : source.m_children)
            {
                bool hasPersistentId = false;
                // The position advances for entries with an id too, so it always equals the
                // entry's index in sourceEntries.
                const u64 key = EntryKey(state.m_context, entry, position++, &hasPersistentId);
                sourceEntries.push_back({ &entry, key, hasPersistentId, false });
            }

            u64 targetPosition = 0;
            for (const DataNode& entry : target.m_children)
            {
                bool hasPersistentId = false;
                const u64 key = EntryKey(state.m_context, entry, targetPosition, &hasPersistentId);
                SourceEntry* match = nullptr;
                if (hasPersistentId)
                {
                    auto found = std::find_if(sourceEntries.begin(), sourceEntries.end(),
                        [key](const SourceEntry& candidate) { return candidate.m_hasPersistentId && candidate.m_key == key; });
                    match = found != sourceEntries.end() ? &*found : nullptr;
                }
                else if (targetPosition < sourceEntries.size())
                {
                    match = &sourceEntries[targetPosition];
                }
                ++targetPosition;

                // The step has to be on the address before comparing or storing, since both the
                // flag lookup and the patch key read it.
                state.m_address.emplace_back(key, entry.m_classData, nullptr, ElementType::ContainerEntry);
                if (match)
                {
                    // Marked even if the comparison finds no difference; otherwise the last loop
                    // would record the entry as removed.
                    match->m_matched = true;
                    CompareElementsInternal(state, *match->m_node, entry, flags);
                }
                else
                {
                    // A new entry is stored whole, so its children get no entries of their own.
                    StoreValue(state, entry);
                }
                state.m_address.pop_back();
            }

            // Removals wait until all target entries have been seen, as a match by id may come at
            // any position.
            for (const SourceEntry& entry : sourceEntries)
            {
                if (!entry.m_matched)
                {
                    state.m_address.emplace_back(entry.m_key, entry.m_node->m_classData, nullptr, ElementType::ContainerEntry);
                    StoreRemoval(state);
                    state.m_address.pop_back();
                }
            }
        }

        // Gives the first child with that name CRC, or null; children without a class element are
        // passed over.
        const DataNode* FindMember(const DataNode& node, u32 nameCrc)
        {
            for (const DataNode& child : node.m_children)
            {
                if (child.m_classElement && child.m_classElement->m_nameCrc == nameCrc)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        // Members are paired by name CRC, so their order in the two trees doesn't matter. The
        // first loop handles members the target has, the second those found only in the source.
        void CompareMembers(CompareState& state, const DataNode& source, const DataNode& target, DataPatch::Flags flags)
        {
            // Reads the class element without a check, so both loops test for one before calling
            // it.
            auto memberStep = [](const DataNode& child)
            { return AddressTypeElement(Crc32(child.m_classElement->m_nameCrc), child.m_classData, child.m_classElement, ElementType::Member); };

            for (const DataNode& targetChild : target.m_children)
            {
                if (!targetChild.m_classElement)
                {
                    continue;
                }
                const DataNode* sourceChild = FindMember(source, targetChild.m_classElement->m_nameCrc);
                state.m_address.push_back(memberStep(targetChild));
                if (sourceChild)
                {
                    CompareElementsInternal(state, *sourceChild, targetChild, flags);
                }
                else
                {
                    StoreValue(state, targetChild);
                }
                state.m_address.pop_back();
            }
            for (const DataNode& sourceChild : source.m_children)
            {
                if (sourceChild.m_classElement && !FindMember(target, sourceChild.m_classElement->m_nameCrc))
                {
                    state.m_address.push_back(memberStep(sourceChild));
                    StoreRemoval(state);
                    state.m_address.pop_back();
                }
            }
        }

        // The order of the tests matters. A lock ends the comparison before anything below this
        // address can be stored, and a change of type stores the whole target value, because
        // members of different classes can't be paired. A class with both a container and a
        // serializer is compared as a container.
        void CompareElementsInternal(CompareState& state, const DataNode& source, const DataNode& target, DataPatch::Flags parentFlags)
        {
            // Flags are looked up by the current address and combined with the parent's, then
            // handed down as parentFlags for the next level.
            const DataPatch::Flags flags =
                DataPatch::CalculateDataFlagsAtThisAddress(state.m_sourceFlags, state.m_targetFlags, parentFlags, state.m_address);
            if (flags & DataPatch::LockEffect)
            {
                return;
            }
            if (!source.m_classData || !target.m_classData)
            {
                return; // an unreflected value was already reported by the walk
            }
            if (source.m_classData->m_typeId != target.m_classData->m_typeId)
            {
                StoreValue(state, target);
                return;
            }
            if (source.m_classData->m_container)
            {
                CompareContainers(state, source, target, flags);
            }
            else if (source.m_classData->m_serializer)
            {
                // The force-store flag is tested first and skips the comparison, so a leaf is
                // stored even when both values are equal.
                if ((flags & DataPatch::ForceStoreEffect) == 0 && source.m_classData->m_serializer->CompareValueData(source.m_data, target.m_data))
                {
                    return;
                }
                StoreValue(state, target);
            }
            else
            {
                CompareMembers(state, source, target, flags);
            }
        }
    } // namespace

    // Both nodes must be non-null. The patch is not cleared here, so entries it already holds stay
    // unless the same address is written again. On false it may still hold the differences that
    // could be stored, along with an empty value for one that couldn't, so it should not be
    // applied.
    bool DataNodeTree::CompareElements(const DataNode* sourceNode, const DataNode* targetNode, DataPatch::PatchMap& patch,
        const DataPatch::FlagsMap& sourceFlags, const DataPatch::FlagsMap& targetFlags, SerializeContext& context)
    {
        CompareState state{ patch, sourceFlags, targetFlags, context, AddressType() };
        // The root is compared at the empty address with no inherited flags; if the two root types
        // differ, the patch gets the whole target object under that empty address.
        CompareElementsInternal(state, *sourceNode, *targetNode, 0);
        return !state.m_failed;
    }
} // namespace VQ
