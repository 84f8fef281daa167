#pragma once
// The description of one docking area of a main window: tool-bar identifiers
// by sort key. Every refresh throws away the QToolBars it put into the window
// and puts freshly generated ones in, in ascending key order.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework
{
    class EditorToolBarArea
    {
    public:
        VQ_RTTI(EditorToolBarArea, "{7B55B739-B4E0-41C0-9E71-B526BD62C3FB}");

        EditorToolBarArea() = default;
        EditorToolBarArea(QMainWindow* mainWindow, Qt::ToolBarArea toolBarArea);
        EditorToolBarArea(const EditorToolBarArea& other);
        EditorToolBarArea& operator=(const EditorToolBarArea& other);
        virtual ~EditorToolBarArea();

        static void Initialize();
        static void Reflect(VQ::ReflectContext* context);

        void AddToolBar(int sortKey, VQStd::string toolBarIdentifier);
        bool ContainsToolBar(const VQStd::string& toolBarIdentifier) const;
        VQStd::optional<int> GenerateToolBarSortKey(const VQStd::string& toolBarIdentifier) const;
        //! Does nothing without a main window, nor while this area is being refreshed already.
        void RefreshToolBarArea();
        //! True while a refresh runs: one asked from the window's filters then must wait for it to end.
        bool IsRefreshing() const { return m_refreshing; }

    private:
        //! Guarded: the window may go while the area stays registered.
        QPointer<QMainWindow> m_mainWindow;
        Qt::ToolBarArea m_toolBarArea = Qt::TopToolBarArea;
        VQStd::map<int, VQStd::vector<VQStd::string>> m_toolBars;
        VQStd::unordered_map<VQStd::string, int> m_toolBarToSortKeyMap;
        //! Owned; guarded, since the window may have deleted them with itself.
        VQStd::vector<QPointer<QToolBar>> m_addedToolBars;
        //! Watched by a refresh, whose window filters may reset the manager and so destroy this area; never copied.
        bool* m_destroyedWhileRefreshing = nullptr;
        bool m_refreshing = false;
    };
} // namespace VqToolsFramework
