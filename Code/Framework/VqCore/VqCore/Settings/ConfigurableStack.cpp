#include <VqCore/Settings/ConfigurableStack.h>

#include <cstdio>
#include <deque>

namespace VQ
{
    using namespace JsonSerializationResult;

    namespace
    {
        constexpr const char* LoadFailedMessage = "Failed to load configurable stack from array.";
        constexpr const char* LoadedMessage = "Loaded configurable stack from array.";

        Result ReportLoad(JsonDeserializerContext& context, ResultCode result)
        {
            return context.Report(result, result.GetProcessing() == Processing::Halted ? LoadFailedMessage : LoadedMessage);
        }
    } // namespace

    Result JsonConfigurableStackSerializer::Load(void* outputValue, const Uuid&, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        if (!outputValue)
        {
            return ReportMissingOutput(context);
        }
        auto* stack = static_cast<ConfigurableStackInterface*>(outputValue);
        switch (inputValue.GetType())
        {
        case rapidjson::kObjectType:
            return LoadFromObject(*stack, inputValue, context);
        case rapidjson::kArrayType:
            return LoadFromArray(*stack, inputValue, context);
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported,
                                  "Unsupported type. Configurable stack values can only be read from arrays or objects.");
        }
        return context.Report(Tasks::ReadField, Outcomes::Missing, "Unknown json type encountered for string value.");
    }

    Result JsonConfigurableStackSerializer::Store(rapidjson::Value&, const void*, const void*, const Uuid&, JsonSerializerContext& context)
    {
        return context.Report(Tasks::WriteValue, Outcomes::Unsupported, "Configuration stacks can not be written out.");
    }

    Result JsonConfigurableStackSerializer::LoadFromArray(ConfigurableStackInterface& stack, const rapidjson::Value& inputValue,
                                                          JsonDeserializerContext& context)
    {
        const Uuid entryType = stack.GetEntryType();
        ResultCode result(Tasks::ReadField);
        unsigned int index = 0;
        for (const rapidjson::Value& element : inputValue.GetArray())
        {
            const ScopedContextPath path(context, index);
            char name[16];
            snprintf(name, sizeof(name), "%u", index);
            void* entry = stack.AddEntry(name);
            result.Combine(ContinueLoading(entry, entryType, element, context));
            ++index;
        }
        return ReportLoad(context, result);
    }

    Result JsonConfigurableStackSerializer::LoadFromObject(ConfigurableStackInterface& stack, const rapidjson::Value& inputValue,
                                                           JsonDeserializerContext& context)
    {
        struct DeferredEntry
        {
            ConfigurableStackInterface::InsertPosition m_position;
            VQStd::string_view m_target;
            const rapidjson::Value::Member* m_member;
        };

        const Uuid entryType = stack.GetEntryType();
        ResultCode result(Tasks::ReadField);
        std::deque<DeferredEntry, VQStd::allocator_adapter<DeferredEntry>> deferred;

        // Ordering keys are kept for a second pass, so that a target may stand anywhere among the plain entries.
        auto defer = [&](ConfigurableStackInterface::InsertPosition position, const rapidjson::Value& target, const rapidjson::Value::Member& member)
        {
            if (target.IsString())
            {
                deferred.push_back({ position, VQStd::string_view(target.GetString(), target.GetStringLength()), &member });
            }
            else
            {
                result.Combine(context.Report(Tasks::ReadField, Outcomes::Skipped,
                                              "Skipped value for the Configurable Stack because the target wasn't a string."));
            }
        };

        for (auto member = inputValue.MemberBegin(); member != inputValue.MemberEnd(); ++member)
        {
            const VQStd::string_view name(member->name.GetString(), member->name.GetStringLength());
            const ScopedContextPath path(context, name);
            const rapidjson::Value& value = member->value;
            if (value.IsObject())
            {
                if (auto before = value.FindMember("$stack_before"); before != value.MemberEnd())
                {
                    defer(ConfigurableStackInterface::InsertPosition::Before, before->value, *member);
                    continue;
                }
                if (auto after = value.FindMember("$stack_after"); after != value.MemberEnd())
                {
                    defer(ConfigurableStackInterface::InsertPosition::After, after->value, *member);
                    continue;
                }
            }
            void* entry = stack.AddEntry(VQStd::string(name));
            result.Combine(ContinueLoading(entry, entryType, value, context));
        }

        while (!deferred.empty())
        {
            const DeferredEntry& entry = deferred.front();
            const rapidjson::Value::Member& member = *entry.m_member;
            const VQStd::string_view name(member.name.GetString(), member.name.GetStringLength());
            const ScopedContextPath path(context, name);
            if (void* address = stack.InsertEntry(VQStd::string(name), entry.m_target, entry.m_position))
            {
                result.Combine(ContinueLoading(address, entryType, member.value, context));
            }
            else
            {
                char message[512];
                snprintf(message, sizeof(message), "Skipped value for the Configurable Stack because the target '%.*s' couldn't be found.",
                         static_cast<int>(entry.m_target.size()), entry.m_target.data());
                result.Combine(context.Report(Tasks::ReadField, Outcomes::Skipped, message));
            }
            deferred.pop_front();
        }
        return ReportLoad(context, result);
    }
} // namespace VQ
