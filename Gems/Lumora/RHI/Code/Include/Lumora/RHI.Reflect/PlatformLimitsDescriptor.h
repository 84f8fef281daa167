#pragma once
// The per-platform numbers a back end needs before it creates a device: the
// transient attachment pool's budgets, staging and pool page sizes, and how
// transient heaps are sized (fixed, paged or by memory hint) with the
// parameters of the growing strategies. A descriptor starts from built-in
// defaults and is overlaid from the settings registry under
// "/ZENO/Lumora/RHI/PlatformLimits/<API name>". It is filled before it is
// shared through counted pointers and only read afterwards.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::RHI
{
    //! Stored as its number.
    enum class HeapAllocationStrategy : uint32_t
    {
        Fixed = 0,
        Paging,
        MemoryHint
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(HeapAllocationStrategy, "HeapAllocationStrategy")

    enum class AliasedResourceType : uint32_t
    {
        Buffer = 0,
        Image,
        Rendertarget
    };

    //! "Invalid" for values outside the enumeration.
    const char* ToString(HeapAllocationStrategy strategy);
    const char* ToString(AliasedResourceType type);

    struct HeapPagingParameters
    {
        VQ_TYPE_INFO(HeapPagingParameters, "{530768C3-BE3B-4E8E-A6F6-1391FE813887}")
        static void Reflect(VQ::ReflectContext* context);

        uint64_t m_pageSizeInBytes = 64ull * 1024 * 1024;
        float m_initialAllocationPercentage = 0.6f;
        uint32_t m_collectLatency = 1;
    };

    struct HeapMemoryHintParameters
    {
        VQ_TYPE_INFO(HeapMemoryHintParameters, "{7B448FF1-62CF-4758-9753-D2FB64E73620}")
        static void Reflect(VQ::ReflectContext* context);

        uint64_t m_minHeapSizeInBytes = 32ull * 1024 * 1024;
        uint32_t m_collectLatency = 1;
        float m_heapSizeScaleFactor = 1.0f;
        float m_maxHeapWastedPercentage = 0.35f;
    };

    struct TransientAttachmentPoolBudgets
    {
        static const char* TYPEINFO_Name() { return "VQ::RHI::TransientAttachmentPoolBudgets"; }
        static VQ::Uuid TYPEINFO_Uuid();
        static void Reflect(VQ::ReflectContext* context);

        uint64_t m_bufferBudgetInBytes = 0;
        uint64_t m_imageBudgetInBytes = 0;
        uint64_t m_renderTargetBudgetInBytes = 0;
    };

    struct PlatformDefaultValues
    {
        static const char* TYPEINFO_Name() { return "VQ::RHI::PlatformDefaultValues"; }
        static VQ::Uuid TYPEINFO_Uuid();
        static void Reflect(VQ::ReflectContext* context);

        uint64_t m_stagingBufferBudgetInBytes = 0;
        uint64_t m_asyncQueueStagingBufferSizeInBytes = 4ull * 1024 * 1024;
        uint64_t m_mediumStagingBufferPageSizeInBytes = 2ull * 1024 * 1024;
        uint64_t m_largestStagingBufferPageSizeInBytes = 128ull * 1024 * 1024;
        uint64_t m_imagePoolPageSizeInBytes = 2ull * 1024 * 1024;
        uint64_t m_bufferPoolPageSizeInBytes = 16ull * 1024 * 1024;
    };

    class PlatformLimitsDescriptor : public VQStd::intrusive_base
    {
    public:
        VQ_RTTI_NO_TYPE_INFO_DECL(PlatformLimitsDescriptor)
        static const char* TYPEINFO_Name() { return "VQ::RHI::PlatformLimitsDescriptor"; }
        static VQ::Uuid TYPEINFO_Uuid();
        //! Registers PlatformDefaultValues first.
        static void Reflect(VQ::ReflectContext* context);

        //! A descriptor of defaults; the caller holds its only reference.
        static VQStd::intrusive_ptr<PlatformLimitsDescriptor> Create();

        PlatformLimitsDescriptor() = default;
        ~PlatformLimitsDescriptor() override = default;

        // Devices share the loaded record as a constant; the count is not part of its value.
        void add_ref() const { const_cast<PlatformLimitsDescriptor*>(this)->intrusive_base::add_ref(); }
        void release() const { const_cast<PlatformLimitsDescriptor*>(this)->intrusive_base::release(); }

        //! Overlays the descriptor, as the type it reports, from the settings of the graphics API;
        //! warns and keeps its values when there is no registry or no loadable value.
        virtual void LoadPlatformLimitsDescriptor(const char* rhiName);

        TransientAttachmentPoolBudgets m_transientAttachmentPoolBudgets;
        PlatformDefaultValues m_platformDefaultValues;
        HeapPagingParameters m_pagingParameters;
        HeapMemoryHintParameters m_usageHintParameters;
        HeapAllocationStrategy m_heapAllocationStrategy = HeapAllocationStrategy::MemoryHint;
    };

    //! Holds a descriptor in stored data; only the serializer creates holders.
    class PlatformLimits final
    {
    public:
        VQ_RTTI_NO_TYPE_INFO_DECL(PlatformLimits)
        static const char* TYPEINFO_Name() { return "VQ::RHI::PlatformLimits"; }
        static VQ::Uuid TYPEINFO_Uuid();
        static void Reflect(VQ::ReflectContext* context);

        VQStd::intrusive_ptr<PlatformLimitsDescriptor> m_platformLimitsDescriptor;
    };

    //! The heap strategy of a transient attachment pool with the parameters of that strategy.
    struct HeapAllocationParameters
    {
        //! Fixed, holding default paging parameters.
        HeapAllocationParameters();
        explicit HeapAllocationParameters(const HeapPagingParameters& pagingParameters);
        explicit HeapAllocationParameters(const HeapMemoryHintParameters& usageHintParameters);

        HeapAllocationStrategy m_type = HeapAllocationStrategy::Fixed;
        union
        {
            HeapPagingParameters m_pagingParameters;
            HeapMemoryHintParameters m_usageHintParameters;
        };
    };

    //! The per-device configuration of the transient attachment pool. Not stored.
    struct TransientAttachmentPoolDescriptor
    {
        uint64_t m_bufferBudgetInBytes = 0;
        uint64_t m_imageBudgetInBytes = 0;
        uint64_t m_renderTargetBudgetInBytes = 0;
        HeapAllocationParameters m_heapParameters;
    };
} // namespace VQ::RHI
