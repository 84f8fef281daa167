#pragma once
// Scene queries: which bodies a ray, a swept shape or a resting shape touches.
// The requests and the hit records a back end returns, and helpers that build
// shape-cast and overlap requests for spheres, boxes and capsules. Nothing here
// evaluates a query; a physics back end does.

#include <VqFramework/Physics/Collision/CollisionGroups.h>
#include <VqFramework/Physics/Common/PhysicsTypes.h>
#include <VqFramework/Physics/ShapeConfiguration.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

namespace Physics
{
    class Shape;
}

namespace VqPhysics
{
    class SimulatedBody;

    namespace SceneQuery
    {
        enum class QueryType : VQ::u8
        {
            Static,
            Dynamic,
            StaticAndDynamic,
        };

        //! Which hit details a back end computes; only the back end reads the bits.
        enum class HitFlags : VQ::u16
        {
            RaycastDefault = 0x0403,
            ShapecastDefault = 0x0603,
        };

        //! A shape-cast filter's answer for one candidate, for the back end.
        enum class QueryHitType
        {
            None,
            Touch,
            Block,
        };

        using FilterCallback = VQStd::function<QueryHitType(const SimulatedBody* body, const Physics::Shape* shape)>;
        using OverlapFilterCallback = VQStd::function<bool(const SimulatedBody* body, const Physics::Shape* shape)>;

        //! The query type's editor enumeration, then every request and hit record, in order.
        void ReflectSceneQueryObjects(VQ::ReflectContext* context);
    } // namespace SceneQuery

    struct SceneQueryRequest
    {
        VQ_RTTI(SceneQueryRequest, "{76ECAB7D-42BA-461F-82E6-DCED8E1BDCB9}");
        VQ_CLASS_ALLOCATOR(SceneQueryRequest, VQ::SystemAllocator);

        enum class RequestType : VQ::u8
        {
            Undefined,
            Raycast,
            Shapecast,
            Overlap,
        };

        static void Reflect(VQ::ReflectContext* context);

        SceneQueryRequest() = default;
        virtual ~SceneQueryRequest() = default;

        RequestType m_requestType = RequestType::Undefined;
        VQ::u32 m_maxResults = 32; //!< at most the system configuration's buffer size for the query kind
        CollisionGroup m_collisionGroup = CollisionGroup::All;
        SceneQuery::QueryType m_queryType = SceneQuery::QueryType::StaticAndDynamic;

    protected:
        explicit SceneQueryRequest(RequestType type)
            : m_requestType(type)
        {
        }
    };

    struct RayCastRequest : public SceneQueryRequest
    {
        VQ_RTTI(RayCastRequest, "{53EAD088-A391-48F1-8370-2A1DBA31512F}", SceneQueryRequest);
        VQ_CLASS_ALLOCATOR(RayCastRequest, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        RayCastRequest()
            : SceneQueryRequest(RequestType::Raycast)
        {
        }

        float m_distance = 500.0f;
        VQ::Vector3 m_start = VQ::Vector3::CreateZero();
        VQ::Vector3 m_direction = VQ::Vector3::CreateZero();
        SceneQuery::HitFlags m_hitFlags = SceneQuery::HitFlags::RaycastDefault;
        SceneQuery::FilterCallback m_filterCallback; //!< never stored
        bool m_reportMultipleHits = false;
    };

    struct ShapeCastRequest : public SceneQueryRequest
    {
        VQ_RTTI(ShapeCastRequest, "{52F6C536-92F6-4C05-983D-0A74800AE56D}", SceneQueryRequest);
        VQ_CLASS_ALLOCATOR(ShapeCastRequest, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        ShapeCastRequest()
            : SceneQueryRequest(RequestType::Shapecast)
        {
        }

        float m_distance = 500.0f;
        VQ::Transform m_start = VQ::Transform::CreateIdentity(); //!< the start pose of the swept shape
        VQ::Vector3 m_direction = VQ::Vector3::CreateZero();
        VQStd::shared_ptr<Physics::ShapeConfiguration> m_shapeConfiguration;
        SceneQuery::HitFlags m_hitFlags = SceneQuery::HitFlags::ShapecastDefault;
        SceneQuery::FilterCallback m_filterCallback; //!< never stored
        bool m_reportMultipleHits = false;
    };

    struct OverlapRequest : public SceneQueryRequest
    {
        VQ_RTTI(OverlapRequest, "{3DC986C2-316B-4C54-A0A6-8ABBB8ABCC4A}", SceneQueryRequest);
        VQ_CLASS_ALLOCATOR(OverlapRequest, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        OverlapRequest()
            : SceneQueryRequest(RequestType::Overlap)
        {
        }

        VQ::Transform m_pose = VQ::Transform::CreateIdentity();
        VQStd::shared_ptr<Physics::ShapeConfiguration> m_shapeConfiguration;
        SceneQuery::OverlapFilterCallback m_filterCallback; //!< never stored
    };

    struct SceneQueryHit
    {
        VQ_TYPE_INFO(SceneQueryHit, "{7A7201B9-67B5-438B-B4EB-F3EEBB78C617}");
        VQ_CLASS_ALLOCATOR(SceneQueryHit, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        VQ::u8 m_resultFlags = 0; //!< the back end's: which fields hold values
        float m_distance = 0.0f;
        SimulatedBodyHandle m_bodyHandle = InvalidSimulatedBodyHandle;
        VQ::EntityId m_entityId;
        // The back end's.
        void* m_shape = nullptr;
        void* m_material = nullptr;
        void* m_nativeHit = nullptr;
        VQ::u32 m_faceIndex = 0;
        VQ::Vector3 m_position = VQ::Vector3::CreateZero();
        VQ::Vector3 m_normal = VQ::Vector3::CreateZero();
    };

    struct SceneQueryHits
    {
        VQ_TYPE_INFO(SceneQueryHits, "{BAFCC4E7-A06B-4909-B2AE-C89D9E84FE4E}");
        VQ_CLASS_ALLOCATOR(SceneQueryHits, VQ::SystemAllocator);

        //! Reflects SceneQueryHit first.
        static void Reflect(VQ::ReflectContext* context);

        VQStd::vector<SceneQueryHit> m_hits;
    };

    namespace ShapeCastRequestHelpers
    {
        ShapeCastRequest CreateSphereCastRequest(float radius, const VQ::Transform& startPose, const VQ::Vector3& direction, float distance,
            SceneQuery::QueryType queryType = SceneQuery::QueryType::StaticAndDynamic, CollisionGroup collisionGroup = CollisionGroup::All,
            SceneQuery::FilterCallback filterCallback = nullptr);
        ShapeCastRequest CreateBoxCastRequest(const VQ::Vector3& boxDimensions, const VQ::Transform& startPose, const VQ::Vector3& direction,
            float distance, SceneQuery::QueryType queryType = SceneQuery::QueryType::StaticAndDynamic, CollisionGroup collisionGroup = CollisionGroup::All,
            SceneQuery::FilterCallback filterCallback = nullptr);
        //! Radius first, height second.
        ShapeCastRequest CreateCapsuleCastRequest(float radius, float height, const VQ::Transform& startPose, const VQ::Vector3& direction,
            float distance, SceneQuery::QueryType queryType = SceneQuery::QueryType::StaticAndDynamic, CollisionGroup collisionGroup = CollisionGroup::All,
            SceneQuery::FilterCallback filterCallback = nullptr);
    } // namespace ShapeCastRequestHelpers

    namespace OverlapRequestHelpers
    {
        OverlapRequest CreateSphereOverlapRequest(float radius, const VQ::Transform& pose, SceneQuery::OverlapFilterCallback filterCallback = nullptr);
        OverlapRequest CreateBoxOverlapRequest(const VQ::Vector3& boxDimensions, const VQ::Transform& pose,
            SceneQuery::OverlapFilterCallback filterCallback = nullptr);
        //! Height first, radius second: the reverse of the capsule cast.
        OverlapRequest CreateCapsuleOverlapRequest(float height, float radius, const VQ::Transform& pose,
            SceneQuery::OverlapFilterCallback filterCallback = nullptr);
    } // namespace OverlapRequestHelpers

    namespace SceneQuery
    {
    // The query type has its own type id; the hit flags are stored as their plain unsigned 16-bit value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<QueryType>)
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{0E0E56A8-73A8-40B4-B438-B19FC852E3C0}");
        return s_id;
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<QueryType>)
    {
        return VQ::TypeNameString("QueryType");
    }
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<HitFlags>)
    {
        return VQ::VqTypeInfo<VQ::u16>::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<HitFlags>)
    {
        return VQ::VqTypeInfo<VQ::u16>::Name();
    }
    } // namespace SceneQuery
} // namespace VqPhysics
