/*
 * Translates entity ids to and from the text stored in prefab JSON, relative to the instance being
 * loaded or stored. On load the text is appended to the instance's alias path and the normalized
 * result is hashed with the current seed into an id; on store an id is turned back into an alias
 * or a relative path. The matching instance has to be set before either call. The seed has to stay
 * the same through a load, because an entity and the references to it meet only by hashing the
 * same path with the same seed.
 */
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Spawnable/EntityIdPathMapperInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Sfmt.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

#include <algorithm>

namespace VqToolsFramework::Prefab
{
    using namespace VQ::JsonSerializationResult;

    // The path is taken once, as the instance stands now, and references are later made relative
    // to it, so call this again if the instance moves in the hierarchy. Only the address of the
    // instance is kept, so it must outlive the stores that use it.
    void InstanceEntityIdMapper::SetStoringInstance(const Instance& storingInstance)
    {
        m_storingInstance = &storingInstance;
        m_storingInstanceAliasPath = storingInstance.GetAbsoluteInstanceAliasPath();
    }

    namespace
    {
        //! Whether a path segment of the alias is "." or "..", which normalizing would resolve into another place.
        bool HasDotSegment(VQStd::string_view alias)
        {
            std::size_t start = 0;
            // The bound is inclusive so that the empty segment after a trailing slash is visited
            // too, and an empty alias ends after one round. For "a/../b" the segments are "a" and
            // then "..", where the search stops; "..a" is not a dot segment.
            while (start <= alias.size())
            {
                const std::size_t end = std::min(alias.find('/', start), alias.size());
                const VQStd::string_view segment = alias.substr(start, end - start);
                if (segment == "." || segment == "..")
                {
                    return true;
                }
                start = end + 1;
            }
            return false;
        }
    } // namespace

    // Depends on nothing but the path and the seed, so any caller that hashes the same path under
    // the same seed arrives at the same id without a lookup.
    VQ::EntityId InstanceEntityIdMapper::GenerateEntityIdForAliasPath(VQStd::string_view aliasPath, VQ::HashValue64 seed)
    {
        return VQ::EntityId(static_cast<VQ::u64>(VQ::TypeHash64(reinterpret_cast<const VQ::u8*>(aliasPath.data()), aliasPath.size(), seed)));
    }

    Result InstanceEntityIdMapper::MapJsonToId(VQ::EntityId& outputValue, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        if (!m_loadingInstance)
        {
            static constexpr const char* message = "Attempted to map an EntityId in Prefab Instance without setting the Loading Prefab Instance";
            VQ_Assert(false, "%s", message);
            return context.Report(Tasks::WriteValue, Outcomes::Skipped, message);
        }

        // An empty string or a value of another type keeps this invalid id and still reports
        // success, which matches the empty string MapIdToJson writes for an invalid id.
        VQ::EntityId entityId(VQ::InvalidEntityId);
        if (inputValue.IsString() && inputValue.GetStringLength() > 0)
        {
            const VQStd::string_view alias(inputValue.GetString(), inputValue.GetStringLength());
            // Only references may climb: an entity's own id resolved through "." or ".." would be the id of
            // another entity, which then lost it.
            if (!m_isEntityReference && HasDotSegment(alias))
            {
                outputValue = VQ::EntityId(VQ::InvalidEntityId);
                return context.Report(Tasks::ReadField, Outcomes::Skipped,
                    "The entity id names a place outside its own instance. Using default invalid id");
            }
            VQ::IO::Path absolutePath = m_loadingInstance->GetAbsoluteInstanceAliasPath();
            absolutePath /= alias;
            // Normalizing makes different spellings of one place hash alike. With the loading
            // instance at Root/Nested, the reference "../Door" becomes Root/Door, the path Root
            // itself hashes for its entity "Door". The reference thus gets the matching id even
            // before that entity is loaded.
            const VQ::IO::Path normalized = absolutePath.NormalizedCopy();
            entityId = GenerateEntityIdForAliasPath(normalized.Native(), m_seed);

            // Shared ids are not in the instance-entity mapper; the path is how they are traced back.
            if (m_loadingInstance->GetEntityIdInstanceRelationship() == EntityIdInstanceRelationship::Shared)
            {
                auto* pathMapper = VQ::Interface<PrefabConversionUtils::EntityIdPathMapperInterface>::Get();
                VQ_Assert(pathMapper, "EntityIdPathMapperInterface interface not found.");
                if (pathMapper)
                {
                    pathMapper->SetHashedPathUsedForEntityIdGeneration(entityId, normalized);
                }
            }

            // References are computed but not registered here, since the entity they name is
            // registered when its own id is loaded.
            if (!m_isEntityReference && !m_loadingInstance->RegisterEntity(entityId, EntityAlias(alias)))
            {
                outputValue = VQ::EntityId(VQ::InvalidEntityId);
                return context.Report(Tasks::ReadField, Outcomes::Skipped,
                    "Unable to register entity Id with prefab instance during load. Using default invalid id");
            }
        }
        outputValue = entityId;
        return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully mapped Entity Id For Prefab Instance load");
    }

    Result InstanceEntityIdMapper::MapIdToJson(rapidjson::Value& outputValue, const VQ::EntityId& inputValue, VQ::JsonSerializerContext& context)
    {
        if (!m_storingInstance)
        {
            return context.Report(Tasks::WriteValue, Outcomes::Skipped,
                "Attempted to map an EntityId in Prefab Instance without setting the Storing Prefab Instance");
        }

        VQStd::string text;
        if (inputValue.IsValid())
        {
            if (m_isEntityReference)
            {
                text = ResolveReferenceId(inputValue);
            }
            else
            {
                const VQStd::string_view alias = m_storingInstance->GetEntityAlias(inputValue);
                if (!alias.empty())
                {
                    text = alias;
                }
                else
                {
                    // This skip is reported on its own; the method then goes on and writes the
                    // empty string.
                    context.Report(Tasks::WriteValue, Outcomes::Skipped,
                        "Entity with Id [" + inputValue.ToString() +
                            "] could not be found within its owning instance. Defaulting to invalid Id for Store.");
                }
            }
        }
        // Passing the allocator makes SetString copy the characters, which is needed because text
        // is gone on return.
        outputValue.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), context.GetJsonAllocator());
        return context.Report(Tasks::WriteValue, Outcomes::Success, "Successfully mapped Entity Id For Prefab Instance store");
    }

    EntityAlias InstanceEntityIdMapper::ResolveReferenceId(const VQ::EntityId& entityId)
    {
        if (!m_storingInstance)
        {
            return {};
        }
        VQ::IO::Path absolutePath;
        if (m_storingInstance->GetEntityIdInstanceRelationship() == EntityIdInstanceRelationship::Shared)
        {
            auto* pathMapper = VQ::Interface<PrefabConversionUtils::EntityIdPathMapperInterface>::Get();
            VQ_Assert(pathMapper, "EntityIdPathMapperInterface interface not found.");
            if (pathMapper)
            {
                absolutePath = pathMapper->GetHashedPathUsedForEntityIdGeneration(entityId);
            }
        }
        else
        {
            auto* entityMapper = VQ::Interface<InstanceEntityMapperInterface>::Get();
            InstanceOptionalReference owner = entityMapper ? entityMapper->FindOwningInstance(entityId) : std::nullopt;
            if (!owner)
            {
                // The second argument is the condition that keeps the warning quiet; the empty
                // alias is returned either way.
                VQ_Warning("Prefabs", m_acceptUnregisteredEntity,
                    "Prefab - EntityIdMapper: Entity with Id [%s] has no registered owning instance", entityId.ToString().c_str());
                return {};
            }
            const Instance& owningInstance = owner->get();
            absolutePath = owningInstance.GetAbsoluteInstanceAliasPath();
            absolutePath /= owningInstance.GetEntityAlias(entityId);
        }
        // The reverse of the normalizing in MapJsonToId. Storing from Root/A, an entity at
        // Root/B/Door gives "../B/Door"; storing from Root, it gives "B/Door".
        return EntityAlias(absolutePath.LexicallyRelative(m_storingInstanceAliasPath).Native());
    }

    // Choose the approach before a load begins. A new seed midway would hash later references
    // differently from the entities they name, so they would no longer match; a repeated call with
    // Random draws a new seed too.
    void InstanceEntityIdMapper::SetEntityIdGenerationApproach(EntityIdGenerationApproach approach)
    {
        m_approach = approach;
        switch (approach)
        {
        case EntityIdGenerationApproach::Random:
            // A drawn seed equal to the fixed one would give the hashed ids back.
            m_seed = static_cast<VQ::HashValue64>(VQ::Sfmt::GetInstance().Rand64());
            if (m_seed == HashedSeed)
            {
                m_seed = HashedSeed + 1;
            }
            break;
        // With the fixed seed, an entity loaded at the same alias path gets the same id each time.
        case EntityIdGenerationApproach::Hashed:
            m_seed = HashedSeed;
            break;
        default:
            VQ_Assert(false, "Unsupported option in EntityIdGenerationApproach encountered. Defaulting to Hashed");
            m_seed = HashedSeed;
            break;
        }
    }
} // namespace VqToolsFramework::Prefab
