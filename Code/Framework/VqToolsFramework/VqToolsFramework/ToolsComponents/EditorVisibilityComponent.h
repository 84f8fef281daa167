#pragma once
// Stores whether the user made an editor entity visible in the editor. It does
// not interpret the flag; the editor's entity model combines it with parents and layers.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>

namespace VqToolsFramework::Components
{
    class EditorVisibilityComponent
        : public EditorComponentBase
        , public EditorVisibilityRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EditorVisibilityComponent, "{88E08E78-5C2F-4943-9F73-C115E6FFAB43}", EditorComponentBase)

        ~EditorVisibilityComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        //! Answers from here on, active or not.
        void Init() override;

        //! A change reports the entity dirty, whatever its state, and notifies the entity's listeners.
        void SetVisibilityFlag(bool visible) override;
        bool GetVisibilityFlag() override { return m_visible; }

    private:
        bool m_visible = true;
        //! A change being announced to the entity's listeners, who may change the flag again or destroy the entity.
        struct Announcement
        {
            bool m_destroyed = false; //!< raised by the destructor
            bool m_heard[2] = {}; //!< per value, whether every listener has heard it in this announcement
        };
        Announcement* m_announcement = nullptr;
    };
} // namespace VqToolsFramework::Components
