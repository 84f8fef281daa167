/*
 * Defines the layer's console variables at global scope, one line each, giving type, name,
 * default, flags and help text. The header declares the same names from its own list, so adding,
 * renaming or retyping a variable means changing both places. Defaults and help texts live only
 * here, and changing one does not touch the files that include the header. Code reads the current
 * value through Get(), as UdpReliableQueue does at each check, so the values below are only
 * starting points.
 */
#include <VqNetworking/Utilities/NetworkingCvars.h>

namespace
{
    // The console's flag bit 1 is passed on to its listeners; 16 keeps a set value from being echoed.
    constexpr VQ::ConsoleFunctorFlags NoFlags = VQ::ConsoleFunctorFlags::Null;
    constexpr VQ::ConsoleFunctorFlags Flag1 = static_cast<VQ::ConsoleFunctorFlags>(1);
    // 17 is 16 + 1, so both bits are set. The two certificate passwords use it, which keeps a
    // newly set password from being echoed.
    constexpr VQ::ConsoleFunctorFlags Flag1Hidden = static_cast<VQ::ConsoleFunctorFlags>(17);
} // namespace

VQ_CVAR(float, net_rttIncreaseOnPacketLoss, 1.2f, nullptr, NoFlags, "Scalar amount to increase round trip time estimates by on packet loss");
VQ_CVAR(VQ::TimeMs, net_maxPacketTrackTimeMs, VQ::TimeMs{ 2000 }, nullptr, NoFlags, "Maximum time to track any particular packetid before giving up");
VQ_CVAR(bool, net_validateSerializedTypes, false, nullptr, NoFlags, "Validate that all serialized types are correct");
VQ_CVAR(VQ::TimeMs, net_UdpMaxReadTimeMs, VQ::TimeMs{ 10 }, nullptr, Flag1, "The amount of time to allow the reader thread to read data off registered sockets");
// UdpReliableQueue applies this twice: PrepareForSend to the number of kept copies,
// HasRoomForNewPacket to the span of sequences since the oldest waiting one. The span is also
// capped at the receiver's window less ChunkAllowance, so raising the value past that point lets
// more copies wait but does not widen the span.
VQ_CVAR(VQ::u32, net_MaxReliablePacketsInWindow, 16384, nullptr, NoFlags, "The maximum number of reliable packets to allow to be queued up before triggering a disconnect");
// 1048576 bytes is 1 MiB. The signed type matches the parameters of SetSocketBufferSizes. The
// system may grant another size than the one asked for; Linux, for one, caps such requests at a
// system-wide maximum.
VQ_CVAR(VQ::s32, net_UdpSendBufferSize, 1048576, nullptr, NoFlags, "Default UDP socket send buffer size");
VQ_CVAR(VQ::s32, net_UdpRecvBufferSize, 1048576, nullptr, NoFlags, "Default UDP socket receive buffer size");
// 10054 is Winsock's WSAECONNRESET. A UDP socket there can report it on a receive after an earlier
// datagram drew a port-unreachable reply, though the socket itself still works.
VQ_CVAR(bool, net_UdpIgnoreWin10054, true, nullptr, NoFlags, "If true, will ignore 10054 socket errors on windows");
VQ_CVAR(VQ::CVarFixedString, net_SslExternalCertificateFile, "", nullptr, Flag1, "The filename of the EXTERNAL (server to client) certificate chain in PEM format");
VQ_CVAR(VQ::CVarFixedString, net_SslExternalPrivateKeyFile, "", nullptr, Flag1, "The filename of the EXTERNAL (server to client) private key file in PEM format");
VQ_CVAR(VQ::CVarFixedString, net_SslExternalContextPassword, "", nullptr, Flag1Hidden, "The password required for the EXTERNAL (server to client) private certificate");
VQ_CVAR(VQ::CVarFixedString, net_SslInternalCertificateFile, "", nullptr, Flag1, "The filename of the INTERNAL (server to server only) certificate chain in PEM format");
VQ_CVAR(VQ::CVarFixedString, net_SslInternalPrivateKeyFile, "", nullptr, Flag1, "The filename of the INTERNAL (server to server only) private key file in PEM format");
VQ_CVAR(VQ::CVarFixedString, net_SslInternalContextPassword, "", nullptr, Flag1Hidden, "The password required for the INTERNAL (server to server only) private certificate");
// A TLS 1.2 suite name: ECDHE key exchange, RSA authentication, AES-256 in GCM mode. With this
// default the certificate must hold an RSA key; an ECDSA one needs another suite.
VQ_CVAR(VQ::CVarFixedString, net_SslCertCiphers, "ECDHE-RSA-AES256-GCM-SHA384", nullptr, Flag1, "The cipher suite to use when using cert based key exchange");
VQ_CVAR(VQ::s32, net_SslMaxCertDepth, 3, nullptr, Flag1, "The maximum depth allowed for cert chaining validation");
VQ_CVAR(VQ::TimeMs, net_RotateCookieTimer, VQ::TimeMs{ 50 }, nullptr, Flag1, "Number of milliseconds to wait before generating a new DTLS cookie for handshaking");
VQ_CVAR(bool, net_SslEnablePinning, true, nullptr, Flag1, "If enabled, the public certificates on the local and remote endpoints will be compared to ensure they match exactly");
VQ_CVAR(bool, net_SslValidateExpiry, true, nullptr, Flag1, "If enabled, expiration dates on the certificate will be checked for validity");
VQ_CVAR(bool, net_SslAllowSelfSigned, true, nullptr, Flag1, "If enabled, self-signed certs will not cause a validation error if they are otherwise considered trusted");
VQ_CVAR(VQ::TimeMs, net_UdpFragmentTimeoutMs, VQ::TimeMs{ 5000 }, nullptr, NoFlags, "Milliseconds to retain chunks of incomplete unreliable fragmented packets before timing them out");
VQ_CVAR(bool, net_UdpTimeoutConnections, true, nullptr, Flag1, "Boolean value on whether we should timeout Udp connections");
VQ_CVAR(VQ::TimeMs, net_UdpPacketTimeSliceMs, VQ::TimeMs{ 8 }, nullptr, Flag1, "The number of milliseconds to allow for packet processing");
VQ_CVAR(VQ::u32, net_UdpUnackedHeartbeats, 5, nullptr, NoFlags, "The number of heartbeats to attempt to send to keep a connection alive before giving up");
VQ_CVAR(VQ::TimeMs, net_UdpDefaultTimeoutMs, VQ::TimeMs{ 10000 }, nullptr, NoFlags, "Time in milliseconds before we timeout an idle Udp connection");
VQ_CVAR(VQ::TimeMs, net_MinPacketTimeoutMs, VQ::TimeMs{ 200 }, nullptr, Flag1, "Minimum time to wait before timing out an unacked packet");
VQ_CVAR(VQ::s32, net_MaxTimeoutsPerFrame, 1000, nullptr, Flag1, "Maximum number of packet timeouts to allow to process in a single frame");
VQ_CVAR(float, net_RttFudgeScalar, 2.0f, nullptr, Flag1, "Scalar value to multiply computed Rtt by to determine an optimal packet timeout threshold");
VQ_CVAR(VQ::u32, net_FragmentedHeaderOverhead, 32, nullptr, Flag1, "A fudge overhead value to take out of fragmented packet payloads");
VQ_CVAR(bool, net_FragmentsAlwaysReliable, false, nullptr, Flag1, "Whether fragmented packets should be reliable by default or use their source packet's reliability type");
VQ_CVAR(VQ::CVarFixedString, net_UdpCompressor, "MultiplayerCompressor", nullptr, Flag1, "UDP compressor to use.");
// In a cookie exchange the client must echo a value made by the server before the handshake goes
// on, which costs one more round trip.
VQ_CVAR(bool, net_UseDtlsCookies, false, nullptr, NoFlags, "Enables DTLS cookie exchange during the connection handshake");
VQ_CVAR(VQ::u32, net_UdpMaxUnackedPacketCount, 10, nullptr, Flag1, "Maximum packets to receive before forcing a heartbeat packet for acking");
VQ_CVAR(VQ::CVarFixedString, net_TcpCompressor, "MultiplayerCompressor", nullptr, Flag1, "TCP compressor to use.");
// The sockets are non-blocking, so a full buffer shows as TcpSocket::Send returning 0; this bounds
// the wait that follows. The default is 10 seconds.
VQ_CVAR(VQ::TimeMs, net_TcpSendTimeoutMs, VQ::TimeMs{ 10000 }, nullptr, NoFlags, "Milliseconds a TCP send waits for room in a full send buffer before the packet is dropped; 0 drops it at once");
