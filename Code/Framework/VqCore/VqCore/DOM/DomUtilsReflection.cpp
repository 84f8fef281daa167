/*
 * Converts between C++ objects and DOM values, mostly by way of a temporary rapidjson document
 * that the JSON serializer fills or reads. Loading writes the value into that document and lets
 * the serializer fill the object; storing goes the other way and ends in a ValueWriter. Pointers
 * become small tagged objects instead, and their address and type are recorded in one shared
 * registry that is consulted before such an object is turned back into a pointer. A pointer must
 * therefore be marshalled here before it can be read back. ValueFromType chooses between these
 * routes and falls back to an opaque copy.
 */
#include <VqCore/DOM/DomUtils.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/DOM/Backends/JSON/JsonSerializationUtils.h>
#include <VqCore/DOM/DomValueWriter.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <mutex>
#include <set>
#include <utility>

namespace VQ::Dom::Utils
{
    namespace
    {
        using JsonSerializationResult::Outcomes;
        using JsonSerializationResult::Processing;
        using JsonSerializationResult::ResultCode;
        using JsonSerializationResult::Tasks;

        // MarshalTypedPointerToValue writes this marker and TryMarshalValueToPointer compares
        // against it, so both must take it from here.
        const VQ::Name& PointerTypeName()
        {
            // A literal views its own text and follows the dictionaries as they come and go; a name interned
            // here would hold a record of the dictionary it was made in, which reports it as leaked at its end.
            static const VQ::Name s_name = VQ::Name::FromStringLiteral("pointer", nullptr);
            return s_name;
        }

        // Shared result for the steps the serializer does not report itself: a type it cannot
        // handle, or a failed pass between Value and rapidjson.
        ResultCode ConversionFailed()
        {
            return ResultCode(Tasks::Convert, Outcomes::Catastrophic);
        }

        //! Type ids the serializer cannot name are worth a warning; a missing type name alone is not.
        ResultCode ReportTypeIdIssue(VQStd::string_view message, ResultCode result, VQStd::string_view path)
        {
            const bool unknownType = result.GetTask() == Tasks::RetrieveInfo && result.GetOutcome() == Outcomes::Unknown;
            if (result.GetProcessing() != Processing::Completed && !unknownType)
            {
                VQStd::string text(message);
                text.append("\n    Reason: ");
                result.AppendToString(text, path);
                text.append(".");
                VQ_Warning("JSON Serialization", false, "%s", text.c_str());
            }
            // Handed back as it came, so this callback reports an issue without changing how the
            // serializer goes on.
            return result;
        }

        //! The caller's contexts, else the component application's.
        template<class Settings>
        void FillContexts(Settings& settings)
        {
            // Just a null context is looked up, so one supplied by the caller is kept. The lookup
            // can leave the pointer null, which is why CanLoadViaJsonSerialization tests both
            // contexts afterwards.
            if (!settings.m_serializeContext)
            {
                ComponentApplicationBus::BroadcastResult(settings.m_serializeContext, &ComponentApplicationRequests::GetSerializeContext);
            }
            if (!settings.m_registrationContext)
            {
                ComponentApplicationBus::BroadcastResult(
                    settings.m_registrationContext, &ComponentApplicationRequests::GetJsonRegistrationContext);
            }
        }

        template<class Settings>
        bool IsSerializable(const Uuid& typeId, const Settings& settings)
        {
            // Callers may hold serializer or deserializer settings, so the two contexts are
            // carried over into the kind the check takes. Filling this copy leaves the caller's
            // settings untouched.
            JsonSerializerSettings serializerSettings;
            serializerSettings.m_serializeContext = settings.m_serializeContext;
            serializerSettings.m_registrationContext = settings.m_registrationContext;
            FillContexts(serializerSettings);
            return JsonSerialization::IsTypeSerializable(typeId, serializerSettings) != JsonTypeSupport::None;
        }

        bool ToRapidJson(const Value& value, rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator)
        {
            // Passing false announces the strings as persistent, so json may refer to the value's
            // text instead of copying it. The value has to outlive json, as it does in the callers
            // here, whose documents are local.
            return Json::WriteToRapidJsonValue(json, allocator, [&value](Visitor& visitor) { return value.Accept(visitor, false); })
                .IsSuccess();
        }
    } // namespace

    // Lets the serializer write the name of the id into a scratch document and takes the string
    // from there. An id that yields no string gives an empty string value, not a null one, so
    // MarshalTypedPointerToValue can call GetString on the result without checking its type.
    Value TypeIdToDomValue(const Uuid& typeId)
    {
        JsonSerializerSettings settings;
        settings.m_issueCallback = &ReportTypeIdIssue;
        FillContexts(settings);
        rapidjson::Document scratch;
        JsonSerialization::StoreTypeId(scratch, scratch.GetAllocator(), typeId, VQStd::string_view(), settings);
        if (scratch.IsString())
        {
            // The text belongs to scratch, which is destroyed on return, so it must be copied.
            return Value(VQStd::string_view(scratch.GetString(), scratch.GetStringLength()), true);
        }
        return Value(VQStd::string_view(), false);
    }

    // Tries the forms an id can take in turn: a type name, an opaque Uuid, a marshalled pointer to
    // a Uuid, and last the JSON form. The base class id plays a part for the type name alone.
    Uuid DomValueToTypeId(const Value& value, const Uuid* baseClassTypeId)
    {
        if (value.IsString())
        {
            const VQStd::string_view text = value.GetString();
            // A constant reference: the parser reads the value's own text.
            const rapidjson::Value json(rapidjson::StringRef(text.data(), static_cast<rapidjson::SizeType>(text.size())));
            Uuid typeId;
            JsonSerialization::LoadTypeId(typeId, json, baseClassTypeId, VQStd::string_view(), JsonDeserializerSettings());
            return typeId;
        }
        if (value.IsOpaqueValue())
        {
            // The pointer form of any_cast gives null for a payload of another type, which then
            // becomes a default Uuid.
            const Uuid* held = VQStd::any_cast<Uuid>(&value.GetOpaqueValue());
            return held ? *held : Uuid();
        }
        if (const auto* pointee = static_cast<const Uuid*>(TryMarshalValueToPointer(value, VqTypeInfo<Uuid>::Uuid())))
        {
            return *pointee;
        }
        Uuid loaded;
        // A halted load may already have written part of the id, so the result is dropped instead
        // of returned.
        if (LoadViaJsonSerialization(&loaded, VqTypeInfo<Uuid>::Uuid(), value, JsonDeserializerSettings()).GetProcessing() ==
            Processing::Halted)
        {
            return Uuid();
        }
        return loaded;
    }

    // Strings report string_view however their text is stored, and objects, arrays and nodes
    // report Value itself. An opaque value reports the type of its payload, not of the box around
    // it.
    Uuid GetValueTypeId(const Value& value)
    {
        switch (value.GetType())
        {
        case Type::Null:
            return VqTypeInfo<void>::Uuid();
        case Type::Int64:
            return VqTypeInfo<s64>::Uuid();
        case Type::Uint64:
            return VqTypeInfo<u64>::Uuid();
        case Type::Double:
            return VqTypeInfo<double>::Uuid();
        case Type::Bool:
            return VqTypeInfo<bool>::Uuid();
        case Type::String:
            return VqTypeInfo<VQStd::string_view>::Uuid();
        case Type::Object:
        case Type::Array:
        case Type::Node:
            return VqTypeInfo<Value>::Uuid();
        case Type::Opaque:
            return Serialize::GetAnyTypeId(value.GetOpaqueValue());
        }
        return Uuid();
    }

    // Answers by trying: the value is really loaded into a throwaway instance, so a call costs
    // about as much as the load itself. The settings are taken by value so that missing contexts
    // can be filled in here.
    bool CanLoadViaJsonSerialization(const Uuid& typeId, const Value& value, JsonDeserializerSettings settings)
    {
        FillContexts(settings);
        if (!settings.m_serializeContext || !settings.m_registrationContext || !IsSerializable(typeId, settings))
        {
            return false;
        }
        rapidjson::Document scratch;
        if (!ToRapidJson(value, scratch, scratch.GetAllocator()))
        {
            return false;
        }
        // The type is known by its id alone, so the serialize context has to build the instance.
        // Without an address there is nothing to load into and the answer is no.
        VQStd::any instance = settings.m_serializeContext->CreateAny(typeId);
        void* object = Serialize::GetAnyValueAddress(instance);
        if (!object)
        {
            return false;
        }
        // A partial load still counts as loadable; just a halted one does not.
        return JsonSerialization::Load(object, typeId, scratch, settings).GetProcessing() != Processing::Halted;
    }

    // Loads in place, so object must point to a live instance of the type named by typeId. When
    // the type is refused or the value cannot be written as JSON, the object is left untouched.
    ResultCode LoadViaJsonSerialization(void* object, const Uuid& typeId, const Value& value, const JsonDeserializerSettings& settings)
    {
        if (!IsSerializable(typeId, settings))
        {
            return ConversionFailed();
        }
        rapidjson::Document scratch;
        if (!ToRapidJson(value, scratch, scratch.GetAllocator()))
        {
            return ConversionFailed();
        }
        return JsonSerialization::Load(object, typeId, scratch, settings);
    }

    ResultCode StoreViaJsonSerialization(
        const void* object, const void* defaultObject, const Uuid& typeId, Value& output, const JsonSerializerSettings& settings)
    {
        if (!IsSerializable(typeId, settings))
        {
            return ConversionFailed();
        }
        rapidjson::Document scratch;
        ResultCode result = JsonSerialization::Store(scratch, scratch.GetAllocator(), object, defaultObject, typeId, settings);
        // Also after a failed store: what was written is handed on, with every string copied out of the scratch document.
        ValueWriter writer(output);
        if (!Json::VisitRapidJsonValue(scratch, writer, Lifetime::Temporary).IsSuccess())
        {
            // Combined with the store's result instead of replacing it, so the caller learns of
            // trouble in either step.
            result.Combine(ConversionFailed());
        }
        return result;
    }

    namespace
    {
        // A document can name any number as a pointer, and documents are read from text. Only an
        // address this process marshalled itself, with the type it was marshalled as, is ever
        // handed back, so a forged or damaged document cannot make the process touch memory it
        // never offered.
        class MarshalledPointers
        {
        public:
            // The key is the pair of address and type, since one address can be valid for two
            // types, such as a struct and its first member. Adding the same pair again changes
            // nothing.
            void Add(std::uintptr_t address, const Uuid& typeId)
            {
                std::lock_guard lock(m_mutex);
                m_pointers.emplace(address, typeId);
            }

            // A null type id asks whether the address was recorded under any type; otherwise the
            // exact pair must be present.
            bool Contains(std::uintptr_t address, const Uuid& typeId) const
            {
                std::lock_guard lock(m_mutex);
                if (!typeId.IsNull())
                {
                    return m_pointers.count({ address, typeId }) != 0;
                }
                // Pairs sort by address first, so the search lands on the first entry of this
                // address or of a higher one. With entries at 4096 and 8192, a query for 5000
                // lands on 8192 and the address comparison turns it down.
                const auto first = m_pointers.lower_bound({ address, Uuid() });
                return first != m_pointers.end() && first->first == address;
            }

        private:
            mutable std::mutex m_mutex;
            std::set<std::pair<std::uintptr_t, Uuid>> m_pointers;
        };

        // A function-local static is built once, on first use, even when several threads arrive
        // together.
        MarshalledPointers& GetMarshalledPointers()
        {
            static MarshalledPointers s_pointers;
            return s_pointers;
        }
    } // namespace

    // Records the pair first, then builds the object. For address 4096 it holds "$type" as
    // "pointer", "value" as the unsigned number 4096 and, if the type has a name, "pointerType".
    Value MarshalTypedPointerToValue(const void* pointer, const Uuid& typeId)
    {
        GetMarshalledPointers().Add(reinterpret_cast<std::uintptr_t>(pointer), typeId);
        Value result(Type::Object);
        result.AddMember(VQStd::string_view("$type"), Value(PointerTypeName().GetStringView(), false));
        result.AddMember(VQStd::string_view("value"), Value(static_cast<u64>(reinterpret_cast<std::uintptr_t>(pointer))));
        Value typeName = TypeIdToDomValue(typeId);
        if (!typeName.GetString().empty())
        {
            result.AddMember(VQStd::string_view("pointerType"), std::move(typeName));
        }
        return result;
    }

    // A null type id is refused here because Contains would take it to mean any type.
    bool IsMarshalledPointer(const void* pointer, const Uuid& typeId)
    {
        return pointer && !typeId.IsNull() && GetMarshalledPointers().Contains(reinterpret_cast<std::uintptr_t>(pointer), typeId);
    }

    // Returns the address behind an opaque payload or a marshalled pointer, and null for anything
    // else. A null typeId accepts a marshalled pointer of any type but no opaque value. The result
    // is borrowed: for an opaque value it points into the payload and is good only while that box
    // lives.
    void* TryMarshalValueToPointer(const Value& value, const Uuid& typeId)
    {
        if (value.IsOpaqueValue())
        {
            const Uuid held = Serialize::GetAnyTypeId(value.GetOpaqueValue());
            if (held.IsNull() || held != typeId)
            {
                return nullptr;
            }
            // The box is the value's own heap object; only the view of it is const.
            return Serialize::GetAnyValueAddress(const_cast<OpaqueType&>(value.GetOpaqueValue()));
        }
        if (!value.IsObject())
        {
            return nullptr;
        }
        auto type = value.FindMember(VQStd::string_view("$type"));
        if (type == value.MemberEnd() || !type->second.IsString() || type->second.GetString() != PointerTypeName().GetStringView())
        {
            return nullptr;
        }
        if (!typeId.IsNull())
        {
            auto pointerType = value.FindMember(VQStd::string_view("pointerType"));
            // An object without "pointerType", as made for a type that has no name, can be read
            // back only with a null typeId.
            if (pointerType == value.MemberEnd() || DomValueToTypeId(pointerType->second, nullptr) != typeId)
            {
                return nullptr;
            }
        }
        auto address = value.FindMember(VQStd::string_view("value"));
        // The address must be held as an unsigned integer, the way it was marshalled; a signed or
        // floating-point number is refused.
        if (address == value.MemberEnd() || !address->second.IsUint())
        {
            return nullptr;
        }
        const auto pointer = static_cast<std::uintptr_t>(address->second.GetUint64());
        if (!GetMarshalledPointers().Contains(pointer, typeId))
        {
            return nullptr;
        }
        return reinterpret_cast<void*>(pointer);
    }

    // A pointer is marshalled as such, other data is stored as JSON, and what the serializer
    // cannot store goes to the handler. For a pointer, data is the pointer itself, not the address
    // of one.
    Value MarshalOpaqueValue(const void* data, const MarshalTypeTraits& traits, const TypeHandler& handler)
    {
        if (traits.m_isPointer)
        {
            return MarshalTypedPointerToValue(data, traits.m_typeId);
        }
        JsonSerializerSettings quiet;
        // Failure is expected here, since it leads to the opaque form, so issues are passed on
        // without being reported.
        quiet.m_issueCallback = [](VQStd::string_view, ResultCode result, VQStd::string_view) { return result; };
        Value stored;
        if (StoreViaJsonSerialization(data, nullptr, traits.m_typeId, stored, quiet).GetProcessing() != Processing::Halted)
        {
            return stored;
        }
        // No JSON form: the value travels as an opaque copy.
        if (!handler)
        {
            // With neither a JSON form nor a handler the caller gets a null value.
            return Value();
        }
        return Value::FromOpaqueValue(handler(data));
    }

    // Data that is already a Value is copied out directly instead of making a trip through JSON.
    Value ValueFromType(const void* data, const MarshalTypeTraits& traits, const TypeHandler& handler)
    {
        if (traits.m_typeId == VqTypeInfo<Value>::Uuid())
        {
            return *static_cast<const Value*>(data);
        }
        return MarshalOpaqueValue(data, traits, handler);
    }
} // namespace VQ::Dom::Utils
