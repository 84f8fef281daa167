/*
 * Describes the fields of the render states to a reflection context, one registration chain per
 * struct. Each chain ties a member pointer to a name and a label, and adds a table of enum members
 * where the field is an enum. Composite states list their nested states as ordinary fields and do
 * not call Reflect on those types, so each struct's own Reflect has to be called for its fields to
 * be described.
 */
#include <Lumora/RHI.Reflect/RenderStates.h>

#include "StateReflection.h"

namespace VQ::RHI
{
    void RasterState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // The enable flags are integers and take no member table; besides 0 and 1 they can hold
        // 0xFFFFFFFF, the unset value of the merge. The two enum fields pass the tables that
        // ReflectRenderStateEnums also uses, so the names agree in both places.
        Internal::StateReflection<RasterState>(context, 1)
            .Field<&RasterState::m_depthBias>("depthBias", "Depth Bias")
            .Field<&RasterState::m_depthBiasClamp>("depthBiasClamp", "Depth Bias Clamp")
            .Field<&RasterState::m_depthBiasSlopeScale>("depthBiasSlopeScale", "Depth Bias Slope Scale")
            .Field<&RasterState::m_fillMode>("fillMode", "Fill Mode", FillModeMembers)
            .Field<&RasterState::m_cullMode>("cullMode", "Cull Mode", CullModeMembers)
            .Field<&RasterState::m_multisampleEnable>("multisampleEnable", "Multisample Enable")
            .Field<&RasterState::m_depthClipEnable>("depthClipEnable", "Depth Clip Enable")
            .Field<&RasterState::m_conservativeRasterEnable>("conservativeRasterEnable", "Conservative Raster Enable")
            .Field<&RasterState::m_forcedSampleCount>("forcedSampleCount", "Forced Sample Count");
    }

    void StencilOpState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // The three operations share one table, and m_func takes the comparison table that
        // samplers and DepthState use too, so a member added to either table shows up wherever
        // that table is passed.
        Internal::StateReflection<StencilOpState>(context, 1)
            .Field<&StencilOpState::m_failOp>("failOp", "Fail Op", StencilOpMembers)
            .Field<&StencilOpState::m_depthFailOp>("depthFailOp", "Depth Fail Op", StencilOpMembers)
            .Field<&StencilOpState::m_passOp>("passOp", "Pass Op", StencilOpMembers)
            .Field<&StencilOpState::m_func>("func", "Func", ComparisonFuncMembers);
    }

    void DepthState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // m_func goes under the name "compareFunc" here but "func" in StencilOpState, so code that
        // looks fields up by name can't treat the two alike.
        Internal::StateReflection<DepthState>(context, 1)
            .Field<&DepthState::m_enable>("enable", "Enable")
            .Field<&DepthState::m_writeMask>("writeMask", "Write Mask", DepthWriteMaskMembers)
            .Field<&DepthState::m_func>("compareFunc", "Func", ComparisonFuncMembers);
    }

    void StencilState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // Both faces are of type StencilOpState and carry no table here; their fields are
        // described by StencilOpState::Reflect.
        Internal::StateReflection<StencilState>(context, 1)
            .Field<&StencilState::m_enable>("enable", "Enable")
            .Field<&StencilState::m_readMask>("readMask", "Read Mask")
            .Field<&StencilState::m_writeMask>("writeMask", "Write Mask")
            .Field<&StencilState::m_frontFace>("frontFace", "Front Face")
            .Field<&StencilState::m_backFace>("backFace", "Back Face");
    }

    void DepthStencilState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        Internal::StateReflection<DepthStencilState>(context, 1)
            .Field<&DepthStencilState::m_depth>("depth", "Depth")
            .Field<&DepthStencilState::m_stencil>("stencil", "Stencil");
    }

    void TargetBlendState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // Names are scoped to their struct: "enable" and "writeMask" also occur in DepthState and
        // StencilState. The write mask is a number here, whereas in DepthState it is an enum with
        // a table.
        Internal::StateReflection<TargetBlendState>(context, 1)
            .Field<&TargetBlendState::m_enable>("enable", "Enable")
            .Field<&TargetBlendState::m_blendSource>("blendSource", "Blend Source", BlendFactorMembers)
            .Field<&TargetBlendState::m_blendDest>("blendDest", "Blend Dest", BlendFactorMembers)
            .Field<&TargetBlendState::m_blendOp>("blendOp", "Blend Op", BlendOpMembers)
            .Field<&TargetBlendState::m_blendAlphaSource>("blendAlphaSource", "Blend Alpha Source", BlendFactorMembers)
            .Field<&TargetBlendState::m_blendAlphaDest>("blendAlphaDest", "Blend Alpha Dest", BlendFactorMembers)
            .Field<&TargetBlendState::m_blendAlphaOp>("blendAlphaOp", "Blend Alpha Op", BlendOpMembers)
            .Field<&TargetBlendState::m_writeMask>("writeMask", "Write Mask");
    }

    void BlendState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        // The whole target array is one field, so its entries are reached through "targets" rather
        // than under separate names.
        Internal::StateReflection<BlendState>(context, 1)
            .Field<&BlendState::m_alphaToCoverageEnable>("alphaToCoverageEnable", "Alpha To Coverage Enable")
            .Field<&BlendState::m_independentBlendEnable>("independentBlendEnable", "Independent Blend Enable")
            .Field<&BlendState::m_targets>("targets", "Targets");
    }

    void RenderStates::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        Internal::StateReflection<RenderStates>(context, 1)
            .Field<&RenderStates::m_rasterState>("rasterState", "Raster State")
            .Field<&RenderStates::m_multisampleState>("multisampleState", "Multisample State")
            .Field<&RenderStates::m_depthStencilState>("depthStencilState", "DepthStencil State")
            .Field<&RenderStates::m_blendState>("blendState", "Blend State");
    }
} // namespace VQ::RHI
