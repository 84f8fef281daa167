#pragma once
// Widget bindings may be asked for before the action manager has fired its
// last registration hook, when the contexts may not exist yet: those are held
// back in arrival order and passed on when that hook fires; later ones pass
// straight through. Outcomes are dropped, so a binding to an unknown context
// is silently lost, and so is one whose widget is destroyed while it waits.
// Registered as HotKeyWidgetRegistrationInterface.

#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>

#include <VqCore/std/containers.h>

#include <QPointer>
#include <QWidget>

namespace VqToolsFramework
{
    class HotKeyWidgetRegistrationHelper
        : private ActionManagerRegistrationNotificationBus::Handler
        , public HotKeyWidgetRegistrationInterface
    {
    public:
        HotKeyWidgetRegistrationHelper();
        ~HotKeyWidgetRegistrationHelper() override;

        void AssignWidgetToActionContext(const VQStd::string& contextIdentifier, QWidget* widget) override;

        void OnPostActionManagerRegistrationHook() override;

    private:
        bool m_postRegistrationDone = false;
        VQStd::vector<VQStd::pair<VQStd::string, QPointer<QWidget>>> m_pendingWidgetAssignments;
        HotKeyManagerInterface* m_hotKeyManagerInterface = nullptr;
    };
} // namespace VqToolsFramework
