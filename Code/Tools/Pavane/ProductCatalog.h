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
#include <vector>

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
        //! The folder of every platform's cache root.
        const std::filesystem::path& CacheFolder() const { return m_cacheFolder; }

        //! Copies the stage (inside projectRoot) into the cache and lists it;
        //! the notification announcing it, or nothing when it could not be written.
        std::optional<VqFramework::AssetSystem::AssetNotificationMessage> Record(
            const std::filesystem::path& stage, const std::filesystem::path& projectRoot);

        //! Writes the catalog file; false when there is no cache root or the write failed.
        bool Save();

        //! The platform whose cache root is chosen; empty before.
        const std::string& Platform() const { return m_platform; }
        //! The product path of a source: its project-relative path in lower case.
        static std::string ProductPathOf(const std::filesystem::path& source, const std::filesystem::path& projectRoot);
        //! A source's uuid, which the guid of its product's id is: both come from the product path.
        static VQ::Uuid SourceUuidOf(const std::filesystem::path& source, const std::filesystem::path& projectRoot);

        //! The record of a listed product, by id or by relative path; nothing when it is not listed.
        std::optional<VQ::Data::AssetInfo> Find(const VQ::Data::AssetId& id) const;
        std::optional<VQ::Data::AssetInfo> Find(const std::string& productPath) const;
        //! The first listed product made from the source whose uuid is given.
        std::optional<VQ::Data::AssetInfo> FindBySourceUuid(const VQ::Uuid& sourceUuid) const;

        //! The dependencies a query asks for, walked the way the framework's catalog walks them.
        VqFramework::AssetSystem::AssetDependencyInfoResponse Dependencies(
            const VQ::Data::AssetId& id, VqFramework::AssetSystem::AssetDependencyInfoRequest::DependencyType type) const;
        //! How many dependencies of the product name no listed product.
        VQ::u32 CountUnresolved(const VQ::Data::AssetId& id) const;

        //! The paths of the products made from a source file, or from every
        //! source under a folder when folder is set, given by its product path.
        std::vector<std::string> ProductsOf(const std::string& productPath, bool folder) const;
        //! Drops those products from the list and their files from the cache;
        //! the notifications announcing their removal.
        std::vector<VqFramework::AssetSystem::AssetNotificationMessage> Remove(const std::string& productPath, bool folder);

    private:
        std::filesystem::path m_cacheFolder;
        std::filesystem::path m_cacheRoot;
        std::string m_platform;
        VqFramework::AssetRegistry m_registry;
    };
} // namespace Pavane
