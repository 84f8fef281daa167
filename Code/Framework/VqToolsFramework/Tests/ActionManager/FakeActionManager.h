/*
 * Holds three separate maps, for actions, widget actions and contexts, which a test fills through
 * short setup methods and the code under test reads through the interface overrides. The
 * constructor publishes the object under both interfaces, so it has to exist before that code
 * looks a manager up. Lookups of unknown identifiers give a failure, null or a fixed fallback
 * value instead of asserting. Setup calls announce nothing by themselves: a test changes the state
 * and then calls NotifyStateChanged. Operations that the fake does not model return a failure or
 * do nothing.
 */
#pragma once
// A small action manager for the surfaces' tests: actions are registered with
// a menu visibility and an active flag, get a real EditorAction named after
// their identifier, widget actions generate a labelled widget and action
// contexts have a plain object as their widget watcher. Registered in the
// interface registry for its lifetime.

#include <VqToolsFramework/ActionManager/Action/ActionContextWidgetWatcher.h>
#include <VqToolsFramework/ActionManager/Action/EditorAction.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/ActionManagerNotificationBus.h>

#include <VqCore/Interface/Interface.h>

#include <QAction>
#include <QEvent>
#include <QLabel>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace VqTest
{
    //! Stands in for an action context's widget watcher: counts the user events of the widgets it watches.
    class ContextWatcher : public VqToolsFramework::ActionContextWidgetWatcher
    {
    public:
        // The base gets null for both arguments, which the eventFilter below never needs because
        // it does not call the base version.
        ContextWatcher()
            : ActionContextWidgetWatcher(nullptr, nullptr)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Only the exact type QEvent::User counts, so events that Qt sends on its own, such as
            // show or polish, leave the number alone. A test can send one such event to a widget
            // and see from the count whether this watcher is installed on it.
            m_userEvents += event->type() == QEvent::User ? 1 : 0;
            // False lets the event go on to the widget, so watching does not change its behaviour.
            return false;
        }
        int m_userEvents = 0;
    };

    class FakeActionManager
        : public VqToolsFramework::ActionManagerInterface
        , public VqToolsFramework::ActionManagerInternalInterface
    {
    public:
        using Visibility = VqToolsFramework::ActionVisibility;

        FakeActionManager()
        {
            // Each interface has its own registration, and `this` converts to a different base for
            // each.
            VQ::Interface<VqToolsFramework::ActionManagerInterface>::Register(this);
            VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Register(this);
        }
        ~FakeActionManager()
        {
            // The destructor body runs before the members are destroyed, so the fake is out of the
            // registry while its maps are still whole.
            VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Unregister(this);
            VQ::Interface<VqToolsFramework::ActionManagerInterface>::Unregister(this);
        }

        // Creates the action, or replaces it if the identifier is already there. Replacing
        // destroys the earlier EditorAction, so fetch pointers again after adding the same
        // identifier twice.
        QAction* Add(const std::string& identifier, Visibility menuVisibility = Visibility::ShowAlways, bool active = true,
                     Visibility toolBarVisibility = Visibility::ShowAlways)
        {
            auto& entry = m_actions[identifier];
            // The identifier serves as the visible name too, so listings can be compared with
            // identifiers. Both callbacks are empty: triggering the action runs no handler, and
            // whether it is active comes from m_active.
            entry.m_action = std::make_unique<VqToolsFramework::EditorAction>("", identifier.c_str(), identifier.c_str(), "", "", "",
                menuVisibility, toolBarVisibility, VQStd::function<void()>(), VQStd::function<bool()>());
            // The visibilities are kept here as well because the two visibility getters read the
            // entry, not the EditorAction.
            entry.m_menuVisibility = menuVisibility;
            entry.m_toolBarVisibility = toolBarVisibility;
            entry.m_active = active;
            return entry.m_action->GetAction();
        }
        // Destroys the EditorAction along with its entry; an unknown identifier is ignored. Widget
        // actions and contexts of the same name stay.
        void Forget(const std::string& identifier) { m_actions.erase(identifier); }
        // Returns a pointer that the fake keeps owning. Adding the same context again destroys the
        // old watcher and starts a new one with a count of 0.
        ContextWatcher* AddContext(const std::string& identifier)
        {
            auto& watcher = m_contexts[identifier];
            watcher = std::make_unique<ContextWatcher>();
            return watcher.get();
        }
        // `at` throws for an identifier that was never added, so a mistyped name stops the test
        // instead of creating an empty entry. Neither the QAction nor the listeners are told of
        // the change.
        void SetActive(const std::string& identifier, bool active) { m_actions.at(identifier).m_active = active; }
        //! A widget action whose widgets are labels with the given text; null text generates no widget.
        void AddWidgetAction(const std::string& identifier, const char* labelText) { m_widgetActions[identifier] = labelText; }
        //! Runs inside every widget generation, before the widget is made, as a widget action's own generator would.
        std::function<void(const std::string&)> m_onGenerateWidget;

        //! Tells the surfaces that the action's state changed, as an update does.
        void NotifyStateChanged(const std::string& identifier)
        {
            // Only sends the notification and changes nothing in the fake, so call it after
            // SetActive; a listener that asks back during the broadcast then gets the new value.
            VqToolsFramework::ActionManagerNotificationBus::Broadcast(
                &VqToolsFramework::ActionManagerNotifications::OnActionStateChanged, VQStd::string(identifier.c_str()));
        }

        // Keeps only the identifier and the menu visibility; the context and the handler are
        // dropped. It succeeds for a duplicate as well, which replaces the earlier action.
        VqToolsFramework::ActionManagerOperationResult RegisterAction(const VQStd::string&, const VQStd::string& identifier,
            const VqToolsFramework::ActionProperties& properties, VQStd::function<void()>) override
        {
            Add(identifier.c_str(), properties.m_menuVisibility);
            return VqToolsFramework::ActionManagerOperationResult::Success();
        }
        int GenerateActionAlphabeticalSortKey(const VQStd::string& identifier) override
        {
            // The key is the code of the first character: "alpha" gives 97 and "beta" 98, while
            // "alpha" and "axis" tie. An unregistered identifier gets the largest 32-bit int and
            // so sorts last.
            return IsActionRegistered(identifier) ? static_cast<signed char>(identifier[0]) : 2147483647;
        }
        bool IsActionRegistered(const VQStd::string& identifier) const override { return m_actions.count(identifier.c_str()) != 0; }
        // Plain actions and widget actions live in separate maps, so one identifier can be
        // registered as either, both or neither.
        bool IsWidgetActionRegistered(const VQStd::string& identifier) const override
        {
            return m_widgetActions.count(identifier.c_str()) != 0;
        }
        // Keeps two answers apart: an unknown identifier is a Failure, while an inactive action is
        // a Success that holds false. Callers have to check the outcome before reading its value.
        VQ::Outcome<bool, VQStd::string> IsActionActiveInCurrentMode(const VQStd::string& identifier) const override
        {
            const auto found = m_actions.find(identifier.c_str());
            if (found == m_actions.end())
            {
                return VQ::Outcome<bool, VQStd::string>::Failure("not registered");
            }
            return VQ::Outcome<bool, VQStd::string>::Success(found->second.m_active);
        }

        QAction* GetAction(const VQStd::string& identifier) override
        {
            const auto found = m_actions.find(identifier.c_str());
            return found == m_actions.end() ? nullptr : found->second.m_action->GetAction();
        }
        VqToolsFramework::EditorAction* GetEditorAction(const VQStd::string& identifier) override
        {
            const auto found = m_actions.find(identifier.c_str());
            // The entry keeps ownership; the pointer lasts until the action is replaced, forgotten
            // or the fake is destroyed.
            return found == m_actions.end() ? nullptr : found->second.m_action.get();
        }
        VqToolsFramework::ActionContextWidgetWatcher* GetActionContextWidgetWatcher(const VQStd::string& identifier) override
        {
            const auto found = m_contexts.find(identifier.c_str());
            // Null for a context that AddContext has not made, which lets tests try an unknown
            // context.
            return found == m_contexts.end() ? nullptr : found->second.get();
        }
        Visibility GetActionMenuVisibility(const VQStd::string& identifier) const override
        {
            const auto found = m_actions.find(identifier.c_str());
            // The fallback for an unknown action differs from the ShowAlways that Add uses by
            // default.
            return found == m_actions.end() ? Visibility::ShowWhenEnabled : found->second.m_menuVisibility;
        }
        Visibility GetActionToolBarVisibility(const VQStd::string& identifier) const override
        {
            const auto found = m_actions.find(identifier.c_str());
            // Unknown actions fall back to another value here than in the menu getter, so the two
            // cannot be swapped unnoticed.
            return found == m_actions.end() ? Visibility::ShowInActiveMode : found->second.m_toolBarVisibility;
        }
        QWidget* GenerateWidgetFromWidgetAction(const VQStd::string& identifier) override
        {
            // The hook runs for every request, even for an unknown identifier, so a test can count
            // requests or change the fake in the middle of one.
            if (m_onGenerateWidget)
            {
                m_onGenerateWidget(identifier.c_str());
            }
            // Looked up only after the hook, because the hook may add or change widget actions; an
            // iterator taken earlier could miss an entry it adds.
            const auto found = m_widgetActions.find(identifier.c_str());
            // Two cases give no widget: an identifier that was never added, and one added with
            // null text, which still counts as registered.
            if (found == m_widgetActions.end() || found->second == nullptr)
            {
                return nullptr;
            }
            // Each call makes a new label without a parent, so the caller has to take ownership of
            // it.
            return new QLabel(QString::fromUtf8(found->second));
        }

        // The surfaces under test use none of what follows; each says so if called.
        using Result = VqToolsFramework::ActionManagerOperationResult;
        using Getter = VqToolsFramework::ActionManagerGetterResult;
        // One shared text for the operations below, so a failed result is easy to trace back to
        // this fake.
        static constexpr const char* Unsupported = "FakeActionManager - not supported";
        Result RegisterActionContext(const VQStd::string&, const VqToolsFramework::ActionContextProperties&) override { return Result::Failure(Unsupported); }
        // Answers from the contexts made by AddContext, unlike the registration above, which fails
        // for every input.
        bool IsActionContextRegistered(const VQStd::string& identifier) const override { return m_contexts.count(identifier.c_str()) != 0; }
        Result RegisterActionContextMode(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Result RegisterCheckableAction(const VQStd::string&, const VQStd::string&, const VqToolsFramework::ActionProperties&,
            VQStd::function<void()>, VQStd::function<bool()>) override { return Result::Failure(Unsupported); }
        Getter GetActionName(const VQStd::string&) override { return Getter::Failure(Unsupported); }
        Result SetActionName(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Getter GetActionDescription(const VQStd::string&) override { return Getter::Failure(Unsupported); }
        Result SetActionDescription(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Getter GetActionCategory(const VQStd::string&) override { return Getter::Failure(Unsupported); }
        Result SetActionCategory(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Getter GetActionIconPath(const VQStd::string&) override { return Getter::Failure(Unsupported); }
        Result SetActionIconPath(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        // Enabled and active are separate questions: this one fails even for a registered action,
        // and m_active is reported only by IsActionActiveInCurrentMode.
        VQ::Outcome<bool, VQStd::string> IsActionEnabled(const VQStd::string&) const override { return VQ::Outcome<bool, VQStd::string>::Failure(Unsupported); }
        Result TriggerAction(const VQStd::string&) override { return Result::Failure(Unsupported); }
        Result InstallEnabledStateCallback(const VQStd::string&, VQStd::function<bool()>) override { return Result::Failure(Unsupported); }
        Result UpdateAction(const VQStd::string&) override { return Result::Failure(Unsupported); }
        Result RegisterActionUpdater(const VQStd::string&) override { return Result::Failure(Unsupported); }
        Result AddActionToUpdater(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Result TriggerActionUpdater(const VQStd::string&) override { return Result::Failure(Unsupported); }
        // The generator is not stored; tests add widget actions through AddWidgetAction instead.
        Result RegisterWidgetAction(const VQStd::string&, const VqToolsFramework::WidgetActionProperties&, VQStd::function<QWidget*()>) override
        {
            return Result::Failure(Unsupported);
        }
        Getter GetWidgetActionName(const VQStd::string&) override { return Getter::Failure(Unsupported); }
        Result SetWidgetActionName(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Getter GetWidgetActionCategory(const VQStd::string&) override { return Getter::Failure(Unsupported); }
        Result SetWidgetActionCategory(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Result AssignModeToAction(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Result SetActiveActionContextMode(const VQStd::string&, const VQStd::string&) override { return Result::Failure(Unsupported); }
        Getter GetActiveActionContextMode(const VQStd::string&) const override { return Getter::Failure(Unsupported); }
        const QAction* GetActionConst(const VQStd::string& identifier) const override
        {
            const auto found = m_actions.find(identifier.c_str());
            // A const unique_ptr still gives access to a non-const object, so as_const is needed
            // to pick the const overload of GetAction.
            return found == m_actions.end() ? nullptr : std::as_const(*found->second.m_action).GetAction();
        }
        const VqToolsFramework::EditorAction* GetEditorActionConst(const VQStd::string& identifier) const override
        {
            const auto found = m_actions.find(identifier.c_str());
            return found == m_actions.end() ? nullptr : found->second.m_action.get();
        }
        // With no return value this cannot report a failure, so it does nothing, and neither does
        // Reset: the maps keep their contents.
        void UpdateAllActionsInActionContext(const VQStd::string&) override {}
        void Reset() override {}

    private:
        // The state of one action. Add fills m_action as soon as it creates the entry, which is
        // why the getters dereference it without a null check.
        struct Entry
        {
            std::unique_ptr<VqToolsFramework::EditorAction> m_action;
            Visibility m_menuVisibility = Visibility::ShowAlways;
            Visibility m_toolBarVisibility = Visibility::ShowAlways;
            bool m_active = true;
        };
        std::map<std::string, Entry> m_actions;
        // Holds the caller's pointer and not a copy, so the label text has to outlive the fake's
        // use of it; string literals do.
        std::map<std::string, const char*> m_widgetActions;
        // Each watcher is allocated on its own, so pointers from AddContext stay valid while other
        // contexts are added.
        std::map<std::string, std::unique_ptr<ContextWatcher>> m_contexts;
    };
} // namespace VqTest
