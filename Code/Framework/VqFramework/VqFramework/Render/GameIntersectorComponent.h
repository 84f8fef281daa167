#pragma once
// The system component that gives the game entity context its intersector,
// from activation to deactivation. It depends on the game entity context's
// service so that the context exists (and sits in its scene) first.

#include <VqFramework/Render/Intersector.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>

#include <memory>

namespace VqFramework::RenderGeometry
{
    class GameIntersectorComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(GameIntersectorComponent, "{F32B0E3E-23D6-48EA-BC33-A6DE2F4495C6}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& dependent);

        //! A new intersector for the game context's id (the zero id when no game context answers).
        void Activate() override;
        void Deactivate() override;

        const Intersector* GetIntersector() const { return m_intersector.get(); }

    private:
        std::unique_ptr<Intersector> m_intersector;
    };
} // namespace VqFramework::RenderGeometry
