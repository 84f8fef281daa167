#pragma once
// A feature that offers one action, "Open in tool", in every context menu an
// asset browser view builds (unless told not to), and notes which view asked
// for how many entries, and which ones. `m_afterAdding` runs once it has added
// its action, as a feature that asks the user something while the menu is
// built: it may close the view, and the menu with it.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>

#include <QMenu>

#include <functional>
#include <utility>
#include <vector>

namespace VqTest
{
    class ContextMenuListener : public VqToolsFramework::AssetBrowser::AssetBrowserInteractionNotificationBus::Handler
    {
    public:
        ContextMenuListener() { BusConnect(); }
        ~ContextMenuListener() override { BusDisconnect(); }
        void AddEntryContextMenuActions(
            QWidget* caller, QMenu* menu, const VQStd::vector<const VqToolsFramework::AssetBrowser::AssetBrowserEntry*>& entries) override
        {
            m_calls.push_back({ caller, entries.size() });
            m_entries.push_back(entries);
            if (m_offerAction)
            {
                menu->addAction("Open in tool");
            }
            if (m_afterAdding)
            {
                m_afterAdding();
            }
        }
        std::vector<std::pair<QWidget*, size_t>> m_calls;
        std::vector<VQStd::vector<const VqToolsFramework::AssetBrowser::AssetBrowserEntry*>> m_entries;
        bool m_offerAction = true;
        std::function<void()> m_afterAdding;
    };
} // namespace VqTest
