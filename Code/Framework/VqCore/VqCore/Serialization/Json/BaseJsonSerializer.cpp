/*
 * Carries the state of one JSON load or store and gives serializers the calls they use to recurse
 * into nested values. A context holds a stack of issue callbacks and a path to the current
 * element; the scoped helpers push onto these and pop on destruction, so both follow the recursion
 * even on early returns. The Continue functions translate ContinuationFlags into the matching
 * JsonDeserializer or JsonSerializer call. Result codes travel back up and are combined by the
 * callers, while Report lets the innermost callback change a code on the way.
 */
#include <VqCore/Serialization/Json/BaseJsonSerializer.h>

#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/JsonSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    // The callback is copied onto the stack as its bottom entry, but the metadata is held by
    // reference and both contexts by plain pointer, so these must outlive this object.
    JsonBaseContext::JsonBaseContext(JsonSerializationMetadata& metadata, const JsonIssueCallback& reporter, StackedString::Format pathFormat,
                                     SerializeContext* serializeContext, JsonRegistrationContext* registrationContext)
        : m_path(pathFormat)
        , m_metadata(metadata)
        , m_serializeContext(serializeContext)
        , m_registrationContext(registrationContext)
    {
        m_reporters.push_back(reporter);
    }

    Result JsonBaseContext::Report(Tasks task, Outcomes outcome, VQStd::string_view message) const
    {
        return Report(ResultCode(task, outcome), message);
    }

    Result JsonBaseContext::Report(ResultCode result, VQStd::string_view message) const
    {
        VQ_Assert(!m_reporters.empty(), "A JsonBaseContext should always have at least one callback function.");
        // Stands in for an empty stack if execution continues past the assertion, since back() on
        // an empty deque is undefined.
        static const JsonIssueCallback none;
        // A copy runs: the callback may pop itself, or push others, while it decides.
        const JsonIssueCallback reporter = m_reporters.empty() ? none : m_reporters.back();
        // The path too: a callback that reports again below a member of its own grows the path's text, which
        // would leave a view of it pointing into freed memory.
        const VQStd::string path(m_path.Get());
        return Result(reporter, message, result, path);
    }

    void JsonBaseContext::PushReporter(JsonIssueCallback callback)
    {
        m_reporters.push_back(std::move(callback));
    }

    // Pops must pair with pushes: one too many would take away the callback given to the
    // constructor.
    void JsonBaseContext::PopReporter()
    {
        VQ_Assert(!m_reporters.empty(), "Unable to pop a reporter from the JsonBaseContext as there's no entry to pop.");
        if (!m_reporters.empty())
        {
            m_reporters.pop_back();
        }
    }

    // The fallback is static because a reference is returned. A reference to a deque element
    // survives later pushes, but not the pop of that element, so callers should not hold on to it
    // beyond that.
    const JsonIssueCallback& JsonBaseContext::GetReporter() const
    {
        VQ_Assert(!m_reporters.empty(), "A JsonBaseContext should always have at least one callback function.");
        static const JsonIssueCallback none;
        return m_reporters.empty() ? none : m_reporters.back();
    }

    ScopedContextReporter::ScopedContextReporter(JsonBaseContext& context, JsonIssueCallback callback)
        : m_context(context)
    {
        m_context.PushReporter(std::move(callback));
    }

    // Removes whatever is on top, not a particular callback, so these scopes must end in the
    // reverse order of their creation.
    ScopedContextReporter::~ScopedContextReporter()
    {
        m_context.PopReporter();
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

    // Pops one piece, so a path pushed by hand inside this scope has to be popped before the scope
    // ends.
    ScopedContextPath::~ScopedContextPath()
    {
        m_context.PopPath();
    }

    // m_keepDefaults is copied, so changing the settings later does not affect a running store.
    // The allocator is held by reference and should be the one of the document being written, as
    // rapidjson values moved into a document rely on its memory.
    JsonSerializerContext::JsonSerializerContext(JsonSerializerSettings& settings, rapidjson::Document::AllocatorType& allocator)
        : JsonBaseContext(settings.m_metadata, settings.m_issueCallback, StackedString::Format::DotSeparated, settings.m_serializeContext,
                          settings.m_registrationContext)
        , m_allocator(allocator)
        , m_keepDefaults(settings.m_keepDefaults)
    {
    }

    JsonDeserializerContext::JsonDeserializerContext(JsonDeserializerSettings& settings)
        : JsonBaseContext(settings.m_metadata, settings.m_issueCallback, StackedString::Format::JsonPointer, settings.m_serializeContext,
                          settings.m_registrationContext)
        , m_clearContainers(settings.m_clearContainers)
    {
    }

    // UseTypeDeserializer::No is what prevents endless recursion: with Yes, the lookup for this
    // type could lead straight back to this serializer. The combined code is then reported once
    // more, so the callback also hears that the custom path was bypassed.
    Result BaseJsonSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        ResultCode result(Tasks::ReadField);
        result.Combine(JsonDeserializer::Load(outputValue, outputValueTypeId, inputValue, false, JsonDeserializer::UseTypeDeserializer::No, context));
        return context.Report(result, "Ignoring custom serialization during load");
    }

    Result BaseJsonSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid& valueTypeId,
                                     JsonSerializerContext& context)
    {
        ResultCode result(Tasks::WriteValue);
        result.Combine(JsonSerializer::Store(outputValue, inputValue, defaultValue, valueTypeId, JsonSerializer::UseTypeSerializer::No, context));
        return context.Report(result, "Ignoring custom serialization during store");
    }

    // A null element returns the flags unchanged. For a pointer element, SkipCustomSerializer (8)
    // becomes 8 | 1 = 9, so flags already set are kept.
    BaseJsonSerializer::ContinuationFlags BaseJsonSerializer::FlagsForElement(const Serialize::ClassElement* element, ContinuationFlags flags)
    {
        if (element && (element->m_flags & Serialize::ClassElement::FLG_POINTER) != 0)
        {
            return AddFlags(flags, ContinuationFlags::ThroughPointer);
        }
        return flags;
    }

    JsonSerializationResult::ResultCode BaseJsonSerializer::ContinueLoadingFromJsonObjectField(void* object, const Uuid& typeId,
                                                                                               const rapidjson::Value& value,
                                                                                               rapidjson::Value::StringRefType memberName,
                                                                                               JsonDeserializerContext& context, ContinuationFlags flags)
    {
        if (!value.IsObject())
        {
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Value is not an object");
        }
        const auto member = value.FindMember(rapidjson::Value(memberName));
        if (member == value.MemberEnd())
        {
            return ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed);
        }
        // Pushed after the member is found, so a report about a value that is not an object
        // carries the path of the parent.
        const ScopedContextPath path(context, VQStd::string_view(memberName.s, memberName.length));
        return ContinueLoading(object, typeId, member->value, context, flags);
    }

    JsonSerializationResult::ResultCode BaseJsonSerializer::ContinueStoringToJsonObjectField(rapidjson::Value& output,
                                                                                             rapidjson::Value::StringRefType memberName,
                                                                                             const void* object, const void* defaultObject,
                                                                                             const Uuid& typeId, JsonSerializerContext& context,
                                                                                             ContinuationFlags flags)
    {
        if (output.IsNull())
        {
            output.SetObject();
        }
        if (!output.IsObject())
        {
            return context.Report(Tasks::WriteValue, Outcomes::Unsupported, "Value is not an object");
        }
        rapidjson::Value value;
        const ResultCode result = ContinueStoring(value, object, defaultObject, typeId, context, flags);
        // No member is added on a halt, though an output that came in as null has already become
        // an empty object.
        if (result.GetProcessing() == Processing::Halted)
        {
            return result;
        }
        // A field of 5 with a default of 5 gives DefaultsUsed and is left out here; with defaults
        // kept it goes on to be added.
        if (!context.ShouldKeepDefaults() && result.GetOutcome() == Outcomes::DefaultsUsed)
        {
            return result;
        }
        // rapidjson does not look for an existing member of that name, so storing the same name
        // twice leaves two members, and a lookup finds the first.
        output.AddMember(rapidjson::Value(memberName), std::move(value), context.GetJsonAllocator());
        return result;
    }

    JsonSerializationResult::Result BaseJsonSerializer::StoreTypeId(rapidjson::Value& output, const Uuid& typeId, JsonSerializerContext& context)
    {
        // The store of the type name reports for itself.
        return PassOn(JsonSerializer::StoreTypeName(output, typeId, context));
    }

    JsonSerializationResult::ResultCode BaseJsonSerializer::ContinueLoading(void* object, const Uuid& typeId, const rapidjson::Value& value,
                                                                            JsonDeserializerContext& context, ContinuationFlags flags)
    {
        const auto has = [flags](ContinuationFlags flag) { return (static_cast<u32>(flags) & static_cast<u32>(flag)) != 0; };
        const auto custom = has(ContinuationFlags::SkipCustomSerializer) ? JsonDeserializer::UseTypeDeserializer::No
                                                                         : JsonDeserializer::UseTypeDeserializer::Yes;
        // Tested first, and AsNewInstance is not passed on from here: flags of 1 | 4 = 5 load
        // through the pointer just as 1 does.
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
        // Pointers take this route before the fresh default is considered, so
        // CreateDefaultToCompare has no effect together with ThroughPointer.
        if (has(ContinuationFlags::ThroughPointer))
        {
            return JsonSerializer::StoreFromPointer(output, object, defaultObject, typeId, custom, context);
        }
        // A default supplied by the caller takes precedence, and with defaults kept there is no
        // need to build one for comparison.
        if (has(ContinuationFlags::CreateDefaultToCompare) && !defaultObject && !context.ShouldKeepDefaults())
        {
            const SerializeContext::ClassData* classData = context.GetSerializeContext() ? context.GetSerializeContext()->FindClassData(typeId) : nullptr;
            // Must stay in scope until the Store below returns, because that call reads the
            // instance through Get().
            JsonSerializer::DefaultInstance freshDefault;
            if (!classData || !freshDefault.Create(context.GetSerializeContext(), *classData))
            {
                // The callback decides what a missing factory means: if its code halts, nothing is
                // stored; otherwise the value is written without a default, and that code is
                // combined with the one from the store.
                ResultCode result = context.Report(Tasks::CreateDefault, Outcomes::Unsupported, "No factory available to create a default object for comparison.");
                if (result.GetProcessing() == Processing::Halted)
                {
                    return result;
                }
                return result.Combine(JsonSerializer::Store(output, object, nullptr, typeId, custom, context));
            }
            return JsonSerializer::Store(output, object, freshDefault.Get(), typeId, custom, context);
        }
        return JsonSerializer::Store(output, object, defaultObject, typeId, custom, context);
    }

    // A Result is built by running a callback, so this one gives the code back untouched and
    // ignores message and path. The context's own callback is therefore not called a second time
    // for the same issue.
    JsonSerializationResult::Result BaseJsonSerializer::PassOn(ResultCode code)
    {
        static const JsonIssueCallback keep = [](VQStd::string_view, ResultCode result, VQStd::string_view) { return result; };
        return Result(keep, {}, code, {});
    }

    // The report follows the assertion so that callers still get a Result to return if execution
    // continues past it.
    JsonSerializationResult::Result BaseJsonSerializer::ReportMissingOutput(JsonDeserializerContext& context)
    {
        VQ_Assert(false, "Expected a valid pointer to load from json value.");
        return context.Report(JsonSerializationResult::Tasks::ReadField, JsonSerializationResult::Outcomes::Catastrophic,
                              "Expected a valid pointer to load from json value.");
    }
} // namespace VQ
