/*
 * Keeps the editor's registry of action contexts, actions, updaters and widget actions, each in a
 * table keyed by string identifier. Callers pass identifiers and get back a result object or a
 * pointer that is null when nothing is found; the tables own the objects, so such a pointer lasts
 * no longer than its entry. A context must be registered before its modes and actions, and an
 * action before it joins an updater or gets a mode. Updating or making an action runs callbacks
 * from outside, which may reset or even destroy the registry, so the methods that go on working
 * afterwards watch for destruction and look everything up again.
 */
#include <VqToolsFramework/ActionManager/Action/ActionManager.h>

#include <VqToolsFramework/ActionManager/Action/EditorAction.h>
#include <VqToolsFramework/ActionManager/Action/EditorActionContext.h>
#include <VqToolsFramework/ActionManager/Action/EditorWidgetAction.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <QCoreApplication>

namespace VqToolsFramework
{
    namespace
    {
        using Result = ActionManagerOperationResult;
        using Getter = ActionManagerGetterResult;
        using Boolean = ActionManagerBooleanResult;

        // Each identifier goes in through c_str(), so the format may hold only %s, one for each
        // argument and in the same order. Callers differ in which identifier comes first: the mode
        // messages of a context name the mode and then the context, while those of
        // SetActiveActionContextMode name the context first.
        template<class... Args>
        VQStd::string Message(const char* format, const Args&... identifiers)
        {
            return VQStd::string::format(format, identifiers.c_str()...);
        }

        // Serves the tables that hold unique pointers; the updater table holds plain sets and is
        // searched directly. The result is a bare pointer that owns nothing, and it dangles once
        // the entry is erased or replaced, so it must not be kept across a callback that can reach
        // Reset.
        template<class Table>
        auto* Find(const Table& table, const VQStd::string& identifier)
        {
            const auto found = table.find(identifier);
            return found == table.end() ? nullptr : found->second.get();
        }
    } // namespace

    ActionManager::ActionManager()
    {
        // One object answers for both interfaces: the public one, and the internal one through
        // which the ApplicationWatcher finds the watcher of a context.
        VQ::Interface<ActionManagerInterface>::Register(this);
        VQ::Interface<ActionManagerInternalInterface>::Register(this);
        EditorAction::Initialize();
        // The filter goes in only if the application object already exists. A registry made
        // earlier still works, but keys that reach a dock widget are then not routed to its
        // content's context, and the key press after a handled override is not swallowed.
        if (QCoreApplication* application = QCoreApplication::instance())
        {
            application->installEventFilter(&m_applicationWatcher);
        }
    }

    ActionManager::~ActionManager()
    {
        // Comes first so that a method of this object that is still on the stack, waiting for a
        // callback to return, learns that its members are gone. RegisterEditorAction,
        // TriggerActionUpdater and UpdateAllActionsInActionContext check this before they touch a
        // table again.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        VQ::Interface<ActionManagerInternalInterface>::Unregister(this);
        VQ::Interface<ActionManagerInterface>::Unregister(this);
        // Runs after both interfaces are withdrawn, so code that reacts to a dying action by
        // asking for the registry is no longer handed this object.
        Reset();
    }

    // Can return a mutable action from a const method because a unique pointer does not pass its
    // constness on to what it points to. The getters with Const in their name put the const back
    // for their callers.
    EditorAction* ActionManager::FindAction(const VQStd::string& actionIdentifier) const
    {
        return Find(m_actions, actionIdentifier);
    }

    EditorWidgetAction* ActionManager::FindWidgetAction(const VQStd::string& widgetActionIdentifier) const
    {
        return Find(m_widgetActions, widgetActionIdentifier);
    }

    EditorActionContext* ActionManager::FindContext(const VQStd::string& contextIdentifier) const
    {
        return Find(m_actionContexts, contextIdentifier);
    }

    Result ActionManager::RegisterActionContext(const VQStd::string& contextIdentifier, const ActionContextProperties& properties)
    {
        // A second registration must not replace the first: that would delete the context that the
        // existing watcher points to.
        if (m_actionContexts.count(contextIdentifier) != 0)
        {
            return Result::Failure(Message("Action Manager - Could not register action context \"%s\" twice.", contextIdentifier));
        }
        auto context = VQStd::make_unique<EditorActionContext>(contextIdentifier, properties.m_name);
        // The watcher is made while the local pointer still owns the context, since get() would
        // give null after the move below. Moving the unique pointer into the table does not move
        // the context itself, so the address kept by the watcher stays right. The two tables thus
        // gain their entries together, under the same identifier.
        m_widgetWatchers[contextIdentifier] = VQStd::make_unique<ActionContextWidgetWatcher>(&m_applicationWatcher, context.get());
        m_actionContexts[contextIdentifier] = std::move(context);
        return Result::Success();
    }

    bool ActionManager::IsActionContextRegistered(const VQStd::string& contextIdentifier) const
    {
        return m_actionContexts.count(contextIdentifier) != 0;
    }

    Result ActionManager::RegisterActionContextMode(const VQStd::string& contextIdentifier, const VQStd::string& modeIdentifier)
    {
        EditorActionContext* context = FindContext(contextIdentifier);
        if (context == nullptr)
        {
            return Result::Failure(Message("Action Manager - Could not register mode \"%s\" for action context \"%s\" as this context has not been registered.",
                modeIdentifier, contextIdentifier));
        }
        // Modes belong to one context, so two contexts may each have a mode with the same
        // identifier; only a repeat within this context is refused.
        if (context->HasMode(modeIdentifier))
        {
            return Result::Failure(Message("Action Manager - Could not register mode \"%s\" for action context \"%s\" - mode with the same identifier already exists.",
                modeIdentifier, contextIdentifier));
        }
        context->AddMode(modeIdentifier);
        return Result::Success();
    }

    Result ActionManager::RegisterAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
        const ActionProperties& properties, VQStd::function<void()> handler)
    {
        // The empty function stands for the missing check-state callback and is the one difference
        // from a checkable action; both kinds share the same checks and the same table.
        return RegisterEditorAction(contextIdentifier, actionIdentifier, properties, std::move(handler), {});
    }

    Result ActionManager::RegisterCheckableAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
        const ActionProperties& properties, VQStd::function<void()> handler, VQStd::function<bool()> updateCallback)
    {
        // The callback already runs during this call, before the action is entered in the table.
        // On that first run it cannot find its own action by identifier and must work without it.
        return RegisterEditorAction(contextIdentifier, actionIdentifier, properties, std::move(handler), std::move(updateCallback));
    }

    // Works in three steps: check, build, check again. Only the last check is followed by changes
    // to the tables, so a refused registration leaves no entry behind.
    Result ActionManager::RegisterEditorAction(const VQStd::string& contextIdentifier, const VQStd::string& actionIdentifier,
        const ActionProperties& properties, VQStd::function<void()> handler, VQStd::function<bool()> updateCallback)
    {
        //! The context to register in, or null with the reason in refusal.
        const auto admit = [this, &contextIdentifier, &actionIdentifier](VQStd::string& refusal) -> EditorActionContext*
        {
            // The context is judged before the identifier, so a call that is wrong on both counts
            // reports the context. Action identifiers share one table for all contexts, so an
            // identifier used in one context is refused in another as well.
            EditorActionContext* context = FindContext(contextIdentifier);
            if (context == nullptr)
            {
                refusal = Message("Action Manager - Could not register action \"%s\" - context \"%s\" has not been registered.",
                    actionIdentifier, contextIdentifier);
            }
            else if (m_actions.count(actionIdentifier) != 0)
            {
                refusal = Message("Action Manager - Could not register action \"%s\" twice.", actionIdentifier);
                context = nullptr;
            }
            return context;
        };
        VQStd::string refusal;
        // Refusing here, before anything is built, means that an invalid call runs no callback.
        if (admit(refusal) == nullptr)
        {
            return Result::Failure(std::move(refusal));
        }
        // Must be set up before the action is built, since building it is what can run the
        // callback.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        auto action = VQStd::make_unique<EditorAction>(contextIdentifier, actionIdentifier, properties.m_name, properties.m_description,
            properties.m_category, properties.m_iconPath, properties.m_menuVisibility, properties.m_toolBarVisibility, std::move(handler),
            std::move(updateCallback));
        // Once this is true no member may be read, not even by calling admit, which searches the
        // tables. The message is therefore put together from the parameters alone.
        if (watch.Destroyed())
        {
            // Its callback destroyed the registry, contexts and all.
            return Result::Failure(Message("Action Manager - Could not register action \"%s\" - context \"%s\" has not been registered.",
                actionIdentifier, contextIdentifier));
        }
        // Making the action runs its check-state callback, which may have reset the registry or registered the same
        // identifier meanwhile: both are judged again, so that no context is used after its deletion and no action
        // whose registration succeeded is replaced.
        EditorActionContext* context = admit(refusal);
        // Suppose the callback of an action \"x\" itself registers an \"x\". The first check
        // passed because the table was empty, the inner call then entered its action, and this
        // check refuses the outer one as a repeat. The action built here is deleted on return and
        // the inner one stays.
        if (context == nullptr)
        {
            return Result::Failure(std::move(refusal));
        }
        // The context gets a bare pointer and the table becomes the owner. The order matters,
        // because the local pointer is null after the move.
        context->AddAction(action.get());
        m_actions[actionIdentifier] = std::move(action);
        return Result::Success();
    }

    bool ActionManager::IsActionRegistered(const VQStd::string& actionIdentifier) const
    {
        return m_actions.count(actionIdentifier) != 0;
    }

    // An unknown identifier gives a failure with a message rather than an empty string, so a
    // caller can tell an action with an empty name from one that is not registered. The other
    // getters that return a result follow the same rule.
    Getter ActionManager::GetActionName(const VQStd::string& actionIdentifier)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            return Getter::Success(action->GetName());
        }
        return Getter::Failure(Message(
            "Action Manager - Could not get name of action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    // Changes the registered object in place; the identifier and the entry in the table stay as
    // they are, so contexts and updaters that refer to the action are not affected. The other
    // setters work the same way.
    Result ActionManager::SetActionName(const VQStd::string& actionIdentifier, const VQStd::string& name)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            action->SetName(name);
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not set name of action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Getter ActionManager::GetActionDescription(const VQStd::string& actionIdentifier)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            return Getter::Success(action->GetDescription());
        }
        return Getter::Failure(Message(
            "Action Manager - Could not get description of action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Result ActionManager::SetActionDescription(const VQStd::string& actionIdentifier, const VQStd::string& description)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            action->SetDescription(description);
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not set description of action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Getter ActionManager::GetActionCategory(const VQStd::string& actionIdentifier)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            return Getter::Success(action->GetCategory());
        }
        return Getter::Failure(Message(
            "Action Manager - Could not get name of category \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Result ActionManager::SetActionCategory(const VQStd::string& actionIdentifier, const VQStd::string& category)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            action->SetCategory(category);
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not set name of category \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Getter ActionManager::GetActionIconPath(const VQStd::string& actionIdentifier)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            return Getter::Success(action->GetIconPath());
        }
        return Getter::Failure(Message(
            "Action Manager - Could not get icon path of action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Result ActionManager::SetActionIconPath(const VQStd::string& actionIdentifier, const VQStd::string& iconPath)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            action->SetIconPath(iconPath);
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not set icon path of action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    int ActionManager::GenerateActionAlphabeticalSortKey(const VQStd::string& actionIdentifier)
    {
        const EditorAction* action = FindAction(actionIdentifier);
        if (action == nullptr)
        {
            // The largest 32-bit signed value puts an unregistered action after every registered
            // one in an ascending sort.
            return 2147483647;
        }
        const VQStd::string& name = action->GetName();
        // Only the first byte of the name counts: \"Open\" and \"Options\" both give 79, and
        // \"open\" gives 111, after all the ASCII capitals. An empty name gives 0. The cast to
        // signed char makes the key the same whether plain char is signed or not: a first byte of
        // 0xC3, as in a UTF-8 accented letter, gives -61 and sorts before the empty name.
        return name.empty() ? 0 : static_cast<int>(static_cast<signed char>(name[0]));
    }

    Boolean ActionManager::IsActionEnabled(const VQStd::string& actionIdentifier) const
    {
        if (const EditorAction* action = FindAction(actionIdentifier))
        {
            // A disabled action is a success that carries false; failure is kept for an identifier
            // that is not registered.
            return Boolean::Success(action->IsEnabled());
        }
        return Boolean::Failure(Message(
            "Action Manager - Could not retrieve enabled state of action \"%s\" as no action with that identifier was registered.",
            actionIdentifier));
    }

    Result ActionManager::TriggerAction(const VQStd::string& actionIdentifier)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            // Success reports that the action was found, not what its handler did. No member is
            // read after this call, because the handler may have emptied or destroyed the
            // registry.
            action->Trigger();
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not trigger action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Result ActionManager::InstallEnabledStateCallback(const VQStd::string& actionIdentifier, VQStd::function<bool()> enabledStateCallback)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            action->AddEnabledStateCallback(std::move(enabledStateCallback));
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not install enabled state callback on action \"%s\" as no action with that identifier was registered.",
            actionIdentifier));
    }

    // The single step behind both bulk updates. It takes an identifier and not a pointer, so that
    // each call finds out afresh whether the action still exists, and it reads no member once the
    // update has run.
    Result ActionManager::UpdateAction(const VQStd::string& actionIdentifier)
    {
        if (EditorAction* action = FindAction(actionIdentifier))
        {
            action->Update();
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not update action \"%s\" as no action with that identifier was registered.", actionIdentifier));
    }

    Result ActionManager::RegisterActionUpdater(const VQStd::string& actionUpdaterIdentifier)
    {
        if (m_actionUpdaters.count(actionUpdaterIdentifier) != 0)
        {
            return Result::Failure(Message("Action Manager - Could not register action updater \"%s\" twice.", actionUpdaterIdentifier));
        }
        // Indexing the table is enough to create the entry, an empty set of action identifiers.
        m_actionUpdaters[actionUpdaterIdentifier];
        return Result::Success();
    }

    Result ActionManager::AddActionToUpdater(const VQStd::string& actionUpdaterIdentifier, const VQStd::string& actionIdentifier)
    {
        const auto updater = m_actionUpdaters.find(actionUpdaterIdentifier);
        if (updater == m_actionUpdaters.end())
        {
            return Result::Failure(Message(
                "Action Manager - Could not add action \"%s\" to action updater \"%s\" - action updater has not been registered.",
                actionIdentifier, actionUpdaterIdentifier));
        }
        // An action has to exist when it is added, but the updater stores only its identifier. It
        // can therefore be listed in several updaters, and a stale identifier does no more than
        // fail its lookup later.
        if (!IsActionRegistered(actionIdentifier))
        {
            return Result::Failure(Message("Action Manager - Could not add action \"%s\" to action updater \"%s\" - action could not be found.",
                actionIdentifier, actionUpdaterIdentifier));
        }
        // One insert both tests and adds: its second value is false when the identifier was
        // already there, and the set is then unchanged.
        if (!updater->second.insert(actionIdentifier).second)
        {
            return Result::Failure(
                Message("Action Manager - Could not add action \"%s\" to action updater \"%s\" twice.", actionIdentifier, actionUpdaterIdentifier));
        }
        return Result::Success();
    }

    // GCC sees the watch's address left in the registry on the way out after a callback destroyed it; it is gone
    // then, and nothing reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    Result ActionManager::TriggerActionUpdater(const VQStd::string& actionUpdaterIdentifier)
    {
        const auto updater = m_actionUpdaters.find(actionUpdaterIdentifier);
        if (updater == m_actionUpdaters.end())
        {
            return Result::Failure(Message(
                "Action Manager - Could not trigger updates for action updater \"%s\" - action updater has not been registered.",
                actionUpdaterIdentifier));
        }
        // A callback may empty the registry (and with it this set) or add to the updater: the walk goes over a
        // copy, and each action is looked up again, so the ones gone meanwhile are passed over.
        const VQStd::set<VQStd::string> actionIdentifiers = updater->second;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        for (const VQStd::string& actionIdentifier : actionIdentifiers)
        {
            // Has to be asked before each update, because UpdateAction starts by searching a table
            // of this object.
            if (watch.Destroyed())
            {
                break;
            }
            // Say the updater holds a, b and c. If the callback of a resets the registry, b and c
            // fail their lookups and the dropped results hide that on purpose; if it adds d to the
            // updater, d is not in the copy and waits for the next trigger.
            UpdateAction(actionIdentifier);
        }
        // Also reached when the registry was destroyed on the way, which is why it uses nothing
        // but a static call.
        return Result::Success();
    }
#pragma GCC diagnostic pop

    Result ActionManager::RegisterWidgetAction(
        const VQStd::string& widgetActionIdentifier, const WidgetActionProperties& properties, VQStd::function<QWidget*()> generator)
    {
        // Widget actions have a table of their own, so one may share its identifier with an
        // ordinary action without a clash.
        if (m_widgetActions.count(widgetActionIdentifier) != 0)
        {
            return Result::Failure(Message("Action Manager - Could not register widget action \"%s\" twice.", widgetActionIdentifier));
        }
        m_widgetActions[widgetActionIdentifier] =
            VQStd::make_unique<EditorWidgetAction>(widgetActionIdentifier, properties.m_name, properties.m_category, std::move(generator));
        return Result::Success();
    }

    bool ActionManager::IsWidgetActionRegistered(const VQStd::string& widgetActionIdentifier) const
    {
        return m_widgetActions.count(widgetActionIdentifier) != 0;
    }

    Getter ActionManager::GetWidgetActionName(const VQStd::string& widgetActionIdentifier)
    {
        if (EditorWidgetAction* widgetAction = FindWidgetAction(widgetActionIdentifier))
        {
            return Getter::Success(widgetAction->GetName());
        }
        return Getter::Failure(Message(
            "Action Manager - Could not get name of widget action \"%s\" as no widget action with that identifier was registered.",
            widgetActionIdentifier));
    }

    Result ActionManager::SetWidgetActionName(const VQStd::string& widgetActionIdentifier, const VQStd::string& name)
    {
        if (EditorWidgetAction* widgetAction = FindWidgetAction(widgetActionIdentifier))
        {
            widgetAction->SetName(name);
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not set name of widget action \"%s\" as no widget action with that identifier was registered.",
            widgetActionIdentifier));
    }

    Getter ActionManager::GetWidgetActionCategory(const VQStd::string& widgetActionIdentifier)
    {
        if (EditorWidgetAction* widgetAction = FindWidgetAction(widgetActionIdentifier))
        {
            return Getter::Success(widgetAction->GetCategory());
        }
        return Getter::Failure(Message(
            "Action Manager - Could not get category of widget action \"%s\" as no widget action with that identifier was registered.",
            widgetActionIdentifier));
    }

    Result ActionManager::SetWidgetActionCategory(const VQStd::string& widgetActionIdentifier, const VQStd::string& category)
    {
        if (EditorWidgetAction* widgetAction = FindWidgetAction(widgetActionIdentifier))
        {
            widgetAction->SetCategory(category);
            return Result::Success();
        }
        return Result::Failure(Message(
            "Action Manager - Could not set category of widget action \"%s\" as no widget action with that identifier was registered.",
            widgetActionIdentifier));
    }

    Result ActionManager::AssignModeToAction(const VQStd::string& modeIdentifier, const VQStd::string& actionIdentifier)
    {
        EditorAction* action = FindAction(actionIdentifier);
        if (action == nullptr)
        {
            return Result::Failure(Message("Action Manager - Could not set mode \"%s\" to action \"%s\" as no action with that identifier was registered.",
                modeIdentifier, actionIdentifier));
        }
        // The mode is looked up in the context that the action was registered in. A mode known
        // only to another context is refused, with the same message as one that does not exist at
        // all.
        const EditorActionContext* context = FindContext(action->GetActionContextIdentifier());
        if (context == nullptr || !context->HasMode(modeIdentifier))
        {
            return Result::Failure(Message("Action Manager - Could not set mode \"%s\" to action \"%s\" as no mode with that identifier was registered.",
                modeIdentifier, actionIdentifier));
        }
        action->AssignToMode(modeIdentifier);
        return Result::Success();
    }

    Boolean ActionManager::IsActionActiveInCurrentMode(const VQStd::string& actionIdentifier) const
    {
        if (const EditorAction* action = FindAction(actionIdentifier))
        {
            return Boolean::Success(action->IsActiveInCurrentMode());
        }
        return Boolean::Failure(Message(
            "Action Manager - Could not retrieve whether action \"%s\" is active in current mode as no action with that identifier was registered.",
            actionIdentifier));
    }

    Result ActionManager::SetActiveActionContextMode(const VQStd::string& contextIdentifier, const VQStd::string& modeIdentifier)
    {
        EditorActionContext* context = FindContext(contextIdentifier);
        if (context == nullptr)
        {
            return Result::Failure(Message(
                "Action Manager - Could not set active mode for action context \"%s\" to \"%s\" as the action context has not been registered.",
                contextIdentifier, modeIdentifier));
        }
        if (!context->HasMode(modeIdentifier))
        {
            return Result::Failure(Message(
                "Action Manager - Could not set active mode for action context \"%s\" to \"%s\" as the mode has not been registered.",
                contextIdentifier, modeIdentifier));
        }
        // The actions are updated only when the context answers true, and then before this method
        // returns, so their callbacks see the new mode.
        if (context->SetActiveMode(modeIdentifier))
        {
            // Passes the identifier and not the context pointer, and the pointer is not used again
            // below: a callback run by the update may have deleted the context.
            UpdateAllActionsInActionContext(contextIdentifier);
        }
        return Result::Success();
    }

    Getter ActionManager::GetActiveActionContextMode(const VQStd::string& contextIdentifier) const
    {
        if (const EditorActionContext* context = FindContext(contextIdentifier))
        {
            return Getter::Success(context->GetActiveMode());
        }
        return Getter::Failure(Message(
            "Action Manager - Could not retrieve active mode for action context \"%s\" as it has not been registered.", contextIdentifier));
    }

    QAction* ActionManager::GetAction(const VQStd::string& actionIdentifier)
    {
        EditorAction* action = FindAction(actionIdentifier);
        // Unlike the methods that return a result, the pointer lookups report an unknown
        // identifier by null alone, without a message, so callers must test for it.
        return action ? action->GetAction() : nullptr;
    }

    const QAction* ActionManager::GetActionConst(const VQStd::string& actionIdentifier) const
    {
        const EditorAction* action = FindAction(actionIdentifier);
        return action ? action->GetAction() : nullptr;
    }

    EditorAction* ActionManager::GetEditorAction(const VQStd::string& actionIdentifier)
    {
        return FindAction(actionIdentifier);
    }

    const EditorAction* ActionManager::GetEditorActionConst(const VQStd::string& actionIdentifier) const
    {
        return FindAction(actionIdentifier);
    }

    ActionContextWidgetWatcher* ActionManager::GetActionContextWidgetWatcher(const VQStd::string& actionContextIdentifier)
    {
        // The same watcher serves all widgets of its context. Null means that the context is not
        // registered, which the ApplicationWatcher takes as a sign to leave the key to Qt.
        return Find(m_widgetWatchers, actionContextIdentifier);
    }

    ActionVisibility ActionManager::GetActionMenuVisibility(const VQStd::string& actionIdentifier) const
    {
        const EditorAction* action = FindAction(actionIdentifier);
        // An unregistered action does not fail here but gets a default, and it is not the same
        // default as for tool bars below.
        return action ? action->GetMenuVisibility() : ActionVisibility::ShowWhenEnabled;
    }

    ActionVisibility ActionManager::GetActionToolBarVisibility(const VQStd::string& actionIdentifier) const
    {
        const EditorAction* action = FindAction(actionIdentifier);
        return action ? action->GenerateToolBarVisibility() : ActionVisibility::ShowInActiveMode;
    }

    QWidget* ActionManager::GenerateWidgetFromWidgetAction(const VQStd::string& widgetActionIdentifier)
    {
        const EditorWidgetAction* widgetAction = FindWidgetAction(widgetActionIdentifier);
        // Null has two possible sources for the caller: an identifier that is not registered, or a
        // generator that returned null itself.
        return widgetAction ? widgetAction->GenerateWidget() : nullptr;
    }

    // GCC sees the watch's address left in the registry on the way out after a callback destroyed it; it is gone
    // then, and nothing reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    void ActionManager::UpdateAllActionsInActionContext(const VQStd::string& actionContextIdentifier)
    {
        const EditorActionContext* context = FindContext(actionContextIdentifier);
        if (!context)
        {
            return;
        }
        // As for an updater: a callback may destroy the context whose identifiers are walked.
        VQStd::vector<VQStd::string> actionIdentifiers;
        // Only collects identifiers. No action is updated while the context walks its own list, so
        // a callback cannot change that list in the middle of the walk.
        context->IterateActionIdentifiers(
            [&actionIdentifiers](const VQStd::string& actionIdentifier)
            {
                actionIdentifiers.push_back(actionIdentifier);
                return true;
            });
        // From here on the context pointer is not used; the loop needs only the local copy and
        // this watch.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        for (const VQStd::string& actionIdentifier : actionIdentifiers)
        {
            if (watch.Destroyed())
            {
                return;
            }
            UpdateAction(actionIdentifier);
        }
    }
#pragma GCC diagnostic pop

    // Leaves an empty registry that can be filled again with the same identifiers. The interfaces
    // and the application's event filter are not touched, so they go on working for what is
    // registered next.
    void ActionManager::Reset()
    {
        // A QAction that goes tells every menu and tool bar holding it, and their filters may ask this registry about
        // it: the tables are emptied before anything in them is destroyed, so that nothing half destroyed is found.
        decltype(m_actionContexts) contexts;
        decltype(m_widgetWatchers) widgetWatchers;
        decltype(m_actions) actions;
        decltype(m_actionUpdaters) actionUpdaters;
        decltype(m_widgetActions) widgetActions;
        // From the first swap on, the contexts are no longer found, and after the last the
        // registry looks freshly made. Anything registered while the old objects are being
        // destroyed goes into the new tables and is not cleared with the old ones.
        contexts.swap(m_actionContexts);
        widgetWatchers.swap(m_widgetWatchers);
        actions.swap(m_actions);
        actionUpdaters.swap(m_actionUpdaters);
        widgetActions.swap(m_widgetActions);
        // The explicit clears fix the order of destruction; left to themselves, the locals would
        // go in reverse order of declaration, widget actions first. Contexts hold bare pointers to
        // the actions, so they go before them.
        contexts.clear();
        widgetWatchers.clear();
        actions.clear();
        actionUpdaters.clear();
        widgetActions.clear();
    }
} // namespace VqToolsFramework
