#pragma once
// The user's overrides of the 48-nit output transform defaults, as a display
// mapper configuration carries them. LoadPreset refills them from the chosen
// output device transform.

#include <ACES/Aces.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>

namespace VQ::Render
{
    class AcesParameterOverrides final
    {
    public:
        VQ_RTTI(AcesParameterOverrides, "{3EE8C0D4-3792-46C0-B91C-B89A81C36B91}")
        VQ_CLASS_ALLOCATOR(AcesParameterOverrides, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        //! Copies the preset's flags, cinema limits, spline points (their x) and gammas; the preset and the
        //! override flag stay. An invalid preset is reported and changes nothing.
        void LoadPreset();

        bool m_overrideDefaults = false;
        bool m_alterSurround = true;
        bool m_applyDesaturation = true;
        bool m_applyCATD60toD65 = true;
        float m_cinemaLimitBlack = 0.02f;
        float m_cinemaLimitWhite = 48.0f;
        float m_minPoint = 0.0028798957f;
        float m_midPoint = 4.8f;
        float m_maxPoint = 1005.7191f;
        float m_surroundGamma = 0.9811f;
        float m_gamma = 2.2f;
        OutputDeviceTransformType m_preset = OutputDeviceTransformType::OutputDeviceTransformType_48Nits;
    };
} // namespace VQ::Render
