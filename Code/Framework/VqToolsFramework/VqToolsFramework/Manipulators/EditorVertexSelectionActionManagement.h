#pragma once
// The editor's main-window actions that duplicate, delete and deselect the
// selected vertices of every component in an active component mode, placed in
// the Edit menu with hot keys and enabled only while some variable vertex
// selection has a selected vertex. Ending the component mode is enabled only
// while none has. The editor host calls the three functions while it
// registers its actions: Register first, then the other two.

namespace VqToolsFramework
{
    class EditorVertexSelectionActionManagement
    {
    public:
        static void RegisterEditorVertexSelectionActions();
        //! After the Edit menu exists.
        static void BindEditorVertexSelectionActionsToMenus();
        //! After the component mode's end action exists.
        static void DisableComponentModeEndOnVertexSelection();
    };

    //! True when no variable vertex selection of an active component has a selected vertex (and without component modes).
    bool IsVertexSelectionEmpty();
} // namespace VqToolsFramework
