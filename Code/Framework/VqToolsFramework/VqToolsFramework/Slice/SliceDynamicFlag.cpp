/*
 * Reads and rewrites one flag inside a slice's source file by loading the stored entity, changing
 * its slice component and saving the whole entity again. Both public calls start from
 * GetSliceEntityForAssetId, which turns an asset id into a relative path, then a source path, then
 * a freshly loaded entity. A write continues in SaveSliceEntityWithCheckout, whose last part runs
 * in the source control callback. No state is kept between calls, so each one reads the disk
 * again.
 */
#include <VqToolsFramework/Slice/SliceDynamicFlag.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Slice/SliceFileNaming.h>
#include <VqToolsFramework/SourceControl/SourceControlAPI.h>
#include <VqToolsFramework/SourceControl/UnansweredGuard.h>

#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/IO/FileOperations.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Slice/SliceComponent.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QMessageBox>
#include <QObject>

#include <memory>

#include <sys/stat.h>

namespace VqToolsFramework::SliceUtilities
{
    namespace
    {
        // Stays empty when the catalog does not know the id or nobody answers the bus; callers
        // test for the empty string.
        VQStd::string RelativePathOf(const VQ::Data::AssetId& assetId)
        {
            VQStd::string relativePath;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(relativePath, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
            return relativePath;
        }

        // `found` starts as false, so a request that no handler answers counts as not found. Use
        // `fullPath` only after a true result.
        bool FullSourcePathOf(const VQStd::string& relativePath, VQStd::string& fullPath)
        {
            bool found = false;
            AssetSystem::AssetSystemRequestBus::BroadcastResult(
                found, &AssetSystem::AssetSystemRequest::GetFullSourcePathFromRelativeProductPath, relativePath, fullPath);
            return found;
        }

        // Accepts null, so callers can pass on the result of a failed load unchecked. The
        // component belongs to the entity and must not outlive it.
        VQ::SliceComponent* SliceComponentOf(VQ::Entity* entity)
        {
            return entity ? entity->FindComponent<VQ::SliceComponent>() : nullptr;
        }

        void WarnNotWritable(const QString& text)
        {
            // The texts name the slice's file: shown as plain text.
            VqQtComponents::ShowPlainMessage(QMessageBox::Warning, GetEditorMainWindow(), QObject::tr("Unable to Modify Slice"), text);
        }

        // The entity is needed only until this returns: its text goes to the temporary file first,
        // and the callback works from copied paths and the `written` flag.
        void SaveSliceEntityWithCheckout(const VQStd::shared_ptr<VQ::Entity>& entity, const VQStd::string& fullPath)
        {
            VQStd::string tempPath;
            if (!VQ::IO::CreateTempFileName(fullPath.c_str(), tempPath))
            {
                WarnNotWritable(QObject::tr("Unable to Modify Slice (%1). Cannot create a temporary file for writing data in the same folder.")
                                    .arg(QString::fromUtf8(fullPath.c_str())));
                return;
            }

            // The stream stays open until the check-out has been asked for, as
            // the move in the callback may only happen once it is written out.
            VQ::IO::FileIOStream stream(tempPath.c_str(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary);
            // Remains false when the stream does not open or the entity cannot be serialized. The
            // check-out is requested even then, but the callback discards the temporary file
            // instead of moving it.
            bool written = false;
            if (stream.IsOpen())
            {
                VQ::SerializeContext* context = nullptr;
                VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
                written = VQ::Utils::SaveObjectToStream(
                    stream, GetSliceStreamFormat(), entity.get(), VQ::VqTypeInfo<VQ::Entity>::Uuid(), context);
            }

            // A check-out the provider lets go of unanswered never moves the text: it goes as a refused one's does.
            auto unanswered = std::make_shared<UnansweredGuard>([tempPath]() { VQ::IO::SystemFile::Delete(tempPath.c_str()); });
            // The captures are copies because the answer may come after this function has
            // returned. The guard is shared so that it lives as long as the callback does.
            SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, fullPath.c_str(), true,
                [fullPath, tempPath, written, unanswered](bool /*success*/, SourceControlFileInfo info)
                {
                    // Comes before every branch, so that an answered request leaves the temporary
                    // file to the code below and not to the guard.
                    unanswered->Answered();
                    // The file's state decides, not the success argument: a slice that is already
                    // writable can be replaced even if the request itself reports failure.
                    if (!info.HasFlag(SourceControlFlags::Writeable))
                    {
                        WarnNotWritable(QObject::tr("File is not writable."));
                    }
                    else if (written && VQ::IO::SmartMove(tempPath.c_str(), fullPath.c_str()))
                    {
                        // Asked for only after the move, when the file at `fullPath` holds the new
                        // text. The return skips the deletion that the other outcomes share.
                        VqFramework::AssetSystem::AssetSystemRequestBus::Broadcast(
                            &VqFramework::AssetSystem::AssetSystemRequests::EscalateAssetBySearchTerm, fullPath);
                        return;
                    }
                    // A text that did not take the slice's place goes: beside it, with the slice's own extension, it
                    // would be one more slice to the asset processor, and every refused rewrite would add another.
                    VQ::IO::SystemFile::Delete(tempPath.c_str());
                });
        }
    } // namespace

    namespace Internal
    {
        // Each step needs the result of the one before, and each failed lookup gives its own
        // warning and an empty pointer. The caller gets its own entity, so changing it does not
        // touch a loaded slice asset.
        VQStd::shared_ptr<VQ::Entity> GetSliceEntityForAssetId(const VQ::Data::AssetId& assetId)
        {
            const VQStd::string idText = assetId.ToString();
            if (assetId.m_guid.IsNull())
            {
                VQ_Warning("Slice", false, "AssetId is invalid for asset %s", idText.c_str());
                return {};
            }
            const VQStd::string relativePath = RelativePathOf(assetId);
            if (relativePath.empty())
            {
                VQ_Warning("Slice", false, "No relative path found for asset %s", idText.c_str());
                return {};
            }
            VQStd::string fullPath;
            if (!FullSourcePathOf(relativePath, fullPath))
            {
                VQ_Warning("Slice", false, "Could not find full path for asset %s", idText.c_str());
                return {};
            }

            // Opening a FIFO waits for a writer, and a device may never end: only a regular file can be a slice.
            struct stat status = {};
            // stat follows symbolic links, so a link to a regular file passes. A path that stat
            // cannot read is not turned away here but goes on to the load, which has to deal with
            // it.
            if (::stat(fullPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            {
                VQ_Warning("Slice", false, "The source of asset %s is not a regular file", idText.c_str());
                return {};
            }

            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return VQStd::shared_ptr<VQ::Entity>(VQ::Utils::LoadObjectFromFile<VQ::Entity>(
                fullPath.c_str(), context, VQ::ObjectStream::FilterDescriptor(&VQ::Data::AssetFilterNoAssetLoading, 0)));
        }
    } // namespace Internal

    // False can mean "not dynamic" or "could not be read"; only the warnings tell the two apart.
    // After a failed load the warning below comes in addition to the more specific one.
    bool IsDynamic(const VQ::Data::AssetId& assetId)
    {
        VQStd::shared_ptr<VQ::Entity> entity = Internal::GetSliceEntityForAssetId(assetId);
        if (VQ::SliceComponent* component = SliceComponentOf(entity.get()))
        {
            return component->IsDynamic();
        }
        VQ_Warning("Slice", false, "Asset %s does not contain a slice component", assetId.ToString().c_str());
        return false;
    }

    void SetIsDynamic(const VQ::Data::AssetId& assetId, bool isDynamic)
    {
        VQStd::shared_ptr<VQ::Entity> entity = Internal::GetSliceEntityForAssetId(assetId);
        VQ::SliceComponent* component = SliceComponentOf(entity.get());
        if (!component)
        {
            VQ_Warning("Slice", false, "Asset %s does not contain a slice component", assetId.ToString().c_str());
            return;
        }
        VQStd::string fullPath;
        // Looked up again because the helper hands back only the entity, not the path it was
        // loaded from.
        if (!FullSourcePathOf(RelativePathOf(assetId), fullPath))
        {
            return;
        }
        // Must precede the save, which serializes the entity right away and not when source
        // control answers.
        component->SetIsDynamic(isDynamic);
        SaveSliceEntityWithCheckout(entity, fullPath);
    }
} // namespace VqToolsFramework::SliceUtilities
