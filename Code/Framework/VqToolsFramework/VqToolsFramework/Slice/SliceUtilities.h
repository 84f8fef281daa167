#pragma once
// What may be compared against and pushed to a slice: the slice flags that
// reflection metadata puts on fields, whether a field may be pushed, whether
// an entity is the root of its slice, a comparison copy of a slice asset's
// entity carrying the ids of a live instance, and whether adding one slice
// instance to another would make a slice contain itself. Read only: nothing
// here changes an entity, a slice or a file.

#include <VqCore/Slice/SliceComponent.h>

#include <memory>

namespace VQ
{
    class Entity;
    class SerializeContext;
    namespace Edit
    {
        struct ClassData;
        struct ElementData;
    }
}

namespace VqToolsFramework
{
    class InstanceDataNode;

    namespace SliceUtilities
    {
        //! Bits of the SliceFlags edit attribute.
        enum SliceFlags : VQ::u32
        {
            SkipReferenceGathering = 1,
            NeverPushable = 2,
            NotPushableOnRoot = 4,
        };

        //! The element's flags or'ed with those of the class's editor-data element; 0 for what is missing.
        VQ::u32 GetSliceFlags(const VQ::Edit::ElementData* elementEditData, const VQ::Edit::ClassData* classEditData);
        //! 0 for a node without class data.
        VQ::u32 GetNodeSliceFlags(const InstanceDataNode& node);
        //! False for NeverPushable, and for NotPushableOnRoot on a slice root; true without class data.
        bool IsNodePushable(const InstanceDataNode& node, bool isRootEntity);
        //! The entity has an editor transform without a parent.
        bool IsRootEntity(const VQ::Entity& entity);
        //! A clone of the slice asset's entity whose references to other entities
        //! carry the instance's live ids; its own id is kept. Asserts "Provided
        //! source entity is not a member of the provided slice instance." for an
        //! entity outside the instance and clones it anyway. Null when cloning fails.
        std::unique_ptr<VQ::Entity> CloneSliceEntityForComparison(
            const VQ::Entity& sourceEntity, const VQ::SliceComponent::SliceInstance& instance, VQ::SerializeContext& serializeContext);
        //! False when the addition would form a slice cycle: the same instance, the
        //! same slice asset, or a target slice that the added slice references.
        //! Asserts for an invalid instance to add.
        bool CheckSliceAdditionCyclicDependencySafe(
            const VQ::SliceComponent::SliceInstanceAddress& instanceToAdd, const VQ::SliceComponent::SliceInstanceAddress& targetInstanceToAddTo);
    } // namespace SliceUtilities
} // namespace VqToolsFramework
