#include <VqCore/Serialization/Json/PointerJsonSerializer.h>

#include <VqCore/Serialization/PointerObject.h>

#include <charconv>
#include <cstdio>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        constexpr const char* AddressMember = "$address";
        constexpr const char* TypeMember = "$type";

        template<class... Args>
        Result Report(JsonBaseContext& context, ResultCode code, const char* format, Args... args)
        {
            char message[1024];
            snprintf(message, sizeof(message), format, args...);
            return context.Report(code, message);
        }

        const char* ClassName()
        {
            return VqTypeInfo<PointerObject>::Name();
        }

        //! "0x" (either case) reads hexadecimal, anything else decimal; the digits must be the whole rest of the
        //! text, as an address read from "12ab" would point somewhere else.
        bool ParseAddress(const VQStd::string& text, u64& address)
        {
            const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            const char* first = text.data() + (hex ? 2 : 0);
            const char* last = text.data() + text.size();
            u64 parsed = 0;
            const auto read = std::from_chars(first, last, parsed, hex ? 16 : 10);
            if (read.ec != std::errc() || read.ptr != last)
            {
                return false;
            }
            address = parsed;
            return true;
        }

        ResultCode LoadAddress(u64& address, const rapidjson::Value& input, JsonDeserializerContext& context)
        {
            ResultCode result = BaseJsonSerializer::ContinueLoading(&address, VqTypeInfo<u64>::Uuid(), input, context);
            if (result.GetProcessing() == Processing::Completed)
            {
                return result;
            }
            VQStd::string text;
            result = BaseJsonSerializer::ContinueLoading(&text, VqTypeInfo<VQStd::string>::Uuid(), input, context);
            if (result.GetProcessing() == Processing::Completed && !ParseAddress(text, address))
            {
                result.Combine(Report(context, ResultCode(Tasks::ReadField, Outcomes::Invalid), "Cannot convert string %s to a memory address",
                                      text.c_str()));
            }
            return result;
        }
    } // namespace

    Result PointerJsonSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                       JsonDeserializerContext& context)
    {
        // Another type's object would have an address and a type id written over it.
        if (outputValueTypeId != VqTypeInfo<PointerObject>::Uuid())
        {
            VQ_Assert(false, "Unable to deserialize %s to json because the provided type is %s", ClassName(), outputValueTypeId.ToFixedString().c_str());
            return context.Report(Tasks::ReadField, Outcomes::Catastrophic, "Unable to load a pointer object into an object of another type.");
        }
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        ResultCode result(Tasks::ReadField);
        switch (inputValue.GetType())
        {
        case rapidjson::kObjectType:
            break;
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kArrayType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return Report(context, ResultCode(Tasks::ReadField, Outcomes::Invalid), "Unsupported type. %s can only be read from an object.", ClassName());
        default:
            return Report(context, ResultCode(Tasks::ReadField, Outcomes::Unknown), "Unknown json type encountered for %s.", ClassName());
        }

        PointerObject loaded;
        const auto address = inputValue.FindMember(AddressMember);
        if (address == inputValue.MemberEnd())
        {
            result.Combine(Report(context, ResultCode(Tasks::ReadField, Outcomes::Missing), "Field \"%s\" is required for reading a %s.", AddressMember,
                                  ClassName()));
        }
        else
        {
            u64 value = 0;
            const ScopedContextPath path(context, AddressMember);
            result.Combine(LoadAddress(value, address->value, context));
            if (result.GetProcessing() == Processing::Completed)
            {
                loaded.m_address = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
            }
            else
            {
                result.Combine(Report(context, result, "Failed to read pointer address for %s.", ClassName()));
            }
        }

        const auto type = inputValue.FindMember(TypeMember);
        if (type == inputValue.MemberEnd())
        {
            result.Combine(Report(context, ResultCode(Tasks::ReadField, Outcomes::Missing), "Field \"%s\" is required for reading a %s.", TypeMember,
                                  ClassName()));
        }
        else
        {
            const ScopedContextPath path(context, TypeMember);
            result.Combine(ContinueLoading(&loaded.m_typeId, VqTypeInfo<Uuid>::Uuid(), type->value, context));
            if (result.GetProcessing() != Processing::Completed)
            {
                result.Combine(Report(context, result, "Failed to read type id for %s.", ClassName()));
            }
        }

        if (result.GetProcessing() == Processing::Completed)
        {
            *static_cast<PointerObject*>(outputValue) = loaded;
        }
        const Outcomes outcome = result.GetOutcome();
        const bool success = outcome == Outcomes::Success || outcome == Outcomes::Skipped || outcome == Outcomes::PartialSkip;
        return Report(context, result, success ? "Successfully loaded data into %s." : "Failed to load data into %s.", ClassName());
    }

    Result PointerJsonSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void*, const Uuid& valueTypeId,
                                        JsonSerializerContext& context)
    {
        if (valueTypeId != VqTypeInfo<PointerObject>::Uuid())
        {
            VQ_Assert(false, "Unable to serialize %s to json because the provided type is %s", ClassName(), valueTypeId.ToFixedString().c_str());
        }
        if (!inputValue || valueTypeId != VqTypeInfo<PointerObject>::Uuid())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Catastrophic, "Unable to store a pointer object from a missing object or one of another type.");
        }
        const PointerObject& pointer = *static_cast<const PointerObject*>(inputValue);
        ResultCode result(Tasks::WriteValue);
        if (!outputValue.IsObject())
        {
            outputValue.SetObject();
        }
        const u64 address = static_cast<u64>(reinterpret_cast<uintptr_t>(pointer.m_address));
        result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(AddressMember), &address, nullptr, VqTypeInfo<u64>::Uuid(), context));
        result.Combine(ContinueStoringToJsonObjectField(outputValue, rapidjson::StringRef(TypeMember), &pointer.m_typeId, nullptr, VqTypeInfo<Uuid>::Uuid(),
                                                        context));
        return Report(context, result, result.GetProcessing() == Processing::Completed ? "%s stored successfully." : "Failed to store %s.", ClassName());
    }
} // namespace VQ
