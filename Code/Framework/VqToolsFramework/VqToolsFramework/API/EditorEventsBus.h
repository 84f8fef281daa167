#pragma once
// Editor-wide events that a tool raises for whatever editor hosts it. Nothing
// in the framework listens; the hosting editor does.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class EditorEvents : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEvents() = default;

        //! The path is UTF-8 text. Main thread only.
        virtual void ShowAssetBrowserAtPath(const VQStd::string& /*path*/) {}
        //! An undo point that the scene-description editor replays itself
        //! was undone (true) or redone (false).
        virtual void OnForwardedUndoRedo(bool /*isUndo*/, VQStd::string /*undoPointName*/) {}
        //! The user pressed Escape in the editor.
        virtual void OnEscape() {}
        //! The editor's main window has built its central widget.
        virtual void NotifyCentralWidgetInitialized() {}
    };

    using EditorEventsBus = VQ::EBus<EditorEvents>;
} // namespace VqToolsFramework
