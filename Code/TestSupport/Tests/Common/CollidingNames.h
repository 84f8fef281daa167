#pragma once
// Two names of different texts that share one hash: each comes from a small
// local dictionary of its own, whose hash range is so small that a few texts
// find a hash the other dictionary gave out. Within one dictionary a hash
// stands for one text; across dictionaries only the text tells names apart,
// so code that takes an equal hash for an equal name shows up here.

#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameDictionary.h>

#include <gtest/gtest.h>

#include <string>

namespace VqTest
{
    class CollidingNames
    {
    public:
        CollidingNames()
        {
            m_first = m_firstDictionary.MakeName("colliding.first");
            for (int i = 0; i < 100 && (m_second.IsEmpty() || m_second.GetHash() != m_first.GetHash()); ++i)
            {
                m_second = m_secondDictionary.MakeName("colliding." + std::to_string(i) + ".second");
            }
            EXPECT_EQ(m_second.GetHash(), m_first.GetHash()) << "no shared hash found";
            EXPECT_NE(m_first, m_second);
        }
        CollidingNames(const CollidingNames&) = delete;
        CollidingNames& operator=(const CollidingNames&) = delete;

        const VQ::Name& First() const { return m_first; }
        const VQ::Name& Second() const { return m_second; }

    private:
        // Declared before the names, so that the names are released first.
        VQ::NameDictionary m_firstDictionary{ 4 };
        VQ::NameDictionary m_secondDictionary{ 4 };
        VQ::Name m_first;
        VQ::Name m_second;
    };
} // namespace VqTest
