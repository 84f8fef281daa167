#pragma once
// The process-wide name dictionary for tests that intern names: created by the
// first scope when none exists, destroyed by that scope. Names that outlive a
// test (interned into statics) need a dictionary for the whole program: use
// NameDictionaryEnvironment then.

#include <VqCore/Name/NameDictionary.h>

#include <gtest/gtest.h>

namespace VqTest
{
    class NameDictionaryScope
    {
    public:
        NameDictionaryScope()
            : m_owned(!VQ::NameDictionary::IsReady())
        {
            if (m_owned)
            {
                VQ::NameDictionary::Create();
            }
        }
        ~NameDictionaryScope()
        {
            if (m_owned)
            {
                VQ::NameDictionary::Destroy();
            }
        }
        NameDictionaryScope(const NameDictionaryScope&) = delete;
        NameDictionaryScope& operator=(const NameDictionaryScope&) = delete;

    private:
        bool m_owned;
    };

    //! Creates a dictionary before the first test and keeps it until the process
    //! ends, as the application does: names interned into statics stay valid.
    class NameDictionaryEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            if (!VQ::NameDictionary::IsReady())
            {
                VQ::NameDictionary::Create();
            }
        }
    };
} // namespace VqTest
