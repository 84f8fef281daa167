/*
 * Loads and stores entity ids and whole entities as JSON. An id goes through the mapper found in
 * the context's metadata if there is one, and otherwise through a numeric "id" member of an
 * object. An entity is handled field by field, as Id, Name, Components and IsRuntimeActive, and
 * the field results are combined into one outcome. Both serializers meet in the mapper's
 * m_isEntityReference flag: the entity serializer clears it while the entity's own id is processed
 * and sets it again before the components, whose ids refer to entities. Loading needs a valid id
 * before it touches anything else.
 */
#include <VqCore/Component/JsonEntitySerializer.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cstdio>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        //! The editor's wrapper of components that holds none; it is never taken into an entity.
        const Uuid& GenericComponentWrapperTypeId()
        {
            // Built on the first call, so it does not depend on the initialisation order of other
            // source files.
            static const Uuid s_id = Uuid::CreateString("{68D358CA-89B9-4730-8BA6-E181DEA28FDE}");
            return s_id;
        }

        //! Sets the mapper's reference flag for the lifetime of the scope and sets it again afterwards.
        class OwnIdScope
        {
        public:
            explicit OwnIdScope(JsonEntityIdSerializer::JsonEntityIdMapper* mapper)
                : m_mapper(mapper)
            {
                // Without a mapper there is no flag to keep, and the whole scope does nothing.
                if (m_mapper)
                {
                    m_mapper->m_isEntityReference = false;
                }
            }
            ~OwnIdScope() { Release(); }
            void Release()
            {
                if (m_mapper)
                {
                    m_mapper->m_isEntityReference = true;
                    // Forgetting the mapper makes a second call do nothing, so the destructor
                    // leaves the flag alone after an early Release.
                    m_mapper = nullptr;
                }
            }

        private:
            JsonEntityIdSerializer::JsonEntityIdMapper* m_mapper;
        };
    } // namespace

    // The metadata holds a pointer to the mapper, so the lookup yields a pointer to that pointer.
    // Null comes back both when no mapper was added and when the one added was null, and callers
    // then use the plain "id" format.
    JsonEntityIdSerializer::JsonEntityIdMapper* JsonEntityIdSerializer::JsonEntityIdMapper::Find(const JsonSerializationMetadata& metadata)
    {
        JsonEntityIdMapper* const* mapper = metadata.Find<JsonEntityIdMapper*>(RTTI_Type());
        return mapper ? *mapper : nullptr;
    }

    // Uses the same type key as Find, which is how the two meet. Only the pointer is handed over,
    // so the mapper must outlive the loads and stores that use this metadata.
    bool JsonEntityIdSerializer::JsonEntityIdMapper::Add(JsonSerializationMetadata& metadata, JsonEntityIdMapper* mapper)
    {
        return metadata.Add(RTTI_Type(), mapper);
    }

    // Reads an id in one of three ways: through the mapper, from an object's "id" member, or not
    // at all, in which case the output keeps its value. The type is checked before the null test,
    // so a wrong type is reported even when the output is null too.
    Result JsonEntityIdSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                        JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VqTypeInfo<EntityId>::Uuid(), "Unable to deserialize EntityId from json because the provided type is %s",
                  outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonEntityIdSerializer can't be null");
        // Another type's object would have an id written over it.
        if (outputValueTypeId != VqTypeInfo<EntityId>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load an Entity Id into an object of another type.");
        }
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        EntityId& id = *static_cast<EntityId*>(outputValue);
        ResultCode result(Tasks::ReadField);
        // A mapper takes precedence over the format below and decides for itself which JSON values
        // it accepts.
        if (JsonEntityIdMapper* mapper = JsonEntityIdMapper::Find(context.GetMetadata()))
        {
            result.Combine(mapper->MapJsonToId(id, inputValue, context));
        }
        else if (inputValue.IsObject() && inputValue.HasMember("id"))
        {
            // Works on a copy that starts from the present id, so a number that fails to load
            // cannot leave a half-changed id behind. For {"id": 42} the copy becomes 42 and is
            // written back only once processing is Completed.
            u64 value = static_cast<u64>(id);
            const ScopedContextPath path(context, "id");
            result.Combine(ContinueLoading(&value, VqTypeInfo<u64>::Uuid(), inputValue["id"], context));
            if (result.GetProcessing() == Processing::Completed)
            {
                id = EntityId(value);
            }
        }
        else
        {
            // Reached for a value that is not an object, such as a string or a bare number, and
            // for an object without "id". This counts as using the default and not as a failure of
            // its own.
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed));
        }
        return context.Report(result, result.GetProcessing() == Processing::Completed ? "Succesfully loaded Entity Id information."
                                                                                      : "Failed to load Entity Id information.");
    }

    // Writes an id through the mapper if the metadata has one, and otherwise as a number in the
    // "id" field, which is the form Load reads back without a mapper.
    Result JsonEntityIdSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                         JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VqTypeInfo<EntityId>::Uuid(), "Unable to Serialize Entity Id because the provided type is %s",
                  valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonEntityIdSerializer can't be null.");
        if (!inputValue || valueTypeId != VqTypeInfo<EntityId>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for JsonEntityIdSerializer can't be null or of another type.");
        }
        const EntityId& id = *static_cast<const EntityId*>(inputValue);
        ResultCode result(Tasks::WriteValue);
        if (JsonEntityIdMapper* mapper = JsonEntityIdMapper::Find(context.GetMetadata()))
        {
            result.Combine(mapper->MapIdToJson(outputValue, id, context));
        }
        else
        {
            const ScopedContextPath path(context, "m_id");
            const u64 value = static_cast<u64>(id);
            // The 0 is only a filler for the case without a default. The call below then passes
            // null instead of its address, so an id of 0 is not taken for a default value.
            const u64 defaultId = defaultValue ? static_cast<u64>(*static_cast<const EntityId*>(defaultValue)) : 0;
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("id"), &value, defaultValue ? &defaultId : nullptr,
                                                            VqTypeInfo<u64>::Uuid(), context));
        }
        return context.Report(result, result.GetProcessing() == Processing::Completed ? "Succesfully stored Entity Id information."
                                                                                      : "Failed to store Entity Id information.");
    }

    // Loads the id first, because an invalid one refuses the entity before its name or components
    // change. After that a failing field does not stop the later ones: their results are combined,
    // and the entity keeps what could be read.
    Result JsonEntitySerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        VQ_Assert(outputValueTypeId == VqTypeInfo<Entity>::Uuid(), "Unable to deserialize Entity from json because the provided type is %s.",
                  outputValueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(outputValue, "Output value for JsonEntitySerializer can't be null.");
        // Another type's object would have an id, a name and components written over it.
        if (outputValueTypeId != VqTypeInfo<Entity>::Uuid())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load an Entity into an object of another type.");
        }
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        Entity& entity = *static_cast<Entity*>(outputValue);
        JsonEntityIdSerializer::JsonEntityIdMapper* mapper = JsonEntityIdSerializer::JsonEntityIdMapper::Find(context.GetMetadata());
        ResultCode result(Tasks::ReadField);

        // Tells the mapper that the next id is the entity's own and not a reference. The
        // destructor sets the flag again on the early return below.
        OwnIdScope ownId(mapper);
        const EntityId formerId = entity.m_id;
        const ResultCode idResult =
            ContinueLoadingFromJsonObjectField(&entity.m_id, VqTypeInfo<EntityId>::Uuid(), inputValue, rapidjson::StringRef("Id"), context);
        // The test looks at the id itself and not at idResult. An entity whose id is valid after
        // the call goes on loading, and any trouble in reading the field still counts in the
        // combined outcome.
        if (!entity.m_id.IsValid())
        {
            // Refused as a whole: the entity keeps the id it is known by (an application's registry files it under it).
            entity.m_id = formerId;
            return context.Report(Tasks::ReadField, Outcomes::Invalid,
                                  "Invalid or missing entity ID - please add an 'Id' field to this entity with a globally unique id.  \n"
                                  "Failed to load entity information.");
        }
        // Has to come before the components are loaded, or entity ids inside them would reach the
        // mapper as own ids.
        ownId.Release();
        result.Combine(idResult);

        result.Combine(
            ContinueLoadingFromJsonObjectField(&entity.m_name, VqTypeInfo<VQStd::string>::Uuid(), inputValue, rapidjson::StringRef("Name"), context));

        // Asked to clear containers, the load gives the entity the document's components instead of adding them
        // beside its own: a second load of one document left two of each, under one id and one key. Components
        // of an entity past construction are initialised or running, so only a constructed entity lets them go.
        // Only components that can be read replace them: a value of another kind would leave the entity with none.
        const rapidjson::Value* componentsValue = nullptr;
        // FindMember may only be called on a JSON object, so any other value leaves
        // componentsValue null and the present components in place.
        if (inputValue.IsObject())
        {
            const auto member = inputValue.FindMember("Components");
            componentsValue = member != inputValue.MemberEnd() ? &member->value : nullptr;
        }
        if (context.ShouldClearContainers() && entity.GetState() == Entity::State::Constructed && componentsValue &&
            (componentsValue->IsObject() || componentsValue->IsArray()))
        {
            // Swapping first empties the entity's list before the destructors run, so it does not
            // list a component that is already deleted.
            decltype(entity.m_components) former;
            former.swap(entity.m_components);
            for (Component* component : former)
            {
                delete component;
            }
        }

        // Maps each serialized key to a newly loaded component. The pointers are plain ones, so
        // every component has to be either handed to the entity or deleted in the loop below.
        EntityUtils::ComponentMap components;
        const ResultCode componentsResult = ContinueLoadingFromJsonObjectField(&components, VqTypeInfo<EntityUtils::ComponentMap>::Uuid(), inputValue,
                                                                               rapidjson::StringRef("Components"), context);
        // Runs whatever componentsResult says, so components read before a failure still reach the
        // entity instead of being leaked.
        for (auto& [key, component] : components)
        {
            if (!component)
            {
                continue;
            }
            if (component->GetUnderlyingComponentType() == GenericComponentWrapperTypeId())
            {
                // The entity takes no part of a wrapper without a component, so nothing may keep it.
                delete component;
                continue;
            }
            // Grows a full list by half, and by at least one, to avoid reallocating for each
            // component: a size of 0 reserves 1, 1 reserves 2, and 10 reserves 15. The size + 1 is
            // needed because 1 * 3 / 2 is still 1.
            if (entity.m_components.size() == entity.m_components.capacity())
            {
                entity.m_components.reserve(std::max(entity.m_components.size() + 1, entity.m_components.size() * 3 / 2));
            }
            entity.m_components.push_back(component);
            // Keeps the document's key on the component, so that a later store can write it under
            // the same key.
            component->SetSerializedIdentifier(key);
        }
        result.Combine(componentsResult);

        // A missing or mistyped flag never changes the entity's outcome.
        ContinueLoadingFromJsonObjectField(&entity.m_isRuntimeActiveByDefault, VqTypeInfo<bool>::Uuid(), inputValue, rapidjson::StringRef("IsRuntimeActive"),
                                           context);

        // Anything between Completed and Halted is reported as a partial load; the entity then
        // holds the fields that were read.
        const char* message = result.GetProcessing() == Processing::Completed ? "Successfully loaded entity information."
                              : result.GetProcessing() == Processing::Halted  ? "Failed to load entity information."
                                                                              : "Partially loaded entity information.";
        return context.Report(result, message);
    }

    // Writes the four fields that Load reads, each compared with the same field of the default
    // entity when there is one. Each field has its own block, so its path entry is gone before the
    // next field reports anything.
    Result JsonEntitySerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                       JsonSerializerContext& context)
    {
        VQ_Assert(valueTypeId == VqTypeInfo<Entity>::Uuid(), "Unable to Serialize Entity because the provided type is %s.",
                  valueTypeId.ToString<VQStd::string>().c_str());
        VQ_Assert(inputValue, "Input value for JsonEntitySerializer can't be null.");
        if (!inputValue || valueTypeId != VqTypeInfo<Entity>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Input value for JsonEntitySerializer can't be null or of another type.");
        }
        const Entity& entity = *static_cast<const Entity*>(inputValue);
        // Null when the caller gives no default; each field below then passes a null default as
        // well.
        const Entity* defaults = static_cast<const Entity*>(defaultValue);
        JsonEntityIdSerializer::JsonEntityIdMapper* mapper = JsonEntityIdSerializer::JsonEntityIdMapper::Find(context.GetMetadata());

        ResultCode result(Tasks::WriteValue);
        {
            const ScopedContextPath path(context, "m_id");
            // Ends with this block, so the flag is set again before the components are stored and
            // the ids inside them are mapped as references.
            const OwnIdScope ownId(mapper);
            result = ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("Id"), &entity.m_id, defaults ? &defaults->m_id : nullptr,
                                                      VqTypeInfo<EntityId>::Uuid(), context);
        }
        {
            const ScopedContextPath path(context, "m_name");
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("Name"), &entity.m_name, defaults ? &defaults->m_name : nullptr,
                                                            VqTypeInfo<VQStd::string>::Uuid(), context));
        }
        {
            const ScopedContextPath path(context, "m_components");
            EntityUtils::ComponentMap components;
            // Loses components that share an identifier, since a map holds one per key. The counts
            // below reveal this.
            EntityUtils::ConvertComponentVectorToMap(entity.m_components, components);
            // The document keys components by identifier, so a component whose identifier another one already has is
            // not written: a save that drops it must say so instead of passing for a full one.
            const auto stored = static_cast<std::size_t>(
                std::count_if(entity.m_components.begin(), entity.m_components.end(), [](const Component* component) { return component != nullptr; }));
            // With three components of which two share an identifier, the map holds 2 against 3
            // stored, and the report says 1 was not stored. Empty slots in the vector are left out
            // of the count, so they do not pass for dropped components.
            if (components.size() < stored)
            {
                // The text takes 79 characters besides the number, and a 64-bit count at most 20
                // digits, so the message fits with its terminator.
                char message[128];
                std::snprintf(message, sizeof(message), "%zu component(s) not stored: another component has the same serialized identifier.",
                              stored - components.size());
                result.Combine(context.Report(Tasks::WriteValue, Outcomes::Skipped, message));
            }
            // The defaults are converted to the same keyed form, so that both sides of the
            // comparison have one type. Without a default entity the call below gets null and not
            // this empty map, which would otherwise stand for a default without components.
            EntityUtils::ComponentMap defaultComponents;
            if (defaults)
            {
                EntityUtils::ConvertComponentVectorToMap(defaults->m_components, defaultComponents);
            }
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("Components"), &components,
                                                            defaults ? &defaultComponents : nullptr, VqTypeInfo<EntityUtils::ComponentMap>::Uuid(),
                                                            context));
        }
        {
            const ScopedContextPath path(context, "m_isRuntimeActiveByDefault");
            // Unlike in Load, the result of this flag counts towards the entity's outcome.
            result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef("IsRuntimeActive"), &entity.m_isRuntimeActiveByDefault,
                                                            defaults ? &defaults->m_isRuntimeActiveByDefault : nullptr, VqTypeInfo<bool>::Uuid(), context));
        }
        // Only a halted store gets the failure text. Skipped components or other partial results
        // keep the success text, so callers should look at the returned result and not at the
        // message.
        return context.Report(result, result.GetProcessing() == Processing::Halted ? "Failed to store Entity information."
                                                                                   : "Successfully stored Entity information.");
    }
} // namespace VQ
