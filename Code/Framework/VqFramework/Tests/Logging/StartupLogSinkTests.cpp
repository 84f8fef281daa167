/*
 * Checks which trace output a startup log sink keeps, by running two sinks with overlapping
 * lifetimes and comparing their collected texts, in order, with the expected ones.
 */
#include <VqFramework/Logging/StartupLogSink.h>

#include <VqCore/Debug/Report.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    class CollectingSink : public VQ::Debug::StartupLogSink
    {
    public:
        // Appends without clearing, so the test calls it once per sink; a second call would repeat
        // earlier texts.
        void ShowCollectedMessages() override
        {
            for (const VQStd::string& message : GetMessages())
            {
                m_shown.emplace_back(message.c_str());
            }
        }
        std::vector<std::string> m_shown;
    };

    TEST(StartupLogSink, KeepsTheTextsOfAssertsAndErrorsOnlyWhileItListens)
    {
        CollectingSink sink;
        {
            // Destroyed at the end of this block, so both sinks hear the first error but only the
            // outer one hears the assert.
            CollectingSink early;
            VQ_Error("Startup", false, "first error");
            early.ShowCollectedMessages();
            EXPECT_EQ(early.m_shown, (std::vector<std::string>{ "first error" }));
        }
        VQ_Assert(false, "an assert");
        VQ_Warning("Startup", false, "a warning is not kept");
        VQ_Printf("Startup", "nor is a printf");
        sink.ShowCollectedMessages();
        EXPECT_EQ(sink.m_shown, (std::vector<std::string>{ "first error", "an assert" }));
    }
} // namespace
