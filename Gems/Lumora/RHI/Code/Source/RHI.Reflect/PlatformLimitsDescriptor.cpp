/*
 * Registers the memory limits of a platform for serialization and loads them from the settings
 * registry. LoadPlatformLimitsDescriptor() builds a registry key from the RHI name, reads the
 * stored object over the descriptor's current members and then checks the heap allocation strategy
 * it ended up with. Problems are reported as warnings, with ToString() supplying the strategy's
 * name, and are not returned to the caller. HeapAllocationParameters pairs a strategy with the
 * parameters that belong to it.
 */
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/PlatformId/PlatformId.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <cstdio>

namespace VQ::RHI
{
    namespace
    {
        // The placeholder takes the RHI name: "Vulkan" gives
        // /ZENO/Lumora/RHI/PlatformLimits/Vulkan.
        constexpr const char* PlatformLimitsKeyFormat = "/ZENO/Lumora/RHI/PlatformLimits/%s";
    } // namespace

    // Returns string literals, so the caller owns nothing and the pointer stays valid. A value
    // outside the enum gives "Invalid" and not null, which lets the result go straight into a %s.
    const char* ToString(HeapAllocationStrategy strategy)
    {
        switch (strategy)
        {
        case HeapAllocationStrategy::Fixed:
            return "Fixed";
        case HeapAllocationStrategy::Paging:
            return "Paging";
        case HeapAllocationStrategy::MemoryHint:
            return "MemoryHint";
        default:
            return "Invalid";
        }
    }

    // Follows the same rule as the overload above: a literal for each known type and "Invalid" for
    // the rest. A new enumerator needs its own case here, or it is printed as "Invalid".
    const char* ToString(AliasedResourceType type)
    {
        switch (type)
        {
        case AliasedResourceType::Buffer:
            return "Buffer";
        case AliasedResourceType::Image:
            return "Image";
        case AliasedResourceType::Rendertarget:
            return "Rendertarget";
        default:
            return "Invalid";
        }
    }

    void HeapPagingParameters::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<HeapPagingParameters>()
                ->Version(0)
                ->Field("m_pageSizeInBytes", &HeapPagingParameters::m_pageSizeInBytes)
                ->Field("m_initialAllocationPercentage", &HeapPagingParameters::m_initialAllocationPercentage)
                ->Field("m_collectLatency", &HeapPagingParameters::m_collectLatency);
        }
    }

    void HeapMemoryHintParameters::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<HeapMemoryHintParameters>()
                ->Version(0)
                ->Field("m_minHeapSizeInBytes", &HeapMemoryHintParameters::m_minHeapSizeInBytes)
                ->Field("m_collectLatency", &HeapMemoryHintParameters::m_collectLatency)
                ->Field("m_heapSizeScaleFactor", &HeapMemoryHintParameters::m_heapSizeScaleFactor)
                ->Field("m_maxHeapWastedPercentage", &HeapMemoryHintParameters::m_maxHeapWastedPercentage);
        }
    }

    VQ::Uuid TransientAttachmentPoolBudgets::TYPEINFO_Uuid()
    {
        // The string is parsed on the first call only; later calls return a copy of the stored id.
        // The id identifies the type, so a new type needs one of its own.
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{CE39BBEF-C9CD-4B9A-BA41-C886D9F063BC}");
        return s_id;
    }

    void TransientAttachmentPoolBudgets::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The registered names are separate strings from the member names, so renaming a
            // member leaves the registered name alone as long as the string is kept.
            serializeContext->Class<TransientAttachmentPoolBudgets>()
                ->Version(1)
                ->Field("BufferBudgetInBytes", &TransientAttachmentPoolBudgets::m_bufferBudgetInBytes)
                ->Field("ImageBudgetInBytes", &TransientAttachmentPoolBudgets::m_imageBudgetInBytes)
                ->Field("RenderTargetBudgetInBytes", &TransientAttachmentPoolBudgets::m_renderTargetBudgetInBytes);
        }
    }

    VQ::Uuid PlatformDefaultValues::TYPEINFO_Uuid()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{F928CA84-C3F8-4F0B-8F34-808A24FA7C86}");
        return s_id;
    }

    void PlatformDefaultValues::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PlatformDefaultValues>()
                ->Version(1)
                ->Field("StagingBufferBudgetInBytes", &PlatformDefaultValues::m_stagingBufferBudgetInBytes)
                ->Field("AsyncQueueStagingBufferSizeInBytes", &PlatformDefaultValues::m_asyncQueueStagingBufferSizeInBytes)
                ->Field("MediumStagingBufferPageSizeInBytes", &PlatformDefaultValues::m_mediumStagingBufferPageSizeInBytes)
                ->Field("LargestStagingBufferPageSizeInBytes", &PlatformDefaultValues::m_largestStagingBufferPageSizeInBytes)
                ->Field("ImagePoolPageSizeInBytes", &PlatformDefaultValues::m_imagePoolPageSizeInBytes)
                ->Field("BufferPoolPageSizeInBytes", &PlatformDefaultValues::m_bufferPoolPageSizeInBytes);
        }
    }

    VQ::Uuid PlatformLimitsDescriptor::TYPEINFO_Uuid()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{3A7B2BE4-0337-4F59-B4FC-B7E529EBE6C5}");
        return s_id;
    }

    void PlatformLimitsDescriptor::Reflect(VQ::ReflectContext* context)
    {
        // The default values are a field of the descriptor, so their type is registered first.
        PlatformDefaultValues::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PlatformLimitsDescriptor>()
                ->Version(2)
                ->Field("TransientAttachmentPoolBudgets", &PlatformLimitsDescriptor::m_transientAttachmentPoolBudgets)
                ->Field("PlatformDefaultValues", &PlatformLimitsDescriptor::m_platformDefaultValues)
                ->Field("PagingParameters", &PlatformLimitsDescriptor::m_pagingParameters)
                ->Field("UsageHintParameters", &PlatformLimitsDescriptor::m_usageHintParameters)
                ->Field("HeapAllocationStrategy", &PlatformLimitsDescriptor::m_heapAllocationStrategy);
        }
    }

    // The new descriptor holds only its member defaults. Platform values come in through a
    // separate call to LoadPlatformLimitsDescriptor().
    VQStd::intrusive_ptr<PlatformLimitsDescriptor> PlatformLimitsDescriptor::Create()
    {
        return VQStd::intrusive_ptr<PlatformLimitsDescriptor>(new PlatformLimitsDescriptor());
    }

    // Overwrites this descriptor in place with the object stored for the given RHI. A missing
    // registry or a failed read produces a warning and the function carries on, so the strategy
    // check below runs in either case.
    void PlatformLimitsDescriptor::LoadPlatformLimitsDescriptor(const char* rhiName)
    {
        // A null name is replaced here because apiName is passed to %s several times, and a null
        // pointer there is undefined behaviour.
        const char* apiName = rhiName ? rhiName : "";
        char key[256];
        // The write is bounded by the buffer and ends in a terminator. The fixed part of the key
        // takes 32 characters, which leaves 223 for the name; a longer one is cut off and the
        // lookup uses the shortened key.
        std::snprintf(key, sizeof key, PlatformLimitsKeyFormat, apiName);
        VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        // Saved before the read, because GetObject() is given this object to fill and may replace
        // the strategy.
        const HeapAllocationStrategy strategyBefore = m_heapAllocationStrategy;
        // The registry is tested first, so a missing one counts as not loaded and is not
        // dereferenced.
        const bool loaded = registry && registry->GetObject(this, RTTI_GetType(), key);
        VQ_Warning("Device", loaded, "Platform limits for %s %s is not loaded correctly. Will use default values.",
            VQ::GetPlatformName(VQ::PlatformID::PLATFORM_LINUX_64), apiName);
        // The strategy is stored as a bare number: one that names no strategy would reach the transient pool's
        // heaps, which implement only these three.
        if (m_heapAllocationStrategy != HeapAllocationStrategy::Fixed && m_heapAllocationStrategy != HeapAllocationStrategy::Paging &&
            m_heapAllocationStrategy != HeapAllocationStrategy::MemoryHint)
        {
            // Reported before the old value is put back, since the message prints the rejected
            // number. If the strategy was Paging and the registry supplies a number matching none
            // of the three, the text shows that number and "Paging", and Paging is restored.
            VQ_Warning("Device", false, "Platform limits for %s %s name the heap allocation strategy %u, which does not exist. The strategy stays %s.",
                VQ::GetPlatformName(VQ::PlatformID::PLATFORM_LINUX_64), apiName, static_cast<unsigned>(m_heapAllocationStrategy),
                ToString(strategyBefore));
            m_heapAllocationStrategy = strategyBefore;
        }
    }

    VQ::Uuid PlatformLimits::TYPEINFO_Uuid()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{48158F25-5044-441C-A2B2-2D3E9255B0C3}");
        return s_id;
    }

    void PlatformLimits::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PlatformLimits>()->Version(1)->Field("PlatformLimitsDescriptor", &PlatformLimits::m_platformLimitsDescriptor);
        }
    }

    // Value-initializes the paging parameters and leaves m_type to the default in its declaration.
    // The other two constructors set the type themselves.
    HeapAllocationParameters::HeapAllocationParameters()
        : m_pagingParameters()
    {
    }

    // The argument's type selects the strategy, so m_type and the parameters that were filled in
    // cannot disagree after construction.
    HeapAllocationParameters::HeapAllocationParameters(const HeapPagingParameters& pagingParameters)
        : m_type(HeapAllocationStrategy::Paging)
        , m_pagingParameters(pagingParameters)
    {
    }

    // Counterpart for memory hints: it sets MemoryHint and fills m_usageHintParameters, leaving
    // the paging parameters out of the initializer list.
    HeapAllocationParameters::HeapAllocationParameters(const HeapMemoryHintParameters& usageHintParameters)
        : m_type(HeapAllocationStrategy::MemoryHint)
        , m_usageHintParameters(usageHintParameters)
    {
    }
} // namespace VQ::RHI
