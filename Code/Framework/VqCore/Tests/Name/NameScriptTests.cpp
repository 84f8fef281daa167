/*
 * Runs short scripts against the reflected Name type and reads the resulting globals back in
 * native code. The fixture creates the global name dictionary, reflects Name into a behavior
 * context and binds a script context to it; Run executes a script, and the error log collects what
 * the script context reports. One test covers valid names, the other constructor calls with wrong
 * arguments.
 */
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    //! A script context bound to a behavior context that knows only names, over the global dictionary.
    class NameScriptTest : public ::testing::Test
    {
    protected:
        NameScriptTest()
        {
            VQ::Name::Reflect(&m_behavior);
            m_script.BindTo(&m_behavior);
        }

        ~NameScriptTest() override
        {
            // Script-held names release their records before the dictionary goes.
            m_script.GarbageCollect();
        }

        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        void TearDown() override { EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front(); }

        // A failed ASSERT returns from Run alone; the calling test carries on with its next line.
        void Run(const char* script) { ASSERT_TRUE(m_script.Execute(script)) << m_errors.First(); }

        // Ties Create and Destroy to a member's lifetime, so that member order decides when the
        // dictionary exists.
        struct Dictionary
        {
            Dictionary() { VQ::NameDictionary::Create(); }
            ~Dictionary() { VQ::NameDictionary::Destroy(); }
        };

        // Declaration order matters: members are destroyed in reverse, so the error log goes
        // before the script context it is attached to, and the dictionary outlives both contexts.
        VqTest::RecordingTrace m_trace;
        Dictionary m_dictionary;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_script;
        VqScriptTest::ErrorLog m_errors{ m_script };
    };

    TEST_F(NameScriptTest, NamesFromTextReadBackAndCompareByHash)
    {
        Run(R"(
            position = Name("position")
            text = position:ToString()
            repr = position:__repr__()
            same = position == Name("position")
            other = position == Name("rotation")
            empty = Name(""):IsEmpty()
            full = position:IsEmpty()
            changed = Name("x")
            changed:Set("rotation")
            changedText = changed:ToString()
            changedMatches = changed == Name("rotation")
        )");
        EXPECT_EQ(VqScriptTest::GlobalText(m_script, "text"), "position");
        EXPECT_EQ(VqScriptTest::GlobalText(m_script, "repr"), "position");
        EXPECT_TRUE(VqScriptTest::Global<bool>(m_script, "same"));
        EXPECT_FALSE(VqScriptTest::Global<bool>(m_script, "other"));
        EXPECT_TRUE(VqScriptTest::Global<bool>(m_script, "empty"));
        EXPECT_FALSE(VqScriptTest::Global<bool>(m_script, "full"));
        EXPECT_EQ(VqScriptTest::GlobalText(m_script, "changedText"), "rotation");
        EXPECT_TRUE(VqScriptTest::Global<bool>(m_script, "changedMatches"));
        const VQ::Name* native = VqScriptTest::Global<const VQ::Name*>(m_script, "position");
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native->GetHash(), VQ::Name("position").GetHash()) << "the script's name is interned in the global dictionary";
        EXPECT_TRUE(m_errors.empty()) << m_errors.First();
    }

    TEST_F(NameScriptTest, RefusedConstructionsReportAndGiveTheEmptyName)
    {
        struct Case
        {
            const char* m_script;
            const char* m_error;
        };
        // No argument, too many, a number, and a Name where text is expected: a number is not
        // converted to text, and a Name is not copied.
        const Case cases[] = {
            { "n = Name()", "Unexpected argument count for Name constructor!" },
            { "n = Name('a', 'b')", "Unexpected argument count for Name constructor!" },
            { "n = Name(5)", "String argument expected for Name constructor!" },
            { "n = Name(Name('a'))", "String argument expected for Name constructor!" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_script);
            // The log is shared by all cases, and the count of one below holds only if earlier
            // entries are gone.
            m_errors.clear();
            // Run also asserts that the script succeeds, so a refused construction is reported
            // without stopping the script, and n is still assigned.
            Run(c.m_script);
            Run("empty = n:IsEmpty()");
            EXPECT_TRUE(VqScriptTest::Global<bool>(m_script, "empty"));
            ASSERT_EQ(m_errors.size(), 1u);
            EXPECT_EQ(m_errors.m_entries[0].first, VQ::ScriptContext::ErrorType::Error);
            // Looks for the text anywhere in the entry, so the reported message may hold more than
            // the expected sentence.
            EXPECT_NE(m_errors.m_entries[0].second.find(c.m_error), std::string::npos) << m_errors.m_entries[0].second;
        }
    }
} // namespace
