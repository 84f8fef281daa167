/*
 * Writes a prefab instance to JSON and reads it back, recursing through the JSON system for nested
 * instances. The id mapper, the scrubber and the DOM and link id markers are picked up from the
 * context's metadata, and each may be absent. A load either rebuilds the instance from the whole
 * document or, when a cached DOM is at hand, diffs the input against it and reloads just the
 * members that changed. In both cases nested instances come first, then the mapper is pointed at
 * this instance, then the container entity and the entities follow, because ids are resolved
 * against the mapper's current instance.
 */
#include <VqToolsFramework/Prefab/Instance/InstanceSerializer.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityScrubber.h>
#include <VqToolsFramework/Prefab/PrefabDomPatchAnalysis.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Prefab
{
    using namespace VQ::JsonSerializationResult;

    namespace
    {
        using EntityPointer = std::unique_ptr<VQ::Entity>;
        using InstancePointer = std::unique_ptr<Instance>;

        // The metadata holds a pointer to the mapper, not the mapper itself, so the lookup yields
        // a pointer to a pointer. Null means the caller supplied none, and callers then carry on
        // without one.
        InstanceEntityIdMapper* FindIdMapper(const VQ::JsonBaseContext& context)
        {
            InstanceEntityIdMapper* const* mapper = context.GetMetadata().Find<InstanceEntityIdMapper*>(InstanceEntityIdMapper::RTTI_Type());
            return mapper ? *mapper : nullptr;
        }

        // Unlike the id mapper, the scrubber object itself sits in the metadata. It refers to the
        // caller's vector, so whatever is added here reaches the caller directly.
        InstanceEntityScrubber* FindScrubber(VQ::JsonBaseContext& context)
        {
            return context.GetMetadata().Find<InstanceEntityScrubber>(InstanceEntityScrubber::RTTI_Type());
        }

        // The mere presence of this metadata switches on the cached DOM path in Load; its content
        // is not read here.
        bool HasInstanceDomMetadata(const VQ::JsonBaseContext& context)
        {
            return context.GetMetadata().Find<PrefabDomUtils::InstanceDomMetadata>(PrefabDomUtils::InstanceDomMetadata::RTTI_Type()) != nullptr;
        }

        // A missing member and a member that is not an object both give null, so callers treat
        // malformed sections as absent ones.
        const rapidjson::Value* FindObjectMember(const rapidjson::Value& value, const char* name)
        {
            if (!value.IsObject())
            {
                return nullptr;
            }
            auto member = value.FindMember(name);
            return member != value.MemberEnd() && member->value.IsObject() ? &member->value : nullptr;
        }

        //! An entity whose own id could not be read (and so is not registered) is dropped.
        EntityPointer LoadEntity(const rapidjson::Value& value, VQ::JsonDeserializerContext& context, ResultCode& result)
        {
            EntityPointer entity = std::make_unique<VQ::Entity>();
            // Starting from the invalid id lets the check after the load tell whether the document
            // supplied a usable one.
            entity->SetId(VQ::EntityId(VQ::InvalidEntityId));
            // Combined before the id check, so a failed read still shows in the result although
            // the entity is dropped.
            result.Combine(VQ::BaseJsonSerializer::ContinueLoading(entity.get(), VQ::VqTypeInfo<VQ::Entity>::Uuid(), value, context));
            if (!entity->GetId().IsValid())
            {
                return nullptr;
            }
            return entity;
        }

        //! An entity of "Entities" is known by its member name, which the object keeps unique. An "Id" naming
        //! another alias would register the entity under a name that no path to the member uses, so the
        //! member name is taken instead, after a warning.
        EntityPointer LoadEntityUnderAlias(
            const rapidjson::Value& value, const EntityAlias& alias, VQ::JsonDeserializerContext& context, ResultCode& result)
        {
            if (!value.IsObject())
            {
                // Only an object has members to look into; the entity reader reports what else it is.
                return LoadEntity(value, context, result);
            }
            // A missing or non-string "Id" also goes straight to the entity reader, since there is
            // no differing name to replace.
            const auto id = value.FindMember("Id");
            if (id == value.MemberEnd() || !id->value.IsString() ||
                VQStd::string_view(id->value.GetString(), id->value.GetStringLength()) == VQStd::string_view(alias))
            {
                return LoadEntity(value, context, result);
            }
            VQ_Warning("Prefab", false, "The entity '%s' of the prefab gives '%.*s' as its id; its member name is used instead.", alias.c_str(),
                static_cast<int>(id->value.GetStringLength()), id->value.GetString());
            // The input is const and may be kept as the cached DOM, so the new id goes into a
            // private deep copy. For example, a member "Entity_1" whose "Id" is "Entity_2" is
            // loaded from a copy whose "Id" is "Entity_1".
            rapidjson::Document renamed;
            renamed.CopyFrom(value, renamed.GetAllocator());
            renamed["Id"].SetString(alias.c_str(), static_cast<rapidjson::SizeType>(alias.size()), renamed.GetAllocator());
            return LoadEntity(renamed, context, result);
        }

        // Works from the alias to the id and detaches by id; an alias that gives no valid id is
        // left alone, so callers that need the map slot free must erase it themselves.
        void DestroyEntity(Instance& instance, const EntityAlias& alias)
        {
            const VQ::EntityId id = instance.GetEntityId(alias);
            if (id.IsValid())
            {
                instance.DetachEntity(id);
            }
        }
    } // namespace

    // Fields are added to whatever object the output already is, and each one's outcome is
    // combined into a single result. Nested instances come back into this method through
    // ContinueStoring, so anything it sets on the shared mapper has to be set again after them.
    Result JsonInstanceSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
        const VQ::Uuid& valueTypeId, VQ::JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VQ::VqTypeInfo<Instance>::Uuid(), "Unable to Serialize Instance because the provided type is %s",
            valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonInstanceSerializer can't be null.");
        // Repeats the asserted conditions as a real check, so that a wrong type or a null input
        // ends in a reported error even where an assert does not stop execution.
        if (!inputValue || valueTypeId != VQ::VqTypeInfo<Instance>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for JsonInstanceSerializer can't be null or of another type.");
        }
        const Instance& instance = *static_cast<const Instance*>(inputValue);
        const Instance* defaultInstance = static_cast<const Instance*>(defaultValue);

        // Must happen before any entity is written, because entity ids are turned into alias paths
        // relative to the storing instance.
        if (InstanceEntityIdMapper* mapper = FindIdMapper(context))
        {
            mapper->SetStoringInstance(instance);
        }
        if (!outputValue.IsObject())
        {
            outputValue.SetObject();
        }
        rapidjson::Document::AllocatorType& allocator = context.GetJsonAllocator();

        ResultCode result(Tasks::WriteValue);
        {
            VQ::ScopedContextPath path(context, "m_templateSourcePath");
            // The field is stored as a plain string, so the path is copied into a local whose
            // address can be passed on. Without a default instance, null is passed for the default
            // instead of an empty string, which would count as a real value to compare with.
            const VQStd::string source = instance.m_templateSourcePath.Native();
            const VQStd::string defaultSource = defaultInstance ? defaultInstance->m_templateSourcePath.Native() : VQStd::string();
            result = ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(PrefabDomUtils::SourceName), &source,
                defaultInstance ? &defaultSource : nullptr, VQ::VqTypeInfo<VQStd::string>::Uuid(), context);
        }
        if (instance.m_containerEntity)
        {
            VQ::ScopedContextPath path(context, "m_containerEntity");
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(PrefabDomUtils::ContainerEntityName),
                instance.m_containerEntity.get(), nullptr, VQ::VqTypeInfo<VQ::Entity>::Uuid(), context));
        }
        // Entities and nested instances are owned through unique pointers, so
        // their maps are written member by member under their aliases.
        {
            VQ::ScopedContextPath path(context, "m_entities");
            rapidjson::Value entities(rapidjson::kObjectType);
            for (const auto& [alias, entity] : instance.m_entities)
            {
                if (!entity)
                {
                    continue;
                }
                VQ::ScopedContextPath memberPath(context, alias);
                rapidjson::Value entityValue;
                // Compared against a fresh entity, so values at their defaults can be left out.
                result.Combine(ContinueStoring(
                    entityValue, entity.get(), nullptr, VQ::VqTypeInfo<VQ::Entity>::Uuid(), context, ContinuationFlags::CreateDefaultToCompare));
                // The alias is copied with the document's allocator because the document may
                // outlive the instance. The fixed section names are only referenced through
                // StringRef and need no copy.
                entities.AddMember(rapidjson::Value(alias.c_str(), static_cast<rapidjson::SizeType>(alias.size()), allocator), std::move(entityValue),
                    allocator);
            }
            // An empty section is left out unless the context asks to keep defaults.
            if (!entities.ObjectEmpty() || context.ShouldKeepDefaults())
            {
                // AddMember does not look for an existing name, so without this removal an output
                // object that already had the section would end up with it twice.
                outputValue.RemoveMember(PrefabDomUtils::EntitiesName);
                outputValue.AddMember(rapidjson::StringRef(PrefabDomUtils::EntitiesName), std::move(entities), allocator);
            }
        }
        {
            VQ::ScopedContextPath path(context, "m_nestedInstances");
            rapidjson::Value instances(rapidjson::kObjectType);
            for (const auto& [alias, nested] : instance.m_nestedInstances)
            {
                if (!nested)
                {
                    continue;
                }
                VQ::ScopedContextPath memberPath(context, alias);
                rapidjson::Value instanceValue;
                // Runs Store again for the nested instance, which makes that instance the mapper's
                // storing instance until it is set back below.
                result.Combine(ContinueStoring(instanceValue, nested.get(), nullptr, VQ::VqTypeInfo<Instance>::Uuid(), context));
                instances.AddMember(rapidjson::Value(alias.c_str(), static_cast<rapidjson::SizeType>(alias.size()), allocator),
                    std::move(instanceValue), allocator);
            }
            if (!instances.ObjectEmpty() || context.ShouldKeepDefaults())
            {
                outputValue.RemoveMember(PrefabDomUtils::InstancesName);
                outputValue.AddMember(rapidjson::StringRef(PrefabDomUtils::InstancesName), std::move(instances), allocator);
            }
        }
        // A nested instance pointed the mapper at itself; later ids of this instance map from here again.
        if (InstanceEntityIdMapper* mapper = FindIdMapper(context))
        {
            mapper->SetStoringInstance(instance);
        }
        // The link id is written only when the caller put the matching metadata in the context.
        if (context.GetMetadata().Find<PrefabDomUtils::LinkIdMetadata>(PrefabDomUtils::LinkIdMetadata::RTTI_Type()))
        {
            VQ::ScopedContextPath path(context, "m_linkId");
            // Comparing against the invalid id lets the field be left out for an instance that has
            // no link.
            const LinkId defaultLinkId = InvalidLinkId;
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(PrefabDomUtils::LinkIdName), &instance.m_linkId,
                &defaultLinkId, VQ::VqTypeInfo<LinkId>::Uuid(), context));
        }

        return context.Report(result,
            result.GetProcessing() == Processing::Completed ? "Successfully stored Instance information for Prefab."
                                                            : "Failed to store Instance information for Prefab.");
    }

    // Reads the source path and link id on every call, then chooses between a full rebuild and a
    // reload of the differences. Failures in single members are gathered in the result and do not
    // stop the members after them.
    Result JsonInstanceSerializer::Load(
        void* outputValue, const VQ::Uuid& outputValueTypeId, const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VQ::VqTypeInfo<Instance>::Uuid(),
            "Unable to deserialize Prefab Instance from json because the provided type is %s.", outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonInstanceSerializer can't be null");
        // Another type's object would have an instance's members written over it.
        if (outputValueTypeId != VQ::VqTypeInfo<Instance>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a Prefab Instance into an object of another type.");
        }
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        Instance& instance = *static_cast<Instance*>(outputValue);

        ResultCode result(Tasks::ReadField);
        ResultCode sourceResult(Tasks::ReadField);
        {
            VQ::ScopedContextPath path(context, "m_templateSourcePath");
            // Starts from the current path, since the local is written back whatever the outcome
            // of the read.
            VQStd::string source = instance.m_templateSourcePath.Native();
            sourceResult = ContinueLoadingFromJsonObjectField(
                &source, VQ::VqTypeInfo<VQStd::string>::Uuid(), inputValue, rapidjson::StringRef(PrefabDomUtils::SourceName), context);
            instance.m_templateSourcePath = VQ::IO::Path(source, '/');
        }
        // Only a source that was actually read leads to a new template lookup; on any other
        // outcome the template id stays as it was. This is why the source has its own result,
        // which is combined with the rest only afterwards.
        if (sourceResult.GetOutcome() == Outcomes::Success)
        {
            auto* prefabSystem = VQ::Interface<PrefabSystemComponentInterface>::Get();
            VQ_Assert(prefabSystem, "PrefabSystemComponentInterface could not be found. It is required to load Prefab Instances");
            auto* loader = VQ::Interface<PrefabLoaderInterface>::Get();
            VQ_Assert(loader, "PrefabLoaderInterface could not be found. It is required to load Prefab Instances");
            if (loader)
            {
                // The path is made relative before the lookup below, which finds the template by
                // this very path.
                instance.m_templateSourcePath = loader->GenerateRelativePath(instance.m_templateSourcePath);
            }
            if (prefabSystem)
            {
                // The setter moves the instance to the live set of the new template.
                instance.SetTemplateId(prefabSystem->GetTemplateIdFromFilePath(instance.m_templateSourcePath));
            }
        }
        result.Combine(sourceResult);
        {
            VQ::ScopedContextPath path(context, "m_linkId");
            result.Combine(ContinueLoadingFromJsonObjectField(
                &instance.m_linkId, VQ::VqTypeInfo<LinkId>::Uuid(), inputValue, rapidjson::StringRef(PrefabDomUtils::LinkIdName), context));
        }

        InstanceEntityIdMapper* mapper = FindIdMapper(context);
        const bool useDomCache = HasInstanceDomMetadata(context);
        PrefabDomConstReference cachedDom = instance.GetCachedInstanceDom();
        // The first load with the metadata has no cached DOM yet, so it takes the full path and
        // fills the cache at its end; later loads can then take this branch.
        if (useDomCache && cachedDom && !cachedDom->get().IsNull())
        {
            PrefabDom patch;
            VQ::JsonCreatePatchSettings patchSettings;
            // The patch describes how to get from the cached DOM to the new input, so it names
            // just what differs between the two loads.
            VQ::JsonSerialization::CreatePatch(
                patch, patch.GetAllocator(), cachedDom->get(), inputValue, VQ::JsonMergeApproach::JsonPatch, patchSettings);
            if (patch.IsArray() && !patch.Empty())
            {
                Reload(inputValue, context, instance, patch, result);
            }
            else
            {
                // Nothing differs, so no entity or nested instance is rebuilt and existing
                // pointers to them stay valid.
                result.Combine(ResultCode(Tasks::CreatePatch, Outcomes::DefaultsUsed));
            }
            // Replaced only after the diff, so that the next load compares with what this one has
            // read.
            instance.SetCachedInstanceDom(inputValue);
        }
        else
        {
            ClearAndLoadInstances(inputValue, context, instance, result);
            if (mapper)
            {
                // Each nested load pointed the mapper at its own instance, so this has to come
                // after them and before the container entity and entities, whose ids belong to
                // this instance.
                mapper->SetLoadingInstance(instance);
            }
            if (instance.m_containerEntity)
            {
                // An exclusive instance goes through the detach first, as its entities are
                // registered with an owner; for any other relationship the reset below is enough.
                if (instance.m_relationship == EntityIdInstanceRelationship::Exclusive)
                {
                    instance.DetachContainerEntity();
                }
                instance.m_containerEntity.reset();
            }
            LoadContainerEntity(inputValue, context, instance, result);
            if (instance.m_containerEntity && instance.m_containerEntity->GetId().IsValid())
            {
                if (InstanceEntityScrubber* scrubber = FindScrubber(context))
                {
                    VQ::Entity* container = instance.m_containerEntity.get();
                    // The span covers one local pointer, which is fine because the scrubber copies
                    // the pointer into its vector before returning.
                    scrubber->AddEntitiesToScrub(std::span<VQ::Entity* const>(&container, 1));
                }
            }
            ClearAndLoadEntities(inputValue, context, instance, result);
            if (useDomCache)
            {
                instance.SetCachedInstanceDom(inputValue);
            }
        }

        return context.Report(result,
            result.GetProcessing() == Processing::Completed ? "Successfully loaded instance information for prefab."
                                                            : "Failed to load instance information for prefab");
    }

    // Leaves the member as it is when the document has no container entity, so callers clear the
    // old one beforehand. The container has no alias as its member name, so its "Id" is taken as
    // written.
    void JsonInstanceSerializer::LoadContainerEntity(
        const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance, ResultCode& result)
    {
        const rapidjson::Value* container = FindObjectMember(inputValue, PrefabDomUtils::ContainerEntityName);
        if (!container)
        {
            return;
        }
        VQ::ScopedContextPath path(context, "m_containerEntity");
        instance.m_containerEntity = LoadEntity(*container, context, result);
    }

    void JsonInstanceSerializer::ClearAndLoadInstances(
        const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance, ResultCode& result)
    {
        // Cleared before looking at the document, so a missing section means no nested instances,
        // not the old ones.
        instance.m_nestedInstances.clear();
        const rapidjson::Value* instances = FindObjectMember(inputValue, PrefabDomUtils::InstancesName);
        if (!instances)
        {
            return;
        }
        VQ::ScopedContextPath path(context, "m_nestedInstances");
        for (const auto& member : instances->GetObject())
        {
            InstanceAlias alias(member.name.GetString(), member.name.GetStringLength());
            // Built with its parent and alias before its content is read, so it already has its
            // place in the hierarchy while its own ids are loaded. It takes over the parent's
            // relationship.
            InstancePointer nested = std::make_unique<Instance>(instance, alias, instance.m_relationship);
            VQ::ScopedContextPath memberPath(context, alias);
            result.Combine(ContinueLoading(nested.get(), VQ::VqTypeInfo<Instance>::Uuid(), member.value, context));
            // Kept even when its load reported problems; those are visible in the combined result
            // only.
            instance.m_nestedInstances.emplace(std::move(alias), std::move(nested));
        }
    }

    void JsonInstanceSerializer::ClearAndLoadEntities(
        const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance, ResultCode& result)
    {
        for (const auto& [alias, entity] : instance.m_entities)
        {
            if (entity)
            {
                // The old ids have to go before the new entities are read: with hashed ids the
                // same alias path gives the same id again, and the entity mapper refuses an id
                // that is still registered.
                instance.UnregisterEntity(entity->GetId());
            }
        }
        instance.m_entities.clear();

        ResultCode entitiesResult(Tasks::ReadField);
        if (const rapidjson::Value* entities = FindObjectMember(inputValue, PrefabDomUtils::EntitiesName))
        {
            VQ::ScopedContextPath path(context, "m_entities");
            for (const auto& member : entities->GetObject())
            {
                const EntityAlias alias(member.name.GetString(), member.name.GetStringLength());
                VQ::ScopedContextPath memberPath(context, alias);
                EntityPointer entity = LoadEntityUnderAlias(member.value, alias, context, entitiesResult);
                // A dropped entity leaves no entry, and the remaining members are still loaded.
                if (entity)
                {
                    instance.m_entities.emplace(alias, std::move(entity));
                }
            }
        }
        // Gathered from the map once it is complete, so that the scrubber gets only entities the
        // instance really keeps. The map holds them by unique pointer, so these addresses do not
        // change when the map does.
        VQStd::vector<VQ::Entity*> loaded;
        loaded.reserve(instance.m_entities.size());
        for (const auto& [alias, entity] : instance.m_entities)
        {
            if (entity)
            {
                loaded.push_back(entity.get());
            }
        }
        result.Combine(entitiesResult);
        if (InstanceEntityScrubber* scrubber = FindScrubber(context))
        {
            scrubber->AddEntitiesToScrub(loaded);
        }
    }

    // Applies a non-empty patch member by member. The patch only tells which aliases to touch; the
    // values are always read from the full input, never from the patch.
    void JsonInstanceSerializer::Reload(const rapidjson::Value& inputValue, VQ::JsonDeserializerContext& context, Instance& instance,
        const PrefabDomValue& patch, ResultCode& result)
    {
        // Sorts the patch entries into changed sections and aliases. When a whole section is
        // flagged, it is rebuilt with the same helper as in a full load.
        const PrefabDomUtils::PatchesMetadata changes = PrefabDomUtils::IdentifyModifiedInstanceMembers(patch);

        if (changes.m_allInstancesChanged)
        {
            ClearAndLoadInstances(inputValue, context, instance, result);
        }
        else if (const rapidjson::Value* instances = FindObjectMember(inputValue, PrefabDomUtils::InstancesName))
        {
            VQ::ScopedContextPath path(context, "m_nestedInstances");
            for (const InstanceAlias& alias : changes.m_removedInstances)
            {
                instance.DetachNestedInstance(alias);
            }
            for (const InstanceAlias& alias : changes.m_addedInstances)
            {
                // An alias that the document does not hold is skipped, as there is no value to
                // build an instance from.
                auto member = instances->FindMember(alias.c_str());
                if (member == instances->MemberEnd())
                {
                    continue;
                }
                // The emplace below does not replace an existing entry, so an instance still held
                // under this alias has to go first.
                instance.DetachNestedInstance(alias);
                InstancePointer nested = std::make_unique<Instance>(instance, alias, instance.m_relationship);
                VQ::ScopedContextPath memberPath(context, alias);
                result.Combine(ContinueLoading(nested.get(), VQ::VqTypeInfo<Instance>::Uuid(), member->value, context));
                instance.m_nestedInstances.emplace(alias, std::move(nested));
            }
            for (const InstanceAlias& alias : changes.m_changedInstances)
            {
                auto nested = instance.m_nestedInstances.find(alias);
                auto member = instances->FindMember(alias.c_str());
                if (nested == instance.m_nestedInstances.end() || !nested->second || member == instances->MemberEnd())
                {
                    continue;
                }
                VQ::ScopedContextPath memberPath(context, alias);
                // Loads into the existing object, so its address stays the same. That nested load
                // may in turn diff against the cached DOM of the nested instance and touch only
                // what changed there.
                result.Combine(ContinueLoading(nested->second.get(), VQ::VqTypeInfo<Instance>::Uuid(), member->value, context));
            }
        }

        if (InstanceEntityIdMapper* mapper = FindIdMapper(context))
        {
            // Needed after the nested loads above, which may have moved the mapper to another
            // instance, and before any id of this instance is read.
            mapper->SetLoadingInstance(instance);
        }

        if (changes.m_containerEntityChanged)
        {
            // The old container goes before the new one is read, since both may resolve to the
            // same id. If the document no longer has a container, the member simply stays empty.
            instance.DestroyContainerEntity();
            instance.m_containerEntity.reset();
            if (FindObjectMember(inputValue, PrefabDomUtils::ContainerEntityName))
            {
                LoadContainerEntity(inputValue, context, instance, result);
                // Still null when the container's id could not be read, as LoadEntity drops such
                // an entity.
                if (instance.m_containerEntity)
                {
                    if (InstanceEntityScrubber* scrubber = FindScrubber(context))
                    {
                        VQ::Entity* container = instance.m_containerEntity.get();
                        scrubber->AddEntitiesToScrub(std::span<VQ::Entity* const>(&container, 1));
                    }
                }
            }
        }

        if (changes.m_allEntitiesChanged)
        {
            ClearAndLoadEntities(inputValue, context, instance, result);
        }
        else if (const rapidjson::Value* entities = FindObjectMember(inputValue, PrefabDomUtils::EntitiesName))
        {
            VQ::ScopedContextPath path(context, "m_entities");
            for (const EntityAlias& alias : changes.m_removedEntities)
            {
                DestroyEntity(instance, alias);
            }
            // Collects only the entities rebuilt here. If the instance holds A, B and C and just B
            // is listed as changed, A and C keep their objects and the scrubber receives B alone.
            VQStd::vector<VQ::Entity*> added;
            added.reserve(changes.m_changedEntities.size());
            for (const EntityAlias& alias : changes.m_changedEntities)
            {
                // A changed entity is not updated in place: it is destroyed and read again in
                // full, so pointers to the old object must not be kept across a reload.
                DestroyEntity(instance, alias);
                // Clears an entry that the call above passed over for lack of a valid id;
                // otherwise the emplace below would keep the old entity.
                instance.m_entities.erase(alias);
                auto member = entities->FindMember(alias.c_str());
                if (member == entities->MemberEnd())
                {
                    continue;
                }
                VQ::ScopedContextPath memberPath(context, alias);
                EntityPointer entity = LoadEntityUnderAlias(member->value, alias, context, result);
                if (entity)
                {
                    // The raw pointer is taken before ownership moves into the map, because the
                    // local is empty afterwards.
                    added.push_back(entity.get());
                    instance.m_entities.emplace(alias, std::move(entity));
                }
            }
            if (InstanceEntityScrubber* scrubber = FindScrubber(context))
            {
                scrubber->AddEntitiesToScrub(added);
            }
        }
    }
} // namespace VqToolsFramework::Prefab
