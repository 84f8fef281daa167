#include <VqToolsFramework/ActionManager/ToolBar/EditorToolBarArea.h>

#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManagerInterface.h>

#include <VqQtComponents/Components/StyleManager.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <QMainWindow>
#include <QToolBar>

#include <utility>

namespace VqToolsFramework
{
    EditorToolBarArea::EditorToolBarArea(QMainWindow* mainWindow, Qt::ToolBarArea toolBarArea)
        : m_mainWindow(mainWindow)
        , m_toolBarArea(toolBarArea)
    {
    }

    EditorToolBarArea::EditorToolBarArea(const EditorToolBarArea& other)
        : m_mainWindow(other.m_mainWindow)
        , m_toolBarArea(other.m_toolBarArea)
        , m_toolBars(other.m_toolBars)
        , m_toolBarToSortKeyMap(other.m_toolBarToSortKeyMap)
        , m_addedToolBars(other.m_addedToolBars)
    {
    }

    EditorToolBarArea& EditorToolBarArea::operator=(const EditorToolBarArea& other)
    {
        m_mainWindow = other.m_mainWindow;
        m_toolBarArea = other.m_toolBarArea;
        m_toolBars = other.m_toolBars;
        m_toolBarToSortKeyMap = other.m_toolBarToSortKeyMap;
        m_addedToolBars = other.m_addedToolBars;
        return *this;
    }

    EditorToolBarArea::~EditorToolBarArea()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileRefreshing);
    }

    void EditorToolBarArea::Initialize()
    {
        VQ_Assert(VQ::Interface<ToolBarManagerInterface>::Get(), "EditorToolBarArea - Could not retrieve instance of ToolBarManagerInterface");
        VQ_Assert(VQ::Interface<ToolBarManagerInternalInterface>::Get(),
                  "EditorToolBarArea - Could not retrieve instance of ToolBarManagerInternalInterface");
    }

    void EditorToolBarArea::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<EditorToolBarArea>()->Field("ToolBars", &EditorToolBarArea::m_toolBars);
        }
    }

    void EditorToolBarArea::AddToolBar(int sortKey, VQStd::string toolBarIdentifier)
    {
        m_toolBarToSortKeyMap.emplace(toolBarIdentifier, sortKey);
        m_toolBars[sortKey].push_back(std::move(toolBarIdentifier));
    }

    bool EditorToolBarArea::ContainsToolBar(const VQStd::string& toolBarIdentifier) const
    {
        return m_toolBarToSortKeyMap.count(toolBarIdentifier) != 0;
    }

    VQStd::optional<int> EditorToolBarArea::GenerateToolBarSortKey(const VQStd::string& toolBarIdentifier) const
    {
        const auto found = m_toolBarToSortKeyMap.find(toolBarIdentifier);
        return found == m_toolBarToSortKeyMap.end() ? VQStd::optional<int>() : VQStd::optional<int>(found->second);
    }

    void EditorToolBarArea::RefreshToolBarArea()
    {
        // The window's filters may ask for a refresh of this very area while one runs. Carried out there, it would
        // delete the tool bar that the window is still putting in, and the one under way would then put in a second
        // set: it is refused, and the caller asks again once this one has ended.
        if (m_mainWindow == nullptr || m_refreshing)
        {
            return;
        }
        // Taking tool bars out of the window and putting new ones in tells the window's filters, outside code that
        // may reset the manager and so destroy this area: the refresh works on local copies and ends once that
        // happened. The old tool bars are still deleted then, as nothing of the area is needed for it.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileRefreshing);
        struct Refreshing
        {
            EditorToolBarArea& m_area;
            const VQ::DestroyedWhileCalling& m_watch;
            ~Refreshing()
            {
                if (!m_watch.Destroyed())
                {
                    m_area.m_refreshing = false;
                }
            }
        };
        m_refreshing = true;
        const Refreshing refreshing{ *this, watch };
        const QPointer<QMainWindow> window = m_mainWindow;
        const Qt::ToolBarArea area = m_toolBarArea;
        const VQStd::vector<QPointer<QToolBar>> oldToolBars = std::exchange(m_addedToolBars, {});
        for (const QPointer<QToolBar>& toolBar : oldToolBars)
        {
            if (toolBar != nullptr)
            {
                if (window != nullptr)
                {
                    window->removeToolBar(toolBar);
                }
                delete toolBar.data();
            }
        }
        if (watch.Destroyed() || window == nullptr)
        {
            return;
        }
        // The manager found when the areas were set up may be gone since (another manager was made while it still
        // held the registry's place): the tool bars come from the one published now.
        ToolBarManagerInterface* toolBarManager = VQ::Interface<ToolBarManagerInterface>::Get();
        if (toolBarManager == nullptr)
        {
            return;
        }
        // Putting a tool bar into the window tells the window's filters, which may add tool bars to this very
        // area: the walk goes over the tool bars there were when it began, the area's new refresh brings the rest.
        const auto toolBars = m_toolBars;
        for (const auto& [sortKey, identifiers] : toolBars)
        {
            for (const VQStd::string& identifier : identifiers)
            {
                const QPointer<QToolBar> toolBar = toolBarManager->GenerateToolBar(identifier);
                if (watch.Destroyed() || window == nullptr)
                {
                    delete toolBar.data();
                    return;
                }
                if (toolBar == nullptr)
                {
                    continue;
                }
                m_addedToolBars.push_back(toolBar);
                window->addToolBar(area, toolBar);
                // The filters may also have deleted the tool bar itself.
                if (watch.Destroyed() || window == nullptr || toolBar == nullptr)
                {
                    return;
                }
                VqQtComponents::StyleManager::repolishStyleSheet(toolBar);
            }
        }
    }
} // namespace VqToolsFramework
