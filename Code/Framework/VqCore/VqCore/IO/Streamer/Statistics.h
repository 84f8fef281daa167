#pragma once
// A named figure that a part of the streamer publishes about its state. The
// owner, name and description are views that must outlive the figure; only
// the persistent-string kind owns its text.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <chrono>

namespace VQ::IO
{
    class Statistic
    {
    public:
        struct FloatRange { double m_value, m_min, m_max; };
        struct IntegerRange { s64 m_value, m_min, m_max; };
        struct Percentage { double m_value; };
        struct PercentageRange { double m_value, m_min, m_max; };
        struct ByteSize { u64 m_value; };
        struct ByteSizeRange { u64 m_value, m_min, m_max; };
        using Time = std::chrono::duration<s64, std::micro>;
        struct TimeRange { Time m_value, m_min, m_max; };
        struct BytesPerSecond { double m_value; };

        using Value = VQStd::variant<std::monostate, bool, double, FloatRange, s64, IntegerRange, Percentage, PercentageRange, ByteSize,
            ByteSizeRange, Time, TimeRange, BytesPerSecond, VQStd::string, VQStd::string_view>;

        //! A hint for displays: 0 for totals and flags, 1 for live counts.
        using GraphType = u8;

        static Statistic CreateBoolean(VQStd::string_view owner, VQStd::string_view name, bool value, VQStd::string_view description, GraphType graphType);
        static Statistic CreateFloat(VQStd::string_view owner, VQStd::string_view name, double value, VQStd::string_view description, GraphType graphType);
        static Statistic CreateFloatRange(VQStd::string_view owner, VQStd::string_view name, double value, double min, double max, VQStd::string_view description, GraphType graphType);
        static Statistic CreateInteger(VQStd::string_view owner, VQStd::string_view name, s64 value, VQStd::string_view description, GraphType graphType);
        static Statistic CreateIntegerRange(VQStd::string_view owner, VQStd::string_view name, s64 value, s64 min, s64 max, VQStd::string_view description, GraphType graphType);
        static Statistic CreatePercentage(VQStd::string_view owner, VQStd::string_view name, double value, VQStd::string_view description, GraphType graphType);
        static Statistic CreatePercentageRange(VQStd::string_view owner, VQStd::string_view name, double value, double min, double max, VQStd::string_view description, GraphType graphType);
        static Statistic CreateByteSize(VQStd::string_view owner, VQStd::string_view name, u64 value, VQStd::string_view description, GraphType graphType);
        static Statistic CreateByteSizeRange(VQStd::string_view owner, VQStd::string_view name, u64 value, u64 min, u64 max, VQStd::string_view description, GraphType graphType);
        static Statistic CreateTime(VQStd::string_view owner, VQStd::string_view name, Time value, VQStd::string_view description, GraphType graphType);
        static Statistic CreateTimeRange(VQStd::string_view owner, VQStd::string_view name, Time value, Time min, Time max, VQStd::string_view description, GraphType graphType);
        static Statistic CreateBytesPerSecond(VQStd::string_view owner, VQStd::string_view name, double value, VQStd::string_view description, GraphType graphType);
        static Statistic CreatePersistentString(VQStd::string_view owner, VQStd::string_view name, VQStd::string value, VQStd::string_view description);
        static Statistic CreateReferenceString(VQStd::string_view owner, VQStd::string_view name, VQStd::string_view value, VQStd::string_view description);

        //! A profiler counter made from a figure: its wide name (at most 255 characters) and value.
        struct Counter
        {
            VQStd::wstring m_name;
            VQStd::variant<s32, double, s64, u64> m_value;
        };

        //! Reports one counter at once, "Streamer/<owner>/<name> (Raw)", to the core budget.
        static void PlotImmediate(VQStd::string_view owner, VQStd::string_view name, double value);
        //! The counter the figure is recorded as; none for the kinds that are not counted
        //! (percentages, times, rates, texts, empty).
        static VQStd::optional<Counter> ToCounter(const Statistic& statistic);
        //! Reports the counter of each figure that has one.
        static void Record(const VQStd::vector<Statistic>& statistics);

        Statistic() = default;

        VQStd::string_view GetOwner() const { return m_owner; }
        VQStd::string_view GetName() const { return m_name; }
        VQStd::string_view GetDescription() const { return m_description; }
        const Value& GetValue() const { return m_value; }
        GraphType GetGraphType() const { return m_graphType; }

    private:
        Statistic(VQStd::string_view owner, VQStd::string_view name, Value&& value, VQStd::string_view description, GraphType graphType);

        Value m_value;
        VQStd::string_view m_owner;
        VQStd::string_view m_name;
        VQStd::string_view m_description;
        GraphType m_graphType = 0;
    };
} // namespace VQ::IO
