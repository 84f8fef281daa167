/*
 * Copies stages into the cache root of one asset platform as products and keeps a registry of
 * them, which is stored as the catalog file there. SetPlatform has to succeed first: it picks the
 * root and loads the catalog found in it, and until then Record, Save and Remove do nothing.
 * Record and Remove change product files and the registry in memory, so the catalog on disk
 * follows only with the next Save. Product paths and asset ids both derive from the source's
 * lowercased project-relative path, which is how lookups, dependency queries and removals meet the
 * same entry in a later run.
 */
#include <ProductCatalog.h>

#include <ServedFolders.h>

#include <VqFramework/Asset/AssetCatalog.h>
#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/ContainedWrite.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pavane
{
    using VqFramework::AssetSystem::AssetDependencyInfoRequest;
    using VqFramework::AssetSystem::AssetDependencyInfoResponse;
    using VqFramework::AssetSystem::AssetNotificationMessage;

    namespace
    {
        // The name becomes a single path component below the cache folder. The character set
        // leaves out separators, and "." and ".." are refused by name because the set would let
        // them through.
        bool IsPlainFolderName(const std::string& name)
        {
            return !name.empty() && name.size() <= 32 && name != "." && name != ".." &&
                std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; });
        }

        // Works byte by byte. The unsigned char parameter matters, since std::tolower is undefined
        // for negative values other than EOF.
        std::string Lower(std::string text)
        {
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return text;
        }

        //! Whether the product lies at the path or, for a folder, below it.
        bool IsProductOf(const std::string& product, const std::string& productPath, bool folder)
        {
            if (!folder)
            {
                return product == productPath;
            }
            // An empty folder path covers the whole catalog. Otherwise the slash must follow the
            // folder's name directly: "levels" covers "levels/a" but not "levels2/a". The size
            // comparison comes first and keeps the index in range.
            return productPath.empty() || (product.size() > productPath.size() && product.compare(0, productPath.size(), productPath) == 0 &&
                product[productPath.size()] == '/');
        }

        //! Reads the catalog file, or nothing when there is none; false when what stands there is no regular
        //! file. The name is opened without waiting and what was opened is checked: a FIFO would hold the
        //! reader until a writer came, and a device such as /dev/zero would be read until memory ran out.
        bool ReadCatalogFile(const std::filesystem::path& path, std::vector<char>& bytes)
        {
            bytes.clear();
            const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (descriptor < 0)
            {
                // Tells a missing file, which is fine and leaves bytes empty, from something that
                // is there but is not a regular file, such as a socket, which open refuses.
                struct stat status;
                return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
            }
            struct stat status;
            // Checks the open descriptor and not the path, so the answer holds for the very file
            // that is read even if the name is replaced in between.
            if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            {
                ::close(descriptor);
                return false;
            }
            char buffer[64 * 1024];
            for (;;)
            {
                const ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
                if (got < 0 && errno == EINTR)
                {
                    continue;
                }
                if (got <= 0)
                {
                    break;
                }
                bytes.insert(bytes.end(), buffer, buffer + got);
            }
            ::close(descriptor);
            return true;
        }
    } // namespace

    ProductCatalog::ProductCatalog(std::filesystem::path cacheFolder)
        : m_cacheFolder(std::move(cacheFolder))
    {
    }

    // A false return leaves the former platform, root and registry in force, as they change only
    // after the folder is known to exist. A catalog that cannot be loaded is no failure: the
    // platform is set and starts with an empty registry.
    bool ProductCatalog::SetPlatform(const std::string& platform)
    {
        if (!IsPlainFolderName(platform))
        {
            return false;
        }
        // Loading again would lose what was recorded since the last Save.
        if (platform == m_platform)
        {
            return true;
        }
        std::error_code error;
        const std::filesystem::path cacheRoot = m_cacheFolder / platform;
        // Has to come before create_directories, which is content with a link to an existing
        // folder. symlink_status looks at the link itself and reports a folder that does not exist
        // yet as not found, so a first run passes. The error it may set for that is overwritten by
        // create_directories.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(cacheRoot, error)))
        {
            // Every product and the catalog are written below it: a planted link would take them out of the cache.
            std::fprintf(stderr, "Pavane: the cache root %s is a link and is not used\n", cacheRoot.c_str());
            return false;
        }
        std::filesystem::create_directories(cacheRoot, error);
        if (error)
        {
            std::fprintf(stderr, "Pavane: cannot create the cache root %s: %s\n", cacheRoot.c_str(), error.message().c_str());
            return false;
        }
        m_platform = platform;
        m_cacheRoot = cacheRoot;
        // The products of the former platform lie under another root and must not be listed in
        // this one's catalog.
        m_registry.Clear();

        const std::filesystem::path catalogFile = m_cacheRoot / FileName;
        std::vector<char> bytes;
        if (!ReadCatalogFile(catalogFile, bytes))
        {
            // Save replaces whatever stands at the name, so the catalog is written anew as one that does not load.
            std::fprintf(stderr, "Pavane: the catalog %s is not a regular file; it is written anew\n", catalogFile.c_str());
        }
        else if (!bytes.empty())
        {
            VQ::IO::MemoryStream stream(bytes.data(), bytes.size());
            if (!VQ::Utils::LoadObjectFromStreamInPlace(stream, VqFramework::AssetSystem::GetMessageSerializeContext(),
                    VQ::VqTypeInfo<VqFramework::AssetRegistry>::Uuid(), &m_registry))
            {
                std::fprintf(stderr, "Pavane: the catalog in %s does not load; it is written anew\n", m_cacheRoot.c_str());
                // The load writes straight into m_registry, so a failed one may have left part of
                // its entries there.
                m_registry.Clear();
            }
        }
        return true;
    }

    // Registers the product only after the copy and its size are known, so a failure adds no
    // entry. The message is returned and not sent, which lets the caller save the catalog before
    // announcing the product.
    std::optional<AssetNotificationMessage> ProductCatalog::Record(const std::filesystem::path& stage, const std::filesystem::path& projectRoot)
    {
        if (m_cacheRoot.empty())
        {
            return std::nullopt;
        }
        const std::string relativePath = ProductPathOf(stage, projectRoot);
        const std::filesystem::path product = m_cacheRoot / relativePath;
        // The path comes from the peer's stage: the copy stays in the cache and never writes through a link there.
        VQStd::string failure;
        if (!VQ::IO::CopyContainedFile(m_cacheRoot.c_str(), relativePath, stage.c_str(), failure))
        {
            std::fprintf(stderr, "Pavane: cannot write the product %s: %s\n", product.c_str(), failure.c_str());
            return std::nullopt;
        }
        std::error_code error;
        // Measured on the copy in the cache, the file the entry describes, and not on the stage.
        const std::uintmax_t size = std::filesystem::file_size(product, error);
        if (error)
        {
            std::fprintf(stderr, "Pavane: cannot write the product %s: %s\n", product.c_str(), error.message().c_str());
            return std::nullopt;
        }

        VQ::Data::AssetInfo info;
        // The sub id is 0 because a source has one product. Recording the same source again yields
        // the same id.
        info.m_assetId = VQ::Data::AssetId(SourceUuidOf(stage, projectRoot), 0);
        info.m_sizeBytes = size;
        info.m_relativePath = VQStd::string(relativePath.c_str());
        m_registry.RegisterAsset(info.m_assetId, info);

        AssetNotificationMessage message(info.m_relativePath, AssetNotificationMessage::NotificationType::AssetChanged, info.m_assetType,
            VQStd::string(m_platform.c_str()));
        message.m_sizeBytes = info.m_sizeBytes;
        message.m_assetId = info.m_assetId;
        return message;
    }

    // The registry is serialized into memory first, so a failure there leaves the catalog file on
    // disk as it was.
    bool ProductCatalog::Save()
    {
        if (m_cacheRoot.empty())
        {
            return false;
        }
        // A link planted at the catalog's name is replaced, never written through.
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        VQ::SerializeContext* context = VqFramework::AssetSystem::GetMessageSerializeContext();
        // Stands for the first two conditions below, which give no text of their own.
        // WriteContainedFile gets it to report its own reason.
        VQStd::string failure = "the catalog could not be serialized";
        if (context == nullptr ||
            !VQ::Utils::SaveObjectToStream(stream, VQ::DataStream::StreamBinary, &m_registry, VQ::VqTypeInfo<VqFramework::AssetRegistry>::Uuid(), context) ||
            !VQ::IO::WriteContainedFile(m_cacheRoot.c_str(), FileName, bytes.data(), bytes.size(), failure))
        {
            std::fprintf(stderr, "Pavane: cannot write the catalog in %s: %s\n", m_cacheRoot.c_str(), failure.c_str());
            return false;
        }
        return true;
    }

    // Works on the path text alone, without touching the disk: with the project root /p,
    // /p/Levels/A.usd becomes levels/a.usd. Both paths have to be absolute or both relative, as
    // lexically_relative otherwise gives an empty path.
    std::string ProductCatalog::ProductPathOf(const std::filesystem::path& source, const std::filesystem::path& projectRoot)
    {
        return Lower(source.lexically_relative(projectRoot).generic_string());
    }

    // The uuid is computed from the product path, so it needs no stored table, and moving or
    // renaming a source changes it.
    VQ::Uuid ProductCatalog::SourceUuidOf(const std::filesystem::path& source, const std::filesystem::path& projectRoot)
    {
        return VQ::Uuid::CreateName(ProductPathOf(source, projectRoot));
    }

    std::optional<VQ::Data::AssetInfo> ProductCatalog::Find(const VQ::Data::AssetId& id) const
    {
        const auto found = m_registry.m_assetIdToInfo.find(id);
        if (found == m_registry.m_assetIdToInfo.end())
        {
            return std::nullopt;
        }
        return found->second;
    }

    std::optional<VQ::Data::AssetInfo> ProductCatalog::Find(const std::string& productPath) const
    {
        // The id found for the path goes through the lookup above, so one the registry does not
        // list gives nothing.
        return productPath.empty() ? std::nullopt : Find(m_registry.GetAssetIdByPath(productPath.c_str()));
    }

    // The registry is keyed by the whole asset id, of which the uuid is just one part, hence the
    // walk through its entries.
    std::optional<VQ::Data::AssetInfo> ProductCatalog::FindBySourceUuid(const VQ::Uuid& sourceUuid) const
    {
        for (const auto& [id, info] : m_registry.m_assetIdToInfo)
        {
            if (id.m_guid == sourceUuid)
            {
                return info;
            }
        }
        return std::nullopt;
    }

    AssetDependencyInfoResponse ProductCatalog::Dependencies(const VQ::Data::AssetId& id, AssetDependencyInfoRequest::DependencyType type) const
    {
        AssetDependencyInfoResponse response;
        // Checked before the type, so that an empty list further down means "no dependencies" and
        // not "unknown asset".
        if (m_registry.m_assetIdToInfo.count(id) == 0)
        {
            response.m_errorString = "The asset is not in the catalog";
            return response;
        }
        using Outcome = VqFramework::AssetCatalog::DependencyOutcome;
        if (type == AssetDependencyInfoRequest::DependencyType::DirectDependencies)
        {
            // A product listed without dependencies has none, which is no failure.
            response.m_found = true;
            response.m_dependencies = m_registry.GetAssetDependencies(id);
            return response;
        }
        // A catalog of our own list, without the process-wide connections, walks the dependencies.
        VqFramework::AssetCatalog catalog(false);
        // The catalog gets a copy of the registry, so the walk cannot change m_registry. The copy
        // is made anew on every call that gets here.
        catalog.AddDeltaCatalog(VQStd::make_shared<VqFramework::AssetRegistry>(m_registry));
        // A type that neither branch below handles keeps this failure and is answered with its
        // text.
        Outcome outcome = Outcome::Failure("Unknown dependency type");
        if (type == AssetDependencyInfoRequest::DependencyType::AllDependencies)
        {
            outcome = catalog.GetAllProductDependencies(id);
        }
        else if (type == AssetDependencyInfoRequest::DependencyType::LoadBehaviorDependencies)
        {
            outcome = catalog.GetLoadBehaviorProductDependencies(id, response.m_noloadSet, response.m_preloadAssetList);
        }
        if (!outcome.IsSuccess())
        {
            response.m_errorString = outcome.GetError();
            return response;
        }
        response.m_found = true;
        response.m_dependencies = outcome.GetValue();
        return response;
    }

    // Looks at the product's own dependency list and does not follow it further. With three
    // dependencies of which one is in the catalog, the result is 2.
    VQ::u32 ProductCatalog::CountUnresolved(const VQ::Data::AssetId& id) const
    {
        VQ::u32 unresolved = 0;
        for (const VQ::Data::ProductDependency& dependency : m_registry.GetAssetDependencies(id))
        {
            unresolved += m_registry.m_assetIdToInfo.count(dependency.m_assetId) == 0 ? 1u : 0u;
        }
        return unresolved;
    }

    // The path has to be lower case with forward slashes, as ProductPathOf gives it, because only
    // the catalog's side is lowered here. The result is sorted, so it does not depend on the
    // registry's order.
    std::vector<std::string> ProductCatalog::ProductsOf(const std::string& productPath, bool folder) const
    {
        std::vector<std::string> products;
        for (const auto& [id, info] : m_registry.m_assetIdToInfo)
        {
            const std::string product = Lower(std::string(info.m_relativePath.c_str(), info.m_relativePath.size()));
            if (IsProductOf(product, productPath, folder))
            {
                products.push_back(product);
            }
        }
        std::sort(products.begin(), products.end());
        return products;
    }

    // Deletes the product files, drops their entries and returns one notice for each entry
    // dropped. Sending the notices and saving the catalog are left to the caller. Nothing matching
    // gives an empty list.
    std::vector<AssetNotificationMessage> ProductCatalog::Remove(const std::string& productPath, bool folder)
    {
        std::vector<AssetNotificationMessage> removed;
        if (m_cacheRoot.empty())
        {
            return removed;
        }
        std::error_code error;
        // If the root cannot be resolved, error stays set through the loop and no file is removed,
        // while the entries are still dropped.
        const std::filesystem::path cacheRoot = std::filesystem::canonical(m_cacheRoot, error);
        std::vector<VQ::Data::AssetId> ids;
        for (const auto& [id, info] : m_registry.m_assetIdToInfo)
        {
            const std::string product = Lower(std::string(info.m_relativePath.c_str(), info.m_relativePath.size()));
            if (!IsProductOf(product, productPath, folder))
            {
                continue;
            }
            ids.push_back(id);
            // A catalog left by an earlier run is a file like any other: a path in it may only remove files in the cache root.
            const std::filesystem::path file = error ? std::filesystem::path() : ResolveWithin(cacheRoot, cacheRoot / product, false);
            // Kept apart from error, which every turn of the loop reads again: one failed removal
            // must not stop the files after it from being resolved.
            std::error_code removeError;
            // remove also returns false, without an error, when the file is already gone. That is
            // not worth a message, so removeError is tested as well.
            if (!file.empty() && !std::filesystem::remove(file, removeError) && removeError)
            {
                std::fprintf(stderr, "Pavane: cannot remove the product %s: %s\n", file.c_str(), removeError.message().c_str());
            }
            AssetNotificationMessage message(info.m_relativePath, AssetNotificationMessage::NotificationType::AssetRemoved, info.m_assetType,
                VQStd::string(m_platform.c_str()));
            message.m_assetId = id;
            removed.push_back(message);
        }
        // Done after the walk, because unregistering changes the map the loop above iterates over.
        for (const VQ::Data::AssetId& id : ids)
        {
            m_registry.UnregisterAsset(id);
        }
        return removed;
    }
} // namespace Pavane
