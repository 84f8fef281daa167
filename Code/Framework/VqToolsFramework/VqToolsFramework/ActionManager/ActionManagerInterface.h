#pragma once
// The action manager's public interface in the interface registry: editor
// features register named commands (actions) with it and place them in menus
// by identifier.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! When menus and toolbars list an action.
    enum class ActionVisibility : VQ::s32
    {
        ShowAlways = 0,
        ShowInActiveMode = 1,
        ShowWhenEnabled = 2,
    };

    class ActionProperties
    {
    public:
        VQ_RTTI(ActionProperties, "{B84A0BDD-4D15-4078-B6AE-240F825358F7}");
        virtual ~ActionProperties();

        VQStd::string m_name;
        VQStd::string m_description;
        VQStd::string m_category;
        VQStd::string m_iconPath;
        VQStd::vector<VQStd::string> m_hideFromMenusWhen;
        ActionVisibility m_menuVisibility = ActionVisibility::ShowWhenEnabled;
        ActionVisibility m_toolBarVisibility = ActionVisibility::ShowInActiveMode;
    };

    using ActionManagerOperationResult = VQ::Outcome<void, VQStd::string>;

    class ActionManagerInterface
    {
    public:
        VQ_RTTI(ActionManagerInterface, "{2E2A421E-0842-4F90-9F5C-DDE0C4F820DE}");

        virtual ActionManagerOperationResult RegisterAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
            const ActionProperties& properties, VQStd::function<void()> handler) = 0;

        //! The first byte of the action's name as a signed 8-bit value; the
        //! largest int for an unregistered action.
        virtual int GenerateActionAlphabeticalSortKey(const VQStd::string& actionIdentifier) = 0;

        //! Whether a plain or checkable action with this identifier is registered.
        virtual bool IsActionRegistered(const VQStd::string& actionIdentifier) const = 0;
        virtual bool IsWidgetActionRegistered(const VQStd::string& widgetActionIdentifier) const = 0;
        //! Fails for an unregistered action.
        virtual VQ::Outcome<bool, VQStd::string> IsActionActiveInCurrentMode(const VQStd::string& actionIdentifier) = 0;
    };
} // namespace VqToolsFramework
