#pragma once
// The base of a back end's physics scene, and the scene interface through
// which bodies are found by handle. No scene exists without a back end.

#include <VqFramework/Physics/Common/PhysicsSceneQueries.h>
#include <VqFramework/Physics/Common/PhysicsTypes.h>
#include <VqFramework/Physics/Configuration/SceneConfiguration.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqPhysics
{
    class SimulatedBody;

    class Scene
    {
    public:
        VQ_RTTI(Scene, "{52BD8163-BDC4-4B09-ABB2-11DD1F601FFD}");
        VQ_CLASS_ALLOCATOR(Scene, VQ::SystemAllocator);

        using GravityChangedSignal = VQ::Event<SceneHandle, VQ::Vector3>;

        //! Behaviour context only: the scene's script face.
        static void Reflect(VQ::ReflectContext* context);

        //! The id is the Crc32 of the lower-cased scene name, 0 for an empty name.
        explicit Scene(const SceneConfiguration& configuration);
        virtual ~Scene() = default;

        // The back end's scene.
        virtual void StartSimulation(float deltaTime) = 0;
        virtual void FinishSimulation() = 0;
        virtual void SetEnabled(bool enable) = 0;
        virtual bool IsEnabled() const = 0;
        virtual const SceneConfiguration& GetConfiguration() const = 0;
        virtual VQ::Vector3 GetGravity() const = 0;
        virtual void SetGravity(const VQ::Vector3& gravity) = 0;
        //! Runs a ray-cast, shape-cast or overlap request against the scene's bodies.
        virtual SceneQueryHits QueryScene(const SceneQueryRequest* request) = 0;

        VQ::Crc32 GetId() const { return m_id; }
        GravityChangedSignal* GetOnGravityChangedEvent() { return &m_sceneGravityChangedEvent; }

    protected:
        GravityChangedSignal m_sceneGravityChangedEvent;
        VQ::Crc32 m_id;
    };

    //! Registered in the interface registry by a back end.
    class SceneInterface
    {
    public:
        VQ_RTTI(VqPhysics::SceneInterface, "{912CE8D1-7E3E-496F-B7BE-D17F8B30C228}");

        virtual ~SceneInterface() = default;

        //! Null when the scene holds no such body.
        virtual SimulatedBody* FindSimulatedBody(SceneHandle sceneHandle, SimulatedBodyHandle bodyHandle) = 0;
    };
} // namespace VqPhysics
