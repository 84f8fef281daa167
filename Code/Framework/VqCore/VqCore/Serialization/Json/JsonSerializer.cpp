/*
 * Writes a reflected C++ object as JSON and leaves out fields that equal those of a default
 * object. Store and StoreFromPointer look up the class data, and StoreWithClassData then picks a
 * registered serializer, the enum path or the walk over the fields, where StoreClass and
 * StoreWithClassElement recurse into nested values. Pointers first pass through ResolvePointer,
 * which settles the real class, the object to compare with and the need for "$type". The result
 * codes of the steps are folded together, and a field's code decides whether its parent keeps it.
 * A per-thread depth count and the check for repeated bases keep the recursion finite.
 */
#include <VqCore/Serialization/Json/JsonSerializer.h>
#include <VqCore/Serialization/Json/DeclaredTypeRtti.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/Json/JsonEnumUnderlyingType.h>
#include <VqCore/Serialization/Json/JsonMerger.h>
#include <VqCore/Serialization/Json/JsonNestingLevel.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/Internal/WalkedObjects.h>
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <cstdio>
#include <map>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        // Element flag: the field has no default to compare with.
        constexpr u32 ElementNoDefaultValue = 1u << 2;

        // Returns null both for an unknown type and for a context without a SerializeContext;
        // callers report the two alike.
        const SerializeContext::ClassData* FindClassData(const Uuid& typeId, const JsonSerializerContext& context)
        {
            const SerializeContext* serializeContext = context.GetSerializeContext();
            return serializeContext ? serializeContext->FindClassData(typeId) : nullptr;
        }

        // Null is no error here: the callers then fall back on the class data.
        BaseJsonSerializer* FindSerializer(const Uuid& typeId, const JsonSerializerContext& context)
        {
            const JsonRegistrationContext* registration = context.GetRegistrationContext();
            return registration ? registration->GetSerializerForType(typeId) : nullptr;
        }

        // Callers pass c_str() of the returned temporary, which lives until the end of the full
        // expression and so outlasts the call that formats it.
        VQStd::string Braced(const Uuid& id)
        {
            return id.ToString<VQStd::string>();
        }

        // How many fields deep the stores of this thread stand. Pointer fields are followed wherever they lead,
        // so objects that point at each other made the store recurse until the stack ran out; a document deeper
        // than JsonMerger::MaxNestingDepth could not be written anyway.
        thread_local size_t t_fieldLevels = 0;

        // Out of line: inlined, its message buffer made every frame of the field walk 1 KiB larger, and a store
        // recurses through several such frames per nested field.
        [[gnu::noinline]] Result Report(JsonSerializerContext& context, Tasks task, Outcomes outcome, const char* format, const char* argument)
        {
            char message[1024];
            // The format must hold exactly one %s for the argument. Longer text is cut at 1023
            // characters and still terminated.
            snprintf(message, sizeof(message), format, argument);
            return context.Report(task, outcome, message);
        }

        // After a serializer stored a value: add "$type" in front unless it halted or none is wanted.
        ResultCode FinishSerializerStore(ResultCode result, rapidjson::Value& output, const SerializeContext::ClassData& classData,
                                         JsonSerializer::StoreTypeId storeTypeId, JsonSerializerContext& context)
        {
            if (storeTypeId == JsonSerializer::StoreTypeId::No || result.GetProcessing() == Processing::Halted)
            {
                return result;
            }
            // The Success from InsertTypeId turns a DefaultsUsed result into PartialDefaults, so
            // the parent keeps the member and the type name isn't lost.
            return result.Combine(JsonSerializer::InsertTypeId(output, classData, context));
        }
    } // namespace

    // Tries the serialize context first and the class factory second. Which of them made the
    // object decides how Reset gives it up.
    bool JsonSerializer::DefaultInstance::Create(SerializeContext* serializeContext, const ClassData& classData)
    {
        // Releases an earlier instance first, so that the object can be filled again without
        // leaking.
        Reset();
        if (serializeContext)
        {
            m_held = serializeContext->CreateAny(classData.m_typeId);
            // The instance lives inside m_held, so m_factory stays null and the any keeps
            // ownership.
            if (void* held = Serialize::GetAnyValueAddress(m_held))
            {
                m_instance = held;
                return true;
            }
        }
        if (!classData.m_factory)
        {
            return false;
        }
        m_instance = classData.m_factory->Create(classData.m_name);
        // A stored factory marks the instance as one that has to be destroyed through it.
        m_factory = m_instance ? classData.m_factory : nullptr;
        return m_instance != nullptr;
    }

    void JsonSerializer::DefaultInstance::Reset()
    {
        // Without a factory the pointer leads into m_held, and destroying it here as well would
        // end the same object twice.
        if (m_instance && m_factory)
        {
            m_factory->Destroy(m_instance);
        }
        m_held.reset();
        m_instance = nullptr;
        m_factory = nullptr;
    }

    // Takes the address of the object itself, unlike StoreFromPointer. Without a default object,
    // and when defaults are not to be kept, it creates a fresh instance to compare with.
    ResultCode JsonSerializer::Store(rapidjson::Value& output, const void* object, const void* defaultObject, const Uuid& typeId,
                                     UseTypeSerializer custom, JsonSerializerContext& context)
    {
        if (!object)
        {
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Target object for Json Serialization is pointing to nothing during storing.");
        }
        if (custom == UseTypeSerializer::Yes)
        {
            // The serializer is looked up before the class data, so a type that has one can be
            // stored without being reflected.
            if (BaseJsonSerializer* serializer = FindSerializer(typeId, context))
            {
                output.SetObject();
                return serializer->Store(output, object, defaultObject, typeId, context);
            }
        }
        const ClassData* classData = FindClassData(typeId, context);
        if (!classData)
        {
            return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Failed to retrieve serialization information for %s.", Braced(typeId).c_str());
        }
        // When defaults are kept, nothing is left out for being equal, so no instance is created
        // and a null default is passed on.
        if (defaultObject || context.ShouldKeepDefaults())
        {
            return StoreWithClassData(output, object, defaultObject, *classData, StoreTypeId::No, custom, context);
        }

        // Has a task but no outcome, so it leaves the verdict of the store untouched unless the
        // default instance can't be made.
        ResultCode result(Tasks::WriteValue);
        DefaultInstance instance;
        if (!instance.Create(context.GetSerializeContext(), *classData))
        {
            // The store goes on without a default to compare with. Unless the callback changes it,
            // Unsupported stays in the final code, and a Success from the store makes the
            // processing PartialAlter.
            result = context.Report(Tasks::CreateDefault, Outcomes::Unsupported, "No factory available to create a default object for comparison.");
        }
        const ResultCode stored = StoreWithClassData(output, object, instance.Get(), *classData, StoreTypeId::No, UseTypeSerializer::Yes, context);
        return ResultCode::Combine(result, stored);
    }

    // Here object and defaultObject are addresses of pointer variables, not of the objects. The
    // object address must not be null, as ResolvePointer reads through it; a null defaultObject is
    // allowed.
    ResultCode JsonSerializer::StoreFromPointer(rapidjson::Value& output, const void* object, const void* defaultObject, const Uuid& typeId,
                                                UseTypeSerializer custom, JsonSerializerContext& context)
    {
        const ClassData* classData = FindClassData(typeId, context);
        if (!classData)
        {
            return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Failed to retrieve serialization information for %s.", Braced(typeId).c_str());
        }
        // The RTTI helper and the class data must name the same type. A mismatch is asserted, but
        // the store continues.
        if (classData->m_azRtti && classData->m_azRtti->GetTypeId() != typeId)
        {
            VQ_Assert(false, "Type id mismatch in '%s' during serialization to a json file. (%s vs %s)", classData->m_name,
                      Braced(classData->m_azRtti->GetTypeId()).c_str(), Braced(typeId).c_str());
        }
        return StoreWithClassDataFromPointer(output, object, defaultObject, *classData, custom, context);
    }

    // Tries in this order: the serializer of the exact type, the enum path, the serializer of the
    // generic type, and last the walk over the fields. Reordering them would change which form a
    // type is written in.
    ResultCode JsonSerializer::StoreWithClassData(rapidjson::Value& output, const void* object, const void* defaultObject, const ClassData& classData,
                                                  StoreTypeId storeTypeId, UseTypeSerializer custom, JsonSerializerContext& context)
    {
        // Drops earlier content and provides the object that StoreClass and a "$type" member need.
        output.SetObject();
        if (custom == UseTypeSerializer::Yes)
        {
            if (BaseJsonSerializer* serializer = FindSerializer(classData.m_typeId, context))
            {
                const ResultCode result = serializer->Store(output, object, defaultObject, classData.m_typeId, context);
                return FinishSerializerStore(result, output, classData, storeTypeId, context);
            }
        }
        const bool isEnum = JsonEnumInternal::IsEnum(classData);
        if (isEnum)
        {
            // An enum is written as a string, a number or an array, none of which has room for a
            // "$type" member.
            if (storeTypeId == StoreTypeId::No)
            {
                return StoreEnum(output, object, defaultObject, classData, context);
            }
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unable to store type information in a JSON Serializer enum.");
        }
        const Uuid genericId = JsonEnumInternal::GenericTypeIdOf(classData, context.GetSerializeContext());
        // With equal ids there is no separate generic type, and the exact id was dealt with above.
        if (genericId != classData.m_typeId)
        {
            if (BaseJsonSerializer* serializer = FindSerializer(genericId, context))
            {
                // The serializer is found by the generic id but receives the concrete type id, so
                // it can tell which type it is storing.
                const ResultCode result = serializer->Store(output, object, defaultObject, classData.m_typeId, context);
                return FinishSerializerStore(result, output, classData, storeTypeId, context);
            }
        }
        // A container that gets this far has no serializer, and its contents can't be written
        // through the field walk.
        if (classData.m_container)
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                  "The Json Serializer uses custom serializers to store containers. If this message is encountered then a serializer "
                                  "for the target containers is missing, isn't registered or doesn't exist.");
        }
        ResultCode result(Tasks::WriteValue);
        if (storeTypeId == StoreTypeId::Yes)
        {
            // Added before the fields, which makes it the first member.
            output.AddMember(rapidjson::StringRef("$type"), StoreTypeName(classData, classData.m_typeId, context), context.GetJsonAllocator());
            // Counts the type name as written work. If all fields then equal their defaults, the
            // total is PartialDefaults instead of DefaultsUsed, and the parent keeps the member.
            result = ResultCode(Tasks::WriteValue, Outcomes::Success);
        }
        return result.Combine(StoreClass(output, object, defaultObject, classData, context));
    }

    // Replaces the two pointer addresses by the objects behind them through ResolvePointer, then
    // stores the pointee under its actual class.
    ResultCode JsonSerializer::StoreWithClassDataFromPointer(rapidjson::Value& output, const void* object, const void* defaultObject,
                                                             const ClassData& classData, UseTypeSerializer custom, JsonSerializerContext& context)
    {
        ResultCode status(Tasks::RetrieveInfo);
        StoreTypeId storeTypeId = StoreTypeId::No;
        // Has to live until the store below is done, because ResolvePointer may leave
        // defaultObject pointing to the instance it holds.
        DefaultInstance defaultStorage;
        const ClassData* resolvedClass = &classData;
        const JsonInternal::DeclaredTypeRtti declaredOnly(classData);
        // ResolvePointer needs a helper in any case, so a class without RTTI gets one built from
        // its class data.
        const IRttiHelper& rtti = classData.m_azRtti ? *classData.m_azRtti : declaredOnly;
        // Must be read before ResolvePointer, which overwrites defaultObject with the pointee or
        // with a fresh instance.
        const bool defaultHoldsNothing = !defaultObject || !*static_cast<const void* const*>(defaultObject);
        switch (ResolvePointer(status, storeTypeId, object, defaultObject, defaultStorage, resolvedClass, rtti, context))
        {
        // The status already says whether the null equals the default, and thus whether the parent
        // writes it.
        case PointerResolution::StoreNull:
            output.SetNull();
            return status;
        // The problem was reported inside ResolvePointer, so its status is passed on as it is.
        case PointerResolution::Handled:
            return status;
        default:
            break;
        }
        ResultCode result = StoreWithClassData(output, object, defaultObject, *resolvedClass, storeTypeId, custom, context);
        // Compared with a fresh instance, an object with default fields leaves nothing to write; but where the
        // default holds no object, left out it would read back as the default's null pointer. Written, even
        // as {}, it reads back as an object.
        if (defaultHoldsNothing && result.GetOutcome() == Outcomes::DefaultsUsed)
        {
            // DefaultsUsed merged with Success becomes PartialDefaults, which
            // StoreWithClassElement doesn't leave out.
            result.Combine(ResultCode(Tasks::WriteValue, Outcomes::Success));
        }
        return result;
    }

    // Stores one field into parentValue under the field's name, or, for a base class, the fields
    // of that base directly into parentValue. A field whose result holds nothing but defaults adds
    // no member unless defaults are kept.
    ResultCode JsonSerializer::StoreWithClassElement(rapidjson::Value& parentValue, const void* object, const void* defaultObject,
                                                     const ClassElement& classElement, JsonSerializerContext& context)
    {
        const ScopedContextPath path(context, classElement.m_name ? VQStd::string_view(classElement.m_name) : VQStd::string_view());
        const ClassData* classData = FindClassData(classElement.m_typeId, context);
        if (!classData)
        {
            return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Failed to retrieve serialization information for type %s.",
                          Braced(classElement.m_typeId).c_str());
        }
        if (classData->m_azRtti && classData->m_azRtti->GetTypeId() != classData->m_typeId)
        {
            VQ_Assert(false, "Type id mismatch in '%s' during serialization to a json file. (%s vs %s)", classData->m_name,
                      Braced(classData->m_azRtti->GetTypeId()).c_str(), Braced(classData->m_typeId).c_str());
        }
        // Without a default pointer the field can't be found equal to the enclosing default
        // object's field.
        if (classElement.m_flags & ElementNoDefaultValue)
        {
            defaultObject = nullptr;
        }
        // Base fields end up flat beside those of the derived class, with no member for the base
        // itself. Returning here also keeps bases out of the nesting count below.
        if (classElement.m_flags & ClassElement::FLG_BASE_CLASS)
        {
            // Bases found by id can lead back along the object's bases (type ids declared crosswise): stored again,
            // that class would be stored round and round until the stack runs out.
            if (Serialize::IsBaseOnTheWay(&context, classData->m_typeId))
            {
                // Invalid halts this base, but StoreClass still goes on to the next element.
                return Report(context, Tasks::WriteValue, Outcomes::Invalid,
                              "Base class element names class '%s', which is already on the way from the object to this base (type ids "
                              "declared twice?); the base is not stored again.",
                              classData->m_name ? classData->m_name : "");
            }
            // The last argument marks the object as a base part of the one being walked, not a new
            // object.
            return StoreClass(parentValue, object, defaultObject, *classData, context, true);
        }

        const JsonNestingLevel level(t_fieldLevels);
        // Tested before the value is stored, so a ring of pointers ends in a reported error and
        // not in an exhausted stack.
        if (level.TooDeep())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic,
                                  VQStd::string::format("The value is nested more than %zu fields deep, which a JSON document can't hold; pointers "
                                                        "that lead back to an object being stored make such a chain.",
                                                        JsonMerger::MaxNestingDepth));
        }
        rapidjson::Value value;
        // For a pointer field, object is the address of the pointer inside the class, which is the
        // form the pointer variant expects.
        const ResultCode result = (classElement.m_flags & ClassElement::FLG_POINTER)
            ? StoreWithClassDataFromPointer(value, object, defaultObject, *classData, UseTypeSerializer::Yes, context)
            : StoreWithClassData(value, object, defaultObject, *classData, StoreTypeId::No, UseTypeSerializer::Yes, context);
        // A halted value is dropped whole, so no half-written member reaches the parent.
        if (result.GetProcessing() == Processing::Halted)
        {
            return result;
        }
        if (!parentValue.IsObject())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic,
                                  "StoreWithClassElement can only write to objects. Unexpected type encountered.");
        }
        // Both an unset outcome and DefaultsUsed mean that nothing differs. A struct with one
        // changed field out of two yields PartialDefaults (5) and is therefore written, holding
        // just the changed field.
        const u32 storedOutcome = result.GetRaw() >> 16;
        if ((storedOutcome == 0 || storedOutcome == static_cast<u32>(Outcomes::DefaultsUsed)) && !context.ShouldKeepDefaults())
        {
            return result;
        }
        // StringRef doesn't copy, so the class data that owns the name must outlive the document.
        // AddMember moves the value and leaves it null.
        parentValue.AddMember(rapidjson::StringRef(classElement.m_name ? classElement.m_name : ""), value, context.GetJsonAllocator());
        return result;
    }

    // Walks the elements of the class in their registered order and folds their codes into one.
    // The default object, when there is one, must be of the class that classData describes, since
    // the same offsets are applied to both.
    ResultCode JsonSerializer::StoreClass(rapidjson::Value& output, const void* object, const void* defaultObject, const ClassData& classData,
                                          JsonSerializerContext& context, bool viaBase)
    {
        VQ_Assert(output.IsObject(), "Unable to write class to the json node as it's not an object.");
        if (classData.m_elements.empty())
        {
            // Success makes the parent write an empty object when defaults are kept; DefaultsUsed
            // makes it leave the member out.
            return context.Report(Tasks::WriteValue, context.ShouldKeepDefaults() ? Outcomes::Success : Outcomes::DefaultsUsed,
                                  "Class didn't contain any elements to store.");
        }
        // The issue callback runs inside the walk over the fields: the class keeps them until it ends.
        const Serialize::WalkedObject walked(&context, context.GetSerializeContext(), object, classData.m_typeId, viaBase);
        ResultCode result(Tasks::WriteValue);
        for (const ClassElement& element : classData.m_elements)
        {
            const void* field = static_cast<const char*>(object) + element.m_offset;
            const void* defaultField = defaultObject ? static_cast<const char*>(defaultObject) + element.m_offset : nullptr;
            // A failing field doesn't stop the loop: the fields after it are still written, and
            // the folded code carries the worst verdict.
            result.Combine(StoreWithClassElement(output, field, defaultField, element, context));
        }
        return result;
    }

    // Object and defaultObject come in as addresses of pointers and go out as addresses of
    // objects. The result tells the caller to write null, to return the status, or to store the
    // object under the class left in classData.
    JsonSerializer::PointerResolution JsonSerializer::ResolvePointer(ResultCode& status, StoreTypeId& storeTypeId, const void*& object,
                                                                     const void*& defaultObject, DefaultInstance& defaultStorage,
                                                                     const ClassData*& classData, const IRttiHelper& rtti,
                                                                     JsonSerializerContext& context)
    {
        object = *static_cast<const void* const*>(object);
        // A missing default and a default that holds null are treated alike from here on.
        defaultObject = defaultObject ? *static_cast<const void* const*>(defaultObject) : nullptr;
        if (!object)
        {
            // A null where the default holds an object is a real change and counts as Success, so
            // it gets written. If the default is null too, it is DefaultsUsed and can be left out.
            status = ResultCode(status.GetTask(), (context.ShouldKeepDefaults() || defaultObject) ? Outcomes::Success : Outcomes::DefaultsUsed);
            return PointerResolution::StoreNull;
        }

        const Uuid staticType = rtti.GetTypeId();
        const Uuid actualType = rtti.GetInstanceTypeId(object);
        // Without a default object the declared type stands in, so a pointee of just that type
        // needs no "$type".
        const Uuid actualDefaultType = defaultObject ? rtti.GetInstanceTypeId(defaultObject) : staticType;
        if (actualType != staticType)
        {
            const ClassData* actualClass = FindClassData(actualType, context);
            if (!actualClass)
            {
                status = Report(context, Tasks::RetrieveInfo, Outcomes::Unknown,
                                "Failed to retrieve serialization information for because type '%s' is unknown.", Braced(actualType).c_str());
                return PointerResolution::Handled;
            }
            classData = actualClass;
            // Take a Base pointer that holds a Derived. With a null default the types differ and
            // "$type" is written; with a Derived in the default they match and it is left out,
            // unless defaults are kept.
            storeTypeId = (actualType != actualDefaultType || context.ShouldKeepDefaults()) ? StoreTypeId::Yes : StoreTypeId::No;
            // The derived object can begin at another address than its base part, and the offsets
            // of its fields count from its own start.
            object = rtti.Cast(object, actualType);
        }
        else if (actualType != actualDefaultType)
        {
            // The pointer's own class where the default holds a derived object: unnamed, the value would be
            // read back into the default's object and come out as the derived class.
            storeTypeId = StoreTypeId::Yes;
        }

        if (actualDefaultType == actualType && defaultObject)
        {
            // The default needs the same cast as the object, or the offsets would compare
            // different places.
            defaultObject = rtti.Cast(defaultObject, actualType);
            return PointerResolution::StoreObject;
        }
        // A default of another class has another layout, so its fields can't be compared by
        // offset.
        defaultObject = nullptr;
        if (context.ShouldKeepDefaults())
        {
            return PointerResolution::StoreObject;
        }
        // By now classData is the actual class, so the fresh instance has the same layout as the
        // object.
        if (!defaultStorage.Create(context.GetSerializeContext(), *classData))
        {
            status = Report(context, Tasks::CreateDefault, Outcomes::Unsupported,
                            "No factory available to create a default pointer object for comparison for type %s.", Braced(actualType).c_str());
            // Ends the store of this pointer, whereas Store goes on without a default when it
            // can't create one.
            return PointerResolution::Handled;
        }
        // Points to the instance held by the caller's defaultStorage, which keeps ownership.
        defaultObject = defaultStorage.Get();
        return PointerResolution::StoreObject;
    }

    // AddMember appends at the end, so putting "$type" first means building a new object and
    // moving the old members behind it.
    ResultCode JsonSerializer::InsertTypeId(rapidjson::Value& output, const ClassData& classData, JsonSerializerContext& context)
    {
        // A serializer is free to replace the prepared object by a string, a number or an array,
        // which can't carry a type name.
        if (!output.IsObject())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Only able to store type information in a JSON Object.");
        }
        rapidjson::Document::AllocatorType& allocator = context.GetJsonAllocator();
        rapidjson::Value result(rapidjson::kObjectType);
        result.AddMember(rapidjson::StringRef("$type"), StoreTypeName(classData, classData.m_typeId, context), allocator);
        for (auto it = output.MemberBegin(); it != output.MemberEnd(); ++it)
        {
            // Moves names and values without a deep copy. The emptied members stay in output until
            // it is replaced below.
            result.AddMember(std::move(it->name), std::move(it->value), allocator);
        }
        output = std::move(result);
        return ResultCode(Tasks::WriteValue, Outcomes::Success);
    }

    ResultCode JsonSerializer::StoreTypeName(rapidjson::Value& output, const Uuid& typeId, JsonSerializerContext& context)
    {
        if (const ClassData* classData = FindClassData(typeId, context))
        {
            output = StoreTypeName(*classData, typeId, context);
            return context.Report(Tasks::WriteValue, Outcomes::Success, "Type id successfully stored to json value.");
        }
        // An unknown type leaves an empty object in output along with the reported error.
        output.SetObject();
        return Report(context, Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to retrieve description for type %s.", Braced(typeId).c_str());
    }

    // A name that belongs to one class is written alone. When several classes share it, the id
    // goes in front, separated by a space.
    rapidjson::Value JsonSerializer::StoreTypeName(const ClassData& classData, const Uuid& typeId, JsonSerializerContext& context)
    {
        const char* name = classData.m_name ? classData.m_name : "";
        const VQStd::string_view nameView(name);
        const SerializeContext* serializeContext = context.GetSerializeContext();
        // Classes are looked up by a checksum of their name, so this tells how many ids are
        // registered under it.
        const u32 nameCrc = static_cast<u32>(Crc32(nameView.data(), nameView.size(), true));
        if (serializeContext && serializeContext->FindClassId(nameCrc).size() > 1)
        {
            // Ambiguous names are written with the id in front so that loading finds the right class.
            const VQStd::string text = Braced(typeId) + " " + VQStd::string(nameView);
            // The text is a local string, so it is copied into the document's allocator.
            return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), context.GetJsonAllocator());
        }
        // Refers to the name without copying it, so the class data must outlive the JSON value.
        return rapidjson::Value(rapidjson::StringRef(name));
    }

    ResultCode JsonSerializer::StoreEnum(rapidjson::Value& output, const void* object, const void* defaultObject, const ClassData& classData,
                                         JsonSerializerContext& context)
    {
        const Uuid underlyingType = JsonEnumInternal::FindUnderlyingTypeAttribute(classData);
        // A null id means that the class data names no underlying type, and the width of the enum
        // would be unknown.
        if (underlyingType.IsNull())
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to find underlying type of enum in class data.");
        }
        const ClassData* underlying = FindClassData(underlyingType, context);
        if (!underlying)
        {
            return context.Report(Tasks::RetrieveInfo, Outcomes::Unknown, "Unable to retrieve information for underlying integral type of enum.");
        }
        // Finds the C++ type for the underlying type and calls the lambda with a value of it. Just
        // the type of that tag matters.
        return JsonEnumInternal::VisitUnderlyingType(
            classData, *underlying, context, "Rtti for underlying type %s, of enum is not registered. Enum Value can not be stored",
            "Unsupported underlying type %s for enum %s. Enum value can not be stored.",
            [&](auto tag) -> ResultCode
            {
                using T = decltype(tag);
                // Reads the enum's memory as T. A null default stays null and means there is
                // nothing to compare with.
                return StoreUnderlyingEnumType<T>(output, *static_cast<const T*>(object), static_cast<const T*>(defaultObject), classData, context);
            });
    }

    // Prefers the name of a constant equal to the value, then an array of the constants whose bits
    // it contains, and last the plain number. With A = 1 and B = 2, the value 2 gives "B" and 7
    // gives ["A", "B", 4].
    template<class T>
    Result JsonSerializer::StoreUnderlyingEnumType(rapidjson::Value& output, const T& value, const T* defaultValue, const ClassData& classData,
                                                   JsonSerializerContext& context)
    {
        using Unsigned = std::make_unsigned_t<T>;
        // False when defaults are kept, so that a value equal to its default is written as well.
        const bool isDefault = defaultValue && !context.ShouldKeepDefaults() && value == *defaultValue;
        // Keyed by the bits, so the array comes out in ascending order whatever the attribute
        // order. Of two constants with the same bits, the first one stays.
        std::map<u64, const Serialize::EnumConstant*> flags;
        for (const auto& [id, attribute] : classData.m_attributes)
        {
            if (static_cast<u32>(id) != Serialize::EnumValueKeyAttributeId)
            {
                continue;
            }
            const auto* constantAttribute = dynamic_cast<const AttributeData<Serialize::EnumConstant>*>(attribute.get());
            if (!constantAttribute)
            {
                // An unreadable constant is reported and passed over; the remaining ones can still
                // describe the value.
                context.Report(Tasks::RetrieveInfo, Outcomes::Unknown, "EnumConstant element was unable to be read from attribute ID 'EnumValue'");
                continue;
            }
            const Serialize::EnumConstant& constant = constantAttribute->Get(nullptr);
            // Brings the constant to the width of T, so that bits compare alike for signed types:
            // -1 in a short becomes 0xFFFF.
            const Unsigned constantBits = static_cast<Unsigned>(constant.m_value);
            // An exact match wins over flags collected so far. With A = 1, B = 2 and AB = 3 in
            // that order, the value 3 is written as "AB".
            if (static_cast<T>(constantBits) == value)
            {
                if (!isDefault)
                {
                    output.SetString(constant.m_description.c_str(), static_cast<rapidjson::SizeType>(constant.m_description.size()),
                                     context.GetJsonAllocator());
                    return context.Report(Tasks::WriteValue, Outcomes::Success, "Successfully stored Enum value as string");
                }
                // Writes nothing into output; the code tells the parent to leave the field out.
                return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Enum value defaulted as string");
            }
            // A zero constant is contained in any value and would show up in each array. The
            // others must have all their bits set in the value.
            if (constantBits != 0 && (static_cast<Unsigned>(value) & constantBits) == constantBits)
            {
                flags.emplace(static_cast<u64>(constantBits), &constant);
            }
        }
        // Tested after the loop so that a default value without a name of its own also counts as a
        // default.
        if (isDefault)
        {
            return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, flags.empty() ? "Enum value defaulted as int" : "Enum value defaulted as array");
        }
        rapidjson::Document::AllocatorType& allocator = context.GetJsonAllocator();
        if (!flags.empty())
        {
            output.SetArray();
            Unsigned remaining = static_cast<Unsigned>(value);
            for (const auto& [bits, constant] : flags)
            {
                output.PushBack(rapidjson::Value(constant->m_description.c_str(), static_cast<rapidjson::SizeType>(constant->m_description.size()),
                                                 allocator),
                                allocator);
                // Clearing works for overlapping constants too: with A = 1 and B = 3, the value 7
                // lists both and leaves 4.
                remaining = static_cast<Unsigned>(remaining & ~static_cast<Unsigned>(bits));
            }
            // Bits that no constant covers are added as a number, so the array still holds the
            // full value.
            if (remaining != 0)
            {
                if constexpr (std::is_signed_v<T>)
                {
                    // Goes back through T to restore the sign: 0x8000 left over in a short is
                    // written as -32768, not 32768.
                    output.PushBack(rapidjson::Value(static_cast<int64_t>(static_cast<T>(remaining))), allocator);
                }
                else
                {
                    output.PushBack(rapidjson::Value(static_cast<uint64_t>(remaining)), allocator);
                }
            }
            return context.Report(Tasks::WriteValue, Outcomes::Success, "Enum value defaulted as array");
        }
        // No constant matched even in part. A value of 0 without a constant for it also ends here,
        // as it contains no flags.
        if constexpr (std::is_signed_v<T>)
        {
            output.SetInt64(static_cast<int64_t>(value));
        }
        else
        {
            output.SetUint64(static_cast<uint64_t>(value));
        }
        return context.Report(Tasks::WriteValue, Outcomes::Success, "Successfully stored Enum value as int");
    }

    // The template's body is in a source file, so these instantiations are what other translation
    // units can link against.
    template Result JsonSerializer::StoreUnderlyingEnumType<short>(rapidjson::Value&, const short&, const short*, const ClassData&, JsonSerializerContext&);
    template Result JsonSerializer::StoreUnderlyingEnumType<int>(rapidjson::Value&, const int&, const int*, const ClassData&, JsonSerializerContext&);
    template Result JsonSerializer::StoreUnderlyingEnumType<long>(rapidjson::Value&, const long&, const long*, const ClassData&, JsonSerializerContext&);
    template Result JsonSerializer::StoreUnderlyingEnumType<unsigned char>(rapidjson::Value&, const unsigned char&, const unsigned char*, const ClassData&,
                                                                          JsonSerializerContext&);
    template Result JsonSerializer::StoreUnderlyingEnumType<unsigned short>(rapidjson::Value&, const unsigned short&, const unsigned short*,
                                                                           const ClassData&, JsonSerializerContext&);
    template Result JsonSerializer::StoreUnderlyingEnumType<unsigned int>(rapidjson::Value&, const unsigned int&, const unsigned int*, const ClassData&,
                                                                         JsonSerializerContext&);
    template Result JsonSerializer::StoreUnderlyingEnumType<unsigned long>(rapidjson::Value&, const unsigned long&, const unsigned long*,
                                                                          const ClassData&, JsonSerializerContext&);
} // namespace VQ
