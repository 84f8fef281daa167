#pragma once
// What a render pipeline draws into: the size, pixel format and multisampling
// of its output.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/Size.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct PipelineRenderSettings
    {
        VQ_TYPE_INFO(PipelineRenderSettings, "{2F794FB5-78E4-478A-AC1B-4A71AE172340}")

        //! The size, format and multisample records it holds are the hardware interface's to reflect.
        static void Reflect(VQ::ReflectContext* context);

        VQ::RHI::Size m_size;
        VQ::RHI::Format m_format = VQ::RHI::Format::Unknown;
        VQ::RHI::MultisampleState m_multisampleState;
    };
} // namespace VQ::RPI
