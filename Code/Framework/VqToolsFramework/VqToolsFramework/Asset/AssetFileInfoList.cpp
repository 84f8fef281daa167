/*
 * Registers the asset list types for serialization and writes a list to disk as XML. Save goes
 * through its checks in a fixed order, and the first that fails reports and returns false, so
 * nothing is written unless all of them pass. Both Reflect methods must have run on the
 * application's serialize context before a list can be saved.
 */
#include <VqToolsFramework/Asset/AssetFileInfoList.h>

#include <VqToolsFramework/Asset/AssetFileRules.h>

#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Window = "AssetFileInfoList";
    } // namespace

    void AssetFileInfo::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetFileInfo>()
                ->Version(1)
                ->Field("assetId", &AssetFileInfo::m_assetId)
                ->Field("assetRelativePath", &AssetFileInfo::m_assetRelativePath)
                ->Field("modificationTime", &AssetFileInfo::m_modificationTime)
                ->Field("hash", &AssetFileInfo::m_hash);
        }
    }

    // Registers the list alone; AssetFileInfo::Reflect is not called from here and has to be run
    // as well, since the elements are of that type.
    void AssetFileInfoList::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<AssetFileInfoList>()->Version(1)->Field("fileInfoList", &AssetFileInfoList::m_fileInfoList);
        }
    }

    // The extension is handed over without its dot, which the message text adds itself.
    VQ::Outcome<void, VQStd::string> AssetFileInfoList::ValidateAssetListFileExtension(const VQStd::string& path)
    {
        return ValidateFileExtension(path, GetAssetListFileExtension(),
            "Invalid Asset List file path ( %s ). Invalid file extension, Asset List files can only have ( .%s ) extension.\n");
    }

    bool AssetFileInfoList::Save(const AssetFileInfoList& list, const VQStd::string& destinationFilePath)
    {
        // Tested before the path, so an empty list gives this warning even when the extension is
        // wrong too. A file already at the destination is left as it is.
        if (list.m_fileInfoList.empty())
        {
            VQ_Warning(Window, false, "Unable to save Asset List file (%s): list is empty.\n", destinationFilePath.c_str());
            return false;
        }
        if (auto valid = ValidateAssetListFileExtension(destinationFilePath); !valid)
        {
            VQ_Error(Window, false, "%s", valid.GetError().c_str());
            return false;
        }
        if (IsExistingReadOnlyFile(destinationFilePath))
        {
            VQ_Error(Window, false, "Unable to save Asset List file (%s): file is marked Read-Only.\n", destinationFilePath.c_str());
            return false;
        }
        // Comes before the write so that a path of another kind gets its own message and is never
        // passed to the serializer.
        if (!IsRegularFileOrNothing(destinationFilePath))
        {
            VQ_Error(Window, false, "Unable to save Asset List file (%s): it is not a regular file.\n", destinationFilePath.c_str());
            return false;
        }
        // A failed write comes back as false with no report from this method, unlike the refusals
        // above.
        return VQ::Utils::SaveObjectToFile(
            destinationFilePath.c_str(), VQ::DataStream::StreamXml, &list, VQ::VqTypeInfo<AssetFileInfoList>::Uuid(),
            VQ::EntityUtils::GetApplicationSerializeContext());
    }
} // namespace VqToolsFramework
