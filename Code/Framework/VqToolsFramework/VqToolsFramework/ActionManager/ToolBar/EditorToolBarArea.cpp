#include <VqToolsFramework/ActionManager/ToolBar/EditorToolBarArea.h>

#include <VqToolsFramework/ActionManager/ToolBar/ToolBarManagerInterface.h>

#include <VqQtComponents/Components/StyleManager.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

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
        if (m_mainWindow == nullptr)
        {
            return;
        }
        for (const QPointer<QToolBar>& toolBar : m_addedToolBars)
        {
            if (toolBar != nullptr)
            {
                m_mainWindow->removeToolBar(toolBar);
                delete toolBar.data();
            }
        }
        m_addedToolBars.clear();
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
                QToolBar* toolBar = toolBarManager->GenerateToolBar(identifier);
                if (toolBar == nullptr)
                {
                    continue;
                }
                m_mainWindow->addToolBar(m_toolBarArea, toolBar);
                VqQtComponents::StyleManager::repolishStyleSheet(toolBar);
                m_addedToolBars.push_back(toolBar);
            }
        }
    }
} // namespace VqToolsFramework
