#pragma once
// The one EditorEntityUiInterface of the editor: hands out handler ids and
// remembers which handler serves which entity. It publishes itself while the
// object exists (not only while active), so handlers can be made as soon as
// the component is; handlers must go before it. It does not own the handlers.

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiInterface.h>

#include <VqCore/Component/Component.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework::Components
{
    class EditorEntityUiSystemComponent final
        : public VQ::Component
        , public EditorEntityUiInterface
    {
    public:
        VQ_COMPONENT(EditorEntityUiSystemComponent, "{65D3C8AB-7BA7-4FC1-9297-49C9602E32D2}", VQ::Component, EditorEntityUiInterface);

        static void Reflect(VQ::ReflectContext* context);

        EditorEntityUiSystemComponent();
        ~EditorEntityUiSystemComponent() override;

        void Init() override {}
        void Activate() override {}
        void Deactivate() override {}

        EditorEntityUiHandlerId RegisterHandler(EditorEntityUiHandlerBase* handler) override;
        void UnregisterHandler(EditorEntityUiHandlerBase* handler) override;
        bool RegisterEntity(VQ::EntityId entityId, EditorEntityUiHandlerId handlerId) override;
        bool UnregisterEntity(VQ::EntityId entityId) override;
        EditorEntityUiHandlerBase* GetHandler(VQ::EntityId entityId) override;

    private:
        EditorEntityUiHandlerId m_nextHandlerId = 1;
        VQStd::unordered_map<EditorEntityUiHandlerId, EditorEntityUiHandlerBase*> m_handlers;
        VQStd::unordered_map<VQ::EntityId, EditorEntityUiHandlerBase*> m_entityHandlers;
    };
} // namespace VqToolsFramework::Components
