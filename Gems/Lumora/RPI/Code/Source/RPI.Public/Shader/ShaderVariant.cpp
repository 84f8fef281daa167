/*
 * Turns one loaded shader variant into the parts of a pipeline state descriptor: layout, stage
 * functions, render states and specialization constants. Init must succeed first, because it
 * copies or points at what the shader asset holds for one supervariant, and the configure methods
 * read those members. The three ConfigurePipelineState overloads end in the one taking a
 * ShaderOptionGroup, which does the work; the other two only build that group. The small queries
 * at the end answer from the two assets and fall back to neutral values when an asset is absent.
 */
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    namespace
    {
        // GetShaderVariantId returns a reference, so its answer for a missing variant asset needs
        // an object that outlives the call.
        const ShaderVariantId s_noVariantId;

        // A variant asset without data gives a null function instead of a dereference, so a
        // descriptor that is filled again loses the function it had for that stage.
        VQ::RHI::Ptr<VQ::RHI::ShaderStageFunction> StageFunction(const VQ::Data::Asset<ShaderVariantAsset>& variant, VQ::RHI::ShaderStage stage)
        {
            const ShaderVariantAsset* data = variant.Get();
            // The descriptor holds functions as mutable counted pointers; the pipeline never changes them.
            return data ? const_cast<VQ::RHI::ShaderStageFunction*>(data->GetShaderStageFunction(stage)) : nullptr;
        }
    } // namespace

    // Only the shader asset is checked. The variant asset may be without data, in which case
    // configuring sets null stage functions. The check comes before the first assignment, so a
    // failed call changes no member.
    bool ShaderVariant::Init(const VQ::Data::Asset<ShaderAsset>& shaderAsset, const VQ::Data::Asset<ShaderVariantAsset>& shaderVariantAsset,
        SupervariantIndex supervariantIndex)
    {
        // Layout, render states and type are all read from the shader's data; a shader asset that never loaded has
        // none, and a variant initialised before keeps what it has rather than half of another shader.
        if (!shaderAsset.Get())
        {
            VQ_Error("ShaderVariant", false, "A variant needs a loaded shader asset");
            return false;
        }
        m_shaderAsset = shaderAsset;
        m_shaderVariantAsset = shaderVariantAsset;
        m_supervariantIndex = supervariantIndex;
        m_pipelineStateType = shaderAsset->GetPipelineStateType();
        m_pipelineLayoutDescriptor = const_cast<VQ::RHI::PipelineLayoutDescriptor*>(shaderAsset->GetPipelineLayoutDescriptor(supervariantIndex));
        // This is a pointer into the shader asset's data and not a copy, so it is usable only
        // while that data lives. m_shaderAsset is set in the same call and must not be replaced
        // without it.
        m_renderStates = &shaderAsset->GetRenderStates(supervariantIndex);
        m_useSpecializationConstants = shaderAsset->UseSpecializationConstants(supervariantIndex);
        return true;
    }

    // Gives a null layout when there is no shader asset. The overload without options tests for
    // that before it walks the option list.
    ShaderOptionGroup::LayoutPtr ShaderVariant::GetOptionLayout() const
    {
        return ShaderOptionGroup::LayoutPtr(m_shaderAsset ? m_shaderAsset->GetShaderOptionGroupLayout() : nullptr);
    }

    // The descriptor's own type picks the branch and thereby makes the static_cast valid; the
    // asserts then check that the shader was made for the same kind of pipeline. The options
    // matter only for a shader that uses specialization constants.
    void ShaderVariant::ConfigurePipelineState(VQ::RHI::PipelineStateDescriptor& descriptor, const ShaderOptionGroup& shaderOptions) const
    {
        using VQ::RHI::PipelineStateType;
        using VQ::RHI::ShaderStage;
        // A variant in its default state is the one a shader announces for a variant that failed: it has nothing to
        // give a pipeline state, whose descriptor keeps what it had.
        if (!m_shaderAsset)
        {
            VQ_Error("ShaderVariant", false, "A variant without a shader asset configures no pipeline state");
            return;
        }
        descriptor.m_pipelineLayoutDescriptor = m_pipelineLayoutDescriptor;

        switch (descriptor.GetType())
        {
        case PipelineStateType::Draw:
        {
            VQ_Assert(m_pipelineStateType == PipelineStateType::Draw, "ShaderVariant is not intended for the raster pipeline.");
            VQ_Assert(m_renderStates != nullptr, "Invalid RenderStates");
            auto& draw = static_cast<VQ::RHI::PipelineStateDescriptorForDraw&>(descriptor);
            // All three functions are assigned even when one is null, so nothing remains from a
            // variant that configured this descriptor earlier.
            draw.m_vertexFunction = StageFunction(m_shaderVariantAsset, ShaderStage::Vertex);
            draw.m_geometryFunction = StageFunction(m_shaderVariantAsset, ShaderStage::Geometry);
            draw.m_fragmentFunction = StageFunction(m_shaderVariantAsset, ShaderStage::Fragment);
            // Where asserts do not stop the program, this test still keeps a null pointer from
            // being dereferenced, and the descriptor keeps its render states.
            if (m_renderStates)
            {
                draw.m_renderStates = *m_renderStates;
            }
            break;
        }
        case PipelineStateType::Dispatch:
            VQ_Assert(m_pipelineStateType == PipelineStateType::Dispatch, "ShaderVariant is not intended for the compute pipeline.");
            static_cast<VQ::RHI::PipelineStateDescriptorForDispatch&>(descriptor).m_computeFunction =
                StageFunction(m_shaderVariantAsset, ShaderStage::Compute);
            break;
        case PipelineStateType::RayTracing:
            VQ_Assert(m_pipelineStateType == PipelineStateType::RayTracing, "ShaderVariant is not intended for the ray tracing pipeline.");
            static_cast<VQ::RHI::PipelineStateDescriptorForRayTracing&>(descriptor).m_rayTracingFunction =
                StageFunction(m_shaderVariantAsset, ShaderStage::RayTracing);
            break;
        default:
            VQ_Assert(false, "Unexpected PipelineStateType");
            break;
        }

        if (!m_useSpecializationConstants)
        {
            return;
        }
        const ShaderOptionGroupLayout* layout = m_shaderAsset->GetShaderOptionGroupLayout();
        // Option indices and specialization ids are positions in one particular layout, so values
        // from a group built on another layout would land on the wrong constants. The pointers are
        // compared, not the contents.
        VQ_Assert(shaderOptions.GetShaderOptionLayout().get() == layout, "OptionGroup for specialization is different to the one in the ShaderAsset");
        // Constants are appended below, so a descriptor used twice would otherwise carry both
        // sets.
        descriptor.m_specializationData.clear();
        // The caller's group is const, so a copy is completed with defaults. After that, an option
        // the caller left open still has a value to write.
        ShaderOptionGroup filled = shaderOptions;
        filled.SetUnspecifiedToDefaultValues();
        const auto& options = filled.GetShaderOptionDescriptors();
        // The loop goes by index because GetValue needs the option's position in the layout, which
        // is not its specialization id. With ids 0, -1 and 1, two constants result: id 0 from
        // option 0 and id 1 from option 2.
        for (std::size_t index = 0; index < options.size(); ++index)
        {
            const ShaderOptionDescriptor& option = options[index];
            // A negative id marks an option that is not a specialization constant. It has to be
            // skipped before the cast below, which would turn -1 into 4294967295.
            if (option.GetSpecializationId() < 0)
            {
                continue;
            }
            VQ::RHI::SpecializationConstant constant;
            constant.m_name = option.GetName();
            constant.m_id = static_cast<uint32_t>(option.GetSpecializationId());
            constant.m_value = filled.GetValue(ShaderOptionIndex(static_cast<uint32_t>(index))).GetIndex();
            switch (option.GetType())
            {
            case ShaderOptionType::Boolean:
                constant.m_type = 1;
                break;
            case ShaderOptionType::Enumeration:
            case ShaderOptionType::IntegerRange:
                constant.m_type = 0;
                break;
            default:
                break;
            }
            descriptor.m_specializationData.push_back(constant);
        }
    }

    // Reads the id's key through the shader's own layout, which is the layout the assert in the
    // called overload expects.
    void ShaderVariant::ConfigurePipelineState(VQ::RHI::PipelineStateDescriptor& descriptor, const ShaderVariantId& shaderVariantId) const
    {
        ConfigurePipelineState(descriptor, ShaderOptionGroup(GetOptionLayout(), shaderVariantId));
    }

    // For callers that have no option values. Each specialization option is reported by name, yet
    // the descriptor is still configured: the group passed on is empty and the called overload
    // fills in the defaults.
    void ShaderVariant::ConfigurePipelineState(VQ::RHI::PipelineStateDescriptor& descriptor) const
    {
        const ShaderOptionGroup::LayoutPtr layout = GetOptionLayout();
        if (m_useSpecializationConstants && layout)
        {
            for (const ShaderOptionDescriptor& option : layout->GetShaderOptions())
            {
                if (option.GetSpecializationId() >= 0)
                {
                    VQ_Error("ConfigurePipelineState", false,
                        "Configuring PipelineStateDescriptor without specializing option %s.                         Call "
                        "ConfigurePipelineState with specialization data. Default value will be used.",
                        option.GetName().GetCStr());
                }
            }
        }
        ConfigurePipelineState(descriptor, ShaderOptionGroup(layout));
    }

    bool ShaderVariant::IsFullySpecialized() const
    {
        return m_shaderAsset && m_shaderAsset->IsFullySpecialized(m_supervariantIndex);
    }

    // Asks the asset anew, whereas ConfigurePipelineState goes by the value Init stored.
    bool ShaderVariant::UseSpecializationConstants() const
    {
        return m_shaderAsset && m_shaderAsset->UseSpecializationConstants(m_supervariantIndex);
    }

    // The fallback is needed when some option is neither baked into the variant nor given as a
    // specialization constant. A missing variant asset counts as not baked, so then the answer
    // depends on IsFullySpecialized alone.
    bool ShaderVariant::UseKeyFallback() const
    {
        // Without a shader asset there is no key to fall back to.
        if (!m_shaderAsset || (m_shaderVariantAsset && m_shaderVariantAsset->IsFullyBaked()))
        {
            return false;
        }
        return !IsFullySpecialized();
    }

    ShaderVariantStableId ShaderVariant::GetStableId() const
    {
        return m_shaderVariantAsset ? m_shaderVariantAsset->GetStableId() : ShaderVariantStableId();
    }

    const ShaderVariantId& ShaderVariant::GetShaderVariantId() const
    {
        return m_shaderVariantAsset ? m_shaderVariantAsset->GetShaderVariantId() : s_noVariantId;
    }
} // namespace VQ::RPI
