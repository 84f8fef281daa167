#pragma once
// The editor host's main window, for features that parent their dialogs on
// it. Without a host nobody answers and callers get null.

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
} // namespace VqToolsFramework
