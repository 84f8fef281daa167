/*
 * Holds the entities and nested instances of one prefab instance under their aliases, and keeps
 * two maps that lead from alias to entity id and back. An entity is registered in those maps
 * before it is stored, and an exclusive instance also enters its id in the shared entity mapper,
 * so removal has to undo each of these. The container entity is registered like the others but
 * held apart from them, which is why many methods treat it separately. Nested instances are owned
 * by their parent and point back to it, and alias paths are built and resolved along these links.
 * Callbacks, filters and assertion handlers may change or destroy the instance, so walks that run
 * them go over copied aliases and check after each call whether the instance is still there.
 */
#include <VqToolsFramework/Prefab/Instance/Instance.h>

#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapperInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/std/containers.h>

#include <optional>
#include <vector>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        VQStd::string IdText(const VQ::EntityId& id)
        {
            return "[" + id.ToString() + "]";
        }

        // Lets the shorter constructors pass null for the container: a constructed instance starts
        // with a container entity in any case, either the one handed in or a fresh one.
        std::unique_ptr<VQ::Entity> OrNewEntity(std::unique_ptr<VQ::Entity> entity)
        {
            return entity ? std::move(entity) : std::make_unique<VQ::Entity>();
        }

        //! The aliases a map holds now. A walk that runs outside code goes over these, looking each one up again in
        //! its turn: the code may add to the map or take from it, and no iterator outlives such a change.
        template<class Map>
        VQStd::vector<typename Map::key_type> HeldAliases(const Map& map)
        {
            VQStd::vector<typename Map::key_type> aliases;
            aliases.reserve(map.size());
            for (const auto& [alias, held] : map)
            {
                aliases.push_back(alias);
            }
            return aliases;
        }

        //! Marks a walk over an instance that runs outside code, which may destroy the instance itself (through the
        //! owner of a nested instance, or a reset of its parent): the instance's destructor marks every walk over it,
        //! and a walk so marked touches nothing of it again. Walks nest on one thread, innermost last.
        class WalkOver
        {
        public:
            // Enters this walk in the thread's list, by address. That is why copying is deleted: a
            // copy would not be in the list, yet its destructor would take an entry off it.
            explicit WalkOver(const Instance& instance)
                : m_instance(&instance)
            {
                Walks().push_back(this);
            }
            // Walks are local variables and end in the reverse order of their start, so the last
            // entry is this one. It touches only the list, not the instance, and so may run after
            // the instance is gone.
            ~WalkOver() { Walks().pop_back(); }
            WalkOver(const WalkOver&) = delete;
            WalkOver& operator=(const WalkOver&) = delete;

            bool InstanceGone() const { return m_gone; }

            static void InstanceDestroyed(const Instance& instance)
            {
                // The search does not stop at the first match, because one instance can be under
                // several walks at once: DetachAllEntitiesInHierarchy holds one while the
                // DetachEntities it called holds another, and both must learn that the instance is
                // gone.
                for (WalkOver* walk : Walks())
                {
                    if (walk->m_instance == &instance)
                    {
                        walk->m_gone = true;
                    }
                }
            }

        private:
            static std::vector<WalkOver*>& Walks()
            {
                // Each thread has its own list, so no lock is needed; in return, a walk is only
                // marked when the instance is destroyed on the thread that walks it.
                thread_local std::vector<WalkOver*> walks;
                return walks;
            }

            // Used for comparing addresses and never dereferenced, so it may outlive the instance
            // it points to.
            const Instance* m_instance;
            bool m_gone = false;
        };
    } // namespace

    // This and the shorter constructors below all delegate to the last one, filling in what the
    // caller left out: a new container entity, no parent, a generated alias and the exclusive
    // relationship.
    Instance::Instance()
        : Instance(nullptr, std::nullopt, GenerateInstanceAlias(), EntityIdInstanceRelationship::Exclusive)
    {
    }

    Instance::Instance(std::unique_ptr<VQ::Entity> containerEntity)
        : Instance(std::move(containerEntity), std::nullopt, GenerateInstanceAlias(), EntityIdInstanceRelationship::Exclusive)
    {
    }

    Instance::Instance(std::unique_ptr<VQ::Entity> containerEntity, InstanceOptionalReference parent)
        : Instance(std::move(containerEntity), parent, GenerateInstanceAlias(), EntityIdInstanceRelationship::Exclusive)
    {
    }

    Instance::Instance(InstanceOptionalReference parent)
        : Instance(nullptr, parent, GenerateInstanceAlias(), EntityIdInstanceRelationship::Exclusive)
    {
    }

    Instance::Instance(InstanceOptionalReference parent, InstanceAlias alias)
        : Instance(nullptr, parent, std::move(alias), EntityIdInstanceRelationship::Exclusive)
    {
    }

    Instance::Instance(InstanceOptionalReference parent, InstanceAlias alias, EntityIdInstanceRelationship relationship)
        : Instance(nullptr, parent, std::move(alias), relationship)
    {
    }

    Instance::Instance(InstanceAlias alias)
        : Instance(nullptr, std::nullopt, std::move(alias), EntityIdInstanceRelationship::Exclusive)
    {
    }

    Instance::Instance(EntityIdInstanceRelationship relationship)
        : Instance(nullptr, std::nullopt, GenerateInstanceAlias(), relationship)
    {
    }

    Instance::Instance(InstanceAlias alias, EntityIdInstanceRelationship relationship)
        : Instance(nullptr, std::nullopt, std::move(alias), relationship)
    {
    }

    // Builds the instance and registers its container. The parent is only remembered here: the
    // instance is not yet among the parent's nested instances, which takes AddInstance, and it
    // belongs to no template until SetTemplateId is called with one.
    Instance::Instance(std::unique_ptr<VQ::Entity> containerEntity, InstanceOptionalReference parent, InstanceAlias alias,
        EntityIdInstanceRelationship relationship)
        : m_containerEntity(OrNewEntity(std::move(containerEntity)))
        , m_alias(std::move(alias))
        , m_parent(parent ? &parent->get() : nullptr)
        , m_relationship(relationship)
        , m_isDomCachingEnabled(s_DomCachingEnabledDefault)
    {
        // Both mappers are looked up once and kept. The assertions report a missing one but do not
        // replace it, so later code still tests these pointers before using them.
        m_instanceEntityMapper = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapper != nullptr,
            "Instance Entity Mapper Interface could not be found. It is a requirement for the Prefab Instance class. Check that it is being "
            "correctly initialized.");
        m_templateInstanceMapper = VQ::Interface<TemplateInstanceMapperInterface>::Get();
        VQ_Assert(m_templateInstanceMapper != nullptr,
            "Template Instance Mapper Interface could not be found. It is a requirement for the Prefab Instance class. Check that it is being "
            "correctly initialized.");

        // With a parent, the id the container came with is overwritten. For an instance "B" under
        // a root "A", the id is generated from the aliases A, B and ContainerEntityAlias, in that
        // order. Without a parent the container keeps its own id.
        if (m_parent)
        {
            // Nested container ids follow from the alias path, so they are the same in every session.
            VQ::IO::Path containerPath = m_parent->GetAbsoluteInstanceAliasPath();
            containerPath /= m_alias;
            containerPath /= ContainerEntityAlias;
            m_containerEntity->SetId(InstanceEntityIdMapper::GenerateEntityIdForAliasPath(containerPath.Native()));
        }
        // Has to come after the id is settled, since both maps and the entity mapper are keyed by
        // it; an id changed later would leave them pointing at the old one.
        RegisterEntity(m_containerEntity->GetId(), ContainerEntityAlias);
    }

    Instance::~Instance()
    {
        // Marks the walks already under way before anything is taken apart. The walk that Reset
        // opens itself starts after this and so stays unmarked, which lets the clean-up below run
        // to its end.
        WalkOver::InstanceDestroyed(*this);
        Reset(false);
    }

    // Moves the instance from one template to another in the template mapper. InvalidTemplateId
    // only takes it off its present template. The same id again changes nothing and does not touch
    // the mapper.
    void Instance::SetTemplateId(TemplateId templateId)
    {
        if (templateId == m_templateId)
        {
            return;
        }
        if (m_templateInstanceMapper)
        {
            // The mapper is given just the instance, so the old registration is dropped while
            // m_templateId still holds the old id, and the new one is made after it holds the new
            // id.
            m_templateInstanceMapper->UnregisterInstance(*this);
        }
        m_templateId = templateId;
        if (templateId != InvalidTemplateId && m_templateInstanceMapper && !m_templateInstanceMapper->RegisterInstanceToTemplate(*this))
        {
            VQ_Assert(false, "Prefab - Failed to register Instance to its Template with Id '%llu'. This Instance is likely already registered.",
                IdForPrint(templateId));
        }
    }

    InstanceAlias Instance::GenerateInstanceAlias()
    {
        // A newly made entity id serves as the unique part; no entity is created for it. An id
        // whose text is 12 gives "Instance_[12]".
        return "Instance_" + IdText(VQ::Entity::MakeId());
    }

    EntityAlias Instance::GenerateEntityAlias()
    {
        return "Entity_" + IdText(VQ::Entity::MakeId());
    }

    VQ::EntityId Instance::GetContainerEntityId() const
    {
        return m_containerEntity ? m_containerEntity->GetId() : VQ::EntityId();
    }

    std::optional<std::reference_wrapper<VQ::Entity>> Instance::GetContainerEntity()
    {
        if (!m_containerEntity)
        {
            return std::nullopt;
        }
        return *m_containerEntity;
    }

    std::optional<std::reference_wrapper<const VQ::Entity>> Instance::GetContainerEntity() const
    {
        if (!m_containerEntity)
        {
            return std::nullopt;
        }
        return *m_containerEntity;
    }

    // Takes ownership of an entity passed by reference: it must have been allocated with new and
    // have no other owner, since a unique_ptr will delete it.
    void Instance::SetContainerEntity(VQ::Entity& containerEntity)
    {
        // Setting the container it already holds must stop here: the reset further down would
        // delete the very entity it is given.
        if (m_containerEntity.get() == &containerEntity)
        {
            return;
        }
        // The container's alias moves to the new entity: left on the destroyed one's id, the mapper would go on
        // naming this instance, even once it is gone, as the owner of that id.
        std::optional<EntityAlias> alias;
        if (m_containerEntity)
        {
            const VQ::EntityId oldId = m_containerEntity->GetId();
            auto found = m_instanceToTemplateEntityIdMap.find(oldId);
            if (found != m_instanceToTemplateEntityIdMap.end())
            {
                // Copied, because the entry it comes from is erased a few lines below, before the
                // alias is used for the new entity.
                alias = found->second;
                if (IsExclusive() && m_instanceEntityMapper)
                {
                    m_instanceEntityMapper->UnregisterEntity(oldId);
                }
                // The alias map goes first, since its key is read from the entry that the next
                // line erases.
                m_templateToInstanceEntityIdMap.erase(found->second);
                m_instanceToTemplateEntityIdMap.erase(found);
            }
        }
        // The old container is destroyed here, after its id has left the maps and, for an
        // exclusive instance, the mapper, so nobody who hears of its destruction is led back to
        // this instance by that id.
        m_containerEntity.reset(&containerEntity);
        if (alias)
        {
            RegisterEntity(containerEntity.GetId(), *alias);
        }
    }

    void Instance::SetContainerEntityName(VQStd::string name)
    {
        if (m_containerEntity)
        {
            m_containerEntity->SetName(name);
        }
    }

    // Hands the container to the caller and leaves the instance without one, a state the other
    // methods allow for by testing the pointer. An unregistration that fails is only warned about;
    // the entity is handed over all the same.
    std::unique_ptr<VQ::Entity> Instance::DetachContainerEntity()
    {
        if (m_containerEntity && IsExclusive())
        {
            UnregisterEntity(m_containerEntity->GetId());
        }
        return std::move(m_containerEntity);
    }

    bool Instance::DestroyContainerEntity()
    {
        // The detached entity is a temporary of this expression and is destroyed at the end of it.
        // The result tells whether there was a container to destroy.
        return DetachContainerEntity() != nullptr;
    }

    void Instance::ActivateContainerEntity()
    {
        if (!m_containerEntity)
        {
            VQ_Assert(false, "Container entity of instance is null.");
            return;
        }
        // The state is read again for the second test, so a newly constructed entity passes
        // through both steps in one call, an initialized one is only activated, and an active one
        // is left alone.
        if (m_containerEntity->GetState() == VQ::Entity::State::Constructed)
        {
            m_containerEntity->Init();
        }
        if (m_containerEntity->GetState() == VQ::Entity::State::Init)
        {
            m_containerEntity->Activate();
        }
    }

    // Records an id and its alias without storing the entity, which is the caller's next step. A
    // non-exclusive instance keeps the pair in its own maps alone and never enters the shared
    // mapper.
    bool Instance::RegisterEntity(const VQ::EntityId& entityId, const EntityAlias& alias)
    {
        // The mapper is asked first because it can refuse: when it does, neither local map has
        // been touched and there is nothing to undo.
        if (IsExclusive() && (!m_instanceEntityMapper || !m_instanceEntityMapper->RegisterEntityToInstance(entityId, *this)))
        {
            VQ_Assert(false,
                "Prefab - Failed to register entity with id %s with a Prefab Instance derived from source asset %s This entity is likely already "
                "registered. Check for a double add.",
                IdText(entityId).c_str(), m_templateSourcePath.c_str());
            return false;
        }
        // Neither emplace replaces an entry that is already there, so the two maps only stay
        // mirror images if alias and id are both new. The AddEntity overloads check that
        // beforehand.
        m_templateToInstanceEntityIdMap.emplace(alias, entityId);
        m_instanceToTemplateEntityIdMap.emplace(entityId, alias);
        return true;
    }

    bool Instance::AddEntity(VQ::Entity& entity)
    {
        return AddEntity(entity, GenerateEntityAlias());
    }

    bool Instance::AddEntity(std::unique_ptr<VQ::Entity>&& entity)
    {
        return AddEntity(std::move(entity), GenerateEntityAlias());
    }

    // The entity map does not know the container, which is held apart, so its alias is looked for
    // through the id map. Without the second test an entity could be added under the container's
    // alias.
    bool Instance::IsAliasTaken(const EntityAlias& alias) const
    {
        if (m_entities.count(alias) != 0)
        {
            return true;
        }
        auto registered = m_templateToInstanceEntityIdMap.find(alias);
        return registered != m_templateToInstanceEntityIdMap.end() && m_containerEntity && registered->second == m_containerEntity->GetId();
    }

    bool Instance::IsEntityIdTaken(const VQ::EntityId& entityId) const
    {
        // Needs no separate test for the container, since its id is registered in the same map as
        // those of the other entities.
        return m_instanceToTemplateEntityIdMap.count(entityId) != 0;
    }

    // Takes ownership of the referenced entity only when it returns true, so the entity must have
    // been allocated with new and must not be deleted by the caller after success.
    bool Instance::AddEntity(VQ::Entity& entity, EntityAlias alias)
    {
        // An alias names one entity: a second one under it is refused before anything is registered, and the
        // caller keeps it.
        if (IsAliasTaken(alias) || IsEntityIdTaken(entity.GetId()) || !RegisterEntity(entity.GetId(), alias))
        {
            return false;
        }
        return m_entities.emplace(std::move(alias), std::unique_ptr<VQ::Entity>(&entity)).second;
    }

    // Although it takes an rvalue, the pointer is moved from only on success; after a refusal the
    // caller's pointer still holds the entity.
    bool Instance::AddEntity(std::unique_ptr<VQ::Entity>&& entity, EntityAlias alias)
    {
        if (!entity || IsAliasTaken(alias) || IsEntityIdTaken(entity->GetId()) || !RegisterEntity(entity->GetId(), alias))
        {
            return false;
        }
        // The slot is made empty first and filled only if it is new, so an alias that turned out
        // to be in use would not cost the caller the entity.
        auto [slot, added] = m_entities.try_emplace(std::move(alias));
        if (added)
        {
            slot->second = std::move(entity);
        }
        return added;
    }

    // Undoes RegisterEntity for an exclusive instance: the id leaves the mapper and both maps,
    // while the entity itself stays wherever it is stored. It demands that the mapper names this
    // instance as the owner, so it is of no use to a non-exclusive instance, whose ids were never
    // entered there.
    bool Instance::UnregisterEntity(VQ::EntityId entityId)
    {
        auto alias = m_instanceToTemplateEntityIdMap.find(entityId);
        const bool aliasFound = alias != m_instanceToTemplateEntityIdMap.end();
        const bool idFound = aliasFound && m_templateToInstanceEntityIdMap.count(alias->second) != 0;
        InstanceOptionalReference owner = m_instanceEntityMapper ? m_instanceEntityMapper->FindOwningInstance(entityId) : std::nullopt;
        // An id that the mapper assigns to another instance is left alone, so this instance cannot
        // take away a registration that is not its own.
        if (!idFound || !owner || &owner->get() != this)
        {
            VQ_Warning("Prefab", false,
                "Failed to remove entity with id %s with a Prefab Instance derived from source asset %s This happens when the entity cannot be "
                "found in the relevant prefab system entity maps.",
                IdText(entityId).c_str(), m_templateSourcePath.c_str());
            return false;
        }
        if (!m_instanceEntityMapper->UnregisterEntity(entityId))
        {
            return false;
        }
        if (m_templateToInstanceEntityIdMap.erase(alias->second) == 0)
        {
            return false;
        }
        // Erased last, because the alias used as the key just above lives inside this entry.
        m_instanceToTemplateEntityIdMap.erase(alias);
        return true;
    }

    // Takes an entity out of the maps, the mapper and the store, and gives it to the caller. An
    // unknown id, or the container's, yields null and changes nothing.
    std::unique_ptr<VQ::Entity> Instance::DetachEntity(const VQ::EntityId& entityId)
    {
        auto aliasEntry = m_instanceToTemplateEntityIdMap.find(entityId);
        if (aliasEntry == m_instanceToTemplateEntityIdMap.end())
        {
            return nullptr;
        }
        // The container is registered too but held apart: taking its id out here would hand nothing back and
        // still leave the instance with a container that no mapper leads to. It leaves through its own operations.
        if (m_containerEntity && m_containerEntity->GetId() == entityId)
        {
            return nullptr;
        }
        // A copy, since the map entry that holds the alias is erased below while the alias is
        // still needed to find the entity.
        const EntityAlias alias = aliasEntry->second;
        if (IsExclusive())
        {
            if (!UnregisterEntity(entityId))
            {
                VQ_Error("Prefab", false, "An owning instance couldn't be found corresponding to the entity requested to be detached");
                return nullptr;
            }
        }
        else
        {
            // A non-exclusive instance has no mapper registration to end, and UnregisterEntity
            // would refuse the id for want of an owner, so the two maps are cleared by hand.
            const bool erasedAlias = m_templateToInstanceEntityIdMap.erase(alias) != 0;
            const bool erasedId = m_instanceToTemplateEntityIdMap.erase(entityId) != 0;
            VQ_Assert(erasedAlias && erasedId,
                "Prefab - Failed to remove entity with id %s with a Prefab Instance derived from source asset %s This happens when the entity is "
                "not correctly removed from all the prefab system entity maps.",
                IdText(entityId).c_str(), m_templateSourcePath.c_str());
        }
        auto entity = m_entities.find(alias);
        if (entity == m_entities.end())
        {
            return nullptr;
        }
        std::unique_ptr<VQ::Entity> detached = std::move(entity->second);
        m_entities.erase(entity);
        return detached;
    }

    bool Instance::DestroyEntity(const VQ::EntityId& entityId)
    {
        // Nobody keeps the returned pointer, so the entity is destroyed within this statement;
        // false means there was none to detach.
        return DetachEntity(entityId) != nullptr;
    }

    // Puts another entity in the place of the one under the alias, without touching any
    // registration: the newcomer takes over the old id, and the old entity leaves with the
    // newcomer's. If the held entity has id 10 and the new one 20, the instance holds the new one
    // as 10 and returns the old one as 20. When it returns null for an unknown alias or a null
    // argument, nothing was moved and the caller still has its entity.
    std::unique_ptr<VQ::Entity> Instance::ReplaceEntity(std::unique_ptr<VQ::Entity>&& entity, VQStd::string_view alias)
    {
        auto found = m_entities.find(EntityAlias(alias));
        if (found == m_entities.end() || !found->second || !entity)
        {
            return nullptr;
        }
        // Both ids are read before either is set; otherwise the second SetId would be given the id
        // just written.
        const VQ::EntityId oldId = found->second->GetId();
        const VQ::EntityId newId = entity->GetId();
        entity->SetId(oldId);
        found->second->SetId(newId);
        std::swap(found->second, entity);
        return std::move(entity);
    }

    // Hands over the instance's own entities one by one; the container and the nested instances
    // stay. The callback becomes the owner, so an entity it does not keep is destroyed when it
    // returns.
    void Instance::DetachEntities(const EntityCallback& callback)
    {
        // The callback may add to this instance or detach from it: the walk is over the aliases held when it began,
        // each entity taken out before it is handed over, so that one added meanwhile stays, one detached meanwhile
        // is not handed over again, and the instance answers for what it still holds.
        const WalkOver walk(*this);
        const VQStd::vector<EntityAlias> aliases = HeldAliases(m_entities);
        for (const EntityAlias& alias : aliases)
        {
            // Finds the alias and takes its slot out of the map in one step. An empty node means
            // that the alias was removed by an earlier callback.
            auto node = m_entities.extract(alias);
            if (node.empty())
            {
                continue;
            }
            std::unique_ptr<VQ::Entity> entity = std::move(node.mapped());
            // A slot can hold null, since other methods hand out references to the stored
            // pointers. There is then no id to unregister, but the callback is still called, with
            // null.
            if (entity)
            {
                // The maps and the mapper let go of the id before the callback runs, so the
                // callback may at once add the entity to another instance, or to this one again.
                const VQ::EntityId id = entity->GetId();
                if (IsExclusive() && m_instanceEntityMapper)
                {
                    m_instanceEntityMapper->UnregisterEntity(id);
                }
                m_templateToInstanceEntityIdMap.erase(alias);
                m_instanceToTemplateEntityIdMap.erase(id);
            }
            callback(std::move(entity));
            if (walk.InstanceGone())
            {
                return;
            }
        }
    }

    // Empties the whole tree, parents before children: the container first, then the instance's
    // own entities, then each nested instance in the same way. The nested instances themselves
    // remain, without their entities.
    void Instance::DetachAllEntitiesInHierarchy(const EntityCallback& callback)
    {
        const WalkOver walk(*this);
        if (IsExclusive() && m_containerEntity)
        {
            UnregisterEntity(m_containerEntity->GetId());
        }
        // Called even when there is no container, so the callback has to accept a null pointer.
        callback(std::move(m_containerEntity));
        if (walk.InstanceGone())
        {
            return;
        }
        DetachEntities(callback);
        // DetachEntities returns in the same way whether it finished or lost its instance, so the
        // caller has to ask its own walk before it goes on to the nested instances.
        if (walk.InstanceGone())
        {
            return;
        }
        // By alias, looked up again each time: the callback may add or remove nested instances, or destroy this one.
        for (const InstanceAlias& alias : HeldAliases(m_nestedInstances))
        {
            const auto nested = m_nestedInstances.find(alias);
            if (nested != m_nestedInstances.end() && nested->second)
            {
                nested->second->DetachAllEntitiesInHierarchy(callback);
            }
            if (walk.InstanceGone())
            {
                return;
            }
        }
    }

    // Destroys each entity for which the filter answers true. The container is put to the filter
    // too, but only in an exclusive instance; nested instances are left to
    // RemoveEntitiesInHierarchy.
    void Instance::RemoveEntities(const EntityFilter& filter)
    {
        // The filter may change this instance while it is asked (add, detach, destroy the container): the walk is
        // over the aliases held when it began, each entity looked up again after its answer, so that one added
        // meanwhile stays, one detached meanwhile is not asked about or removed, and no iterator outlives a change.
        const WalkOver walk(*this);
        if (IsExclusive() && m_containerEntity)
        {
            // Kept only to compare addresses: if the filter has replaced or removed the container
            // while being asked, its answer was about another entity and the present one stays.
            const VQ::Entity* const container = m_containerEntity.get();
            const bool remove = filter(m_containerEntity);
            if (walk.InstanceGone())
            {
                return;
            }
            if (remove && m_containerEntity.get() == container)
            {
                // Unregistered while the pointer is still held, because the id is read from the
                // entity itself.
                UnregisterEntity(m_containerEntity->GetId());
                m_containerEntity.reset();
            }
        }
        const VQStd::vector<EntityAlias> aliases = HeldAliases(m_entities);
        for (const EntityAlias& alias : aliases)
        {
            auto entity = m_entities.find(alias);
            if (entity == m_entities.end())
            {
                continue;
            }
            // The filter gets the stored pointer by reference and may empty it, which is why the
            // entity is tested for null again before its id is used.
            const bool remove = filter(entity->second);
            if (walk.InstanceGone())
            {
                return;
            }
            if (!remove)
            {
                continue;
            }
            entity = m_entities.find(alias);
            if (entity == m_entities.end())
            {
                continue;
            }
            // Out of the instance before it is destroyed: its destruction runs listeners that may ask the instance.
            std::unique_ptr<VQ::Entity> removed = std::move(entity->second);
            m_entities.erase(entity);
            if (removed)
            {
                const VQ::EntityId id = removed->GetId();
                if (IsExclusive() && m_instanceEntityMapper)
                {
                    m_instanceEntityMapper->UnregisterEntity(id);
                }
                m_instanceToTemplateEntityIdMap.erase(id);
            }
            // Done by alias and outside the null test, so that the alias is freed even when the
            // slot held no entity to read an id from.
            m_templateToInstanceEntityIdMap.erase(alias);
        }
    }

    // The instance's own entities are filtered before those of its nested instances, at every
    // level. A nested instance stays in place even if all its entities are removed.
    void Instance::RemoveEntitiesInHierarchy(const EntityFilter& filter)
    {
        const WalkOver walk(*this);
        RemoveEntities(filter);
        if (walk.InstanceGone())
        {
            return;
        }
        // By alias, looked up again each time, as in the other walks over the nested instances.
        for (const InstanceAlias& alias : HeldAliases(m_nestedInstances))
        {
            const auto nested = m_nestedInstances.find(alias);
            if (nested != m_nestedInstances.end() && nested->second)
            {
                nested->second->RemoveEntitiesInHierarchy(filter);
            }
            if (walk.InstanceGone())
            {
                return;
            }
        }
    }

    // Destroys the entities and forgets their ids and aliases, leaving the nested instances alone.
    // An exclusive instance also loses its container here, while that of a non-exclusive one stays
    // until the caller deals with it.
    void Instance::ClearEntities()
    {
        if (IsExclusive())
        {
            if (m_containerEntity)
            {
                if (m_instanceEntityMapper)
                {
                    m_instanceEntityMapper->UnregisterEntity(m_containerEntity->GetId());
                }
                m_containerEntity.reset();
            }
            // The assertion runs outside code (a trace handler), which may add to this instance, take from it, empty
            // or destroy it: the walk is over held aliases, each looked up again in its turn, and goes again over what
            // was added meanwhile, since all that is held when it ends is destroyed and must not stay registered.
            const WalkOver walk(*this);
            // Remembers the ids already dealt with, so that each is unregistered once and the loop
            // comes to an end. With two entities, the first pass unregisters both and asks for
            // another; the second finds both ids in the set and ends it. A third entity added
            // during the first pass is unregistered in the second, and then a third pass is the
            // last.
            VQStd::unordered_set<VQ::EntityId> unregistered;
            for (bool walkAgain = true; walkAgain;)
            {
                walkAgain = false;
                for (const EntityAlias& alias : HeldAliases(m_entities))
                {
                    const auto held = m_entities.find(alias);
                    // The insertion is part of the test: it is reached only for an entity that is
                    // still held, and it fails for an id that an earlier pass has seen.
                    if (held == m_entities.end() || !held->second || !unregistered.insert(held->second->GetId()).second)
                    {
                        continue;
                    }
                    walkAgain = true;
                    const VQ::EntityId id = held->second->GetId();
                    if (!m_instanceEntityMapper || !m_instanceEntityMapper->UnregisterEntity(id))
                    {
                        VQ_Assert(false,
                            "Prefab - Attempted to Unregister entity with id '%s' from Prefab Instance derived from source asset '%s' Entity may "
                            "never have been registered or was Unregistered early.",
                            IdText(id).c_str(), m_templateSourcePath.c_str());
                        // Asked only after the assertion, the one place in this loop where a
                        // report can run a handler that destroys the instance.
                        if (walk.InstanceGone())
                        {
                            return;
                        }
                    }
                }
            }
        }
        // An entity's destruction is announced to listeners, who may look at this instance: it is left empty first,
        // and the entities are destroyed from outside it.
        AliasToEntityMap leaving;
        leaving.swap(m_entities);
        m_templateToInstanceEntityIdMap.clear();
        m_instanceToTemplateEntityIdMap.clear();
        leaving.clear();
    }

    // Takes ownership of the instance and makes this one its parent. An alias already in use does
    // not refuse it but is replaced, so the caller should read the alias from the returned
    // instance: a second "B" is stored under a generated "Instance_[...]" name. The container
    // entity keeps the id it has.
    Instance& Instance::AddInstance(std::unique_ptr<Instance> instance)
    {
        VQ_Assert(instance != nullptr, "instance argument is nullptr");
        if (instance == nullptr)
        {
            // Nothing to store; the instance itself is the only reference to give back.
            return *this;
        }
        if (instance->m_alias.empty())
        {
            instance->m_alias = GenerateInstanceAlias();
        }
        // A loop and not a single try, because the generated alias is checked like any other; when
        // it ends, the emplace below is sure to find the alias free.
        while (m_nestedInstances.count(instance->m_alias) != 0)
        {
            instance->m_alias = GenerateInstanceAlias();
        }
        instance->m_parent = this;
        // The alias is copied out before the pointer is moved into the map, as both are arguments
        // of the same call.
        InstanceAlias alias = instance->m_alias;
        // The reference is to the instance itself and not to its slot, so it stays valid as the
        // map grows, until the instance is destroyed.
        return *m_nestedInstances.emplace(std::move(alias), std::move(instance)).first->second;
    }

    // Gives the nested instance to the caller with all it holds; nothing inside it is
    // unregistered. An unknown alias yields null.
    std::unique_ptr<Instance> Instance::DetachNestedInstance(const InstanceAlias& alias)
    {
        auto found = m_nestedInstances.find(alias);
        if (found == m_nestedInstances.end())
        {
            return nullptr;
        }
        std::unique_ptr<Instance> detached = std::move(found->second);
        m_nestedInstances.erase(found);
        // Without a parent it is the root of its own tree, and alias paths built from it no longer
        // run through this instance.
        detached->m_parent = nullptr;
        return detached;
    }

    void Instance::DetachNestedInstances(const std::function<void(std::unique_ptr<Instance>)>& callback)
    {
        // As with the entities: over the aliases held when it began, each instance taken out before it is handed over.
        const WalkOver walk(*this);
        const VQStd::vector<InstanceAlias> aliases = HeldAliases(m_nestedInstances);
        for (const InstanceAlias& alias : aliases)
        {
            auto node = m_nestedInstances.extract(alias);
            if (node.empty())
            {
                continue;
            }
            std::unique_ptr<Instance> nested = std::move(node.mapped());
            // An empty slot has no parent link to cut, but the callback still receives its null
            // pointer.
            if (nested)
            {
                nested->m_parent = nullptr;
            }
            callback(std::move(nested));
            if (walk.InstanceGone())
            {
                return;
            }
        }
    }

    InstanceOptionalReference Instance::GetParentInstance()
    {
        if (!m_parent)
        {
            return std::nullopt;
        }
        return *m_parent;
    }

    InstanceOptionalConstReference Instance::GetParentInstance() const
    {
        if (!m_parent)
        {
            return std::nullopt;
        }
        return *m_parent;
    }

    // Brings the instance back to an empty state, with or without a fresh container. Its alias,
    // its parent and its template id keep their values; the destructor uses it without a new
    // container.
    void Instance::Reset(bool createNewContainerEntity)
    {
        if (m_templateInstanceMapper)
        {
            // Comes first, so that the template mapper no longer holds the instance while it is
            // being emptied.
            m_templateInstanceMapper->UnregisterInstance(*this);
        }
        {
            // Clearing the entities may report through outside code that destroys this instance.
            const WalkOver walk(*this);
            ClearEntities();
            if (walk.InstanceGone())
            {
                return;
            }
        }
        // As with the entities: the nested instances leave before they are destroyed with theirs.
        AliasToInstanceMap leaving;
        leaving.swap(m_nestedInstances);
        leaving.clear();
        PrefabDom emptyDom;
        // Swapping with a local document leaves the cache null, and the old content is freed with
        // the local when the method ends.
        m_cachedInstanceDom.Swap(emptyDom);
        if (createNewContainerEntity)
        {
            m_containerEntity = std::make_unique<VQ::Entity>();
            // The maps were emptied by ClearEntities, so the new container has to be registered
            // anew; it gets a generated alias.
            RegisterEntity(m_containerEntity->GetId(), GenerateEntityAlias());
        }
        else
        {
            // In an exclusive instance the container has already gone with ClearEntities; this
            // line is what releases it in a non-exclusive one.
            m_containerEntity.reset();
        }
    }

    // Replaces the cached DOM with a copy of the given value. Without a value, or with caching
    // turned off, the local document stays null, so the call empties the cache.
    void Instance::SetCachedInstanceDom(PrefabDomValueConstReference instanceDom)
    {
        // The value may be the cached DOM itself, or lie inside it: it is copied before the old cache and its pool go.
        PrefabDom cached;
        if (m_isDomCachingEnabled && instanceDom)
        {
            // Copied with the new document's own allocator, so the cache depends neither on the
            // source nor on how long the source lives.
            cached.CopyFrom(instanceDom->get(), cached.GetAllocator());
        }
        m_cachedInstanceDom.Swap(cached);
    }

    PrefabDomReference Instance::GetCachedInstanceDom()
    {
        // A null document stands for "nothing cached", the state that Reset and an empty
        // SetCachedInstanceDom leave behind.
        if (m_cachedInstanceDom.IsNull())
        {
            return std::nullopt;
        }
        return m_cachedInstanceDom;
    }

    PrefabDomConstReference Instance::GetCachedInstanceDom() const
    {
        if (m_cachedInstanceDom.IsNull())
        {
            return std::nullopt;
        }
        return m_cachedInstanceDom;
    }

    // Follows the parent links up to the root and then adds the aliases in reverse, from the root
    // down. For an instance "C" in "B" in the root "A" the segments are A, B, C: the root's own
    // alias is part of the path.
    VQ::IO::Path Instance::GetAbsoluteInstanceAliasPath() const
    {
        std::vector<const Instance*> chain;
        for (const Instance* instance = this; instance; instance = instance->m_parent)
        {
            chain.push_back(instance);
        }
        VQ::IO::Path path('/');
        for (auto instance = chain.rbegin(); instance != chain.rend(); ++instance)
        {
            path /= (*instance)->m_alias;
        }
        return path;
    }

    // The walks below hand entities or instances to outside code, which may add to this instance, take from it, empty
    // it or destroy it: each goes over the aliases held when it began, looked up again in its turn, and touches
    // nothing of an instance that its callback destroyed. A walk whose instance went stops as if asked to go on, so
    // that the walk of its parent, if that is still there, goes on with the rest.
    bool Instance::GetEntities_Impl(const std::function<bool(std::unique_ptr<VQ::Entity>&)>& callback)
    {
        const WalkOver walk(*this);
        for (const EntityAlias& alias : HeldAliases(m_entities))
        {
            const auto entity = m_entities.find(alias);
            if (entity == m_entities.end() || !entity->second)
            {
                continue;
            }
            // A false answer is returned at once, before asking whether the instance is still
            // there. That is sound because leaving touches nothing of the instance.
            if (!callback(entity->second))
            {
                return false;
            }
            if (walk.InstanceGone())
            {
                return true;
            }
        }
        return true;
    }

    bool Instance::GetConstEntities_Impl(const std::function<bool(const VQ::Entity&)>& callback) const
    {
        const WalkOver walk(*this);
        for (const EntityAlias& alias : HeldAliases(m_entities))
        {
            const auto entity = m_entities.find(alias);
            if (entity == m_entities.end() || !entity->second)
            {
                continue;
            }
            if (!callback(*entity->second))
            {
                return false;
            }
            if (walk.InstanceGone())
            {
                return true;
            }
        }
        return true;
    }

    void Instance::GetEntities(const std::function<bool(std::unique_ptr<VQ::Entity>&)>& callback)
    {
        // The result, which tells whether the callback ended the walk early, only matters to the
        // hierarchy walks, which must then stop as well.
        GetEntities_Impl(callback);
    }

    void Instance::GetConstEntities(const std::function<bool(const VQ::Entity&)>& callback) const
    {
        GetConstEntities_Impl(callback);
    }

    // Visits the container, then the instance's own entities, then each nested instance likewise.
    // False means that the callback asked to stop, and it is passed up through all levels so that
    // the whole walk ends. The callback gets the stored pointers themselves, so it can replace or
    // take an entity.
    bool Instance::GetAllEntitiesInHierarchy(const std::function<bool(std::unique_ptr<VQ::Entity>&)>& callback)
    {
        const WalkOver walk(*this);
        if (m_containerEntity && !callback(m_containerEntity))
        {
            return false;
        }
        if (walk.InstanceGone())
        {
            return true;
        }
        if (!GetEntities_Impl(callback))
        {
            return false;
        }
        if (walk.InstanceGone())
        {
            return true;
        }
        for (const InstanceAlias& alias : HeldAliases(m_nestedInstances))
        {
            const auto nested = m_nestedInstances.find(alias);
            // An empty slot is passed over; only a nested walk that was told to stop ends this
            // one.
            if (nested != m_nestedInstances.end() && nested->second && !nested->second->GetAllEntitiesInHierarchy(callback))
            {
                return false;
            }
            if (walk.InstanceGone())
            {
                return true;
            }
        }
        return true;
    }

    // The same order and stopping rule as the walk above, but the callback sees constant entities
    // and cannot reach the pointers that own them.
    bool Instance::GetAllEntitiesInHierarchyConst(const std::function<bool(const VQ::Entity&)>& callback) const
    {
        const WalkOver walk(*this);
        if (m_containerEntity && !callback(*m_containerEntity))
        {
            return false;
        }
        if (walk.InstanceGone())
        {
            return true;
        }
        if (!GetConstEntities_Impl(callback))
        {
            return false;
        }
        if (walk.InstanceGone())
        {
            return true;
        }
        for (const InstanceAlias& alias : HeldAliases(m_nestedInstances))
        {
            const auto nested = m_nestedInstances.find(alias);
            if (nested != m_nestedInstances.end() && nested->second && !nested->second->GetAllEntitiesInHierarchyConst(callback))
            {
                return false;
            }
            if (walk.InstanceGone())
            {
                return true;
            }
        }
        return true;
    }

    void Instance::GetEntityIds(const std::function<bool(VQ::EntityId)>& callback) const
    {
        // Drops the alias and passes on the id. As the ids come from the alias map, a registered
        // container is among them, unlike in GetEntities.
        GetEntityIdToAlias([&callback](VQ::EntityId id, VQStd::string_view) { return callback(id); });
    }

    void Instance::GetEntityIdToAlias(const std::function<bool(VQ::EntityId, VQStd::string_view)>& callback) const
    {
        const WalkOver walk(*this);
        // The alias handed over is the walk's own copy: it stays whole if the callback takes that entity out.
        for (const EntityAlias& alias : HeldAliases(m_templateToInstanceEntityIdMap))
        {
            const auto id = m_templateToInstanceEntityIdMap.find(alias);
            if (id == m_templateToInstanceEntityIdMap.end())
            {
                continue;
            }
            // The callback is asked first and the walk second, since it is the callback that could
            // have destroyed the instance. The id is passed by value and needs no copy of its own.
            if (!callback(id->second, alias) || walk.InstanceGone())
            {
                return;
            }
        }
    }

    void Instance::GetAllEntityIdsInHierarchy(const std::function<bool(VQ::EntityId)>& callback) const
    {
        const WalkOver walk(*this);
        // The ids of an instance come before those of its nested instances, and the registered
        // container's id is among its own.
        GetEntityIds(callback);
        if (walk.InstanceGone())
        {
            return;
        }
        for (const InstanceAlias& alias : HeldAliases(m_nestedInstances))
        {
            const auto nested = m_nestedInstances.find(alias);
            if (nested != m_nestedInstances.end() && nested->second)
            {
                nested->second->GetAllEntityIdsInHierarchy(callback);
            }
            if (walk.InstanceGone())
            {
                return;
            }
        }
    }

    // Visits the direct children only. The callback gets the owning pointer by reference, so it
    // may take the instance out and leave the slot empty.
    void Instance::GetNestedInstances(const std::function<void(std::unique_ptr<Instance>&)>& callback)
    {
        const WalkOver walk(*this);
        for (const InstanceAlias& alias : HeldAliases(m_nestedInstances))
        {
            const auto nested = m_nestedInstances.find(alias);
            if (nested == m_nestedInstances.end())
            {
                continue;
            }
            callback(nested->second);
            if (walk.InstanceGone())
            {
                return;
            }
        }
    }

    VQStd::vector<EntityAlias> Instance::GetEntityAliases()
    {
        // The container's alias is not in the result, because the container is not kept in this
        // map.
        return HeldAliases(m_entities);
    }

    VQStd::vector<InstanceAlias> Instance::GetNestedInstanceAliases(TemplateId templateId) const
    {
        VQStd::vector<InstanceAlias> aliases;
        // Goes over the map directly, without copied aliases: no callback runs here that could
        // change it. Only direct children are compared, not the instances nested in them.
        for (const auto& [alias, nested] : m_nestedInstances)
        {
            if (nested->GetTemplateId() == templateId)
            {
                aliases.push_back(alias);
            }
        }
        return aliases;
    }

    // Finds the entities kept in the entity map. The container is not there, so its alias gives
    // nothing here, although GetEntityId knows it.
    std::optional<std::reference_wrapper<VQ::Entity>> Instance::GetEntity(const EntityAlias& alias)
    {
        auto found = m_entities.find(alias);
        if (found == m_entities.end() || !found->second)
        {
            return std::nullopt;
        }
        return *found->second;
    }

    std::optional<std::reference_wrapper<const VQ::Entity>> Instance::GetEntity(const EntityAlias& alias) const
    {
        auto found = m_entities.find(alias);
        if (found == m_entities.end() || !found->second)
        {
            return std::nullopt;
        }
        return *found->second;
    }

    VQ::EntityId Instance::GetEntityId(const EntityAlias& alias) const
    {
        auto found = m_templateToInstanceEntityIdMap.find(alias);
        // An unknown alias gives a default-constructed id, so the caller should test the id before
        // using it.
        return found != m_templateToInstanceEntityIdMap.end() ? found->second : VQ::EntityId();
    }

    std::optional<std::reference_wrapper<EntityAlias>> Instance::GetEntityAlias(const VQ::EntityId& id)
    {
        auto found = m_instanceToTemplateEntityIdMap.find(id);
        if (found == m_instanceToTemplateEntityIdMap.end())
        {
            return std::nullopt;
        }
        // A reference into the id map, good until the entry is erased. Writing through it would
        // change this map alone and leave the alias map with the old alias.
        return found->second;
    }

    VQStd::string_view Instance::GetEntityAlias(const VQ::EntityId& id) const
    {
        auto found = m_instanceToTemplateEntityIdMap.find(id);
        // The view points into the map's own string and must not be kept past the removal of the
        // entity; an unknown id gives an empty view.
        return found != m_instanceToTemplateEntityIdMap.end() ? VQStd::string_view(found->second) : VQStd::string_view();
    }

    InstanceOptionalReference Instance::FindNestedInstance(const InstanceAlias& alias)
    {
        auto found = m_nestedInstances.find(alias);
        if (found == m_nestedInstances.end())
        {
            return std::nullopt;
        }
        return *found->second;
    }

    InstanceOptionalConstReference Instance::FindNestedInstance(const InstanceAlias& alias) const
    {
        auto found = m_nestedInstances.find(alias);
        if (found == m_nestedInstances.end())
        {
            return std::nullopt;
        }
        return *found->second;
    }

    std::pair<Instance*, VQStd::string_view> Instance::FindInstanceAndAlias(VQ::EntityId id)
    {
        // The cast to const selects the other overload, which does the search. Casting the result
        // back is sound because this instance, and so what it owns, was reached as non-const.
        auto [instance, alias] = static_cast<const Instance*>(this)->FindInstanceAndAlias(id);
        return { const_cast<Instance*>(instance), alias };
    }

    // Looks in this instance first and then, depth first, in the nested ones, and returns the
    // first that has the id registered. Containers are found too. The alias is a view into the
    // owner's map, so it lasts no longer than the entry there; an unknown id gives a null instance
    // and an empty alias.
    std::pair<const Instance*, VQStd::string_view> Instance::FindInstanceAndAlias(VQ::EntityId id) const
    {
        auto found = m_instanceToTemplateEntityIdMap.find(id);
        if (found != m_instanceToTemplateEntityIdMap.end())
        {
            return { this, found->second };
        }
        for (const auto& [alias, nested] : m_nestedInstances)
        {
            // Without the cast the pointer would lead to the non-const overload, and a const
            // search would continue through a non-const one.
            auto result = static_cast<const Instance&>(*nested).FindInstanceAndAlias(id);
            if (result.first)
            {
                return result;
            }
        }
        return { nullptr, {} };
    }

    // Describes where an entity lies as seen from this instance. Called on a root for entity "E"
    // in "B", which is nested in "A", it adds the aliases A, B, E; for an entity of its own it
    // adds the entity's alias alone. An entity not found below gives a path without any alias.
    VQ::IO::Path Instance::GetAliasPathRelativeToInstance(const VQ::EntityId& entityId) const
    {
        auto [owner, entityAlias] = FindInstanceAndAlias(entityId);
        VQ::IO::Path path('/');
        if (!owner)
        {
            return path;
        }
        std::vector<const Instance*> chain;
        // Stops before this instance, so its own alias stays out of the path, unlike in
        // GetAbsoluteInstanceAliasPath.
        for (const Instance* instance = owner; instance && instance != this; instance = instance->m_parent)
        {
            chain.push_back(instance);
        }
        for (auto instance = chain.rbegin(); instance != chain.rend(); ++instance)
        {
            path /= (*instance)->m_alias;
        }
        path /= entityAlias;
        return path;
    }

    std::pair<Instance*, VQ::EntityId> Instance::GetInstanceAndEntityIdFromAliasPath(VQ::IO::PathView aliasPath)
    {
        auto [instance, id] = static_cast<const Instance*>(this)->GetInstanceAndEntityIdFromAliasPath(aliasPath);
        return { const_cast<Instance*>(instance), id };
    }

    // Resolves a path of aliases from this instance down: all segments but the last name nested
    // instances, and the last names the entity. With the segments A, B, E it goes from here to
    // "A", on to its child "B", and looks up "E" there. With a single segment the loop has nothing
    // to do and the entity is looked up in this instance.
    std::pair<const Instance*, VQ::EntityId> Instance::GetInstanceAndEntityIdFromAliasPath(VQ::IO::PathView aliasPath) const
    {
        const Instance* current = this;
        for (const VQ::IO::PathView segment : aliasPath.ParentPath())
        {
            auto found = current->m_nestedInstances.find(InstanceAlias(segment.Native()));
            if (found == current->m_nestedInstances.end())
            {
                // One unknown instance alias ends the search; the part of the chain that did match
                // is not reported.
                return { nullptr, VQ::EntityId() };
            }
            current = found->second.get();
        }
        // The instance is returned even if it has no entity under the last alias; the id is then a
        // default one, so a non-null instance does not yet mean that the entity was found.
        return { current, current->GetEntityId(EntityAlias(aliasPath.Filename().Native())) };
    }

    VQ::EntityId Instance::GetEntityIdFromAliasPath(VQ::IO::PathView aliasPath) const
    {
        // Drops the instance, so an unknown instance and an unknown entity look the same to the
        // caller: both give a default id.
        return GetInstanceAndEntityIdFromAliasPath(aliasPath).second;
    }
} // namespace VqToolsFramework::Prefab
