/*
 * Builds statistics as an owner, a name and one tagged value, and turns the numeric ones into
 * profiler counters. The Create functions each pick one alternative of the value variant and pass
 * it to the shared constructor. Record sends a list through ToCounter, which filters by variant
 * index, and reports what comes back under a wide-character path. PlotImmediate skips the
 * statistic object and reports a bare double straight away. The functions keep no state between
 * calls, but the index numbers must agree between the Create functions, ToCounter and the
 * variant's declaration.
 */
#include <VqCore/IO/Streamer/Statistics.h>

#include <VqCore/Debug/Profiler.h>

#include <cstdio>

namespace VQ::IO
{
    namespace
    {
        constexpr size_t MaxCounterNameLength = 255;

        //! Decodes UTF-8 into wide characters; a malformed byte stands for itself.
        VQStd::wstring CounterName(const char* format, VQStd::string_view owner, VQStd::string_view name)
        {
            char text[MaxCounterNameLength + 1];
            // A string_view need not end in a null, so each length is passed as the precision,
            // which printf expects as an int. Text beyond 255 bytes is cut off and the result is
            // still terminated. The cut may split a multi-byte character, whose remaining bytes
            // the loop below then treats as malformed.
            std::snprintf(text, sizeof(text), format, static_cast<int>(owner.size()), owner.data(), static_cast<int>(name.size()), name.data());
            VQStd::wstring wide;
            const auto* at = reinterpret_cast<const unsigned char*>(text);
            while (*at)
            {
                const unsigned char lead = *at;
                // The lead byte tells how many continuation bytes should follow. ASCII and a stray
                // continuation byte (0x80 to 0xBF) both give 0 and pass through unchanged.
                const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
                // The shift leaves only the payload bits of the lead: mask 0x1F for one extra
                // byte, 0x0F for two, 0x07 for three. For C3 A9 the lead gives 3, and the loop
                // then makes (3 << 6) | 0x29 = 0xE9.
                char32_t codePoint = extra == 0 ? lead : (lead & (0x3F >> extra));
                int read = 0;
                // The terminating null fails the 0x80 test, so a sequence cut short at the end of
                // the text never reads past the buffer.
                while (read < extra && (at[read + 1] & 0xC0) == 0x80)
                {
                    codePoint = (codePoint << 6) | (at[read + 1] & 0x3F);
                    ++read;
                }
                // Resetting read makes the loop advance by the lead byte alone, so the bytes after
                // a broken lead are decoded afresh instead of being dropped.
                if (read != extra)
                {
                    codePoint = lead;
                    read = 0;
                }
                wide.push_back(static_cast<wchar_t>(codePoint));
                at += read + 1;
            }
            return wide;
        }
    } // namespace

    void Statistic::PlotImmediate(VQStd::string_view owner, VQStd::string_view name, double value)
    {
        // The "(Raw)" suffix keeps this counter apart from the one Record reports for the same
        // owner and name.
        const VQStd::wstring counter = CounterName("Streamer/%.*s/%.*s (Raw)", owner, name);
        Debug::Profiler::ReportCounter(GetVqBudgetVqCore(), counter.c_str(), value);
    }

    // Returns an empty optional for values that are not plotted, among them the strings at indices
    // 13 and 14.
    VQStd::optional<Statistic::Counter> Statistic::ToCounter(const Statistic& statistic)
    {
        using CounterValue = decltype(Counter::m_value);
        VQStd::optional<CounterValue> value;
        // The cases are positions in the variant, so reordering or inserting alternatives means
        // renumbering them here and in the in_place_index calls below.
        switch (statistic.m_value.index())
        {
        // A boolean is plotted as the integer 1 or 0.
        case 1: value = CounterValue(static_cast<s32>(std::get<1>(statistic.m_value) ? 1 : 0)); break;
        case 2: value = CounterValue(std::get<2>(statistic.m_value)); break;
        // Where the alternative is a struct, only its m_value reaches the counter; the bounds of a
        // range are not plotted.
        case 3: value = CounterValue(std::get<3>(statistic.m_value).m_value); break;
        case 4: value = CounterValue(std::get<4>(statistic.m_value)); break;
        case 5: value = CounterValue(std::get<5>(statistic.m_value).m_value); break;
        case 8: value = CounterValue(std::get<8>(statistic.m_value).m_value); break;
        case 9: value = CounterValue(std::get<9>(statistic.m_value).m_value); break;
        default: return std::nullopt;
        }
        return Counter{ CounterName("Streamer/%.*s/%.*s", statistic.m_owner, statistic.m_name), *value };
    }

    void Statistic::Record(const VQStd::vector<Statistic>& statistics)
    {
        for (const Statistic& statistic : statistics)
        {
            if (const VQStd::optional<Counter> counter = ToCounter(statistic))
            {
                // The generic lambda is instantiated for each number type the counter can hold, so
                // ReportCounter receives the value in its own type rather than converted to a
                // common one.
                std::visit([&counter](auto number) { Debug::Profiler::ReportCounter(GetVqBudgetVqCore(), counter->m_name.c_str(), number); },
                    counter->m_value);
            }
        }
    }

    Statistic::Statistic(VQStd::string_view owner, VQStd::string_view name, Value&& value, VQStd::string_view description, GraphType graphType)
        : m_value(std::move(value))
        , m_owner(owner)
        , m_name(name)
        , m_description(description)
        , m_graphType(graphType)
    {
    }

    Statistic Statistic::CreateBoolean(VQStd::string_view owner, VQStd::string_view name, bool value, VQStd::string_view description, GraphType graphType)
    {
        // The explicit index avoids relying on overload choice among bool, double and s64, which
        // convert to one another. A true stored here at index 1 comes out of ToCounter as 1.
        return Statistic(owner, name, Value(std::in_place_index<1>, value), description, graphType);
    }
    Statistic Statistic::CreateFloat(VQStd::string_view owner, VQStd::string_view name, double value, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(std::in_place_index<2>, value), description, graphType);
    }
    Statistic Statistic::CreateFloatRange(VQStd::string_view owner, VQStd::string_view name, double value, double min, double max, VQStd::string_view description, GraphType graphType)
    {
        // The struct type alone selects the alternative, so no index is needed. Value and bounds
        // are stored as given, without clamping or an order check.
        return Statistic(owner, name, Value(FloatRange{ value, min, max }), description, graphType);
    }
    Statistic Statistic::CreateInteger(VQStd::string_view owner, VQStd::string_view name, s64 value, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(std::in_place_index<4>, value), description, graphType);
    }
    Statistic Statistic::CreateIntegerRange(VQStd::string_view owner, VQStd::string_view name, s64 value, s64 min, s64 max, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(IntegerRange{ value, min, max }), description, graphType);
    }
    Statistic Statistic::CreatePercentage(VQStd::string_view owner, VQStd::string_view name, double value, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(Percentage{ value }), description, graphType);
    }
    Statistic Statistic::CreatePercentageRange(VQStd::string_view owner, VQStd::string_view name, double value, double min, double max, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(PercentageRange{ value, min, max }), description, graphType);
    }
    Statistic Statistic::CreateByteSize(VQStd::string_view owner, VQStd::string_view name, u64 value, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(ByteSize{ value }), description, graphType);
    }
    Statistic Statistic::CreateByteSizeRange(VQStd::string_view owner, VQStd::string_view name, u64 value, u64 min, u64 max, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(ByteSizeRange{ value, min, max }), description, graphType);
    }
    Statistic Statistic::CreateTime(VQStd::string_view owner, VQStd::string_view name, Time value, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(value), description, graphType);
    }
    Statistic Statistic::CreateTimeRange(VQStd::string_view owner, VQStd::string_view name, Time value, Time min, Time max, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(TimeRange{ value, min, max }), description, graphType);
    }
    Statistic Statistic::CreateBytesPerSecond(VQStd::string_view owner, VQStd::string_view name, double value, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(BytesPerSecond{ value }), description, graphType);
    }
    Statistic Statistic::CreatePersistentString(VQStd::string_view owner, VQStd::string_view name, VQStd::string value, VQStd::string_view description)
    {
        // The string is taken by value and moved on, so a caller's temporary is not copied.
        // Strings take no graph type from the caller and pass 0.
        return Statistic(owner, name, Value(std::in_place_index<13>, std::move(value)), description, 0);
    }
    Statistic Statistic::CreateReferenceString(VQStd::string_view owner, VQStd::string_view name, VQStd::string_view value, VQStd::string_view description)
    {
        return Statistic(owner, name, Value(std::in_place_index<14>, value), description, 0);
    }
} // namespace VQ::IO
