#pragma once
// Identifiers of the editor's shared action contexts, menus, updaters and actions that several
// features register against; each feature's own identifiers stay with the feature.

namespace VqToolsFramework::EditorIdentifiers
{
    inline constexpr const char* MainWindowActionContext = "zeno.context.editor.mainwindow";
    inline constexpr const char* EditMenu = "zeno.menu.editor.edit";
    inline constexpr const char* EntitySelectionChangedUpdater = "zeno.updater.onEntitySelectionChanged";
    inline constexpr const char* EntityPickingModeChangedUpdater = "zeno.updater.onEntityPickingModeChanged";
    inline constexpr const char* ComponentModeChangedUpdater = "zeno.updater.onComponentModeChanged";
    inline constexpr const char* EndComponentModeAction = "zeno.action.componentMode.end";
} // namespace VqToolsFramework::EditorIdentifiers
