#pragma once
// The receive side of the asset-processor connection, as its fuzz targets drive
// it: any bytes, delivered in chunks of a size the input's first byte picks, are
// reassembled into frames under the connection's payload bound, and each frame's
// payload is unpacked as every message class its type names (a response travels
// under its request's type, so a type names both). A message that unpacks must
// pack and unpack again. The targets differ only in the classes they know.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqFramework/Network/DazazIredizireConnection.h>
#include <VqFramework/Network/DazazIredizireMessage.h>
#include <VqFramework/Network/MessageFrame.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace VqFuzz
{
    using MessageUnpacker = bool (*)(const VQ::u8* payload, VQ::u32 size, VQ::SerializeContext& context);
    using MessageUnpackers = std::unordered_multimap<VQ::u32, MessageUnpacker>;

    template<class Message>
    bool UnpackAndRepack(const VQ::u8* payload, VQ::u32 size, VQ::SerializeContext& context)
    {
        auto message = std::make_unique<Message>();
        if (!VqFramework::AssetSystem::UnpackMessage(payload, size, *message, &context))
        {
            return false;
        }
        VQStd::vector<VQ::u8> packed;
        auto again = std::make_unique<Message>();
        if (!VqFramework::AssetSystem::PackMessage(*message, packed) ||
            !VqFramework::AssetSystem::UnpackMessage(packed.data(), packed.size(), *again, &context))
        {
            std::abort(); // a message read from the wire cannot be written and read back
        }
        return true;
    }

    template<class... Messages>
    MessageUnpackers MakeMessageUnpackers()
    {
        return { { Messages::MessageType, &UnpackAndRepack<Messages> }... };
    }

    inline void ReceiveFrames(
        const std::uint8_t* data, std::size_t size, const MessageUnpackers& unpackers, VQ::SerializeContext& context)
    {
        if (size == 0)
        {
            return;
        }
        const std::size_t chunk = static_cast<std::size_t>(data[0]) + 1;
        VqFramework::MessageFrame::Assembler assembler(VqFramework::AssetSystem::DazazIredizireConnection::MaxPayloadSize);
        for (std::size_t offset = 1; offset < size; offset += chunk)
        {
            const bool intact = assembler.Append(data + offset, std::min(chunk, size - offset),
                [&](const VqFramework::MessageFrame::Header& header, const VQ::u8* payload)
                {
                    const auto [first, last] = unpackers.equal_range(header.m_type);
                    std::for_each(first, last, [&](const auto& entry) { entry.second(payload, header.m_size, context); });
                });
            if (!intact)
            {
                break; // the connection drops a peer that announces an oversized frame
            }
        }
    }

    //! What a message target keeps across inputs: a quiet trace, the serialize
    //! context its messages are reflected into (the process's context while the
    //! receiver lives, as the connection's unpacking looks it up) and the unpackers
    //! of the classes it knows. A target reflects its classes, then calls Start.
    struct MessageReceiver
    {
        MessageReceiver() = default;
        MessageReceiver(const MessageReceiver&) = delete;
        MessageReceiver& operator=(const MessageReceiver&) = delete;
        ~MessageReceiver()
        {
            if (!m_unpackers.empty())
            {
                VQ::Interface<VQ::SerializeContext>::Unregister(&m_context);
            }
        }

        void Start(MessageUnpackers unpackers)
        {
            VQ::Interface<VQ::SerializeContext>::Register(&m_context);
            m_unpackers = std::move(unpackers);
        }

        void Receive(const std::uint8_t* data, std::size_t size) { ReceiveFrames(data, size, m_unpackers, m_context); }

        QuietTrace m_trace;
        VQ::SerializeContext m_context;
        MessageUnpackers m_unpackers;
    };

    using NamedMessage = std::pair<const char*, const VqFramework::AssetSystem::BaseDazazIredizireMessage*>;

    //! Writes each message framed into its own file of the folder, behind a chunk
    //! size of 7 so that a seed's frame spans several receives. The seed corpora
    //! of the message targets were made this way.
    inline void WriteFrameSeeds(const char* folder, std::initializer_list<NamedMessage> messages)
    {
        for (const auto& [name, message] : messages)
        {
            VQStd::vector<VQ::u8> payload;
            if (!VqFramework::AssetSystem::PackMessage(*message, payload))
            {
                std::abort();
            }
            const VQStd::vector<VQ::u8> frame =
                VqFramework::MessageFrame::Build(message->GetMessageType(), 5, payload.data(), static_cast<VQ::u32>(payload.size()));
            std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
            out.put(6);
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        }
    }
} // namespace VqFuzz
