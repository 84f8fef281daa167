/*
 * Keeps the descriptions of tool bars and tool bar areas by identifier and turns changes to them
 * into rebuilds on the system tick. A method that changes a description checks its identifiers
 * first, then edits the description and puts the identifier into one of two refresh sets.
 * OnSystemTick empties these sets, tool bars before areas, and an area's refresh comes back
 * through the published interface to GenerateToolBar for its widgets. A map from action to tool
 * bars lets a change of an action's state queue just the tool bars that hold it. Tool bars, areas
 * and actions must be registered before they can be combined.
 */
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManager.h>

#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/ToolBar/ToolBarExpanderWatcher.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqToolsFramework/ActionManager/SurfaceJson.h>

#include <QWidgetAction>

#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        using Result = ToolBarManagerOperationResult;

        // The format must hold exactly one string placeholder, as just one argument is passed on;
        // the overload below takes two, filled in the order given.
        Result Fail(const char* format, const VQStd::string& first)
        {
            return Result::Failure(VQStd::string::format(format, first.c_str()));
        }
        Result Fail(const char* format, const VQStd::string& first, const VQStd::string& second)
        {
            return Result::Failure(VQStd::string::format(format, first.c_str(), second.c_str()));
        }
        // The item comes first and the tool bar second, matching the order of the placeholders in
        // the messages of the two sort key queries.
        ToolBarManagerIntegerResult FailKey(const char* format, const VQStd::string& item, const VQStd::string& toolBar)
        {
            return ToolBarManagerIntegerResult::Failure(VQStd::string::format(format, item.c_str(), toolBar.c_str()));
        }
    } // namespace

    // Looked up at each call rather than kept, since the action manager may go or be replaced
    // during this object's life. The result can be null, so callers test it before use.
    ActionManagerInterface* ToolBarManager::Actions()
    {
        return VQ::Interface<ActionManagerInterface>::Get();
    }

    ActionManagerInternalInterface* ToolBarManager::ActionsInternal()
    {
        return VQ::Interface<ActionManagerInternalInterface>::Get();
    }

    ToolBarManager::ToolBarManager(QWidget* defaultParentWidget)
    {
        VQ_Assert(VQ::Interface<ActionManagerInterface>::Get(), "ToolBarManager - Could not retrieve instance of ActionManagerInterface");
        VQ_Assert(VQ::Interface<ActionManagerInternalInterface>::Get(), "ToolBarManager - Could not retrieve instance of ActionManagerInternalInterface");

        // Both interfaces have to be published before the Initialize calls below, because
        // EditorToolBarArea::Initialize asserts that it can find them.
        VQ::Interface<ToolBarManagerInterface>::Register(this);
        VQ::Interface<ToolBarManagerInternalInterface>::Register(this);

        VQ::SystemTickBus::Handler::BusConnect();
        ActionManagerNotificationBus::Handler::BusConnect();

        EditorToolBar::Initialize(defaultParentWidget);
        ToolBarExpanderWatcher::Initialize();
        EditorToolBarArea::Initialize();
    }

    ToolBarManager::~ToolBarManager()
    {
        // Teardown runs from the outside in: first no tick or action notification can arrive any
        // more, then the interfaces are withdrawn, and only then are the descriptions destroyed.
        // Code that runs while they are being destroyed therefore no longer finds this manager in
        // the registry.
        ActionManagerNotificationBus::Handler::BusDisconnect();
        VQ::SystemTickBus::Handler::BusDisconnect();
        VQ::Interface<ToolBarManagerInternalInterface>::Unregister(this);
        VQ::Interface<ToolBarManagerInterface>::Unregister(this);
        Reset();
    }

    void ToolBarManager::Reflect(VQ::ReflectContext* context)
    {
        // SerializeToolBar stores an EditorToolBar by its type id, and this is where that type's
        // layout is described.
        EditorToolBar::Reflect(context);
    }

    ToolBarManagerOperationResult ToolBarManager::RegisterToolBar(const VQStd::string& toolBarIdentifier, const ToolBarProperties& properties)
    {
        // A second registration is refused rather than merged, so the first name and all entries
        // added since stay as they are. Nothing is queued here, as a new tool bar has no entries
        // yet.
        if (m_toolBars.count(toolBarIdentifier) != 0)
        {
            return Fail("ToolBar Manager - Could not register toolbar \"%s\" twice.", toolBarIdentifier);
        }
        m_toolBars.emplace(toolBarIdentifier, EditorToolBar(properties.m_name));
        return Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::RegisterToolBarArea(
        const VQStd::string& toolBarAreaIdentifier, QMainWindow* mainWindow, Qt::ToolBarArea toolBarArea)
    {
        if (m_toolBarAreas.count(toolBarAreaIdentifier) != 0)
        {
            return Fail("ToolBar Manager - Could not register toolbar area \"%s\" twice.", toolBarAreaIdentifier);
        }
        // The window is not tested: an area with a null window can be registered and filled, and
        // its refresh then returns at once. The area holds the window by a guarded pointer and
        // does not own it.
        m_toolBarAreas.emplace(toolBarAreaIdentifier, EditorToolBarArea(mainWindow, toolBarArea));
        return Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::AddActionToToolBar(
        const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier, int sortIndex)
    {
        // The null pointer tells AddActionItem that the action comes without a sub-menu.
        return AddActionItem(toolBarIdentifier, actionIdentifier, nullptr, sortIndex);
    }

    ToolBarManagerOperationResult ToolBarManager::AddActionWithSubMenuToToolBar(const VQStd::string& toolBarIdentifier,
        const VQStd::string& actionIdentifier, const VQStd::string& subMenuIdentifier, int sortIndex)
    {
        return AddActionItem(toolBarIdentifier, actionIdentifier, &subMenuIdentifier, sortIndex);
    }

    // Shared by both ways of adding an action. All checks come before the first change, so a
    // failure leaves the description, the action map and the refresh set untouched. An action can
    // be in a tool bar once, whatever its key: adding one at 100 and again at 200 makes the second
    // call fail, and it stays at 100.
    ToolBarManagerOperationResult ToolBarManager::AddActionItem(
        const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier, const VQStd::string* subMenuIdentifier, int sortIndex)
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        if (toolBar == m_toolBars.end())
        {
            return Fail("ToolBar Manager - Could not add action \"%s\" to toolbar \"%s\" - toolbar has not been registered.", actionIdentifier,
                        toolBarIdentifier);
        }
        if (Actions() == nullptr || !Actions()->IsActionRegistered(actionIdentifier))
        {
            return Fail("ToolBar Manager - Could not add action \"%s\" to toolbar \"%s\" - action could not be found.", actionIdentifier,
                        toolBarIdentifier);
        }
        if (toolBar->second.ContainsAction(actionIdentifier))
        {
            return Fail("ToolBar Manager - Could not add action \"%s\" to toolbar \"%s\" - toolbar already contains action.", actionIdentifier,
                        toolBarIdentifier);
        }
        if (subMenuIdentifier == nullptr)
        {
            toolBar->second.AddAction(sortIndex, actionIdentifier);
        }
        else
        {
            toolBar->second.AddActionWithSubMenu(sortIndex, actionIdentifier, *subMenuIdentifier);
        }
        // Must be kept in step with the description: without this entry, a change of the action's
        // state would not queue the tool bar. The set is created on the action's first use.
        m_toolBarsContainingAction[actionIdentifier].insert(toolBarIdentifier);
        m_toolBarsToRefresh.insert(toolBarIdentifier);
        return Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::AddActionsToToolBar(
        const VQStd::string& toolBarIdentifier, const VQStd::vector<VQStd::pair<VQStd::string, int>>& actions)
    {
        if (m_toolBars.count(toolBarIdentifier) == 0)
        {
            return Fail("ToolBar Manager - Could not add actions to toolbar \"%s\" - toolbar has not been registered.", toolBarIdentifier);
        }
        VQStd::string errors = VQStd::string::format(
            "ToolBar Manager - Errors on AddActionsToToolBar for toolbar \"%s\" - some actions were not added:", toolBarIdentifier.c_str());
        bool failed = false;
        for (const auto& [actionIdentifier, sortKey] : actions)
        {
            // Each pair stands alone, and a failure neither stops the loop nor undoes earlier
            // additions. With three pairs of which the second names an unknown action, the first
            // and third are added, and the result is a failure whose text ends with the second
            // identifier.
            if (!AddActionToToolBar(toolBarIdentifier, actionIdentifier, sortKey).IsSuccess())
            {
                errors += " " + actionIdentifier;
                failed = true;
            }
        }
        m_toolBarsToRefresh.insert(toolBarIdentifier);
        return failed ? Result::Failure(errors) : Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::RemoveActionFromToolBar(const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier)
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        if (toolBar == m_toolBars.end())
        {
            return Fail("ToolBar Manager - Could not remove action \"%s\" from toolbar \"%s\" - toolbar has not been registered.",
                        actionIdentifier, toolBarIdentifier);
        }
        // The action must still be registered with the action manager at this point, even though
        // the tool bar's description alone could tell whether it holds it.
        if (Actions() == nullptr || !Actions()->IsActionRegistered(actionIdentifier))
        {
            return Fail("ToolBar Manager - Could not remove action \"%s\" from toolbar \"%s\" - action could not be found.", actionIdentifier,
                        toolBarIdentifier);
        }
        if (!toolBar->second.ContainsAction(actionIdentifier))
        {
            return Fail("ToolBar Manager - Could not remove action \"%s\" from toolbar \"%s\" - toolbar does not contain action.",
                        actionIdentifier, toolBarIdentifier);
        }
        toolBar->second.RemoveAction(actionIdentifier);
        // The action's set may be left empty but stays in the map; a later look-up then finds it
        // and queues nothing.
        m_toolBarsContainingAction[actionIdentifier].erase(toolBarIdentifier);
        m_toolBarsToRefresh.insert(toolBarIdentifier);
        return Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::RemoveActionsFromToolBar(
        const VQStd::string& toolBarIdentifier, const VQStd::vector<VQStd::string>& actionIdentifiers)
    {
        if (m_toolBars.count(toolBarIdentifier) == 0)
        {
            return Fail("ToolBar Manager - Could not remove actions from toolbar \"%s\" - toolbar has not been registered.", toolBarIdentifier);
        }
        VQStd::string errors = VQStd::string::format(
            "ToolBar Manager - Errors on RemoveActionsFromToolBar for toolbar \"%s\" - some actions were not removed:", toolBarIdentifier.c_str());
        bool failed = false;
        for (const VQStd::string& actionIdentifier : actionIdentifiers)
        {
            // An identifier listed twice is removed the first time and reported as an error the
            // second, since the tool bar no longer contains it by then.
            if (!RemoveActionFromToolBar(toolBarIdentifier, actionIdentifier).IsSuccess())
            {
                errors += " " + actionIdentifier;
                failed = true;
            }
        }
        m_toolBarsToRefresh.insert(toolBarIdentifier);
        return failed ? Result::Failure(errors) : Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::AddSeparatorToToolBar(const VQStd::string& toolBarIdentifier, int sortIndex)
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        if (toolBar == m_toolBars.end())
        {
            return Fail("ToolBar Manager - Could not add separator - toolbar \"%s\" has not been registered.", toolBarIdentifier);
        }
        // Separators have no identifier, so there is no duplicate check and repeated calls with
        // the same key are all accepted.
        toolBar->second.AddSeparator(sortIndex);
        m_toolBarsToRefresh.insert(toolBarIdentifier);
        return Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::AddWidgetToToolBar(
        const VQStd::string& toolBarIdentifier, const VQStd::string& widgetActionIdentifier, int sortIndex)
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        if (toolBar == m_toolBars.end())
        {
            return Fail("ToolBar Manager - Could not add widget - toolbar \"%s\" has not been registered.", toolBarIdentifier);
        }
        if (Actions() == nullptr || !Actions()->IsWidgetActionRegistered(widgetActionIdentifier))
        {
            return Fail("ToolBar Manager - Could not add widget \"%s\" to toolbar \"%s\" - widget action was not registered.",
                        widgetActionIdentifier, toolBarIdentifier);
        }
        // Unlike an action, a widget that is already there is no error: the call succeeds, the
        // given sort key is ignored and no second item is made. The refresh is queued in either
        // case.
        if (!toolBar->second.ContainsWidget(widgetActionIdentifier))
        {
            // Making the item runs the widget action's generator, outside code that may add to this tool bar
            // or reset the manager; the tool bar is looked up again once it has run.
            EditorToolBar::ToolBarItem item(EditorToolBar::ToolBarItemType::Widget, widgetActionIdentifier, VQStd::string());
            const auto still = m_toolBars.find(toolBarIdentifier);
            if (still == m_toolBars.end())
            {
                // The item was never handed to a tool bar, so nobody else would delete the widget
                // action made for it.
                delete item.m_widgetAction;
                return Fail("ToolBar Manager - Could not add widget - toolbar \"%s\" has not been registered.", toolBarIdentifier);
            }
            // Goes through the new iterator, because a reset during the generator erases the map
            // node that the first one points to.
            still->second.AddWidgetItem(sortIndex, std::move(item));
        }
        m_toolBarsToRefresh.insert(toolBarIdentifier);
        return Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::AddToolBarToToolBarArea(
        const VQStd::string& toolBarAreaIdentifier, const VQStd::string& toolBarIdentifier, int sortIndex)
    {
        const auto area = m_toolBarAreas.find(toolBarAreaIdentifier);
        if (area == m_toolBarAreas.end())
        {
            return Fail("ToolBar Manager - Could not add toolbar \"%s\" to toolbar area \"%s\" - toolbar area has not been registered.",
                        toolBarIdentifier, toolBarAreaIdentifier);
        }
        if (m_toolBars.count(toolBarIdentifier) == 0)
        {
            return Fail("ToolBar Manager - Could not add toolbar \"%s\" to toolbar area \"%s\" - toolbar has not been registered.",
                        toolBarIdentifier, toolBarAreaIdentifier);
        }
        // Only this area is asked, so the same tool bar may be put into several areas; each one
        // generates its own widget for it.
        if (area->second.ContainsToolBar(toolBarIdentifier))
        {
            return Fail("ToolBar Manager - Could not add toolbar \"%s\" to toolbar area \"%s\" - toolbar area already contains this toolbar.",
                        toolBarIdentifier, toolBarAreaIdentifier);
        }
        // The area sorts by key and keeps the order of adding within one key: A at 200, B at 100
        // and C at 200 come out as B, A, C.
        area->second.AddToolBar(sortIndex, toolBarIdentifier);
        m_toolBarAreasToRefresh.insert(toolBarAreaIdentifier);
        return Result::Success();
    }

    // Called by EditorToolBarArea for each identifier during a refresh. That caller takes over the
    // result and deletes it at its next refresh, or at once if the window has gone. An unknown
    // identifier gives null, which the area skips.
    QToolBar* ToolBarManager::GenerateToolBar(const VQStd::string& toolBarIdentifier)
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        return toolBar == m_toolBars.end() ? nullptr : toolBar->second.GenerateToolBar();
    }

    ToolBarManagerIntegerResult ToolBarManager::GetSortKeyOfActionInToolBar(
        const VQStd::string& toolBarIdentifier, const VQStd::string& actionIdentifier) const
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        if (toolBar == m_toolBars.end())
        {
            return FailKey("ToolBar Manager - Could not get sort key of action \"%s\" in toolbar \"%s\" - toolbar has not been registered.",
                           actionIdentifier, toolBarIdentifier);
        }
        const auto key = toolBar->second.GetActionSortKey(actionIdentifier);
        // Tests whether a key was found, not its value, so a sort key of 0 is reported as a
        // success.
        if (!key)
        {
            return FailKey("ToolBar Manager - Could not get sort key of action \"%s\" in toolbar \"%s\" - action was not found in toolbar.",
                           actionIdentifier, toolBarIdentifier);
        }
        return ToolBarManagerIntegerResult::Success(*key);
    }

    ToolBarManagerIntegerResult ToolBarManager::GetSortKeyOfWidgetInToolBar(
        const VQStd::string& toolBarIdentifier, const VQStd::string& widgetActionIdentifier) const
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        if (toolBar == m_toolBars.end())
        {
            return FailKey("ToolBar Manager - Could not get sort key of widget \"%s\" in toolbar \"%s\" - toolbar has not been registered.",
                           widgetActionIdentifier, toolBarIdentifier);
        }
        const auto key = toolBar->second.GetWidgetSortKey(widgetActionIdentifier);
        if (!key)
        {
            return FailKey("ToolBar Manager - Could not get sort key of widget \"%s\" in toolbar \"%s\" - widget was not found in toolbar.",
                           widgetActionIdentifier, toolBarIdentifier);
        }
        return ToolBarManagerIntegerResult::Success(*key);
    }

    ToolBarManagerOperationResult ToolBarManager::QueueToolBarRefresh(const VQStd::string& toolBarIdentifier)
    {
        if (m_toolBars.count(toolBarIdentifier) == 0)
        {
            return Fail("ToolBar Manager - Could not refresh toolBar \"%s\" as it is not registered.", toolBarIdentifier);
        }
        // The set joins repeated requests: five changes to one tool bar before the next tick leave
        // one identifier here and cause one rebuild.
        m_toolBarsToRefresh.insert(toolBarIdentifier);
        return Result::Success();
    }

    ToolBarManagerOperationResult ToolBarManager::QueueRefreshForToolBarsContainingAction(const VQStd::string& actionIdentifier)
    {
        const auto toolBars = m_toolBarsContainingAction.find(actionIdentifier);
        if (toolBars != m_toolBarsContainingAction.end())
        {
            m_toolBarsToRefresh.insert(toolBars->second.begin(), toolBars->second.end());
        }
        // An action that is in no tool bar is no error; there is simply nothing to queue.
        return Result::Success();
    }

    void ToolBarManager::RefreshToolBars()
    {
        // A rebuild tells the tool bars' filters of every entry it adds, and they may change tool bars: what they
        // queue waits for the next tick instead of changing the set walked here.
        VQStd::unordered_set<VQStd::string> pass;
        pass.swap(m_toolBarsToRefresh);
        for (const VQStd::string& identifier : pass)
        {
            // Each identifier is looked up only when its turn comes, since filters run by an
            // earlier rebuild may have reset the manager. One that is gone by then is skipped.
            const auto toolBar = m_toolBars.find(identifier);
            if (toolBar != m_toolBars.end())
            {
                toolBar->second.RefreshToolBars();
            }
        }
    }

    void ToolBarManager::RefreshToolBarAreas()
    {
        // Likewise for the windows' filters, told of every tool bar an area puts in.
        VQStd::unordered_set<VQStd::string> pass;
        pass.swap(m_toolBarAreasToRefresh);
        for (const VQStd::string& identifier : pass)
        {
            const auto area = m_toolBarAreas.find(identifier);
            if (area == m_toolBarAreas.end())
            {
                continue;
            }
            // True when this method is entered again from within the area's own refresh, which
            // would refuse a second one. The identifier has already been swapped out of the member
            // set, so without putting it back the request would be lost. It goes into the member
            // set and not into the one walked here, so the loop still ends.
            if (area->second.IsRefreshing())
            {
                // Asked from the filters of the refresh under way: it waits for the next tick, like a tool bar added there.
                m_toolBarAreasToRefresh.insert(identifier);
                continue;
            }
            // The iterator is not used after this call, during which the window's filters may
            // reset the manager and destroy the area.
            area->second.RefreshToolBarArea();
        }
    }

    ToolBarManagerStringResult ToolBarManager::SerializeToolBar(const VQStd::string& toolBarIdentifier)
    {
        const auto toolBar = m_toolBars.find(toolBarIdentifier);
        if (toolBar == m_toolBars.end())
        {
            return ToolBarManagerStringResult::Failure(
                VQStd::string::format("ToolBar Manager - Could not serialize toolBar \"%s\" as it is not registered.", toolBarIdentifier.c_str()));
        }
        // The address and the type id must belong together, as the id tells the serializer what
        // the pointer refers to. What is stored is the description, not the QToolBars generated
        // from it.
        auto text = StoreDescriptionAsJson(&toolBar->second, VQ::VqTypeInfo<EditorToolBar>::Uuid());
        if (!text)
        {
            return ToolBarManagerStringResult::Failure(
                VQStd::string::format("ToolBar Manager - Could not serialize toolbar \"%s\" - serialization error.", toolBarIdentifier.c_str()));
        }
        return ToolBarManagerStringResult::Success(std::move(*text));
    }

    // Leaves the bus connections and the published interfaces in place, so the manager can be
    // filled again afterwards. Destroying an area in the midst of its refresh marks it as gone,
    // which makes that refresh stop. The refresh sets are cleared last, so anything queued while
    // the maps are emptied is dropped as well.
    void ToolBarManager::Reset()
    {
        m_toolBars.clear();
        m_toolBarAreas.clear();
        m_toolBarsContainingAction.clear();
        m_toolBarsToRefresh.clear();
        m_toolBarAreasToRefresh.clear();
    }

    void ToolBarManager::OnSystemTick()
    {
        // Tool bars go first, so an area queued by one of their filters is still handled in this
        // tick. A tool bar queued while the areas refresh waits for the next one.
        RefreshToolBars();
        RefreshToolBarAreas();
    }

    void ToolBarManager::OnActionStateChanged(VQStd::string actionIdentifier)
    {
        // An entry that is always shown stays in the tool bar whatever the action's state, so no
        // rebuild is needed. The null test must come first, as the action manager may be gone.
        if (ActionsInternal() == nullptr ||
            ActionsInternal()->GetActionToolBarVisibility(actionIdentifier) == ActionVisibility::ShowAlways)
        {
            return;
        }
        QueueRefreshForToolBarsContainingAction(actionIdentifier);
    }
} // namespace VqToolsFramework
