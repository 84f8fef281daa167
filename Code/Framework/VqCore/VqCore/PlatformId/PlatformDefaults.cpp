/*
 * Translates between platform indices, names, flag sets, folders and code names, with one constant
 * table as the source for most of it. A platform's index is both its row in the table and its bit
 * in a flag set, so row order and bit masks have to agree. Groups such as "all" have flags of
 * their own; the functions ending in Interpreted expand them into single platforms first, while
 * the plain ones report the group itself.
 */
#include <VqCore/PlatformId/PlatformDefaults.h>

#include <VqCore/Debug/Report.h>

namespace VQ::PlatformDefaults
{
    namespace
    {
        // One row of the table; m_name is the exact text that name lookups compare with.
        struct PlatformRecord
        {
            const char* m_name;
            const char* m_palFolder; //!< null for the groups
            VQStd::string_view m_codeNames[2]; //!< empty entries end the list
        };

        // By index; the groups come last and have neither folder nor code names.
        constexpr PlatformRecord Platforms[NumPlatforms] = {
            {"pc", "PC", {"Windows"}},
            {"linux", "Linux", {"Linux"}},
            {"android", "Android", {"Android"}},
            {"ios", "iOS", {"iOS"}},
            {"mac", "Mac", {"Mac"}},
            {"provo", "Provo", {"Provo"}},
            {"salem", "Salem", {"Salem"}},
            {"jasper", "Jasper", {"Jasper"}},
            {"server", "Server", {"Linux"}},
            {"all", nullptr, {}},
            {"all_client", nullptr, {}},
        };

        // One bit per real platform by row: 0x1FF covers rows 0 to 8, and 0xFF leaves out row 8,
        // the server. Adding or moving a platform row means changing both masks.
        constexpr u32 AllPlatformsMask = 0x1FF;
        constexpr u32 AllClientPlatformsMask = 0xFF;

        constexpr u32 Bits(PlatformFlags flags)
        {
            return static_cast<u32>(flags);
        }

        // Accepts the groups too, unlike IsRealPlatform, so it suits names but not folders or code
        // names.
        bool IsNamedIndex(PlatformId index)
        {
            return index >= 0 && static_cast<std::size_t>(index) < NumPlatforms;
        }

        bool IsRealPlatform(PlatformId index)
        {
            return index >= PlatformId::PC && index <= PlatformId::SERVER;
        }
    } // namespace

    const char* PlatformIdToPalFolder(PlatformId platform)
    {
        // Groups and out-of-range ids give an empty string, so the null folder of a group row is
        // not returned.
        return IsRealPlatform(platform) ? Platforms[platform].m_palFolder : "";
    }

    VQStd::string_view OSPlatformToDefaultAssetPlatform(VQStd::string_view operatingSystem)
    {
        static constexpr struct
        {
            VQStd::string_view m_os;
            VQStd::string_view m_assetPlatform;
        } Defaults[] = {
            {"Windows", "pc"},
            {"Linux", "linux"},
            {"Mac", "mac"},
            {"iOS", "ios"},
            {"Android", "android"},
            {"Provo", "provo"},
            {"Salem", "salem"},
            {"Jasper", "jasper"},
        };
        // Matching is exact and case-sensitive. Linux maps to "linux", not to "server", though
        // both rows carry the Linux code name.
        for (const auto& entry : Defaults)
        {
            if (entry.m_os == operatingSystem)
            {
                return entry.m_assetPlatform;
            }
        }
        VQ_Error("PlatformDefault", false, "Supplied OS platform \"%.*s\" does not have a corresponding default asset platform",
            static_cast<int>(operatingSystem.size()), operatingSystem.data());
        return VQStd::string_view();
    }

    PlatformFlags PlatformHelper::GetPlatformFlagFromPlatformIndex(PlatformId platformIndex)
    {
        // The unsigned cast turns a negative index into a very large one, so the range check below
        // also catches it and gives no flag.
        const u32 index = static_cast<u32>(platformIndex);
        if (index == PlatformId::ALL)
        {
            return PlatformFlags::Platform_ALL;
        }
        if (index == PlatformId::ALL_CLIENT)
        {
            return PlatformFlags::Platform_ALL_CLIENT;
        }
        if (index > PlatformId::NumPlatformIds)
        {
            return PlatformFlags::Platform_NONE;
        }
        // Row 8, the server, becomes 1 << 8 = 0x100.
        return static_cast<PlatformFlags>(1u << index);
    }

    PlatformFlags PlatformHelper::GetPlatformFlag(VQStd::string_view platform)
    {
        const PlatformId index = GetPlatformIndexFromName(platform);
        // Unknown names are reported here; GetPlatformIndexFromName itself stays silent and
        // returns Invalid.
        if (index == PlatformId::Invalid)
        {
            VQ_Error("PlatformDefault", false, "Invalid Platform ( %.*s ).\n", static_cast<int>(platform.size()), platform.data());
            return PlatformFlags::Platform_NONE;
        }
        return GetPlatformFlagFromPlatformIndex(index);
    }

    PlatformId PlatformHelper::GetPlatformIndexFromName(VQStd::string_view platform)
    {
        // Case-sensitive search in table order. Group names are found as well, so "all" gives the
        // group's index, while "PC" finds nothing because the row is named "pc".
        for (std::size_t index = 0; index < NumPlatforms; ++index)
        {
            if (platform == Platforms[index].m_name)
            {
                return static_cast<PlatformId>(index);
            }
        }
        return PlatformId::Invalid;
    }

    PlatformId PlatformHelper::GetPlatformIdFromName(VQStd::string_view platform)
    {
        return GetPlatformIndexFromName(platform);
    }

    const char* PlatformHelper::GetPlatformName(PlatformId platform)
    {
        return IsNamedIndex(platform) ? Platforms[platform].m_name : "invalid";
    }

    PlatformIndices PlatformHelper::GetPlatformIndices(PlatformFlags platformFlags)
    {
        PlatformIndices indices;
        for (std::size_t index = 0; index < NumPlatforms; ++index)
        {
            const PlatformId platform = static_cast<PlatformId>(index);
            // Compares with each row's own flag, groups included, so a group flag yields the
            // group's index and not its members.
            if ((platformFlags & GetPlatformFlagFromPlatformIndex(platform)) != PlatformFlags::Platform_NONE)
            {
                indices.push_back(platform);
            }
        }
        return indices;
    }

    PlatformNames PlatformHelper::GetPlatforms(PlatformFlags platformFlags)
    {
        PlatformNames names;
        for (PlatformId index : GetPlatformIndices(platformFlags))
        {
            // Every index from GetPlatformIndices is a valid table row, so no range check is
            // needed.
            names.push_back(Platforms[index].m_name);
        }
        return names;
    }

    PlatformFlags PlatformHelper::GetPlatformFlagsInterpreted(PlatformFlags platformFlags)
    {
        const u32 groups = Bits(PlatformFlags::Platform_ALL) | Bits(PlatformFlags::Platform_ALL_CLIENT);
        const u32 bits = Bits(platformFlags);
        // ALL is tested first and so wins when both groups are set. The group bits are replaced by
        // the member bits, and platforms named beside the group are kept: ALL_CLIENT with the
        // server gives 0x100 | 0xFF = 0x1FF.
        if (bits & Bits(PlatformFlags::Platform_ALL))
        {
            return static_cast<PlatformFlags>((bits & ~groups) | AllPlatformsMask);
        }
        if (bits & Bits(PlatformFlags::Platform_ALL_CLIENT))
        {
            return static_cast<PlatformFlags>((bits & ~groups) | AllClientPlatformsMask);
        }
        return platformFlags;
    }

    PlatformNames PlatformHelper::GetPlatformsInterpreted(PlatformFlags platformFlags)
    {
        // Once groups are expanded, each remaining platform bit can be tested directly by its row
        // number: 0x3 gives "pc" and "linux".
        const u32 interpreted = Bits(GetPlatformFlagsInterpreted(platformFlags));
        PlatformNames names;
        for (std::size_t index = 0; index < NumPlatforms; ++index)
        {
            if (interpreted & (1u << index))
            {
                names.push_back(Platforms[index].m_name);
            }
        }
        return names;
    }

    PlatformIndices PlatformHelper::GetPlatformIndicesInterpreted(PlatformFlags platformFlags)
    {
        return GetPlatformIndices(GetPlatformFlagsInterpreted(platformFlags));
    }

    void PlatformHelper::AppendPlatformCodeNames(PlatformCodeNames& platformCodes, PlatformId platformIndex)
    {
        // Groups have no code names, so they are refused along with invalid ids, and the list
        // stays unchanged.
        if (!IsRealPlatform(platformIndex))
        {
            VQ_Assert(false, "Unsupported Platform ID: %i", static_cast<int>(platformIndex));
            return;
        }
        for (VQStd::string_view codeName : Platforms[platformIndex].m_codeNames)
        {
            // Names beyond MaxPlatformCodeNames are dropped silently. Repeats are not filtered
            // here: appending "linux" and then "server" offers "Linux" twice.
            if (!codeName.empty() && platformCodes.size() < MaxPlatformCodeNames)
            {
                platformCodes.push_back(codeName);
            }
        }
    }

    void PlatformHelper::AppendPlatformCodeNames(PlatformCodeNames& platformCodes, VQStd::string_view platformName)
    {
        const PlatformId platformIndex = GetPlatformIndexFromName(platformName);
        VQ_Assert(platformIndex != PlatformId::Invalid, "Unsupported Platform ID: %.*s", static_cast<int>(platformName.size()),
            platformName.data());
        // An unknown name goes on as Invalid, which the overload refuses, so nothing is appended.
        AppendPlatformCodeNames(platformCodes, platformIndex);
    }

    CommaSeparatedPlatformList PlatformHelper::GetCommaSeparatedPlatformList(PlatformFlags platformFlags)
    {
        CommaSeparatedPlatformList list;
        // Groups are not expanded, so a set holding only ALL lists as "all". An empty set gives an
        // empty list.
        for (VQStd::string_view name : GetPlatforms(platformFlags))
        {
            if (!list.empty())
            {
                list += ", ";
            }
            list += name;
        }
        return list;
    }

    bool PlatformHelper::IsSpecialPlatform(PlatformFlags platformFlags)
    {
        // A numeric comparison, so platform bits set beside a group do not hide it. It relies on
        // the group flags having higher values than any mix of platform flags.
        return Bits(platformFlags) >= Bits(PlatformFlags::Platform_ALL);
    }

    bool PlatformHelper::HasPlatformFlag(PlatformFlags flags, PlatformId checkPlatform)
    {
        // An index past the table names no platform, so no set holds it: its flag is 0, which every set would
        // otherwise seem to contain, the empty one included.
        if (checkPlatform == PlatformId::Invalid || checkPlatform == PlatformId::ALL || checkPlatform < 0 ||
            checkPlatform > PlatformId::ALL_CLIENT)
        {
            return false;
        }
        const u32 allClientAndServer = Bits(PlatformFlags::Platform_ALL_CLIENT) | Bits(PlatformFlags::Platform_SERVER);
        u32 bits = Bits(flags);
        // All clients plus the server amount to everything, so the pair is promoted to ALL.
        // Otherwise the ALL_CLIENT branch below would deny the server although its own flag is
        // set.
        if ((bits & allClientAndServer) == allClientAndServer)
        {
            bits = Bits(PlatformFlags::Platform_ALL);
        }
        if (bits & Bits(PlatformFlags::Platform_ALL))
        {
            return true;
        }
        if (bits & Bits(PlatformFlags::Platform_ALL_CLIENT))
        {
            // ALL_CLIENT itself is a permitted question and is answered true here; asking for ALL
            // was refused above.
            return checkPlatform != PlatformId::SERVER;
        }
        const u32 checkFlag = Bits(GetPlatformFlagFromPlatformIndex(checkPlatform));
        // With no group in the set, only the platform's own bit counts: 0x3 holds index 1, whose
        // flag is 0x2, but not index 2, whose flag is 0x4.
        return (bits & checkFlag) == checkFlag;
    }
} // namespace VQ::PlatformDefaults
