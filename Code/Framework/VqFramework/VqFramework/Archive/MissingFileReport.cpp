#include <VqFramework/Archive/MissingFileReport.h>

#include <VqFramework/FileTag/FileTag.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <algorithm>
#include <cstring>
#include <regex>

VQ_CVAR(int, sys_report_files_not_found_in_paks, 0, nullptr, static_cast<VQ::ConsoleFunctorFlags>(1),
    "Reports when files are searched for in paks and not found. 1 = log, 2 = warning, 3 = error");
VQ_CVAR(int, vq_archive_zip_directory_cache_verbosity, 0, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Sets the verbosity level for zip directory cache operations\n>=1 - Turns on verbose logging of all operations");

namespace VQ::IO::Internal
{
    bool IsZipDirCacheVerbose()
    {
        return static_cast<int>(vq_archive_zip_directory_cache_verbosity) != 0 && Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
    }

    namespace
    {
        // A level-of-detail variant named after its base asset (rock_lod2.cgf of rock.cgf), under the products alias
        // with a backslash after it.
        const std::regex& LodPattern()
        {
            static const std::regex pattern(R"(@products@\\(.*)_lod[0-9]+(\.cgfm?))");
            return pattern;
        }

        //! False when the missing file is a level-of-detail variant that its base asset does not depend on.
        bool PassesLevelOfDetailRule(const char* path)
        {
            // The standard expressions recurse once per character they take: a path far longer than
            // any product's is no variant of one, and is never given to the expression.
            constexpr std::size_t MaxVariantPathLength = 4096;
            if (std::strlen(path) > MaxVariantPathLength)
            {
                return true;
            }
            std::cmatch match;
            if (!std::regex_search(path, match, LodPattern(), std::regex_constants::match_continuous))
            {
                return true;
            }
            const VQStd::string basePath = VQStd::string(match[1].str().c_str()) + match[2].str().c_str();
            Data::AssetId baseId;
            Data::AssetCatalogRequestBus::BroadcastResult(baseId, &Data::AssetCatalogRequests::GetAssetIdByPath, basePath.c_str(), Data::AssetType(), false);
            if (!baseId.IsValid())
            {
                return true;
            }
            Data::ProductDependencyOutcome dependencies = Data::ProductDependencyOutcome::Failure("No response");
            Data::AssetCatalogRequestBus::BroadcastResult(dependencies, &Data::AssetCatalogRequests::GetDirectProductDependencies, baseId);
            if (!dependencies.IsSuccess())
            {
                return true;
            }
            // Both sides in one separator form: the variant's path has a backslash after the alias, and a dependency
            // whose folders are named with backslashes would otherwise never be found in it.
            VQStd::string missing(path);
            std::replace(missing.begin(), missing.end(), '\\', '/');
            for (const Data::ProductDependency& dependency : dependencies.GetValue())
            {
                Data::AssetInfo info;
                Data::AssetCatalogRequestBus::BroadcastResult(info, &Data::AssetCatalogRequests::GetAssetInfoById, dependency.m_assetId);
                if (info.m_assetType.IsNull())
                {
                    continue;
                }
                VQStd::string relative = info.m_relativePath;
                std::replace(relative.begin(), relative.end(), '\\', '/');
                if (missing.find(relative) != VQStd::string::npos)
                {
                    return true;
                }
            }
            return false;
        }

        bool IsExcludedByFileTags(const char* path)
        {
            bool excluded = false;
            VqFramework::FileTag::QueryFileTagsEventBus::EventResult(excluded, static_cast<int>(VqFramework::FileTag::FileTagType::Exclude),
                &VqFramework::FileTag::QueryFileTagsEvent::Match, VQStd::string(path),
                VQStd::vector<VQStd::string>{ VqFramework::FileTag::FileTags[0], VqFramework::FileTag::FileTags[2] });
            return excluded;
        }
    } // namespace

    void ReportFileMissingFromArchive(const char* path)
    {
        const int level = sys_report_files_not_found_in_paks;
        if (level == 0 || !path)
        {
            return;
        }
        // Compared as it is: the name is whatever the archive was asked for, and its extension may be longer than
        // a fixed path holds.
        if (StringFunc::Ascii::EqualFolded(PathView(path).Extension().Native(), ".cgfm"))
        {
            return;
        }
        if (!PassesLevelOfDetailRule(path) || IsExcludedByFileTags(path))
        {
            return;
        }
        VqFramework::MissingAssetNotificationBus::Broadcast(&VqFramework::MissingAssetNotifications::FileMissing, path);
        if (level == 1)
        {
            if (Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
            {
                VQ_Printf("Archive", "Missing from bundle: %s", path);
            }
        }
        else if (level == 2)
        {
            VQ_Warning("Archive", false, "Missing from bundle: %s", path);
        }
        else
        {
            VQ_Error("Archive", false, "Missing from bundle: %s", path);
        }
    }
} // namespace VQ::IO::Internal
