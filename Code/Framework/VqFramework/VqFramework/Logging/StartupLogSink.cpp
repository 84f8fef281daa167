/*
 * Both handlers ignore where a report came from and keep just its text, in order of arrival and
 * with duplicates; null or empty texts are skipped.
 */
#include <VqFramework/Logging/StartupLogSink.h>

namespace VQ::Debug
{
    void StartupLogSink::Collect(const char* message)
    {
        if (message && message[0] != '\0')
        {
            m_messages.emplace_back(message);
        }
    }

    bool StartupLogSink::OnPreAssert(const char*, int, const char*, const char* message)
    {
        Collect(message);
        return false;
    }

    bool StartupLogSink::OnPreError(const char*, const char*, int, const char*, const char* message)
    {
        Collect(message);
        return false;
    }
} // namespace VQ::Debug
