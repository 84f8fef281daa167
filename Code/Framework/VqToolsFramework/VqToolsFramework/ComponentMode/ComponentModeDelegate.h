#pragma once
// Held by a component that has a component mode: while connected it offers
// the editor the component's mode for one entity and component, and makes the
// mode object when the user enters the mode. It carries no data of its own but
// is a serialized field of its owner, so that the inspector can show the
// mode's controls beneath it.

#include <VqToolsFramework/ComponentMode/ComponentModeBuilders.h>
#include <VqToolsFramework/ComponentMode/EditorBaseComponentMode.h>

#include <memory>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeDelegate
    {
    public:
        VQ_TYPE_INFO(ComponentModeDelegate, "{8A0E3C52-7B4D-4F61-9E2A-C5D1B6F70A38}")

        static void Reflect(VQ::ReflectContext* context);

        //! Offers one mode of class Mode, made from the pair and the component type.
        template<class Mode>
        void ConnectWithSingleComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType)
        {
            Connect(entityComponentIdPair, componentType,
                [entityComponentIdPair, componentType]() -> std::unique_ptr<EditorBaseComponentMode>
                { return std::make_unique<Mode>(entityComponentIdPair, componentType); });
        }
        //! A second connection replaces the first.
        void Connect(const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid& componentType, ComponentModeFactoryFunction factory);
        void Disconnect();
        bool IsConnected() const { return static_cast<bool>(m_factory); }

        //! What entering the mode needs; an empty factory while not connected.
        ComponentModeBuilder GetComponentModeBuilder() const;
        //! The mode object entering the mode makes; null while not connected.
        std::unique_ptr<EditorBaseComponentMode> CreateComponentMode() const;

    private:
        VQ::EntityComponentIdPair m_entityComponentIdPair;
        VQ::Uuid m_componentType = VQ::Uuid::CreateNull();
        ComponentModeFactoryFunction m_factory;
    };
} // namespace VqToolsFramework::ComponentModeFramework
