#pragma once
// The products the stand-in asset processor has compiled, and the catalog file
// "assetcatalog.xml" that lists them in the cache root of the peer's asset
// platform. A compiled stage's product is a copy of the stage in the cache
// root under its project-relative path in lower case, the form in which the
// framework's catalog looks paths up. A catalog left by an earlier run is
// read first, so its products stay listed.

#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <filesystem>
#include <optional>
#include <string>

namespace Pavane
{
    class ProductCatalog
    {
    public:
        static constexpr const char* FileName = "assetcatalog.xml";

        //! cacheFolder holds one cache root per asset platform.
        explicit ProductCatalog(std::filesystem::path cacheFolder);

        //! Chooses the cache root of the platform and reads the catalog found
        //! there. A name that is not a plain folder name is refused (false),
        //! since it comes from the peer and would choose where files go.
        bool SetPlatform(const std::string& platform);
        //! Empty until a platform is set.
        const std::filesystem::path& CacheRoot() const { return m_cacheRoot; }

        //! Copies the stage (inside projectRoot) into the cache and lists it;
        //! the notification announcing it, or nothing when it could not be written.
        std::optional<VqFramework::AssetSystem::AssetNotificationMessage> Record(
            const std::filesystem::path& stage, const std::filesystem::path& projectRoot);

        //! Writes the catalog file; false when there is no cache root or the write failed.
        bool Save();

    private:
        std::filesystem::path m_cacheFolder;
        std::filesystem::path m_cacheRoot;
        std::string m_platform;
        VqFramework::AssetRegistry m_registry;
    };
} // namespace Pavane
