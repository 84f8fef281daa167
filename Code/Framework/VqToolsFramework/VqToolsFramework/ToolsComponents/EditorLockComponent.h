#pragma once
// Stores whether the user locked an editor entity. It does not interpret the
// flag; the editor's entity model combines it with the entity's parents.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>

namespace VqToolsFramework::Components
{
    class EditorLockComponent
        : public EditorComponentBase
        , public EditorLockComponentRequestBus::Handler
    {
    public:
        VQ_COMPONENT(EditorLockComponent, "{C3A169C9-7EFB-4D6C-8710-3591680D0936}", EditorComponentBase)

        ~EditorLockComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        //! Answers from here on, active or not.
        void Init() override;

        //! A change reports the entity dirty, whatever its state, and notifies the entity's listeners.
        void SetLocked(bool locked) override;
        bool GetLocked() override { return m_locked; }

    private:
        bool m_locked = false;
        //! A change being announced to the entity's listeners, who may change the flag again or destroy the entity.
        struct Announcement
        {
            bool m_destroyed = false; //!< raised by the destructor
            bool m_heard[2] = {}; //!< per value, whether every listener has heard it in this announcement
        };
        Announcement* m_announcement = nullptr;
    };
} // namespace VqToolsFramework::Components
