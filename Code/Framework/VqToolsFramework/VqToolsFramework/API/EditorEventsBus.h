#pragma once
// Editor-wide events that a tool raises for whatever editor hosts it. Nothing
// in the framework listens; the hosting editor does.

#include <VqCore/EBus/EBus.h>

#include <QString>

namespace VqToolsFramework
{
    class EditorEvents : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEvents() = default;

        //! Main thread only.
        virtual void ShowAssetBrowserAtPath(const QString& /*path*/) {}
        //! The user pressed Escape in the editor.
        virtual void OnEscape() {}
    };

    using EditorEventsBus = VQ::EBus<EditorEvents>;
} // namespace VqToolsFramework
