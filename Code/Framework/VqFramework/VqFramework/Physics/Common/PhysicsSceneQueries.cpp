/*
 * Builds scene query requests from C++ and script calls, and describes the requests and hit
 * records to the serialization, edit and script contexts. The shape helpers create a shape
 * configuration and hand it to one shared builder for sweeps or another for overlaps, so request
 * fields without a parameter keep their header defaults. The script versions of the shape casts
 * check the query type's integer before calling those same helpers. ReflectSceneQueryObjects
 * drives the registration, from the query type through the base request and the derived requests
 * to the hits.
 */
#include <VqFramework/Physics/Common/PhysicsSceneQueries.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>
#include <VqFramework/Physics/PhysicsSystem.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqPhysics
{
    namespace
    {
        namespace Attr = VQ::Script::Attributes;

        //! The group presets of the registered physics system, for the editor's group row; empty without a system.
        VQStd::vector<VQStd::pair<CollisionGroup, VQStd::string>> CollisionGroupPresets()
        {
            // Each pair holds the group a request would store and the name shown for it. With
            // presets A and B, the first loop builds (All, A) and (All, B), and the second
            // replaces each All with the group its name resolves to.
            VQStd::vector<VQStd::pair<CollisionGroup, VQStd::string>> presets;
            SystemInterface* system = VQ::Interface<SystemInterface>::Get();
            // Both the system and its configuration may be null; either case skips the loops and
            // returns the empty list.
            const SystemConfiguration* configuration = system ? system->GetConfiguration() : nullptr;
            if (configuration)
            {
                // The names are taken first: resolving a name calls the back end, which may change the presets meanwhile.
                for (const CollisionGroups::Preset& preset : configuration->m_collisionConfig.m_collisionGroups.GetPresets())
                {
                    // All is a placeholder until the second loop. The name is copied into the
                    // pair, so the second loop no longer depends on the configuration's preset
                    // list.
                    presets.emplace_back(CollisionGroup::All, preset.m_name);
                }
                // Bound by reference so that the assignment lands in the list; with a copy, the
                // entries would all stay at All.
                for (auto& [group, name] : presets)
                {
                    group = CollisionGroup(name);
                }
            }
            return presets;
        }

        // Gives a script class the scope, module and category shared by the classes registered
        // here. It is a template because the builder's type depends on the class being registered.
        // With excluded set, the class is also left out of the script lists and documentation, as
        // is done for the single requests and the single hit.
        template<class Builder>
        void ScriptFace(Builder& builder, bool excluded)
        {
            builder->Attribute(Physics::Script::Scope, Attr::ScopeFlags::Common)->Attribute(Attr::Module, "physics")->Attribute(Attr::Category, "Physics");
            if (excluded)
            {
                builder->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::ListAndDocumentation);
            }
        }

        //! A script's integer as a query type: one that names none is refused, since narrowed into the enumeration's
        //! byte it would pass for another kind (257 for Dynamic) or for a kind no back end knows.
        bool ScriptQueryType(int type, SceneQuery::QueryType& out)
        {
            // The comparison is made on the full int, before narrowing. It relies on Static being
            // the first enumerator, StaticAndDynamic the last, and the values between them having
            // no gaps: 0, 1 and 2 pass, while -1 and 3 are refused. An enumerator added after
            // StaticAndDynamic would need a new upper bound here and a new message below.
            if (type < static_cast<int>(SceneQuery::QueryType::Static) || type > static_cast<int>(SceneQuery::QueryType::StaticAndDynamic))
            {
                // The out parameter is not written on this path, and both callers rely on that: a
                // property setter keeps the request's present value, and ScriptQueryTypeOrDefault
                // keeps the default.
                VQ_Error("Physics", false, "Query type %d is not one of Static (0), Dynamic (1) or StaticAndDynamic (2).", type);
                return false;
            }
            out = static_cast<SceneQuery::QueryType>(type);
            return true;
        }

        //! The query type a script asks a helper for; a refused one leaves the request's default.
        SceneQuery::QueryType ScriptQueryTypeOrDefault(int type)
        {
            // Read from a default-constructed request, so the fallback follows the header's
            // initializer if that changes. At present a script passing 7 gets the error message
            // and then StaticAndDynamic.
            SceneQuery::QueryType queryType = SceneQueryRequest().m_queryType;
            // The result can be ignored because queryType already holds the fallback, and a
            // refused value leaves it alone.
            ScriptQueryType(type, queryType);
            return queryType;
        }

        // The script factory for rays, registered at the end of ReflectSceneQueryObjects. It takes
        // the collision group by name, whereas the shape-cast factories take a CollisionGroup
        // value. Query type, result limit, hit flags and multiple-hit reporting keep their
        // defaults, so the request asks for static and dynamic bodies, at most 32 results and no
        // multiple hits until the caller changes it.
        RayCastRequest CreateRayCastRequest(const VQ::Vector3& start, const VQ::Vector3& direction, float distance, const VQStd::string& collisionGroupName)
        {
            RayCastRequest request;
            request.m_start = start;
            // Stored as given: the direction is neither normalized nor checked for zero length
            // here.
            request.m_direction = direction;
            request.m_distance = distance;
            request.m_collisionGroup = CollisionGroup(collisionGroupName);
            return request;
        }

        // Shared by the sphere, box and capsule casts, so the three differ in nothing but the
        // shape they pass. The request's constructor has already marked it as a shape cast; result
        // limit, hit flags and multiple-hit reporting stay at their defaults for the caller to
        // alter.
        template<class Shape>
        ShapeCastRequest ShapeCast(VQStd::shared_ptr<Physics::ShapeConfiguration> shape, const VQ::Transform& startPose, const VQ::Vector3& direction,
            float distance, SceneQuery::QueryType queryType, CollisionGroup collisionGroup, SceneQuery::FilterCallback filterCallback)
        {
            ShapeCastRequest request;
            request.m_distance = distance;
            request.m_start = startPose;
            request.m_direction = direction;
            // The request takes over the caller's reference to the shape. Copies of the request
            // share that one configuration, so a change made through one copy shows in the others.
            request.m_shapeConfiguration = std::move(shape);
            request.m_queryType = queryType;
            request.m_collisionGroup = collisionGroup;
            // A null callback is the default argument of the public helpers and leaves the request
            // without a filter.
            request.m_filterCallback = std::move(filterCallback);
            return request;
        }

        // The overlap counterpart of ShapeCast. It takes no collision group or query type, so the
        // result covers CollisionGroup::All and both static and dynamic bodies; a caller wanting
        // less sets those fields on the returned request.
        OverlapRequest Overlap(VQStd::shared_ptr<Physics::ShapeConfiguration> shape, const VQ::Transform& pose, SceneQuery::OverlapFilterCallback filterCallback)
        {
            OverlapRequest request;
            request.m_pose = pose;
            request.m_shapeConfiguration = std::move(shape);
            request.m_filterCallback = std::move(filterCallback);
            return request;
        }
    } // namespace

    namespace ShapeCastRequestHelpers
    {
        ShapeCastRequest CreateSphereCastRequest(float radius, const VQ::Transform& startPose, const VQ::Vector3& direction, float distance,
            SceneQuery::QueryType queryType, CollisionGroup collisionGroup, SceneQuery::FilterCallback filterCallback)
        {
            return ShapeCast<Physics::SphereShapeConfiguration>(VQStd::make_shared<Physics::SphereShapeConfiguration>(radius), startPose, direction,
                distance, queryType, collisionGroup, std::move(filterCallback));
        }

        ShapeCastRequest CreateBoxCastRequest(const VQ::Vector3& boxDimensions, const VQ::Transform& startPose, const VQ::Vector3& direction,
            float distance, SceneQuery::QueryType queryType, CollisionGroup collisionGroup, SceneQuery::FilterCallback filterCallback)
        {
            return ShapeCast<Physics::BoxShapeConfiguration>(VQStd::make_shared<Physics::BoxShapeConfiguration>(boxDimensions), startPose, direction,
                distance, queryType, collisionGroup, std::move(filterCallback));
        }

        // The arguments change order on the way: this helper takes radius then height, and the
        // shape configuration is built from height then radius. A radius of 0.5 and a height of 2
        // become CapsuleShapeConfiguration(2, 0.5). All of these are floats, so the compiler would
        // not notice a swap.
        ShapeCastRequest CreateCapsuleCastRequest(float radius, float height, const VQ::Transform& startPose, const VQ::Vector3& direction,
            float distance, SceneQuery::QueryType queryType, CollisionGroup collisionGroup, SceneQuery::FilterCallback filterCallback)
        {
            return ShapeCast<Physics::CapsuleShapeConfiguration>(VQStd::make_shared<Physics::CapsuleShapeConfiguration>(height, radius), startPose,
                direction, distance, queryType, collisionGroup, std::move(filterCallback));
        }
    } // namespace ShapeCastRequestHelpers

    namespace OverlapRequestHelpers
    {
        OverlapRequest CreateSphereOverlapRequest(float radius, const VQ::Transform& pose, SceneQuery::OverlapFilterCallback filterCallback)
        {
            return Overlap(VQStd::make_shared<Physics::SphereShapeConfiguration>(radius), pose, std::move(filterCallback));
        }

        OverlapRequest CreateBoxOverlapRequest(const VQ::Vector3& boxDimensions, const VQ::Transform& pose, SceneQuery::OverlapFilterCallback filterCallback)
        {
            return Overlap(VQStd::make_shared<Physics::BoxShapeConfiguration>(boxDimensions), pose, std::move(filterCallback));
        }

        // Height and radius already come in the order the shape configuration is given them, so
        // they pass straight through. Code copied from the capsule cast must exchange its first
        // two arguments.
        OverlapRequest CreateCapsuleOverlapRequest(float height, float radius, const VQ::Transform& pose, SceneQuery::OverlapFilterCallback filterCallback)
        {
            return Overlap(VQStd::make_shared<Physics::CapsuleShapeConfiguration>(height, radius), pose, std::move(filterCallback));
        }
    } // namespace OverlapRequestHelpers

    // Like the other Reflect methods here, this one tests the context by cast: the cast gives null
    // for a different kind of context and that block is skipped. The same method can therefore be
    // called once for serialization and again for scripts.
    void SceneQueryRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The request type is not among the fields. It comes from the constructor of the
            // derived request, so loading a ray cast, for example, yields Raycast without reading
            // it from the data.
            serialize->Class<SceneQueryRequest>()
                ->Field("MaxResults", &SceneQueryRequest::m_maxResults)
                ->Field("CollisionGroup", &SceneQueryRequest::m_collisionGroup)
                ->Field("QueryType", &SceneQueryRequest::m_queryType);
            // The edit context may be absent, in which case the fields are still registered for
            // storage and just the editor description is skipped.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                namespace E = Physics::Edit;
                // Order matters in this chain: attributes and enumeration entries follow the
                // element they describe. The preset list belongs to the collision group row, and
                // the three enumeration entries to the query type row.
                edit->Class<SceneQueryRequest>("Scene Query Request", "Parameters for scene queries")
                    ->ClassElement(E::EditorData, "")
                    ->Attribute(E::AutoExpand, true)
                    ->DataElement(E::ComboBox, &SceneQueryRequest::m_collisionGroup, "Collision Group", "The layers to include in the query")
                    ->Attribute(E::EnumValues, &CollisionGroupPresets)
                    ->DataElement(E::ComboBox, &SceneQueryRequest::m_queryType, "Query Type", "Object types to include in the query")
                    ->EnumAttribute(SceneQuery::QueryType::Static, "Static")
                    ->EnumAttribute(SceneQuery::QueryType::Dynamic, "Dynamic")
                    ->EnumAttribute(SceneQuery::QueryType::StaticAndDynamic, "Static and Dynamic")
                    ->DataElement(E::DefaultHandler, &SceneQueryRequest::m_maxResults, "Max results",
                        "The Maximum results for this request to return, this is limited by the value set in Physics Configuration");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<SceneQueryRequest>("SceneQueryRequest");
            ScriptFace(builder, true);
            // The unary plus turns a lambda into a plain function pointer. That works for lambdas
            // without captures, so accessors written this way must get everything they need
            // through their parameters.
            builder->Property("Collision", +[](const SceneQueryRequest* r) { return r->m_collisionGroup; },
                       +[](SceneQueryRequest* r, const CollisionGroup& group) { r->m_collisionGroup = group; })
                ->Property("QueryType", +[](const SceneQueryRequest* r) { return static_cast<int>(r->m_queryType); },
                    +[](SceneQueryRequest* r, int type) { ScriptQueryType(type, r->m_queryType); });
        }
    }

    void RayCastRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Naming SceneQueryRequest as the base lets the stored form include the result limit,
            // collision group and query type without listing them again. The base is reflected
            // before this class in ReflectSceneQueryObjects.
            serialize->Class<RayCastRequest, SceneQueryRequest>()
                ->Field("Distance", &RayCastRequest::m_distance)
                ->Field("Start", &RayCastRequest::m_start)
                ->Field("Direction", &RayCastRequest::m_direction)
                ->Field("HitFlags", &RayCastRequest::m_hitFlags)
                ->Field("ReportMultipleHits", &RayCastRequest::m_reportMultipleHits);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                namespace E = Physics::Edit;
                // Hit flags and multiple-hit reporting are stored but get no editor row here.
                edit->Class<RayCastRequest>("RayCast Request", "Parameters for raycast")
                    ->ClassElement(E::EditorData, "")
                    ->Attribute(E::AutoExpand, true)
                    ->DataElement(E::DefaultHandler, &RayCastRequest::m_start, "Start", "Start position of the raycast")
                    ->DataElement(E::DefaultHandler, &RayCastRequest::m_distance, "Distance", "Length of the raycast")
                    ->DataElement(E::DefaultHandler, &RayCastRequest::m_direction, "Direction", "Direction of the raycast");
            }
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<RayCastRequest>("RayCastRequest");
            ScriptFace(builder, true);
            builder->Property("Distance", +[](const RayCastRequest* r) { return r->m_distance; }, +[](RayCastRequest* r, float v) { r->m_distance = v; })
                ->Property("Start", +[](const RayCastRequest* r) { return r->m_start; }, +[](RayCastRequest* r, const VQ::Vector3& v) { r->m_start = v; })
                ->Property("Direction", +[](const RayCastRequest* r) { return r->m_direction; },
                    +[](RayCastRequest* r, const VQ::Vector3& v) { r->m_direction = v; })
                ->Property("ReportMultipleHits", +[](const RayCastRequest* r) { return r->m_reportMultipleHits; },
                    +[](RayCastRequest* r, bool v) { r->m_reportMultipleHits = v; });
        }
    }

    void ShapeCastRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The shape is stored through its base-class pointer, so the concrete shape types have
            // to be known to the same context for a sphere, box or capsule to be written and read
            // back. This class registers no editor description.
            serialize->Class<ShapeCastRequest, SceneQueryRequest>()
                ->Field("Distance", &ShapeCastRequest::m_distance)
                ->Field("Start", &ShapeCastRequest::m_start)
                ->Field("Direction", &ShapeCastRequest::m_direction)
                ->Field("ShapeConfiguration", &ShapeCastRequest::m_shapeConfiguration)
                ->Field("HitFlags", &ShapeCastRequest::m_hitFlags)
                ->Field("ReportMultipleHits", &ShapeCastRequest::m_reportMultipleHits);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<ShapeCastRequest>("ShapeCastRequest");
            ScriptFace(builder, true);
            builder->Property("Distance", +[](const ShapeCastRequest* r) { return r->m_distance; }, +[](ShapeCastRequest* r, float v) { r->m_distance = v; })
                ->Property("Start", +[](const ShapeCastRequest* r) { return r->m_start; }, +[](ShapeCastRequest* r, const VQ::Transform& v) { r->m_start = v; })
                ->Property("Direction", +[](const ShapeCastRequest* r) { return r->m_direction; },
                    +[](ShapeCastRequest* r, const VQ::Vector3& v) { r->m_direction = v; });
            // Scripts pass the query type as its integer value, as they read and write it on requests.
            behavior->Method("CreateSphereCastRequest", +[](float radius, const VQ::Transform& pose, const VQ::Vector3& direction, float distance,
                                                           int queryType, CollisionGroup group)
                { return ShapeCastRequestHelpers::CreateSphereCastRequest(radius, pose, direction, distance, ScriptQueryTypeOrDefault(queryType), group); });
            // The box dimensions take the place of the radius; the remaining arguments match the
            // sphere version. As with the sphere, no filter can be given from a script, so the
            // helper's null default applies.
            behavior->Method("CreateBoxCastRequest", +[](const VQ::Vector3& box, const VQ::Transform& pose, const VQ::Vector3& direction, float distance,
                                                        int queryType, CollisionGroup group)
                { return ShapeCastRequestHelpers::CreateBoxCastRequest(box, pose, direction, distance, ScriptQueryTypeOrDefault(queryType), group); });
            // Radius comes before height, as in the C++ helper it calls. The script overlap
            // factory for capsules has them the other way round.
            behavior->Method("CreateCapsuleCastRequest", +[](float radius, float height, const VQ::Transform& pose, const VQ::Vector3& direction,
                                                            float distance, int queryType, CollisionGroup group)
                { return ShapeCastRequestHelpers::CreateCapsuleCastRequest(radius, height, pose, direction, distance, ScriptQueryTypeOrDefault(queryType), group); });
        }
    }

    void OverlapRequest::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<OverlapRequest, SceneQueryRequest>()
                ->Field("Pose", &OverlapRequest::m_pose)
                ->Field("ShapeConfiguration", &OverlapRequest::m_shapeConfiguration);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<OverlapRequest>("OverlapRequest");
            ScriptFace(builder, true);
            builder->Property("Pose", +[](const OverlapRequest* r) { return r->m_pose; }, +[](OverlapRequest* r, const VQ::Transform& v) { r->m_pose = v; });
            // The lambda lets the helper's default null filter apply. Default arguments are not
            // part of a function's type, so a pointer to the helper itself would expose the filter
            // as a third parameter.
            behavior->Method("CreateSphereOverlapRequest",
                +[](float radius, const VQ::Transform& pose) { return OverlapRequestHelpers::CreateSphereOverlapRequest(radius, pose); });
            behavior->Method("CreateBoxOverlapRequest",
                +[](const VQ::Vector3& box, const VQ::Transform& pose) { return OverlapRequestHelpers::CreateBoxOverlapRequest(box, pose); });
            // Height comes first here, the same order as the C++ overlap helper.
            behavior->Method("CreateCapsuleOverlapRequest", +[](float height, float radius, const VQ::Transform& pose)
                { return OverlapRequestHelpers::CreateCapsuleOverlapRequest(height, radius, pose); });
        }
    }

    void SceneQueryHit::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The result flags, face index and the raw shape, material and native hit pointers are
            // not registered for storage or for scripts. Pointers mean nothing outside the running
            // process, so a freshly loaded hit has null there and 0 in the other two.
            serialize->Class<SceneQueryHit>()
                ->Field("Distance", &SceneQueryHit::m_distance)
                ->Field("Position", &SceneQueryHit::m_position)
                ->Field("Normal", &SceneQueryHit::m_normal)
                ->Field("BodyHandle", &SceneQueryHit::m_bodyHandle)
                ->Field("EntityId", &SceneQueryHit::m_entityId);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<SceneQueryHit>("SceneQueryHit");
            ScriptFace(builder, true);
            builder->Property("Distance", +[](const SceneQueryHit* h) { return h->m_distance; }, +[](SceneQueryHit* h, float v) { h->m_distance = v; })
                ->Property("Position", +[](const SceneQueryHit* h) { return h->m_position; }, +[](SceneQueryHit* h, const VQ::Vector3& v) { h->m_position = v; })
                ->Property("Normal", +[](const SceneQueryHit* h) { return h->m_normal; }, +[](SceneQueryHit* h, const VQ::Vector3& v) { h->m_normal = v; })
                ->Property("BodyHandle", +[](const SceneQueryHit* h) { return h->m_bodyHandle; },
                    +[](SceneQueryHit* h, const SimulatedBodyHandle& v) { h->m_bodyHandle = v; })
                ->Property("EntityId", +[](const SceneQueryHit* h) { return h->m_entityId; }, +[](SceneQueryHit* h, const VQ::EntityId& v) { h->m_entityId = v; });
        }
    }

    void SceneQueryHits::Reflect(VQ::ReflectContext* context)
    {
        // The element type is registered before the list that holds it. ReflectSceneQueryObjects
        // relies on this call and does not reflect SceneQueryHit itself.
        SceneQueryHit::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SceneQueryHits>()->Field("HitArray", &SceneQueryHits::m_hits);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto builder = behavior->Class<SceneQueryHits>("SceneQueryHits");
            ScriptFace(builder, false);
            // The null setter makes the list read-only for scripts. The getter returns the vector
            // by value, so a script works on a copy and its edits do not reach this record.
            builder->Property("HitArray", +[](const SceneQueryHits* h) { return h->m_hits; }, nullptr);
        }
    }

    namespace SceneQuery
    {
        void ReflectSceneQueryObjects(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Enum<QueryType>()
                    ->Value("Static", QueryType::Static)
                    ->Value("Dynamic", QueryType::Dynamic)
                    ->Value("Static and Dynamic", QueryType::StaticAndDynamic);
            }
            // The base request goes before the three requests that name it as their base class,
            // and the query type is registered above because the base request has a field of that
            // type. Keep this order when adding a request.
            SceneQueryRequest::Reflect(context);
            RayCastRequest::Reflect(context);
            ShapeCastRequest::Reflect(context);
            OverlapRequest::Reflect(context);
            SceneQueryHits::Reflect(context);
            if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
            {
                // An empty type whose sole purpose is to give scripts a class named SceneQueries
                // to hold the ray-cast factory. The shape factories are registered on the behavior
                // context itself instead.
                struct SceneQueries
                {
                    VQ_TYPE_INFO(SceneQueries, "{4EFA3DA5-C0E3-4753-8C55-202228CA527E}");
                };
                auto builder = behavior->Class<SceneQueries>("SceneQueries");
                ScriptFace(builder, false);
                builder->Method("CreateRayCastRequest", &CreateRayCastRequest);
            }
        }
    } // namespace SceneQuery
} // namespace VqPhysics
