#pragma once
// The material functor that hands a material's emissive intensity to the
// shader in nits, whichever unit its author chose with a second property
// (EV100 or nits), and keeps the editor's slider range of the intensity in
// step with that unit. Material types name it in their functor lists and
// store it with its fields filled; the intensity's value itself is never
// converted when the unit changes. A unit value that is neither of the two is
// asserted and the intensity passes unconverted.

#include <Lumora/RPI.Reflect/Material/MaterialShaderParameterLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>

#include <cstdint>

namespace VQ::Render
{
    class ConvertEmissiveUnitFunctor final : public VQ::RPI::MaterialFunctor
    {
        friend class ConvertEmissiveUnitFunctorSourceData;

    public:
        VQ_RTTI(ConvertEmissiveUnitFunctor, "{F272CFAB-FD71-4E78-AA47-D0D2E88CE30C}", VQ::RPI::MaterialFunctor)
        VQ_CLASS_ALLOCATOR(ConvertEmissiveUnitFunctor, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        ConvertEmissiveUnitFunctor() = default;

        //! The intensity in nits: converted from EV100, kept as it is for nits.
        float GetProcessedValue(float originalEmissiveIntensity, uint32_t lightUnitIndex) const;

        bool UpdateShaderParameterConnections(const VQ::RPI::MaterialShaderParameterLayout& layout) override;
        void Process(VQ::RPI::MaterialFunctorAPI::RuntimeContext& context) override;
        void Process(VQ::RPI::MaterialFunctorAPI::EditorContext& context) override;
        using VQ::RPI::MaterialFunctor::Process;

        // The settings a material type fills in.
        VQ::RPI::MaterialPropertyIndex m_intensityPropertyIndex;
        VQ::RPI::MaterialPropertyIndex m_lightUnitPropertyIndex;
        VQ::RPI::MaterialShaderParameterNameIndex m_shaderParameter;
        uint32_t m_ev100Index = 0;
        uint32_t m_nitIndex = 0;
        float m_ev100Min = 0.0f;
        float m_ev100Max = 0.0f;
        float m_nitMin = 0.0f;
        float m_nitMax = 0.0f;
    };
} // namespace VQ::Render
