#pragma once
// Filling a file IO's alias table from the settings registry: the engine,
// project, executable, cache, user, user-cache and log folders, deprecated
// aliases, one alias per active gem and the aliases configured under
// /ZENO/Filesystem/Aliases. A key that is missing leaves its alias as it was.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Settings/SettingsRegistryVisitorUtils.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::IO
{
    class FileIOBase;
}

namespace VqFramework
{
    //! Collects the (old alias, new alias) pairs of the array's elements that carry both.
    class DeprecatedAliasesKeyVisitor : public VQ::SettingsRegistryVisitorUtils::ArrayVisitor
    {
    public:
        using VisitArgs = VQ::SettingsRegistryInterface::VisitArgs;
        using VisitResponse = VQ::SettingsRegistryInterface::VisitResponse;
        using VQ::SettingsRegistryVisitorUtils::ArrayVisitor::Visit;

        VisitResponse Visit(const VisitArgs& visitArgs) override;

        struct AliasPair
        {
            VQStd::string m_oldAlias;
            VQStd::string m_newAlias;
        };
        VQStd::vector<AliasPair> m_aliases;
    };

    void SetFileIOAliases(VQ::IO::FileIOBase& fileIO, VQ::SettingsRegistryInterface& settingsRegistry);
    //! Sets @usercache@ to the first of Cache, Cache1 ... Cache127 under the user folder where a lock file can be made.
    void CreateUserCache(const VQ::IO::FixedMaxPath& userPath, VQ::IO::FileIOBase& fileIO);
} // namespace VqFramework
