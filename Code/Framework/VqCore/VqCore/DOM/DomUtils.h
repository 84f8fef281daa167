#pragma once
// Free functions around document values: text conversion through a backend,
// building a value from any call stream, deep copies and deep comparison; and
// the bridge to reflection: type ids as values, reflected objects loaded from
// and stored into values through the JSON serialization, and native data
// marshalled into values as plain data, as an opaque value or as a pointer.

#include <VqCore/DOM/DomBackend.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/DOM/DomVisitor.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

namespace VQ::Dom::Utils
{
    struct ComparisonParameters
    {
        //! Opaque values compare by the type they hold instead of by identity.
        bool m_treatOpaqueValuesOfSameTypeAsEqual = false;
    };

    Visitor::Result ReadFromString(Backend& backend, VQStd::string_view string, Lifetime lifetime, Visitor& visitor);
    //! The backend may rewrite the string; values read may view into it.
    Visitor::Result ReadFromStringInPlace(Backend& backend, VQStd::string& string, Visitor& visitor);
    VQ::Outcome<Value, VQStd::string> WriteToValue(const WriteCallback& writeCallback);
    VQ::Outcome<Value, VQStd::string> SerializedStringToValue(Backend& backend, VQStd::string_view string, Lifetime lifetime);
    VQ::Outcome<void, VQStd::string> ValueToSerializedString(Backend& backend, Value value, VQStd::string& buffer);

    //! Rebuilds every container; with copyStrings false, short and viewed strings view the source's text.
    Value DeepCopy(const Value& value, bool copyStrings = true);
    //! By content; member order of objects and node properties does not matter, node names take no part.
    bool DeepCompareIsEqual(const Value& lhs, const Value& rhs, const ComparisonParameters& parameters = {});

    //! The native type of data handed to the marshalling functions.
    struct MarshalTypeTraits
    {
        Uuid m_typeId;
        //! The data is the pointer itself.
        bool m_isPointer = false;
        //! Filled by callers for their own use; marshalling does not read them.
        bool m_isReference = false;
        bool m_isConst = false;
        u64 m_typeSize = 0;
    };

    //! Makes a VQStd::any holding a copy of the object at the address. This
    //! framework's any is the standard one, which cannot adopt raw bytes with an
    //! outside copy/move/destroy handler; the typed copy is made here instead.
    using TypeHandler = VQStd::function<VQStd::any(const void* data)>;

    template<class T>
    MarshalTypeTraits GetMarshalTypeTraits()
    {
        MarshalTypeTraits traits;
        traits.m_typeId = VqTypeInfo<std::remove_cvref_t<T>>::Uuid();
        traits.m_isPointer = std::is_pointer_v<std::remove_cvref_t<T>>;
        traits.m_isReference = std::is_reference_v<T>;
        traits.m_isConst = std::is_const_v<std::remove_reference_t<T>>;
        traits.m_typeSize = sizeof(std::remove_cvref_t<T>);
        return traits;
    }

    //! The copy maker for T; records T with the any type registry, so that an
    //! opaque value of T reports T's type id.
    template<class T>
    TypeHandler GetTypeHandler()
    {
        using Plain = std::remove_cvref_t<T>;
        Serialize::RecordAnyType<Plain>(VqTypeInfo<Plain>::Uuid());
        return [](const void* data) { return VQStd::any(*static_cast<const Plain*>(data)); };
    }

    //! The string the JSON serialization writes for the id; the empty string when it writes none.
    Value TypeIdToDomValue(const Uuid& typeId);
    //! The null id when none could be read.
    Uuid DomValueToTypeId(const Value& value, const Uuid* baseClassTypeId = nullptr);
    //! The type a value of this kind stands for; the held type for opaque values.
    Uuid GetValueTypeId(const Value& value);

    bool CanLoadViaJsonSerialization(const Uuid& typeId, const Value& value, JsonDeserializerSettings settings = {});
    JsonSerializationResult::ResultCode LoadViaJsonSerialization(
        void* object, const Uuid& typeId, const Value& value, const JsonDeserializerSettings& settings = {});
    //! Every string is copied out of the scratch JSON, so the output owns its text.
    JsonSerializationResult::ResultCode StoreViaJsonSerialization(
        const void* object, const void* defaultObject, const Uuid& typeId, Value& output, const JsonSerializerSettings& settings = {});

    //! An object {"$type": "pointer", "value": address, "pointerType": type} ("pointerType" left out for types without a name).
    Value MarshalTypedPointerToValue(const void* pointer, const Uuid& typeId);
    //! Null unless the value is an opaque value of that type or a pointer object to it; a null type id accepts any pointer object.
    //! The address is taken on trust: only values this process marshalled may come here, never documents read from text.
    void* TryMarshalValueToPointer(const Value& value, const Uuid& typeId = Uuid());
    //! Whether this process marshalled the address as a pointer to that type (an address may be marshalled as several).
    bool IsMarshalledPointer(const void* pointer, const Uuid& typeId);
    //! Pointers become pointer objects, data with a JSON form its stored value, anything else an opaque copy.
    Value MarshalOpaqueValue(const void* data, const MarshalTypeTraits& traits, const TypeHandler& handler);
    //! A document value itself is copied (sharing its containers); anything else as MarshalOpaqueValue.
    Value ValueFromType(const void* data, const MarshalTypeTraits& traits, const TypeHandler& handler);
} // namespace VQ::Dom::Utils
