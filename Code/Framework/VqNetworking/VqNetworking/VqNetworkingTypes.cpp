/*
 * Turns enumeration values into fixed text by using each value as an index into a table of names.
 * Every ToString overload has its own static table in enumerator order, and all share one
 * bounds-checked lookup. The returned strings are literals, so callers may keep the pointers and
 * must not free them.
 */
#include <VqNetworking/VqNetworkingTypes.h>

#include <iterator>

namespace VqNetworking
{
    namespace
    {
        // Count is deduced from the table, so the bound follows its length. Signed comparison also
        // catches negative values: for the 26 disconnect reasons, 25 gives "MAX", while 26 and -1
        // give "INVALID".
        template<class Enum, std::size_t Count>
        const char* NameAt(Enum value, const char* const (&names)[Count])
        {
            const auto index = static_cast<long long>(value);
            return index >= 0 && index < static_cast<long long>(Count) ? names[index] : "INVALID";
        }
    } // namespace

    const char* ToString(TrustZone value)
    {
        static const char* const names[] = { "ExternalClientToServer", "InternalServerToServer" };
        return NameAt(value, names);
    }

    const char* ToString(DisconnectReason value)
    {
        static const char* const names[] = { "None", "Unknown", "StreamError", "NetworkError", "Timeout", "ConnectTimeout",
            "ConnectionRetry", "HeartbeatTimeout", "TransportError", "TerminatedByClient", "TerminatedByServer", "TerminatedByUser",
            "TerminatedByMultipleLogin", "RemoteHostClosedConnection", "ReliableTransportFailure", "ReliableQueueFull",
            "ConnectionRejected", "ConnectionDeleted", "ServerNoLevelLoaded", "ServerError", "ClientMigrated", "SslFailure",
            "VersionMismatch", "NonceRejected", "DtlsHandshakeError", "MAX" };
        // MAX has a name too, hence the + 1. This checks the number of names, not their order.
        static_assert(std::size(names) == static_cast<std::size_t>(DisconnectReason::MAX) + 1);
        return NameAt(value, names);
    }

    const char* ToString(PacketAckState value)
    {
        static const char* const names[] = { "PacketAckState::Acked", "PacketAckState::Nacked", "PacketAckState::Unknown_TooNew",
            "PacketAckState::Unknown_TooOld" };
        return NameAt(value, names);
    }

    const char* ToString(PacketTimeoutResult value)
    {
        static const char* const names[] = { "PacketTimeoutResult::Acked", "PacketTimeoutResult::Lost", "PacketTimeoutResult::Pending" };
        return NameAt(value, names);
    }
} // namespace VqNetworking
