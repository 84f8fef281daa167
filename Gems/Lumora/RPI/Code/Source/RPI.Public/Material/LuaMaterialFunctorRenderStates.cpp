/*
 * Lets material scripts override single render state fields, or set them back to "not set",
 * through a wrapper around a VQ::RHI::RenderStates. A Set operation checks its index, count or
 * enum number where it has one, then asks Target() for the states to write to; a Clear operation
 * copies the same field from the invalid render states. Target() hands out the wrapped states only
 * while the call that made the wrapper is running, and otherwise a shared scratch object, so the
 * operations never handle a null pointer. Bad input is reported as a script error and leaves the
 * field as it was. Reflect() publishes the operations to scripts under their C++ names.
 */
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRenderStates.h>

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorCallScope.h>
#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <limits>
#include <optional>

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    namespace
    {
        using VQ::RHI::GetInvalidRenderStates;

        // Limits both the index of a custom position and the count of them, and must match the
        // size of m_customPositions, which is indexed without a further check.
        constexpr uint32_t CustomPositionCount = VQ::RHI::MultisampleState::MaxCustomPositions;
        constexpr uint32_t BlendTargetCount = VQ::RHI::BlendState::MaxTargets;

        //! The value stored in the 32-bit enable fields.
        uint32_t Flag(bool value)
        {
            return value ? 1u : 0u;
        }

        //! The index below the limit a script's number names, or none after the operation's range error.
        std::optional<std::size_t> ScriptIndex(const char* operation, double number, uint32_t limit)
        {
            // The number arrives as a double so that the range is judged here, before any
            // narrowing could turn a bad index into a valid one. Unlike WholeCount, this gives no
            // warning when the whole number differs from the number passed.
            const std::optional<std::size_t> index = LuaScriptUtilities::WholeNumber<std::size_t>(number);
            // The empty case has to be tested first, since reading an empty optional is undefined.
            // With a limit of 4, index 3 is returned and index 4 ends in the error.
            if (!index || *index >= limit)
            {
                // The script's own number is printed, not the converted index, because there may
                // be no converted index to print.
                LuaScriptUtilities::Error(VQStd::string::format(
                    "%s(%s,...) index is out of range. Must be less than %u.", operation, LuaScriptUtilities::NumberText(number).c_str(), limit));
                return std::nullopt;
            }
            return index;
        }

        //! A count with a fraction is cut to its whole part with the warning the script marshal gives its integer
        //! arguments, which the counts were read as.
        template<class Integer>
        std::optional<Integer> WholeCount(double number)
        {
            const std::optional<Integer> count = LuaScriptUtilities::WholeNumber<Integer>(number);
            // Converting back to double shows whether something was cut: 4.5 becomes 4, and 4.0
            // differs from 4.5, so the warning is given; 4.0 comes back equal and stays silent.
            // The cut count is still returned, so a fraction alone does not stop the operation.
            if (count && static_cast<double>(*count) != number)
            {
                VQ_Warning("Script", false, "integer expected, got floating point");
            }
            return count;
        }

        //! The count a script's number names, or none after the operation's range error when `Integer` has no such value.
        template<class Integer>
        std::optional<Integer> ScriptCount(const char* operation, double number)
        {
            const std::optional<Integer> count = WholeCount<Integer>(number);
            if (!count)
            {
                // The limit is worked out as a double because one more than the maximum does not
                // fit the type itself: uint16_t gives 65535 + 1 = 65536, and uint32_t gives
                // 4294967296, which would wrap to 0 in 32 bits.
                LuaScriptUtilities::Error(VQStd::string::format("%s(%s) value is out of range. Must be less than %s.", operation,
                    LuaScriptUtilities::NumberText(number).c_str(),
                    LuaScriptUtilities::NumberText(static_cast<double>(std::numeric_limits<Integer>::max()) + 1.0).c_str()));
            }
            return count;
        }

        //! The state a script's number names, or none with an error. The values run up to the not-set marker,
        //! which is taken as the Clear operation would; a number past it names no state, and stored it would reach
        //! the pipeline state and its back end as a value no table holds.
        template<class Enum>
        std::optional<Enum> ScriptEnum(const char* operation, const VQStd::string& arguments, uint32_t value)
        {
            // Relies on Invalid being the highest enumerator. A state added after it would be
            // refused by the test below, and a gap in the numbering before it would let a number
            // through that names no state.
            const uint32_t notSet = static_cast<uint32_t>(Enum::Invalid);
            // The marker itself passes: if Invalid were 5, the numbers 0 to 5 would be accepted
            // and 6 would be the first one refused.
            if (value > notSet)
            {
                // `arguments` holds the text of the arguments that come before the value, with its
                // trailing comma, so the message shows the call as the script wrote it. Operations
                // that take just the value pass nothing there.
                LuaScriptUtilities::Error(VQStd::string::format(
                    "%s(%s%u) value is out of range. Must be less than %u.", operation, arguments.c_str(), value, notSet));
                return std::nullopt;
            }
            return static_cast<Enum>(value);
        }

        // This and the next four helpers shorten the path to the part of the invalid render states
        // that a Clear operation copies from. Taking the marker from there, field by field, avoids
        // repeating its value in each operation.
        const VQ::RHI::MultisampleState& InvalidMultisample()
        {
            return GetInvalidRenderStates().m_multisampleState;
        }
        const VQ::RHI::RasterState& InvalidRaster()
        {
            return GetInvalidRenderStates().m_rasterState;
        }
        const VQ::RHI::TargetBlendState& InvalidTarget()
        {
            // Target 0 stands for all targets: clearing target 3 copies the fields of target 0.
            // This holds as long as the invalid states have the same values in every target.
            return GetInvalidRenderStates().m_blendState.m_targets[0];
        }
        const VQ::RHI::DepthState& InvalidDepth()
        {
            return GetInvalidRenderStates().m_depthStencilState.m_depth;
        }
        const VQ::RHI::StencilState& InvalidStencil()
        {
            return GetInvalidRenderStates().m_depthStencilState.m_stencil;
        }
    } // namespace

    // An object made without states writes to the scratch states whichever way Target() decides,
    // because both of its results are then the same object.
    RenderStates::RenderStates()
        : m_renderStates(&GetScratchRenderStates())
    {
    }

    // A null pointer is replaced by the scratch states, so m_renderStates is never null. The
    // generation ties the object to the call running at this moment. m_onScratch is computed from
    // m_renderStates, and members are initialised in the order of their declaration, so
    // m_renderStates has to be declared before it.
    RenderStates::RenderStates(VQ::RHI::RenderStates* renderStates)
        : m_renderStates(renderStates ? renderStates : &GetScratchRenderStates())
        , m_generation(CallScope::CurrentGeneration())
        , m_onScratch(m_renderStates == &GetScratchRenderStates())
    {
    }

    // Every write goes through here, and must do so each time, because the answer changes when the
    // call ends. The pointer returned should be used at once and not kept.
    VQ::RHI::RenderStates* RenderStates::Target(const char* operation) const
    {
        // The scratch test comes first and skips IsLive(), so an object that never had real states
        // does not raise the stale error, however old it is.
        if (m_onScratch || CallScope::IsLive(m_generation, operation))
        {
            return m_renderStates;
        }
        // IsLive() has already reported the error. The write still needs somewhere to go, and the
        // wrapped states may no longer exist, so it lands where it has no effect on a material.
        return &GetScratchRenderStates();
    }

    VQ::RHI::RenderStates& RenderStates::GetScratchRenderStates()
    {
        // Created on first use and shared by all wrappers. Values written to it stay there and
        // mix, so nothing should read it as meaningful state.
        static VQ::RHI::RenderStates s_scratch;
        return s_scratch;
    }

    // Shared by the operations that act on one blend target. `Field` is deduced from the member
    // pointer and from the value, and both must give exactly the same type; this is why a bool is
    // passed through Flag() first. The operation name is a parameter because __func__ in here
    // would name this helper in the script's error message.
    template<class Field>
    void RenderStates::WriteBlendTarget(const char* operation, double index, Field VQ::RHI::TargetBlendState::*field, Field value)
    {
        // The index is checked before Target() is called, so a bad index on a stale object gives
        // the range error alone and not a second one.
        if (const std::optional<std::size_t> target = ScriptIndex(operation, index, BlendTargetCount))
        {
            Target(operation)->m_blendState.m_targets[*target].*field = value;
        }
    }

    void RenderStates::SetMultisampleCustomPosition(double index, uint8_t x, uint8_t y)
    {
        const std::optional<std::size_t> slot = ScriptIndex("SetMultisampleCustomPosition", index, CustomPositionCount);
        if (!slot)
        {
            return;
        }
        // Target() is called once and the reference is used for both coordinates; calling it for
        // each would report a stale object twice. Only the index is checked, and x and y are
        // stored as they arrive.
        VQ::RHI::SamplePosition& position = Target(__func__)->m_multisampleState.m_customPositions[*slot];
        position.m_x = x;
        position.m_y = y;
    }

    void RenderStates::ClearMultisampleCustomPosition(double index)
    {
        if (const std::optional<std::size_t> slot = ScriptIndex("ClearMultisampleCustomPosition", index, CustomPositionCount))
        {
            // Copies the whole position from the same slot of the invalid states, so both
            // coordinates are cleared together.
            Target(__func__)->m_multisampleState.m_customPositions[*slot] = InvalidMultisample().m_customPositions[*slot];
        }
    }

    void RenderStates::SetMultisampleCustomPositionCount(double value)
    {
        // The not-set marker is accepted too: it has the effect of the Clear operation.
        const std::optional<uint32_t> count = WholeCount<uint32_t>(value);
        // ScriptCount does not fit here, because its limit is that of the integer type, while this
        // count is bounded by the number of position slots. The empty case is tested first so that
        // *count is not read without a value.
        if (!count || (*count >= CustomPositionCount && *count != InvalidMultisample().m_customPositionsCount))
        {
            LuaScriptUtilities::Error(VQStd::string::format("SetMultisampleCustomPositionCount(%s) value is out of range. Must be less than %u.",
                LuaScriptUtilities::NumberText(value).c_str(), CustomPositionCount));
            return;
        }
        Target(__func__)->m_multisampleState.m_customPositionsCount = *count;
    }

    void RenderStates::ClearMultisampleCustomPositionCount()
    {
        // Reads the same marker that the Set operation compares with, so the two cannot drift
        // apart.
        Target(__func__)->m_multisampleState.m_customPositionsCount = InvalidMultisample().m_customPositionsCount;
    }

    void RenderStates::SetMultisampleCount(double value)
    {
        // Taking a double lets numbers that uint16_t cannot hold be seen and refused: 65535 can be
        // stored, while 65536 gives the error instead of wrapping to 0. Beyond the range of the
        // type, the count is not checked.
        if (const std::optional<uint16_t> count = ScriptCount<uint16_t>(__func__, value))
        {
            Target(__func__)->m_multisampleState.m_samples = *count;
        }
    }
    void RenderStates::ClearMultisampleCount() { Target(__func__)->m_multisampleState.m_samples = InvalidMultisample().m_samples; }
    // The value already has the type of the field, so there is no range left to test. A number
    // equal to the one ClearMultisampleQuality() copies has the same effect as clearing.
    void RenderStates::SetMultisampleQuality(uint16_t value) { Target(__func__)->m_multisampleState.m_quality = value; }
    void RenderStates::ClearMultisampleQuality() { Target(__func__)->m_multisampleState.m_quality = InvalidMultisample().m_quality; }

    void RenderStates::SetFillMode(uint32_t value)
    {
        // The pattern for all enum operations: the number is checked first, and Target() is
        // reached only with a valid state. A refused number therefore neither changes the field
        // nor reports a stale object. __func__ gives the method's name, which is also the name
        // scripts call it by.
        if (const auto state = ScriptEnum<VQ::RHI::FillMode>(__func__, {}, value))
        {
            Target(__func__)->m_rasterState.m_fillMode = *state;
        }
    }
    void RenderStates::ClearFillMode() { Target(__func__)->m_rasterState.m_fillMode = InvalidRaster().m_fillMode; }
    void RenderStates::SetCullMode(uint32_t value)
    {
        // The limit follows from the enum type given here, so it has to be the type of the field
        // being written; another enum could have its marker at a different number.
        if (const auto state = ScriptEnum<VQ::RHI::CullMode>(__func__, {}, value))
        {
            Target(__func__)->m_rasterState.m_cullMode = *state;
        }
    }
    void RenderStates::ClearCullMode() { Target(__func__)->m_rasterState.m_cullMode = InvalidRaster().m_cullMode; }
    // The full signed range is accepted, negative values included. One number is not available as
    // a real bias: the one ClearDepthBias() copies, which marks the field as not set.
    void RenderStates::SetDepthBias(int32_t value) { Target(__func__)->m_rasterState.m_depthBias = value; }
    void RenderStates::ClearDepthBias() { Target(__func__)->m_rasterState.m_depthBias = InvalidRaster().m_depthBias; }
    void RenderStates::SetDepthBiasClamp(float value) { Target(__func__)->m_rasterState.m_depthBiasClamp = value; }
    void RenderStates::ClearDepthBiasClamp() { Target(__func__)->m_rasterState.m_depthBiasClamp = InvalidRaster().m_depthBiasClamp; }
    void RenderStates::SetDepthBiasSlopeScale(float value) { Target(__func__)->m_rasterState.m_depthBiasSlopeScale = value; }
    void RenderStates::ClearDepthBiasSlopeScale()
    {
        Target(__func__)->m_rasterState.m_depthBiasSlopeScale = InvalidRaster().m_depthBiasSlopeScale;
    }
    // The switch is part of the raster state, although the sample count and quality are in the
    // multisample state. Changing it leaves those two as they are.
    void RenderStates::SetMultisampleEnabled(bool value) { Target(__func__)->m_rasterState.m_multisampleEnable = Flag(value); }
    void RenderStates::ClearMultisampleEnabled() { Target(__func__)->m_rasterState.m_multisampleEnable = InvalidRaster().m_multisampleEnable; }
    void RenderStates::SetDepthClipEnabled(bool value) { Target(__func__)->m_rasterState.m_depthClipEnable = Flag(value); }
    void RenderStates::ClearDepthClipEnabled() { Target(__func__)->m_rasterState.m_depthClipEnable = InvalidRaster().m_depthClipEnable; }
    void RenderStates::SetConservativeRasterEnabled(bool value) { Target(__func__)->m_rasterState.m_conservativeRasterEnable = Flag(value); }
    void RenderStates::ClearConservativeRasterEnabled()
    {
        Target(__func__)->m_rasterState.m_conservativeRasterEnable = InvalidRaster().m_conservativeRasterEnable;
    }
    void RenderStates::SetForcedSampleCount(double value)
    {
        // Works like SetMultisampleCount() but with the wider type of this field, so the first
        // refused whole number is 4294967296. A count of 2.5 is stored as 2 after a warning.
        if (const std::optional<uint32_t> count = ScriptCount<uint32_t>(__func__, value))
        {
            Target(__func__)->m_rasterState.m_forcedSampleCount = *count;
        }
    }
    void RenderStates::ClearForcedSampleCount() { Target(__func__)->m_rasterState.m_forcedSampleCount = InvalidRaster().m_forcedSampleCount; }

    void RenderStates::SetAlphaToCoverageEnabled(bool value) { Target(__func__)->m_blendState.m_alphaToCoverageEnable = Flag(value); }
    void RenderStates::ClearAlphaToCoverageEnabled()
    {
        // This field belongs to the blend state as a whole and not to one target, so
        // InvalidTarget() does not reach it and the path is written out. The same goes for the
        // independent blend flag.
        Target(__func__)->m_blendState.m_alphaToCoverageEnable = GetInvalidRenderStates().m_blendState.m_alphaToCoverageEnable;
    }
    // The operations on single targets do not look at this flag. They write to the target they are
    // given whether it is on, off or not set.
    void RenderStates::SetIndependentBlendEnabled(bool value) { Target(__func__)->m_blendState.m_independentBlendEnable = Flag(value); }
    void RenderStates::ClearIndependentBlendEnabled()
    {
        Target(__func__)->m_blendState.m_independentBlendEnable = GetInvalidRenderStates().m_blendState.m_independentBlendEnable;
    }

    void RenderStates::SetBlendEnabled(double index, bool value)
    {
        WriteBlendTarget("SetBlendEnabled", index, &VQ::RHI::TargetBlendState::m_enable, Flag(value));
    }
    void RenderStates::ClearBlendEnabled(double index)
    {
        // Clearing an enable flag is not the same operation as passing false: false stores 0,
        // while this copies the marker from the invalid states.
        WriteBlendTarget("ClearBlendEnabled", index, &VQ::RHI::TargetBlendState::m_enable, InvalidTarget().m_enable);
    }
    void RenderStates::SetBlendWriteMask(double index, uint32_t value)
    {
        // The mask is a set of bits and not an enumerated state, so it skips ScriptEnum and is
        // stored as given. Only the index can be refused.
        WriteBlendTarget("SetBlendWriteMask", index, &VQ::RHI::TargetBlendState::m_writeMask, value);
    }
    void RenderStates::ClearBlendWriteMask(double index)
    {
        WriteBlendTarget("ClearBlendWriteMask", index, &VQ::RHI::TargetBlendState::m_writeMask, InvalidTarget().m_writeMask);
    }
    void RenderStates::SetBlendSource(double index, uint32_t value)
    {
        // The value is checked here and the index later, inside WriteBlendTarget, so when both are
        // wrong just the value is reported. The index text is built on each call, even when no
        // error follows, because it is an ordinary argument.
        if (const auto state = ScriptEnum<VQ::RHI::BlendFactor>("SetBlendSource", LuaScriptUtilities::NumberText(index) + ",", value))
        {
            WriteBlendTarget("SetBlendSource", index, &VQ::RHI::TargetBlendState::m_blendSource, *state);
        }
    }
    void RenderStates::ClearBlendSource(double index)
    {
        WriteBlendTarget("ClearBlendSource", index, &VQ::RHI::TargetBlendState::m_blendSource, InvalidTarget().m_blendSource);
    }
    void RenderStates::SetBlendDest(double index, uint32_t value)
    {
        // Source and destination use the same BlendFactor enum, so a number means the same factor
        // in both operations.
        if (const auto state = ScriptEnum<VQ::RHI::BlendFactor>("SetBlendDest", LuaScriptUtilities::NumberText(index) + ",", value))
        {
            WriteBlendTarget("SetBlendDest", index, &VQ::RHI::TargetBlendState::m_blendDest, *state);
        }
    }
    void RenderStates::ClearBlendDest(double index)
    {
        WriteBlendTarget("ClearBlendDest", index, &VQ::RHI::TargetBlendState::m_blendDest, InvalidTarget().m_blendDest);
    }
    void RenderStates::SetBlendOp(double index, uint32_t value)
    {
        // Operations have their own enum and therefore their own limit, apart from that of the
        // factors.
        if (const auto state = ScriptEnum<VQ::RHI::BlendOp>("SetBlendOp", LuaScriptUtilities::NumberText(index) + ",", value))
        {
            WriteBlendTarget("SetBlendOp", index, &VQ::RHI::TargetBlendState::m_blendOp, *state);
        }
    }
    void RenderStates::ClearBlendOp(double index)
    {
        WriteBlendTarget("ClearBlendOp", index, &VQ::RHI::TargetBlendState::m_blendOp, InvalidTarget().m_blendOp);
    }
    void RenderStates::SetBlendAlphaSource(double index, uint32_t value)
    {
        // The alpha factors and the alpha operation are separate fields from the colour ones
        // above. A script that wants the same blending for colour and alpha has to set both, as
        // neither follows the other.
        if (const auto state = ScriptEnum<VQ::RHI::BlendFactor>("SetBlendAlphaSource", LuaScriptUtilities::NumberText(index) + ",", value))
        {
            WriteBlendTarget("SetBlendAlphaSource", index, &VQ::RHI::TargetBlendState::m_blendAlphaSource, *state);
        }
    }
    void RenderStates::ClearBlendAlphaSource(double index)
    {
        WriteBlendTarget("ClearBlendAlphaSource", index, &VQ::RHI::TargetBlendState::m_blendAlphaSource, InvalidTarget().m_blendAlphaSource);
    }
    void RenderStates::SetBlendAlphaDest(double index, uint32_t value)
    {
        if (const auto state = ScriptEnum<VQ::RHI::BlendFactor>("SetBlendAlphaDest", LuaScriptUtilities::NumberText(index) + ",", value))
        {
            WriteBlendTarget("SetBlendAlphaDest", index, &VQ::RHI::TargetBlendState::m_blendAlphaDest, *state);
        }
    }
    void RenderStates::ClearBlendAlphaDest(double index)
    {
        WriteBlendTarget("ClearBlendAlphaDest", index, &VQ::RHI::TargetBlendState::m_blendAlphaDest, InvalidTarget().m_blendAlphaDest);
    }
    void RenderStates::SetBlendAlphaOp(double index, uint32_t value)
    {
        // Uses the same BlendOp enum as SetBlendOp(), so the accepted numbers are the same for
        // colour and alpha.
        if (const auto state = ScriptEnum<VQ::RHI::BlendOp>("SetBlendAlphaOp", LuaScriptUtilities::NumberText(index) + ",", value))
        {
            WriteBlendTarget("SetBlendAlphaOp", index, &VQ::RHI::TargetBlendState::m_blendAlphaOp, *state);
        }
    }
    void RenderStates::ClearBlendAlphaOp(double index)
    {
        WriteBlendTarget("ClearBlendAlphaOp", index, &VQ::RHI::TargetBlendState::m_blendAlphaOp, InvalidTarget().m_blendAlphaOp);
    }

    // Changes the enable field alone. The depth write mask and comparison keep what was set
    // before, so the order of these calls does not matter.
    void RenderStates::SetDepthEnabled(bool value) { Target(__func__)->m_depthStencilState.m_depth.m_enable = Flag(value); }
    void RenderStates::ClearDepthEnabled() { Target(__func__)->m_depthStencilState.m_depth.m_enable = InvalidDepth().m_enable; }
    void RenderStates::SetDepthWriteMask(uint32_t value)
    {
        // Despite its name this mask is an enum, unlike the blend and stencil masks, which are
        // plain bits; that is why it is checked against a marker.
        if (const auto state = ScriptEnum<VQ::RHI::DepthWriteMask>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_depth.m_writeMask = *state;
        }
    }
    void RenderStates::ClearDepthWriteMask() { Target(__func__)->m_depthStencilState.m_depth.m_writeMask = InvalidDepth().m_writeMask; }
    void RenderStates::SetDepthComparisonFunc(uint32_t value)
    {
        // ComparisonFunc is also the type of the two stencil comparisons below, so scripts can use
        // the same numbers for all three.
        if (const auto state = ScriptEnum<VQ::RHI::ComparisonFunc>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_depth.m_func = *state;
        }
    }
    void RenderStates::ClearDepthComparisonFunc() { Target(__func__)->m_depthStencilState.m_depth.m_func = InvalidDepth().m_func; }

    void RenderStates::SetStencilEnabled(bool value) { Target(__func__)->m_depthStencilState.m_stencil.m_enable = Flag(value); }
    void RenderStates::ClearStencilEnabled() { Target(__func__)->m_depthStencilState.m_stencil.m_enable = InvalidStencil().m_enable; }
    // The read and write masks sit in the stencil state itself and not in a face, so one pair
    // serves front and back. Here too, a mask equal to the value the Clear operation copies counts
    // as not set.
    void RenderStates::SetStencilReadMask(uint32_t value) { Target(__func__)->m_depthStencilState.m_stencil.m_readMask = value; }
    void RenderStates::ClearStencilReadMask() { Target(__func__)->m_depthStencilState.m_stencil.m_readMask = InvalidStencil().m_readMask; }
    void RenderStates::SetStencilWriteMask(uint32_t value) { Target(__func__)->m_depthStencilState.m_stencil.m_writeMask = value; }
    void RenderStates::ClearStencilWriteMask() { Target(__func__)->m_depthStencilState.m_stencil.m_writeMask = InvalidStencil().m_writeMask; }

    // The stencil operations differ in when the hardware applies them: this one when the stencil
    // test fails, the depth-fail one when the stencil test passes but the depth test does not, and
    // the pass one when both succeed.
    void RenderStates::SetStencilFrontFaceFailOp(uint32_t value)
    {
        if (const auto state = ScriptEnum<VQ::RHI::StencilOp>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_failOp = *state;
        }
    }
    void RenderStates::ClearStencilFrontFaceFailOp()
    {
        Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_failOp = InvalidStencil().m_frontFace.m_failOp;
    }
    void RenderStates::SetStencilFrontFaceDepthFailOp(uint32_t value)
    {
        // The three stencil operations of a face share one enum and so one limit. Passing the
        // wrong field would still compile, which makes the field name the thing to check when
        // copying this pattern.
        if (const auto state = ScriptEnum<VQ::RHI::StencilOp>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_depthFailOp = *state;
        }
    }
    void RenderStates::ClearStencilFrontFaceDepthFailOp()
    {
        Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_depthFailOp = InvalidStencil().m_frontFace.m_depthFailOp;
    }
    void RenderStates::SetStencilFrontFacePassOp(uint32_t value)
    {
        if (const auto state = ScriptEnum<VQ::RHI::StencilOp>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_passOp = *state;
        }
    }
    void RenderStates::ClearStencilFrontFacePassOp()
    {
        Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_passOp = InvalidStencil().m_frontFace.m_passOp;
    }
    void RenderStates::SetStencilFrontFaceFunc(uint32_t value)
    {
        // Sets the comparison that decides between the fail operation and the other two. It takes
        // a ComparisonFunc, not a StencilOp, so its limit may differ from theirs.
        if (const auto state = ScriptEnum<VQ::RHI::ComparisonFunc>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_func = *state;
        }
    }
    void RenderStates::ClearStencilFrontFaceFunc()
    {
        Target(__func__)->m_depthStencilState.m_stencil.m_frontFace.m_func = InvalidStencil().m_frontFace.m_func;
    }
    // Back faces have their own set of fields. Nothing is copied over from the front face, so a
    // script that wants two-sided stencil behaviour must make both series of calls.
    void RenderStates::SetStencilBackFaceFailOp(uint32_t value)
    {
        if (const auto state = ScriptEnum<VQ::RHI::StencilOp>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_failOp = *state;
        }
    }
    void RenderStates::ClearStencilBackFaceFailOp()
    {
        Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_failOp = InvalidStencil().m_backFace.m_failOp;
    }
    void RenderStates::SetStencilBackFaceDepthFailOp(uint32_t value)
    {
        if (const auto state = ScriptEnum<VQ::RHI::StencilOp>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_depthFailOp = *state;
        }
    }
    void RenderStates::ClearStencilBackFaceDepthFailOp()
    {
        // Clears this one field of the back face; the front face and the other back-face fields
        // keep their values.
        Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_depthFailOp = InvalidStencil().m_backFace.m_depthFailOp;
    }
    void RenderStates::SetStencilBackFacePassOp(uint32_t value)
    {
        if (const auto state = ScriptEnum<VQ::RHI::StencilOp>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_passOp = *state;
        }
    }
    void RenderStates::ClearStencilBackFacePassOp()
    {
        Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_passOp = InvalidStencil().m_backFace.m_passOp;
    }
    void RenderStates::SetStencilBackFaceFunc(uint32_t value)
    {
        // Checked just like the front-face comparison, while __func__ keeps the two apart in the
        // error message.
        if (const auto state = ScriptEnum<VQ::RHI::ComparisonFunc>(__func__, {}, value))
        {
            Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_func = *state;
        }
    }
    void RenderStates::ClearStencilBackFaceFunc()
    {
        Target(__func__)->m_depthStencilState.m_stencil.m_backFace.m_func = InvalidStencil().m_backFace.m_func;
    }

    void RenderStates::Reflect(VQ::BehaviorContext* context)
    {
        // A null context is accepted and registers nothing.
        if (!context)
        {
            return;
        }
        // These strings are the names scripts use, so changing one breaks scripts that call it.
        // They also match the names in the error messages, which come from __func__ or from
        // literals in the methods; a rename has to cover all of these places. A new operation
        // cannot be called through this class from a script until it is added to the chain, and a
        // Set operation should come with its Clear, as the others do.
        context->Class<RenderStates>("LuaMaterialFunctorAPI::RenderStates")
            ->Method("SetMultisampleCustomPosition", &RenderStates::SetMultisampleCustomPosition)
            ->Method("ClearMultisampleCustomPosition", &RenderStates::ClearMultisampleCustomPosition)
            ->Method("SetMultisampleCustomPositionCount", &RenderStates::SetMultisampleCustomPositionCount)
            ->Method("ClearMultisampleCustomPositionCount", &RenderStates::ClearMultisampleCustomPositionCount)
            ->Method("SetMultisampleCount", &RenderStates::SetMultisampleCount)
            ->Method("ClearMultisampleCount", &RenderStates::ClearMultisampleCount)
            ->Method("SetMultisampleQuality", &RenderStates::SetMultisampleQuality)
            ->Method("ClearMultisampleQuality", &RenderStates::ClearMultisampleQuality)
            ->Method("SetFillMode", &RenderStates::SetFillMode)
            ->Method("ClearFillMode", &RenderStates::ClearFillMode)
            ->Method("SetCullMode", &RenderStates::SetCullMode)
            ->Method("ClearCullMode", &RenderStates::ClearCullMode)
            ->Method("SetDepthBias", &RenderStates::SetDepthBias)
            ->Method("ClearDepthBias", &RenderStates::ClearDepthBias)
            ->Method("SetDepthBiasClamp", &RenderStates::SetDepthBiasClamp)
            ->Method("ClearDepthBiasClamp", &RenderStates::ClearDepthBiasClamp)
            ->Method("SetDepthBiasSlopeScale", &RenderStates::SetDepthBiasSlopeScale)
            ->Method("ClearDepthBiasSlopeScale", &RenderStates::ClearDepthBiasSlopeScale)
            ->Method("SetMultisampleEnabled", &RenderStates::SetMultisampleEnabled)
            ->Method("ClearMultisampleEnabled", &RenderStates::ClearMultisampleEnabled)
            ->Method("SetDepthClipEnabled", &RenderStates::SetDepthClipEnabled)
            ->Method("ClearDepthClipEnabled", &RenderStates::ClearDepthClipEnabled)
            ->Method("SetConservativeRasterEnabled", &RenderStates::SetConservativeRasterEnabled)
            ->Method("ClearConservativeRasterEnabled", &RenderStates::ClearConservativeRasterEnabled)
            ->Method("SetForcedSampleCount", &RenderStates::SetForcedSampleCount)
            ->Method("ClearForcedSampleCount", &RenderStates::ClearForcedSampleCount)
            ->Method("SetAlphaToCoverageEnabled", &RenderStates::SetAlphaToCoverageEnabled)
            ->Method("ClearAlphaToCoverageEnabled", &RenderStates::ClearAlphaToCoverageEnabled)
            ->Method("SetIndependentBlendEnabled", &RenderStates::SetIndependentBlendEnabled)
            ->Method("ClearIndependentBlendEnabled", &RenderStates::ClearIndependentBlendEnabled)
            ->Method("SetBlendEnabled", &RenderStates::SetBlendEnabled)
            ->Method("ClearBlendEnabled", &RenderStates::ClearBlendEnabled)
            ->Method("SetBlendWriteMask", &RenderStates::SetBlendWriteMask)
            ->Method("ClearBlendWriteMask", &RenderStates::ClearBlendWriteMask)
            ->Method("SetBlendSource", &RenderStates::SetBlendSource)
            ->Method("ClearBlendSource", &RenderStates::ClearBlendSource)
            ->Method("SetBlendDest", &RenderStates::SetBlendDest)
            ->Method("ClearBlendDest", &RenderStates::ClearBlendDest)
            ->Method("SetBlendOp", &RenderStates::SetBlendOp)
            ->Method("ClearBlendOp", &RenderStates::ClearBlendOp)
            ->Method("SetBlendAlphaSource", &RenderStates::SetBlendAlphaSource)
            ->Method("ClearBlendAlphaSource", &RenderStates::ClearBlendAlphaSource)
            ->Method("SetBlendAlphaDest", &RenderStates::SetBlendAlphaDest)
            ->Method("ClearBlendAlphaDest", &RenderStates::ClearBlendAlphaDest)
            ->Method("SetBlendAlphaOp", &RenderStates::SetBlendAlphaOp)
            ->Method("ClearBlendAlphaOp", &RenderStates::ClearBlendAlphaOp)
            ->Method("SetDepthEnabled", &RenderStates::SetDepthEnabled)
            ->Method("ClearDepthEnabled", &RenderStates::ClearDepthEnabled)
            ->Method("SetDepthWriteMask", &RenderStates::SetDepthWriteMask)
            ->Method("ClearDepthWriteMask", &RenderStates::ClearDepthWriteMask)
            ->Method("SetDepthComparisonFunc", &RenderStates::SetDepthComparisonFunc)
            ->Method("ClearDepthComparisonFunc", &RenderStates::ClearDepthComparisonFunc)
            ->Method("SetStencilEnabled", &RenderStates::SetStencilEnabled)
            ->Method("ClearStencilEnabled", &RenderStates::ClearStencilEnabled)
            ->Method("SetStencilReadMask", &RenderStates::SetStencilReadMask)
            ->Method("ClearStencilReadMask", &RenderStates::ClearStencilReadMask)
            ->Method("SetStencilWriteMask", &RenderStates::SetStencilWriteMask)
            ->Method("ClearStencilWriteMask", &RenderStates::ClearStencilWriteMask)
            ->Method("SetStencilFrontFaceFailOp", &RenderStates::SetStencilFrontFaceFailOp)
            ->Method("ClearStencilFrontFaceFailOp", &RenderStates::ClearStencilFrontFaceFailOp)
            ->Method("SetStencilFrontFaceDepthFailOp", &RenderStates::SetStencilFrontFaceDepthFailOp)
            ->Method("ClearStencilFrontFaceDepthFailOp", &RenderStates::ClearStencilFrontFaceDepthFailOp)
            ->Method("SetStencilFrontFacePassOp", &RenderStates::SetStencilFrontFacePassOp)
            ->Method("ClearStencilFrontFacePassOp", &RenderStates::ClearStencilFrontFacePassOp)
            ->Method("SetStencilFrontFaceFunc", &RenderStates::SetStencilFrontFaceFunc)
            ->Method("ClearStencilFrontFaceFunc", &RenderStates::ClearStencilFrontFaceFunc)
            ->Method("SetStencilBackFaceFailOp", &RenderStates::SetStencilBackFaceFailOp)
            ->Method("ClearStencilBackFaceFailOp", &RenderStates::ClearStencilBackFaceFailOp)
            ->Method("SetStencilBackFaceDepthFailOp", &RenderStates::SetStencilBackFaceDepthFailOp)
            ->Method("ClearStencilBackFaceDepthFailOp", &RenderStates::ClearStencilBackFaceDepthFailOp)
            ->Method("SetStencilBackFacePassOp", &RenderStates::SetStencilBackFacePassOp)
            ->Method("ClearStencilBackFacePassOp", &RenderStates::ClearStencilBackFacePassOp)
            ->Method("SetStencilBackFaceFunc", &RenderStates::SetStencilBackFaceFunc)
            ->Method("ClearStencilBackFaceFunc", &RenderStates::ClearStencilBackFaceFunc);
    }
} // namespace VQ::RPI::LuaMaterialFunctorAPI
