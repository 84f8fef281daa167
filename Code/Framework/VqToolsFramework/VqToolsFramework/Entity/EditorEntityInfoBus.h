#pragma once
// What the editor's entity model knows of one entity, asked by its id, and
// the edits scripts make through it. The model's entry for the entity answers
// both buses; the entry of the invalid id answers for the level's top, whose
// children are the top-level entities. Main thread only, no lock. A request
// nobody answers leaves the caller's default.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! How an entity starts when the level runs; the values are the ones scripts see.
    enum class EditorEntityStartStatus : int
    {
        StartActive = 0,
        StartInactive = 1,
        EditorOnly = 2,
    };

    // Scripts pass the status as the plain integer it is stored as.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<EditorEntityStartStatus>) { return VQ::VqTypeInfo<int>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<EditorEntityStartStatus>)
    {
        return VQ::TypeNameString("EditorEntityStartStatus");
    }

    class EditorEntityInfoRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorEntityInfoRequests() = default;

        //! The entity's parent in the entity hierarchy; the invalid id at the root level.
        virtual VQ::EntityId GetParent() { return VQ::EntityId(); }
        //! The entity's children in the entity hierarchy, in ascending id order.
        virtual EntityIdList GetChildren() = 0;
        //! The invalid id when the index is not below the child count.
        virtual VQ::EntityId GetChild(VQ::u64 /*index*/) const { return VQ::EntityId(); }
        virtual VQ::u64 GetChildCount() const { return 0; }
        //! The child's position among GetChildren, or the position it would take there.
        virtual VQ::u64 GetChildIndex(VQ::EntityId /*childId*/) const { return 0; }
        virtual VQStd::string GetName() const { return {}; }
        virtual VQStd::string GetSliceAssetName() const { return {}; }
        virtual bool IsSliceEntity() const { return false; }
        virtual bool IsSubsliceEntity() const { return false; }
        virtual bool IsSliceRoot() const { return false; }
        virtual bool IsSubsliceRoot() const { return false; }
        virtual bool HasSliceEntityAnyChildrenAddedOrDeleted() const { return false; }
        virtual bool HasSliceEntityPropertyOverridesInTopLevel() const { return false; }
        virtual bool HasSliceEntityOverrides() const { return false; }
        virtual bool HasSliceChildrenOverrides() const { return false; }
        virtual bool HasSliceAnyOverrides() const { return false; }
        //! A slice below this slice root would contain its own slice.
        virtual bool HasCyclicDependency() const { return false; }
        virtual void AddToCyclicDependencyList(const VQ::EntityId /*entityId*/) {}
        virtual void RemoveFromCyclicDependencyList(const VQ::EntityId /*entityId*/) {}
        virtual EntityIdList GetCyclicDependencyList() const { return {}; }
        //! The entity's place in its parent's child order, asked of the order itself.
        virtual VQ::u64 GetIndexForSorting() const { return 0; }
        virtual bool IsSelected() const { return false; }
        //! The entity's own flags, not combined with its ancestors'.
        virtual bool IsVisible() { return false; }
        virtual bool IsHidden() { return false; }
        virtual bool IsLocked() { return false; }
        virtual EditorEntityStartStatus GetStartStatus() const { return EditorEntityStartStatus::StartActive; }
        virtual bool IsJustThisEntityLocked() const { return false; }
        //! Whether the inspector shows the component unfolded; true unless folded.
        virtual bool IsComponentExpanded(VQ::ComponentId /*componentId*/) const { return true; }
        virtual void SetComponentExpanded(VQ::ComponentId /*componentId*/, bool /*expanded*/) {}
    };
    using EditorEntityInfoRequestBus = VQ::EBus<EditorEntityInfoRequests>;

    //! Edits of one entity, each recorded as one undo step.
    class EditorEntityAPIRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EditorEntityAPIRequests() = default;

        virtual void SetName(VQStd::string name) = 0;
        //! The entity takes the new parent's own visibility flag.
        virtual void SetParent(VQ::EntityId parentId) = 0;
        virtual void SetLockState(bool locked) = 0;
        virtual void SetVisibilityState(bool visible) = 0;
        //! A value outside EditorEntityStartStatus is reported and ignored.
        virtual void SetStartStatus(EditorEntityStartStatus status) = 0;
    };
    using EditorEntityAPIBus = VQ::EBus<EditorEntityAPIRequests>;
} // namespace VqToolsFramework
