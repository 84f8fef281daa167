#pragma once
// What a shader writes: the colour attachments in output order, each with the
// number of components written.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Utils/TypeHash.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    struct ShaderOutputContract
    {
        VQ_TYPE_INFO(ShaderOutputContract, "{CE2A07A4-9911-4F98-AA1E-3391D80E6526}")
        static void Reflect(VQ::ReflectContext* context);

        struct ColorAttachmentInfo
        {
            VQ_TYPE_INFO(ColorAttachmentInfo, "{BDFDB9E7-1DF2-441D-BCC5-23E806F845DF}")
            uint32_t m_componentCount = 0;
        };

        VQ::HashValue64 GetHash() const;

        VQStd::vector<ColorAttachmentInfo> m_requiredColorAttachments;
    };
} // namespace VQ::RPI
