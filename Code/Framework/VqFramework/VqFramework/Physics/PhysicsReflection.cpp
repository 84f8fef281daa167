/*
 * Runs the reflection step of each physics type and bus against the one context it receives,
 * keeping no state of its own. The steps run strictly in the order written: shapes, system and
 * scene, collision, body and joint configurations, ragdoll and character configurations, and last
 * the request buses and scene queries. Some steps act only on a behaviour context and do nothing
 * for another kind, so one list can serve every context.
 */
#include <VqFramework/Physics/Character.h>
#include <VqFramework/Physics/Collision/CollisionEvents.h>
#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Collision/CollisionLayers.h>
#include <VqFramework/Physics/Common/PhysicsJoint.h>
#include <VqFramework/Physics/Common/PhysicsSceneQueries.h>
#include <VqFramework/Physics/Common/PhysicsSimulatedBody.h>
#include <VqFramework/Physics/Configuration/ColliderConfiguration.h>
#include <VqFramework/Physics/Configuration/CollisionConfiguration.h>
#include <VqFramework/Physics/Configuration/JointConfiguration.h>
#include <VqFramework/Physics/Configuration/RagdollConfiguration.h>
#include <VqFramework/Physics/Configuration/RigidBodyConfiguration.h>
#include <VqFramework/Physics/Configuration/SceneConfiguration.h>
#include <VqFramework/Physics/MeshShapeConfiguration.h>
#include <VqFramework/Physics/PhysicsReflection.h>
#include <VqFramework/Physics/PhysicsRequestBuses.h>
#include <VqFramework/Physics/PhysicsScene.h>
#include <VqFramework/Physics/PhysicsSystem.h>
#include <VqFramework/Physics/ShapeConfiguration.h>

namespace Physics::ReflectionUtils
{
    void ReflectPhysicsApi(VQ::ReflectContext* context)
    {
        // The base comes before its shapes: the asset, cooked mesh and heightfield configurations
        // each name ShapeConfiguration as their RTTI base.
        ShapeConfiguration::Reflect(context);
        ColliderConfiguration::Reflect(context);
        BoxShapeConfiguration::Reflect(context);
        CapsuleShapeConfiguration::Reflect(context);
        SphereShapeConfiguration::Reflect(context);
        PhysicsAssetShapeConfiguration::Reflect(context);
        NativeShapeConfiguration::Reflect(context);
        CookedMeshShapeConfiguration::Reflect(context);
        HeightfieldShapeConfiguration::Reflect(context);
        // This step registers SceneHandle and SimulatedBodyHandle with a behaviour context, ahead
        // of Scene, whose gravity event carries a SceneHandle.
        VqPhysics::SystemInterface::Reflect(context);
        VqPhysics::Scene::Reflect(context);
        VqPhysics::CollisionLayer::Reflect(context);
        VqPhysics::CollisionGroup::Reflect(context);
        VqPhysics::CollisionLayers::Reflect(context);
        VqPhysics::CollisionGroups::Reflect(context);
        VqPhysics::CollisionConfiguration::Reflect(context);
        VqPhysics::CollisionEvent::Reflect(context);
        VqPhysics::TriggerEvent::Reflect(context);
        VqPhysics::SceneConfiguration::Reflect(context);
        VqPhysics::SimulatedBodyConfiguration::Reflect(context);
        VqPhysics::RigidBodyConfiguration::Reflect(context);
        VqPhysics::JointConfiguration::Reflect(context);
        Physics::RagdollNodeConfiguration::Reflect(context);
        Physics::RagdollConfiguration::Reflect(context);
        Physics::CharacterColliderNodeConfiguration::Reflect(context);
        Physics::CharacterColliderConfiguration::Reflect(context);
        Physics::AnimationConfiguration::Reflect(context);
        Physics::CharacterConfiguration::Reflect(context);
        VqPhysics::SimulatedBody::Reflect(context);
        VqPhysics::Joint::Reflect(context);
        // A free function, since SimulatedBodyComponentRequests declares no Reflect of its own;
        // the other request buses below are reflected through static members.
        VqPhysics::ReflectSimulatedBodyComponentRequests(context);
        Physics::CollisionFilteringRequests::Reflect(context);
        VqPhysics::SceneQuery::ReflectSceneQueryObjects(context);
        Physics::WindRequests::Reflect(context);
        Physics::CharacterRequests::Reflect(context);
    }
} // namespace Physics::ReflectionUtils
