/*
 * Turns message objects into binary object-stream payloads and back, and carries them over a
 * socket connection. A send packs the message into a local buffer and hands it over with its frame
 * type, either to SendMsg or, when an answer is wanted, to SendRequest, whose callback copies the
 * answer out for unpacking. The Reflect functions describe the fields to the serialize context, so
 * they must have run on it before a message is packed or unpacked. Failures come back as false; no
 * state is kept between calls.
 */
#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework::AssetSystem
{
    void BaseDazazIredizireMessage::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<BaseDazazIredizireMessage>()->Version(1)->Field("RequireFencing", &BaseDazazIredizireMessage::m_requireFencing);
        }
    }

    void NegotiationMessage::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No base class is named here, so m_requireFencing is not part of this payload, unlike
            // in the ping messages.
            serialize->Class<NegotiationMessage>()
                ->Field("ApiVersion", &NegotiationMessage::m_apiVersion)
                ->Field("Identifier", &NegotiationMessage::m_identifier)
                ->Field("NegotiationInfo", &NegotiationMessage::m_negotiationInfoMap);
        }
    }

    VQStd::string NegotiationMessage::GetInfo(VQ::u32 key) const
    {
        const auto found = m_negotiationInfoMap.find(key);
        // A key stored with an empty text and a missing key look the same to the caller.
        return found != m_negotiationInfoMap.end() ? found->second : VQStd::string();
    }

    void RequestPing::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Naming the base as the second template argument puts the inherited fencing flag in
            // the payload; the class adds no field of its own.
            serialize->Class<RequestPing, BaseDazazIredizireMessage>()->Version(1);
        }
    }

    // The response has the same frame type as RequestPing, since a waiting request is found by
    // type and serial; only the class id in the payload tells the two apart.
    void ResponsePing::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ResponsePing, BaseDazazIredizireMessage>()->Version(1);
        }
    }

    VQ::SerializeContext* GetMessageSerializeContext()
    {
        // The application's context; a process without a component
        // application (a tool of its own) publishes one through the interface.
        VQ::SerializeContext* context = nullptr;
        // With no handler on the bus the context stays null, which selects the fallback. That can
        // be null too, so callers check the result.
        VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
        return context != nullptr ? context : VQ::Interface<VQ::SerializeContext>::Get();
    }

    bool PackMessage(const BaseDazazIredizireMessage& message, VQStd::vector<VQ::u8>& buffer)
    {
        VQ::SerializeContext* context = GetMessageSerializeContext();
        if (context == nullptr)
        {
            return false;
        }
        // The run-time class id and the matching address make the whole derived object go out,
        // although only a base reference is known here.
        const VQ::Uuid classId = message.RTTI_GetType();
        VQ::IO::ByteContainerStream stream(&buffer);
        return VQ::Utils::SaveObjectToStream(
            stream, VQ::DataStream::StreamBinary, message.RTTI_AddressOf(classId), classId, context);
    }

    bool UnpackMessage(const void* data, std::size_t size, BaseDazazIredizireMessage& message, VQ::SerializeContext* context)
    {
        if (context == nullptr)
        {
            context = GetMessageSerializeContext();
        }
        if (context == nullptr || data == nullptr || size == 0)
        {
            return false;
        }
        // The load fills the object in place, so its run-time class must be the one the payload
        // was written from.
        const VQ::Uuid classId = message.RTTI_GetType();
        VQ::IO::MemoryStream stream(data, size);
        // Asset references inside messages stay ids: nothing they name is loaded.
        const VQ::ObjectStream::FilterDescriptor filter([](const VQ::Data::AssetFilterInfo&) { return false; }, 1);
        return VQ::Utils::LoadObjectFromStreamInPlace(stream, context, classId, message.RTTI_AddressOf(classId), filter);
    }

    namespace
    {
        //! The checks both kinds of send make before anything goes out.
        bool PackRequest(const BaseDazazIredizireMessage& request, SocketConnection* connection, VQStd::vector<VQ::u8>& buffer)
        {
            // The return matters as well as the assert: where asserts are compiled out, it alone
            // keeps a null connection from being used by the callers.
            if (connection == nullptr)
            {
                VQ_Assert(false, "SendRequest requires a valid SocketConnection");
                return false;
            }
            if (!PackMessage(request, buffer))
            {
                VQ_Assert(false, "DazazIredizire::SendRequest: failed to serialize");
                return false;
            }
            return true;
        }
    } // namespace

    bool SendRequestToConnection(const BaseDazazIredizireMessage& request, SocketConnection* connection, VQ::u32 serial)
    {
        VQStd::vector<VQ::u8> buffer;
        if (!PackRequest(request, connection, buffer))
        {
            return false;
        }
        // The buffer ends with this call, so a connection that queues the frame has to copy the
        // bytes before SendMsg returns.
        return connection->SendMsg(request.GetMessageType(), serial, buffer.data(), static_cast<VQ::u32>(buffer.size()));
    }

    bool SendRequestToConnection(const BaseDazazIredizireMessage& request, BaseDazazIredizireMessage& response, SocketConnection* connection)
    {
        VQStd::vector<VQ::u8> buffer;
        if (!PackRequest(request, connection, buffer))
        {
            return false;
        }

        // An empty payload is also how the connection's flush says that no answer will come.
        VQStd::vector<VQ::u8> answer;
        bool gotAnswer = false;
        // The callback refers to locals of this function, so it must not run after SendRequest has
        // returned. A 12-byte answer leaves 12 bytes in answer and sets gotAnswer; a flush with
        // size 0 changes neither.
        auto callback = [&answer, &gotAnswer](VQ::u32, VQ::u32, const void* data, VQ::u32 size)
        {
            if (size > 0 && data != nullptr)
            {
                const VQ::u8* bytes = static_cast<const VQ::u8*>(data);
                answer.assign(bytes, bytes + size);
                gotAnswer = true;
            }
        };
        // Success of SendRequest alone is not enough: a request released by the flush has run its
        // callback too, and only gotAnswer shows that bytes arrived.
        if (!connection->SendRequest(request.GetMessageType(), buffer.data(), static_cast<VQ::u32>(buffer.size()), callback) || !gotAnswer)
        {
            return false;
        }
        if (!UnpackMessage(answer.data(), answer.size(), response))
        {
            VQ_Warning("DazazIredizireConnection", false, "Unable to deserialize the response from the remote connection (for request/response %s, %s)",
                request.RTTI_GetTypeName(), response.RTTI_GetTypeName());
            return false;
        }
        return true;
    }

    bool SendRequest(const BaseDazazIredizireMessage& request, SocketConnection* connection, VQ::u32 serial)
    {
        // If there is no process-wide connection either, the null pointer is turned down by
        // PackRequest.
        if (connection == nullptr)
        {
            connection = SocketConnection::GetInstance();
        }
        return SendRequestToConnection(request, connection, serial);
    }

    bool SendRequest(const BaseDazazIredizireMessage& request, BaseDazazIredizireMessage& response, SocketConnection* connection)
    {
        if (connection == nullptr)
        {
            connection = SocketConnection::GetInstance();
        }
        return SendRequestToConnection(request, response, connection);
    }
} // namespace VqFramework::AssetSystem
