#pragma once
// Hot keys of actions and the binding of widgets to action contexts. Every
// failure is returned as a text beginning "HotKey Manager - Could not"; none
// is traced.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

class QWidget;

namespace VqToolsFramework
{
    using HotKeyManagerOperationResult = VQ::Outcome<void, VQStd::string>;

    //! The Qt dynamic property that names a widget's action context.
    inline constexpr const char* ActionContextWidgetIdentifierProperty = "ActionContextWidgetIdentifier";

    class HotKeyManagerInterface
    {
    public:
        VQ_RTTI(HotKeyManagerInterface, "{B6414B8D-E2F4-4B30-8E29-4707657FDC93}");

        //! Tags the widget with the context and lets the context's shortcuts act on it.
        virtual HotKeyManagerOperationResult AssignWidgetToActionContext(const VQStd::string& contextIdentifier, QWidget* widget) = 0;
        //! Removes the tag, whatever context it named, and only the given context's watcher.
        virtual HotKeyManagerOperationResult RemoveWidgetFromActionContext(const VQStd::string& contextIdentifier, QWidget* widget) = 0;
        //! An empty text is valid and leaves the action without shortcut.
        virtual HotKeyManagerOperationResult SetActionHotKey(const VQStd::string& actionIdentifier, const VQStd::string& hotKey) = 0;
        //! The text is only validated; the recorded hot key goes whatever it was.
        virtual HotKeyManagerOperationResult RemoveActionHotKey(const VQStd::string& actionIdentifier, const VQStd::string& hotKey) = 0;

        virtual ~HotKeyManagerInterface() = default;
    };

    class HotKeyManagerInternalInterface
    {
    public:
        VQ_RTTI(HotKeyManagerInternalInterface, "{9AD5D5E3-C2A6-448B-8CA2-84888A896008}");

        //! Forgets the recorded hot keys; shortcuts already applied stay.
        virtual void Reset() = 0;
    };

    //! Takes widget bindings at any time, also before the action contexts exist.
    class HotKeyWidgetRegistrationInterface
    {
    public:
        VQ_RTTI(HotKeyWidgetRegistrationInterface, "{B9197853-9655-4B72-885C-F02B9B63164F}");

        virtual void AssignWidgetToActionContext(const VQStd::string& contextIdentifier, QWidget* widget) = 0;
    };
} // namespace VqToolsFramework
