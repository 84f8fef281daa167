#pragma once
// The Qt side of an editor component's context menu, with the Qt editor
// interface that is its only user: the entries a component describes without
// Qt (EditorComponentBase::GetContextMenuActions) become actions of the
// inspector's menu.

class QMenu;

namespace VqToolsFramework::Components
{
    class EditorComponentBase;

    //! Adds the component's GetContextMenuActions entries to the menu as actions without a
    //! shortcut, after a separator when the menu holds actions already; a null menu gets nothing.
    void AddContextMenuActions(EditorComponentBase& component, QMenu* menu);
} // namespace VqToolsFramework::Components
