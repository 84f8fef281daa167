#pragma once
// The system component that owns the registry of property handlers. Handlers
// register on the property-type registration bus; rows ask the same bus for
// the handler of a handler name and a value type. While a handler widget's
// edit is in progress it keeps one undo batch open and passes the edit on to
// the document property editor's wrapper that owns the widget.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework
{
    class PropertyEditorToolsSystem;

    namespace UndoSystem
    {
        class URSequencePoint;
    }

    namespace Components
    {
        class PropertyManagerComponent
            : public VQ::Component
            , public PropertyTypeRegistrationMessageBus::Handler
            , public PropertyEditorGUIMessagesBus::Handler
        {
        public:
            VQ_COMPONENT(PropertyManagerComponent, "{0BBDF87F-DDA8-460D-9861-93260BC5C5A9}", VQ::Component);

            static constexpr VQ::u32 PropertyManagerService = 0x63a3d7ad;
            static constexpr const char* UndoBatchName = "Modify Property";

            PropertyManagerComponent();
            ~PropertyManagerComponent() override;

            static void Reflect(VQ::ReflectContext* context);
            static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
            static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

            void Init() override {}
            void Activate() override;
            void Deactivate() override;

            //! Registers the handlers this framework brings.
            static void CreateBuiltInHandlers();

            void RegisterPropertyType(PropertyHandlerBase* handler) override;
            void UnregisterPropertyType(PropertyHandlerBase* handler) override;
            PropertyHandlerBase* ResolvePropertyHandler(VQ::u32 handlerName, const VQ::Uuid& handledTypeId) override;

            void RequestWrite(QWidget* editorGUI) override;
            void OnEditingFinished(QWidget* editorGUI) override;
            void RequestPropertyNotify(QWidget* editorGUI) override;

        private:
            //! A handler with the number of its registration: among equal priorities the earliest wins.
            struct Registered
            {
                PropertyHandlerBase* m_handler = nullptr;
                VQ::u64 m_order = 0;
            };

            std::unique_ptr<PropertyEditorToolsSystem> m_toolsSystem;
            VQStd::unordered_multimap<VQ::u32, Registered> m_handlers;
            VQStd::unordered_multimap<VQ::Uuid, Registered> m_defaultHandlers;
            VQ::u64 m_registrations = 0;
            VQStd::vector<PropertyHandlerBase*> m_autoDeleteHandlers;
            UndoSystem::URSequencePoint* m_currentUndoBatch = nullptr;
        };
    } // namespace Components
} // namespace VqToolsFramework
