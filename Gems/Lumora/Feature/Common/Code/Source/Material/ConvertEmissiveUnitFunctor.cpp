/*
 * Converts a material's emissive intensity to nits for the shader and sets the editor limits that
 * fit the chosen unit. At run time the intensity and unit properties are read, passed through
 * GetProcessedValue, and the result is written to one shader parameter. In the editor the same
 * unit property selects which stored minimum and maximum are put on the intensity property. Both
 * paths compare the unit with the two stored indices, testing EV100 before nits, so the two chains
 * of tests have to stay in step.
 */
#include <Material/ConvertEmissiveUnitFunctor.h>

#include <Lumora/RPI.Public/Material/MaterialShaderParameter.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VQ::Render
{
    namespace
    {
        // Shared by the conversion and the editor path, so an unknown unit is reported with the
        // same words in both.
        constexpr const char* UnknownUnitMessage = "ConvertEmissiveUnitFunctor doesn't recognize light unit.";
    } // namespace

    void ConvertEmissiveUnitFunctor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // These fields are the whole configuration of the functor. A context of another kind
            // fails the cast above and nothing is registered.
            serializeContext->Class<ConvertEmissiveUnitFunctor, VQ::RPI::MaterialFunctor>()
                ->Version(7)
                ->Field("intensityPropertyIndex", &ConvertEmissiveUnitFunctor::m_intensityPropertyIndex)
                ->Field("lightUnitPropertyIndex", &ConvertEmissiveUnitFunctor::m_lightUnitPropertyIndex)
                ->Field("shaderParameter", &ConvertEmissiveUnitFunctor::m_shaderParameter)
                ->Field("ev100Index", &ConvertEmissiveUnitFunctor::m_ev100Index)
                ->Field("nitIndex", &ConvertEmissiveUnitFunctor::m_nitIndex)
                ->Field("ev100Min", &ConvertEmissiveUnitFunctor::m_ev100Min)
                ->Field("ev100Max", &ConvertEmissiveUnitFunctor::m_ev100Max)
                ->Field("nitMin", &ConvertEmissiveUnitFunctor::m_nitMin)
                ->Field("nitMax", &ConvertEmissiveUnitFunctor::m_nitMax);
        }
    }

    float ConvertEmissiveUnitFunctor::GetProcessedValue(float originalEmissiveIntensity, uint32_t lightUnitIndex) const
    {
        if (lightUnitIndex == m_ev100Index)
        {
            // EV100 to luminance; the two pi steps cancel up to rounding, and the shader's values depend on them.
            constexpr float Pi = 3.1415927f;
            // Worked example: EV100 3 gives 2^3 = 8, times 12.5 is 100, over 100 is 1 nit. EV100 0
            // gives 0.125, and each further step doubles the result.
            float value = std::pow(2.0f, originalEmissiveIntensity);
            value = value * 12.5f;
            value = value / 100.0f;
            value = value * Pi;
            value = value / Pi;
            return value;
        }
        if (lightUnitIndex == m_nitIndex)
        {
            return originalEmissiveIntensity;
        }
        // The assertion doesn't replace the return: where execution goes on after it, the caller
        // still gets a defined number.
        VQ_Assert(false, "%s", UnknownUnitMessage);
        return originalEmissiveIntensity;
    }

    bool ConvertEmissiveUnitFunctor::UpdateShaderParameterConnections(const VQ::RPI::MaterialShaderParameterLayout& layout)
    {
        // The lookup is repeated in the runtime Process, which therefore doesn't depend on this
        // call having come first; the missing name is reported only here.
        if (!m_shaderParameter.ValidateOrFindIndex(&layout))
        {
            VQ_Error("ConvertEmissiveUnitFunctorSourceData", false, "Could not find shader parameter '%s'", m_shaderParameter.m_name.GetCStr());
            return false;
        }
        return true;
    }

    void ConvertEmissiveUnitFunctor::Process(VQ::RPI::MaterialFunctorAPI::RuntimeContext& context)
    {
        const float intensity = context.GetMaterialPropertyValue<float>(m_intensityPropertyIndex);
        const uint32_t unit = context.GetMaterialPropertyValue<uint32_t>(m_lightUnitPropertyIndex);
        const float nits = GetProcessedValue(intensity, unit);
        VQ::RPI::MaterialShaderParameter* parameters = context.GetMaterialShaderParameter();
        // The parameters may be null, so the layout is fetched only through a non-null pointer,
        // and a null layout then skips the write below.
        const VQ::RPI::MaterialShaderParameterLayout* layout = parameters ? parameters->GetLayout() : nullptr;
        // Without a match the converted value is dropped silently and the parameter keeps what it
        // had.
        if (layout && m_shaderParameter.ValidateOrFindIndex(layout))
        {
            parameters->SetParameter(m_shaderParameter.m_index, nits);
        }
    }

    void ConvertEmissiveUnitFunctor::Process(VQ::RPI::MaterialFunctorAPI::EditorContext& context)
    {
        const uint32_t unit = context.GetMaterialPropertyValue<uint32_t>(m_lightUnitPropertyIndex);
        if (unit == m_ev100Index)
        {
            // Only the limits change here; the intensity is neither read nor written.
            context.SetMaterialPropertyMinValue(m_intensityPropertyIndex, VQ::RPI::MaterialPropertyValue(m_ev100Min));
            context.SetMaterialPropertyMaxValue(m_intensityPropertyIndex, VQ::RPI::MaterialPropertyValue(m_ev100Max));
        }
        else if (unit == m_nitIndex)
        {
            context.SetMaterialPropertyMinValue(m_intensityPropertyIndex, VQ::RPI::MaterialPropertyValue(m_nitMin));
            context.SetMaterialPropertyMaxValue(m_intensityPropertyIndex, VQ::RPI::MaterialPropertyValue(m_nitMax));
        }
        else
        {
            VQ_Assert(false, "%s", UnknownUnitMessage);
        }
    }
} // namespace VQ::Render
