#pragma once
// Where prefab focus stands: a breadcrumb trail from the level down to the
// prefab being edited. Clicking a segment moves the focus to that prefab.
// The trail follows focus changes and is greyed out while component mode is
// active. Without the focus service it stays empty (with an assertion).
// User-interface thread only.

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>

#include <VqQtComponents/Components/Widgets/BreadCrumbs.h>

#include <VqCore/Math/Uuid.h>

namespace VqToolsFramework::Prefab
{
    class PrefabFocusPathWidget
        : public VqQtComponents::BreadCrumbs
        , public PrefabFocusNotificationBus::Handler
        , public ViewportEditorModeNotificationsBus::Handler
    {
    public:
        PrefabFocusPathWidget();
        ~PrefabFocusPathWidget() override;

        //! Shows the current focus path; does nothing while the level has no entities.
        void Refresh();

        // PrefabFocusNotifications
        void OnPrefabFocusChanged(VQ::EntityId previousContainerEntityId, VQ::EntityId newContainerEntityId) override;
        void OnPrefabFocusRefreshed() override;

        // ViewportEditorModeNotifications
        void OnEditorModeActivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;
        void OnEditorModeDeactivated(const ViewportEditorModesInterface& editorModeState, ViewportEditorMode mode) override;

    private:
        VQ::Uuid m_editorEntityContextId;
        PrefabFocusPublicInterface* m_prefabFocusPublicInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
