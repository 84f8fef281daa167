#pragma once
// The process's one framed message connection to the asset processor. Callers
// send one-way messages and blocking requests through it and register handlers
// for the frames the peer pushes; the asset system component owns the single
// instance and publishes it here so every module of the process reaches the
// same object.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class SocketConnection
    {
    public:
        VQ_RTTI(SocketConnection, "{CF95282C-B514-4AB8-8C72-6063AD03725B}");

        enum class ConnectionState : VQ::u32
        {
            Connected = 0, //!< negotiated and usable for requests
            Connecting = 1, //!< a connect attempt or an accepted peer is being set up
            Disconnected = 2, //!< no socket; the initial state
            Disconnecting = 3, //!< the disconnect routine is tearing the connection down
            Listening = 4, //!< bound and waiting for the peer
        };

        //! (message type, serial, payload, payload size); the payload lives only for the call.
        using TMessageCallback = VQStd::function<void(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength)>;

        virtual ~SocketConnection() = default;

        //! Starts connecting in the background and returns at once.
        virtual bool Connect(const char* address, VQ::u16 port) = 0;
        //! Tears the connection down and stops reconnecting.
        virtual bool Disconnect(bool completeDisconnect = false) = 0;
        //! Starts listening for the peer in the background and returns at once.
        virtual bool Listen(VQ::u16 port) = 0;

        virtual ConnectionState GetConnectionState() const = 0;
        virtual bool IsConnected() const = 0;
        virtual bool IsDisconnected() const = 0;

        //! Queues a one-way frame with serial 0.
        virtual bool SendMsg(VQ::u32 typeId, const void* data, VQ::u32 dataLength) = 0;
        //! Queues a frame with the given serial (used to answer a request).
        virtual bool SendMsg(VQ::u32 typeId, VQ::u32 serial, const void* data, VQ::u32 dataLength) = 0;
        //! Sends a request and blocks until its response or the connection's end;
        //! true when a response reached the callback.
        virtual bool SendRequest(VQ::u32 typeId, const void* data, VQ::u32 dataLength, TMessageCallback handler) = 0;

        virtual VQ::u32 AddMessageHandler(VQ::u32 typeId, TMessageCallback callback) = 0;
        virtual void RemoveMessageHandler(VQ::u32 typeId, VQ::u32 callbackHandle) = 0;

        //! Socket error code of the last connect attempt (0 after a successful one).
        virtual VQ::s32 GetLastResult() const = 0;
        //! Text of the last connect failure (empty after a successful attempt).
        virtual VQStd::string GetLastErrorMessage() const = 0;

        //! The process-wide connection, or null.
        static SocketConnection* GetInstance();
        //! Publishes a connection; null clears the slot before the owner destroys its instance.
        static void SetInstance(SocketConnection* connection);
    };
} // namespace VqFramework
