#pragma once
// The system component that provides the visibility system. Everything
// happens in construction and destruction, so the default scene
// "DefaultVisibilityScene" exists from start-up to shutdown whatever the
// activation order. Scenes made here are destroyed by their makers; any left
// at shutdown are reported and then destroyed with the component.

#include <VqFramework/Visibility/IVisibilitySystem.h>
#include <VqFramework/Visibility/OctreeScene.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Console/ConsoleFunctor.h>

#include <memory>
#include <vector>

namespace VqFramework
{
    class OctreeSystemComponent
        : public VQ::Component
        , public IVisibilitySystemRequestBus::Handler
    {
    public:
        VQ_COMPONENT(OctreeSystemComponent, "{CD4FF1C5-BAF4-421D-951B-1E05DAEEF67B}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);

        OctreeSystemComponent();
        ~OctreeSystemComponent() override;

        void Activate() override {}
        void Deactivate() override {}

        IVisibilityScene* GetDefaultVisibilityScene() override { return m_defaultScene.get(); }
        IVisibilityScene* CreateVisibilityScene(const VQ::Name& sceneName) override;
        void DestroyVisibilityScene(IVisibilityScene* visScene) override;
        IVisibilityScene* FindVisibilityScene(const VQ::Name& sceneName) override;
        //! A separator line before each made scene's statistics and one after the last.
        void DumpStats(const VQ::ConsoleCommandContainer& arguments) override;

    private:
        VQ::ConsoleFunctor<OctreeSystemComponent, false> m_dumpStatsCommand;
        std::unique_ptr<OctreeScene> m_defaultScene;
        std::vector<std::unique_ptr<OctreeScene>> m_scenes;
    };
} // namespace VqFramework
