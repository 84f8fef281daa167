#pragma once
// The image a splash screen shows, for how long, and whether it fades.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/std/string/string.h>

namespace VQ::Render
{
    struct SplashScreenSettings
    {
        VQ_RTTI(SplashScreenSettings, "{6A7E1D3B-2C4F-4E58-9A6B-7C8D9E0F1A2B}")
        VQ_CLASS_ALLOCATOR(SplashScreenSettings, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        virtual ~SplashScreenSettings() = default;

        VQStd::string m_imagePath;
        float m_durationSeconds = 10.0f;
        bool m_fading = true;
    };
} // namespace VQ::Render
