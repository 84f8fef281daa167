#include <VqToolsFramework/UI/Prefab/PrefabFocusPathWidget.h>

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>
#include <VqToolsFramework/UI/Prefab/PrefabUiResources.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QPointer>
#include <QTimer>

namespace VqToolsFramework::Prefab
{
    PrefabFocusPathWidget::PrefabFocusPathWidget()
        : VqQtComponents::BreadCrumbs(nullptr)
    {
        InitOutlinerResources();
        InitPrefabUiResources();
        EditorEntityContextRequestBus::BroadcastResult(m_editorEntityContextId, &EditorEntityContextRequests::GetEditorEntityContextId);

        m_prefabFocusPublicInterface = VQ::Interface<PrefabFocusPublicInterface>::Get();
        if (!m_prefabFocusPublicInterface)
        {
            VQ_Assert(false, "Prefab - could not get PrefabFocusInterface on PrefabViewportFocusPathHandler construction.");
            return;
        }

        connect(this, &VqQtComponents::BreadCrumbs::linkClicked, this,
            [this](const QString& /*linkPath*/, int linkIndex)
            {
                // The editor's reactions to the focus change may close the trail (a toolbar rebuilt): then there is
                // nothing left to refresh.
                PrefabFocusPublicInterface* focus = VQ::Interface<PrefabFocusPublicInterface>::Get();
                if (!focus)
                {
                    return;
                }
                const QPointer<PrefabFocusPathWidget> alive(this);
                focus->FocusOnPathIndex(m_editorEntityContextId, linkIndex);
                if (!alive)
                {
                    return;
                }
                // The trail is rebuilt after the click has been fully handled.
                QTimer::singleShot(0, this, [this]() { Refresh(); });
            });

        PrefabFocusNotificationBus::Handler::BusConnect(m_editorEntityContextId);
        ViewportEditorModeNotificationsBus::Handler::BusConnect(m_editorEntityContextId);
        // A trail made while component mode is on (a toolbar rebuilt then) heard no activation: it starts greyed out,
        // or the user could change the focus from inside component mode.
        if (const auto* tracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get())
        {
            const ViewportEditorModesInterface* modes = tracker->GetViewportEditorModes({ m_editorEntityContextId });
            if (modes && modes->IsModeActive(ViewportEditorMode::Component))
            {
                setEnabled(false);
            }
        }
        Refresh();
    }

    PrefabFocusPathWidget::~PrefabFocusPathWidget()
    {
        ViewportEditorModeNotificationsBus::Handler::BusDisconnect();
        PrefabFocusNotificationBus::Handler::BusDisconnect();
    }

    void PrefabFocusPathWidget::Refresh()
    {
        // The service is asked for again on each use: the trail may outlive the prefab system (the editor closing),
        // and then shows what it showed.
        PrefabFocusPublicInterface* focus = m_prefabFocusPublicInterface ? VQ::Interface<PrefabFocusPublicInterface>::Get() : nullptr;
        if (!focus)
        {
            return;
        }
        auto* prefabPublic = VQ::Interface<PrefabPublicInterface>::Get();
        const VQ::EntityId level = prefabPublic ? prefabPublic->GetLevelInstanceContainerEntityId() : VQ::EntityId();
        VQ::u64 childCount = 0;
        EditorEntityInfoRequestBus::EventResult(childCount, level, &EditorEntityInfoRequests::GetChildCount);
        if (childCount == 0)
        {
            // No level, or one without entities yet: a trail left standing would name the prefabs of the level
            // closed before, and a click on one would ask for a place on a focus path that no longer has it.
            pushPath(QString());
            return;
        }
        // One segment per prefab, so that a click's segment number is its place on the focus path: the trail
        // splits at backslashes too, and a file name may hold one, so it is shown as the look-alike U+2216.
        QString path = QString::fromUtf8(focus->GetPrefabFocusPath(m_editorEntityContextId).Native().c_str());
        path.replace(QLatin1Char('\\'), QChar(0x2216));
        pushPath(path);
        setDefaultIcon(QStringLiteral(":/Entity/prefab_edit.svg"));
        setIconAt(0, QStringLiteral(":/Level/level.svg"));
    }

    void PrefabFocusPathWidget::OnPrefabFocusChanged(VQ::EntityId /*previousContainerEntityId*/, VQ::EntityId /*newContainerEntityId*/)
    {
        Refresh();
    }

    void PrefabFocusPathWidget::OnPrefabFocusRefreshed()
    {
        Refresh();
    }

    void PrefabFocusPathWidget::OnEditorModeActivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode == ViewportEditorMode::Component)
        {
            setEnabled(false);
        }
    }

    void PrefabFocusPathWidget::OnEditorModeDeactivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode == ViewportEditorMode::Component)
        {
            setEnabled(true);
        }
    }
} // namespace VqToolsFramework::Prefab
