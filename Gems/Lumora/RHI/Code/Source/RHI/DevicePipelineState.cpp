/*
 * Guards the start and end of a pipeline state's life around the back end's own build step. Every
 * Init overload refuses an object that is already live, checks numbers stored in the descriptor,
 * and then calls InitInternal, whose result goes through Finish to record the type and the device.
 * The checks on the live state, the enum numbers and the static samplers run whatever the
 * validation setting; those on a draw's stream layout, subpass and formats run only with
 * validation on. Shutdown takes the same steps back, back end first.
 */
#include "SamplerStateValues.h"

#include <Lumora/RHI/DevicePipelineState.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <charconv>
#include <string>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "DevicePipelineState";

        //! Every state enum ends with its Invalid member; a number past it names no state at all.
        template<class E>
        bool Names(E value, const char* field)
        {
            // Invalid itself passes, as a named member. If Invalid were 5, then 5 would be
            // accepted and 6 reported. The unsigned cast turns a negative number into a very large
            // one, so a single comparison covers both ends.
            if (static_cast<uint32_t>(value) <= static_cast<uint32_t>(E::Invalid))
            {
                return true;
            }
            VQ_Error(Window, false, "In the render states, %s holds %u, which names no value.", field, static_cast<uint32_t>(value));
            return false;
        }

        // The four names are used only in the error text. The chain stops at the first bad field,
        // so one call reports at most one error.
        bool NamesOnlyStates(const StencilOpState& face, const char* failOp, const char* depthFailOp, const char* passOp, const char* func)
        {
            return Names(face.m_failOp, failOp) && Names(face.m_depthFailOp, depthFailOp) && Names(face.m_passOp, passOp) &&
                Names(face.m_func, func);
        }

        //! With validation on or off: stored states and their readers take any number for an enum, and the back end
        //! would take the number as it is.
        bool NamesOnlyStates(const RenderStates& states)
        {
            const RasterState& raster = states.m_rasterState;
            const DepthStencilState& depthStencil = states.m_depthStencilState;
            // Depth and stencil numbers are checked even when their enable flags are off, since
            // the whole struct goes on to the back end.
            if (!Names(raster.m_fillMode, "the fill mode") || !Names(raster.m_cullMode, "the cull mode") ||
                !Names(depthStencil.m_depth.m_writeMask, "the depth write mask") || !Names(depthStencil.m_depth.m_func, "the depth function") ||
                !NamesOnlyStates(depthStencil.m_stencil.m_frontFace, "the front face's fail operation", "the front face's depth fail operation",
                    "the front face's pass operation", "the front face's function") ||
                !NamesOnlyStates(depthStencil.m_stencil.m_backFace, "the back face's fail operation", "the back face's depth fail operation",
                    "the back face's pass operation", "the back face's function"))
            {
                return false;
            }
            // Walks the full target array, not just the targets that the attachments use: a bad
            // number in an unused entry also refuses the descriptor.
            for (size_t index = 0; index < states.m_blendState.m_targets.size(); ++index)
            {
                const TargetBlendState& target = states.m_blendState.m_targets[index];
                // The index goes into the message, so that a bad source factor in the third entry
                // is reported as "target 2's source factor".
                const std::string prefix = "target " + std::to_string(index) + "'s ";
                const auto field = [&prefix](const char* name) { return prefix + name; };
                // The strings from field() are temporaries that last until the whole condition is
                // evaluated, so the c_str() pointers stay valid inside Names.
                if (!Names(target.m_blendSource, field("source factor").c_str()) || !Names(target.m_blendDest, field("destination factor").c_str()) ||
                    !Names(target.m_blendOp, field("operation").c_str()) ||
                    !Names(target.m_blendAlphaSource, field("alpha source factor").c_str()) ||
                    !Names(target.m_blendAlphaDest, field("alpha destination factor").c_str()) ||
                    !Names(target.m_blendAlphaOp, field("alpha operation").c_str()))
                {
                    return false;
                }
            }
            return true;
        }

        //! The back end builds the static samplers of every group of the layout with the pipeline.
        bool HoldsOnlySamplerValues(const PipelineLayoutDescriptor* layout)
        {
            // A layout not yet finalized cannot be read (its readers assert); there is nothing stored in it to check.
            if (!layout || !layout->IsFinalized())
            {
                return true;
            }
            for (size_t group = 0; group < layout->GetShaderResourceGroupLayoutCount(); ++group)
            {
                const ShaderResourceGroupLayout* groupLayout = layout->GetShaderResourceGroupLayout(group);
                if (!groupLayout)
                {
                    // A group without a layout has no samplers to look at; the groups after it are
                    // still checked.
                    continue;
                }
                for (const ShaderInputStaticSamplerDescriptor& sampler : groupLayout->GetStaticSamplers())
                {
                    // Handed over as a callable, so this loop builds no text itself. It captures
                    // the sampler and group layout by reference and must not be kept beyond the
                    // current pass of the loop.
                    const auto subject = [&] {
                        char slot[16];
                        const std::to_chars_result end = std::to_chars(slot, slot + sizeof(slot), groupLayout->GetBindingSlot());
                        // to_chars writes no terminating zero, so the slot text has to be cut at
                        // end.ptr.
                        return "Static sampler '" + std::string(sampler.m_name.GetStringView()) + "' of the group at binding slot " +
                            std::string(slot, end.ptr);
                    };
                    if (!SamplerStateValues::HoldsOnlyValues(sampler.m_samplerState, Window, subject))
                    {
                        return false;
                    }
                }
            }
            return true;
        }
    } // namespace

    bool DevicePipelineState::ValidateNotInitialized() const
    {
        // With validation on or off: the back end would compile again over the live state, which its single
        // release never frees, and the state would change its type and device under its users.
        if (IsInitialized())
        {
            VQ_Error(Window, false, "DevicePipelineState already initialized!");
            return false;
        }
        return true;
    }

    // Gathers failures in a flag instead of stopping at the first, so that one call can report
    // several mistakes in a descriptor. It changes nothing in the object.
    bool DevicePipelineState::ValidateDrawDescriptor(const PipelineStateDescriptorForDraw& descriptor) const
    {
        bool valid = true;
        if (!descriptor.m_inputStreamLayout.IsFinalized())
        {
            VQ_Error(Window, false, "InputStreamLayout is not finalized!");
            valid = false;
        }

        const RenderAttachmentConfiguration& attachments = descriptor.m_renderAttachmentConfiguration;
        const uint32_t subpassCount = attachments.m_renderAttachmentLayout.m_subpassCount;
        // The one failure that returns at once: the attachment queries below run only with a
        // subpass index inside the count. With 2 subpasses, 0 and 1 pass and 2 is refused.
        if (attachments.m_subpassIndex >= subpassCount)
        {
            VQ_Error(Window, false, "Invalid subpassIndex %d. SubpassCount is %d.", attachments.m_subpassIndex, subpassCount);
            return false;
        }

        const DepthStencilState& depthStencil = descriptor.m_renderStates.m_depthStencilState;
        // Either test needs a depth-stencil format, so stencil alone with depth off is enough to
        // require one. With both off, an unknown format is accepted.
        if ((depthStencil.m_depth.m_enable != 0 || depthStencil.m_stencil.m_enable != 0) && attachments.GetDepthStencilFormat() == Format::Unknown)
        {
            VQ_Error(Window, false, "Depth-stencil format is not set.");
            valid = false;
        }
        const uint32_t renderTargetCount = attachments.GetRenderTargetCount();
        for (uint32_t i = 0; i < renderTargetCount; ++i)
        {
            if (attachments.GetRenderTargetFormat(i) == Format::Unknown)
            {
                VQ_Error(Window, false, "Rendertarget attachment %d format is not set.", i);
                valid = false;
            }
        }
        for (uint32_t i = 0; i < attachments.GetSubpassInputCount(); ++i)
        {
            if (attachments.GetSubpassInputFormat(i) == Format::Unknown)
            {
                VQ_Error(Window, false, "Subpass input attachment %d format is not set.", i);
                valid = false;
            }
        }
        for (uint32_t i = 0; i < renderTargetCount; ++i)
        {
            // A resolve target must have exactly the format of the render target it resolves;
            // targets that do not resolve are skipped.
            if (attachments.DoesRenderTargetResolve(i) && attachments.GetRenderTargetResolveFormat(i) != attachments.GetRenderTargetFormat(i))
            {
                VQ_Error(Window, false, "Invalid resolve format for attachment %d.", i);
                valid = false;
            }
        }
        return valid;
    }

    // Shared tail of the Init overloads. The back end has already run by the time this is entered,
    // because its result is an argument of the call.
    ResultCode DevicePipelineState::Finish(ResultCode result, Device& device, PipelineStateType type)
    {
        // A failed build leaves the type untouched and the device object uninitialized, and the
        // back end's own code reaches the caller unchanged.
        if (result != ResultCode::Success)
        {
            return result;
        }
        m_type = type;
        DeviceObject::Init(device);
        return ResultCode::Success;
    }

    ResultCode DevicePipelineState::Init(Device& device, const PipelineStateDescriptorForDraw& descriptor, DevicePipelineLibrary* pipelineLibrary)
    {
        if (!ValidateNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        // Bad enum or sampler numbers give InvalidArgument, whereas a draw descriptor refused by
        // validation below gives InvalidOperation.
        if (!NamesOnlyStates(descriptor.m_renderStates) || !HoldsOnlySamplerValues(descriptor.m_pipelineLayoutDescriptor.get()))
        {
            return ResultCode::InvalidArgument;
        }
        // Comes after the number checks, so the formats and subpass are looked at only once the
        // stored enums are known to name members.
        if (Validation::s_isEnabled && !ValidateDrawDescriptor(descriptor))
        {
            return ResultCode::InvalidOperation;
        }
        return Finish(InitInternal(device, descriptor, pipelineLibrary), device, PipelineStateType::Draw);
    }

    // Takes the same path as the draw overload, but with no render states to check and no step
    // that depends on the validation setting.
    ResultCode DevicePipelineState::Init(Device& device, const PipelineStateDescriptorForDispatch& descriptor, DevicePipelineLibrary* pipelineLibrary)
    {
        if (!ValidateNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!HoldsOnlySamplerValues(descriptor.m_pipelineLayoutDescriptor.get()))
        {
            return ResultCode::InvalidArgument;
        }
        return Finish(InitInternal(device, descriptor, pipelineLibrary), device, PipelineStateType::Dispatch);
    }

    // Differs from the dispatch overload only in the descriptor type and the type recorded on
    // success.
    ResultCode DevicePipelineState::Init(Device& device, const PipelineStateDescriptorForRayTracing& descriptor, DevicePipelineLibrary* pipelineLibrary)
    {
        if (!ValidateNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!HoldsOnlySamplerValues(descriptor.m_pipelineLayoutDescriptor.get()))
        {
            return ResultCode::InvalidArgument;
        }
        return Finish(InitInternal(device, descriptor, pipelineLibrary), device, PipelineStateType::RayTracing);
    }

    void DevicePipelineState::Shutdown()
    {
        // Does nothing on an object that was never initialized or whose Init failed, so the back
        // end is not asked to release what it did not build.
        if (IsInitialized())
        {
            // The back end releases its part first, while the base object is still initialized.
            ShutdownInternal();
            DeviceObject::Shutdown();
        }
    }
} // namespace VQ::RHI
