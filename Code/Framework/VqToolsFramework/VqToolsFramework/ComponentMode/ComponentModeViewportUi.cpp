#include <VqToolsFramework/ComponentMode/ComponentModeViewportUi.h>

#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

namespace VqToolsFramework::ComponentModeFramework
{
    namespace
    {
        void SetClusterGroupVisible(const VQStd::vector<ViewportUi::ClusterId>& clusters, bool visible)
        {
            ViewportUi::ViewportUiRequestBus::Event(
                ViewportUi::DefaultViewportId, &ViewportUi::ViewportUiRequests::SetClusterGroupVisible, clusters, visible);
        }
    } // namespace

    ComponentModeViewportUi::ComponentModeViewportUi(const VQ::Uuid& componentType)
        : m_componentType(componentType)
    {
        BusConnect(m_componentType);
    }

    ComponentModeViewportUi::ComponentModeViewportUi(ComponentModeViewportUi&& other) noexcept
        : m_clusterGroups(std::move(other.m_clusterGroups))
        , m_activeEntityComponentIdPair(other.m_activeEntityComponentIdPair)
        , m_activeClusters(std::move(other.m_activeClusters))
        , m_viewportUiActive(other.m_viewportUiActive)
        , m_componentType(other.m_componentType)
    {
        // The moved-from object stops answering, so the type keeps one listener.
        other.BusDisconnect();
        other.m_viewportUiActive = false;
        BusConnect(m_componentType);
    }

    ComponentModeViewportUi::~ComponentModeViewportUi()
    {
        BusDisconnect();
    }

    void ComponentModeViewportUi::RegisterViewportElementGroup(
        const VQ::EntityComponentIdPair& entityComponentIdPair, const VQStd::vector<ViewportUi::ClusterId>& clusters)
    {
        // The latest group is the one the pair's mode shows: a mode made again (the selection cycled through another
        // component type and back) creates its clusters anew, and the first group names clusters that are gone.
        if (!clusters.empty())
        {
            m_clusterGroups[entityComponentIdPair] = clusters;
        }
    }

    void ComponentModeViewportUi::SetComponentModeViewportUiActive(bool enabled)
    {
        if (!enabled)
        {
            if (m_viewportUiActive)
            {
                SetClusterGroupVisible(m_activeClusters, false);
                m_viewportUiActive = false;
            }
            return;
        }

        // Only one type's clusters show at a time: hide every type's, this one's included.
        ComponentModeViewportUiRequestBus::Broadcast(&ComponentModeViewportUiRequests::SetComponentModeViewportUiActive, false);
        m_viewportUiActive = true;
        if (const auto found = m_clusterGroups.find(m_activeEntityComponentIdPair); found != m_clusterGroups.end())
        {
            m_activeClusters = found->second;
            SetClusterGroupVisible(m_activeClusters, true);
        }
    }

    void ComponentModeViewportUi::SetViewportUiActiveEntityComponentId(const VQ::EntityComponentIdPair& entityComponentIdPair)
    {
        if (!(entityComponentIdPair == m_activeEntityComponentIdPair))
        {
            SetClusterGroupVisible(m_activeClusters, false);
        }
        m_activeEntityComponentIdPair = entityComponentIdPair;
        SetComponentModeViewportUiActive(true);
    }

    void ComponentModeViewportUi::ShowActiveViewportElements()
    {
        SetClusterGroupVisible(m_activeClusters, true);
    }

    void ComponentModeViewportUi::HideActiveViewportElements()
    {
        SetClusterGroupVisible(m_activeClusters, false);
    }
} // namespace VqToolsFramework::ComponentModeFramework
