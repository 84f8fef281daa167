#pragma once
// What GPU queries answer: the result code of the query operations, a span of
// GPU time and the seven pipeline-statistics counters.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>

#include <VqCore/RTTI/TypeInfoSimple.h>

#include <cstdint>
#include <span>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    enum class QueryResultCode : uint32_t
    {
        Success = 0,
        Fail = 1,
    };

    //! "Occlusion", "Timestamp" or "PipelineStatistics"; "UnknownQueryType", after an assertion, for other values.
    const char* GetQueryTypeString(VQ::RHI::QueryType queryType);

    //! A span of GPU time in ticks of the queue class that wrote it. All zero by default.
    class TimestampResult
    {
    public:
        TimestampResult() = default;
        //! An end before the begin is an assertion; the duration then wraps as unsigned arithmetic does.
        TimestampResult(uint64_t beginTicks, uint64_t endTicks, VQ::RHI::HardwareQueueClass queueClass);

        uint64_t GetTimestampBeginInTicks() const { return m_begin; }
        uint64_t GetDurationInTicks() const { return m_duration; }
        //! Converted by the default device to whole microseconds, so the resolution is one microsecond.
        uint64_t GetDurationInNanoseconds() const;
        VQ::RHI::HardwareQueueClass GetHardwareQueueClass() const { return m_hardwareQueueClass; }

        //! The span covering both: the earlier begin to the later end; the queue class stays.
        void Add(const TimestampResult& other);

    private:
        uint64_t m_begin = 0;
        uint64_t m_duration = 0;
        VQ::RHI::HardwareQueueClass m_hardwareQueueClass = VQ::RHI::HardwareQueueClass::Graphics;
    };

    //! The counters in the order the statistics queries return them with the default statistics mask.
    struct PipelineStatisticsResult
    {
        VQ_TYPE_INFO(PipelineStatisticsResult, "{3F2B9C4E-1D7A-4E58-9B61-5A0C8E7D2F14}")
        static void Reflect(VQ::ReflectContext* context);

        PipelineStatisticsResult() = default;
        //! The field-wise sum of the results.
        explicit PipelineStatisticsResult(std::span<const PipelineStatisticsResult> results);

        PipelineStatisticsResult& operator+=(const PipelineStatisticsResult& other);

        uint64_t m_vertexCount = 0;
        uint64_t m_primitiveCount = 0;
        uint64_t m_vertexShaderInvocationCount = 0;
        uint64_t m_rasterizedPrimitiveCount = 0;
        uint64_t m_renderedPrimitiveCount = 0;
        uint64_t m_pixelShaderInvocationCount = 0;
        uint64_t m_computeShaderInvocationCount = 0;
    };
} // namespace VQ::RPI
