/*
 * Pins down the platform tables: names, indices, flag bits, folders, code names and the mapping
 * from operating systems, mostly by walking rows of literal values. Indices 0 to 8 are real
 * platforms and own the bit of the same number, while all and all_client are groups on bits 30 and
 * 31, which the plain functions keep as names and the interpreted ones replace by their members.
 * Where a failed lookup should report something, a RecordingTrace is created before the call so
 * that it catches the message.
 */
#include <VqCore/PlatformId/PlatformDefaults.h>
#include <VqCore/PlatformId/PlatformId.h>
#include <VqCore/RTTI/TypeInfo.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace PD = VQ::PlatformDefaults;
    using PD::PlatformFlags;
    using PD::PlatformHelper;
    using PD::PlatformId;

    PlatformFlags Flags(VQ::u32 bits) { return static_cast<PlatformFlags>(bits); }

    // Copies the names into standard strings, so that a whole list, order included, can be
    // compared in one expectation.
    std::vector<std::string> Strings(const PD::PlatformNames& names) { return {names.begin(), names.end()}; }

    // Listed by ascending bit, the order the results are expected in. server has to stay last,
    // because the client list further down is made by dropping the final entry.
    const std::vector<std::string> RealPlatforms = {"pc", "linux", "android", "ios", "mac", "provo", "salem", "jasper", "server"};

    TEST(PlatformDefaults, EveryIndexRoundTripsThroughItsNameAndFlag)
    {
        // For a real platform the flag is 1 shifted by the index, so salem at 6 has 0x40. The
        // groups break that pattern: index 9 has bit 30, index 10 has bit 31, and both have an
        // empty folder.
        const struct
        {
            int m_index;
            const char* m_name;
            VQ::u32 m_flag;
            const char* m_folder;
        } table[] = {
            {0, "pc", 0x1, "PC"}, {1, "linux", 0x2, "Linux"}, {2, "android", 0x4, "Android"}, {3, "ios", 0x8, "iOS"},
            {4, "mac", 0x10, "Mac"}, {5, "provo", 0x20, "Provo"}, {6, "salem", 0x40, "Salem"}, {7, "jasper", 0x80, "Jasper"},
            {8, "server", 0x100, "Server"}, {9, "all", 0x40000000, ""}, {10, "all_client", 0x80000000, ""},
        };
        for (const auto& row : table)
        {
            const PlatformId index = static_cast<PlatformId>(row.m_index);
            EXPECT_STREQ(PlatformHelper::GetPlatformName(index), row.m_name);
            EXPECT_EQ(PlatformHelper::GetPlatformIndexFromName(row.m_name), index);
            EXPECT_EQ(PlatformHelper::GetPlatformIdFromName(row.m_name), index);
            EXPECT_EQ(PlatformHelper::GetPlatformFlag(row.m_name), Flags(row.m_flag)) << row.m_name;
            EXPECT_EQ(PlatformHelper::GetPlatformFlagFromPlatformIndex(index), Flags(row.m_flag)) << row.m_index;
            EXPECT_STREQ(PD::PlatformIdToPalFolder(index), row.m_folder);
        }
        // NumPlatformIds still maps to a bit, 1 << 11 or 0x800, although index 11 has neither name
        // nor folder below. Index 12 and Invalid map to no bit.
        EXPECT_EQ(PlatformHelper::GetPlatformFlagFromPlatformIndex(PlatformId::NumPlatformIds), Flags(1u << 11));
        EXPECT_EQ(PlatformHelper::GetPlatformFlagFromPlatformIndex(static_cast<PlatformId>(12)), Flags(0));
        EXPECT_EQ(PlatformHelper::GetPlatformFlagFromPlatformIndex(PlatformId::Invalid), Flags(0));
        for (int index : {-1, 11, 12})
        {
            EXPECT_STREQ(PlatformHelper::GetPlatformName(static_cast<PlatformId>(index)), "invalid") << index;
            EXPECT_STREQ(PD::PlatformIdToPalFolder(static_cast<PlatformId>(index)), "");
        }
    }

    TEST(PlatformDefaults, UnknownNamesAreCaseSensitiveErrors)
    {
        VqTest::RecordingTrace trace;
        EXPECT_EQ(PlatformHelper::GetPlatformFlag("PC"), Flags(0));
        EXPECT_EQ(PlatformHelper::GetPlatformIndexFromName("Linux"), PlatformId::Invalid);
        const auto reports = trace.Reports();
        // Two wrong names leave one report: the flag lookup complains, while the index lookup
        // returns Invalid silently.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].m_kind, "error");
        EXPECT_EQ(reports[0].m_window, "PlatformDefault");
        EXPECT_EQ(reports[0].m_message, "Invalid Platform ( PC ).\n");
    }

    TEST(PlatformDefaults, GroupsAreThemselvesOrWhatTheyStandFor)
    {
        EXPECT_EQ(Strings(PlatformHelper::GetPlatforms(Flags(0x40000000))), std::vector<std::string>{"all"});
        // 0xC0000003 has bits 0, 1, 30 and 31 set. The groups stay names of their own here and
        // follow the real platforms.
        EXPECT_EQ(Strings(PlatformHelper::GetPlatforms(Flags(0xC0000003))), (std::vector<std::string>{"pc", "linux", "all", "all_client"}));
        EXPECT_EQ(Strings(PlatformHelper::GetPlatformsInterpreted(Flags(0x40000000))), RealPlatforms);
        const std::vector<std::string> clients(RealPlatforms.begin(), RealPlatforms.end() - 1);
        EXPECT_EQ(Strings(PlatformHelper::GetPlatformsInterpreted(Flags(0x80000000))), clients);
        // Both groups together give the same list as all alone, so a platform that belongs to both
        // is not named twice.
        EXPECT_EQ(Strings(PlatformHelper::GetPlatformsInterpreted(Flags(0xC0000000))), RealPlatforms);
        EXPECT_EQ(Strings(PlatformHelper::GetPlatformsInterpreted(Flags(0x101))), (std::vector<std::string>{"pc", "server"}));

        // all_client becomes bits 0 to 7, 0xFF, and all adds the server's bit 8 for 0x1FF. The
        // group's own bit is gone from the result, while 0x12, linux and mac, passes through
        // unchanged.
        EXPECT_EQ(PlatformHelper::GetPlatformFlagsInterpreted(Flags(0x80000000)), Flags(0xFF));
        EXPECT_EQ(PlatformHelper::GetPlatformFlagsInterpreted(Flags(0x40000000)), Flags(0x1FF));
        EXPECT_EQ(PlatformHelper::GetPlatformFlagsInterpreted(Flags(0x12)), Flags(0x12));

        // Bits 0, 8 and 31: without interpretation the group shows up as the index ALL_CLIENT
        // instead of its eight members.
        EXPECT_EQ(PlatformHelper::GetPlatformIndices(Flags(0x80000101)),
            (PD::PlatformIndices{PlatformId::PC, PlatformId::SERVER, PlatformId::ALL_CLIENT}));
        EXPECT_EQ(PlatformHelper::GetPlatformIndicesInterpreted(Flags(0x80000000)).size(), 8u);
        EXPECT_TRUE(PlatformHelper::GetPlatforms(Flags(0)).empty());
    }

    TEST(PlatformDefaults, CommaSeparatedList)
    {
        EXPECT_EQ(PlatformHelper::GetCommaSeparatedPlatformList(Flags(0x101)), "pc, server");
        EXPECT_EQ(PlatformHelper::GetCommaSeparatedPlatformList(Flags(0)), "");
        EXPECT_EQ(PlatformHelper::GetCommaSeparatedPlatformList(Flags(0xC00001FF)),
            "pc, linux, android, ios, mac, provo, salem, jasper, server, all, all_client");
    }

    TEST(PlatformDefaults, HasPlatformFlagCountsGroups)
    {
        // m_flags is a set of bits but m_index is a platform index. all_client leaves the server
        // out, so 0x80000000 with index 8 is false until bit 8 is added in 0x80000100. The two
        // groups differ when asked for themselves: index 9 is false even with each bit set, while
        // index 10 is true for 0x80000000.
        const struct
        {
            VQ::u32 m_flags;
            int m_index;
            bool m_has;
        } cases[] = {
            {0x80000000, 8, false}, {0x80000000, 7, true}, {0x80000100, 8, true}, {0x40000000, 8, true},
            {0x40000000, 9, false}, {0xFFFFFFFF, 9, false}, {0x40000000, -1, false}, {0x2, 1, true},
            {0x2, 0, false}, {0x0, 0, false}, {0x0, 10, false}, {0x80000000, 10, true},
            // Past the table there is no platform, whatever the set holds.
            {0x0, 12, false}, {0x0, 11, false}, {0x40000000, 12, false}, {0x80000000, 11, false}, {0xFFFFFFFF, 31, false}, {0x0, -2, false},
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(PlatformHelper::HasPlatformFlag(Flags(c.m_flags), static_cast<PlatformId>(c.m_index)), c.m_has)
                << std::hex << c.m_flags << " " << std::dec << c.m_index;
        }
        EXPECT_TRUE(PlatformHelper::IsSpecialPlatform(Flags(0x40000000)));
        EXPECT_TRUE(PlatformHelper::IsSpecialPlatform(Flags(0x80000001)));
        // 0x3FFFFFFF holds each bit below the two group bits. One group bit is enough to be
        // special, even beside a real platform as in 0x80000001.
        EXPECT_FALSE(PlatformHelper::IsSpecialPlatform(Flags(0x3FFFFFFF)));
    }

    TEST(PlatformDefaults, CodeNamesOfPlatforms)
    {
        VqTest::RecordingTrace trace;
        PD::PlatformCodeNames codes;
        PlatformHelper::AppendPlatformCodeNames(codes, PlatformId::SERVER);
        PlatformHelper::AppendPlatformCodeNames(codes, "pc");
        // Codes are appended in call order, and the index and name overloads add to the same
        // container: server gives Linux, then pc gives Windows.
        EXPECT_EQ(codes, (PD::PlatformCodeNames{"Linux", "Windows"}));
        EXPECT_TRUE(trace.Reports().empty());

        PlatformHelper::AppendPlatformCodeNames(codes, PlatformId::ALL);
        PlatformHelper::AppendPlatformCodeNames(codes, "nowhere");
        EXPECT_EQ(codes.size(), 2u);
        // ALL asserts once, with its index 9. The unknown name asserts twice, first with its text
        // and then with the index -1. The list above keeps its two entries in both cases.
        EXPECT_EQ(trace.Messages("assert"),
            (std::vector<std::string>{"Unsupported Platform ID: 9", "Unsupported Platform ID: nowhere", "Unsupported Platform ID: -1"}));
    }

    TEST(PlatformDefaults, OperatingSystemsToDefaultAssetPlatforms)
    {
        const struct
        {
            const char* m_os;
            const char* m_platform;
        } cases[] = {
            {"Windows", "pc"}, {"Linux", "linux"}, {"Mac", "mac"}, {"iOS", "ios"}, {"Android", "android"},
            {"Provo", "provo"}, {"Salem", "salem"}, {"Jasper", "jasper"},
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(PD::OSPlatformToDefaultAssetPlatform(c.m_os), c.m_platform);
        }
        VqTest::RecordingTrace trace;
        // The operating system names are matched by case: "Linux" is a key, but "linux" is the
        // asset platform it leads to, so this lookup returns an empty string and the error quotes
        // the input.
        EXPECT_EQ(PD::OSPlatformToDefaultAssetPlatform("linux"), "");
        EXPECT_EQ(trace.Messages("error"),
            std::vector<std::string>{"Supplied OS platform \"linux\" does not have a corresponding default asset platform"});
    }

    TEST(PlatformId, NamesOfOperatingSystemPlatforms)
    {
        // The position in this array is the numeric value of the PlatformID, so the order matters.
        // 5 is the first value past the names and gives an empty string plus an assert.
        const char* names[] = {"Win64", "Linux", "iOS", "Mac", "Android64"};
        for (VQ::u32 index = 0; index < 5; ++index)
        {
            EXPECT_STREQ(VQ::GetPlatformName(static_cast<VQ::PlatformID>(index)), names[index]);
        }
        VqTest::RecordingTrace trace;
        EXPECT_STREQ(VQ::GetPlatformName(static_cast<VQ::PlatformID>(5)), "");
        EXPECT_EQ(trace.Messages("assert"), std::vector<std::string>{"Platform 5 is unknown."});
    }

    TEST(PlatformId, HasItsTypeIdentity)
    {
        EXPECT_EQ(VQ::VqTypeInfo<VQ::PlatformID>::Uuid(), VQ::Uuid::CreateString("{0635D08E-DDD2-48DE-A7AE-73CC563C57C3}"));
        EXPECT_STREQ(VQ::VqTypeInfo<VQ::PlatformID>::Name(), "PlatformID");
        // Tests a single bit of the traits mask, since other traits may be set beside it.
        EXPECT_NE(VQ::VqTypeInfo<VQ::PlatformID>::GetTypeTraits() & VQ::TypeTraits_IsEnum, 0u);
    }
} // namespace
