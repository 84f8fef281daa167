#pragma once
// The editor host's main window, for features that parent their dialogs on
// it, and the host's word to its windows on whether the editor is usable.
// Without a host nobody answers and callers get null.

#include <VqCore/EBus/EBus.h>

class QWidget;

namespace VqToolsFramework
{
    class EditorWindowRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual QWidget* GetEditorMainWindow() = 0;

        virtual ~EditorWindowRequests() = default;
    };

    using EditorWindowRequestBus = VQ::EBus<EditorWindowRequests>;

    //! Sent by the editor host to every editor window: whether the user may work in the editor now.
    class EditorWindowUIRequests : public VQ::EBusTraits
    {
    public:
        virtual void SetEditorUiEnabled(bool enabled) = 0;

        virtual ~EditorWindowUIRequests() = default;
    };

    using EditorWindowUIRequestBus = VQ::EBus<EditorWindowUIRequests>;
} // namespace VqToolsFramework
