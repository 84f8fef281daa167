#include <VqToolsFramework/Debug/TraceContextLogFormatter.h>

namespace VqToolsFramework::Debug
{
    using EntryType = TraceContextStackInterface::EntryType;

    void TraceContextLogFormatter::Print(VQStd::string& out, const TraceContextStackInterface& stack, bool includeUuids)
    {
        for (size_t i = 0; i < stack.GetStackCount(); ++i)
        {
            if (!includeUuids && stack.GetType(i) == EntryType::Uuid)
            {
                continue;
            }
            PrintLine(out, stack, i);
            out += "\n";
        }
    }

    void TraceContextLogFormatter::PrintLine(VQStd::string& out, const TraceContextStackInterface& stack, size_t index)
    {
        if (index >= stack.GetStackCount())
        {
            return;
        }
        out += VQStd::string::format("[%s] = ", stack.GetKey(index));
        PrintValue(out, stack, index);
    }

    void TraceContextLogFormatter::PrintValue(VQStd::string& out, const TraceContextStackInterface& stack, size_t index)
    {
        if (index >= stack.GetStackCount())
        {
            return;
        }
        switch (stack.GetType(index))
        {
        case EntryType::String:
            out += stack.GetStringValue(index);
            break;
        case EntryType::Bool:
            out += stack.GetBoolValue(index) ? "true" : "false";
            break;
        case EntryType::Int:
            out += VQStd::string::format("%ld", static_cast<long>(stack.GetIntValue(index)));
            break;
        case EntryType::UInt:
            out += VQStd::string::format("%lu", static_cast<unsigned long>(stack.GetUIntValue(index)));
            break;
        case EntryType::Float:
            out += VQStd::string::format("%f", static_cast<double>(stack.GetFloatValue(index)));
            break;
        case EntryType::Double:
            out += VQStd::string::format("%f", stack.GetDoubleValue(index));
            break;
        case EntryType::Uuid:
            out += stack.GetUuidValue(index).ToString<VQStd::string>(false, true);
            break;
        case EntryType::Undefined:
            out += "<undefined value type>";
            break;
        default:
            out += "<unknown value type>";
            break;
        }
    }
} // namespace VqToolsFramework::Debug
