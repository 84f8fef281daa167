#pragma once
// A small toolbox for scripts and automation that work with entities outside
// the level: entities with the editor's required components in a private
// context, component types by name or id text, components overwritten from
// JSON or printed with their defaults, and a search over component classes.
// One handler at one address, main thread only (no lock). Every failure is
// reported to the trace and answered with the invalid entity id, component id
// 0, false, the empty string or an empty list.

#include <VqFramework/Entity/BehaviorEntity.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    //! One component class as the search reports it.
    struct ComponentDetails
    {
        VQ_TYPE_INFO(ComponentDetails, "{107D8379-4AD4-4547-BEE1-184B120F23E9}")

        static void Reflect(VQ::ReflectContext* context);

        //! "{id with dashes} ClassName".
        VQStd::string m_typeInfo;
        //! The reflected base classes, in the serialize context's order.
        VQStd::vector<VQStd::string> m_baseClasses;
    };

    class EntityUtilityTraits : public VQ::EBusTraits
    {
    public:
        VQ_RTTI(EntityUtilityTraits, "{A6305CAE-C825-43F9-A44D-E503910912D5}")
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        virtual ~EntityUtilityTraits() = default;

        //! An initialised (not active) entity carrying the editor's required components.
        virtual VQ::EntityId CreateEditorReadyEntity(const VQStd::string& entityName) = 0;
        //! The entity's component of the named type (a class name or id text), added when missing.
        virtual VqFramework::BehaviorComponentId GetOrAddComponentByTypeName(VQ::EntityId entityId, const VQStd::string& typeName) = 0;
        //! Loads the JSON over the component's properties; false only when the load was halted or nothing was found.
        virtual bool UpdateComponentForEntity(VQ::EntityId entityId, VqFramework::BehaviorComponentId componentId, const VQStd::string& json) = 0;
        //! Every field of a fresh instance of the type, defaults included, as JSON text.
        virtual VQStd::string GetComponentDefaultJson(const VQStd::string& typeName) = 0;
        //! Component classes whose whole name matches ('*' any run, '?' one character, case ignored).
        virtual VQStd::vector<ComponentDetails> FindMatchingComponents(const VQStd::string& searchPattern) = 0;
        //! Destroys the entities made here and resets the private context.
        virtual void ResetEntityContext() = 0;
    };
    using EntityUtilityBus = VQ::EBus<EntityUtilityTraits>;
} // namespace VqToolsFramework
