/*
 * Decides how an asset browser entry is shown and dragged: its icon or thumbnail, item flags,
 * highlighted name, and whether a drop moves, copies or does nothing. GetThumbnail falls through
 * from the most specific picture to a default icon, with Resolve and EngineIcon turning icon names
 * into usable paths. It asserts that the engine root is known, so that must be set up before a
 * view asks for icons. The functions share no state; only the last drop choice is remembered, in
 * QSettings.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/FolderAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Previewer/Previewer.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Thumbnails/ThumbnailIconPath.h>
#include <VqToolsFramework/Thumbnails/ThumbnailerBus.h>
#include <VqToolsFramework/UI/UICore/RichTextHighlighter.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/EBus/Policies.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // Empty, Qt resource (":") and absolute paths come back as they are; the empty test comes
        // first so that the first character is read only when there is one. A relative path is
        // looked up as a source asset: watch folder "/proj" and relative path "Icons/a.svg" give
        // "/proj/Icons/a.svg". If the lookup fails, the path is returned unchanged.
        QString Resolve(const VQStd::string& iconPath)
        {
            const QString path = QString::fromUtf8(iconPath.c_str());
            if (iconPath.empty() || iconPath[0] == ':' || !VQ::StringFunc::Path::IsRelative(iconPath.c_str()))
            {
                return path;
            }
            bool found = false;
            VQ::Data::AssetInfo info;
            VQStd::string watchFolder;
            AssetSystem::AssetSystemRequestBus::BroadcastResult(
                found, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, iconPath.c_str(), info, watchFolder);
            return found ? QDir(QString::fromUtf8(watchFolder.c_str())).absoluteFilePath(QString::fromUtf8(info.m_relativePath.c_str()))
                         : path;
        }

        QString EngineIcon(const char* relative)
        {
            return QString::fromUtf8(Thumbnailer::EngineIconPath(relative).c_str());
        }
    } // namespace

    // The result holds either an icon path as a string or what the thumbnail gives as its pixmap,
    // so a caller must handle both. The entry must not be null.
    QVariant AssetBrowserViewUtils::GetThumbnail(const AssetBrowserEntry* entry, bool iconOnly, bool isFavorite)
    {
        VQ_Assert(Thumbnailer::HasEngineRoot(), "Engine Root not initialized");

        if (const auto* folder = VQ::RttiCast<const FolderAssetBrowserEntry>(entry))
        {
            const VQStd::string iconPath = folder->GetIconPath().c_str();
            if (!iconPath.empty())
            {
                return iconPath[0] == ':' ? QString::fromUtf8(iconPath.c_str()) : EngineIcon(iconPath.c_str());
            }
            // The favorite icon is the last choice but one, so a favorite gem folder still shows
            // the gem icon.
            if (folder->IsGemFolder())
            {
                return EngineIcon("Assets/Editor/Icons/AssetBrowser/GemFolder_80.svg");
            }
            return isFavorite ? QStringLiteral(":/Gallery/Favorite_Folder.svg") : EngineIcon("Assets/Editor/Icons/AssetBrowser/Folder_80.svg");
        }

        if (!iconOnly)
        {
            VQ::EBusAggregateResults<const PreviewerFactory*> factories;
            PreviewerRequestBus::BroadcastResult(factories, &PreviewerRequests::GetPreviewerFactory, entry);
            // A factory only shows that something can preview the entry; the thumbnail is
            // requested by the entry's own key. With no factory, or a failed thumbnail, the icon
            // steps below take over.
            for (const PreviewerFactory* factory : factories.values)
            {
                if (!factory)
                {
                    continue;
                }
                Thumbnailer::SharedThumbnail thumbnail;
                Thumbnailer::ThumbnailerRequestBus::BroadcastResult(
                    thumbnail, &Thumbnailer::ThumbnailerRequests::GetThumbnail, entry->GetThumbnailKey());
                if (!thumbnail)
                {
                    VQ_Assert(false, "The shared thumbnail was not available from the ThumbnailerRequestBus.");
                    continue;
                }
                if (thumbnail->GetState() != Thumbnailer::Thumbnail::State::Failed)
                {
                    return thumbnail->GetPixmap();
                }
            }
        }

        if (const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(entry))
        {
            const char* icon = nullptr;
            VQ::AssetTypeInfoBus::EventResult(icon, product->GetAssetType(), &VQ::AssetTypeInfo::GetBrowserIcon);
            // The pointer stays null when no handler answers for this asset type, and an empty
            // string counts as no icon too.
            if (icon && *icon)
            {
                return Resolve(icon);
            }
        }

        VQ::EBusAggregateResults<SourceFileDetails> details;
        AssetBrowserInteractionNotificationBus::BroadcastResult(
            details, &AssetBrowserInteractionNotifications::GetSourceFileDetails, entry->GetFullPath().c_str());
        // Several handlers may answer for one path; the first with a thumbnail path wins.
        for (const SourceFileDetails& answer : details.values)
        {
            if (!answer.m_sourceThumbnailPath.empty())
            {
                return Resolve(answer.m_sourceThumbnailPath);
            }
        }
        return EngineIcon("Assets/Editor/Icons/AssetBrowser/Default_16.svg");
    }

    Qt::ItemFlags AssetBrowserViewUtils::GetAssetBrowserEntryCommonItemFlags(const AssetBrowserEntry* entry, Qt::ItemFlags defaultFlags)
    {
        if (!entry)
        {
            return defaultFlags;
        }
        // Bits are only added to defaultFlags, so what the calling model already allows stays
        // allowed.
        switch (entry->GetEntryType())
        {
        case AssetBrowserEntry::AssetEntryType::Source:
        case AssetBrowserEntry::AssetEntryType::Product:
            return defaultFlags | Qt::ItemIsDragEnabled;
        case AssetBrowserEntry::AssetEntryType::Folder:
            return defaultFlags | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        default:
            return defaultFlags;
        }
    }

    QString AssetBrowserViewUtils::GetAssetBrowserEntryNameWithHighlighting(const AssetBrowserEntry* entry, const QString& highlightedText)
    {
        if (!entry)
        {
            return {};
        }
        const QString name = QString::fromUtf8(entry->GetName().c_str());
        return highlightedText.isEmpty() ? name : RichTextHighlighter::HighlightText(name, highlightedText);
    }

    // One unsuitable entry rejects the whole drop before any question is asked. The entries must
    // not be null.
    Qt::DropAction AssetBrowserViewUtils::SelectDropActionForEntries(const AssetBrowserEntry* target, const Entries& entries)
    {
        for (const AssetBrowserEntry* entry : entries)
        {
            const AssetBrowserEntry* folder = entry->GetParent();
            // A product sits below its source, so its folder is two steps up. Dropping a.model, a
            // child of a.fbx in Props, onto Props is a drop onto its present folder and is
            // ignored.
            if (folder && entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Product)
            {
                folder = folder->GetParent();
            }
            if (folder && folder == target)
            {
                return Qt::IgnoreAction;
            }
            // A folder cannot go into itself or into one of its own folders.
            if (entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Folder)
            {
                // Walks from the target up to the root: dragging A onto A/B/C visits C, B and then
                // A, which is the dragged folder, so the drop is ignored.
                for (const AssetBrowserEntry* above = target; above; above = above->GetParent())
                {
                    if (above == entry)
                    {
                        return Qt::IgnoreAction;
                    }
                }
            }
        }

        QSettings settings;
        // This only preselects a button; the question is still asked. The fallback 1 is
        // Qt::CopyAction, so Copy is preselected until a Move is stored.
        const int remembered = settings.value(QStringLiteral("AssetBrowserDropAction"), 1).toInt();
        QMessageBox box;
        box.setWindowTitle(QStringLiteral("Asset drop"));
        box.setText(entries.size() > 1 ? QObject::tr("Do you want to move or copy these assets?")
                                       : QObject::tr("Do you want to move or copy this asset?"));
        box.setIcon(QMessageBox::Question);
        box.addButton(QMessageBox::Cancel);
        QPushButton* move = box.addButton(QObject::tr("Move"), QMessageBox::YesRole);
        QPushButton* copy = box.addButton(QObject::tr("Copy"), QMessageBox::NoRole);
        box.setDefaultButton(remembered == Qt::MoveAction ? move : copy);
        box.setFixedWidth(600);
        box.exec();
        // Buttons are compared because exec gives no standard value for buttons added by text.
        // Cancelling stores nothing, so the earlier choice stays remembered.
        if (box.clickedButton() == move)
        {
            settings.setValue(QStringLiteral("AssetBrowserDropAction"), static_cast<int>(Qt::MoveAction));
            return Qt::MoveAction;
        }
        if (box.clickedButton() == copy)
        {
            settings.setValue(QStringLiteral("AssetBrowserDropAction"), static_cast<int>(Qt::CopyAction));
            return Qt::CopyAction;
        }
        return Qt::IgnoreAction;
    }
} // namespace VqToolsFramework::AssetBrowser
