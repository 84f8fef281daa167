/*
 * Registers the types and enumerations of the RHI reflection headers with a reflection context, so
 * that one call makes them known to it. Reflect registers the component itself, then the
 * enumerations in ReflectNamedEnums, and then calls the Reflect function of one type after
 * another. The context is all that is passed along, and nothing is kept in the component. The
 * component and the named enumerations need a SerializeContext; the other calls are made for any
 * context that is not null.
 */
#include <Lumora/RHI/ReflectSystemComponent.h>

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/AttachmentLoadStoreAction.h>
#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/ClearValue.h>
#include <Lumora/RHI.Reflect/DrawListSortType.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>
#include <Lumora/RHI.Reflect/IndirectBufferLayout.h>
#include <Lumora/RHI.Reflect/InputStreamLayout.h>
#include <Lumora/RHI.Reflect/Interval.h>
#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/Origin.h>
#include <Lumora/RHI.Reflect/PhysicalDeviceDescriptor.h>
#include <Lumora/RHI.Reflect/PhysicalDeviceDriverInfo.h>
#include <Lumora/RHI.Reflect/PipelineLayoutDescriptor.h>
#include <Lumora/RHI.Reflect/PipelineLibraryData.h>
#include <Lumora/RHI.Reflect/PlatformLimitsDescriptor.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>
#include <Lumora/RHI.Reflect/RenderAttachmentLayout.h>
#include <Lumora/RHI.Reflect/RenderStateEnums.h>
#include <Lumora/RHI.Reflect/RenderStates.h>
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/SamplerState.h>
#include <Lumora/RHI.Reflect/Scissor.h>
#include <Lumora/RHI.Reflect/ScopeAttachmentDescriptor.h>
#include <Lumora/RHI.Reflect/ShaderDataMappings.h>
#include <Lumora/RHI.Reflect/ShaderInputDescriptors.h>
#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>
#include <Lumora/RHI.Reflect/ShaderSemantic.h>
#include <Lumora/RHI.Reflect/ShaderStageFunction.h>
#include <Lumora/RHI.Reflect/Size.h>
#include <Lumora/RHI.Reflect/Viewport.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    // A type with a Reflect function of its own needs a call here unless a type in the list
    // registers it; left out, it would not be registered through this component. Each type appears
    // once in the list, which is worth keeping when adding to it.
    void ReflectSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // The cast gives null for a context of another kind. The component's own registration is
        // then skipped, but the calls after it still run.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Only the base class and a version are given, with no fields, so the component adds
            // no data of its own to what is serialized.
            serializeContext->Class<ReflectSystemComponent, VQ::Component>()->Version(3);
        }

        // From here on the context is passed as it came, whatever its kind, so a function called
        // below has to test for the kind it needs, as ReflectNamedEnums does.
        ReflectNamedEnums(context);
        RasterState::Reflect(context);
        StencilOpState::Reflect(context);
        StencilState::Reflect(context);
        DepthState::Reflect(context);
        DepthStencilState::Reflect(context);
        TargetBlendState::Reflect(context);
        BlendState::Reflect(context);
        MultisampleState::Reflect(context);
        RenderStates::Reflect(context);
        PipelineLibraryData::Reflect(context);
        // An enumeration cannot have a Reflect member, so groups of them are registered through
        // functions such as these two and ReflectVendorIdEnums.
        ReflectRenderStateEnums(context);
        ReflectSamplerStateEnums(context);
        RenderAttachmentConfiguration::Reflect(context);
        ShaderSemantic::Reflect(context);
        StreamChannelDescriptor::Reflect(context);
        StreamBufferDescriptor::Reflect(context);
        InputStreamLayout::Reflect(context);
        SamplerState::Reflect(context);
        ShaderInputBufferDescriptor::Reflect(context);
        ShaderInputImageDescriptor::Reflect(context);
        ShaderInputBufferUnboundedArrayDescriptor::Reflect(context);
        ShaderInputImageUnboundedArrayDescriptor::Reflect(context);
        ShaderInputSamplerDescriptor::Reflect(context);
        ShaderInputConstantDescriptor::Reflect(context);
        ShaderInputStaticSamplerDescriptor::Reflect(context);
        ShaderResourceGroupLayout::Reflect(context);
        ShaderDataMappings::Reflect(context);
        ShaderStageFunction::Reflect(context);
        PipelineLayoutDescriptor::Reflect(context);
        ResourcePoolDescriptor::Reflect(context);
        ImagePoolDescriptor::Reflect(context);
        BufferPoolDescriptor::Reflect(context);
        StreamingImagePoolDescriptor::Reflect(context);
        AttachmentLoadStoreAction::Reflect(context);
        ScopeAttachmentDescriptor::Reflect(context);
        BufferDescriptor::Reflect(context);
        BufferViewDescriptor::Reflect(context);
        ImageDescriptor::Reflect(context);
        ImageScopeAttachmentDescriptor::Reflect(context);
        ImageViewDescriptor::Reflect(context);
        ImageSubresource::Reflect(context);
        ImageSubresourceRange::Reflect(context);
        DeviceImageSubresourceLayout::Reflect(context);
        ResolveScopeAttachmentDescriptor::Reflect(context);
        IndirectBufferLayout::Reflect(context);
        ClearValue::Reflect(context);
        Size::Reflect(context);
        Interval::Reflect(context);
        Viewport::Reflect(context);
        Scissor::Reflect(context);
        HeapPagingParameters::Reflect(context);
        HeapMemoryHintParameters::Reflect(context);
        TransientAttachmentPoolBudgets::Reflect(context);
        PlatformLimits::Reflect(context);
        PlatformLimitsDescriptor::Reflect(context);
        Origin::Reflect(context);
        ReflectVendorIdEnums(context);
        PhysicalDeviceDriverValidator::Reflect(context);
        // The index handle types of the shader inputs are reflected by the layouts that hold them.
    }

    void ReflectSystemComponent::ReflectNamedEnums(VQ::ReflectContext* context)
    {
        auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context);
        // Returning here also skips the three calls at the end, so the attachment, load/store and
        // format enumerations are reached from here only with a SerializeContext.
        if (!serializeContext)
        {
            return;
        }
        // Each string is the name its value is registered under. The list is written by hand, so
        // an enumerator added to DrawListSortType is not registered until it gets a line here.
        serializeContext->Enum<DrawListSortType>()
            ->Value("KeyThenDepth", DrawListSortType::KeyThenDepth)
            ->Value("KeyThenReverseDepth", DrawListSortType::KeyThenReverseDepth)
            ->Value("DepthThenKey", DrawListSortType::DepthThenKey)
            ->Value("ReverseDepthThenKey", DrawListSortType::ReverseDepthThenKey);
        // The scope-attachment, queue and load/store enumerations and the formats have
        // registrations of their own; the pool and bind-flag enumerations are registered
        // with the descriptors that hold them.
        ReflectAttachmentEnums(context);
        ReflectAttachmentLoadStoreEnums(context);
        ReflectFormatEnums(context);
    }
} // namespace VQ::RHI
