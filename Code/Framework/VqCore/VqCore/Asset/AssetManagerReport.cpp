// The loaded-asset report: every asset the manager knows with its size and
// reference count, and totals per type, written as JSON to a time-stamped file
// in the project's user log folder.

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Utils/EnginePaths.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VQ::Data
{
    void AssetManager::DumpLoadedAssetsInfo()
    {
        // Without a project the folder would be "/log", at the root of the file system.
        const VQStd::string userPath(Utils::GetProjectUserPath().c_str());
        if (userPath.empty())
        {
            VQ_Error("AssetManager", false, "The loaded-asset report is not written: there is no project user folder.");
            return;
        }

        struct TypeTotals
        {
            u64 m_totalSize = 0;
            u64 m_count = 0;
        };

        rapidjson::Document document;
        document.SetObject();
        auto& allocator = document.GetAllocator();
        rapidjson::Value perType(rapidjson::kArrayType);
        rapidjson::Value assets(rapidjson::kArrayType);

        std::lock_guard<std::recursive_mutex> lock(m_assetMutex);
        // The catalogs are asked about a copy of the table: one that creates or releases assets meanwhile (the lock
        // lets its own thread in) would change the table under the walk. The report lists the assets it began with
        // that still exist once every catalog has answered.
        std::vector<std::pair<AssetId, AssetType>> listed;
        listed.reserve(m_assets.size());
        for (const auto& [assetId, data] : m_assets)
        {
            listed.emplace_back(assetId, data->RTTI_GetType());
        }
        std::vector<AssetStreamInfo> infos;
        infos.reserve(listed.size());
        for (const auto& [assetId, assetType] : listed)
        {
            infos.push_back(GetLoadStreamInfoForAsset(assetId, assetType));
        }
        std::map<std::string, TypeTotals> totals;
        u64 totalSize = 0;
        for (std::size_t i = 0; i < listed.size(); ++i)
        {
            const auto found = m_assets.find(listed[i].first);
            if (found == m_assets.end())
            {
                continue;
            }
            const AssetData* data = found->second;
            const AssetStreamInfo& info = infos[i];
            totalSize += info.m_dataLen;
            const char* name = data->RTTI_GetTypeName();
            TypeTotals& typeTotals = totals[name];
            typeTotals.m_totalSize += info.m_dataLen;
            typeTotals.m_count += 1;

            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("Type", rapidjson::Value(name, allocator), allocator);
            entry.AddMember("Path", rapidjson::StringRef(info.m_streamName.c_str(), info.m_streamName.size()), allocator);
            entry.AddMember("SizeInBytes", rapidjson::Value(static_cast<uint64_t>(info.m_dataLen)), allocator);
            entry.AddMember("RefCount", rapidjson::Value(static_cast<int32_t>(data->GetUseCount())), allocator);
            assets.PushBack(entry, allocator);
        }
        for (const auto& [name, typeTotals] : totals)
        {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("AssetType", rapidjson::Value(name.c_str(), allocator), allocator);
            entry.AddMember("TotalSize", rapidjson::Value(static_cast<uint64_t>(typeTotals.m_totalSize)), allocator);
            entry.AddMember("Count", rapidjson::Value(static_cast<uint64_t>(typeTotals.m_count)), allocator);
            perType.PushBack(entry, allocator);
        }
        document.AddMember("Total Asset Size", rapidjson::Value(static_cast<uint64_t>(totalSize)), allocator);
        document.AddMember("Total size per type", perType, allocator);
        document.AddMember("Assets", assets, allocator);

        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);

        const std::string folder = std::string(userPath.c_str()) + "/log";
        if (!IO::SystemFile::CreateDir(folder.c_str()))
        {
            VQ_Assert(false, "Failed to create destination folder for asset info dump '%s'", folder.c_str());
        }
        const std::time_t now = std::time(nullptr);
        char stamp[128] = {};
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof(stamp), "%Y-%m-%d.%H-%M-%S", &local);
        char fileName[2048];
        std::snprintf(fileName, sizeof(fileName), "%s/AssetMemoryLog_%s.%ld.json", folder.c_str(), stamp, static_cast<long>(now));

        IO::SystemFile file;
        if (file.Open(fileName, IO::SystemFile::OpenCreate | IO::SystemFile::OpenWriteOnly))
        {
            const bool whole = file.Write(buffer.GetString(), buffer.GetSize()) == buffer.GetSize();
            file.Close();
            if (!whole)
            {
                // A cut-off report is not JSON any tool can read: say so rather than "saved", and leave no such file.
                IO::SystemFile::Delete(fileName);
                VQ_Error("AssetManager", false, "Failed to write file %s", fileName);
            }
            else if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("AssetManager", "Loaded assets size info is saved to file [%s]", fileName);
            }
        }
        else
        {
            VQ_Error("AssetManager", false, "Failed to open file %s for writing", fileName);
        }
    }
} // namespace VQ::Data
