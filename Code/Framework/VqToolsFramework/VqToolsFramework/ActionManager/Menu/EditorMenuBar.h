#pragma once
// The menu bar of one main window, rebuilt from menu identifiers by sort key;
// unlike sub-menus, empty menus are shown in the bar.

#include <VqToolsFramework/ActionManager/Menu/RebuildWatchSlot.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QMainWindow>
#include <QPointer>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class EditorMenuBar
    {
    public:
        VQ_RTTI(EditorMenuBar, "{6242037D-9BC5-41A1-91BE-441B33875DC6}");

        explicit EditorMenuBar(QMainWindow* mainWindow = nullptr);
        virtual ~EditorMenuBar();

        static void Initialize();
        static void Reflect(VQ::ReflectContext* context);

        void AddMenu(int sortKey, VQStd::string menuIdentifier);
        bool ContainsMenu(const VQStd::string& menuIdentifier) const;
        VQStd::optional<int> GetMenuSortKey(const VQStd::string& menuIdentifier) const;
        //! Does nothing without a main window.
        void RefreshMenuBar();

    private:
        //! Guarded: the window may go while the bar stays registered.
        QPointer<QMainWindow> m_mainWindow;
        VQStd::map<int, VQStd::vector<VQStd::string>> m_menus;
        VQStd::unordered_map<VQStd::string, int> m_menuToSortKeyMap;
        RebuildWatchSlot m_refreshWatch;
    };
} // namespace VqToolsFramework
