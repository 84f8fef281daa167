#include <VqToolsFramework/ActionManager/Menu/EditorMenuBar.h>

#include <VqToolsFramework/ActionManager/Menu/MenuManagerInternalInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QMainWindow>
#include <QMenuBar>

#include <utility>

namespace VqToolsFramework
{
    EditorMenuBar::EditorMenuBar(QMainWindow* mainWindow)
        : m_mainWindow(mainWindow)
    {
    }

    EditorMenuBar::~EditorMenuBar()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_refreshWatch.m_slot);
    }

    void EditorMenuBar::Initialize()
    {
        VQ_Assert(VQ::Interface<MenuManagerInterface>::Get(), "EditorMenuBar - Could not retrieve instance of MenuManagerInterface");
        VQ_Assert(VQ::Interface<MenuManagerInternalInterface>::Get(), "EditorMenuBar - Could not retrieve instance of MenuManagerInternalInterface");
    }

    void EditorMenuBar::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<EditorMenuBar>()->Field("Menus", &EditorMenuBar::m_menus);
        }
    }

    void EditorMenuBar::AddMenu(int sortKey, VQStd::string menuIdentifier)
    {
        m_menuToSortKeyMap.emplace(menuIdentifier, sortKey);
        m_menus[sortKey].push_back(std::move(menuIdentifier));
    }

    bool EditorMenuBar::ContainsMenu(const VQStd::string& menuIdentifier) const
    {
        return m_menuToSortKeyMap.count(menuIdentifier) != 0;
    }

    VQStd::optional<int> EditorMenuBar::GetMenuSortKey(const VQStd::string& menuIdentifier) const
    {
        const auto found = m_menuToSortKeyMap.find(menuIdentifier);
        return found == m_menuToSortKeyMap.end() ? VQStd::optional<int>() : VQStd::optional<int>(found->second);
    }

    void EditorMenuBar::RefreshMenuBar()
    {
        if (m_mainWindow == nullptr)
        {
            return;
        }
        // Each menu taken out of the bar or put in it tells the window's filters, outside code that may add menus to
        // this bar (they are shown by the rebuild they queue) or empty the menu manager, which destroys this bar: the
        // walk goes over the menus there were when it began and ends once the bar is gone.
        const VQ::DestroyedWhileCalling watch(m_refreshWatch.m_slot);
        QMenuBar* menuBar = m_mainWindow->menuBar();
        menuBar->clear();
        if (watch.Destroyed())
        {
            return;
        }
        // The manager found when the bars were set up may be gone since (another manager was made while it still
        // held the registry's place): the menus come from the one published now.
        MenuManagerInternalInterface* menuManager = VQ::Interface<MenuManagerInternalInterface>::Get();
        if (menuManager == nullptr)
        {
            return;
        }
        const auto menus = m_menus;
        for (const auto& [sortKey, identifiers] : menus)
        {
            for (const VQStd::string& identifier : identifiers)
            {
                if (QMenu* menu = menuManager->GetMenu(identifier))
                {
                    menuBar->addMenu(menu);
                    if (watch.Destroyed())
                    {
                        return;
                    }
                }
            }
        }
    }
} // namespace VqToolsFramework
