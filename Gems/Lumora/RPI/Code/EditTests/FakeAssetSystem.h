#pragma once
// The tools asset system as the source-side tests need it: it knows the
// sources a test enters, by full path and by path relative to their watch
// folder, gives each a guid, answers by guid too, and records the paths it
// was asked about.

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>

#include <map>
#include <string>
#include <vector>

namespace RpiEditTest
{
    using VqToolsFramework::AssetSystem::AssetSystemRequestBus;

    //! Knows the sources the test enters, under the paths the asset system would answer for.
    class FakeAssetSystem : public AssetSystemRequestBus::Handler
    {
    public:
        struct Source
        {
            VQ::Uuid m_guid;
            std::string m_watchFolder; //!< absolute
            std::string m_relativePath; //!< to the watch folder
        };

        FakeAssetSystem() { BusConnect(); }
        ~FakeAssetSystem() override { BusDisconnect(); }

        //! Known by its full path and by its path relative to its watch folder.
        VQ::Uuid Add(const std::string& watchFolder, const std::string& relativePath)
        {
            const Source source{ VQ::Uuid::CreateRandom(), watchFolder, relativePath };
            m_sources[watchFolder + "/" + relativePath] = source;
            m_sources[relativePath] = source;
            return source.m_guid;
        }

        bool GetSourceInfoBySourcePath(const char* sourcePath, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder) override
        {
            m_asked.emplace_back(sourcePath);
            const auto found = m_sources.find(sourcePath);
            if (found == m_sources.end())
            {
                return false;
            }
            assetInfo.m_assetId = VQ::Data::AssetId(found->second.m_guid, 0);
            assetInfo.m_relativePath = found->second.m_relativePath.c_str();
            watchFolder = found->second.m_watchFolder.c_str();
            return true;
        }
        bool GenerateRelativeSourcePath(const VQStd::string& sourcePath, VQStd::string& relativePath, VQStd::string& rootFolder) override
        {
            const auto found = m_sources.find(sourcePath.c_str());
            if (found == m_sources.end())
            {
                return false;
            }
            relativePath = found->second.m_relativePath.c_str();
            rootFolder = found->second.m_watchFolder.c_str();
            return true;
        }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid& guid, VQ::Data::AssetInfo& assetInfo, VQStd::string& watchFolder) override
        {
            for (const auto& [path, source] : m_sources)
            {
                if (source.m_guid == guid)
                {
                    assetInfo.m_assetId = VQ::Data::AssetId(guid, 0);
                    assetInfo.m_relativePath = source.m_relativePath.c_str();
                    watchFolder = source.m_watchFolder.c_str();
                    return true;
                }
            }
            return false;
        }

        std::map<std::string, Source> m_sources;
        std::vector<std::string> m_asked;
    };

} // namespace RpiEditTest
