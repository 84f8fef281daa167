/*
 * Builds the slice entries of context menus and wires each to a bus request. For a single selected
 * entity it asks for the owning slice instance, reads the entity's ancestry from it, and passes
 * that list to two sub-menu builders that differ only in texts and in the request sent. Both go
 * through one shared helper, which makes a row per ancestor and connects its trigger. The entry
 * for a slice file works from a path instead, which is turned into an asset id first. Handlers run
 * after the building functions have returned, so they hold copies of what they need.
 */
#include <VqToolsFramework/Slice/SliceMenus.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserViewRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Slice/SliceDynamicFlag.h>
#include <VqToolsFramework/Slice/SliceItemStyle.h>
#include <VqToolsFramework/Slice/SliceRelationshipBus.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqQtComponents/Components/Style.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QWidgetAction>

#include <functional>

namespace VqToolsFramework
{
    namespace SliceUtilities
    {
        namespace
        {
            // These are free functions without a QObject to supply tr(), so the translation
            // context is named here; translation entries are looked up under exactly this context.
            QString Tr(const char* text) { return QCoreApplication::translate("SliceUtilities", text); }

            //! The sub-menu of one slice row per ancestor; choosing a row runs the callback and then the request.
            void PopulateAncestorMenu(QMenu& menu, const VQ::EntityId& entityId, const VQ::SliceComponent::EntityAncestorList& ancestors,
                const QString& title, const QString& toolTip, SliceSelectedCallback callback,
                const std::function<void(const VQ::Data::AssetId&)>& request)
            {
                // Parented to the menu, so Qt deletes the sub-menu, its rows and their connections
                // together with it.
                QMenu* subMenu = new QMenu(&menu);
                // Loaded once and shared by the rows; the path getter registers the resources
                // before the pixmap is read.
                const QPixmap icon(GetSliceItemIconPath());
                int indentation = 0;
                for (const VQ::SliceComponent::Ancestor& ancestor : ancestors)
                {
                    // Declared inside the loop because MakeSliceMenuItem fills it for this row and
                    // the handler below copies it.
                    VQ::Data::AssetId assetId;
                    QWidgetAction* item = MakeSliceMenuItem(entityId, ancestor, subMenu, indentation, icon, toolTip, assetId);
                    if (!item)
                    {
                        continue;
                    }
                    // Captured by value: `request` refers to a temporary of the calling function,
                    // which is gone by the time the user clicks a row.
                    QObject::connect(item, &QAction::triggered, [callback, request, assetId]()
                        {
                            if (callback)
                            {
                                callback();
                            }
                            request(assetId);
                        });
                    subMenu->addAction(item);
                    // Grows only after a row was added, so a skipped ancestor leaves no gap: with
                    // three ancestors and the second one skipped, the rows are indented by 0 and
                    // 5, not by 0 and 10.
                    indentation += GetSliceHierarchyMenuIdentationPerLevel();
                }
                subMenu->setTitle(title);
                menu.addMenu(subMenu);
            }
        } // namespace

        void PopulateSliceSubMenus(QMenu& menu, const EntityIdList& selectedEntities, SliceSelectedCallback findSliceCallback,
            SliceSelectedCallback relationshipViewCallback)
        {
            VQ_PROFILE_SCOPE(VqToolsFramework,
                "void VqToolsFramework::SliceUtilities::PopulateSliceSubMenus(QMenu &, const VqToolsFramework::EntityIdList &, "
                "VqToolsFramework::SliceUtilities::SliceSelectedCallback, VqToolsFramework::SliceUtilities::SliceSelectedCallback)");
            // Ancestry belongs to one entity, so an empty or a multiple selection gets no
            // sub-menus.
            if (selectedEntities.size() == 1)
            {
                const VQ::EntityId entityId = selectedEntities.front();
                VQ::SliceComponent::SliceInstanceAddress owner;
                VqFramework::SliceEntityRequestBus::EventResult(owner, entityId, &VqFramework::SliceEntityRequests::GetOwningSlice);
                // An entity outside any slice instance leaves the address invalid, and its
                // reference must not be used then.
                if (owner.IsValid())
                {
                    VQ::SliceComponent::EntityAncestorList ancestors;
                    owner.GetReference()->GetInstanceEntityAncestry(entityId, ancestors, 8);
                    if (!ancestors.empty())
                    {
                        PopulateFindSliceMenu(menu, entityId, ancestors, findSliceCallback);
                        // The list is ordered nearest slice first, so front() is the slice the
                        // entity comes from directly. Without a reference there, the relationship
                        // entry is left out although the find entry is already in the menu.
                        if (ancestors.front().m_sliceAddress.GetReference())
                        {
                            PopulateSliceRelationshipViewMenu(menu, entityId, ancestors, relationshipViewCallback);
                        }
                    }
                }
            }
            menu.addSeparator();
        }

        void PopulateFindSliceMenu(QMenu& menu, const VQ::EntityId& entityId, const VQ::SliceComponent::EntityAncestorList& ancestors,
            SliceSelectedCallback callback)
        {
            PopulateAncestorMenu(menu, entityId, ancestors, Tr("Find slice in Asset Browser"), Tr("Selects this slice in the Asset Browser."),
                callback,
                [](const VQ::Data::AssetId& assetId)
                {
                    // Cleared before the selection is made, because a filter still set in the
                    // browser could keep the slice's entry from being shown.
                    AssetBrowser::AssetBrowserViewRequestBus::Broadcast(&AssetBrowser::AssetBrowserViewRequests::ClearFilter);
                    AssetBrowser::AssetBrowserViewRequestBus::Broadcast(&AssetBrowser::AssetBrowserViewRequests::SelectProduct, assetId);
                });
        }

        void PopulateSliceRelationshipViewMenu(QMenu& menu, const VQ::EntityId& entityId,
            const VQ::SliceComponent::EntityAncestorList& ancestors, SliceSelectedCallback callback)
        {
            PopulateAncestorMenu(menu, entityId, ancestors, Tr("Open in Slice Relationship View"),
                Tr("Opens this slice in the Slice Relationship View"), callback,
                [](const VQ::Data::AssetId& assetId)
                {
                    SliceRelationshipRequestBus::Broadcast(&SliceRelationshipRequests::OnSliceRelationshipViewRequested, assetId);
                });
        }

        // Goes from the ancestor's slice reference to its asset id, from there to the catalog
        // path, and shows the file name of that path. The caller owns neither the action nor its
        // widgets: they hang on `parentMenu` until the action takes the container. The caller
        // still has to add the action to a menu and connect it.
        QWidgetAction* MakeSliceMenuItem(const VQ::EntityId& /*entityId*/, const VQ::SliceComponent::Ancestor& ancestor, QMenu* parentMenu,
            int indentation, const QPixmap& icon, const QString& toolTip, VQ::Data::AssetId& sliceAssetId)
        {
            const VQ::SliceComponent::SliceReference* reference = ancestor.m_sliceAddress.GetReference();
            if (!reference)
            {
                return nullptr;
            }
            // Written before the name is known, so the caller's id is set even when the row fails
            // below; it stays untouched when the reference is null.
            sliceAssetId = reference->GetSliceAsset().GetId();
            VQStd::string path;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, sliceAssetId);
            VQStd::string fileName;
            VQ::StringFunc::Path::GetFullFileName(path.c_str(), fileName);
            // Catches both an id the catalog has no path for and a path that holds no file name;
            // the row is dropped with a warning and the other ancestors still get theirs.
            if (fileName.empty())
            {
                VQ_Warning("PopulateFindSliceMenu", false, "Failed to determine path/name for slice with id %s",
                    sliceAssetId.ToString().c_str());
                return nullptr;
            }

            auto* action = new QWidgetAction(parentMenu);
            auto* container = new QWidget(parentMenu);
            container->setObjectName("SliceHierarchyMenuItem");
            VqQtComponents::Style::addClass(container, "WidgetAction");
            auto* layout = new QHBoxLayout(container);
            // An empty label of fixed width serves as the indentation; adding it to the layout
            // moves it from the menu to the container, as with the two labels after it.
            auto* indent = new QLabel(parentMenu);
            indent->setFixedSize(indentation, GetSliceItemHeight());
            layout->addWidget(indent);
            auto* iconLabel = new QLabel(parentMenu);
            iconLabel->setPixmap(icon);
            iconLabel->setFixedSize(GetSliceItemIconSize());
            layout->addWidget(iconLabel);
            auto* name = new QLabel(QString::fromUtf8(fileName.c_str()), parentMenu);
            name->setTextFormat(Qt::PlainText); // a slice's file name, whatever characters it holds
            name->setToolTip(toolTip);
            layout->addWidget(name);
            // The action takes ownership of the container here, so both go away together.
            action->setDefaultWidget(container);
            return action;
        }

        void CreateSliceAssetContextMenu(QMenu* menu, const VQStd::string& fullFilePath)
        {
            if (!menu)
            {
                return;
            }
            // `found` starts false and `assetId` invalid, so a request that nobody answers ends
            // the same way as a path that is not known: no entry is added.
            VQStd::string relativePath;
            bool found = false;
            AssetSystem::AssetSystemRequestBus::BroadcastResult(
                found, &AssetSystem::AssetSystemRequest::GetRelativeProductPathFromFullSourceOrProductPath, fullFilePath, relativePath);
            VQ::Data::AssetId assetId;
            if (found)
            {
                VQ::Data::AssetCatalogRequestBus::BroadcastResult(assetId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath,
                    relativePath.c_str(), VQ::Data::AssetType(), false);
            }
            // One check for both failures, the path that could not be made relative and the
            // relative path without an asset id.
            if (!assetId.IsValid())
            {
                return;
            }
            // Read once while the menu is built. The label and the handler share this value, so
            // choosing the entry does what its text says even if the flag changed while the menu
            // was open.
            const bool isDynamic = IsDynamic(assetId);
            QAction* action = menu->addAction(isDynamic ? Tr("Unset Dynamic Slice") : Tr("Set Dynamic Slice"));
            action->setShortcut(QKeySequence());
            QObject::connect(action, &QAction::triggered, [assetId, isDynamic]() { SetIsDynamic(assetId, !isDynamic); });
        }
    } // namespace SliceUtilities
} // namespace VqToolsFramework
