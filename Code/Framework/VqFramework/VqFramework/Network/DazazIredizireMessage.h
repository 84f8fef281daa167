#pragma once
// Everything that travels to and from the asset processor is a message object:
// its frame type is a constant of its class and its payload is the object
// itself, written as a binary object stream with the serialize context's
// reflection. The helpers here turn a message into a frame and a response
// frame back into an object; the class type ids and versions of the messages
// are therefore part of the wire format.

#include <VqFramework/Network/SocketConnection.h>

#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
} // namespace VQ

//! The declarations every message class shares: its run-time type, its
//! allocator, its frame type and its reflection.
#define VQ_DAZAZIREDIZIRE_MESSAGE(ClassName, UuidString, TypeId)                                  \
    VQ_RTTI(ClassName, UuidString, ::VqFramework::AssetSystem::BaseDazazIredizireMessage);        \
    VQ_CLASS_ALLOCATOR(ClassName, ::VQ::OSAllocator);                                              \
    static constexpr VQ::u32 MessageType = TypeId;                                                    \
    static void Reflect(::VQ::ReflectContext* context);                                           \
    VQ::u32 GetMessageType() const override { return MessageType; }

namespace VqFramework::AssetSystem
{
    class BaseDazazIredizireMessage
    {
    public:
        VQ_RTTI(BaseDazazIredizireMessage, "{366A7093-C57B-4514-A1BD-A6437AEF2098}");
        VQ_CLASS_ALLOCATOR(BaseDazazIredizireMessage, VQ::OSAllocator);

        static void Reflect(VQ::ReflectContext* context);

        explicit BaseDazazIredizireMessage(bool requireFencing = false)
            : m_requireFencing(requireFencing)
        {
        }
        virtual ~BaseDazazIredizireMessage() = default;

        virtual VQ::u32 GetMessageType() const = 0;
        bool RequireFencing() const { return m_requireFencing; }

        bool m_requireFencing = false;
    };

    //! The message both sides exchange before anything else. Reflected without
    //! the base class element.
    class NegotiationMessage : public BaseDazazIredizireMessage
    {
    public:
        VQ_RTTI(NegotiationMessage, "{BA6336E4-4DF5-49EF-A184-FE8F5BC73731}", BaseDazazIredizireMessage);
        VQ_CLASS_ALLOCATOR(NegotiationMessage, VQ::OSAllocator);

        static constexpr VQ::u32 MessageType = 0x141EBC28u;
        static constexpr int ApiVersion = 7;

        enum NegotiationInfoKeys : VQ::u32
        {
            InfoKeyProcessId = 0,
            InfoKeyAssetPlatform = 1,
            InfoKeyBranchToken = 2,
            InfoKeyProjectName = 3,
        };
        using NegotiationInfoMap = VQStd::unordered_map<VQ::u32, VQStd::string>;

        static void Reflect(VQ::ReflectContext* context);

        NegotiationMessage()
            : BaseDazazIredizireMessage(false)
        {
        }
        VQ::u32 GetMessageType() const override { return MessageType; }

        //! A key that is missing reads as an empty text.
        VQStd::string GetInfo(VQ::u32 key) const;

        int m_apiVersion = ApiVersion;
        VQStd::string m_identifier;
        NegotiationInfoMap m_negotiationInfoMap;
    };

    //! The identifier with which the asset processor introduces itself.
    inline constexpr const char* DazazIredizireIdentifier = "DAZAZIREDIZIRE";

    class RequestPing : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(RequestPing, "{E06F6663-A168-439A-83E1-6F2215BAC0B6}", 0xA6124CFBu);
    };

    class ResponsePing : public BaseDazazIredizireMessage
    {
    public:
        VQ_DAZAZIREDIZIRE_MESSAGE(ResponsePing, "{54E0B5ED-F0DB-4DA1-81C7-A4F96AA7F6BA}", RequestPing::MessageType);
    };

    //! The serialize context that message payloads are written and read with.
    VQ::SerializeContext* GetMessageSerializeContext();

    //! Writes a message as a binary object stream; false when it cannot be written.
    bool PackMessage(const BaseDazazIredizireMessage& message, VQStd::vector<VQ::u8>& buffer);
    //! Reads a payload into an existing message of the expected class, with the
    //! given serialize context or else the message context; referenced assets
    //! are never loaded.
    bool UnpackMessage(const void* data, std::size_t size, BaseDazazIredizireMessage& message, VQ::SerializeContext* context = nullptr);

    //! Queues the request on the connection; true when the frame was queued.
    bool SendRequestToConnection(const BaseDazazIredizireMessage& request, SocketConnection* connection, VQ::u32 serial = 0);
    //! Sends the request and blocks until the response arrived and unpacked
    //! into 'response' (true), or the connection ended or nothing usable came (false).
    bool SendRequestToConnection(const BaseDazazIredizireMessage& request, BaseDazazIredizireMessage& response, SocketConnection* connection);

    //! The same through the process-wide connection unless one is given.
    bool SendRequest(const BaseDazazIredizireMessage& request, SocketConnection* connection = nullptr, VQ::u32 serial = 0);
    bool SendRequest(const BaseDazazIredizireMessage& request, BaseDazazIredizireMessage& response, SocketConnection* connection = nullptr);
} // namespace VqFramework::AssetSystem

