#pragma once
// The hidden flag of an editor entity that marks it for editing only. It
// answers the entity's requests between Init (or Activate) and Deactivate and
// changes the flag as one undoable step.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>

namespace VqToolsFramework::Components
{
    class EditorOnlyEntityComponent
        : public EditorComponentBase
        , public EditorOnlyEntityComponentRequestBus::Handler
    {
    public:
        VQ_EDITOR_COMPONENT(EditorOnlyEntityComponent, "{22A16F1D-6D49-422D-AAE9-91AE45B5D3E7}", EditorComponentBase)

        ~EditorOnlyEntityComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override;
        void Activate() override;
        void Deactivate() override;

        bool IsEditorOnlyEntity() override { return m_isEditorOnly; }
        void SetIsEditorOnlyEntity(bool isEditorOnly) override;

    private:
        bool m_isEditorOnly = false;
        //! Set while a change is announced; the destructor marks it (a listener may delete the entity).
        bool* m_destroyedWhileAnnouncing = nullptr;
        //! Counts the changes announced: a listener that changes the flag from inside has everyone told the newer
        //! value, and the older one, still being told, must reach nobody after that.
        VQ::u64 m_changesAnnounced = 0;
    };
} // namespace VqToolsFramework::Components
