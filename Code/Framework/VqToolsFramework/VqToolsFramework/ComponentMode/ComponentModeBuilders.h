#pragma once
// What it takes to put one entity into component mode: for each of its
// components that has a mode, the component's id and type and a factory that
// makes the mode object.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentMode;

    using ComponentModeFactoryFunction = VQStd::function<std::unique_ptr<ComponentMode>()>;

    struct ComponentModeBuilder
    {
        ComponentModeBuilder() = default;
        ComponentModeBuilder(VQ::ComponentId componentId, const VQ::Uuid& componentType, ComponentModeFactoryFunction factory)
            : m_componentId(componentId)
            , m_componentType(componentType)
            , m_componentModeBuilder(std::move(factory))
        {
        }

        VQ::ComponentId m_componentId = VQ::InvalidComponentId;
        VQ::Uuid m_componentType = VQ::Uuid::CreateNull();
        ComponentModeFactoryFunction m_componentModeBuilder;
    };

    struct EntityAndComponentModeBuilders
    {
        EntityAndComponentModeBuilders() = default;
        EntityAndComponentModeBuilders(VQ::EntityId entityId, VQStd::vector<ComponentModeBuilder> builders)
            : m_entityId(entityId)
            , m_componentModeBuilders(std::move(builders))
        {
        }

        VQ::EntityId m_entityId;
        VQStd::vector<ComponentModeBuilder> m_componentModeBuilders;
    };
} // namespace VqToolsFramework::ComponentModeFramework
