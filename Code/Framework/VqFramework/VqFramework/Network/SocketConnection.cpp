/*
 * Publishes one connection pointer under a name in the environment, so that modules share it. Each
 * access goes through the module's handle s_connection, which GetInstance looks up and SetInstance
 * creates when needed.
 */
#include <VqFramework/Network/SocketConnection.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Module/Environment.h>

#include <mutex>

namespace VqFramework
{
    namespace
    {
        const char* const s_socketConnectionName = "SocketConnection";

        // The module's handle on the shared slot; looked up again while no
        // variable exists, so a slot created by another module is found later.
        VQ::EnvironmentVariable<SocketConnection*> s_connection;
        // Guards the handle and the slot access made through it, but not the use of the returned
        // pointer, so the owner must keep the object alive while callers may still use it.
        std::mutex s_connectionMutex;
    } // namespace

    SocketConnection* SocketConnection::GetInstance()
    {
        std::lock_guard<std::mutex> lock(s_connectionMutex);
        if (!s_connection.IsConstructed())
        {
            s_connection = VQ::Environment::FindVariable<SocketConnection*>(VQ::Internal::EnvironmentVariableNameToId(s_socketConnectionName));
        }
        return s_connection.IsConstructed() ? *s_connection : nullptr;
    }

    void SocketConnection::SetInstance(SocketConnection* connection)
    {
        std::lock_guard<std::mutex> lock(s_connectionMutex);
        if (!s_connection.IsConstructed())
        {
            s_connection = VQ::Environment::CreateVariable<SocketConnection*>(s_socketConnectionName, nullptr);
        }
        // Storing null, or filling an empty slot, passes without a report.
        if (connection != nullptr && *s_connection != nullptr)
        {
            VQ_Error("SocketConnection", false,
                "SocketConnection::SetInstance was called without first destroying the old instance and setting it to nullptr");
        }
        *s_connection = connection;
    }
} // namespace VqFramework
