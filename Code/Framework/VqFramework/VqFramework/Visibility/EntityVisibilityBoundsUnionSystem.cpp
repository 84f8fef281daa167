/*
 * Keeps a local bounds box for activated entities that have a transform, and the matching world
 * box in the default visibility scene. Activation asks the entity's components for their bounds
 * and makes the record; a moved transform only re-places the stored box, while a refresh marks the
 * entity and the next tick asks again. These paths meet in UpdateVisibilitySystem, which sends a
 * box only when it differs noticeably from the last one sent. Connect starts the flow of events,
 * and Disconnect takes the entries out of the scene before the records go.
 */
#include <VqFramework/Visibility/EntityVisibilityBoundsUnionSystem.h>

#include <VqFramework/Visibility/BoundsBus.h>
#include <VqFramework/Visibility/IVisibilitySystem.h>
#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <cmath>

namespace VqFramework
{
    namespace
    {
        constexpr float SendTolerance = 0.001f;

        //! Also true when either box holds a NaN.
        bool DiffersBeyondTolerance(const VQ::Aabb& a, const VQ::Aabb& b)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                const float differences[] = { a.GetMin().GetElement(axis) - b.GetMin().GetElement(axis),
                    a.GetMax().GetElement(axis) - b.GetMax().GetElement(axis) };
                for (float difference : differences)
                {
                    // Written as a negated <= so that NaN, which fails the comparison, counts as a
                    // difference.
                    if (!(std::fabs(difference) <= SendTolerance))
                    {
                        return true;
                    }
                }
            }
            return false;
        }

        // The union starts from the null box, which also comes back when no component answers, so
        // callers test IsValid. Answers of 0..1 and 3..4 on an axis give 0..4, the gap included.
        VQ::Aabb QueryBounds(const VQ::Entity* entity, VQ::Aabb (BoundsRequests::*request)() const)
        {
            VQ::EBusReduceResult<VQ::Aabb, AabbUnionAggregator> result(VQ::Aabb::CreateNull());
            BoundsRequestBus::EventResult(result, entity->GetId(), request);
            return result.value;
        }

        // Looked up at each use instead of being stored, so the system may appear or go between
        // calls; callers have to handle null.
        IVisibilityScene* DefaultScene()
        {
            IVisibilitySystem* system = VQ::Interface<IVisibilitySystem>::Get();
            return system ? system->GetDefaultVisibilityScene() : nullptr;
        }

        VQ::Entity* FindEntity(VQ::EntityId entityId)
        {
            VQ::ComponentApplicationRequests* application = VQ::Interface<VQ::ComponentApplicationRequests>::Get();
            return application ? application->FindEntity(entityId) : nullptr;
        }
    } // namespace

    void BoundsRequests::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->EBus<BoundsRequestBus>("BoundsRequestBus")
                ->Event("GetWorldBounds", &BoundsRequests::GetWorldBounds)
                ->Event("GetLocalBounds", &BoundsRequests::GetLocalBounds);
        }
    }

    VQ::Aabb CalculateEntityLocalBoundsUnion(const VQ::Entity* entity)
    {
        const VQ::Aabb local = QueryBounds(entity, &BoundsRequests::GetLocalBounds);
        return local.IsValid() ? local : VQ::Aabb::CreateCenterRadius(VQ::Vector3::CreateZero(), 0.5f);
    }

    VQ::Aabb CalculateEntityWorldBoundsUnion(const VQ::Entity* entity)
    {
        const VQ::Aabb world = QueryBounds(entity, &BoundsRequests::GetWorldBounds);
        if (world.IsValid())
        {
            return world;
        }
        if (VQ::TransformInterface* transform = entity->GetTransform())
        {
            // Uses the translation alone: at (10, 0, 0) the box spans 9.5 to 10.5 in x, whatever
            // the entity's scale.
            return VQ::Aabb::CreateCenterRadius(transform->GetWorldTranslation(), 0.5f);
        }
        return VQ::Aabb::CreateNull();
    }

    EntityVisibilityBoundsUnionSystem::EntityVisibilityBoundsUnionSystem()
        : m_entityActivatedEventHandler([this](VQ::Entity* entity) { OnEntityActivated(entity); })
        , m_entityDeactivatedEventHandler([this](VQ::Entity* entity) { OnEntityDeactivated(entity); })
    {
    }

    EntityVisibilityBoundsUnionSystem::~EntityVisibilityBoundsUnionSystem() { Disconnect(); }

    void EntityVisibilityBoundsUnionSystem::Connect()
    {
        // Connected already: a second registration would be refused and leave the first one behind for good
        // (registered past the system's end), and the entity handlers cannot be bound twice.
        if (VQ::TickBus::Handler::BusIsConnected())
        {
            return;
        }
        // Remembered because another instance may hold the interface already, and Disconnect must
        // then leave that registration alone.
        m_registered = VQ::Interface<IEntityBoundsUnion>::Register(this).IsSuccess();
        IEntityBoundsUnionRequestBus::Handler::BusConnect();
        // This connection doubles as the system's connected flag, read above and in
        // OnEntityActivated, so it comes before the entity handlers that rely on it.
        VQ::TickBus::Handler::BusConnect();
        if (VQ::ComponentApplicationRequests* application = VQ::Interface<VQ::ComponentApplicationRequests>::Get())
        {
            application->RegisterEntityActivatedEventHandler(m_entityActivatedEventHandler);
            application->RegisterEntityDeactivatedEventHandler(m_entityDeactivatedEventHandler);
        }
    }

    // Also run by the destructor, so it may follow an earlier call; by then m_registered is false
    // and the map is empty. Events are cut off first so that they add no record during the
    // clean-up.
    void EntityVisibilityBoundsUnionSystem::Disconnect()
    {
        m_entityActivatedEventHandler.Disconnect();
        m_entityDeactivatedEventHandler.Disconnect();
        VQ::TickBus::Handler::BusDisconnect();
        IEntityBoundsUnionRequestBus::Handler::BusDisconnect();
        if (m_registered)
        {
            VQ::Interface<IEntityBoundsUnion>::Unregister(this);
            m_registered = false;
        }
        if (IVisibilityScene* scene = DefaultScene())
        {
            for (auto& [entity, instance] : m_entityVisibilityBoundsUnionInstanceMapping)
            {
                // The scene may hold on to the entry inside the record, so it has to be taken out
                // before clear() frees it.
                scene->RemoveEntry(instance.m_visibilityEntry);
            }
        }
        m_entityVisibilityBoundsUnionInstanceMapping.clear();
        m_entityVisibilityBoundsUnionDirtyEntities.clear();
    }

    void EntityVisibilityBoundsUnionSystem::UpdateVisibilitySystem(VQ::Entity* entity, EntityVisibilityBoundsUnionInstance& instance)
    {
        if (!instance.m_localBoundsUnion.IsValid())
        {
            return;
        }
        // The transform was checked before the record was made. The result is the axis-aligned box
        // around the transformed one: a +-0.5 box turned 45 degrees about z reaches about +-0.707
        // in x and y.
        const VQ::Aabb world = instance.m_localBoundsUnion.GetTransformedAabb(entity->GetTransform()->GetWorldTM());
        IVisibilityScene* scene = DefaultScene();
        // m_boundingBox is the last box sent, not the last computed, so slow movement adds up:
        // steps of 0.0004 are held back twice and the third, 0.0012 in all, is sent. Without a
        // scene it stays untouched, and a later call with a scene still sees the difference.
        if (scene && DiffersBeyondTolerance(world, instance.m_visibilityEntry.m_boundingBox))
        {
            instance.m_visibilityEntry.m_boundingBox = world;
            scene->InsertOrUpdateEntry(instance.m_visibilityEntry);
        }
    }

    void EntityVisibilityBoundsUnionSystem::OnEntityActivated(VQ::Entity* entity)
    {
        if (!entity->GetTransform() || m_entityVisibilityBoundsUnionInstanceMapping.count(entity))
        {
            return;
        }
        // The bounds handlers run before the record exists: one may disconnect the system or take
        // the entity down, and a record made before they answered would be freed under us and
        // leave its entry in the scene.
        const VQ::Aabb localBoundsUnion = CalculateEntityLocalBoundsUnion(entity);
        // The map is asked again because a handler may have led to a record for the same entity,
        // which is then kept.
        if (!VQ::TickBus::Handler::BusIsConnected() || m_entityVisibilityBoundsUnionInstanceMapping.count(entity))
        {
            return;
        }
        EntityVisibilityBoundsUnionInstance& instance = m_entityVisibilityBoundsUnionInstanceMapping[entity];
        instance.m_localBoundsUnion = localBoundsUnion;
        instance.m_visibilityEntry.m_userData = entity;
        instance.m_visibilityEntry.m_typeFlags = VisibilityEntry::TYPE_Entity;
        UpdateVisibilitySystem(entity, instance);
    }

    void EntityVisibilityBoundsUnionSystem::OnEntityDeactivated(VQ::Entity* entity)
    {
        if (!entity->GetTransform())
        {
            return;
        }
        const auto found = m_entityVisibilityBoundsUnionInstanceMapping.find(entity);
        if (found == m_entityVisibilityBoundsUnionInstanceMapping.end())
        {
            return;
        }
        // Without a visibility system nothing can hold the entry, so the record goes as well.
        if (IVisibilityScene* scene = DefaultScene())
        {
            scene->RemoveEntry(found->second.m_visibilityEntry);
        }
        // The set holds bare pointers: a mark left behind could apply to a later entity at the
        // same address.
        m_entityVisibilityBoundsUnionDirtyEntities.erase(entity);
        m_entityVisibilityBoundsUnionInstanceMapping.erase(found);
    }

    // Moving an entity leaves its local box valid, so no component is asked again.
    void EntityVisibilityBoundsUnionSystem::OnTransformUpdated(VQ::Entity* entity)
    {
        const auto found = m_entityVisibilityBoundsUnionInstanceMapping.find(entity);
        if (found != m_entityVisibilityBoundsUnionInstanceMapping.end())
        {
            UpdateVisibilitySystem(entity, found->second);
        }
    }

    // Only marks the entity: several calls before a tick cost one query, and the getters go on
    // returning the old box until then. An entity still without a record at that time is passed
    // over.
    void EntityVisibilityBoundsUnionSystem::RefreshEntityLocalBoundsUnion(VQ::EntityId entityId)
    {
        if (VQ::Entity* entity = FindEntity(entityId))
        {
            m_entityVisibilityBoundsUnionDirtyEntities.insert(entity);
        }
    }

    // Null for an unknown id or an entity without a record, and entityOut is then left unwritten.
    // The pointer leads into the map, so it is valid only as long as the record.
    const EntityVisibilityBoundsUnionSystem::EntityVisibilityBoundsUnionInstance* EntityVisibilityBoundsUnionSystem::FindInstance(
        VQ::EntityId entityId, VQ::Entity** entityOut) const
    {
        VQ::Entity* entity = FindEntity(entityId);
        if (!entity)
        {
            return nullptr;
        }
        const auto found = m_entityVisibilityBoundsUnionInstanceMapping.find(entity);
        if (found == m_entityVisibilityBoundsUnionInstanceMapping.end())
        {
            return nullptr;
        }
        if (entityOut)
        {
            *entityOut = entity;
        }
        return &found->second;
    }

    VQ::Aabb EntityVisibilityBoundsUnionSystem::GetEntityLocalBoundsUnion(VQ::EntityId entityId) const
    {
        const EntityVisibilityBoundsUnionInstance* instance = FindInstance(entityId);
        return instance ? instance->m_localBoundsUnion : VQ::Aabb::CreateNull();
    }

    VQ::Aabb EntityVisibilityBoundsUnionSystem::GetEntityWorldBoundsUnion(VQ::EntityId entityId) const
    {
        VQ::Entity* entity = nullptr;
        const EntityVisibilityBoundsUnionInstance* instance = FindInstance(entityId, &entity);
        if (!instance)
        {
            return VQ::Aabb::CreateNull();
        }
        const VQ::Vector3 translation = entity->GetTransform()->GetWorldTranslation();
        // Shifts the box by the translation only, while the box sent to the scene goes through the
        // whole transform; the two can differ for a rotated or scaled entity.
        return VQ::Aabb::CreateFromMinMax(instance->m_localBoundsUnion.GetMin() + translation, instance->m_localBoundsUnion.GetMax() + translation);
    }

    void EntityVisibilityBoundsUnionSystem::ProcessEntityBoundsUnionRequests()
    {
        VQ_PROFILE_SCOPE(VqFramework, "void VqFramework::EntityVisibilityBoundsUnionSystem::ProcessEntityBoundsUnionRequests()");
        // The bounds handlers run inside the walk: one may refresh an entity (kept for the next
        // tick) or deactivate one (its record goes). The walk takes the set as it is, and each
        // record is looked up again after its handlers answered.
        std::set<VQ::Entity*> dirtyEntities;
        dirtyEntities.swap(m_entityVisibilityBoundsUnionDirtyEntities);
        for (VQ::Entity* entity : dirtyEntities)
        {
            // The pointer is only a key until the map confirms it. If the handlers of A deactivate
            // B, B is still in this local set, but its record is gone and B is not dereferenced.
            if (!m_entityVisibilityBoundsUnionInstanceMapping.contains(entity))
            {
                continue;
            }
            const VQ::Aabb localBoundsUnion = CalculateEntityLocalBoundsUnion(entity);
            const auto found = m_entityVisibilityBoundsUnionInstanceMapping.find(entity);
            if (found == m_entityVisibilityBoundsUnionInstanceMapping.end())
            {
                // The entity's own handlers led to the record's removal, so the new box is
                // dropped.
                continue;
            }
            found->second.m_localBoundsUnion = localBoundsUnion;
            UpdateVisibilitySystem(entity, found->second);
        }
    }

    void EntityVisibilityBoundsUnionSystem::OnTick(float, VQ::ScriptTimePoint) { ProcessEntityBoundsUnionRequests(); }
} // namespace VqFramework
