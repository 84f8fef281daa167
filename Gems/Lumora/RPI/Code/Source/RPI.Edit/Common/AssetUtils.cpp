#include <Lumora/RPI.Edit/Common/AssetUtils.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqQtComponents/Components/Widgets/FileDialog.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QString>

#include <regex>
#include <string>

namespace VQ::RPI::AssetUtils
{
    namespace
    {
        constexpr const char* UtilsWindow = "AssetUtils";

        void Report(TraceLevel level, const char* message)
        {
            switch (level)
            {
            case TraceLevel::Warning:
                VQ_Warning(UtilsWindow, false, "%s", message);
                break;
            case TraceLevel::Error:
                VQ_Error(UtilsWindow, false, "%s", message);
                break;
            case TraceLevel::Assert:
                VQ_Assert(false, "%s", message);
                break;
            case TraceLevel::None:
                break;
            }
        }
    } // namespace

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
        VQ_Assert(VqQtComponents::FileDialog::IsValidFileName(QString::fromStdString(text)),
            "The rules of AssetUtils::SanitizeFileName() must be compatible with VqQtComponents::FileDialog.");
        return VQStd::string(text.c_str(), text.size());
    }

    VQ::Outcome<VQ::Data::AssetId, void> MakeAssetId(const VQStd::string& sourcePath, uint32_t productSubId, TraceLevel reporting)
    {
        VQStd::string resolvedPath = sourcePath;
        if (VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance())
        {
            VQ::IO::FixedMaxPath replaced;
            if (fileIO->ReplaceAlias(replaced, VQ::IO::PathView(sourcePath.c_str())))
            {
                resolvedPath = replaced.c_str();
            }
        }

        bool found = false;
        VQ::Data::AssetInfo sourceInfo;
        VQStd::string watchFolder;
        VqToolsFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &VqToolsFramework::AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, resolvedPath.c_str(), sourceInfo, watchFolder);
        if (!found)
        {
            const VQStd::string message = "Could not find asset for source file [" + sourcePath + "]";
            Report(reporting, message.c_str());
            return VQ::Outcome<VQ::Data::AssetId, void>::Failure();
        }
        return VQ::Outcome<VQ::Data::AssetId, void>::Success(VQ::Data::AssetId(sourceInfo.m_assetId.m_guid, productSubId));
    }
} // namespace VQ::RPI::AssetUtils
