#include <VqFramework/Render/Intersector.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Scene/ISceneSystem.h>
#include <VqFramework/Scene/Scene.h>
#include <VqFramework/Visibility/BoundsBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Intersect.h>

#include <algorithm>
#include <utility>

namespace VqFramework::RenderGeometry
{
    namespace
    {
        unsigned long long AsNumber(VQ::EntityId id) { return static_cast<unsigned long long>(static_cast<VQ::u64>(id)); }

        //! Closed intervals on all three axes.
        bool Overlap(const VQ::Aabb& a, const VQ::Aabb& b)
        {
            return a.GetMin().GetX() <= b.GetMax().GetX() && b.GetMin().GetX() <= a.GetMax().GetX() && a.GetMin().GetY() <= b.GetMax().GetY() &&
                b.GetMin().GetY() <= a.GetMax().GetY() && a.GetMin().GetZ() <= b.GetMax().GetZ() && b.GetMin().GetZ() <= a.GetMax().GetZ();
        }
    } // namespace

    VQ::s32 Intersector::EntityDataList::AddRef(VQ::EntityId id)
    {
        const auto found = m_indices.find(id);
        if (found != m_indices.end())
        {
            return ++m_entities[found->second].m_refCount;
        }
        m_indices.emplace(id, static_cast<VQ::s32>(m_entities.size()));
        m_entities.push_back(EntityData{ id, VQ::Aabb::CreateNull(), 1 });
        return 1;
    }

    VQ::s32 Intersector::EntityDataList::RemoveRef(VQ::EntityId id)
    {
        const auto found = m_indices.find(id);
        if (found == m_indices.end())
        {
            VQ_Assert(false, "Entity [%llu] to remove not found", AsNumber(id));
            return 0;
        }
        const VQ::s32 index = found->second;
        if (--m_entities[index].m_refCount > 0)
        {
            return m_entities[index].m_refCount;
        }
        if (index != static_cast<VQ::s32>(m_entities.size()) - 1)
        {
            m_entities[index] = m_entities.back();
            m_indices[m_entities[index].m_id] = index;
        }
        m_entities.pop_back();
        m_indices.erase(id);
        return 0;
    }

    void Intersector::EntityDataList::Update(const EntityData& data)
    {
        EntityData* entry = FindEntityData(data.m_id);
        if (!entry)
        {
            VQ_Assert(false, "Tried to update unknown entity id [%llu]", AsNumber(data.m_id));
            return;
        }
        entry->m_bounds = data.m_bounds;
    }

    Intersector::EntityData* Intersector::EntityDataList::FindEntityData(VQ::EntityId id)
    {
        const auto found = m_indices.find(id);
        return found != m_indices.end() ? &m_entities[found->second] : nullptr;
    }

    Intersector::Intersector(const VQ::Uuid& entityContextId)
        : m_entityContextId(entityContextId)
    {
        IntersectorBus::Handler::BusConnect(m_entityContextId);
        IntersectionNotificationBus::Handler::BusConnect(m_entityContextId);
        if (VQ::Interface<ISceneSystem>::Get())
        {
            if (VQStd::shared_ptr<Scene> scene = EntityContext::FindContainingScene(m_entityContextId))
            {
                // A scene that holds an intersector already keeps it.
                scene->SetSubsystem(this);
            }
        }
    }

    Intersector::RayGuard::RayGuard(Intersector& intersector)
        : m_intersector(intersector)
        , m_outer(std::exchange(intersector.m_rayGuard, this))
    {
    }

    Intersector::RayGuard::~RayGuard()
    {
        if (!m_destroyed)
        {
            m_intersector.m_rayGuard = m_outer;
        }
    }

    Intersector::~Intersector()
    {
        for (RayGuard* guard = m_rayGuard; guard; guard = guard->m_outer)
        {
            guard->m_destroyed = true;
        }
        IntersectorBus::Handler::BusDisconnect();
        IntersectionNotificationBus::Handler::BusDisconnect();
        if (VQ::Interface<ISceneSystem>::Get())
        {
            // Only the intersector the scene took leaves it; one it refused has nothing there.
            VQStd::shared_ptr<Scene> scene = EntityContext::FindContainingScene(m_entityContextId);
            if (scene && scene->FindSubsystemInScene<Intersector*>() == this)
            {
                if (!scene->UnsetSubsystem(this))
                {
                    VQ_Assert(false, "Failed to unregister Intersector with scene");
                }
            }
        }
    }

    void Intersector::OnEntityConnected(VQ::EntityId entityId)
    {
        m_registeredEntities.AddRef(entityId);
        m_dirtyEntities.insert(entityId);
    }

    void Intersector::OnEntityDisconnected(VQ::EntityId entityId)
    {
        if (m_registeredEntities.RemoveRef(entityId) == 0)
        {
            m_dirtyEntities.erase(entityId);
        }
    }

    void Intersector::OnGeometryChanged(VQ::EntityId entityId)
    {
        m_dirtyEntities.insert(entityId);
    }

    void Intersector::UpdateDirtyEntities(const RayGuard& guard)
    {
        VQ::ComponentApplicationRequests* application = VQ::Interface<VQ::ComponentApplicationRequests>::Get();
        // The bounds handlers are outside code: one that reports a geometry change meanwhile marks its entity for
        // the next ray, and does not grow the set being walked.
        VQStd::unordered_set<VQ::EntityId> dirty;
        dirty.swap(m_dirtyEntities);
        for (const VQ::EntityId& id : dirty)
        {
            VQ_Assert(BoundsRequestBus::HasHandlers(id),
                "Implementers of IntersectionRequestBus must also implement BoundsRequestBus to ensure valid bounds are returned");
            // An entity is expected to exist while it is registered; one that is gone gets the null box, so that
            // no ray selects it on bounds nobody can compute any more.
            const VQ::Entity* entity = application ? application->FindEntity(id) : nullptr;
            const VQ::Aabb bounds = entity ? CalculateEntityWorldBoundsUnion(entity) : VQ::Aabb::CreateNull();
            if (guard.m_destroyed)
            {
                return;
            }
            // It may have left while its bounds were computed.
            if (m_registeredEntities.FindEntityData(id))
            {
                m_registeredEntities.Update(EntityData{ id, bounds, 0 });
            }
        }
    }

    RayResult Intersector::RayIntersect(const RayRequest& ray)
    {
        RayGuard guard(*this);
        UpdateDirtyEntities(guard);
        if (guard.m_destroyed)
        {
            return RayResult{};
        }

        // The member's storage is reused, but taken out for the time of this ray: a geometry that is asked may
        // cast a ray of its own, and that one must not fill or empty the list this ray is walking.
        Candidates candidates;
        candidates.swap(m_candidates);
        candidates.clear();

        const bool filtering = !ray.m_includedEntities.empty() || !ray.m_excludedEntities.empty() || ray.m_entityFilter;
        const VQ::Vector3 reciprocal = (ray.m_rayEnd - ray.m_rayStart).GetReciprocal();
        // The filter is the caller's: entities that come or go meanwhile move the entries, so each is read by
        // index and copied before the filter sees it.
        for (std::size_t index = 0; index < m_registeredEntities.GetEntities().size(); ++index)
        {
            const EntityData entry = m_registeredEntities.GetEntities()[index];
            if (filtering)
            {
                if (ray.m_excludedEntities.count(entry.m_id) ||
                    (!ray.m_includedEntities.empty() && !ray.m_includedEntities.count(entry.m_id)) ||
                    (ray.m_entityFilter && !ray.m_entityFilter(entry.m_id)))
                {
                    if (guard.m_destroyed)
                    {
                        return RayResult{};
                    }
                    continue;
                }
                if (guard.m_destroyed)
                {
                    return RayResult{};
                }
            }
            float entry0 = 0.0f;
            float exit0 = 0.0f;
            if (VQ::Intersect::IntersectRayAABB2(ray.m_rayStart, reciprocal, entry.m_bounds, entry0, exit0) != 0)
            {
                candidates.emplace_back(entry, entry0);
            }
        }
        std::sort(candidates.begin(), candidates.end(), [](const auto& lhs, const auto& rhs) { return lhs.second < rhs.second; });

        RayResult result;
        float bestDistance = NoHitDistance;
        for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate)
        {
            // One that left while an earlier geometry answered is asked no more.
            if (!m_registeredEntities.FindEntityData(candidate->first.m_id))
            {
                continue;
            }
            RayResult folded;
            IntersectionRequestBus::Event(EntityIdAndContext{ candidate->first.m_id, m_entityContextId },
                [&folded, &ray](IntersectionRequests* handler) { folded = RayResultClosestAggregator()(folded, handler->IntersectRay(ray)); });
            if (guard.m_destroyed)
            {
                // Gone with the intersector: the ray ends with what it has found so far.
                if (folded.m_hitDistance < bestDistance)
                {
                    result = folded;
                    bestDistance = folded.m_hitDistance;
                }
                result.m_hitDistance = bestDistance;
                return result;
            }
            if (folded.m_hitDistance == NoHitDistance || folded.m_hitDistance >= bestDistance)
            {
                continue;
            }
            result.m_hitPosition = folded.m_hitPosition;
            result.m_hitDetailA = folded.m_hitDetailA;
            result.m_hitDetailB = folded.m_hitDetailB;
            result.m_hitEntityComponent = folded.m_hitEntityComponent;
            const VQ::Aabb& bounds = candidate->first.m_bounds;
            const bool laterMayBeCloser =
                std::any_of(candidate + 1, candidates.end(), [&bounds](const auto& later) { return Overlap(bounds, later.first.m_bounds); });
            bestDistance = folded.m_hitDistance;
            if (!laterMayBeCloser)
            {
                break;
            }
        }
        result.m_hitDistance = bestDistance;
        candidates.clear();
        if (candidates.capacity() > m_candidates.capacity())
        {
            m_candidates.swap(candidates);
        }
        return result;
    }
} // namespace VqFramework::RenderGeometry
