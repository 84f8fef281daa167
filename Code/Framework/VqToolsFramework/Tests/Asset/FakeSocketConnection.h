#pragma once
// An in-process asset-processor connection: requests are answered at once by
// the test's responder on the calling thread, one-way frames are recorded, and
// the test pushes unsolicited frames to the registered handlers. Published as
// the process-wide connection for its lifetime. Requests may come from several
// threads at once, as from the asset manager's loading threads: they are then
// recorded in the order they came, and the responder, set before the threads
// start, is called on each of them.

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>

#include <VqFramework/Network/DazazIredizireMessage.h>
#include <VqFramework/Network/SocketConnection.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace VqToolsFrameworkTest
{
    class FakeSocketConnection : public VqFramework::SocketConnection
    {
    public:
        struct Frame
        {
            VQ::u32 m_type = 0;
            VQ::u32 m_serial = 0;
            std::vector<VQ::u8> m_payload;
        };
        //! The answer's payload for a request, or nothing when the connection is to drop it.
        using Responder = std::function<std::optional<std::vector<VQ::u8>>(const Frame& request)>;

        FakeSocketConnection() { SetInstance(this); }
        ~FakeSocketConnection() override { SetInstance(nullptr); }

        void SetResponder(Responder responder) { m_responder = std::move(responder); }
        void SetConnected(bool connected) { m_connected = connected; }

        //! The payload of a message, as the processor would answer with it.
        static std::vector<VQ::u8> Pack(const VqFramework::AssetSystem::BaseDazazIredizireMessage& message)
        {
            VQStd::vector<VQ::u8> buffer;
            VqFramework::AssetSystem::PackMessage(message, buffer);
            return std::vector<VQ::u8>(buffer.begin(), buffer.end());
        }

        //! Answers every request with the same message.
        void AnswerWith(const VqFramework::AssetSystem::BaseDazazIredizireMessage& message)
        {
            std::vector<VQ::u8> payload = Pack(message);
            m_responder = [payload](const Frame&) { return std::optional<std::vector<VQ::u8>>(payload); };
        }

        //! Hands a frame to the handlers registered for its type, as the receive thread would.
        void Push(VQ::u32 type, VQ::u32 serial, const std::vector<VQ::u8>& payload)
        {
            for (auto& [key, handler] : m_handlers)
            {
                if (key.first == type)
                {
                    handler(type, serial, payload.data(), static_cast<VQ::u32>(payload.size()));
                }
            }
        }

        const std::vector<Frame>& Requests() const { return m_requests; }
        const std::vector<Frame>& Sent() const { return m_sent; }
        std::size_t HandlerCount() const { return m_handlers.size(); }

        bool Connect(const char*, VQ::u16) override { return false; }
        bool Disconnect(bool) override { return false; }
        bool Listen(VQ::u16) override { return false; }
        ConnectionState GetConnectionState() const override { return m_connected ? ConnectionState::Connected : ConnectionState::Disconnected; }
        bool IsConnected() const override { return m_connected; }
        bool IsDisconnected() const override { return !m_connected; }

        bool SendMsg(VQ::u32 typeId, const void* data, VQ::u32 dataLength) override { return SendMsg(typeId, 0, data, dataLength); }
        bool SendMsg(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength) override
        {
            const auto* bytes = static_cast<const VQ::u8*>(data);
            m_sent.push_back({ typeId, serial, std::vector<VQ::u8>(bytes, bytes + dataLength) });
            return true;
        }
        bool SendRequest(VQ::u32 typeId, const void* data, VQ::u32 dataLength, TMessageCallback handler) override
        {
            if (!m_connected)
            {
                return false;
            }
            const auto* bytes = static_cast<const VQ::u8*>(data);
            Frame frame{ typeId, 0, std::vector<VQ::u8>(bytes, bytes + dataLength) };
            {
                std::lock_guard<std::mutex> lock(m_requestMutex);
                frame.m_serial = ++m_serial;
                m_requests.push_back(frame);
            }
            std::optional<std::vector<VQ::u8>> answer = m_responder ? m_responder(frame) : std::nullopt;
            if (!answer)
            {
                handler(0, 0, nullptr, 0); // the connection dropped: the waiting caller is released empty-handed
                return false;
            }
            handler(typeId, frame.m_serial, answer->data(), static_cast<VQ::u32>(answer->size()));
            return true;
        }

        VQ::u32 AddMessageHandler(VQ::u32 typeId, TMessageCallback callback) override
        {
            // Numbered as the real connection numbers them, from 0.
            m_handlers[{ typeId, m_nextHandle }] = std::move(callback);
            return m_nextHandle++;
        }
        void RemoveMessageHandler(VQ::u32 typeId, VQ::u32 callbackHandle) override { m_handlers.erase({ typeId, callbackHandle }); }

        VQ::s32 GetLastResult() const override { return 0; }
        VQStd::string GetLastErrorMessage() const override { return {}; }

    private:
        Responder m_responder;
        bool m_connected = true;
        std::mutex m_requestMutex; //!< Orders the serials and the record of requests that come from several threads.
        VQ::u32 m_serial = 0;
        VQ::u32 m_nextHandle = 0;
        std::vector<Frame> m_requests;
        std::vector<Frame> m_sent;
        std::map<std::pair<VQ::u32, VQ::u32>, TMessageCallback> m_handlers;
    };
} // namespace VqToolsFrameworkTest
