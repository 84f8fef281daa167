/*
 * Holds widget bindings back until the registration hook fires, then hands them to the hot-key
 * manager. One flag decides the path: while it is false a request is queued, and once the hook has
 * set it requests go directly to the manager. The constructor publishes the helper for callers and
 * joins the bus that delivers the hook.
 */
#include <VqToolsFramework/ActionManager/HotKey/HotKeyWidgetRegistrationHelper.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    HotKeyWidgetRegistrationHelper::HotKeyWidgetRegistrationHelper()
    {
        // Looked up once and kept, so the hot-key manager has to be registered before this helper
        // is made. With a null pointer, bindings are dropped without a message.
        m_hotKeyManagerInterface = VQ::Interface<HotKeyManagerInterface>::Get();
        VQ_Assert(m_hotKeyManagerInterface,
                  "HotKeyWidgetRegistrationHelper - could not get HotKeyManagerInterface on HotKeyWidgetRegistrationHelper construction.");
        ActionManagerRegistrationNotificationBus::Handler::BusConnect();
        VQ::Interface<HotKeyWidgetRegistrationInterface>::Register(this);
    }

    HotKeyWidgetRegistrationHelper::~HotKeyWidgetRegistrationHelper()
    {
        VQ::Interface<HotKeyWidgetRegistrationInterface>::Unregister(this);
        ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
    }

    void HotKeyWidgetRegistrationHelper::AssignWidgetToActionContext(const VQStd::string& contextIdentifier, QWidget* widget)
    {
        if (!m_postRegistrationDone)
        {
            m_pendingWidgetAssignments.emplace_back(contextIdentifier, widget);
            return;
        }
        if (m_hotKeyManagerInterface != nullptr)
        {
            m_hotKeyManagerInterface->AssignWidgetToActionContext(contextIdentifier, widget);
        }
    }

    void HotKeyWidgetRegistrationHelper::OnPostActionManagerRegistrationHook()
    {
        // Taken out first: a binding asked for while these are passed on goes straight through.
        const auto pending = std::move(m_pendingWidgetAssignments);
        m_pendingWidgetAssignments.clear();
        // Set before the loop: a request made during it would otherwise be queued until the hook
        // fired again.
        m_postRegistrationDone = true;
        if (m_hotKeyManagerInterface != nullptr)
        {
            for (const auto& [contextIdentifier, widget] : pending)
            {
                // A widget destroyed while its binding waited has nothing left to bind.
                if (widget)
                {
                    m_hotKeyManagerInterface->AssignWidgetToActionContext(contextIdentifier, widget);
                }
            }
        }
    }
} // namespace VqToolsFramework
