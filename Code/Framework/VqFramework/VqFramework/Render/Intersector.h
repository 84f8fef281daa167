#pragma once
// The intersector of one entity context: it keeps the entities that announced
// render geometry, with their world bounds, and answers rays against them.
// Bounds are recomputed lazily: notifications only mark an entity dirty, and
// the next ray recomputes each dirty entity once, as the union of what its
// components answer on the bounds bus (which every entity with geometry must
// implement). A ray first selects the
// entities whose bounds the line crosses, sorts them front to back by where
// the line enters the box, and asks their geometry for exact hits until no
// later candidate can be closer. It registers itself in the scene that
// contains its context, when there is one.
//
// Main thread only; no locks.

#include <VqFramework/Render/IntersectorInterface.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VqFramework::RenderGeometry
{
    class Intersector
        : public IntersectorBus::Handler
        , public IntersectionNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(Intersector, VQ::SystemAllocator)

        struct EntityData
        {
            VQ::EntityId m_id;
            VQ::Aabb m_bounds = VQ::Aabb::CreateNull();
            VQ::s32 m_refCount = 0;
        };

        //! A contiguous list with an id-to-index map: removal moves the last element into the gap.
        class EntityDataList
        {
        public:
            //! The new count; a new entity starts with the null box, which no ray hits.
            VQ::s32 AddRef(VQ::EntityId id);
            //! The count left; 0 (asserted) for an id the list does not hold. At 0 the entity leaves.
            VQ::s32 RemoveRef(VQ::EntityId id);
            //! Copies only the bounds; asserts for an id the list does not hold.
            void Update(const EntityData& data);
            EntityData* FindEntityData(VQ::EntityId id);

            const VQStd::vector<EntityData>& GetEntities() const { return m_entities; }

        private:
            VQStd::vector<EntityData> m_entities;
            VQStd::unordered_map<VQ::EntityId, VQ::s32> m_indices;
        };

        explicit Intersector(const VQ::Uuid& entityContextId);
        ~Intersector() override;

        // IntersectionNotifications
        void OnEntityConnected(VQ::EntityId entityId) override;
        void OnEntityDisconnected(VQ::EntityId entityId) override;
        void OnGeometryChanged(VQ::EntityId entityId) override;

        // IntersectorInterface
        RayResult RayIntersect(const RayRequest& ray) override;

        const EntityDataList& GetRegisteredEntities() const { return m_registeredEntities; }

    private:
        //! One per ray in flight, on its stack: the geometries, bounds handlers and filters a ray calls may
        //! destroy the intersector, and the destructor marks every ray so that none touches it afterwards.
        struct RayGuard
        {
            explicit RayGuard(Intersector& intersector);
            ~RayGuard();
            RayGuard(const RayGuard&) = delete;
            RayGuard& operator=(const RayGuard&) = delete;

            Intersector& m_intersector;
            RayGuard* m_outer = nullptr;
            bool m_destroyed = false;
        };

        void UpdateDirtyEntities(const RayGuard& guard);

        RayGuard* m_rayGuard = nullptr;

        EntityDataList m_registeredEntities;
        VQStd::unordered_set<VQ::EntityId> m_dirtyEntities;
        //! Storage reused from query to query; a query cast from inside another one takes storage of its own.
        //! The entity and its bounds as the ray found them, with the entry value: a geometry that is asked may make
        //! entities come or go, which moves the registered entries under any pointer into them.
        using Candidates = VQStd::vector<VQStd::pair<EntityData, float>>;
        Candidates m_candidates;
        VQ::Uuid m_entityContextId;
    };
} // namespace VqFramework::RenderGeometry
