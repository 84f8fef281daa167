#pragma once
// The component-editing interface of editor automation: component types by
// display name, entity kind or service; adding, finding, enabling, disabling
// and removing components of an editor entity, each addressed by an
// (entity, component id) pair; and reading, writing and comparing component
// properties by path. Components are looked for among the entity's own, then
// its pending, then its disabled components.
//
// One address, one handler (the editor component API component), no mutex:
// main thread only. A call nobody answers leaves the caller's default.

#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditor.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentTypeList.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <span>
#include <string_view>

namespace VqToolsFramework
{
    class EditorComponentAPIRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! The kind of entity a component type is meant for.
        enum class EntityType
        {
            Game = 0,
            System = 1,
            Layer = 2,
            Level = 3,
        };

        using AddComponentsOutcome = VQ::Outcome<VQStd::vector<VQ::EntityComponentIdPair>, VQStd::string>;
        using GetComponentOutcome = VQ::Outcome<VQ::EntityComponentIdPair, VQStd::string>;
        using PropertyTreeOutcome = VQ::Outcome<PropertyTreeEditor, VQStd::string>;
        using PropertyOutcome = PropertyTreeEditor::PropertyAccessOutcome;

        //! One id per name, null where no class of that display name suits the entity type.
        virtual VQStd::vector<VQ::Uuid> FindComponentTypeIdsByEntityType(const VQStd::vector<VQStd::string>& componentTypeNames, EntityType entityType) = 0;
        virtual VQStd::vector<VQ::Uuid> FindComponentTypeIdsByService(
            std::span<const VQ::Crc32> serviceFilter, const VQStd::vector<VQ::Crc32>& incompatibleServiceFilter) = 0;
        //! One display name per id, empty where no class with edit data has that id.
        virtual VQStd::vector<VQStd::string> FindComponentTypeNames(const VQ::ComponentTypeList& componentTypeIds) = 0;
        virtual VQStd::vector<VQStd::string> BuildComponentTypeNameListByEntityType(EntityType entityType) = 0;

        virtual AddComponentsOutcome AddComponentsOfType(VQ::EntityId entityId, const VQ::ComponentTypeList& componentTypeIds) = 0;
        virtual AddComponentsOutcome AddComponentOfType(VQ::EntityId entityId, const VQ::Uuid& componentTypeId) = 0;
        //! False for a component whose id is 0.
        virtual bool HasComponentOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) = 0;
        virtual size_t CountComponentsOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) = 0;
        virtual GetComponentOutcome GetComponentOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) = 0;
        virtual AddComponentsOutcome GetComponentsOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) = 0;
        //! Whether the pair names a component of the entity, in any of its three places.
        virtual bool IsValid(VQ::EntityComponentIdPair componentInstance) = 0;
        //! True when every pair is then on its entity's own list.
        virtual bool EnableComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances) = 0;
        virtual bool IsComponentEnabled(const VQ::EntityComponentIdPair& componentInstance) = 0;
        virtual bool DisableComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances) = 0;
        virtual bool RemoveComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances) = 0;

        virtual PropertyTreeOutcome BuildComponentPropertyTreeEditor(const VQ::EntityComponentIdPair& componentInstance) = 0;
        virtual PropertyOutcome GetComponentProperty(const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath) = 0;
        //! One undo step "Modify Entity Property".
        virtual PropertyOutcome SetComponentProperty(
            const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath, const VQStd::any& value) = 0;
        virtual bool CompareComponentProperty(
            const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath, const VQStd::any& value) = 0;
        //! For a component that is not found, a one-entry list holding the error text.
        virtual const VQStd::vector<VQStd::string> BuildComponentPropertyList(const VQ::EntityComponentIdPair& componentInstance) = 0;
        //! Makes later property operations see only what the property display shows.
        virtual void SetVisibleEnforcement(bool enforceVisibility) = 0;

        virtual ~EditorComponentAPIRequests() = default;
    };
    using EditorComponentAPIBus = VQ::EBus<EditorComponentAPIRequests>;

    // Scripts see the entity kind as its int value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<EditorComponentAPIRequests::EntityType>)
    {
        return VQ::VqTypeInfo<int>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<EditorComponentAPIRequests::EntityType>)
    {
        return VQ::TypeNameString("EntityType");
    }
} // namespace VqToolsFramework

namespace VQ
{
    // The service filter is a view of the caller's list and has an identity of
    // its own; callers through the behavior context hand over the list itself.
    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<std::span<const Crc32>>)
    {
        return Uuid::CreateString("{0E8B6C3D-2F41-4A57-9C6E-5B1D7A39F204}");
    }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<std::span<const Crc32>>)
    {
        return TypeNameString("span<const Crc32>");
    }
} // namespace VQ
