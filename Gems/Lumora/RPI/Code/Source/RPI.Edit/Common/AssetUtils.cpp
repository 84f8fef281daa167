#include <Lumora/RPI.Edit/Common/AssetUtils.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <regex>
#include <string>

namespace VQ::RPI::AssetUtils
{
    namespace
    {
        using VqToolsFramework::AssetSystem::AssetSystemRequest;
        using VqToolsFramework::AssetSystem::AssetSystemRequestBus;

        //! The path with "/" separators, a leading file IO alias replaced, lexically normalised.
        VQ::IO::FixedMaxPath Normalized(const VQStd::string& path)
        {
            VQ::IO::FixedMaxPath fixedPath(VQStd::string_view(path), VQ::IO::PosixPathSeparator);
            if (VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance())
            {
                VQ::IO::FixedMaxPath replaced;
                if (fileIO->ReplaceAlias(replaced, fixedPath))
                {
                    fixedPath = replaced;
                }
            }
            return fixedPath.NormalizedCopy();
        }

        bool IsAbsolute(VQStd::string_view path)
        {
            return !path.empty() && (path.front() == '/' || path.front() == '\\');
        }

        bool FindSource(const VQStd::string& path, VQ::Data::AssetInfo& info, VQStd::string& watchFolder)
        {
            bool found = false;
            AssetSystemRequestBus::BroadcastResult(found, &AssetSystemRequest::GetSourceInfoBySourcePath, path.c_str(), info, watchFolder);
            return found;
        }

        //! The watch folder joined with the relative path when both allow it; the path otherwise.
        VQStd::string JoinWithWatchFolder(const VQStd::string& watchFolder, const VQStd::string& path)
        {
            VQStd::string full;
            if (IsAbsolute(watchFolder) && !IsAbsolute(path) &&
                VQ::StringFunc::Path::ConstructFull(watchFolder.c_str(), path.c_str(), full, true))
            {
                return full;
            }
            return path;
        }
    } // namespace

    VQStd::string ResolvePathReference(const VQStd::string& originatingSourceFilePath, const VQStd::string& referencedSourceFilePath)
    {
        const VQ::IO::FixedMaxPath originating = Normalized(originatingSourceFilePath);
        const VQ::IO::FixedMaxPath referenced = Normalized(referencedSourceFilePath);
        const VQStd::string referencedText(referenced.Native().c_str());
        if (referencedText.empty() || IsAbsolute(referencedText))
        {
            return referencedText;
        }

        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        VQ::IO::FixedMaxPath besideOriginating(originating.ParentPath());
        besideOriginating /= referenced;
        const VQStd::string candidate(besideOriginating.NormalizedCopy().Native().c_str());
        if (FindSource(candidate, info, watchFolder))
        {
            return JoinWithWatchFolder(watchFolder, candidate);
        }
        if (FindSource(referencedText, info, watchFolder))
        {
            return JoinWithWatchFolder(watchFolder, referencedText);
        }
        return referencedText;
    }

    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& sourcePath, uint32_t productSubId, TraceLevel reporting)
    {
        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        if (FindSource(VQStd::string(Normalized(sourcePath).Native().c_str()), info, watchFolder))
        {
            return VQ::Outcome<VQ::Data::AssetId, void>::Success(VQ::Data::AssetId(info.m_assetId.m_guid, productSubId));
        }
        ReportIssue(reporting, VQStd::string::format("Could not find asset for source file [%s]", sourcePath.c_str()).c_str());
        return VQ::Outcome<VQ::Data::AssetId, void>::Failure();
    }

    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& originatingSourcePath, const VQStd::string& referencedSourceFilePath,
        uint32_t productSubId, TraceLevel reporting)
    {
        return MakeAssetId(ResolvePathReference(originatingSourcePath, referencedSourceFilePath), productSubId, reporting);
    }

    namespace Internal
    {
        bool HasProductsAlias()
        {
            const VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            return fileIO && fileIO->GetAlias("@products@");
        }

        VQStd::string LoadFailureMessage(const char* assetTypeName, const char* sourcePathForDebug, const VQ::Data::Asset<VQ::Data::AssetData>& asset)
        {
            const char* source = sourcePathForDebug && sourcePathForDebug[0] ? sourcePathForDebug : "<unknown>";
            const char* cache = asset.GetHint().empty() ? "<unknown>" : asset.GetHint().c_str();
            return VQStd::string::format("Could not load %s [Source='%s' Cache='%s' AssetID=%s] ", assetTypeName, source, cache,
                asset.GetId().ToString().c_str());
        }
    } // namespace Internal

    VQStd::string GetProductPathByAssetId(const VQ::Data::AssetId& assetId)
    {
        if (assetId.m_guid.IsNull())
        {
            return {};
        }
        VQStd::string productPath;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(productPath, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
        VQ::StringFunc::Path::Normalize(productPath);
        return productPath;
    }

    VQStd::string GetSourcePathByAssetId(const VQ::Data::AssetId& assetId)
    {
        if (assetId.m_guid.IsNull())
        {
            return {};
        }
        bool found = false;
        VQ::Data::AssetInfo assetInfo;
        VQStd::string watchFolder;
        VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourceUUID, assetId.m_guid, assetInfo, watchFolder);
        VQStd::string sourcePath;
        if (found)
        {
            VQ::StringFunc::Path::ConstructFull(watchFolder.c_str(), assetInfo.m_relativePath.c_str(), sourcePath, true);
        }
        return sourcePath;
    }

    VQStd::string SanitizeFileName(VQStd::string filename)
    {
        std::string text(filename.c_str(), filename.size());
        text = std::regex_replace(text, std::regex(R"([^a-zA-Z0-9_\-\.]+)"), "_");
        text = std::regex_replace(text, std::regex(R"(\.\.+)"), "_");
        text = std::regex_replace(text, std::regex(R"(__+)"), "_");
        text = std::regex_replace(text, std::regex(R"(\.+$)"), "");
        return VQStd::string(text.c_str(), text.size());
    }
} // namespace VQ::RPI::AssetUtils
