/*
 * Converts a byte vector to and from a single JSON string, as a template over the vector's
 * allocator. The type id and name are put together from the template's own and the allocator's, so
 * that instances for different allocators can be told apart at run time. Load and Store first
 * compare the given type id with that of their exact vector type, since the void pointers carry no
 * type, and only then cast. Decoding goes through a temporary vector, and encoding through a
 * temporary string that is copied into the JSON document.
 */
#pragma once
// JSON serializer of byte vectors: one JSON string holding the bytes in
// Base64 (RFC 4648 alphabet, "=" padding, no line breaks). A text that does
// not decode leaves the vector as it was. One instance per allocator type.

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    namespace JsonByteStreamInternal
    {
        Uuid TemplateId();
        TypeNameString TypeName(const char* allocatorName);
    } // namespace JsonByteStreamInternal

    template<class Allocator = VQStd::allocator_adapter<u8>>
    class JsonByteStreamSerializer : public BaseJsonSerializer
    {
    public:
        using ByteStream = VQStd::vector<u8, Allocator>;

        // The name is built on the first call and kept in a static, because the returned pointer
        // refers to its characters and has to outlive the call.
        static const char* TYPEINFO_Name()
        {
            static const TypeNameString s_name = JsonByteStreamInternal::TypeName(VqTypeInfo<Allocator>::Name());
            return s_name.c_str();
        }
        static Uuid TYPEINFO_Uuid()
        {
            // Combines the template's id with the allocator's, giving the same id for the same
            // allocator type each time.
            static const Uuid s_id = Internal::TemplateInstanceTypeId(JsonByteStreamInternal::TemplateId(), { VqTypeInfo<Allocator>::Uuid() });
            return s_id;
        }
        VQ_RTTI_NO_TYPE_INFO_DECL(JsonByteStreamSerializer, BaseJsonSerializer)
        VQ_CLASS_ALLOCATOR(JsonByteStreamSerializer, SystemAllocator)

        JsonSerializationResult::Result Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                             JsonDeserializerContext& context) override
        {
            using namespace JsonSerializationResult;
            // Behind a pointer of another type lies no byte vector: writing one there would corrupt it.
            if (outputValueTypeId != VqTypeInfo<ByteStream>::Uuid())
            {
                VQ_Assert(false, "Unable to deserialize VQStd::vector<VQ::u8>> to json because the provided type is %s",
                          outputValueTypeId.ToString<VQStd::string>().c_str());
                return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unexpected type id for a ByteStream value.");
            }
            // Comes after the type test, so a null target of the wrong type is reported as a type
            // error.
            if (!outputValue)
            {
                return ReportMissingOutput(context);
            }
            switch (inputValue.GetType())
            {
            case rapidjson::kStringType:
            {
                // Decode is given a vector with the default allocator whatever Allocator is. The
                // target is assigned after decoding has succeeded, which replaces its former bytes
                // instead of appending to them.
                VQStd::vector<u8> decoded;
                if (!StringFunc::Base64::Decode(decoded, inputValue.GetString(), inputValue.GetStringLength()))
                {
                    return context.Report(Tasks::ReadField, Outcomes::Invalid, "Decode of Base64 encoded ByteStream failed.");
                }
                // Vectors with different allocators are different types, so the buffer can be
                // moved just when both types are the same. Otherwise the bytes are copied into a
                // vector of the target's type.
                if constexpr (std::is_same_v<ByteStream, VQStd::vector<u8>>)
                {
                    *static_cast<ByteStream*>(outputValue) = std::move(decoded);
                }
                else
                {
                    *static_cast<ByteStream*>(outputValue) = ByteStream(decoded.begin(), decoded.end());
                }
                return context.Report(Tasks::ReadField, Outcomes::Success, "Successfully read ByteStream.");
            }
            case rapidjson::kNullType:
            case rapidjson::kFalseType:
            case rapidjson::kTrueType:
            case rapidjson::kNumberType:
            case rapidjson::kArrayType:
            case rapidjson::kObjectType:
                return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                      "Unsupported type. ByteStream values cannot be read from arrays, objects, nulls, booleans or numbers.");
            }
            // Reached when the type value is none of those listed, as the switch has no default
            // label.
            return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for ByteStream value.");
        }

        JsonSerializationResult::Result Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                              const Uuid& valueTypeId, JsonSerializerContext& context) override
        {
            using namespace JsonSerializationResult;
            // Both conditions guard the cast below, which would otherwise read through null or
            // treat a foreign object as a vector.
            if (valueTypeId != VqTypeInfo<ByteStream>::Uuid() || !inputValue)
            {
                VQ_Assert(false, "Unable to serialize VQStd::vector<VQ::u8> to json because the provided type is %s",
                          valueTypeId.ToString<VQStd::string>().c_str());
                return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unexpected type id for a ByteStream value.");
            }
            const ByteStream& bytes = *static_cast<const ByteStream*>(inputValue);
            // Compares length and contents. On a match nothing is written to the output, and
            // DefaultsUsed tells the caller so. When defaults are to be kept, the comparison is
            // skipped and the bytes are written.
            if (defaultValue && !context.ShouldKeepDefaults() && bytes == *static_cast<const ByteStream*>(defaultValue))
            {
                return context.Report(Tasks::WriteValue, Outcomes::DefaultsUsed, "Default ByteStream used.");
            }
            const VQStd::string text = StringFunc::Base64::Encode(bytes.data(), bytes.size());
            // Passing the allocator makes rapidjson copy the characters. Without the copy the JSON
            // value would point into a local string that is gone after the return.
            outputValue.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), context.GetJsonAllocator());
            return context.Report(Tasks::WriteValue, Outcomes::Success, "ByteStream successfully stored.");
        }
    };
} // namespace VQ
