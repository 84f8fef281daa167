#pragma once
// What a pass is made from: its name, and the template, request and pass data
// that configure it. Every pointer may be empty; a pass made from a bare name
// has none of them. The descriptor keeps its own copy of a request, so it
// never refers to the caller's request object.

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
        explicit PassDescriptor(const VQ::Name& name)
            : m_name(name)
        {
        }
        //! Shares the template; a given request is copied into a new shared record.
        PassDescriptor(const VQ::Name& name, std::shared_ptr<const PassTemplate> passTemplate, const PassRequest* passRequest);

        VQ::Name m_name;
        std::shared_ptr<const PassTemplate> m_template;
        std::shared_ptr<const PassRequest> m_request;
        std::shared_ptr<PassData> m_data;
    };
} // namespace VQ::RPI
