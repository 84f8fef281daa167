#pragma once
// What the stand-in asset processor's request services share: how a request
// frame ends up, and the one way each of them reads a request and answers it.

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Network/MessageFrame.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Pavane
{
    enum class RequestOutcome
    {
        NotServed, //!< the frame is none of the service's requests
        Handled,
        Unreadable, //!< the payload does not hold the request
    };

    //! The framework's strings as the standard library's.
    inline std::string Text(const VQStd::string& text) { return std::string(text.c_str(), text.size()); }

    using Reply = std::function<void(const VqFramework::AssetSystem::BaseDazazIredizireMessage&)>;

    //! Reads the request, lets answer build the response and sends it when one
    //! is expected: a request sent alone comes with serial 0 and gets nothing.
    template<class Request, class Answer>
    RequestOutcome ServeRequest(const VqFramework::MessageFrame::Header& header, const std::uint8_t* payload, const Reply& reply, Answer&& answer)
    {
        Request request;
        if (!VqFramework::AssetSystem::UnpackMessage(payload, header.m_size, request))
        {
            return RequestOutcome::Unreadable;
        }
        const auto response = answer(request);
        if (header.m_serial != 0)
        {
            reply(response);
        }
        return RequestOutcome::Handled;
    }
} // namespace Pavane
