#pragma once
// The process-wide physics system a back end registers in the interface
// registry (VQ::Interface<SystemInterface>). Without one, every caller falls
// back to its documented default: no scene, no body, no event.

#include <VqFramework/Physics/Common/PhysicsTypes.h>
#include <VqFramework/Physics/Configuration/SceneConfiguration.h>
#include <VqFramework/Physics/Configuration/SystemConfiguration.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VqPhysics
{
    class Scene;

    class SystemInterface
    {
    public:
        VQ_RTTI(VqPhysics::SystemInterface, "{B6F4D92A-3C56-4D1E-A2B7-5F0E9C81D3A4}");

        using SimulateEvent = VQ::Event<float>;

        //! Behaviour context only: the system's script face and the scene-name constants.
        static void Reflect(VQ::ReflectContext* context);

        virtual ~SystemInterface() = default;

        //! The no-scene handle (Crc32 0, index -1) when no scene has the name.
        virtual SceneHandle GetSceneHandle(const VQStd::string& sceneName) = 0;
        //! Null when no scene has the handle.
        virtual Scene* GetScene(SceneHandle handle) = 0;
        //! The scene and body handles of the body attached to the entity.
        virtual VQStd::pair<SceneHandle, SimulatedBodyHandle> GetBodyHandlesForEntity(VQ::EntityId entityId) = 0;
        virtual const SystemConfiguration* GetConfiguration() const = 0;
        virtual const SceneConfiguration& GetDefaultSceneConfiguration() const = 0;

        //! Signalled with the tick time before and after each simulation step.
        SimulateEvent* GetOnPresimulateEvent() { return &m_preSimulateEvent; }
        SimulateEvent* GetOnPostsimulateEvent() { return &m_postSimulateEvent; }

    protected:
        SimulateEvent m_preSimulateEvent;
        SimulateEvent m_postSimulateEvent;
    };
} // namespace VqPhysics
