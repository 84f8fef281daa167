/*
 * Declares every variable of the layer from a single list of type and name pairs, so that any file
 * including this header can read them. The list is a macro that takes another macro and applies it
 * to each pair; here it is applied once, to produce the declarations. Defaults, flags and help
 * texts are not part of it and stay with the definitions. Declarations and definitions both sit at
 * global scope, outside VqNetworking, and code inside that namespace finds them by ordinary name
 * lookup.
 */
#pragma once
// The "net_" console variables that tune the networking layer. They are
// defined in one file and registered with the console at program start in
// every program that links the layer, whether or not an interface is ever
// created. Times and texts are read under their own mutex; the bool, integer
// and float variables are read and replaced lock-free.

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Time/ITime.h>

// Each row but the last must end in a backslash with nothing after it, or the list stops there. A
// // comment inside would swallow the rows below it, because lines are joined before comments are
// removed. A type with a comma of its own, such as a template with two arguments, would be split
// into extra macro arguments and needs an alias first.
#define VQ_NET_CVARS(X)                                                                                  \
    X(float, net_rttIncreaseOnPacketLoss)                                                                \
    X(VQ::TimeMs, net_maxPacketTrackTimeMs)                                                              \
    X(bool, net_validateSerializedTypes)                                                                 \
    X(VQ::TimeMs, net_UdpMaxReadTimeMs)                                                                  \
    X(VQ::u32, net_MaxReliablePacketsInWindow)                                                           \
    X(VQ::s32, net_UdpSendBufferSize)                                                                    \
    X(VQ::s32, net_UdpRecvBufferSize)                                                                    \
    X(bool, net_UdpIgnoreWin10054)                                                                       \
    X(VQ::CVarFixedString, net_SslExternalCertificateFile)                                               \
    X(VQ::CVarFixedString, net_SslExternalPrivateKeyFile)                                                \
    X(VQ::CVarFixedString, net_SslExternalContextPassword)                                               \
    X(VQ::CVarFixedString, net_SslInternalCertificateFile)                                               \
    X(VQ::CVarFixedString, net_SslInternalPrivateKeyFile)                                                \
    X(VQ::CVarFixedString, net_SslInternalContextPassword)                                               \
    X(VQ::CVarFixedString, net_SslCertCiphers)                                                           \
    X(VQ::s32, net_SslMaxCertDepth)                                                                      \
    X(VQ::TimeMs, net_RotateCookieTimer)                                                                 \
    X(bool, net_SslEnablePinning)                                                                        \
    X(bool, net_SslValidateExpiry)                                                                       \
    X(bool, net_SslAllowSelfSigned)                                                                      \
    X(VQ::TimeMs, net_UdpFragmentTimeoutMs)                                                              \
    X(bool, net_UdpTimeoutConnections)                                                                   \
    X(VQ::TimeMs, net_UdpPacketTimeSliceMs)                                                              \
    X(VQ::u32, net_UdpUnackedHeartbeats)                                                                 \
    X(VQ::TimeMs, net_UdpDefaultTimeoutMs)                                                               \
    X(VQ::TimeMs, net_MinPacketTimeoutMs)                                                                \
    X(VQ::s32, net_MaxTimeoutsPerFrame)                                                                  \
    X(float, net_RttFudgeScalar)                                                                         \
    X(VQ::u32, net_FragmentedHeaderOverhead)                                                             \
    X(bool, net_FragmentsAlwaysReliable)                                                                 \
    X(VQ::CVarFixedString, net_UdpCompressor)                                                            \
    X(bool, net_UseDtlsCookies)                                                                          \
    X(VQ::u32, net_UdpMaxUnackedPacketCount)                                                             \
    X(VQ::CVarFixedString, net_TcpCompressor)                                                            \
    X(VQ::TimeMs, net_TcpSendTimeoutMs)

// The semicolon is part of this macro because the rows of the list have no separator between them.
#define VQ_NET_DECLARE_CVAR(type, name) VQ_CVAR_EXTERNED(type, name);
// The row X(bool, net_UseDtlsCookies), for example, becomes VQ_CVAR_EXTERNED(bool,
// net_UseDtlsCookies); here. The helper macro is undefined afterwards, while VQ_NET_CVARS stays
// defined for includers, which can apply a macro of their own to the same rows.
VQ_NET_CVARS(VQ_NET_DECLARE_CVAR)
#undef VQ_NET_DECLARE_CVAR
