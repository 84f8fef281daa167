#include <VqCore/IO/Streamer/Statistics.h>

namespace VQ::IO
{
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
        return Statistic(owner, name, Value(std::in_place_index<1>, value), description, graphType);
    }
    Statistic Statistic::CreateFloat(VQStd::string_view owner, VQStd::string_view name, double value, VQStd::string_view description, GraphType graphType)
    {
        return Statistic(owner, name, Value(std::in_place_index<2>, value), description, graphType);
    }
    Statistic Statistic::CreateFloatRange(VQStd::string_view owner, VQStd::string_view name, double value, double min, double max, VQStd::string_view description, GraphType graphType)
    {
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
        return Statistic(owner, name, Value(std::in_place_index<13>, std::move(value)), description, 0);
    }
    Statistic Statistic::CreateReferenceString(VQStd::string_view owner, VQStd::string_view name, VQStd::string_view value, VQStd::string_view description)
    {
        return Statistic(owner, name, Value(std::in_place_index<14>, value), description, 0);
    }
} // namespace VQ::IO
