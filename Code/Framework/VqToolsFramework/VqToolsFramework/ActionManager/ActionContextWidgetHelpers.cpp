/*
 * Passes each request on to whichever hot-key service is registered at the moment of the call, and
 * does nothing when there is none. Joining goes through HotKeyWidgetRegistrationInterface and
 * leaving through HotKeyManagerInterface, so one can be available without the other.
 */
#include <VqToolsFramework/ActionManager/ActionContextWidgetHelpers.h>

#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>

#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    bool IsNewActionManagerEnabled()
    {
        return true;
    }

    void AssignWidgetToActionContextHelper(const VQStd::string& actionContextIdentifier, QWidget* widget)
    {
        if (auto* registration = VQ::Interface<HotKeyWidgetRegistrationInterface>::Get())
        {
            registration->AssignWidgetToActionContext(actionContextIdentifier, widget);
        }
    }

    void RemoveWidgetFromActionContextHelper(const VQStd::string& actionContextIdentifier, QWidget* widget)
    {
        if (auto* hotKeys = VQ::Interface<HotKeyManagerInterface>::Get())
        {
            hotKeys->RemoveWidgetFromActionContext(actionContextIdentifier, widget);
        }
    }
} // namespace VqToolsFramework
