#pragma once
// The viewport UI clusters of one component type while it is in component
// mode. Each of the type's modes registers one group of clusters for its entity
// and component; the group of the pair that last took part in an interaction
// is shown, and activating one type's UI hides whatever another type showed.

#include <VqToolsFramework/ComponentMode/ComponentModeViewportUiRequestBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VqToolsFramework::ComponentModeFramework
{
    class ComponentModeViewportUi : public ComponentModeViewportUiRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(ComponentModeViewportUi, VQ::SystemAllocator)

        explicit ComponentModeViewportUi(const VQ::Uuid& componentType);
        ~ComponentModeViewportUi() override;
        ComponentModeViewportUi(ComponentModeViewportUi&& other) noexcept;
        ComponentModeViewportUi& operator=(ComponentModeViewportUi&&) = delete;
        ComponentModeViewportUi(const ComponentModeViewportUi&) = delete;
        ComponentModeViewportUi& operator=(const ComponentModeViewportUi&) = delete;

        void RegisterViewportElementGroup(
            const VQ::EntityComponentIdPair& entityComponentIdPair, const VQStd::vector<ViewportUi::ClusterId>& clusters) override;
        void SetComponentModeViewportUiActive(bool enabled) override;
        void SetViewportUiActiveEntityComponentId(const VQ::EntityComponentIdPair& entityComponentIdPair) override;

        void ShowActiveViewportElements();
        void HideActiveViewportElements();

        const VQ::Uuid& GetComponentType() const { return m_componentType; }

    private:
        VQStd::unordered_map<VQ::EntityComponentIdPair, VQStd::vector<ViewportUi::ClusterId>> m_clusterGroups;
        VQ::EntityComponentIdPair m_activeEntityComponentIdPair;
        VQStd::vector<ViewportUi::ClusterId> m_activeClusters;
        bool m_viewportUiActive = false;
        VQ::Uuid m_componentType;
    };
} // namespace VqToolsFramework::ComponentModeFramework
