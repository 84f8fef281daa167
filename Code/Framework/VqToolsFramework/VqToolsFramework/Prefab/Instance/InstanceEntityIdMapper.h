#pragma once
// Maps entity ids to alias strings while a prefab document is written and
// derives ids from alias paths while one is read, so prefab files hold no ids
// and the hashed approach gives every load of a file the same ids. One mapper
// lives for one store or load.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Component/JsonEntitySerializer.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Utils/TypeHash.h>

namespace VqToolsFramework::Prefab
{
    class Instance;

    class InstanceEntityIdMapper : public VQ::JsonEntityIdSerializer::JsonEntityIdMapper
    {
    public:
        VQ_RTTI(InstanceEntityIdMapper, "{A9C4E29B-2B1F-4D05-8C3A-56C5D9F7A101}", VQ::JsonEntityIdSerializer::JsonEntityIdMapper);

        enum class EntityIdGenerationApproach
        {
            //! The alias path hashed with the fixed seed: ids are the same on every load.
            Hashed = 0,
            //! The same hash with a seed drawn once per mapper: every load makes fresh ids.
            Random = 1,
        };

        static constexpr VQ::HashValue64 HashedSeed = 5915587277ull;

        void SetStoringInstance(const Instance& storingInstance);
        void SetLoadingInstance(Instance& loadingInstance) { m_loadingInstance = &loadingInstance; }
        Instance* GetLoadingInstance() const { return m_loadingInstance; }

        VQ::JsonSerializationResult::Result MapJsonToId(
            VQ::EntityId& outputValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context) override;
        VQ::JsonSerializationResult::Result MapIdToJson(
            rapidjson::Value& outputValue, const VQ::EntityId& inputValue, VQ::JsonSerializerContext& context) override;

        //! The referenced entity's alias path relative to the storing instance;
        //! empty when no instance owns the id.
        EntityAlias ResolveReferenceId(const VQ::EntityId& entityId);

        void SetEntityIdGenerationApproach(EntityIdGenerationApproach approach);

        static VQ::EntityId GenerateEntityIdForAliasPath(VQStd::string_view aliasPath, VQ::HashValue64 seed = HashedSeed);

        //! When set, a reference to an entity no instance owns is written empty without a warning.
        bool m_acceptUnregisteredEntity = false;

    private:
        VQ::IO::Path m_storingInstanceAliasPath{ '/' };
        const Instance* m_storingInstance = nullptr;
        Instance* m_loadingInstance = nullptr;
        VQ::HashValue64 m_seed = HashedSeed;
        EntityIdGenerationApproach m_approach = EntityIdGenerationApproach::Hashed;
    };
} // namespace VqToolsFramework::Prefab
