/*
 * Turns a JSON value into a C++ object by following the type's reflection data. Load is the entry
 * for an object that exists: it prefers a registered serializer, then handles enums, and otherwise
 * lets LoadClass match JSON members to reflected fields, each of which leads back into Load.
 * Pointer fields go through LoadToPointer, which has ResolvePointer settle the concrete type and
 * provide an object before Load fills it. The type comes from the "$type" member or, without one,
 * from the declaration or the object already held. Failures travel as result codes: a halted one
 * ends the class being read, others are folded in and reading goes on.
 */
#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/DeclaredTypeRtti.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/Json/JsonEnumUnderlyingType.h>
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Serialization/Json/JsonNestingLevel.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Internal/BaseWalk.h>
#include <VqCore/Serialization/Internal/OwnedCreation.h>
#include <VqCore/Serialization/Internal/WalkedObjects.h>

#include <cctype>
#include <cstdio>
#include <optional>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // How many objects deep the loads of this thread stand.
        thread_local size_t t_objectLevels = 0;

        // Names the concrete type of an object behind a pointer. The pointer code reads it and
        // LoadClass passes over it, so a reflected field of this name would never be filled.
        constexpr const char* TypeIdMember = "$type";

        // Returns a string by value. Callers take c_str() inside the call that formats it, where
        // the temporary still lives; storing that pointer for a later statement would leave it
        // dangling.
        VQStd::string Braced(const Uuid& id)
        {
            return id.ToString<VQStd::string>();
        }

        //! Formats a message into a bounded buffer; texts past 1024 characters are cut. Out of line: inlined, the
        //! buffer made every frame of a load 1 KiB larger, and a load recurses through several frames per level.
        template<class... Args>
        [[gnu::noinline]] Result Report(JsonDeserializerContext& context, Tasks task, Outcomes outcome, const char* format, Args... args)
        {
            char message[1024];
            snprintf(message, sizeof(message), format, args...);
            return context.Report(task, outcome, message);
        }

        // Null means either that the context has no serialize context or that the type is not
        // registered. A non-null result therefore proves that the serialize context exists, and
        // callers rely on this when they use it without another test.
        const SerializeContext::ClassData* FindClassData(const Uuid& typeId, const JsonDeserializerContext& context)
        {
            const SerializeContext* serializeContext = context.GetSerializeContext();
            return serializeContext ? serializeContext->FindClassData(typeId) : nullptr;
        }

        // Null is a normal answer here: it sends Load on to the reflection data instead of
        // failing.
        BaseJsonSerializer* FindSerializer(const Uuid& typeId, const JsonDeserializerContext& context)
        {
            const JsonRegistrationContext* registration = context.GetRegistrationContext();
            return registration ? registration->GetSerializerForType(typeId) : nullptr;
        }

        bool HasFlag(BaseJsonSerializer::OperationsFlags flags, BaseJsonSerializer::OperationsFlags flag)
        {
            return (static_cast<u32>(flags) & static_cast<u32>(flag)) != 0;
        }

        // Field names and type names are both hashed here, so the two lookups follow one rule.
        // Empty text gives 0 without calling the hash.
        u32 LowerCaseCrc(const char* text, size_t length)
        {
            return length == 0 ? 0u : static_cast<u32>(Crc32(text, length, true));
        }

        //! Destroys the object the slot points at through the factory of its actual type.
        //! The class whose factory can destroy the pointee, or null after reporting why there is none.
        const SerializeContext::ClassData* DestroyableClass(const void* pointee, const IRttiHelper& rtti, ResultCode& status,
                                                            JsonDeserializerContext& context)
        {
            // The pointee may be of a class derived from the declared one, and it is the factory
            // of that actual class that has to destroy it.
            const Uuid actualType = rtti.GetInstanceTypeId(pointee);
            const SerializeContext::ClassData* actualClass = FindClassData(actualType, context);
            if (!actualClass)
            {
                status = Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to find serialization information for type %s.",
                                Braced(actualType).c_str());
                return nullptr;
            }
            // Checked here rather than at destruction, so that a caller can learn that an object
            // cannot be destroyed before it has changed anything.
            if (!actualClass->m_factory)
            {
                status = context.Report(Tasks::RetrieveInfo, Outcomes::Catastrophic, "Unable to find the factory needed to clear out the default value.");
                return nullptr;
            }
            return actualClass;
        }

        // The factory gets the address of the object as its actual type, which can differ from the
        // address held when the declared base does not lie at the start of the object. The type id
        // has to be read while the object is still alive, and the slot is cleared so that it does
        // not keep a dead address.
        void Destroy(void*& pointee, const SerializeContext::ClassData& actualClass, const IRttiHelper& rtti)
        {
            actualClass.m_factory->Destroy(rtti.Cast(pointee, rtti.GetInstanceTypeId(pointee)));
            pointee = nullptr;
        }

        // Check and destruction in one step, for a JSON null. On false, status holds the reason
        // and the pointer is unchanged.
        bool DestroyPointee(void*& pointee, const IRttiHelper& rtti, ResultCode& status, JsonDeserializerContext& context)
        {
            const SerializeContext::ClassData* actualClass = DestroyableClass(pointee, rtti, status, context);
            if (!actualClass)
            {
                return false;
            }
            Destroy(pointee, *actualClass, rtti);
            return true;
        }

        //! A braced type id anywhere in the text names the type.
        bool FindBracedUuid(std::string_view text, Uuid& id)
        {
            // Tries one opening brace after another, so a braced group that is no type id does not
            // hide a later one: in "List{x} {id}" the group "{x}" yields a null id and the search
            // goes on from the next brace.
            for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1))
            {
                const size_t close = text.find('}', open);
                // With no closing brace after this opening one, a later opening brace cannot have
                // one either, so the search can end.
                if (close == std::string_view::npos)
                {
                    return false;
                }
                // The substring includes both braces: with open at 5 and close at 42 it is 42 - 5
                // + 1 = 38 characters, the length of a braced UUID with dashes.
                const Uuid candidate = Uuid::CreateStringSkipWarnings(text.substr(open, close - open + 1), true);
                if (!candidate.IsNull())
                {
                    id = candidate;
                    return true;
                }
            }
            return false;
        }
    } // namespace

    // The order of attempts decides the result: a serializer for the exact type, an enum seen
    // through its integer, a serializer for the generic type, the explicit default, a reflected
    // enum, and last a class read field by field. isNewInstance matters only to the serializers;
    // the class path ignores it.
    ResultCode JsonDeserializer::Load(void* object, const Uuid& typeId, const rapidjson::Value& value, bool isNewInstance, UseTypeDeserializer custom,
                                      JsonDeserializerContext& context)
    {
        if (!object)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Target object for Json Serialization is pointing to nothing during loading.");
        }
        // With No, both serializer lookups are skipped. This lets a serializer hand its own type
        // back for field-wise loading without being called again for the same value.
        if (custom == UseTypeDeserializer::Yes)
        {
            if (BaseJsonSerializer* serializer = FindSerializer(typeId, context))
            {
                return DeserializerDefaultCheck(*serializer, object, typeId, value, isNewInstance, context);
            }
        }
        const ClassData* classData = FindClassData(typeId, context);
        if (!classData)
        {
            return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Failed to retrieve serialization information for %s.", Braced(typeId).c_str());
        }
        // Without run-time type information the traits are 0, so the type cannot pass as an
        // integer below and the enum shortcut is not taken.
        const u64 traits = classData->m_azRtti ? classData->m_azRtti->GetTypeTraits() : 0;
        const Uuid genericTypeId = JsonEnumInternal::GenericTypeIdOf(*classData, context.GetSerializeContext());
        if (genericTypeId != typeId)
        {
            // One of the two sign traits is enough. The comparison that follows also needs the
            // underlying type of typeId to be the class data that was found, which keeps other
            // types out of the enum path.
            const bool integral = (traits & (TypeTraits_IsSigned | TypeTraits_IsUnsigned)) != 0;
            if (integral && context.GetSerializeContext()->GetUnderlyingTypeId(typeId) == classData->m_typeId)
            {
                // An enum that is not reflected on its own resolves to the class data of its underlying integer.
                return LoadEnum(object, *classData, value, context);
            }
            if (custom == UseTypeDeserializer::Yes)
            {
                // One serializer registered under a generic id can serve many instantiations. It
                // still receives the concrete typeId, since that is what tells it which one the
                // object is.
                if (BaseJsonSerializer* serializer = FindSerializer(genericTypeId, context))
                {
                    return DeserializerDefaultCheck(*serializer, object, typeId, value, isNewInstance, context);
                }
            }
        }
        // Comes after the serializer lookups because some serializers want to see an explicit
        // default themselves. From here on it leaves the object as it is.
        if (IsExplicitDefault(value))
        {
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Value has an explicit default.");
        }
        if (JsonEnumInternal::IsEnum(*classData))
        {
            return LoadEnum(object, *classData, value, context);
        }
        if (!classData->m_container)
        {
            // A type with neither serializer nor fields, given a number or text, ends in the
            // Unsupported report below: only a JSON object can be matched to fields.
            if (value.IsObject())
            {
                return LoadClass(object, *classData, value, context);
            }
            return Report(context, Tasks::ReadField, Outcomes::Unsupported, "Reading into targets of type '%s' is not supported.", classData->m_name);
        }
        return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                              "The Json Serializer uses custom serializers to load containers. If this message is encountered then a serializer for "
                              "the target containers is missing, isn't registered or doesn't exist.");
    }

    // An explicit default normally never reaches the serializer and the object keeps its value.
    // Two flags change that: HandlesExplicitDefault, and InitializesNewInstance when isNewInstance
    // is set. For an integer field held by value the call is skipped and the field stays; for an
    // int behind a pointer Load runs and writes 0.
    ResultCode JsonDeserializer::DeserializerDefaultCheck(BaseJsonSerializer& serializer, void* object, const Uuid& typeId,
                                                          const rapidjson::Value& value, bool isNewInstance, JsonDeserializerContext& context)
    {
        const auto flags = serializer.GetOperationsFlags();
        const bool callAnyway = HasFlag(flags, BaseJsonSerializer::OperationsFlags::HandlesExplicitDefault) ||
                                (isNewInstance && HasFlag(flags, BaseJsonSerializer::OperationsFlags::InitializesNewInstance));
        if (IsExplicitDefault(value) && !callAnyway)
        {
            return context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "Value has an explicit default.");
        }
        return serializer.Load(object, typeId, value, context);
    }

    // Walks the JSON members, not the class fields, so fields missing from the JSON are never
    // touched and show up only in the count at the end.
    ResultCode JsonDeserializer::LoadClass(void* object, const ClassData& classData, const rapidjson::Value& value, JsonDeserializerContext& context)
    {
        const SerializeContext* serializeContext = context.GetSerializeContext();
        VQ_Assert(context.GetRegistrationContext() && serializeContext, "Expected valid registration context and serialize context.");
        // The assertion alone is not relied on: the walk below dereferences the serialize context
        // for each member.
        if (!serializeContext)
        {
            return ResultCode(Tasks::ReadField, Outcomes::Catastrophic);
        }
        // The document decides how deep objects that hold their own kind nest; past what a JSON document may
        // hold the load is refused instead of followed until the stack runs out.
        const JsonNestingLevel level(t_objectLevels);
        if (level.TooDeep())
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic,
                VQStd::string::format("The value is nested more than %zu objects deep, which a JSON document can't hold.",
                    JsonMerger::MaxNestingDepth));
        }
        // The issue callback and the event handler run inside the walk over the fields: the class keeps them until it ends.
        const Serialize::WalkedObject walked(&context, serializeContext, object, classData.m_typeId);
        // Runs after the refusals above, so a load that was turned away owes no OnWriteEnd, while
        // both exits below do.
        if (classData.m_eventHandler)
        {
            classData.m_eventHandler->OnWriteBegin(object);
        }
        ResultCode result(Tasks::ReadField);
        size_t loaded = 0;
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
        {
            const std::string_view name(member->name.GetString(), member->name.GetStringLength());
            // The type was settled before the object was read. Without this test the member would
            // be looked up as a field and normally reported as skipped.
            if (name == TypeIdMember)
            {
                continue;
            }
            const ElementLookup element = FindElementByNameCrc(*serializeContext, object, classData, LowerCaseCrc(name.data(), name.size()));
            // Entered before the test for a match, so that the skip report as well as reports from
            // nested loads carry the member's name in their path.
            const ScopedContextPath path(context, name);
            if (!element.m_found)
            {
                result.Combine(context.Report(Tasks::ReadField, Outcomes::Skipped, "Skipping field as there's no matching variable in the target."));
                continue;
            }
            const ResultCode elementResult = LoadWithClassElement(element.m_address, member->value, *element.m_element, context);
            result.Combine(elementResult);
            // Halted ends the class at once and leaves the fields read so far changed. An Altered
            // element lets the loop go on but is not counted as loaded.
            if (elementResult.GetProcessing() == Processing::Halted)
            {
                const ResultCode halted = context.Report(elementResult, "Loading of element has failed.");
                // The handler may hold the object from the begin of its load (a lock, an edit in progress): a halted
                // load ends what it began, as the object stream does.
                if (classData.m_eventHandler)
                {
                    classData.m_eventHandler->OnWriteEnd(object);
                }
                return halted;
            }
            if (elementResult.GetProcessing() != Processing::Altered)
            {
                ++loaded;
            }
        }
        // A class with two fields of its own and a base with three counts 5. Three loaded members
        // give PartialDefaults, none gives DefaultsUsed. A class without fields compares 0 < 0 and
        // adds nothing.
        if (loaded < CountElements(*serializeContext, classData))
        {
            result.Combine(ResultCode(Tasks::ReadField, loaded > 0 ? Outcomes::PartialDefaults : Outcomes::DefaultsUsed));
        }
        if (classData.m_eventHandler)
        {
            classData.m_eventHandler->OnWriteEnd(object);
        }
        return result;
    }

    // Returns the address of the matching field together with its description, searching bases
    // depth first. The address is built up on the way down: a base at offset 16 with a field at
    // offset 8 gives object + 24. The parameter below links the classes on the current path
    // through the stack frames of the recursion.
    JsonDeserializer::ElementLookup JsonDeserializer::FindElementByNameCrc(const SerializeContext& serializeContext, void* object,
                                                                           const ClassData& classData, u32 nameCrc,
                                                                           const Serialize::BaseWalkStep* below)
    {
        // Bases found by id can lead back to a class on the way (ids declared crosswise): that way holds nothing new.
        if (Serialize::IsOnTheWay(below, classData.m_typeId))
        {
            return {};
        }
        const Serialize::BaseWalkStep here{ classData.m_typeId, below };
        // Goes from the last element to the first, so of two elements with the same name hash the
        // one registered later wins. Reversing the order would change which field such a name
        // reaches.
        for (auto element = classData.m_elements.rbegin(); element != classData.m_elements.rend(); ++element)
        {
            void* address = static_cast<char*>(object) + element->m_offset;
            // Tested before the base class flag, so a member that bears the name of a base element
            // selects that base as a whole.
            if (element->m_nameCrc == nameCrc)
            {
                return ElementLookup{ address, &*element, true };
            }
            if ((element->m_flags & ClassElement::FLG_BASE_CLASS) != 0)
            {
                // A base that is not registered is passed over and the search goes on with the
                // next element.
                if (const ClassData* baseClass = serializeContext.FindClassData(element->m_typeId))
                {
                    const ElementLookup inBase = FindElementByNameCrc(serializeContext, address, *baseClass, nameCrc, &here);
                    if (inBase.m_found)
                    {
                        return inBase;
                    }
                }
            }
        }
        return {};
    }

    // Counts the fields a JSON object could fill, as the measure for loaded in LoadClass. A base
    // adds its own fields and not itself; an unregistered base adds 0, in line with the search,
    // which cannot look inside it either.
    size_t JsonDeserializer::CountElements(const SerializeContext& serializeContext, const ClassData& classData,
                                           const Serialize::BaseWalkStep* below)
    {
        if (Serialize::IsOnTheWay(below, classData.m_typeId))
        {
            return 0; // counted where the way first went through it
        }
        const Serialize::BaseWalkStep here{ classData.m_typeId, below };
        size_t count = 0;
        for (const ClassElement& element : classData.m_elements)
        {
            if ((element.m_flags & ClassElement::FLG_BASE_CLASS) != 0)
            {
                const ClassData* baseClass = serializeContext.FindClassData(element.m_typeId);
                count += baseClass ? CountElements(serializeContext, *baseClass, &here) : 0;
            }
            else
            {
                ++count;
            }
        }
        return count;
    }

    // For a field held by value, object is the address of the field; for a pointer field it is the
    // address of the pointer, which LoadToPointer may replace. Mixing up the two would write
    // object data over the pointer.
    ResultCode JsonDeserializer::LoadWithClassElement(void* object, const rapidjson::Value& value, const ClassElement& classElement,
                                                      JsonDeserializerContext& context)
    {
        if ((classElement.m_flags & ClassElement::FLG_POINTER) == 0)
        {
            // Passes false for isNewInstance because the field is part of an object that was
            // constructed earlier and already has a value worth keeping.
            return Load(object, classElement.m_typeId, value, false, UseTypeDeserializer::Yes, context);
        }
        if (!classElement.m_azRtti)
        {
            return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Failed to retrieve rtti information for %s.", classElement.m_name);
        }
        VQ_Assert(classElement.m_azRtti->GetTypeId() == classElement.m_typeId, "Type id mismatch during deserialization of a json file. (%s vs %s)",
                  Braced(classElement.m_azRtti->GetTypeId()).c_str(), Braced(classElement.m_typeId).c_str());
        return LoadToPointer(object, classElement.m_typeId, value, UseTypeDeserializer::Yes, context);
    }

    // ResolvePointer first makes the pointer refer to an object of the right concrete type, then
    // Load fills that object, and last the pointer is turned back into the declared type.
    ResultCode JsonDeserializer::LoadToPointer(void* pointerSlot, const Uuid& typeId, const rapidjson::Value& value, UseTypeDeserializer custom,
                                               JsonDeserializerContext& context)
    {
        const ClassData* declaredClass = FindClassData(typeId, context);
        if (!declaredClass)
        {
            return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Failed to retrieve serialization information for %s.", Braced(typeId).c_str());
        }
        // Stands in for a declared class that has no run-time type information of its own. It is a
        // local that rtti may refer to, so the reference must not outlive this call.
        const JsonInternal::DeclaredTypeRtti declaredOnly(*declaredClass);
        const IRttiHelper& rtti = declaredClass->m_azRtti ? *declaredClass->m_azRtti : declaredOnly;
        VQ_Assert(rtti.GetTypeId() == typeId, "Type id mismatch during deserialization of a json file. (%s vs %s)",
                  Braced(rtti.GetTypeId()).c_str(), Braced(typeId).c_str());

        void*& slot = *static_cast<void**>(pointerSlot);
        // Remembers whether the pointer was empty on entry, which decides at the end who owns a
        // failed object.
        const void* original = slot;
        ResultCode status(Tasks::RetrieveInfo);
        Uuid resolvedType = typeId;
        // False does not always mean failure: a JSON null ends here too, with a Success status. In
        // either case status is already the final answer.
        if (!ResolvePointer(pointerSlot, resolvedType, status, value, rtti, context))
        {
            return status;
        }
        const ClassData* resolvedClass = FindClassData(resolvedType, context);
        if (!resolvedClass)
        {
            return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Failed to retrieve serialization information for pointer type %s.",
                          Braced(typeId).c_str());
        }
        // Keeps the address as the resolved type, because the slot is about to be converted and
        // the factory needs this one to destroy the object.
        void* object = slot;
        status = Load(object, resolvedType, value, true, custom, context);
        // Readers of the slot expect a pointer to the declared type. If that base lies 16 bytes
        // into the object, an object at 0x1000 is stored as 0x1010. Without run-time type
        // information the address is stored unchanged.
        slot = resolvedClass->m_azRtti ? resolvedClass->m_azRtti->Cast(object, typeId) : object;

        const Processing processing = status.GetProcessing();
        // Undoes a creation only where the pointer was empty before: the object made here is
        // destroyed and the pointer is null again. An object that was held before, or one that
        // replaced it, stays in place even if reading it failed partway.
        if (!original && (processing == Processing::Halted || processing == Processing::Altered))
        {
            VQ_Assert(resolvedClass->m_factory,
                      "Expected class data to have a factory as it was previously used in the Json Deserializer to create a new instance.");
            if (resolvedClass->m_factory)
            {
                resolvedClass->m_factory->Destroy(object);
            }
            slot = nullptr;
        }
        return status;
    }

    // objectType goes in as the declared type and comes out as the type to load. On true the slot
    // holds the address of an object as that type; on false nothing is left to load and status
    // tells why.
    bool JsonDeserializer::ResolvePointer(void* pointerSlot, Uuid& objectType, ResultCode& status, const rapidjson::Value& value,
                                          const IRttiHelper& rtti, JsonDeserializerContext& context)
    {
        void*& slot = *static_cast<void**>(pointerSlot);
        // JSON null asks for an empty pointer. An object held now has to be destroyed first, and
        // if that is impossible the pointer keeps it and the load fails.
        if (value.IsNull())
        {
            if (slot && !DestroyPointee(slot, rtti, status, context))
            {
                return false;
            }
            status = ResultCode(Tasks::ReadField, Outcomes::Success);
            return false;
        }

        const TypeIdLookup lookup = LoadTypeIdFromJsonObject(value, rtti, context);
        if (lookup.m_source == TypeIdSource::NotFound || lookup.m_source == TypeIdSource::Ambiguous)
        {
            const bool ambiguous = lookup.m_source == TypeIdSource::Ambiguous;
            const auto typeMember = value.IsObject() ? value.FindMember(TypeIdMember) : value.MemberEnd();
            // Quotes the name from the document when there is one. The length limits the output,
            // and Report cuts a very long name to its buffer.
            if (value.IsObject() && typeMember != value.MemberEnd() && typeMember->value.IsString())
            {
                const int length = static_cast<int>(typeMember->value.GetStringLength());
                const char* text = typeMember->value.GetString();
                status = ambiguous ? Report(context, Tasks::RetrieveInfo, Outcomes::Unknown,
                                            "Unable to resolve provided type %.*s because the same name points to multiple types.", length, text)
                                   : Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to resolve provided type: %.*s.", length, text);
            }
            else
            {
                status = context.Report(Tasks::RetrieveInfo, Outcomes::Unknown,
                                        ambiguous ? "Unable to resolve provided type because the same name points to multiple types."
                                                  : "Unable to resolve provided type.");
            }
            return false;
        }

        // The declared type needs no cast check. Any other type must be registered and derive from
        // the declared one, otherwise the pointer would end up referring to an unrelated object.
        if (lookup.m_typeId != objectType)
        {
            const ClassData* foundClass = FindClassData(lookup.m_typeId, context);
            if (!foundClass)
            {
                status = Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Serialization information for target type %s not found.",
                                Braced(lookup.m_typeId).c_str());
                return false;
            }
            // The serialize context is used without a null test here because foundClass could not
            // have been found without it.
            if (!context.GetSerializeContext()->CanDowncast(lookup.m_typeId, objectType, foundClass->m_azRtti, &rtti))
            {
                status = context.Report(Tasks::Convert, Outcomes::TypeMismatch, "Requested type can't be cast to the type of the target value.");
                return false;
            }
            objectType = lookup.m_typeId;
        }

        // An object held of another type than the text names is replaced, but only once its replacement exists:
        // a type that cannot be made fails the load with the held object still in place.
        const SerializeContext::ClassData* replacedClass = nullptr;
        if (slot)
        {
            const Uuid actualType = rtti.GetInstanceTypeId(slot);
            if (lookup.m_source == TypeIdSource::FromDeclaredType)
            {
                // An existing object of a derived type is kept and loaded as what it is.
                objectType = actualType;
            }
            // Covers both an unnamed type and a name that equals what is held: the object is
            // reused, so fields absent from the JSON keep their current values.
            if (actualType == objectType)
            {
                if (void* cast = rtti.Cast(slot, objectType))
                {
                    // From here until LoadToPointer converts it back, the slot holds the address
                    // of the concrete type and not of the declared one.
                    slot = cast;
                    return true;
                }
            }
            // Say the pointer holds a Square and the JSON names Circle. The types differ, so the
            // class able to destroy the Square is looked up now, the Circle is created further
            // down, and only then is the Square destroyed.
            if (lookup.m_source == TypeIdSource::FromJson)
            {
                replacedClass = DestroyableClass(slot, rtti, status, context);
                if (!replacedClass)
                {
                    return false;
                }
            }
        }

        const ClassData* createClass = FindClassData(objectType, context);
        if (!createClass)
        {
            status = Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to find serialization information for type %s.",
                            Braced(objectType).c_str());
            return false;
        }
        if (!createClass->m_factory)
        {
            status = context.Report(Tasks::RetrieveInfo, Outcomes::Catastrophic, "Unable to find the factory needed to clear to create a new value.");
            return false;
        }
        // Typical for an empty pointer to an abstract base when the JSON has no "$type": the
        // declared type is then the one to create, and it has no instances of its own.
        if (createClass->m_azRtti && createClass->m_azRtti->IsAbstract())
        {
            status = context.Report(Tasks::CreateDefault, Outcomes::Catastrophic, "Unable to create an instance of a base class.");
            return false;
        }
        if (!Serialize::CreatesOwnedInstances(createClass))
        {
            // Refused before the object held now is destroyed: the pointer keeps it.
            status = Report(context, Tasks::CreateDefault, Outcomes::Unsupported,
                            "Type %s is not loaded as an object pointed to: its factory gives out an object that lives elsewhere.",
                            Braced(objectType).c_str());
            return false;
        }
        // The refusals above all come before this call, so none of them has to give back a new
        // object. After it only a null result can still fail, and the old object is then still in
        // place.
        void* created = createClass->m_factory->Create("Json Serializer");
        if (!created)
        {
            status = context.Report(Tasks::CreateDefault, Outcomes::Catastrophic, "Unable to create a new instance.");
            return false;
        }
        if (replacedClass)
        {
            Destroy(slot, *replacedClass, rtti);
        }
        slot = created;
        return true;
    }

    // A value without "$type", including one that is no object at all such as 5 for a pointer to
    // int, means the declared type.
    JsonDeserializer::TypeIdLookup JsonDeserializer::LoadTypeIdFromJsonObject(const rapidjson::Value& value, const IRttiHelper& rtti,
                                                                              JsonDeserializerContext& context)
    {
        if (value.IsObject())
        {
            const auto member = value.FindMember(TypeIdMember);
            if (member != value.MemberEnd())
            {
                // A "$type" that is not text gives an empty lookup instead of falling back to the
                // declared type, so a malformed entry does not pass as an absent one.
                return member->value.IsString() ? LoadTypeIdFromJsonString(member->value, &rtti, context) : TypeIdLookup{};
            }
        }
        return TypeIdLookup{ rtti.GetTypeId(), TypeIdSource::FromDeclaredType };
    }

    // A braced id takes precedence over a name and needs no serialize context. It is returned
    // without a look at whether the type is registered.
    JsonDeserializer::TypeIdLookup JsonDeserializer::LoadTypeIdFromJsonString(const rapidjson::Value& value, const IRttiHelper* baseRtti,
                                                                              JsonDeserializerContext& context)
    {
        if (!value.IsString())
        {
            return {};
        }
        std::string_view text(value.GetString(), value.GetStringLength());
        Uuid braced;
        if (FindBracedUuid(text, braced))
        {
            return TypeIdLookup{ braced, TypeIdSource::FromJson };
        }
        // Names are compared by hash, so a stray blank would make " Circle" a different name. The
        // cast to unsigned char is required because isspace is undefined for negative values,
        // which char can hold for bytes above 127.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        {
            text.remove_prefix(1);
        }
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        {
            text.remove_suffix(1);
        }
        const SerializeContext* serializeContext = context.GetSerializeContext();
        if (!serializeContext)
        {
            return {};
        }
        // One name can belong to several types, for example to classes in different namespaces, so
        // the lookup gives a list.
        const VQStd::vector<Uuid> candidates = serializeContext->FindClassId(LowerCaseCrc(text.data(), text.size()));
        if (candidates.empty())
        {
            return {};
        }
        // A single candidate is returned without being compared with the base; ResolvePointer
        // makes that check itself and reports a mismatch with its own message.
        if (candidates.size() == 1)
        {
            return TypeIdLookup{ candidates.front(), TypeIdSource::FromJson };
        }
        // Settles a shared name by what the pointer could hold. Of two candidates with one derived
        // from the base, that one is taken; if both or neither fit, the name stays ambiguous.
        // Without a base there is nothing to choose by.
        if (baseRtti)
        {
            const Uuid* single = nullptr;
            size_t kept = 0;
            for (const Uuid& candidate : candidates)
            {
                const ClassData* candidateClass = serializeContext->FindClassData(candidate);
                if (serializeContext->CanDowncast(candidate, baseRtti->GetTypeId(), candidateClass ? candidateClass->m_azRtti : nullptr, baseRtti))
                {
                    // Points into candidates, which lives until the function returns, and is read
                    // only when exactly one was kept.
                    single = &candidate;
                    ++kept;
                }
            }
            if (kept == 1)
            {
                return TypeIdLookup{ *single, TypeIdSource::FromJson };
            }
        }
        return TypeIdLookup{ Uuid(), TypeIdSource::Ambiguous };
    }

    // Reads a type id on its own, from text or from an object with a "$type" member. On failure
    // typeId becomes null and isExplicit is not written, so a caller should look at isExplicit
    // only after success.
    Result JsonDeserializer::LoadTypeId(Uuid& typeId, const rapidjson::Value& value, JsonDeserializerContext& context, const Uuid* baseTypeId,
                                        bool* isExplicit)
    {
        // A base without its own run-time type information still names the type its pointers hold, as it does when
        // such a pointer is read as a field: a smart pointer to a plain record read back must find it too.
        const IRttiHelper* baseRtti = nullptr;
        // Declared outside the block that fills it, because baseRtti may point into it until the
        // lookups below are done.
        std::optional<JsonInternal::DeclaredTypeRtti> declaredOnly;
        if (baseTypeId)
        {
            if (const ClassData* baseClass = FindClassData(*baseTypeId, context))
            {
                if (baseClass->m_azRtti)
                {
                    baseRtti = baseClass->m_azRtti;
                }
                else
                {
                    baseRtti = &declaredOnly.emplace(*baseClass);
                }
            }
        }
        TypeIdLookup lookup;
        if (value.IsObject())
        {
            // An object can be resolved only against a base, since without "$type" the base is the
            // answer. Text needs no base and uses one merely to choose between types of the same
            // name.
            if (baseRtti)
            {
                lookup = LoadTypeIdFromJsonObject(value, *baseRtti, context);
            }
        }
        else if (value.IsString())
        {
            lookup = LoadTypeIdFromJsonString(value, baseRtti, context);
        }

        switch (lookup.m_source)
        {
        // Both sources succeed and yield an id; isExplicit alone tells whether the JSON named the
        // type or the base supplied it.
        case TypeIdSource::FromJson:
        case TypeIdSource::FromDeclaredType:
            if (isExplicit)
            {
                *isExplicit = lookup.m_source == TypeIdSource::FromJson;
            }
            typeId = lookup.m_typeId;
            return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read type id from json value.");
        case TypeIdSource::NotFound:
            typeId = Uuid();
            return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unable to find type id with the provided string.");
        case TypeIdSource::Ambiguous:
            typeId = Uuid();
            return context.Report(Tasks::ReadField, Outcomes::Unknown,
                                  "The provided string points to multiple type ids. Use the uuid of the intended class instead.");
        }
        // Reached only if the source matches none of the cases above. The id is cleared here as
        // well, so no failing path leaves an old id behind.
        typeId = Uuid();
        return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unknown result returned while loading type id.");
    }
} // namespace VQ
