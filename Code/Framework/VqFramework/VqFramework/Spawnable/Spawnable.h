#pragma once
// The asset that spawning works from: a flat list of ready-made entities that
// the spawner clones, a metadata table, and entity aliases. An alias redirects
// one entity of this spawnable (the source, by index) to an entity of another
// spawnable (the target, by index): the source is kept, suppressed, replaced,
// supplemented or merged with the target.
//
// The alias list is reached only through a visitor that holds a lock on the
// spawnable, because alias lists are rewritten on the loading thread while the
// spawning code reads them. The lock never blocks: a writer takes it only when
// it is free, readers share it while no writer holds it, and a failed attempt
// returns an invalid visitor; callers decide whether to retry. The entities and
// the metadata are not covered by the lock: they are written only before the
// spawnable is handed out.
//
// A write visitor re-sorts and optimises the list when it is released after a
// change, so that all aliases of one source entity are adjacent, ordered Keep <
// Disable < Replace < Additional < Merge, with at most one of Keep, Disable and
// Replace each, and a Keep only where an Additional or Merge follows it.

#include <VqFramework/Spawnable/SpawnableMetaData.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <functional>
#include <memory>

namespace VqFramework
{
    class Spawnable final : public VQ::Data::AssetData
    {
    public:
        VQ_RTTI(VqFramework::Spawnable, "{855E3021-D305-4845-B284-20C3F7FDF16B}", VQ::Data::AssetData);

        static constexpr const char* FileExtension = "spawnable";

        enum class EntityAliasType : VQ::u8
        {
            Keep = 0, //!< the source entity itself is spawned
            Disable = 1, //!< nothing is spawned for it
            Replace = 2, //!< the target entity is spawned in its place
            Additional = 3, //!< the target entity is spawned as well
            Merge = 4, //!< the target entity's components join the spawned one
        };

        struct EntityAlias
        {
            VQ_TYPE_INFO(VqFramework::Spawnable::EntityAlias, "{C8D0C5BC-1F0B-4572-98C1-73B2CA8C9356}");

            //! Source index first, then the alias type.
            bool HasLowerIndex(const EntityAlias& other) const;

            VQ::Data::Asset<Spawnable> m_spawnable;
            VQ::Crc32 m_tag;
            VQ::u32 m_sourceIndex = 0;
            VQ::u32 m_targetIndex = 0;
            EntityAliasType m_aliasType = EntityAliasType::Keep;
            //! The target spawnable must be loaded before the alias is used.
            bool m_queueLoad = false;
        };

        using EntityList = VQStd::vector<std::unique_ptr<VQ::Entity>>;
        using EntityAliasList = VQStd::vector<EntityAlias>;

        //! Write access to the alias list for as long as it lives.
        class EntityAliasVisitor
        {
        public:
            using ListSpawnablesRequiringLoadCallback = std::function<void(VQ::Data::Asset<Spawnable>& spawnable)>;
            //! Only the type and the queue-load flag may be changed; the reference is a copy.
            using UpdateCallback = std::function<void(EntityAliasType& aliasType, bool& queueLoad,
                const VQ::Data::Asset<Spawnable> spawnable, VQ::Crc32 tag, VQ::u32 sourceIndex, VQ::u32 targetIndex)>;

            EntityAliasVisitor(Spawnable& owner, EntityAliasList* entityAliasList);
            EntityAliasVisitor(EntityAliasVisitor&& rhs) noexcept;
            EntityAliasVisitor& operator=(EntityAliasVisitor&& rhs) noexcept;
            EntityAliasVisitor(const EntityAliasVisitor&) = delete;
            EntityAliasVisitor& operator=(const EntityAliasVisitor&) = delete;
            //! Optimises the list, then releases the write lock.
            ~EntityAliasVisitor();

            bool IsValid() const { return m_entityAliasList != nullptr; }
            //! The list itself; null for an invalid visitor.
            const EntityAliasList* GetEntityAliasList() const { return m_entityAliasList; }

            //! Bad indices are reported but the alias is appended all the same. The
            //! target index is checked only against a target that is ready.
            void AddAlias(VQ::Data::Asset<Spawnable> targetSpawnable, VQ::Crc32 tag, VQ::u32 sourceIndex, VQ::u32 targetIndex,
                EntityAliasType aliasType, bool queueLoad);
            //! The targets of queue-load Replace, Additional and Merge aliases that are
            //! neither loading, queued, ready nor failed, once per alias.
            void ListSpawnablesRequiringLoad(const ListSpawnablesRequiringLoadCallback& callback);
            void UpdateAliases(const UpdateCallback& callback);
            void UpdateAliases(VQ::Crc32 tag, const UpdateCallback& callback);
            void UpdateAliasType(VQ::u32 index, EntityAliasType newType);
            //! Sorts and prunes the list when it was changed.
            void Optimize();

        private:
            bool ReportInvalid() const;
            void Release();
            //! Calls the callback for the aliases with the tag (all when null); true when it was called at all.
            bool UpdateEach(const VQ::Crc32* tag, const UpdateCallback& callback);

            Spawnable* m_owner;
            EntityAliasList* m_entityAliasList;
            bool m_dirty = false;
        };

        //! Read access to the alias list for as long as it lives.
        class EntityAliasConstVisitor
        {
        public:
            using ListTargetSpawanblesCallback = std::function<void(const VQ::Data::Asset<Spawnable>& targetSpawnable)>;

            EntityAliasConstVisitor(const Spawnable& owner, const EntityAliasList* entityAliasList);
            EntityAliasConstVisitor(EntityAliasConstVisitor&& rhs) noexcept;
            EntityAliasConstVisitor& operator=(EntityAliasConstVisitor&& rhs) noexcept;
            EntityAliasConstVisitor(const EntityAliasConstVisitor&) = delete;
            EntityAliasConstVisitor& operator=(const EntityAliasConstVisitor&) = delete;
            ~EntityAliasConstVisitor();

            bool IsValid() const { return m_entityAliasList != nullptr; }
            bool HasAliases() const;
            //! False while a queue-load Replace, Additional or Merge target has no data or
            //! is neither ready nor failed; a failed target counts as done.
            bool AreAllSpawnablesReady() const;

            EntityAliasList::const_iterator begin() const;
            EntityAliasList::const_iterator end() const;
            EntityAliasList::const_iterator cbegin() const { return begin(); }
            EntityAliasList::const_iterator cend() const { return end(); }

            //! Each distinct target asset id once, on its first alias; null guids are skipped.
            void ListTargetSpawnables(const ListTargetSpawanblesCallback& callback) const;
            void ListTargetSpawnables(VQ::Crc32 tag, const ListTargetSpawanblesCallback& callback) const;

        private:
            bool ReportInvalid() const;
            void Release();

            const Spawnable* m_owner;
            const EntityAliasList* m_entityAliasList;
        };

        Spawnable() = default;
        Spawnable(const VQ::Data::AssetId& id, VQ::Data::AssetStatus status);
        ~Spawnable() override;

        static void Reflect(VQ::ReflectContext* context);

        const SpawnableMetaData& GetMetaData() const { return m_metaData; }
        SpawnableMetaData& GetMetaData() { return m_metaData; }
        const EntityList& GetEntities() const { return m_entities; }
        EntityList& GetEntities() { return m_entities; }
        bool IsEmpty() const { return m_entities.empty(); }

        EntityAliasVisitor TryGetAliases();
        EntityAliasConstVisitor TryGetAliases() const { return TryGetAliasesConst(); }
        EntityAliasConstVisitor TryGetAliasesConst() const;

        //! 0 when free, 1 while a writer holds the aliases, -n while n readers do.
        VQ::s32 GetShareState() const { return m_shareState.load(); }

    private:
        //! Queue-load Replace, Additional and Merge aliases wait for their target.
        static bool RequiresLoadedTarget(const EntityAlias& alias);

        SpawnableMetaData m_metaData;
        EntityAliasList m_entityAliases;
        EntityList m_entities;
        mutable std::atomic<VQ::s32> m_shareState{ 0 };
    };

    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Spawnable::EntityAliasType>)
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{1F1D9F0B-5B2E-4C35-8E9D-6A3B7C2D4E51}");
        return s_id;
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Spawnable::EntityAliasType>)
    {
        return VQ::TypeNameString("VqFramework::Spawnable::EntityAliasType");
    }
} // namespace VqFramework
