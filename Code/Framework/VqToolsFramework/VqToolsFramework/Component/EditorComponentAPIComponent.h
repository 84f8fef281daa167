#pragma once
// The editor host's system component that answers EditorComponentAPIBus for
// scripts and automation. It owns the lookups (component classes by display
// name, entity kind or service; components of an entity by type or id) and
// every answer and report text; adding, removing, enabling and disabling go
// to the entity composition interface, property access to a property tree
// editor built afresh over the component for each call.
//
// The class walks use the serialize context taken at activation and keep no
// cache; without one they find nothing. Main thread only.

#include <VqToolsFramework/Component/EditorComponentAPIBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>

namespace VQ
{
    class SerializeContext;
    namespace Serialize
    {
        class ClassData;
    }
} // namespace VQ

namespace VqToolsFramework::Components
{
    //! Carries the entity kinds to scripting as the class "EntityType".
    class EditorEntityType
    {
    public:
        VQ_RTTI(EditorEntityType, "{9761CD58-D86E-4EA1-AE67-5302AECD54A4}");
        virtual ~EditorEntityType() = default;
    };

    class EditorComponentAPIComponent
        : public VQ::Component
        , public EditorComponentAPIBus::Handler
    {
    public:
        VQ_COMPONENT(EditorComponentAPIComponent, "{AC1A53C9-25BE-47D8-B9B5-60199AC73C2B}", VQ::Component)

        ~EditorComponentAPIComponent() override;

        static void Reflect(VQ::ReflectContext* context);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        VQStd::vector<VQ::Uuid> FindComponentTypeIdsByEntityType(const VQStd::vector<VQStd::string>& componentTypeNames, EntityType entityType) override;
        VQStd::vector<VQ::Uuid> FindComponentTypeIdsByService(
            std::span<const VQ::Crc32> serviceFilter, const VQStd::vector<VQ::Crc32>& incompatibleServiceFilter) override;
        VQStd::vector<VQStd::string> FindComponentTypeNames(const VQ::ComponentTypeList& componentTypeIds) override;
        VQStd::vector<VQStd::string> BuildComponentTypeNameListByEntityType(EntityType entityType) override;

        AddComponentsOutcome AddComponentsOfType(VQ::EntityId entityId, const VQ::ComponentTypeList& componentTypeIds) override;
        AddComponentsOutcome AddComponentOfType(VQ::EntityId entityId, const VQ::Uuid& componentTypeId) override;
        bool HasComponentOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) override;
        size_t CountComponentsOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) override;
        GetComponentOutcome GetComponentOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) override;
        AddComponentsOutcome GetComponentsOfType(VQ::EntityId entityId, VQ::Uuid componentTypeId) override;
        bool IsValid(VQ::EntityComponentIdPair componentInstance) override;
        bool EnableComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances) override;
        bool IsComponentEnabled(const VQ::EntityComponentIdPair& componentInstance) override;
        bool DisableComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances) override;
        bool RemoveComponents(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances) override;

        PropertyTreeOutcome BuildComponentPropertyTreeEditor(const VQ::EntityComponentIdPair& componentInstance) override;
        PropertyOutcome GetComponentProperty(const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath) override;
        PropertyOutcome SetComponentProperty(
            const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath, const VQStd::any& value) override;
        bool CompareComponentProperty(
            const VQ::EntityComponentIdPair& componentInstance, std::string_view propertyPath, const VQStd::any& value) override;
        const VQStd::vector<VQStd::string> BuildComponentPropertyList(const VQ::EntityComponentIdPair& componentInstance) override;
        void SetVisibleEnforcement(bool enforceVisibility) override;

    private:
        VQ::Entity* FindEntity(VQ::EntityId entityId);
        VQ::Component* FindComponent(VQ::EntityId entityId, VQ::Uuid componentTypeId);
        VQ::Component* FindComponent(VQ::EntityId entityId, VQ::ComponentId componentId);
        VQStd::vector<VQ::Component*> FindComponents(VQ::EntityId entityId, VQ::Uuid componentTypeId);

        //! Every reflected component class with edit data, in the context's order, until the visitor answers false.
        void WalkComponentClasses(const VQStd::function<bool(const VQ::Serialize::ClassData&)>& visitor) const;
        //! A property tree editor over the component the pair names, with the flag applied when asked;
        //! without the component the text is reported as an error.
        std::optional<PropertyTreeEditor> EditorFor(
            const VQ::EntityComponentIdPair& componentInstance, bool applyVisibleEnforcement, const char* missingText);
        //! Every pair's component, in order; at the first that is missing, the text is warned and false returned.
        bool ResolveAll(const VQStd::vector<VQ::EntityComponentIdPair>& componentInstances, const char* missingText,
            VQ::Entity::ComponentArrayType& components);

        bool m_usePropertyVisibility = false;
        VQ::SerializeContext* m_serializeContext = nullptr; //!< not owned
    };
} // namespace VqToolsFramework::Components
