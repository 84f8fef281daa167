#pragma once
// What a pass is made from: its name, and the template, request and pass data
// that configure it. Every pointer may be null; a pass made from a bare name
// has none of them.

#include <VqCore/Name/Name.h>

#include <memory>

namespace VQ::RPI
{
    struct PassTemplate;
    struct PassRequest;
    struct PassData;

    struct PassDescriptor
    {
        PassDescriptor() = default;
        explicit PassDescriptor(const VQ::Name& passName)
            : m_passName(passName)
        {
        }

        VQ::Name m_passName;
        std::shared_ptr<const PassTemplate> m_passTemplate;
        const PassRequest* m_passRequest = nullptr;
        std::shared_ptr<PassData> m_passData;
    };
} // namespace VQ::RPI
