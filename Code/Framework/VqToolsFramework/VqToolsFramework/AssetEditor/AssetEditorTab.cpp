/*
 * Edits one asset in a Qt tab, through either a document property editor or a reflected one.
 * Loading clones the asset into a private working copy, the editor changes that copy, and finished
 * edits set a dirty flag that the save paths test. An asset with a valid id is saved by taking a
 * byte snapshot, checking the source file out and writing the snapshot; one without an id goes
 * through a file dialog, and the catalog's later listing of the new file makes the tab load it. An
 * empty m_assetId therefore means that the tab has no known file. Dialogs, menus and the check-out
 * wait run nested event loops, so code after them must first make sure that the tab still exists.
 */
#include <VqToolsFramework/AssetEditor/AssetEditorTab.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetEditor/AssetEditorHeader.h>
#include <VqToolsFramework/AssetEditor/AssetEditorValidationBus.h>
#include <VqToolsFramework/AssetEditor/AssetEditorWidget.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/SourceControl/SourceControlAPI.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/FilteredDPE.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqFramework/Application/ApplicationAPI.h>

#include <VqQtComponents/Components/Widgets/FileDialog.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqCore/Utils/WholeFile.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cctype>
#include <cstring>
#include <memory>

namespace VqToolsFramework::AssetEditor
{
    namespace
    {
        // These texts are functions rather than stored strings, so each use is translated with the
        // language installed at that moment.
        QString AssetCreatedText() { return QCoreApplication::translate("AssetEditorTab", "Asset created!"); }
        QString AssetSavedText() { return QCoreApplication::translate("AssetEditorTab", "Asset saved!"); }
        QString AssetSavingText() { return QCoreApplication::translate("AssetEditorTab", "Asset saving!"); }
        QString SaveFailedText()
        {
            return QCoreApplication::translate("AssetEditorTab", "Failed to save asset due to validation error, check the log!");
        }

        //! The key under which the property editor keeps this asset's row expansion.
        VQ::u32 EditorStateKey(const VQ::Data::AssetId& id)
        {
            // The record is zeroed and filled byte by byte, so the checksum depends only on the id
            // and not on padding or the machine's byte order. The guid takes bytes 0 to 15 and the
            // sub id bytes 16 to 19, lowest byte first: 0x01020304 is stored as 04 03 02 01. The
            // last 12 bytes stay zero but still count in the checksum, so changing the record's
            // size would change every key.
            unsigned char record[32] = {};
            static_assert(sizeof(id.m_guid) == 16);
            std::memcpy(record, &id.m_guid, 16);
            for (int i = 0; i < 4; ++i)
            {
                record[16 + i] = static_cast<unsigned char>((id.m_subId >> (8 * i)) & 0xFF);
            }
            return static_cast<VQ::u32>(VQ::Crc32(record, sizeof(record)));
        }
    } // namespace

    // Builds one of the two property editors and places it under the header. The choice is made
    // once, here, and the rest of the class follows it through m_useDocumentEditor or by testing
    // the editor pointers for null, so a tab never switches editors during its life.
    AssetEditorTab::AssetEditorTab(QWidget* parent)
        : QWidget(parent)
    {
        VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQ_Assert(m_serializeContext, "Failed to retrieve serialize context.");

        setObjectName(QStringLiteral("AssetEditorTab"));

        // Without a console, or when the variable cannot be read as a bool, m_useDocumentEditor
        // keeps its initial value. Changing the variable later affects only tabs opened
        // afterwards.
        if (VQ::IConsole* console = VQ::Interface<VQ::IConsole>::Get())
        {
            bool useDocumentEditor = false;
            if (console->GetValueAs("ed_enableDPEAssetEditor", useDocumentEditor) == VQ::GetValueResult::Success)
            {
                m_useDocumentEditor = useDocumentEditor;
            }
        }

        if (m_useDocumentEditor)
        {
            m_reflectionAdapter = VQStd::make_shared<VQ::DocumentPropertyEditor::ReflectionAdapter>();
            m_filteredEditor = new FilteredDPE(this);
            m_documentEditor = m_filteredEditor->GetDPE();
            // The document editor reports edits through this handler, whereas the reflected editor
            // is handed the tab itself in Setup. Both routes end in DirtyAsset.
            m_documentChangeHandler = VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeEvent::Handler(
                [this](const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo& changeInfo) {
                    OnDocumentPropertyChanged(changeInfo);
                });
            m_reflectionAdapter->ConnectPropertyChangeHandler(m_documentChangeHandler);
        }
        else
        {
            m_reflectedEditor = new ReflectedPropertyEditor(this);
            m_reflectedEditor->Setup(m_serializeContext, this, true, 250);
        }
        QWidget* editor = EditorWidget();
        editor->setObjectName(QStringLiteral("AssetEditorWidgetPropertyEditor"));
        editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        editor->show();

        auto* layout = new QVBoxLayout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_headerWidget = new Ui::AssetEditorHeader(this);
        m_headerWidget->show();
        layout->addWidget(m_headerWidget);
        editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(editor);
        setLayout(layout);

        VqFramework::AssetCatalogEventBus::Handler::BusConnect();

        // The owner is looked up two levels above the tab, so the tab must be built with its
        // container as parent, already placed inside the AssetEditorWidget. With another
        // arrangement the cast gives null: loading and saving still work without an owner, but
        // CreateAsset refuses.
        m_ownerWindow = parent ? qobject_cast<AssetEditorWidget*>(parent->parent()) : nullptr;
        InitToolsFrameworkResources();
        m_saveWarningIcon = QIcon(QStringLiteral(":/Cards/img/UI20/Cards/warning.svg"));
    }

    // The buses hold the tab as a handler, so it leaves both of them before its members are
    // destroyed and no late asset answer or catalog event can reach a half-destroyed object.
    AssetEditorTab::~AssetEditorTab()
    {
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
    }

    // Gives the widget that sits in the layout, whichever editor is in use. In document mode that
    // is the filtered editor, which wraps the document editor, so enabling or disabling it covers
    // the search box too.
    QWidget* AssetEditorTab::EditorWidget() const
    {
        if (m_filteredEditor)
        {
            return m_filteredEditor;
        }
        return m_reflectedEditor;
    }

    // Makes the tab show an existing asset. The load is waited for, and a ready asset is handed
    // straight to OnAssetReady; otherwise the tab listens on the asset bus with its editor
    // disabled, so that nobody edits the previous asset under the new id.
    void AssetEditorTab::LoadAsset(VQ::Data::AssetId assetId, VQ::Data::AssetType assetType, QString assetName)
    {
        m_assetId = assetId;
        m_displayName = assetName;
        // An asset asked for before is not this tab's any more: its answer, whenever it comes, would be edited under
        // the new id and saved over the new asset's file.
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
        if (!VQ::Data::AssetManager::IsReady())
        {
            return;
        }
        VQ::Data::Asset<VQ::Data::AssetData> asset =
            VQ::Data::AssetManager::Instance().GetAsset(assetId, assetType, VQ::Data::AssetLoadBehavior::QueueLoad);
        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(asset);
        // Waiting for the load to complete does not prove that it succeeded, so both the data and
        // its ready state are checked before the asset is used.
        if (asset.GetData() && asset.GetData()->IsReady())
        {
            OnAssetReady(asset);
            return;
        }
        VQ::Data::AssetBus::MultiHandler::BusConnect(assetId);
        EditorWidget()->setEnabled(false);
    }

    // Takes a loaded asset into the tab, replacing whatever was edited before. The tab stops
    // listening for this id first, and the dirty flag is cleared because the new working copy
    // matches its source.
    void AssetEditorTab::OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        m_dirtyFlag = false;
        VQ::Data::AssetBus::MultiHandler::BusDisconnect(asset.GetId());

        // The working copy gets a random id of its own, so edits stay out of the loaded asset that
        // the rest of the program may be using. They reach the file only through a save.
        m_workingAsset = VQ::Data::AssetManager::Instance().CreateAsset(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), asset.GetType(), VQ::Data::AssetLoadBehavior::QueueLoad);
        if (VQ::SerializeContext* context = VQ::EntityUtils::GetApplicationSerializeContext();
            context && m_workingAsset.GetData() && asset.GetData())
        {
            context->CloneObjectInplace(m_workingAsset.GetData(), asset.GetData(), asset.GetType());
        }
        // The key comes from the source asset's id and not from the working copy's. The latter is
        // random on each load, so the row expansion kept for this asset would never be found
        // again.
        m_editorStateKey = EditorStateKey(asset.GetId());
        UpdatePropertyEditor(m_workingAsset);

        if (!m_assetId.IsValid())
        {
            SetStatusText(AssetCreatedText());
        }
        SetupHeader();
        if (m_ownerWindow)
        {
            m_ownerWindow->SetCurrentTab(this);
            m_ownerWindow->UpdateSaveMenuActionsStatus();
            m_ownerWindow->AddRecentPath(asset.GetType(), asset.GetHint());
        }
    }

    void AssetEditorTab::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        OnAssetReady(asset);
    }

    // Ends a load that failed. In the reflected editor the previous rows are removed so that they
    // cannot pass for the asset that was asked for, and the user is told by a message box as well
    // as the log.
    void AssetEditorTab::OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        m_dirtyFlag = false;
        if (m_reflectedEditor)
        {
            m_reflectedEditor->ClearInstances();
        }
        VQ::Data::AssetBus::MultiHandler::BusDisconnect(asset.GetId());
        const QString message = tr("Failed to load %1!").arg(QString::fromUtf8(asset.GetHint().c_str()));
        // The message contains the asset's hint, so it is passed as an argument and not as the
        // format string; a percent sign in a file name is then printed as it stands.
        VQ_Error("Asset Editor", false, "%s", message.toUtf8().constData());
        VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Error!"), message);
    }

    // Starts a new asset that exists only in memory. The requester's id is kept because the
    // creation is announced much later, in OnCatalogAssetAdded, once the saved file is listed.
    void AssetEditorTab::CreateAsset(VQ::Data::AssetType assetType, QString assetName, const VQ::Uuid& requesterId)
    {
        m_creationRequesterId = requesterId;
        // Creation needs an owner window, both to check the type and because the calls below use
        // it without a null test. The return after the assertion keeps that promise in builds
        // where assertions do not stop the program.
        if (!m_ownerWindow || !m_ownerWindow->IsValidAssetType(assetType))
        {
            VQ_Assert(false,
                "The AssetEditorTab only supports Generic Asset Types, make sure your type has a handler that implements "
                "GenericAssetHandler");
            return;
        }
        // An asset still on its way is not this tab's any more: its answer would take the new asset's place.
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
        // The empty id is what later sends a save to the file dialog. The random id made next only
        // identifies the asset in memory and its row expansion; it names no file.
        m_assetId = VQ::Data::AssetId();
        const VQ::Data::AssetId newId(VQ::Uuid::CreateRandom(), 0);
        m_workingAsset = VQ::Data::AssetManager::Instance().CreateAsset(newId, assetType, VQ::Data::AssetLoadBehavior::QueueLoad);
        // A new asset counts as changed from the start, so closing the tab at once still asks
        // whether to save it.
        m_dirtyFlag = true;
        m_ownerWindow->UpdateTabTitle(this);
        m_ownerWindow->UpdateSaveMenuActionsStatus();
        SetStatusText(QString());
        if (m_reflectedEditor)
        {
            m_reflectedEditor->ClearInstances();
        }
        m_displayName = assetName;
        m_editorStateKey = EditorStateKey(newId);
        UpdatePropertyEditor(m_workingAsset);
        // Rows exist only after UpdatePropertyEditor has given the editor its data, so the
        // expansion has to follow it.
        ExpandAll();
        SetStatusText(AssetCreatedText());
        SetupHeader();
        m_ownerWindow->UpdateTabTitle(this);
        m_ownerWindow->SetCurrentTab(this);
    }

    // Points the active editor at the asset's own data, without making a copy, so edits change
    // that object directly. The caller must keep the asset alive as long as it is shown; both
    // callers pass m_workingAsset, which does. Enabling the editor here undoes the disabling done
    // by LoadAsset while it waits.
    void AssetEditorTab::UpdatePropertyEditor(VQ::Data::Asset<VQ::Data::AssetData>& asset)
    {
        if (m_useDocumentEditor)
        {
            m_reflectionAdapter->SetValue(asset.GetData(), asset.GetType());
            // Through the filtered editor, so that its search box filters the asset's rows.
            m_filteredEditor->SetAdapter(m_reflectionAdapter);
            m_filteredEditor->setEnabled(true);
            m_documentEditor->SetSavedStateKey(m_editorStateKey, "AssetEditor");
            return;
        }
        // Instances add up in the reflected editor, so the old one is removed before the new one
        // is added. The state key is set before the rows are rebuilt so that the rebuild can use
        // the expansion stored under it. An asset without data leaves the editor empty.
        m_reflectedEditor->ClearInstances();
        m_reflectedEditor->SetSavedStateKey(m_editorStateKey);
        if (asset.GetData())
        {
            m_reflectedEditor->AddInstance(asset.GetData(), asset.GetType());
        }
        m_reflectedEditor->InvalidateAll();
        m_reflectedEditor->setEnabled(true);
    }

    // Shows the folder of the asset's catalog path. For "notes/door.note" the last slash is at
    // index 5, so the first five characters, "notes", are shown; a path with no slash leaves only
    // the label. An empty path, as for an id the catalog does not know, reads "Unsaved". m_assetId
    // must be up to date before the call.
    void AssetEditorTab::SetupHeader()
    {
        VQStd::string path;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, m_assetId);
        QString text = QStringLiteral("<b>%1</b>").arg(tr("Asset location: "));
        if (!path.empty())
        {
            const auto slash = path.rfind('/');
            if (slash != VQStd::string::npos)
            {
                // The header is rich text; the folder is a name, escaped so it shows as it stands.
                text += QString::fromUtf8(path.c_str(), static_cast<int>(slash)).toHtmlEscaped();
            }
        }
        else
        {
            text += tr("Unsaved");
        }
        m_headerWidget->setName(text);
        InitToolsFrameworkResources();
        m_headerWidget->setIcon(QIcon(QStringLiteral(":/TreeView/open_small.svg")));
        m_headerWidget->show();
    }

    // The common end of every change. Besides the flag it refreshes the title and the save
    // actions, and the empty status removes a message such as "Asset saved!" that no longer holds.
    void AssetEditorTab::DirtyAsset()
    {
        m_dirtyFlag = true;
        if (m_ownerWindow)
        {
            m_ownerWindow->UpdateTabTitle(this);
            m_ownerWindow->UpdateSaveMenuActionsStatus();
        }
        SetStatusText(QString());
    }

    void AssetEditorTab::AfterPropertyModified(InstanceDataNode* /*node*/)
    {
        DirtyAsset();
    }

    void AssetEditorTab::OnDocumentPropertyChanged(const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo& changeInfo)
    {
        // Changes reported while an edit is still going on are passed over; only the finished one
        // marks the asset as changed, so one drag or typed value counts once.
        if (changeInfo.m_changeType == VQ::DocumentPropertyEditor::Nodes::ValueChangeType::FinishedEdit)
        {
            DirtyAsset();
        }
    }

    void AssetEditorTab::BeforePropertyModified(InstanceDataNode* node)
    {
        AssetEditorValidationRequestBus::Event(
            m_workingAsset.GetId(), &AssetEditorValidationRequests::AssetPropertyAboutToChange, node, m_workingAsset);
    }

    // Offers a reset only for a node whose value differs from its comparison node, since otherwise
    // there is nothing to go back to.
    void AssetEditorTab::RequestPropertyContextMenu(InstanceDataNode* node, const QPoint& position)
    {
        if (!node || !node->IsDifferentVersusComparison())
        {
            return;
        }
        // The menu runs its own event loop: the editor may rebuild its rows meanwhile and destroy the node. A node
        // shown in the editor is only touched while no rebuild has come and its row still shows it: rows are
        // pooled and nodes made again, so after a rebuild the same row and address may hold another node.
        const QPointer<PropertyRowWidget> shownBy = m_reflectedEditor ? m_reflectedEditor->GetWidgetFromNode(node) : nullptr;
        const bool shown = shownBy != nullptr;
        QMenu menu;
        // The flag is shared because the reset action's handler and the rebuild signal's handler
        // both hold it. The signal is connected with the menu as context, so that connection ends
        // together with the menu.
        auto rebuilt = std::make_shared<bool>(false);
        if (shown)
        {
            connect(m_reflectedEditor, &ReflectedPropertyEditor::releasePrompt, &menu, [rebuilt]() { *rebuilt = true; });
        }
        QAction* reset = menu.addAction(tr("Reset value"));
        connect(reset, &QAction::triggered, this, [this, node, shownBy, shown, rebuilt]() {
            // For a node that had a row, all three tests must pass: no rebuild was signalled, the
            // row still exists and it still shows this node. The node itself is not dereferenced
            // before that. A node that had no row cannot be checked this way, so it goes straight
            // on to the copy.
            if (shown && (*rebuilt || !shownBy || shownBy->GetNode() != node))
            {
                return;
            }
            if (const InstanceDataNode* comparison = node->GetComparisonNode())
            {
                InstanceDataHierarchy::CopyInstanceData(comparison, node, m_serializeContext);
                if (!m_reflectedEditor)
                {
                    return;
                }
                if (PropertyRowWidget* row = m_reflectedEditor->GetWidgetFromNode(node))
                {
                    row->DoPropertyNotify(0);
                }
                m_reflectedEditor->QueueInvalidation(RefreshValues);
            }
        });
        menu.exec(position);
    }

    // Completes a save under a new name: once the catalog lists the file that SaveImpl wrote, the
    // tab loads it under its real id and tells whoever asked for the creation.
    void AssetEditorTab::OnCatalogAssetAdded(const VQ::Data::AssetId& assetId)
    {
        VQ::Data::AssetInfo info;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, assetId);
        // The listed file is the one saved only when the saved path ends with its relative path at a
        // folder boundary: anywhere inside it, "door.note" would match a save of "notes/bigdoor.note".
        const VQStd::string& relative = info.m_relativePath;
        const std::size_t saved = m_pendingSavePath.size();
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // shorter saved path. With "c:/proj/assets/notes/door.note" (30 characters) and
        // "notes/door.note" (15), the comparison starts at index 15 and the character at index 14
        // must be a separator. While no save is awaited the saved path is empty and nothing
        // matches.
        const bool isSavedFile = !relative.empty() && saved >= relative.size()
            && m_pendingSavePath.compare(saved - relative.size(), relative.size(), relative) == 0
            && (saved == relative.size() || m_pendingSavePath[saved - relative.size() - 1] == '/'
                || m_pendingSavePath[saved - relative.size() - 1] == '\\');
        if (info.m_assetType != m_workingAsset.GetType() || !isSavedFile)
        {
            return;
        }
        // Forgotten before the load, so a second listing of the same file does not load it again
        // over edits made since.
        m_pendingSavePath.clear();
        m_catalogRelativePath = info.m_relativePath;
        LoadAsset(assetId, info.m_assetType, m_displayName);
        m_assetId = assetId;
        AssetEditorNotificationsBus::Event(m_creationRequesterId, &AssetEditorNotifications::OnAssetCreated, assetId);
    }

    // Keeps the user's work when the file behind the tab disappears. The working copy stays as it
    // is, but it loses its id and is marked as changed, so the next save asks for a new place.
    // Only a file whose listing was matched in OnCatalogAssetAdded is recognised here.
    void AssetEditorTab::OnCatalogAssetRemoved(const VQ::Data::AssetId& /*assetId*/, const VQ::Data::AssetInfo& assetInfo)
    {
        if (assetInfo.m_assetType != m_workingAsset.GetType() || m_catalogRelativePath.empty()
            || assetInfo.m_relativePath != m_catalogRelativePath)
        {
            return;
        }
        m_catalogRelativePath.clear();
        // The file may still be loading: its answer would take the place of the asset the tab edits from now on.
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
        m_assetId = VQ::Data::AssetId();
        m_displayName = QStringLiteral("New Asset");
        // A load that was still awaited had disabled the editor, and with the bus disconnected no
        // answer will enable it again.
        EditorWidget()->setEnabled(true);
        DirtyAsset();
    }

    void AssetEditorTab::ExpandAll()
    {
        if (m_documentEditor)
        {
            m_documentEditor->ExpandAll();
        }
        else
        {
            m_reflectedEditor->ExpandAll(true);
        }
    }

    void AssetEditorTab::CollapseAll()
    {
        if (m_documentEditor)
        {
            m_documentEditor->CollapseAll();
        }
        else
        {
            m_reflectedEditor->CollapseAll(true);
        }
    }

    // Queues the update instead of running it, so the text is put together after the calling
    // method has finished. CreateAsset relies on this: it clears the status before it sets
    // m_displayName, yet the label shows the new name. The call goes by method name, so renaming
    // ApplyStatusText or changing its parameter fails only at run time. Qt drops the queued call
    // if the tab is deleted first.
    void AssetEditorTab::SetStatusText(const QString& text)
    {
        QMetaObject::invokeMethod(this, "ApplyStatusText", Qt::QueuedConnection, Q_ARG(QString, text));
    }

    // Joins the current display name and the status, as in "door.note - Asset saved!"; an empty
    // status leaves the name alone.
    void AssetEditorTab::ApplyStatusText(QString newStatus)
    {
        QString text = QStringLiteral("%1").arg(m_displayName);
        if (!newStatus.isEmpty())
        {
            text += QStringLiteral(" - ") + newStatus;
        }
        if (m_ownerWindow)
        {
            m_ownerWindow->GetStatusLabel()->setText(text);
        }
    }

    // For an asset with no file the result is that of the dialog. Otherwise it is true whatever
    // became of the write, so a caller who needs the outcome must listen to the signals sent by
    // FinishSourceSave.
    bool AssetEditorTab::SaveAsset()
    {
        if (!m_assetId.IsValid())
        {
            return SaveAsDialog();
        }
        if (m_dirtyFlag)
        {
            SaveAssetImpl({});
        }
        return true;
    }

    // Asks about unsaved changes before the tab closes. False means that the user cancelled and
    // the caller should stop closing; a clean tab runs the callback at once without a question.
    bool AssetEditorTab::TrySaveAsset(const VQStd::function<void()>& closeCallback)
    {
        if (m_savePending)
        {
            SaveAssetImpl(closeCallback);
            return true;
        }
        if (!m_dirtyFlag)
        {
            if (closeCallback)
            {
                closeCallback();
            }
            return true;
        }
        // Cleared before the question so that a "No" given to an earlier one does not linger.
        m_refusedSave = false;

        QMessageBox box(QMessageBox::NoIcon, tr("Save Changes?"),
            tr("Would you like to save the changes to %1 prior to closing?").arg(m_displayName),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setTextFormat(Qt::PlainText); // the question names the asset
        box.setIconPixmap(m_saveWarningIcon.pixmap(48, 48));
        // Keeps the question on one line: the box would otherwise wrap it at its own narrow width.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        {
            // The spacer goes into a new row below the existing ones and spans all columns, so it
            // widens the box without moving its contents. A question measured at 300 pixels asks
            // for 420, which leaves room beside the text for the icon and margins.
            const int width = box.fontMetrics().horizontalAdvance(box.text()) + 120;
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                grid->columnCount());
        }
        // The window may take the tab down while the question runs its event loop: a tab gone by then saves nothing,
        // and only a Cancel stops the caller. Taken as a Cancel, any answer would leave the other tabs of a "Save
        // All and Close" unasked and their changes unsaved.
        const QPointer<AssetEditorTab> self(this);
        const int answer = box.exec();
        if (!self)
        {
            if (answer == QMessageBox::Cancel)
            {
                return false;
            }
            if (closeCallback)
            {
                closeCallback();
            }
            return true;
        }
        // Pressing Escape or closing the box counts as Cancel, because the box has a Cancel
        // button, and so lands in the default case.
        switch (answer)
        {
        case QMessageBox::Yes:
            SaveAssetImpl(closeCallback);
            return true;
        case QMessageBox::No:
            m_refusedSave = true;
            if (closeCallback)
            {
                closeCallback();
            }
            return true;
        default:
            return false;
        }
    }

    // The common save path. An asset without an id goes to the dialog and a clean one needs no
    // write; otherwise the bytes are captured first and written by FinishSourceSave once the
    // check-out has succeeded.
    void AssetEditorTab::SaveAssetImpl(const VQStd::function<void()>& closeCallback)
    {
        if (!m_assetId.IsValid())
        {
            const QPointer<AssetEditorTab> alive(this);
            SaveAsDialog();
            if (!alive)
            {
                return;
            }
            if (closeCallback)
            {
                // A tab saved under its new name is clean, and the callback closes and deletes it.
                closeCallback();
                if (!alive)
                {
                    return;
                }
            }
            if (m_ownerWindow)
            {
                m_ownerWindow->UpdateTabTitle(this);
            }
            return;
        }
        if (!m_dirtyFlag)
        {
            if (m_ownerWindow)
            {
                m_ownerWindow->UpdateTabTitle(this);
            }
            return;
        }
        SetStatusText(AssetSavingText());
        GenerateSaveDataSnapshot();
        // Cleared right after the snapshot and not after the write. A change that arrives during
        // the check-out then sets the flag again and stays marked as unsaved, since it is not in
        // the snapshot. A failed save sets the flag back.
        m_dirtyFlag = false;
        if (m_ownerWindow)
        {
            m_ownerWindow->UpdateSaveMenuActionsStatus();
        }
        if (m_savePending)
        {
            // The pending save writes the snapshot just taken.
            return;
        }
        // Set before the check-out because its wait handles events, and another save may come in
        // through them. That save only renews the snapshot and returns, so no second check-out
        // starts inside the first.
        m_savePending = true;
        const QPointer<AssetEditorTab> guard(this);
        // Tells a check-out that reported something from one that returned without calling back.
        // It is shared because a source control provider may keep a copy of the callback longer
        // than this method runs.
        auto completed = std::make_shared<bool>(false);
        AssetCheckoutCommon(m_assetId, m_workingAsset, m_serializeContext,
            [guard, closeCallback, completed](bool success, const VQStd::string& error, const VQStd::string& fullPath) {
                *completed = true;
                if (guard)
                {
                    guard->FinishSourceSave(success, error, fullPath, closeCallback);
                }
            });
        if (!guard)
        {
            return;
        }
        if (!*completed)
        {
            // The check-out gave up before any completion (the bound asset has no catalog path):
            // nothing was written, so the edits stay unsaved and a later save may try again.
            m_savePending = false;
            m_dirtyFlag = true;
            if (m_ownerWindow)
            {
                m_ownerWindow->UpdateSaveMenuActionsStatus();
            }
            SetStatusText(SaveFailedText());
        }
        if (m_ownerWindow)
        {
            m_ownerWindow->UpdateTabTitle(this);
        }
    }

    // Writes the snapshot, not the working copy, so the file holds the asset as it was when the
    // snapshot was taken. Any failure, whether of the check-out or the write, marks the asset as
    // changed again and sends the error text to listeners.
    void AssetEditorTab::FinishSourceSave(bool success, const VQStd::string& error, const VQStd::string& fullPath,
                                          const VQStd::function<void()>& closeCallback)
    {
        VQStd::string errorText = error;
        if (success)
        {
            // Prepared before the attempt, since an empty snapshot and a failed write both fall
            // through to the failure steps below, where the passed-in error would be empty.
            errorText = VQStd::string("Could not write asset file: ") + fullPath + ".";
            if (!m_saveSnapshot.empty() && VQ::Utils::SaveStreamToFile(fullPath.c_str(), m_saveSnapshot))
            {
                m_saveSnapshot.clear();
                Q_EMIT OnAssetSavedSignal();
                if (m_ownerWindow && m_workingAsset.GetData())
                {
                    m_ownerWindow->AddRecentPath(m_workingAsset.GetType(), fullPath);
                }
                if (m_reflectedEditor)
                {
                    m_reflectedEditor->QueueInvalidation(RefreshAttributesAndValues);
                }
                SetStatusText(AssetSavedText());
                // The save is over before the close callback runs: closing the tab deletes it.
                m_savePending = false;
                if (closeCallback)
                {
                    closeCallback();
                }
                return;
            }
        }
        m_dirtyFlag = true;
        if (m_ownerWindow)
        {
            m_ownerWindow->UpdateSaveMenuActionsStatus();
        }
        SetStatusText(SaveFailedText());
        m_savePending = false;
        // Last: a listener may close the tab.
        Q_EMIT OnAssetSaveFailedSignal(errorText);
    }

    // Turns the asset into its file bytes with the handler registered for its type. With no asset
    // manager, no handler or no data it returns false and leaves the buffer untouched.
    bool AssetEditorTab::SerializeWorkingAsset(const VQ::Data::Asset<VQ::Data::AssetData>& asset, VQStd::vector<VQ::u8>& bytes) const
    {
        VQ::Data::AssetHandler* handler =
            VQ::Data::AssetManager::IsReady() ? VQ::Data::AssetManager::Instance().GetHandler(asset.GetType()) : nullptr;
        if (!handler || !asset.GetData())
        {
            return false;
        }
        VQ::IO::BasicByteContainerStream<VQStd::vector<VQ::u8>> stream(&bytes);
        return handler->SaveAssetData(asset, &stream);
    }

    void AssetEditorTab::GenerateSaveDataSnapshot()
    {
        // Listeners are told before the bytes are made, so whatever they still adjust in the asset
        // becomes part of the snapshot.
        AssetEditorValidationRequestBus::Event(m_assetId, &AssetEditorValidationRequests::AssetAboutToSave, m_workingAsset);
        VQStd::vector<VQ::u8> bytes;
        if (SerializeWorkingAsset(m_workingAsset, bytes))
        {
            // The bytes are built in a local buffer and moved over only when complete, so a
            // serialization that stops halfway never lands in the snapshot.
            m_saveSnapshot = std::move(bytes);
        }
    }

    bool AssetEditorTab::SaveAssetToPath(VQStd::string_view assetPath)
    {
        return SaveImpl(m_workingAsset, QString::fromUtf8(assetPath.data(), static_cast<int>(assetPath.size())));
    }

    // Writes the asset directly to a chosen path and binds the tab to it. An empty path, which is
    // what a cancelled dialog gives, returns false and changes nothing.
    bool AssetEditorTab::SaveImpl(const VQ::Data::Asset<VQ::Data::AssetData>& asset, const QString& saveAsPath)
    {
        if (saveAsPath.isEmpty())
        {
            return false;
        }
        VQStd::string filePath = saveAsPath.toUtf8().constData();
        if (m_reflectedEditor)
        {
            // Refreshes still queued in the editor are carried out before the asset is read.
            m_reflectedEditor->ForceQueuedInvalidation();
        }

        VQStd::vector<VQ::u8> bytes;
        // The bytes are made before source control or the disk is involved, so an asset that
        // cannot be serialized leaves the existing file and the awaited path as they were.
        if (!SerializeWorkingAsset(asset, bytes))
        {
            SetStatusText(SaveFailedText());
            return false;
        }
        VqFramework::ApplicationRequestBus::Broadcast(&VqFramework::ApplicationRequests::NormalizePathKeepCase, filePath);
        VQStd::string awaitedBefore = std::move(m_pendingSavePath);
        // Noted before the write so that the catalog's listing finds it whenever it comes. Only
        // this copy is put in lower case, "Notes/Door.note" becoming "notes/door.note"; filePath
        // keeps its case for the file itself. The previous awaited path is kept aside and restored
        // if the write fails.
        m_pendingSavePath = filePath;
        for (char& c : m_pendingSavePath)
        {
            c = VQ::StringFunc::Ascii::ToLower(c);
        }
        // The answer is ignored and not waited for: whether the write below succeeds is what
        // decides the result.
        SourceControlCommandBus::Broadcast(
            &SourceControlCommands::RequestEdit, filePath.c_str(), true, [](bool, SourceControlFileInfo) {});
        // Replaced only once every byte is down: a full disk or a size limit keeps the file saved before whole. The
        // edits then stay unsaved, and this file's listing is not awaited.
        if (!VQ::Utils::WriteFile(std::as_bytes(std::span<const VQ::u8>(bytes.data(), bytes.size())), VQ::IO::PathView(filePath),
                                  VQ::Utils::MissingFolders::Refuse))
        {
            m_pendingSavePath = std::move(awaitedBefore);
            VQ_Warning("Asset Editor Widget", false, "Could not write the whole file (%s).", filePath.c_str());
            SetStatusText(SaveFailedText());
            return false;
        }

        VQ::Data::AssetInfo sourceInfo;
        VQStd::string watchFolder;
        bool found = false;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            found, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, filePath.c_str(), sourceInfo, watchFolder);
        // When the asset system already knows the file, the tab takes its id at once and the next
        // save goes to it without a dialog. Otherwise the id stays as it was until
        // OnCatalogAssetAdded supplies it.
        if (found)
        {
            m_assetId = sourceInfo.m_assetId;
        }
        VQStd::string name = filePath;
        if (VQ::StringFunc::Path::Normalize(name))
        {
            VQ::StringFunc::Path::StripPath(name);
            m_displayName = QString::fromUtf8(name.c_str());
        }
        m_dirtyFlag = false;
        if (m_ownerWindow)
        {
            m_ownerWindow->AddRecentPath(asset.GetType(), filePath);
            m_ownerWindow->UpdateTabTitle(this);
        }
        SetStatusText(AssetCreatedText());
        return true;
    }

    // Asks for a file and saves the working copy there. It returns false when the folder cannot be
    // made, the dialog is cancelled, the tab is gone or the write fails.
    bool AssetEditorTab::SaveAsDialog()
    {
        VQStd::vector<VQStd::string> extensions;
        VQ::AssetTypeInfoBus::Event(m_workingAsset.GetType(), &VQ::AssetTypeInfo::GetAssetTypeExtensions, extensions);
        QString filter;
        if (extensions.empty())
        {
            filter = tr("All Files (*.*)");
        }
        else
        {
            const char* displayName = nullptr;
            VQ::AssetTypeInfoBus::EventResult(displayName, m_workingAsset.GetType(), &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
            filter = QString::fromUtf8(displayName ? displayName : "") + QStringLiteral(" (");
            for (std::size_t i = 0; i < extensions.size(); ++i)
            {
                VQStd::string extension = extensions[i];
                // Types may list their extensions with or without a leading dot; dropping it makes
                // both ".note" and "note" come out as "*.note".
                if (!extension.empty() && extension.front() == '.')
                {
                    extension.erase(0, 1);
                }
                filter += (i == 0 ? QString() : QStringLiteral(", ")) + QStringLiteral("*.") + QString::fromUtf8(extension.c_str());
            }
            filter += QStringLiteral(")");
        }

        // The starting folder is the project's Assets folder unless the owner remembers a path for
        // this asset type. A remembered path longer than the limit is passed over and the default
        // stays.
        VQStd::string folder = VQStd::string(VQ::Utils::GetProjectPath().c_str()) + "/Assets";
        if (m_ownerWindow)
        {
            const QString recent = m_ownerWindow->GetRecentPathForAssetType(m_workingAsset.GetType());
            if (!recent.isEmpty())
            {
                const QByteArray bytes = recent.toUtf8();
                if (static_cast<std::size_t>(bytes.size()) > VQ::IO::MaxPathLength)
                {
                    VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu",
                        static_cast<std::size_t>(bytes.size()), static_cast<std::size_t>(VQ::IO::MaxPathLength));
                }
                else
                {
                    folder = bytes.constData();
                }
            }
        }
        if (!VQ::IO::SystemFile::Exists(folder.c_str()) && !VQ::IO::SystemFile::CreateDir(folder.c_str()))
        {
            VQ_Error("Zurodi Vuroda", false, "Failed to make new folder: %s", folder.c_str());
            return false;
        }
        QWidget* dialogParent = QApplication::activeWindow();
        if (!dialogParent)
        {
            dialogParent = GetEditorMainWindow();
        }
        // The dialog runs its own event loop, in which the window may take this tab down: a tab gone by then saves nothing.
        const QPointer<AssetEditorTab> alive(this);
        const QString path = VqQtComponents::FileDialog::GetSaveFileName(
            dialogParent, tr("Save As..."), QString::fromUtf8(folder.c_str()), filter);
        if (!alive)
        {
            return false;
        }
        return SaveImpl(m_workingAsset, path);
    }

    // Gets the source file ready for writing and reports through the callback before returning.
    // The one exception is an id without a catalog path: it returns without calling back, which
    // SaveAssetImpl recognises by its completed flag. It waits in a local event loop, so the
    // caller may be destroyed meanwhile and has to guard itself.
    void AssetCheckoutCommon(const VQ::Data::AssetId& assetId, VQ::Data::Asset<VQ::Data::AssetData> asset,
                             VQ::SerializeContext* /*serializeContext*/, const AssetCheckoutCallback& callback)
    {
        VQStd::string assetPath;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(assetPath, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
        if (assetPath.empty())
        {
            VQ_Assert(false, "A valid path needs to be resolved, if this failed, the provided asset path is not a valid asset.");
            return;
        }
        VQStd::string fullPath;
        AssetSystem::AssetSystemRequestBus::Broadcast(&AssetSystem::AssetSystemRequest::GetFullSourcePathFromRelativeProductPath, assetPath, fullPath);
        if (fullPath.empty())
        {
            callback(false, VQStd::string("Could not resolve path name for asset {") + assetId.ToString() + "}.", VQStd::string());
            return;
        }

        // Held by the responder as well: a provider may still answer after the wait below has given up.
        const auto answered = std::make_shared<bool>(false);
        // Set once the wait has ended without an answer and the refusal has been reported. A late
        // answer then does nothing, and the callback is not run a second time for the same
        // request.
        const auto gaveUp = std::make_shared<bool>(false);
        const SourceControlResponseCallback responder =
            [answered, gaveUp, assetId, asset, fullPath, callback](bool, SourceControlFileInfo info) mutable {
                if (*gaveUp)
                {
                    return;
                }
                // Only the Writeable flag decides; the success value that comes with the answer is
                // ignored. A file that can be written is thus accepted even if the provider
                // reports the request itself as failed.
                if (info.HasFlag(SourceControlFlags::Writeable))
                {
                    // Starts as a success because the event leaves it unchanged when nobody
                    // handles validation for this asset, and such an asset may be saved.
                    auto valid = VQ::Outcome<bool, VQStd::string>::Success(true);
                    AssetEditorValidationRequestBus::EventResult(
                        valid, assetId, &AssetEditorValidationRequests::ValidateAssetForSave, asset);
                    if (valid.IsSuccess())
                    {
                        AssetEditorValidationRequestBus::Event(assetId, &AssetEditorValidationRequests::AssetAboutToSave, asset);
                        callback(true, VQStd::string(), fullPath);
                    }
                    else
                    {
                        callback(false, valid.GetError(), fullPath);
                    }
                }
                else
                {
                    callback(false, VQStd::string("Could not check out asset file: ") + fullPath + ".", fullPath);
                }
                *answered = true;
            };
        if (!SourceControlCommandBus::HasHandlers())
        {
            // Nobody would ever answer and the wait below would never end: the file on disk decides.
            SourceControlFileInfo info;
            // A file that does not exist yet counts as writable, since the save will create it. An
            // existing read-only file leaves the flag unset and is reported as a failed check-out.
            if (!VQ::IO::SystemFile::Exists(fullPath.c_str()) || VQ::IO::SystemFile::IsWritable(fullPath.c_str()))
            {
                info.SetFlag(SourceControlFlags::Writeable);
            }
            responder(true, info);
            return;
        }
        SourceControlCommandBus::Broadcast(&SourceControlCommands::RequestEdit, fullPath.c_str(), true, responder);
        // A provider that leaves with the request unanswered (one deactivated drops what it still had queued) would
        // keep the editor spinning here for good: the check-out then counts as refused, and a later save may try again.
        while (!*answered && SourceControlCommandBus::HasHandlers())
        {
            // User input is held back, so nobody types into or closes the tab through the
            // interface during the wait, but other events still run. Each pass lasts at most about
            // 16 milliseconds, after which the events queued on the tick bus are run as well, so
            // that an answer queued there can arrive while this loop holds the main thread.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 16);
            VQ::TickBus::ExecuteQueuedEvents();
        }
        if (!*answered)
        {
            *gaveUp = true;
            callback(false, VQStd::string("Could not check out asset file: ") + fullPath + ".", fullPath);
        }
    }
} // namespace VqToolsFramework::AssetEditor
