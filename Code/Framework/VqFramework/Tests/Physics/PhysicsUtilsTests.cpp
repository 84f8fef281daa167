/*
 * Pins down the small physics helpers: making a name unique within a byte limit, matching a tag
 * against a filter, testing a scale for uniformity and the unit texts. The helpers are called
 * directly with fixed values, so no context or registered system is needed.
 */
#include <VqFramework/Physics/PhysicsUtils.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
    using Physics::Utils::MakeUniqueString;

    // Any non-empty set of taken names leads to a suffix, even where the name itself is free:
    // "Box" beside "Other" becomes "Box_1". With an empty set the name stays as it is.
    TEST(PhysicsUtils, UniqueNamesTakeTheFirstFreeSuffixAndFitTheLength)
    {
        struct Case
        {
            VQStd::unordered_set<VQStd::string> m_taken;
            VQStd::string m_name;
            VQ::u64 m_maxLength;
            std::string m_expected;
        };
        // The limit counts bytes and includes the suffix. "LongName" with 8 keeps 6 bytes and
        // becomes "LongNa_1"; with 2 just the suffix fits; with 1 not even that fits, so the name
        // is left uncut. For the nine-byte names, 7 leaves 5 bytes for the stem, which rounds down
        // to one whole character.
        const Case cases[] = {
            { { "Box" }, "Box", 64, "Box_1" },
            { { "Box", "Box_1" }, "Box", 64, "Box_2" },
            { {}, "", 64, "" },
            { {}, "Box", 64, "Box" },
            { { "LongName" }, "LongName", 8, "LongNa_1" },
            { { "LongName" }, "LongName", 10, "LongName_1" },
            { { "LongName" }, "LongName", 2, "_1" },
            { { "LongName" }, "LongName", 1, "LongName_1" },
            { { "Other" }, "Box", 64, "Box_1" },
            { { "Box_1", "Box_2" }, "Box", 64, "Box_3" },
            { { "A_1" }, "A", 64, "A_2" },
            // A cut never splits a UTF-8 sequence: each of these names is three 3-byte characters.
            { { "\u78B0\u649E\u5C42" }, "\u78B0\u649E\u5C42", 7, "\u78B0_1" },
            { { "\u78B0\u649E\u5C42" }, "\u78B0\u649E\u5C42", 8, "\u78B0\u649E_1" },
        };
        for (const Case& c : cases)
        {
            // MakeUniqueString edits its argument in place, so it works on a copy and the table
            // keeps the input for the failure message.
            VQStd::string name = c.m_name;
            MakeUniqueString(c.m_taken, name, c.m_maxLength);
            EXPECT_EQ(std::string(name.c_str()), c.m_expected) << c.m_name.c_str() << " " << c.m_maxLength;
        }
    }

    // A zero second argument accepts tag 5, otherwise the two must be equal. Deviations of 0.0009
    // from 1 still count as uniform and 0.002 does not. NaN compares false with everything, so a
    // test written the wrong way round would let it pass.
    TEST(PhysicsUtils, TagsAndScales)
    {
        EXPECT_TRUE(Physics::Utils::FilterTag(VQ::Crc32(5u), VQ::Crc32(0u)));
        EXPECT_TRUE(Physics::Utils::FilterTag(VQ::Crc32(5u), VQ::Crc32(5u)));
        EXPECT_FALSE(Physics::Utils::FilterTag(VQ::Crc32(5u), VQ::Crc32(6u)));
        EXPECT_TRUE(Physics::Utils::HasUniformScale(VQ::Vector3(1.0f, 1.0009f, 0.9991f)));
        EXPECT_FALSE(Physics::Utils::HasUniformScale(VQ::Vector3(1.0f, 1.002f, 1.0f)));
        EXPECT_FALSE(Physics::Utils::HasUniformScale(VQ::Vector3(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f)));
    }

    TEST(PhysicsUtils, UnitTexts)
    {
        using namespace Physics::NameConstants;
        EXPECT_EQ(std::string(GetSpeedUnit().c_str()), "m\u00B7s\u207B\u00B9");
        EXPECT_EQ(std::string(GetAngularVelocityUnit().c_str()), "rad\u00B7s\u207B\u00B9");
        EXPECT_EQ(std::string(GetDensityUnit().c_str()), "kg/m\u00B3");
        EXPECT_EQ(std::string(GetInertiaUnit().c_str()), "kg\u00B7m\u00B2");
        EXPECT_EQ(std::string(GetSleepThresholdUnit().c_str()), "m\u00B2\u00B7s\u207B\u00B2");
        // Equal addresses show that the getter hands out one stored string rather than building a
        // new one per call.
        EXPECT_EQ(&GetSpeedUnit(), &GetSpeedUnit());
        EXPECT_EQ(std::string(GetBulletPoint().c_str()), "\u2022");
    }
} // namespace
