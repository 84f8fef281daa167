#pragma once
// The editor system component that answers EntityUtilityBus. Its entities
// live in a private entity context made on activation, so scripts can build
// and inspect entities without touching the level; they stay initialised (not
// active) until ResetEntityContext or deactivation destroys them. The list of
// component classes is read from the serialize context once, on the first
// search, and kept for the component's life: classes reflected later are not
// found. Main thread only.

#include <VqToolsFramework/Entity/EntityUtilityBus.h>

#include <VqFramework/Entity/EntityContext.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Math/Uuid.h>

#include <memory>

namespace VqToolsFramework
{
    class EntityUtilityComponent final
        : public VQ::Component
        , public EntityUtilityBus::Handler
    {
    public:
        VQ_COMPONENT(EntityUtilityComponent, "{47205907-A0EA-4FFF-A620-04D20C04A379}", VQ::Component);

        static inline const VQ::Uuid UtilityEntityContextId = VQ::Uuid::CreateString("{9C277B88-E79E-4F8A-BAFF-A4C175BD565F}");

        static void Reflect(VQ::ReflectContext* context);

        ~EntityUtilityComponent() override;

        void Init() override {}
        //! A fresh, initialised private context, then the bus.
        void Activate() override;
        //! Leaves the bus and destroys the context with the entities it still owns.
        void Deactivate() override;

        // EntityUtilityBus
        VQ::EntityId CreateEditorReadyEntity(const VQStd::string& entityName) override;
        VqFramework::BehaviorComponentId GetOrAddComponentByTypeName(VQ::EntityId entityId, const VQStd::string& typeName) override;
        bool UpdateComponentForEntity(VQ::EntityId entityId, VqFramework::BehaviorComponentId componentId, const VQStd::string& json) override;
        VQStd::string GetComponentDefaultJson(const VQStd::string& typeName) override;
        VQStd::vector<ComponentDetails> FindMatchingComponents(const VQStd::string& searchPattern) override;
        void ResetEntityContext() override;

    private:
        struct ComponentClassEntry
        {
            VQStd::vector<VQStd::string> m_baseClasses;
            VQStd::string m_className;
            VQ::Uuid m_typeId;
        };

        //! Id text first (leniently), then the lower-cased class name; null, with an error, when neither matches.
        static VQ::Uuid GetComponentTypeIdFromName(const VQStd::string& typeName);
        //! By component id when it is not 0, else by type; created when missing if asked. Null, with an error, when none.
        static VQ::Component* FindComponentHelper(
            VQ::EntityId entityId, const VQ::Uuid& typeId, VQ::ComponentId componentId, bool createIfMissing);

        std::unique_ptr<VqFramework::EntityContext> m_entityContext;
        VQStd::vector<ComponentClassEntry> m_componentClassCache;
        VQStd::vector<VQ::EntityId> m_createdEntities;
    };
} // namespace VqToolsFramework
