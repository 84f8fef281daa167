#include <ProductCatalog.h>

#include <VqFramework/Asset/AssetCatalog.h>
#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace Pavane
{
    using VqFramework::AssetSystem::AssetNotificationMessage;

    namespace
    {
        bool IsPlainFolderName(const std::string& name)
        {
            return !name.empty() && name.size() <= 32 && name != "." && name != ".." &&
                std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; });
        }

        std::string Lower(std::string text)
        {
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return text;
        }
    } // namespace

    ProductCatalog::ProductCatalog(std::filesystem::path cacheFolder)
        : m_cacheFolder(std::move(cacheFolder))
    {
    }

    bool ProductCatalog::SetPlatform(const std::string& platform)
    {
        if (!IsPlainFolderName(platform))
        {
            return false;
        }
        if (platform == m_platform)
        {
            return true;
        }
        std::error_code error;
        const std::filesystem::path cacheRoot = m_cacheFolder / platform;
        std::filesystem::create_directories(cacheRoot, error);
        if (error)
        {
            std::fprintf(stderr, "Pavane: cannot create the cache root %s: %s\n", cacheRoot.c_str(), error.message().c_str());
            return false;
        }
        m_platform = platform;
        m_cacheRoot = cacheRoot;
        m_registry.Clear();

        std::ifstream file(m_cacheRoot / FileName, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!bytes.empty())
        {
            VQ::IO::MemoryStream stream(bytes.data(), bytes.size());
            if (!VQ::Utils::LoadObjectFromStreamInPlace(stream, VqFramework::AssetSystem::GetMessageSerializeContext(),
                    VQ::VqTypeInfo<VqFramework::AssetRegistry>::Uuid(), &m_registry))
            {
                std::fprintf(stderr, "Pavane: the catalog in %s does not load; it is written anew\n", m_cacheRoot.c_str());
                m_registry.Clear();
            }
        }
        return true;
    }

    std::optional<AssetNotificationMessage> ProductCatalog::Record(const std::filesystem::path& stage, const std::filesystem::path& projectRoot)
    {
        if (m_cacheRoot.empty())
        {
            return std::nullopt;
        }
        const std::string relativePath = Lower(stage.lexically_relative(projectRoot).generic_string());
        const std::filesystem::path product = m_cacheRoot / relativePath;
        std::error_code error;
        std::filesystem::create_directories(product.parent_path(), error);
        if (!error)
        {
            std::filesystem::copy_file(stage, product, std::filesystem::copy_options::overwrite_existing, error);
        }
        const std::uintmax_t size = error ? 0 : std::filesystem::file_size(product, error);
        if (error)
        {
            std::fprintf(stderr, "Pavane: cannot write the product %s: %s\n", product.c_str(), error.message().c_str());
            return std::nullopt;
        }

        VQ::Data::AssetInfo info;
        info.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateName(relativePath), 0);
        info.m_sizeBytes = size;
        info.m_relativePath = VQStd::string(relativePath.c_str());
        m_registry.RegisterAsset(info.m_assetId, info);

        AssetNotificationMessage message(info.m_relativePath, AssetNotificationMessage::NotificationType::AssetChanged, info.m_assetType,
            VQStd::string(m_platform.c_str()));
        message.m_sizeBytes = info.m_sizeBytes;
        message.m_assetId = info.m_assetId;
        return message;
    }

    bool ProductCatalog::Save()
    {
        if (m_cacheRoot.empty())
        {
            return false;
        }
        return VqFramework::AssetCatalog::SaveCatalog((m_cacheRoot / FileName).c_str(), &m_registry);
    }
} // namespace Pavane
