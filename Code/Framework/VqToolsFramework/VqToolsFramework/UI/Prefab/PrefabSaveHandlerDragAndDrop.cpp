// Prefab files dragged from the asset browser onto the editor viewport or the
// entity outliner. The drag names asset browser entries; the entries are looked
// up live, so a payload from another program can only name what the browser
// shows. A procedural prefab dragged through its source (a scene file, say) is
// detached once instantiated: the user asked for the scene's content, not for a
// read-only instance of a generated product.

#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDragAndDropContext.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/Viewport/ViewportDragContext.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        bool HasExtension(VQStd::string_view path, const VQStd::string& extension)
        {
            const VQ::IO::PathView found = VQ::IO::PathView(path, '/').Extension();
            return VQ::StringFunc::Equal(VQStd::string_view(found.Native().data(), found.Native().size()), extension, false);
        }

        bool IsEditorRunningGame()
        {
            bool running = false;
            EditorEntityContextRequestBus::BroadcastResult(running, &EditorEntityContextRequests::IsEditorRunningGame);
            return running;
        }
    } // namespace

    bool PrefabSaveHandler::CanDragAndDropData(
        const QMimeData* data, VQStd::vector<VQStd::string>* prefabPaths, VQStd::vector<VQStd::string>* detachPaths) const
    {
        using namespace AssetBrowser;
        if (!data)
        {
            return false;
        }
        VQStd::vector<const AssetBrowserEntry*> entries;
        if (!Utils::FromMimeData(data, entries))
        {
            return false;
        }

        // A drag may name one prefab more than once: a procedural prefab's source and the product itself, or a row
        // and a folder around it. Each path is one instance, detached when any of the ways reached it through a source.
        const auto listOnce = [](VQStd::vector<VQStd::string>* paths, const VQStd::string& path)
        {
            if (paths && std::find(paths->begin(), paths->end(), path) == paths->end())
            {
                paths->push_back(path);
            }
        };
        bool found = false;
        const auto checkProduct = [&](const ProductAssetBrowserEntry* product, bool reachedThroughSource)
        {
            if (!HasExtension(product->GetName(), s_procPrefabFileExtension))
            {
                return;
            }
            found = true;
            if (prefabPaths)
            {
                listOnce(prefabPaths, product->GetFullPath().Native());
                if (reachedThroughSource)
                {
                    listOnce(detachPaths, product->GetFullPath().Native());
                }
            }
        };

        for (const AssetBrowserEntry* entry : entries)
        {
            if (entry->GetEntryType() == AssetBrowserEntry::AssetEntryType::Source)
            {
                if (HasExtension(entry->GetFullPath().Native(), s_prefabFileExtension))
                {
                    found = true;
                    listOnce(prefabPaths, entry->GetFullPath().Native());
                    continue;
                }
                VQStd::vector<const ProductAssetBrowserEntry*> products;
                entry->GetChildrenRecursively<ProductAssetBrowserEntry>(products);
                for (const ProductAssetBrowserEntry* product : products)
                {
                    checkProduct(product, true);
                }
            }
            else if (const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(entry))
            {
                checkProduct(product, false);
            }
        }
        return found;
    }

    void PrefabSaveHandler::DoDragAndDropData(const VQ::Vector3& position, const VQ::EntityId& parent,
        const VQStd::vector<VQStd::string>& prefabPaths, const VQStd::vector<VQStd::string>& detachPaths)
    {
        if (!PrefabPublic())
        {
            return;
        }
        for (const VQStd::string& path : prefabPaths)
        {
            const InstantiatePrefabResult instantiated = PrefabPublic()->InstantiatePrefab(path, parent, position);
            if (!instantiated.IsSuccess())
            {
                ShowPrefabWarningDialog("Prefab Instantiation Error", instantiated.GetError().c_str());
                continue;
            }
            if (std::find(detachPaths.begin(), detachPaths.end(), path) == detachPaths.end())
            {
                continue;
            }
            const PrefabOperationResult detached = PrefabPublic()->DetachPrefab(instantiated.GetValue());
            if (!detached.IsSuccess())
            {
                ShowPrefabWarningDialog("Prefab was instantiated but could not detach:", detached.GetError().c_str());
            }
        }
    }

    void PrefabSaveHandler::AcceptPrefabDrag(QDragMoveEvent* event) const
    {
        if (!event || event->isAccepted() || IsEditorRunningGame())
        {
            return;
        }
        if (CanDragAndDropData(event->mimeData()))
        {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        }
    }

    void PrefabSaveHandler::DragEnter(QDragEnterEvent* event, VqQtComponents::DragAndDropContextBase&)
    {
        AcceptPrefabDrag(event);
    }

    void PrefabSaveHandler::DragMove(QDragMoveEvent* event, VqQtComponents::DragAndDropContextBase&)
    {
        AcceptPrefabDrag(event);
    }

    void PrefabSaveHandler::DragLeave(QDragLeaveEvent*)
    {
    }

    void PrefabSaveHandler::Drop(QDropEvent* event, VqQtComponents::DragAndDropContextBase& context)
    {
        const auto* viewport = VQ::RttiCast<const ViewportDragContext>(&context);
        // Another handler may have accepted the drag while the game runs; its drop is still not ours.
        if (!event || event->isAccepted() || !viewport || IsEditorRunningGame())
        {
            return;
        }
        VQStd::vector<VQStd::string> prefabPaths;
        VQStd::vector<VQStd::string> detachPaths;
        if (!CanDragAndDropData(event->mimeData(), &prefabPaths, &detachPaths))
        {
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        ScopedUndoBatch undo("Instantiate Prefab");
        DoDragAndDropData(viewport->m_hitLocation, VQ::EntityId(), prefabPaths, detachPaths);
    }

    void PrefabSaveHandler::CanDropItemView(bool& accepted, VqQtComponents::DragAndDropContextBase& context)
    {
        const auto* outliner = VQ::RttiCast<const EntityOutlinerDragAndDropContext>(&context);
        if (accepted || !outliner || IsEditorRunningGame())
        {
            return;
        }
        accepted = CanDragAndDropData(outliner->m_dataBeingDropped);
    }

    void PrefabSaveHandler::DoDropItemView(bool& accepted, VqQtComponents::DragAndDropContextBase& context)
    {
        const auto* outliner = VQ::RttiCast<const EntityOutlinerDragAndDropContext>(&context);
        // As for the viewport: a drop that another handler let through while the game runs is not ours.
        if (accepted || !outliner || IsEditorRunningGame())
        {
            return;
        }
        const VQ::EntityId parent = outliner->m_parentEntity;
        VQ::Vector3 position = VQ::Vector3::CreateZero();
        if (!parent.IsValid())
        {
            EditorRequestBus::BroadcastResult(position, &EditorRequests::GetNewInstanceFallbackPosition);
        }
        VQStd::vector<VQStd::string> prefabPaths;
        VQStd::vector<VQStd::string> detachPaths;
        if (!CanDragAndDropData(outliner->m_dataBeingDropped, &prefabPaths, &detachPaths))
        {
            return;
        }
        accepted = true;
        // Each instantiation records its own undo step.
        DoDragAndDropData(position, parent, prefabPaths, detachPaths);
    }
} // namespace VqToolsFramework::Prefab
