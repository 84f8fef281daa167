#pragma once
// The DTLS side of one UDP connection. No DTLS library is part of the system:
// the socket's handshake hooks never change the state, so no handshake is
// ever pending and every datagram passes unchanged.

#include <VqCore/base.h>

namespace VqNetworking
{
    //! What a connection hands the socket about its link with every send; the plain socket does not read it.
    struct ConnectionQuality
    {
        VQ::s32 m_lossPercentage = 0;
        VQ::s32 m_latencyMs = 0;
        VQ::s32 m_varianceMs = 0;
    };

    class DtlsEndpoint
    {
    public:
        //! True while the state is 1, 2 or 4.
        bool HandshakePending() const { return m_state == 1 || m_state == 2 || m_state == 4; }

        //! The datagram to process and its size; with a DTLS handle in a state that cannot decode it answers
        //! the decode buffer with size 0 (the datagram is dropped).
        const VQ::u8* PassReceived(const VQ::u8* data, VQ::u32 size, VQ::u8* decodeBuffer, VQ::u32& outSize) const
        {
            if (m_session && (m_state == 0 || m_state == 3 || m_state > 4))
            {
                outSize = 0;
                return decodeBuffer;
            }
            outSize = size;
            return data;
        }

    private:
        VQ::u32 m_state = 0;
        void* m_session = nullptr; //!< a DTLS session, never made in this system
    };
} // namespace VqNetworking
