#pragma once
// A physics system registered in the interface registry for as long as it
// lives, with a system configuration the test fills; it knows no scene and
// no body.

#include <VqFramework/Physics/Configuration/SceneConfiguration.h>
#include <VqFramework/Physics/Configuration/SystemConfiguration.h>
#include <VqFramework/Physics/PhysicsSystem.h>

#include <VqCore/Interface/Interface.h>

namespace VqPhysicsTest
{
    class RegisteredPhysicsSystem : public VqPhysics::SystemInterface
    {
    public:
        RegisteredPhysicsSystem() { VQ::Interface<VqPhysics::SystemInterface>::Register(this); }
        ~RegisteredPhysicsSystem() override { VQ::Interface<VqPhysics::SystemInterface>::Unregister(this); }
        VqPhysics::SceneHandle GetSceneHandle(const VQStd::string&) override { return VqPhysics::InvalidSceneHandle; }
        VqPhysics::Scene* GetScene(VqPhysics::SceneHandle) override { return nullptr; }
        VQStd::pair<VqPhysics::SceneHandle, VqPhysics::SimulatedBodyHandle> GetBodyHandlesForEntity(VQ::EntityId) override
        {
            return { VqPhysics::InvalidSceneHandle, VqPhysics::InvalidSimulatedBodyHandle };
        }
        const VqPhysics::SystemConfiguration* GetConfiguration() const override { return &m_configuration; }
        const VqPhysics::SceneConfiguration& GetDefaultSceneConfiguration() const override { return m_scene; }

        VqPhysics::SystemConfiguration m_configuration;
        VqPhysics::SceneConfiguration m_scene;
    };
} // namespace VqPhysicsTest
