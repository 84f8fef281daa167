/*
 * Holds values read back from GPU queries: a time span stored as begin and duration in ticks, and
 * a set of pipeline counters. Both can be merged, but differently: a span grows to cover the
 * other, while counters are summed. Ticks become nanoseconds only on request, through RHI device 0
 * and the queue class the span was built with.
 */
#include <Lumora/RPI.Public/GpuQuery/GpuQueryTypes.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ::RPI
{
    const char* GetQueryTypeString(VQ::RHI::QueryType queryType)
    {
        switch (queryType)
        {
        case VQ::RHI::QueryType::Occlusion:
            return "Occlusion";
        case VQ::RHI::QueryType::Timestamp:
            return "Timestamp";
        case VQ::RHI::QueryType::PipelineStatistics:
            return "PipelineStatistics";
        default:
            // Where the assert does not stop the program, the caller still gets a printable
            // string.
            VQ_Assert(false, "Unknown QueryType supplied");
            return "UnknownQueryType";
        }
    }

    // Takes two absolute ticks but stores a begin and a length: 100 and 250 give begin 100 and
    // duration 150, while 500 and 0 give duration 0 and trip the assert.
    TimestampResult::TimestampResult(uint64_t beginTicks, uint64_t endTicks, VQ::RHI::HardwareQueueClass queueClass)
        : m_begin(beginTicks)
        // An end before the begin (a read that got only one of the two ticks) has no length: the difference
        // would wrap to a duration of almost 2^64 ticks.
        , m_duration(endTicks >= beginTicks ? endTicks - beginTicks : 0)
        , m_hardwareQueueClass(queueClass)
    {
        VQ_Assert(endTicks >= beginTicks, "TimestampResult: bad inputs");
    }

    uint64_t TimestampResult::GetDurationInNanoseconds() const
    {
        VQ::RHI::RHISystemInterface* rhiSystem = VQ::RHI::RHISystemInterface::Get();
        VQ::RHI::Device* device = rhiSystem ? rhiSystem->GetDevice(0) : nullptr;
        if (!device)
        {
            // Zero can thus also mean that no device was there to convert the ticks;
            // GetDurationInTicks tells the two apart.
            return 0;
        }
        const auto microseconds = device->TimestampTicksToMicroseconds(m_duration, m_hardwareQueueClass);
        // The cast comes before the multiplication, so the result is a multiple of 1000: 12
        // microseconds give 12000.
        return static_cast<uint64_t>(microseconds.count()) * 1000u;
    }

    // Covers both spans and the gap between them: begin 100 with duration 50, joined with begin
    // 200 and duration 30, gives begin 100 and duration 130, not 80. The queue class stays this
    // object's own. A result with begin 0 pulls the begin to 0 even if it has no length.
    void TimestampResult::Add(const TimestampResult& other)
    {
        const uint64_t begin = std::min(m_begin, other.m_begin);
        // Worked out before m_begin is overwritten, since this object's old end depends on it.
        const uint64_t end = std::max(m_begin + m_duration, other.m_begin + other.m_duration);
        m_begin = begin;
        m_duration = end - begin;
    }

    // Sums onto the members' default values, which an empty span leaves unchanged.
    PipelineStatisticsResult::PipelineStatisticsResult(std::span<const PipelineStatisticsResult> results)
    {
        for (const PipelineStatisticsResult& result : results)
        {
            *this += result;
        }
    }

    // A counter added to the type needs a line here too, or merged results would leave it out.
    PipelineStatisticsResult& PipelineStatisticsResult::operator+=(const PipelineStatisticsResult& other)
    {
        m_vertexCount += other.m_vertexCount;
        m_primitiveCount += other.m_primitiveCount;
        m_vertexShaderInvocationCount += other.m_vertexShaderInvocationCount;
        m_rasterizedPrimitiveCount += other.m_rasterizedPrimitiveCount;
        m_renderedPrimitiveCount += other.m_renderedPrimitiveCount;
        m_pixelShaderInvocationCount += other.m_pixelShaderInvocationCount;
        m_computeShaderInvocationCount += other.m_computeShaderInvocationCount;
        return *this;
    }

    void PipelineStatisticsResult::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for a context of another kind, and nothing is reflected then.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PipelineStatisticsResult>()
                ->Version(1)
                ->Field("vertexCount", &PipelineStatisticsResult::m_vertexCount)
                ->Field("primitiveCount", &PipelineStatisticsResult::m_primitiveCount)
                ->Field("vertexShaderInvocationCount", &PipelineStatisticsResult::m_vertexShaderInvocationCount)
                ->Field("rasterizedPrimitiveCount", &PipelineStatisticsResult::m_rasterizedPrimitiveCount)
                ->Field("renderedPrimitiveCount", &PipelineStatisticsResult::m_renderedPrimitiveCount)
                ->Field("pixelShaderInvocationCount", &PipelineStatisticsResult::m_pixelShaderInvocationCount)
                ->Field("computeShaderInvocationCount", &PipelineStatisticsResult::m_computeShaderInvocationCount);
        }
    }
} // namespace VQ::RPI
