#pragma once
// The fixed-function state a draw's pipeline state is built from:
// rasterization, depth and stencil testing, blending of up to eight render
// targets, and multisampling. Every record is a plain value whose bytes all
// belong to its fields, because pipeline states are found by hashing and
// comparing these bytes.
//
// The same records serve as overlays: every field has an invalid value that
// stands for "left unset". An overlay starts from GetInvalid...() and sets
// only what it changes; MergeStateInto copies exactly the set fields onto a
// target, field by field and element by element.

#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/RenderStateEnums.h>

#include <array>

namespace VQ::RHI
{
    struct RasterState
    {
        VQ_TYPE_INFO(RasterState, "{57D4BE50-EBE2-4ABE-90A4-C99BF2EA43FB}")
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const RasterState& other) const;
        bool operator!=(const RasterState& other) const { return !(*this == other); }

        FillMode m_fillMode = FillMode::Solid;
        CullMode m_cullMode = CullMode::Back;
        int32_t m_depthBias = 0;
        float m_depthBiasClamp = 0.0f;
        float m_depthBiasSlopeScale = 0.0f;
        uint32_t m_multisampleEnable = 0;
        uint32_t m_depthClipEnable = 1;
        uint32_t m_conservativeRasterEnable = 0;
        uint32_t m_forcedSampleCount = 0;
    };

    //! The stencil behaviour of one face.
    struct StencilOpState
    {
        VQ_TYPE_INFO(StencilOpState, "{6B0894AA-7FE9-4EB0-8171-FF0872CB9B7F}")
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const StencilOpState& other) const;
        bool operator!=(const StencilOpState& other) const { return !(*this == other); }

        StencilOp m_failOp = StencilOp::Keep;
        StencilOp m_depthFailOp = StencilOp::Keep;
        StencilOp m_passOp = StencilOp::Keep;
        ComparisonFunc m_func = ComparisonFunc::Always;
    };

    struct DepthState
    {
        VQ_TYPE_INFO(DepthState, "{5F321456-052F-41F1-BD35-2D34CB26DD9D}")
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const DepthState& other) const;
        bool operator!=(const DepthState& other) const { return !(*this == other); }

        uint32_t m_enable = 1;
        DepthWriteMask m_writeMask = DepthWriteMask::All;
        ComparisonFunc m_func = ComparisonFunc::Less;
    };

    struct StencilState
    {
        VQ_TYPE_INFO(StencilState, "{098EAE83-A3F3-4270-B7AC-ACD11366BBB9}")
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const StencilState& other) const;
        bool operator!=(const StencilState& other) const { return !(*this == other); }

        uint32_t m_enable = 0;
        uint32_t m_readMask = 0xFF;
        uint32_t m_writeMask = 0xFF;
        StencilOpState m_frontFace;
        StencilOpState m_backFace;
    };

    struct DepthStencilState
    {
        VQ_TYPE_INFO(DepthStencilState, "{8AB45110-0727-4923-8098-B9926C1789FE}")
        static void Reflect(VQ::ReflectContext* context);

        //! Default state comparing with LessEqual.
        static DepthStencilState CreateDepth();
        //! Default state comparing with GreaterEqual.
        static DepthStencilState CreateReverseDepth();
        //! Default state with the depth test off.
        static DepthStencilState CreateDisabled();

        bool operator==(const DepthStencilState& other) const;
        bool operator!=(const DepthStencilState& other) const { return !(*this == other); }

        DepthState m_depth;
        StencilState m_stencil;
    };

    //! Blending of one render target.
    struct TargetBlendState
    {
        VQ_TYPE_INFO(TargetBlendState, "{2CDF00FE-614D-44FC-929F-E6B50C348578}")
        static void Reflect(VQ::ReflectContext* context);

        bool operator==(const TargetBlendState& other) const;
        bool operator!=(const TargetBlendState& other) const { return !(*this == other); }

        uint32_t m_enable = 0;
        uint32_t m_writeMask = 0xF;
        BlendFactor m_blendSource = BlendFactor::One;
        BlendFactor m_blendDest = BlendFactor::Zero;
        BlendOp m_blendOp = BlendOp::Add;
        BlendFactor m_blendAlphaSource = BlendFactor::One;
        BlendFactor m_blendAlphaDest = BlendFactor::Zero;
        BlendOp m_blendAlphaOp = BlendOp::Add;
    };

    struct BlendState
    {
        VQ_TYPE_INFO(BlendState, "{EDB2333A-EF10-4A98-A157-B204E90FA179}")
        static void Reflect(VQ::ReflectContext* context);

        static constexpr uint32_t MaxTargets = 8;

        bool operator==(const BlendState& other) const;
        bool operator!=(const BlendState& other) const { return !(*this == other); }

        uint32_t m_alphaToCoverageEnable = 0;
        uint32_t m_independentBlendEnable = 0;
        std::array<TargetBlendState, MaxTargets> m_targets{};
    };

    struct RenderStates
    {
        VQ_TYPE_INFO(RenderStates, "{521D72D5-DD69-4380-B637-9CC3D8479D2B}")
        static void Reflect(VQ::ReflectContext* context);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        //! Byte comparison: floats compare by bit pattern (0.0 and -0.0 differ).
        bool operator==(const RenderStates& other) const;
        bool operator!=(const RenderStates& other) const { return !(*this == other); }

        // Declaration order fixes the hashed bytes; storage uses another order.
        MultisampleState m_multisampleState;
        RasterState m_rasterState;
        BlendState m_blendState;
        DepthStencilState m_depthStencilState;
    };

    const RasterState& GetInvalidRasterState();
    const StencilOpState& GetInvalidStencilOpState();
    const StencilState& GetInvalidStencilState();
    const DepthState& GetInvalidDepthState();
    const DepthStencilState& GetInvalidDepthStencilState();
    const TargetBlendState& GetInvalidTargetBlendState();
    const BlendState& GetInvalidBlendState();
    const RenderStates& GetInvalidRenderStates();

    void MergeStateInto(const RasterState& source, RasterState& destination);
    void MergeStateInto(const StencilOpState& source, StencilOpState& destination);
    void MergeStateInto(const StencilState& source, StencilState& destination);
    void MergeStateInto(const DepthState& source, DepthState& destination);
    void MergeStateInto(const DepthStencilState& source, DepthStencilState& destination);
    void MergeStateInto(const TargetBlendState& source, TargetBlendState& destination);
    void MergeStateInto(const BlendState& source, BlendState& destination);
    void MergeStateInto(const RenderStates& source, RenderStates& destination);
} // namespace VQ::RHI
