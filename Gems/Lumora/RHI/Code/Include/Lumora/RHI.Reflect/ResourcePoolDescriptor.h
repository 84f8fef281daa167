#pragma once
// The base descriptor of every resource pool (memory budget and the devices
// it spans) and the descriptor of a GPU query pool.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/RTTI/RTTI.h>

namespace VQ::RHI
{
    namespace MultiDevice
    {
        //! Bit i stands for device index i.
        using DeviceMask = uint32_t;
        inline constexpr DeviceMask AllDevices = 0xFFFFFFFF;
    } // namespace MultiDevice

    //! The kind of GPU query a query pool holds. Stored as 32 bits.
    enum class QueryType : uint32_t
    {
        Occlusion = 0,
        Timestamp,
        PipelineStatistics
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(QueryType, "QueryType")
    //! The number of query types, also the invalid type.
    inline constexpr uint32_t QueryTypeCount = 3;

    //! Query types as a set: bit n for query type n.
    enum class QueryTypeFlags : uint32_t
    {
        None = 0,
        Occlusion = 1u << static_cast<uint32_t>(QueryType::Occlusion),
        Timestamp = 1u << static_cast<uint32_t>(QueryType::Timestamp),
        PipelineStatistics = 1u << static_cast<uint32_t>(QueryType::PipelineStatistics),
        All = Occlusion | Timestamp | PipelineStatistics
    };
    VQ_RHI_BITWISE_OPERATORS(QueryTypeFlags)

    //! The pipeline statistics a statistics query pool records; its bits belong to the query system. Stored as 64 bits.
    enum class PipelineStatisticsFlags : uint64_t
    {
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(PipelineStatisticsFlags, "PipelineStatisticsFlags")
    VQ_RHI_BITWISE_OPERATORS(PipelineStatisticsFlags)

    //! Given to a query's Begin; interpreted by the back end.
    enum class QueryControlFlags : uint32_t
    {
        None = 0,
        //! Exact sample counts instead of any-passed; occlusion queries only.
        PreciseOcclusion = 1u << 0
    };
    VQ_RHI_BITWISE_OPERATORS(QueryControlFlags)

    //! Given to the result reads and passed on to the back end unchanged.
    enum class QueryResultFlagBits : uint32_t
    {
        None = 0,
        Wait = 1u << 0
    };
    VQ_RHI_BITWISE_OPERATORS(QueryResultFlagBits)

    struct ResourcePoolDescriptor
    {
        VQ_RTTI(ResourcePoolDescriptor, "{C4B9BF83-B171-4DB9-93D6-0879C7CEF5C2}")
        static void Reflect(VQ::ReflectContext* context);

        virtual ~ResourcePoolDescriptor() = default;

        uint64_t m_budgetInBytes = 0;
        //! The devices a multi-device pool creates its device pools on; not stored, so loaded pools span every device.
        MultiDevice::DeviceMask m_deviceMask = MultiDevice::AllDevices;
    };

    struct QueryPoolDescriptor : ResourcePoolDescriptor
    {
        VQ_RTTI(QueryPoolDescriptor, "{770C9C44-8E5D-4A23-87A4-2308CD2C5162}", ResourcePoolDescriptor)
        static void Reflect(VQ::ReflectContext* context);

        uint32_t m_count = 0;
        QueryType m_type = QueryType{};
        PipelineStatisticsFlags m_pipelineStatisticsMask = PipelineStatisticsFlags{};
    };
} // namespace VQ::RHI
