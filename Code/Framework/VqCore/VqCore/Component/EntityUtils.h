#pragma once
// Helpers over entities, their components and the entity ids buried inside
// reflected objects. Everything that walks objects does so through the
// serialize context's instance enumeration; without a context given, the
// component application's is used.

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/EntityId.h>

#include <span>

namespace VQ
{
    class Entity;
    class SerializeContext;
    namespace Serialize
    {
        class ClassData;
        class ClassElement;
    } // namespace Serialize

    namespace EntityUtils
    {
        //! A serialize-only list of entities.
        class SerializableEntityContainer
        {
        public:
            VQ_TYPE_INFO(SerializableEntityContainer, "{E98CF1B5-6B72-46C5-AB87-3DB85FD1B48D}")

            VQStd::vector<Entity*> m_entities;
        };

        //! (id, whether it is the id that defines an entity, its class element or null).
        using EntityIdVisitor = VQStd::function<void(const EntityId&, bool, const Serialize::ClassElement*)>;
        //! (class data, type id); false stops the current type's enumeration.
        using EnumerateBaseRecursiveVisitor = VQStd::function<bool(const Serialize::ClassData*, const Uuid&)>;
        using ComponentMap = VQStd::unordered_map<VQStd::string, Component*>;

        //! Erases the later copies of the service at `position`, warning once per
        //! copy (window "Entity"); true when anything was erased.
        bool RemoveDuplicateServicesOfAndAfterIterator(ComponentDescriptor::DependencyArrayType::iterator position,
            ComponentDescriptor::DependencyArrayType& services, const Entity* entity);

        //! The first component of the type or derived from it, in list order.
        Component* FindFirstDerivedComponent(const Entity* entity, const Uuid& typeId);
        Component* FindFirstDerivedComponent(const EntityId& entityId, const Uuid& typeId);
        VQStd::vector<Component*> FindDerivedComponents(const Entity* entity, const Uuid& typeId);
        VQStd::vector<Component*> FindDerivedComponents(const EntityId& entityId, const Uuid& typeId);

        //! Keys are the serialized identifiers, or "Component_[id]"; the first component of a key wins.
        void ConvertComponentVectorToMap(std::span<Component* const> components, ComponentMap& componentMap);

        SerializeContext* GetApplicationSerializeContext();

        //! The parent the entity's transform names; the invalid id without one.
        EntityId GetTransformParentId(const EntityId& entityId);
        //! Calls `visit` with `first` and then with each parent above it that `parentOf` names, until
        //! the invalid id or until `visit` returns false. Parent links come from stored data and may
        //! loop: the walk ends at the first id it meets a second time and returns false then, true
        //! otherwise. The invalid `first` visits nothing.
        bool VisitParentChain(EntityId first, const VQStd::function<EntityId(const EntityId&)>& parentOf,
            const VQStd::function<bool(const EntityId&)>& visit);

        //! A deep copy of the component as its own most derived type, owned by the
        //! caller; null when the context cannot make one.
        Component* CloneComponent(const Component& component, SerializeContext& serializeContext);

        void EnumerateEntityIds(const void* classPtr, const Uuid& classUuid, const EntityIdVisitor& visitor, SerializeContext* context = nullptr);
        //! Visits the reflected bases at every depth; always false (the visitor carries the answers).
        bool EnumerateBaseRecursive(SerializeContext* context, const EnumerateBaseRecursiveVisitor& visitor, const Uuid& typeToExamine);
        bool CheckIfClassIsDeprecated(SerializeContext* context, const Uuid& typeToExamine);
        bool CheckDeclaresSerializeBaseClass(SerializeContext* context, const Uuid& typeToFind, const Uuid& typeToExamine);

        void Reflect(ReflectContext* context);
    } // namespace EntityUtils

    //! The deprecated component types met while loading. Filed in a load's
    //! JSON metadata under its type id, where the serializers that drop such
    //! components find it.
    class DeprecatedComponentMetadata
    {
    public:
        VQ_TYPE_INFO(DeprecatedComponentMetadata, "{B0A5E0C4-35D9-4E06-8F2B-6A1C7D94E3B1}")

        using TrackingCallback = VQStd::function<bool()>;

        void SetEnableDeprecationTrackingCallback(TrackingCallback callback) { m_trackingCallback = std::move(callback); }
        void AddComponent(const Uuid& componentType);
        //! The descriptors' names; types without a descriptor are left out.
        VQStd::vector<VQStd::string> GetComponentNames() const;

    private:
        VQStd::unordered_set<Uuid> m_componentTypes;
        TrackingCallback m_trackingCallback;
    };

    namespace IdUtils
    {
        template<class IdType>
        struct Remapper;

        //! Rewrites the entity ids inside an object through a mapper.
        template<>
        struct Remapper<EntityId>
        {
            using IdGenerator = VQStd::function<EntityId()>;
            //! (current id, replace flag, generator or empty) -> the id to store.
            using IdMapper = VQStd::function<EntityId(const EntityId&, bool, const IdGenerator&)>;

            //! With replace set, only ids whose field carries an id generator (those that
            //! define entities) go through the mapper; otherwise only the others. Returns the
            //! number of ids that changed.
            static unsigned int RemapIds(
                void* classPtr, const Uuid& classUuid, const IdMapper& mapper, SerializeContext* context, bool replaceId);

            //! Gives every entity inside the object a fresh id, or the one the map already holds for it, records
            //! old id to new id in the map, then points every reference to a mapped id at its new id. The
            //! application's serialize context serves when none is given; without any, an error is reported and
            //! nothing changes.
            static void GenerateNewIdsAndFixRefs(
                void* classPtr, const Uuid& classUuid, VQStd::unordered_map<EntityId, EntityId>& newIdMap, SerializeContext* context = nullptr);
            //! A clone of the object (owned by the caller) on which `GenerateNewIdsAndFixRefs` has run; null after
            //! the same error when there is no serialize context, or when the clone fails.
            static void* CloneObjectAndGenerateNewIdsAndFixRefs(const void* classPtr, const Uuid& classUuid,
                VQStd::unordered_map<EntityId, EntityId>& newIdMap, SerializeContext* context = nullptr);

            template<class T>
            static void GenerateNewIdsAndFixRefs(T* object, VQStd::unordered_map<EntityId, EntityId>& newIdMap, SerializeContext* context = nullptr)
            {
                GenerateNewIdsAndFixRefs(object, VqTypeInfo<T>::Uuid(), newIdMap, context);
            }
            template<class T>
            static T* CloneObjectAndGenerateNewIdsAndFixRefs(
                const T* object, VQStd::unordered_map<EntityId, EntityId>& newIdMap, SerializeContext* context = nullptr)
            {
                return static_cast<T*>(CloneObjectAndGenerateNewIdsAndFixRefs(object, VqTypeInfo<T>::Uuid(), newIdMap, context));
            }
        };
    } // namespace IdUtils
} // namespace VQ
