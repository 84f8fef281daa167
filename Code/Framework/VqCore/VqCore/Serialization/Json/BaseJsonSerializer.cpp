#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/JsonSerializer.h>

#include <VqCore/Debug/Report.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    JsonBaseContext::JsonBaseContext(SerializeContext* serializeContext, JsonRegistrationContext* registrationContext, StackedString::Format pathFormat,
                                     const JsonIssueCallback& reporter)
        : m_path(pathFormat)
        , m_serializeContext(serializeContext)
        , m_registrationContext(registrationContext)
    {
        if (reporter)
        {
            m_reporters.push_back(reporter);
        }
    }

    Result JsonBaseContext::Report(Tasks task, Outcomes outcome, VQStd::string_view message) const
    {
        return Report(ResultCode(task, outcome), message);
    }

    Result JsonBaseContext::Report(ResultCode result, VQStd::string_view message) const
    {
        VQ_Assert(!m_reporters.empty(), "A JsonBaseContext should always have at least one callback function.");
        static const JsonIssueCallback none;
        return Result(m_reporters.empty() ? none : m_reporters.back(), message, result, m_path.Get());
    }

    void JsonBaseContext::PushReporter(JsonIssueCallback callback)
    {
        m_reporters.push_back(std::move(callback));
    }

    void JsonBaseContext::PopReporter()
    {
        if (!m_reporters.empty())
        {
            m_reporters.pop_back();
        }
    }

    const JsonIssueCallback& JsonBaseContext::GetReporter() const
    {
        static const JsonIssueCallback none;
        return m_reporters.empty() ? none : m_reporters.back();
    }

    ScopedContextPath::ScopedContextPath(JsonBaseContext& context, VQStd::string_view piece)
        : m_context(context)
    {
        m_context.PushPath(piece);
    }

    ScopedContextPath::ScopedContextPath(JsonBaseContext& context, size_t index)
        : m_context(context)
    {
        m_context.PushPath(index);
    }

    ScopedContextPath::~ScopedContextPath()
    {
        m_context.PopPath();
    }

    JsonSerializerContext::JsonSerializerContext(const JsonSerializerSettings& settings, rapidjson::Document::AllocatorType& allocator)
        : JsonBaseContext(settings.m_serializeContext, settings.m_registrationContext, StackedString::Format::DotSeparated, settings.m_issueCallback)
        , m_allocator(allocator)
        , m_keepDefaults(settings.m_keepDefaults)
    {
    }

    JsonDeserializerContext::JsonDeserializerContext(const JsonDeserializerSettings& settings)
        : JsonBaseContext(settings.m_serializeContext, settings.m_registrationContext, StackedString::Format::JsonPointer, settings.m_issueCallback)
        , m_clearContainers(settings.m_clearContainers)
    {
    }

    JsonSerializationResult::ResultCode BaseJsonSerializer::ContinueLoading(void* object, const Uuid& typeId, const rapidjson::Value& value,
                                                                            JsonDeserializerContext& context, ContinuationFlags flags)
    {
        const auto has = [flags](ContinuationFlags flag) { return (static_cast<u32>(flags) & static_cast<u32>(flag)) != 0; };
        const auto custom = has(ContinuationFlags::SkipCustomSerializer) ? JsonDeserializer::UseTypeDeserializer::No
                                                                         : JsonDeserializer::UseTypeDeserializer::Yes;
        if (has(ContinuationFlags::ThroughPointer))
        {
            return JsonDeserializer::LoadToPointer(object, typeId, value, custom, context);
        }
        return JsonDeserializer::Load(object, typeId, value, has(ContinuationFlags::AsNewInstance), custom, context);
    }

    JsonSerializationResult::Result BaseJsonSerializer::LoadTypeId(Uuid& typeId, const rapidjson::Value& input, JsonDeserializerContext& context,
                                                                   const Uuid* baseTypeId, bool* isExplicit)
    {
        return JsonDeserializer::LoadTypeId(typeId, input, context, baseTypeId, isExplicit);
    }

    JsonSerializationResult::ResultCode BaseJsonSerializer::ContinueStoring(rapidjson::Value& output, const void* object, const void* defaultObject,
                                                                            const Uuid& typeId, JsonSerializerContext& context, ContinuationFlags flags)
    {
        const auto has = [flags](ContinuationFlags flag) { return (static_cast<u32>(flags) & static_cast<u32>(flag)) != 0; };
        const auto custom = has(ContinuationFlags::SkipCustomSerializer) ? JsonSerializer::UseTypeSerializer::No : JsonSerializer::UseTypeSerializer::Yes;
        if (has(ContinuationFlags::ThroughPointer))
        {
            return JsonSerializer::StoreFromPointer(output, object, defaultObject, typeId, custom, context);
        }
        JsonSerializer::DefaultInstance freshDefault;
        if (has(ContinuationFlags::CreateDefaultToCompare) && !defaultObject && !context.ShouldKeepDefaults() && context.GetSerializeContext())
        {
            if (const SerializeContext::ClassData* classData = context.GetSerializeContext()->FindClassData(typeId))
            {
                if (freshDefault.Create(*classData))
                {
                    defaultObject = freshDefault.Get();
                }
            }
        }
        return JsonSerializer::Store(output, object, defaultObject, typeId, custom, context);
    }

    JsonSerializationResult::Result BaseJsonSerializer::StoreTypeId(rapidjson::Value& output, const Uuid& typeId, JsonSerializerContext& context)
    {
        const JsonSerializationResult::ResultCode result = JsonSerializer::StoreTypeName(output, typeId, context);
        return context.Report(result, result.GetProcessing() == JsonSerializationResult::Processing::Halted ? "Failed to store the type id."
                                                                                                             : "Stored the type id.");
    }

    JsonSerializationResult::ResultCode BaseJsonSerializer::ContinueStoringToJsonObjectField(rapidjson::Value& output, VQStd::string_view name,
                                                                                             const void* object, const void* defaultObject,
                                                                                             const Uuid& typeId, JsonSerializerContext& context,
                                                                                             ContinuationFlags flags)
    {
        using namespace JsonSerializationResult;
        if (!output.IsObject())
        {
            output.SetObject();
        }
        const ScopedContextPath path(context, name);
        rapidjson::Value value;
        const ResultCode result = ContinueStoring(value, object, defaultObject, typeId, context, flags);
        if (result.GetProcessing() == Processing::Halted)
        {
            return result;
        }
        if (result.GetOutcome() == Outcomes::DefaultsUsed && !context.ShouldKeepDefaults())
        {
            return result;
        }
        output.AddMember(rapidjson::Value(name.data(), static_cast<rapidjson::SizeType>(name.size()), context.GetJsonAllocator()), value,
                         context.GetJsonAllocator());
        return result;
    }

    JsonSerializationResult::ResultCode BaseJsonSerializer::ContinueLoadingFromJsonObjectField(void* object, const Uuid& typeId,
                                                                                               const rapidjson::Value& value, VQStd::string_view name,
                                                                                               JsonDeserializerContext& context, ContinuationFlags flags)
    {
        using namespace JsonSerializationResult;
        if (!value.IsObject())
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Value is not an object; its fields cannot be read.").GetResultCode();
        }
        const auto member = value.FindMember(rapidjson::Value(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size()))));
        if (member == value.MemberEnd())
        {
            return ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed);
        }
        const ScopedContextPath path(context, name);
        return ContinueLoading(object, typeId, member->value, context, flags);
    }

    JsonSerializationResult::Result BaseJsonSerializer::ReportMissingOutput(JsonDeserializerContext& context)
    {
        VQ_Assert(false, "Expected a valid pointer to load from json value.");
        return context.Report(JsonSerializationResult::Tasks::ReadField, JsonSerializationResult::Outcomes::Catastrophic,
                              "Expected a valid pointer to load from json value.");
    }
} // namespace VQ
