/*
 * Serves random bytes from one /dev/urandom stream, opened at construction and kept until
 * destruction or the first short read.
 */
#include <VqCore/Math/Random_UnixLike.h>

#include <VqCore/Debug/Report.h>

namespace VQ
{
    BetterPseudoRandom_UnixLike::BetterPseudoRandom_UnixLike()
        : m_generatorHandle(fopen("/dev/urandom", "rbe"))
    {
    }

    BetterPseudoRandom_UnixLike::~BetterPseudoRandom_UnixLike()
    {
        if (m_generatorHandle)
        {
            fclose(m_generatorHandle);
        }
    }

    bool BetterPseudoRandom_UnixLike::GetRandom(void* data, std::size_t dataSize)
    {
        if (!m_generatorHandle)
        {
            return false;
        }
        // A short read fails the whole request, though data may already be partly filled; a size
        // of zero succeeds.
        if (fread(data, 1, dataSize, m_generatorHandle) == dataSize)
        {
            return true;
        }
        if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            VQ_Printf("System", "Failed to read %d bytes from /dev/urandom!", static_cast<int>(dataSize));
        }
        // A device that fails once is not trusted again.
        fclose(m_generatorHandle);
        // Null makes later calls return false early and keeps the destructor from closing the
        // stream twice.
        m_generatorHandle = nullptr;
        return false;
    }
} // namespace VQ
