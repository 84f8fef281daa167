#pragma once
// Requests the editor's main window answers while component mode rearranges
// its actions, and the one that puts a new action into its menus. Broadcast;
// the framework raises them whether or not a host listens.

#include <VqCore/EBus/EBus.h>

class QAction;
class QWidget;

namespace VqToolsFramework
{
    class EditorActionRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EditorActionRequests() = default;

        //! Disables the editor's default actions while component mode lasts.
        virtual void SuspendDefaultActions() = 0;
        virtual void ReenableDefaultActions() = 0;
        //! The widget whose actions' shortcuts are live instead.
        virtual void InstallActionOverrideWidget(QWidget* widget) = 0;
        virtual void RemoveActionOverrideWidget() = 0;
    };
    using EditorActionRequestBus = VQ::EBus<EditorActionRequests>;

    class EditorMenuRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EditorMenuRequests() = default;

        virtual void AddMenuAction(QAction* action) = 0;
    };
    using EditorMenuRequestBus = VQ::EBus<EditorMenuRequests>;
} // namespace VqToolsFramework
