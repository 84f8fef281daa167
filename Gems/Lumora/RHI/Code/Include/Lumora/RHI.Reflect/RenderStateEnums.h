/*
 * Each state enum is paired with a constexpr table that spells out its members a second time as
 * plain number and text. Nothing here ties the two lists together, so an enumerator and its table
 * row must be added or changed in the same edit. In every enum the value 0 is a real setting, so a
 * zero-filled field counts as chosen, not as unset. The using-declarations after each nested
 * namespace lift the enum and its table into VQ::RHI; the two functions at the end pass the enums
 * to a reflection context in a render-state and a sampler group.
 */
#pragma once
// The enumerations of the fixed-function state records: render states (cull,
// fill, depth write, stencil and blend) and samplers (filter, reduction,
// address, border), and the comparison function both use. The state records
// hash and compare as raw bytes, so these values enter every stored state's
// hash and never change. An `Invalid` member marks an overlay field left unset.
//
// Each enum lives in a namespace of its own (`CullModeNamespace::CullMode`)
// and is used in VQ::RHI under its plain name. Its member list, in value
// order, feeds the editor's value lists.

#include <Lumora/RHI.Reflect/Base.h>

#include <string_view>

namespace VQ::RHI
{
    //! One member of a state enum: its value and its name (also its stored and script name).
    struct EnumMember
    {
        // A bare number rather than the enum type, which lets one struct serve all tables. It has
        // the enums' underlying type, so a cast either way loses nothing, but the compiler does
        // not check it against the enumerator.
        uint32_t m_value;
        // A view that owns no text. The tables below point it at string literals, which live as
        // long as the program; a member built over a temporary string would dangle.
        std::string_view m_name;
    };

    namespace CullModeNamespace
    {
        enum class CullMode : uint32_t
        {
            None = 0,
            Front = 1,
            Back = 2,
            // Being last, it equals the number of real modes, 3. Since stored values must not
            // move, a new mode would have to take 4, and Invalid would then stop doubling as a
            // count.
            Invalid = 3,
        };
        VQ_RHI_ENUM_TYPE_INFO(CullMode, "CullMode", "{AABEEE39-9185-4A9C-9BD7-229DAAAE885D}")

        inline constexpr EnumMember CullModeMembers[] = {
            { 0, "None" },
            { 1, "Front" },
            { 2, "Back" },
            { 3, "Invalid" },
        };
    } // namespace CullModeNamespace
    using CullModeNamespace::CullMode;
    using CullModeNamespace::CullModeMembers;

    namespace FillModeNamespace
    {
        // The unset marker has no number common to all enums: raw 2 is Invalid here but Back in
        // CullMode. Compare a field with its own enum's Invalid.
        enum class FillMode : uint32_t
        {
            Solid = 0,
            Wireframe = 1,
            Invalid = 2,
        };
        VQ_RHI_ENUM_TYPE_INFO(FillMode, "FillMode", "{A164B54D-0A74-4F7C-89F3-032D6B6BF107}")

        inline constexpr EnumMember FillModeMembers[] = {
            { 0, "Solid" },
            { 1, "Wireframe" },
            { 2, "Invalid" },
        };
    } // namespace FillModeNamespace
    using FillModeNamespace::FillMode;
    using FillModeNamespace::FillModeMembers;

    namespace DepthWriteMaskNamespace
    {
        enum class DepthWriteMask : uint32_t
        {
            Zero = 0,
            // Means that depth writes are on. It is the plain value 1, not a mask with every bit
            // set.
            All = 1,
            Invalid = 2,
        };
        VQ_RHI_ENUM_TYPE_INFO(DepthWriteMask, "DepthWriteMask", "{11B00B11-AC7E-4F8C-B2D9-5A09BB4D92B5}")

        inline constexpr EnumMember DepthWriteMaskMembers[] = {
            { 0, "Zero" },
            { 1, "All" },
            { 2, "Invalid" },
        };
    } // namespace DepthWriteMaskNamespace
    using DepthWriteMaskNamespace::DepthWriteMask;
    using DepthWriteMaskNamespace::DepthWriteMaskMembers;

    namespace StencilOpNamespace
    {
        // The Saturate forms stop at the ends of the range and the plain forms wrap. With 8-bit
        // stencil, 255 stays 255 under IncrementSaturate and becomes 0 under Increment; 0 stays 0
        // under DecrementSaturate and becomes 255 under Decrement.
        enum class StencilOp : uint32_t
        {
            Keep = 0,
            Zero = 1,
            Replace = 2,
            IncrementSaturate = 3,
            DecrementSaturate = 4,
            Invert = 5,
            Increment = 6,
            Decrement = 7,
            Invalid = 8,
        };
        VQ_RHI_ENUM_TYPE_INFO(StencilOp, "StencilOp", "{FADAFC88-8638-4104-A73D-CA5CF4C16F74}")

        inline constexpr EnumMember StencilOpMembers[] = {
            { 0, "Keep" },
            { 1, "Zero" },
            { 2, "Replace" },
            { 3, "IncrementSaturate" },
            { 4, "DecrementSaturate" },
            { 5, "Invert" },
            { 6, "Increment" },
            { 7, "Decrement" },
            { 8, "Invalid" },
        };
    } // namespace StencilOpNamespace
    using StencilOpNamespace::StencilOp;
    using StencilOpNamespace::StencilOpMembers;

    namespace BlendFactorNamespace
    {
        // Multiplies the source or destination term before BlendOp combines them. Ordinary
        // transparency uses AlphaSource for the source and AlphaSourceInverse for the destination:
        // with alpha 0.25 the result is 0.25 of the source plus 0.75 of the destination.
        enum class BlendFactor : uint32_t
        {
            Zero = 0,
            One = 1,
            ColorSource = 2,
            ColorSourceInverse = 3,
            AlphaSource = 4,
            AlphaSourceInverse = 5,
            AlphaDest = 6,
            AlphaDestInverse = 7,
            ColorDest = 8,
            ColorDestInverse = 9,
            // For colour this is the smaller of source alpha and one minus destination alpha: 0.6
            // and 0.7 give 0.3. It has no inverse, so from here on the base factors are odd and
            // their inverses even, the reverse of the pairs at 2 to 9.
            AlphaSourceSaturate = 10,
            // The constant blend factor, given separately from the shader's outputs.
            Factor = 11,
            FactorInverse = 12,
            // The Source1 factors read the pixel shader's second colour output, as used in
            // dual-source blending.
            ColorSource1 = 13,
            ColorSource1Inverse = 14,
            AlphaSource1 = 15,
            AlphaSource1Inverse = 16,
            Invalid = 17,
        };
        VQ_RHI_ENUM_TYPE_INFO(BlendFactor, "BlendFactor", "{BD14C7A1-3DC9-4670-8A13-2017B8CEECB6}")

        inline constexpr EnumMember BlendFactorMembers[] = {
            { 0, "Zero" },
            { 1, "One" },
            { 2, "ColorSource" },
            { 3, "ColorSourceInverse" },
            { 4, "AlphaSource" },
            { 5, "AlphaSourceInverse" },
            { 6, "AlphaDest" },
            { 7, "AlphaDestInverse" },
            { 8, "ColorDest" },
            { 9, "ColorDestInverse" },
            { 10, "AlphaSourceSaturate" },
            { 11, "Factor" },
            { 12, "FactorInverse" },
            { 13, "ColorSource1" },
            { 14, "ColorSource1Inverse" },
            { 15, "AlphaSource1" },
            { 16, "AlphaSource1Inverse" },
            { 17, "Invalid" },
        };
    } // namespace BlendFactorNamespace
    using BlendFactorNamespace::BlendFactor;
    using BlendFactorNamespace::BlendFactorMembers;

    namespace BlendOpNamespace
    {
        enum class BlendOp : uint32_t
        {
            Add = 0,
            Subtract = 1,
            // Destination minus source, where Subtract is source minus destination. For a source
            // of 0.25 and a destination of 0.75, both with factor One, this gives 0.5 and Subtract
            // gives -0.5.
            SubtractReverse = 2,
            Minimum = 3,
            Maximum = 4,
            Invalid = 5,
        };
        VQ_RHI_ENUM_TYPE_INFO(BlendOp, "BlendOp", "{23DD9B83-875F-43D1-B1BB-5655C6A59739}")

        inline constexpr EnumMember BlendOpMembers[] = {
            { 0, "Add" },
            { 1, "Subtract" },
            { 2, "SubtractReverse" },
            { 3, "Minimum" },
            { 4, "Maximum" },
            { 5, "Invalid" },
        };
    } // namespace BlendOpNamespace
    using BlendOpNamespace::BlendOp;
    using BlendOpNamespace::BlendOpMembers;

    namespace ComparisonFuncNamespace
    {
        // The values combine as bits: 1 passes on less, 2 on equal, 4 on greater. LessEqual is 1 +
        // 2 = 3, NotEqual 1 + 4 = 5 and Always all three, 7. The opposite test is therefore 7
        // minus the value, as Less (1) and GreaterEqual (6). Invalid, 8, lies outside this scheme
        // and must be ruled out first.
        enum class ComparisonFunc : uint32_t
        {
            Never = 0,
            Less = 1,
            Equal = 2,
            LessEqual = 3,
            Greater = 4,
            NotEqual = 5,
            GreaterEqual = 6,
            Always = 7,
            Invalid = 8,
        };
        VQ_RHI_ENUM_TYPE_INFO(ComparisonFunc, "ComparisonFunc", "{BF11B672-B9C4-4CFF-8228-EA09C4A36C36}")

        inline constexpr EnumMember ComparisonFuncMembers[] = {
            { 0, "Never" },
            { 1, "Less" },
            { 2, "Equal" },
            { 3, "LessEqual" },
            { 4, "Greater" },
            { 5, "NotEqual" },
            { 6, "GreaterEqual" },
            { 7, "Always" },
            { 8, "Invalid" },
        };
    } // namespace ComparisonFuncNamespace
    using ComparisonFuncNamespace::ComparisonFunc;
    using ComparisonFuncNamespace::ComparisonFuncMembers;

    namespace FilterModeNamespace
    {
        // Has no Invalid member, like the other sampler enums below, so a field of these types
        // cannot express "unset".
        enum class FilterMode : uint32_t
        {
            Point = 0,
            Linear = 1,
        };
        VQ_RHI_ENUM_TYPE_INFO(FilterMode, "FilterMode", "{CFAE2156-0293-4D71-87D5-68F5C9F98884}")

        inline constexpr EnumMember FilterModeMembers[] = {
            { 0, "Point" },
            { 1, "Linear" },
        };
    } // namespace FilterModeNamespace
    using FilterModeNamespace::FilterMode;
    using FilterModeNamespace::FilterModeMembers;

    namespace ReductionTypeNamespace
    {
        // How the sampled texels become one result. For equally weighted texels 0.2, 0.4, 0.6 and
        // 0.8, Filter gives 0.5, Minimum 0.2 and Maximum 0.8. Comparison first tests each texel
        // against a reference with a ComparisonFunc and filters the pass or fail results.
        enum class ReductionType : uint32_t
        {
            Filter = 0,
            Comparison = 1,
            Minimum = 2,
            Maximum = 3,
        };
        VQ_RHI_ENUM_TYPE_INFO(ReductionType, "ReductionType", "{4230D40D-9984-4254-B062-2DD1CE4E7042}")

        inline constexpr EnumMember ReductionTypeMembers[] = {
            { 0, "Filter" },
            { 1, "Comparison" },
            { 2, "Minimum" },
            { 3, "Maximum" },
        };
    } // namespace ReductionTypeNamespace
    using ReductionTypeNamespace::ReductionType;
    using ReductionTypeNamespace::ReductionTypeMembers;

    namespace AddressModeNamespace
    {
        // What a coordinate outside 0 to 1 reads. At 1.25, Wrap reads 0.25, Mirror reads 0.75,
        // Clamp reads the edge texel and Border yields the border colour. MirrorOnce mirrors about
        // 0 and then clamps: -0.25 reads 0.25, while 1.25 reads the edge.
        enum class AddressMode : uint32_t
        {
            Wrap = 0,
            Mirror = 1,
            Clamp = 2,
            Border = 3,
            MirrorOnce = 4,
        };
        VQ_RHI_ENUM_TYPE_INFO(AddressMode, "AddressMode", "{977F0D2E-4623-4B9F-B35C-328EEA309F73}")

        inline constexpr EnumMember AddressModeMembers[] = {
            { 0, "Wrap" },
            { 1, "Mirror" },
            { 2, "Clamp" },
            { 3, "Border" },
            { 4, "MirrorOnce" },
        };
    } // namespace AddressModeNamespace
    using AddressModeNamespace::AddressMode;
    using AddressModeNamespace::AddressModeMembers;

    namespace BorderColorNamespace
    {
        // Takes effect where an axis uses AddressMode::Border. The two blacks differ in alpha, 1
        // for opaque and 0 for transparent, and a zero-filled field selects the opaque one.
        enum class BorderColor : uint32_t
        {
            OpaqueBlack = 0,
            TransparentBlack = 1,
            OpaqueWhite = 2,
        };
        VQ_RHI_ENUM_TYPE_INFO(BorderColor, "BorderColor", "{8A6739E8-538D-47FC-9068-45BCA5B7E5C4}")

        inline constexpr EnumMember BorderColorMembers[] = {
            { 0, "OpaqueBlack" },
            { 1, "TransparentBlack" },
            { 2, "OpaqueWhite" },
        };
    } // namespace BorderColorNamespace
    using BorderColorNamespace::BorderColor;
    using BorderColorNamespace::BorderColorMembers;

    //! CullMode, FillMode, DepthWriteMask, StencilOp, BlendFactor and BlendOp, in that order,
    //! into a serialize or behavior context; nothing for a null or other context.
    void ReflectRenderStateEnums(VQ::ReflectContext* context);
    //! FilterMode, ReductionType, AddressMode, ComparisonFunc and BorderColor, in that order.
    void ReflectSamplerStateEnums(VQ::ReflectContext* context);
} // namespace VQ::RHI
