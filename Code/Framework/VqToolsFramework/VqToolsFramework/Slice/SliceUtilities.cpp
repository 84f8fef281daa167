/*
 * Answers questions about slice fields, entities and instances without changing them. Push checks
 * flow from a node's metadata through GetNodeSliceFlags and GetSliceFlags to ReadFlags, and
 * IsNodePushable turns the combined bits into a yes or no, given whether the entity is a root. The
 * clone and cycle checks work from a slice instance instead: one uses its id map, the other the
 * assets its slice references.
 */
#include <VqToolsFramework/Slice/SliceUtilities.h>

#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Slice/SliceAsset.h>

namespace VqToolsFramework::SliceUtilities
{
    namespace
    {
        constexpr VQ::u32 SliceFlagsAttributeId = 0xA447E1FB;
        constexpr VQ::u32 EditorDataElementId = 0xF44F1A1D;

        //! The attribute's flags: stored unsigned by most classes, as a plain int by some.
        VQ::u32 ReadFlags(const VQ::Edit::ElementData* element)
        {
            if (!element)
            {
                return 0;
            }
            VQ::Attribute* attribute = element->FindAttribute(VQ::AttributeId(SliceFlagsAttributeId));
            VQ::u32 flags = 0;
            // The typed read fails when the stored type differs, so a second attempt reads an int.
            // An attribute readable as neither counts as no flags.
            if (VQ::ReadAttributeValue(attribute, nullptr, flags))
            {
                return flags;
            }
            int signedFlags = 0;
            return VQ::ReadAttributeValue(attribute, nullptr, signedFlags) ? static_cast<VQ::u32>(signedFlags) : 0;
        }
    } // namespace

    VQ::u32 GetSliceFlags(const VQ::Edit::ElementData* elementEditData, const VQ::Edit::ClassData* classEditData)
    {
        VQ::u32 flags = ReadFlags(elementEditData);
        if (classEditData)
        {
            // The class's flags add to the element's and cannot cancel them: an element with 2
            // (NeverPushable) in a class with 4 (NotPushableOnRoot) yields 6.
            flags |= ReadFlags(classEditData->FindElementData(VQ::AttributeId(EditorDataElementId)));
        }
        return flags;
    }

    VQ::u32 GetNodeSliceFlags(const InstanceDataNode& node)
    {
        const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
        return classData ? GetSliceFlags(node.GetElementEditMetadata(), classData->m_editData) : 0;
    }

    bool IsNodePushable(const InstanceDataNode& node, bool isRootEntity)
    {
        if (!node.GetClassMetadata())
        {
            return true;
        }
        const VQ::u32 flags = GetNodeSliceFlags(node);
        // Tested first because it holds for every entity, root or not. NotPushableOnRoot alone (4)
        // blocks the field on a root and lets it through on any other entity.
        if (flags & NeverPushable)
        {
            return false;
        }
        return !(isRootEntity && (flags & NotPushableOnRoot));
    }

    bool IsRootEntity(const VQ::Entity& entity)
    {
        const auto* transform = entity.FindComponent<Components::TransformComponent>();
        // An entity without the editor transform component is not treated as a root, since nothing
        // shows that it lacks a parent.
        return transform && !transform->GetParentId().IsValid();
    }

    std::unique_ptr<VQ::Entity> CloneSliceEntityForComparison(
        const VQ::Entity& sourceEntity, const VQ::SliceComponent::SliceInstance& instance, VQ::SerializeContext& serializeContext)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework,
            "VQ::Entity *VqToolsFramework::SliceUtilities::CloneSliceEntityForComparison(const VQ::Entity &, const VQ::SliceComponent::SliceInstance &, VQ::SerializeContext &)");
        // Maps ids in the slice asset to ids in the live instance, so sourceEntity has to be the
        // asset's entity and not the live one.
        const VQ::SliceComponent::EntityIdToEntityIdMap& assetToLive = instance.GetEntityIdMap();
        VQ_Assert(assetToLive.count(sourceEntity.GetId()) != 0, "Provided source entity is not a member of the provided slice instance.");

        // Owned from the start, so the copy is freed on every path that does not return it.
        std::unique_ptr<VQ::Entity> clone(
            static_cast<VQ::Entity*>(serializeContext.CloneObject(&sourceEntity, VQ::VqTypeInfo<VQ::Entity>::Uuid())));
        if (!clone)
        {
            return nullptr;
        }
        // Without this step, each reference to a sibling entity would show up as a difference from
        // the live entity, merely because asset and instance use different ids. The last argument
        // limits the remapping to references, which leaves the clone's own id alone.
        VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(
            clone.get(), VQ::VqTypeInfo<VQ::Entity>::Uuid(),
            [&assetToLive](const VQ::EntityId& id, bool, const VQ::IdUtils::Remapper<VQ::EntityId>::IdGenerator&)
            {
                const auto found = assetToLive.find(id);
                // An id outside the instance's map has no live counterpart and stays unchanged.
                return found == assetToLive.end() ? id : found->second;
            },
            &serializeContext, false);
        return clone;
    }

    bool CheckSliceAdditionCyclicDependencySafe(
        const VQ::SliceComponent::SliceInstanceAddress& instanceToAdd, const VQ::SliceComponent::SliceInstanceAddress& targetInstanceToAddTo)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework,
            "bool VqToolsFramework::SliceUtilities::CheckSliceAdditionCyclicDependencySafe(const VQ::SliceComponent::SliceInstanceAddress &, const VQ::SliceComponent::SliceInstanceAddress &)");
        if (!instanceToAdd.IsValid())
        {
            VQ_Assert(false, "Invalid instanceToAdd passed to CheckSliceADditionCyclicDependencySafe.");
            return false;
        }
        // An invalid target is an ordinary refusal here, unlike an invalid instance to add, which
        // asserts.
        if (!targetInstanceToAddTo.IsValid() || instanceToAdd == targetInstanceToAddTo)
        {
            return false;
        }
        const VQ::Data::AssetId& addedAsset = instanceToAdd.GetReference()->GetSliceAsset().GetId();
        const VQ::Data::AssetId& targetAsset = targetInstanceToAddTo.GetReference()->GetSliceAsset().GetId();
        // Two different instances of one slice still form a cycle, as the slice would then contain
        // itself.
        if (addedAsset == targetAsset)
        {
            return false;
        }
        VQStd::unordered_set<VQ::Data::AssetId> referenced;
        if (const VQ::SliceAsset* slice = instanceToAdd.GetReference()->GetSliceAsset().Get(); slice && slice->GetComponent())
        {
            slice->GetComponent()->GetReferencedSliceAssets(referenced, true);
        }
        // If slice A references B, adding A to an instance of B is refused, because B would then
        // hold A, which holds B. Adding A to an instance of C passes as long as C is not among the
        // gathered assets.
        return referenced.count(targetAsset) == 0;
    }
} // namespace VqToolsFramework::SliceUtilities
