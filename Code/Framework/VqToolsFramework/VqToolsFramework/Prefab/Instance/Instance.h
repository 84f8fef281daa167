#pragma once
// A live, editable copy of a template: it owns a container entity, the
// prefab's entities keyed by entity alias and its nested instances keyed by
// instance alias, and knows the template and link it came from and its
// parent. While it holds its entities exclusively, each registered entity id
// leads back to it through the instance-entity mapper; it joins its
// template's live set in the template-instance mapper through SetTemplateId.
// Used on the prefab system's thread; no copy or move.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;
    class TemplateInstanceMapperInterface;
    class JsonInstanceSerializer;

    //! Whether the instance's entity ids are its own (registered with the
    //! instance-entity mapper) or may be held by other instances too.
    enum class EntityIdInstanceRelationship : std::uint8_t
    {
        Exclusive = 0,
        Shared = 1,
    };

    class Instance
    {
        friend class JsonInstanceSerializer;

    public:
        VQ_CLASS_ALLOCATOR(Instance, VQ::SystemAllocator);
        VQ_RTTI(Instance, "{D4219332-A648-4285-9CA6-B7F095987CD3}");

        using AliasToEntityMap = VQStd::unordered_map<EntityAlias, std::unique_ptr<VQ::Entity>>;
        using AliasToInstanceMap = VQStd::unordered_map<InstanceAlias, std::unique_ptr<Instance>>;
        using EntityCallback = std::function<void(std::unique_ptr<VQ::Entity>)>;
        using EntityFilter = std::function<bool(const std::unique_ptr<VQ::Entity>&)>;

        static constexpr const char* ContainerEntityAlias = "ContainerEntity";
        static inline bool s_DomCachingEnabledDefault = false;

        Instance();
        explicit Instance(std::unique_ptr<VQ::Entity> containerEntity);
        Instance(std::unique_ptr<VQ::Entity> containerEntity, InstanceOptionalReference parent);
        explicit Instance(InstanceOptionalReference parent);
        Instance(InstanceOptionalReference parent, InstanceAlias alias);
        Instance(InstanceOptionalReference parent, InstanceAlias alias, EntityIdInstanceRelationship relationship);
        explicit Instance(InstanceAlias alias);
        explicit Instance(EntityIdInstanceRelationship relationship);
        Instance(InstanceAlias alias, EntityIdInstanceRelationship relationship);
        Instance(std::unique_ptr<VQ::Entity> containerEntity, InstanceOptionalReference parent, InstanceAlias alias,
            EntityIdInstanceRelationship relationship);
        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;
        virtual ~Instance();

        //! The class data of the members the prefab serializer writes, and its registration.
        static void Reflect(VQ::ReflectContext* context);

        EntityIdInstanceRelationship GetEntityIdInstanceRelationship() const { return m_relationship; }
        TemplateId GetTemplateId() const { return m_templateId; }
        //! Moves the instance into the live set of the new template.
        void SetTemplateId(TemplateId templateId);
        LinkId GetLinkId() const { return m_linkId; }
        void SetLinkId(LinkId linkId) { m_linkId = linkId; }
        const VQ::IO::Path& GetTemplateSourcePath() const { return m_templateSourcePath; }
        void SetTemplateSourcePath(VQ::IO::Path sourcePath) { m_templateSourcePath = std::move(sourcePath); }
        const InstanceAlias& GetInstanceAlias() const { return m_alias; }

        //! "Instance_[<fresh entity id>]" and "Entity_[<fresh entity id>]".
        static InstanceAlias GenerateInstanceAlias();
        static EntityAlias GenerateEntityAlias();

        bool HasContainerEntity() const { return m_containerEntity != nullptr; }
        VQ::EntityId GetContainerEntityId() const;
        std::optional<std::reference_wrapper<VQ::Entity>> GetContainerEntity();
        std::optional<std::reference_wrapper<const VQ::Entity>> GetContainerEntity() const;
        //! Takes ownership; the new entity is registered under the alias of the one it replaces.
        void SetContainerEntity(VQ::Entity& containerEntity);
        void SetContainerEntityName(VQStd::string name);
        std::unique_ptr<VQ::Entity> DetachContainerEntity();
        bool DestroyContainerEntity();
        void ActivateContainerEntity();

        //! Refused (asserting) when another instance holds the id already.
        bool RegisterEntity(const VQ::EntityId& entityId, const EntityAlias& alias);
        //! Whether the alias names an entity of this instance or its container already.
        bool IsAliasTaken(const EntityAlias& alias) const;
        //! Whether the id is already one of this instance's, under any alias. The mapper only catches that for an
        //! exclusive instance; a shared one would otherwise own the same entity twice.
        bool IsEntityIdTaken(const VQ::EntityId& entityId) const;
        bool AddEntity(VQ::Entity& entity);
        bool AddEntity(std::unique_ptr<VQ::Entity>&& entity);
        bool AddEntity(VQ::Entity& entity, EntityAlias alias);
        bool AddEntity(std::unique_ptr<VQ::Entity>&& entity, EntityAlias alias);
        //! Null, leaving the entity in place, when the id cannot be unregistered.
        std::unique_ptr<VQ::Entity> DetachEntity(const VQ::EntityId& entityId);
        bool DestroyEntity(const VQ::EntityId& entityId);
        //! Swaps ids with the entity under the alias and returns that entity.
        std::unique_ptr<VQ::Entity> ReplaceEntity(std::unique_ptr<VQ::Entity>&& entity, VQStd::string_view alias);
        void DetachEntities(const EntityCallback& callback);
        void DetachAllEntitiesInHierarchy(const EntityCallback& callback);
        void RemoveEntities(const EntityFilter& filter);
        void RemoveEntitiesInHierarchy(const EntityFilter& filter);
        void ClearEntities();

        //! A null instance is asserted, stores nothing and gives back this instance.
        Instance& AddInstance(std::unique_ptr<Instance> instance);
        std::unique_ptr<Instance> DetachNestedInstance(const InstanceAlias& alias);
        void DetachNestedInstances(const std::function<void(std::unique_ptr<Instance>)>& callback);
        InstanceOptionalReference GetParentInstance();
        InstanceOptionalConstReference GetParentInstance() const;
        bool HasParentInstance() const { return m_parent != nullptr; }
        bool IsParentInstance(const Instance& instance) const { return m_parent == &instance; }

        //! Empties the instance while keeping its identity (alias, link, template,
        //! path, parent, relationship).
        void Reset(bool createNewContainerEntity = true);

        void EnableDomCaching(bool enable) { m_isDomCachingEnabled = enable; }
        void SetCachedInstanceDom(PrefabDomValueConstReference instanceDom);
        PrefabDomReference GetCachedInstanceDom();
        PrefabDomConstReference GetCachedInstanceDom() const;

        const AliasToEntityMap& GetEntities() const { return m_entities; }
        const AliasToInstanceMap& GetNestedInstancesMap() const { return m_nestedInstances; }

        // Walks. Callbacks answer false to stop; they must not add or remove
        // entities or nested instances of the instance being visited.
        void GetEntities(const std::function<bool(std::unique_ptr<VQ::Entity>&)>& callback);
        void GetConstEntities(const std::function<bool(const VQ::Entity&)>& callback) const;
        //! Container entity, entities, then nested instances depth first; false
        //! when a callback ended the walk.
        bool GetAllEntitiesInHierarchy(const std::function<bool(std::unique_ptr<VQ::Entity>&)>& callback);
        bool GetAllEntitiesInHierarchyConst(const std::function<bool(const VQ::Entity&)>& callback) const;
        //! Every registered id, the container entity's included.
        void GetEntityIds(const std::function<bool(VQ::EntityId)>& callback) const;
        void GetEntityIdToAlias(const std::function<bool(VQ::EntityId, VQStd::string_view)>& callback) const;
        //! A false ends only the list of the instance being visited.
        void GetAllEntityIdsInHierarchy(const std::function<bool(VQ::EntityId)>& callback) const;
        void GetNestedInstances(const std::function<void(std::unique_ptr<Instance>&)>& callback);

        VQStd::vector<EntityAlias> GetEntityAliases();
        std::size_t GetEntityAliasCount() const { return m_entities.size(); }
        VQStd::vector<InstanceAlias> GetNestedInstanceAliases(TemplateId templateId) const;

        std::optional<std::reference_wrapper<VQ::Entity>> GetEntity(const EntityAlias& alias);
        std::optional<std::reference_wrapper<const VQ::Entity>> GetEntity(const EntityAlias& alias) const;
        //! The invalid entity id when the alias is not registered.
        VQ::EntityId GetEntityId(const EntityAlias& alias) const;
        std::optional<std::reference_wrapper<EntityAlias>> GetEntityAlias(const VQ::EntityId& id);
        VQStd::string_view GetEntityAlias(const VQ::EntityId& id) const;
        InstanceOptionalReference FindNestedInstance(const InstanceAlias& alias);
        InstanceOptionalConstReference FindNestedInstance(const InstanceAlias& alias) const;
        //! The instance of this hierarchy that registered the id (depth first),
        //! with its alias there; null and empty when none did.
        std::pair<Instance*, VQStd::string_view> FindInstanceAndAlias(VQ::EntityId id);
        std::pair<const Instance*, VQStd::string_view> FindInstanceAndAlias(VQ::EntityId id) const;

        //! The aliases from the root of the hierarchy down to this instance.
        VQ::IO::Path GetAbsoluteInstanceAliasPath() const;
        //! Nested aliases below this instance, then the entity alias; empty when
        //! the id is not in this hierarchy.
        VQ::IO::Path GetAliasPathRelativeToInstance(const VQ::EntityId& entityId) const;
        //! Null and the invalid id when a segment before the last names no
        //! nested instance; the last segment is the entity alias.
        std::pair<Instance*, VQ::EntityId> GetInstanceAndEntityIdFromAliasPath(VQ::IO::PathView aliasPath);
        std::pair<const Instance*, VQ::EntityId> GetInstanceAndEntityIdFromAliasPath(VQ::IO::PathView aliasPath) const;
        VQ::EntityId GetEntityIdFromAliasPath(VQ::IO::PathView aliasPath) const;

    private:
        bool GetEntities_Impl(const std::function<bool(std::unique_ptr<VQ::Entity>&)>& callback);
        bool GetConstEntities_Impl(const std::function<bool(const VQ::Entity&)>& callback) const;
        bool UnregisterEntity(VQ::EntityId entityId);
        bool IsExclusive() const { return m_relationship == EntityIdInstanceRelationship::Exclusive; }

        AliasToEntityMap m_entities;
        AliasToInstanceMap m_nestedInstances;
        std::unique_ptr<VQ::Entity> m_containerEntity;
        LinkId m_linkId = InvalidLinkId;
        VQStd::unordered_map<EntityAlias, VQ::EntityId> m_templateToInstanceEntityIdMap;
        VQStd::unordered_map<VQ::EntityId, EntityAlias> m_instanceToTemplateEntityIdMap;
        InstanceAlias m_alias;
        VQ::IO::Path m_templateSourcePath{ '/' };
        PrefabDom m_cachedInstanceDom;
        TemplateId m_templateId = InvalidTemplateId;
        Instance* m_parent = nullptr;
        InstanceEntityMapperInterface* m_instanceEntityMapper = nullptr;
        TemplateInstanceMapperInterface* m_templateInstanceMapper = nullptr;
        EntityIdInstanceRelationship m_relationship = EntityIdInstanceRelationship::Exclusive;
        bool m_isDomCachingEnabled = false;
    };
} // namespace VqToolsFramework::Prefab
