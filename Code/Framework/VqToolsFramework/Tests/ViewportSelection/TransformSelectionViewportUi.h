#pragma once
// The viewport overlay of viewport 0 for the transform selection's tests: the
// real manager with its widgets over a shown window, which also notes what it
// was asked, so a test can press the real buttons and then check both what
// the user sees and which requests the selection made. Also the fixture that
// puts the overlay, the test world and a selection together.

#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/ViewportUi/ViewportUiCluster.h>
#include <VqToolsFramework/ViewportUi/ViewportUiManager.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QAction>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TransformSelectionWorld
{
    //! The window the overlay sits on; a base of its own so that it is made before the manager and outlives it.
    struct OverlayWindow
    {
        OverlayWindow()
        {
            m_parent.resize(500, 400);
            m_render = new QWidget(&m_parent);
            m_render->setGeometry(50, 40, 400, 300);
            m_parent.show();
        }
        QWidget m_parent;
        QWidget* m_render = nullptr;
    };

    class RecordingViewportUi
        : private OverlayWindow
        , public VqToolsFramework::ViewportUi::ViewportUiManager
    {
    public:
        using ClusterId = VqToolsFramework::ViewportUi::ClusterId;
        using ButtonId = VqToolsFramework::ViewportUi::ButtonId;
        using Alignment = VqToolsFramework::ViewportUi::Alignment;
        using ClusterWidget = VqToolsFramework::ViewportUi::Internal::ViewportUiCluster;

        struct Cluster
        {
            Alignment m_alignment;
            ClusterWidget* m_widget = nullptr;
            //! The buttons in the order they were made.
            std::vector<ButtonId> m_buttons{};
        };
        struct ButtonRecord
        {
            std::string m_icon;
            QAction* m_action = nullptr;
        };

        RecordingViewportUi()
        {
            ConnectViewportUiBus(VqToolsFramework::ViewportUi::DefaultViewportId);
            InitializeViewportUi(&m_parent, m_render);
        }
        ~RecordingViewportUi() override { DisconnectViewportUiBus(); }

        ClusterId CreateCluster(Alignment align) override
        {
            const ClusterId clusterId = ViewportUiManager::CreateCluster(align);
            Cluster cluster{ align };
            for (ClusterWidget* widget : GetViewportUiDisplay()->GetUiOverlay()->findChildren<ClusterWidget*>())
            {
                if (!m_seenWidgets.count(widget))
                {
                    cluster.m_widget = widget;
                    m_seenWidgets[widget] = clusterId;
                }
            }
            m_clusters[clusterId] = cluster;
            m_log.push_back("create cluster " + std::to_string(clusterId.Value()));
            return clusterId;
        }
        ButtonId CreateClusterButton(ClusterId clusterId, const VQStd::string& icon) override
        {
            const ButtonId buttonId = ViewportUiManager::CreateClusterButton(clusterId, icon);
            ButtonRecord record{ icon.c_str() };
            if (const auto found = m_clusters.find(clusterId); found != m_clusters.end() && found->second.m_widget)
            {
                record.m_action = found->second.m_widget->actions().back();
                found->second.m_buttons.push_back(buttonId);
            }
            m_buttons[buttonId] = record;
            return buttonId;
        }
        void SetClusterButtonLocked(ClusterId clusterId, ButtonId buttonId, bool isLocked) override
        {
            m_log.push_back("locked " + std::to_string(buttonId.Value()) + (isLocked ? " on" : " off"));
            ViewportUiManager::SetClusterButtonLocked(clusterId, buttonId, isLocked);
        }
        void SetClusterActiveButton(ClusterId clusterId, ButtonId buttonId) override
        {
            m_log.push_back("active " + std::to_string(clusterId.Value()) + " " + std::to_string(buttonId.Value()));
            ViewportUiManager::SetClusterActiveButton(clusterId, buttonId);
        }
        void SetClusterVisible(ClusterId clusterId, bool visible) override
        {
            m_log.push_back("visible " + std::to_string(clusterId.Value()) + (visible ? " on" : " off"));
            ViewportUiManager::SetClusterVisible(clusterId, visible);
        }
        void RegisterClusterEventHandler(ClusterId clusterId, VQ::EventHandler<ButtonId>& handler) override
        {
            m_log.push_back("handler " + std::to_string(clusterId.Value()));
            ViewportUiManager::RegisterClusterEventHandler(clusterId, handler);
        }

        void RemoveCluster(ClusterId clusterId) override
        {
            m_log.push_back("remove " + std::to_string(clusterId.Value()));
            if (const auto found = m_clusters.find(clusterId); found != m_clusters.end())
            {
                m_seenWidgets.erase(found->second.m_widget);
                m_clusters.erase(found);
            }
            ViewportUiManager::RemoveCluster(clusterId);
        }

        const Cluster& ClusterOf(ClusterId clusterId) const { return m_clusters.at(clusterId); }
        //! The clusters made and not removed.
        std::size_t ClusterCount() const { return m_clusters.size(); }
        const ButtonRecord& ButtonOf(ButtonId buttonId) const { return m_buttons.at(buttonId); }

        //! A left click on the button's widget, as the user makes it.
        void Click(ButtonId buttonId)
        {
            const ButtonRecord& button = ButtonOf(buttonId);
            for (const auto& [clusterId, cluster] : m_clusters)
            {
                if (QWidget* widget = cluster.m_widget ? cluster.m_widget->widgetForAction(button.m_action) : nullptr)
                {
                    QTest::mouseClick(widget, Qt::LeftButton);
                    return;
                }
            }
            ADD_FAILURE() << "button " << buttonId.Value() << " has no widget";
        }

        //! The buttons of the cluster shown checked (active), in button order.
        std::vector<ButtonId> CheckedButtons(ClusterId clusterId)
        {
            Update();
            std::vector<ButtonId> checked;
            for (ButtonId buttonId : ClusterOf(clusterId).m_buttons)
            {
                if (ButtonOf(buttonId).m_action->isChecked())
                {
                    checked.push_back(buttonId);
                }
            }
            return checked;
        }

        bool Shown(ClusterId clusterId) const { return !ClusterOf(clusterId).m_widget->isHidden(); }

        //! Every request noted, in order.
        std::vector<std::string> m_log;

    private:
        //! The clusters still there; a removed cluster's widget is gone.
        std::map<ClusterId, Cluster> m_clusters;
        std::map<ButtonId, ButtonRecord> m_buttons;
        std::map<ClusterWidget*, ClusterId> m_seenWidgets;
    };

    //! The world under the real overlay; the selection is made on first use, over the host's selection then.
    class OverlayWorldTest : public VqTest::EditorTest
    {
    protected:
        EditorTransformComponentSelection& Selection()
        {
            if (!m_selection)
            {
                m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            }
            return *m_selection;
        }

        //! Made over these entities if it is not made yet.
        EditorTransformComponentSelection& Selection(const EntityIdList& selected)
        {
            if (!m_selection)
            {
                m_world.m_host.m_selection = selected;
            }
            return Selection();
        }

        // The overlay outlives the selection, which removes its clusters when destroyed.
        RecordingViewportUi m_ui;
        VqTest::RecordingTrace m_trace;
        World m_world;
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };
} // namespace TransformSelectionWorld
