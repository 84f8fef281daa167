#pragma once
// A body before a physics back end creates it: where it starts, which entity
// it belongs to and what it is called. Its derived records add what a
// movable or static body needs; they hold data and never simulate.

#include <VqFramework/Physics/Configuration/ColliderConfiguration.h>
#include <VqFramework/Physics/Shape.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqPhysics
{
    //! What a body is made of: nothing, collider descriptions with their shapes, or shapes a back end made.
    using ColliderAndShapeData = VQStd::variant<std::monostate, Physics::ColliderShapePair, VQStd::shared_ptr<Physics::Shape>,
        Physics::ColliderShapePairList, VQStd::vector<VQStd::shared_ptr<Physics::Shape>>>;

    class SimulatedBodyConfiguration
    {
    public:
        VQ_RTTI(VqPhysics::SimulatedBodyConfiguration, "{52844E3D-79C8-4F34-AF63-5C45ADE77F85}");
        VQ_CLASS_ALLOCATOR(SimulatedBodyConfiguration, VQ::SystemAllocator);

        //! Also reads stored data of the retired class "WorldBodyConfiguration".
        static void Reflect(VQ::ReflectContext* context);

        virtual ~SimulatedBodyConfiguration() = default;

        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        VQ::Quaternion m_orientation = VQ::Quaternion::CreateIdentity();
        bool m_startSimulationEnabled = true;
        VQ::EntityId m_entityId;
        void* m_customUserData = nullptr; //!< the back end's; never stored or owned
        VQStd::string m_debugName;
    };
} // namespace VqPhysics
