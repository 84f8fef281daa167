/*
 * Lets the user choose a property's asset by typing, dropping, pasting or picking, and ties that
 * control to three kinds of value. A choice ends in SetSelectedAssetID, which stores the id,
 * refreshes the display and emits OnAssetIDChanged; the connected handler then writes the
 * property. Reading goes the other way with the control's signals blocked. The inspector may
 * destroy the control during a hook, a signal or a nested event loop, so several methods test a
 * QPointer before going on. The selected id and the default that stands in for it are kept apart.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>
#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/API/AssetEditorBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Thumbnails/ProductThumbnail.h>
#include <VqToolsFramework/ToolsComponents/EditorAssetMimeDataContainer.h>
#include <VqToolsFramework/AssetSystem/AssetSystemJobRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/UI/Logging/GenericLogPanel.h>
#include <VqToolsFramework/UI/Logging/LogTabSettings.h>
#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterListView.h>
#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterModel.h>

#include <VqQtComponents/Components/Utilities/ButtonInClick.h>
#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Utilities/MarkedText.h>
#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetSerializer.h>
#include <VqCore/Serialization/ClassData.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/EnginePaths.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCompleter>
#include <QFontMetrics>
#include <QClipboard>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QDialog>
#include <QMessageBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace VqToolsFramework
{
    PropertyAssetCtrl::PropertyAssetCtrl(QWidget* parent, QString validDropExtensions)
        : QWidget(parent)
        , m_validDropExtensions(std::move(validDropExtensions))
    {
        auto* layout = new QHBoxLayout();
        m_browseEdit = new VqQtComponents::BrowseEdit(this);
        m_browseEdit->lineEdit()->setFocusPolicy(Qt::StrongFocus);
        // The filter lets eventFilter see the line's focus changes, on which the completions are
        // refreshed or unfinished typing is replaced by the asset's name.
        m_browseEdit->lineEdit()->installEventFilter(this);
        m_browseEdit->setClearButtonEnabled(true);
        m_browseEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_browseEdit->lineEdit()))
        {
            connect(clear, &QToolButton::clicked, this, &PropertyAssetCtrl::OnClearButtonClicked);
        }
        connect(m_browseEdit->lineEdit(), &QLineEdit::textEdited, this, &PropertyAssetCtrl::OnTextChange);
        connect(m_browseEdit->lineEdit(), &QLineEdit::returnPressed, this, &PropertyAssetCtrl::OnReturnPressed);
        // Through the virtual, so that a control of a special kind picks its own way.
        connect(m_browseEdit, &VqQtComponents::BrowseEdit::attachedButtonTriggered, this, &PropertyAssetCtrl::PopupAssetPicker);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        // The line refuses drops so that they reach the control. A line edit that took them would
        // insert the dropped text instead of letting dropEvent look for an asset.
        m_browseEdit->lineEdit()->setAcceptDrops(false);
        setAcceptDrops(true);

        m_thumbnail = new ThumbnailPropertyCtrl(this);
        m_thumbnail->setFixedSize(40, 24);
        m_thumbnail->hide();

        m_editButton = new QToolButton(this);
        m_editButton->setAutoRaise(true);
        m_editButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/open-in-internal-app.svg")));
        m_editButton->setToolTip(QStringLiteral("Edit asset"));
        m_editButton->hide();

        layout->addWidget(m_thumbnail);
        layout->addWidget(m_browseEdit);
        layout->addWidget(m_editButton);
        setLayout(layout);
        // Focus given to the control lands in the line, and the line's policy is copied so that
        // tabbing and clicking treat the two alike.
        setFocusProxy(m_browseEdit->lineEdit());
        setFocusPolicy(m_browseEdit->lineEdit()->focusPolicy());
        connect(m_thumbnail, &ThumbnailPropertyCtrl::clicked, this, &PropertyAssetCtrl::OnThumbnailClicked);
        // The click may wait in a message box, in whose event loop the inspector may rebuild and let this control go:
        // the button then outlives it until the click is over.
        connect(m_editButton, &QToolButton::clicked, this,
            [this] { VqQtComponents::ButtonInClick::run(m_buttonInClick, m_editButton, this, [this] { OnEditButtonClicked(); }); });
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, &PropertyAssetCtrl::ShowContextMenu);
    }

    bool PropertyAssetCtrl::CanAcceptAsset(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType) const
    {
        // An id without a type is refused, since there is nothing to compare with the selectable
        // types. The comparison below is exact: a type merely related to a listed one does not
        // pass.
        if (!assetId.IsValid() || assetType.IsNull())
        {
            return false;
        }
        const VQStd::vector<VQ::Data::AssetType> selectable = GetSelectableAssetTypes();
        return std::find(selectable.begin(), selectable.end(), assetType) != selectable.end();
    }

    // Finds the first asset in the data that the field takes, trying the editor's asset list, then
    // asset browser entries, then local file URLs. Either of the first two formats, when present,
    // decides alone: a list with nothing suitable is refused without a look at the URLs. Both
    // outputs are optional and are reset at the start, so after a refusal they hold no older id.
    bool PropertyAssetCtrl::IsCorrectMimeData(const QMimeData* data, VQ::Data::AssetId* assetId, VQ::Data::AssetType* assetType) const
    {
        if (assetId)
        {
            *assetId = VQ::Data::AssetId();
        }
        if (assetType)
        {
            *assetType = VQ::Data::AssetType();
        }
        if (!data)
        {
            return false;
        }
        // Returns true in every case, so that a branch can fill the outputs and report success in
        // one statement.
        auto accept = [&](const VQ::Data::AssetId& id, const VQ::Data::AssetType& type)
        {
            if (assetId)
            {
                *assetId = id;
            }
            if (assetType)
            {
                *assetType = type;
            }
            return true;
        };
        if (data->hasFormat(EditorAssetMimeDataContainer::GetMimeType()))
        {
            EditorAssetMimeDataContainer container;
            if (!container.FromMimeData(data))
            {
                return false;
            }
            for (const auto& entry : container.m_assets)
            {
                if (CanAcceptAsset(entry.m_assetId, entry.m_assetType))
                {
                    return accept(entry.m_assetId, entry.m_assetType);
                }
            }
            return false;
        }
        if (data->hasFormat(AssetBrowser::AssetBrowserEntry::GetMimeType()))
        {
            VQStd::vector<const AssetBrowser::AssetBrowserEntry*> entries;
            if (!AssetBrowser::Utils::FromMimeData(data, entries))
            {
                return false;
            }
            for (const AssetBrowser::AssetBrowserEntry* entry : entries)
            {
                if (const AssetBrowser::ProductAssetBrowserEntry* product = FirstAcceptableProduct(entry))
                {
                    return accept(product->GetAssetId(), product->GetAssetType());
                }
            }
            return false;
        }
        auto extensionPasses = [this](const VQStd::string& path)
        {
            if (m_validDropExtensions.isEmpty())
            {
                return true;
            }
            // The extension runs from the last dot, so "rock.tex.snd" gives ".snd". A path without
            // a dot fails as soon as there is a list to check against.
            const std::size_t dot = path.rfind('.');
            if (dot == VQStd::string::npos)
            {
                return false;
            }
            // The extension must be one of the listed ones as a whole, whatever separates them: ".snd" is not
            // allowed by ".sndx", nor "." by anything.
            const QString extension = QString::fromUtf8(path.substr(dot).c_str());
            // The search goes on after a partial hit. With the list ".sndx;.snd" the extension
            // ".snd" is first found at 0, where the letter x follows, and then at 6, where the
            // list ends, so it passes.
            for (int at = m_validDropExtensions.indexOf(extension, 0, Qt::CaseSensitive); at >= 0;
                 at = m_validDropExtensions.indexOf(extension, at + 1, Qt::CaseSensitive))
            {
                const int end = at + extension.size();
                if (end == m_validDropExtensions.size() || !m_validDropExtensions.at(end).isLetterOrNumber())
                {
                    return extension.size() > 1;
                }
            }
            return false;
        };
        for (const QUrl& url : data->urls())
        {
            if (!url.isLocalFile())
            {
                continue;
            }
            const VQStd::string path = url.toLocalFile().toUtf8().constData();
            VQ::Data::AssetId product;
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(
                product, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, path.c_str(), VQ::Data::AssetType(), false);
            // A path the catalog knows is a product in itself. If that product does not suit, the
            // URL is finished with and is not tried again as a source file below.
            if (product.IsValid())
            {
                VQ::Data::AssetInfo info;
                VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, product);
                if (extensionPasses(info.m_relativePath) && CanAcceptAsset(info.m_assetId, info.m_assetType))
                {
                    return accept(info.m_assetId, info.m_assetType);
                }
                continue;
            }
            VQ::Data::AssetInfo source;
            VQStd::string watchFolder;
            bool known = false;
            AssetSystem::AssetSystemRequestBus::BroadcastResult(
                known, &AssetSystem::AssetSystemRequest::GetSourceInfoBySourcePath, path.c_str(), source, watchFolder);
            if (!known)
            {
                continue;
            }
            VQStd::vector<VQ::Data::AssetInfo> products;
            AssetSystem::AssetSystemRequestBus::Broadcast(&AssetSystem::AssetSystemRequest::GetAssetsProducedBySourceUUID, source.m_assetId.m_guid, products);
            // A source file stands for its products; they are tried in the order the asset system
            // lists them, and the first that passes both checks is taken.
            for (const VQ::Data::AssetInfo& info : products)
            {
                if (extensionPasses(info.m_relativePath) && CanAcceptAsset(info.m_assetId, info.m_assetType))
                {
                    return accept(info.m_assetId, info.m_assetType);
                }
            }
        }
        return false;
    }

    const AssetBrowser::ProductAssetBrowserEntry* PropertyAssetCtrl::FirstAcceptableProduct(const AssetBrowser::AssetBrowserEntry* entry) const
    {
        using EntryType = AssetBrowser::AssetBrowserEntry::AssetEntryType;
        // A source offers its products; folders and the root offer nothing by themselves.
        if (!entry || (entry->GetEntryType() != EntryType::Product && entry->GetEntryType() != EntryType::Source))
        {
            return nullptr;
        }
        const AssetBrowser::ProductAssetBrowserEntry* found = nullptr;
        entry->VisitDown(
            [this, &found](const AssetBrowser::AssetBrowserEntry* visited)
            {
                const auto* product = VQ::RttiCast<const AssetBrowser::ProductAssetBrowserEntry>(visited);
                // found is tested here as well as returned, so the first match stands even if the
                // visitor is called for further entries.
                if (!found && product && CanAcceptAsset(product->GetAssetId(), product->GetAssetType()))
                {
                    found = product;
                }
                return !found;
            });
        return found;
    }

    AssetBrowser::AssetSelectionModel PropertyAssetCtrl::GetAssetSelectionModel()
    {
        // The picker is given the same types that CanAcceptAsset checks drops against, so the ways
        // of choosing an asset agree on what the field takes.
        AssetSelectionModel selection = AssetSelectionModel::AssetTypeSelection(GetSelectableAssetTypes(), false, true);
        selection.SetTitle(m_title);
        return selection;
    }

    void PropertyAssetCtrl::PopupAssetPicker()
    {
        AssetSelectionModel selection = GetAssetSelectionModel();
        // The dialog shows what is selected here, not the default that stands in for it.
        selection.SetSelectedAssetId(m_selectedAssetID);
        // The folder hook is the edited object's code, which may have the inspector rebuild its rows, this control
        // among them; so may whatever runs while the picker is open.
        const QPointer<PropertyAssetCtrl> self(this);
        if (m_defaultDirectoryCallback)
        {
            VQStd::string folder;
            m_defaultDirectoryCallback->Invoke(m_editNotifyTarget, folder);
            if (!self)
            {
                return;
            }
            selection.SetDefaultDirectory(folder);
        }
        if (m_hideProductFilesInAssetPicker)
        {
            auto notProducts = QSharedPointer<AssetBrowser::InverseFilter>::create();
            notProducts->SetFilter(QSharedPointer<AssetBrowser::EntryTypeFilter>::create());
            auto display = QSharedPointer<AssetBrowser::CompositeFilter>::create(AssetBrowser::CompositeFilter::LogicOperatorType::AND);
            display->AddFilter(selection.GetDisplayFilter());
            display->AddFilter(notProducts);
            selection.SetDisplayFilter(display);
        }
        PickAssetSelectionFromDialog(selection, parentWidget());
        // The pointer is tested first, because the steps below use members of a control that may
        // have gone while the dialog was open. A selection that is not valid leaves the field as
        // it was.
        if (!self || !selection.IsValid())
        {
            return;
        }
        const AssetBrowser::AssetBrowserEntry* result = selection.GetResult();
        switch (result->GetEntryType())
        {
        case AssetBrowser::AssetBrowserEntry::AssetEntryType::Product:
        case AssetBrowser::AssetBrowserEntry::AssetEntryType::Source:
            // A picked source stands for its first product of a selectable type. When it has none,
            // the old selection stays and nothing is signalled.
            if (const AssetBrowser::ProductAssetBrowserEntry* product = FirstAcceptableProduct(result))
            {
                SetSelectedAssetID(product->GetAssetId());
            }
            break;
        case AssetBrowser::AssetBrowserEntry::AssetEntryType::Folder:
            // The folder is stored before the id is cleared. While a folder is picked,
            // SetSelectedAssetID does not take its early way out for an unchanged id, so the
            // change is signalled even if no asset was selected before.
            SetPickedFolderPath(result->GetFullPath().c_str());
            SetSelectedAssetID(VQ::Data::AssetId());
            break;
        default:
            break;
        }
    }

    void PropertyAssetCtrl::PickAssetSelectionFromDialog(AssetSelectionModel& selection, QWidget* parent)
    {
        AssetBrowser::AssetBrowserComponentRequestBus::Broadcast(&AssetBrowser::AssetBrowserComponentRequests::PickAssets, selection, parent);
    }

    void PropertyAssetCtrl::dragEnterEvent(QDragEnterEvent* event)
    {
        // Only the answer is wanted here, so the outputs are left out; dropEvent asks again and
        // takes the id.
        const bool valid = IsCorrectMimeData(event->mimeData());
        VqQtComponents::BrowseEdit::applyDropTargetStyle(m_browseEdit, valid);
        // Accepted either way, so that an invalid drag keeps showing the invalid style.
        event->accept();
        if (valid)
        {
            event->setDropAction(event->proposedAction());
        }
    }

    void PropertyAssetCtrl::dragLeaveEvent(QDragLeaveEvent* /*event*/)
    {
        VqQtComponents::BrowseEdit::removeDropTargetStyle(m_browseEdit);
    }

    void PropertyAssetCtrl::dropEvent(QDropEvent* event)
    {
        VQ::Data::AssetId id;
        bool accepted = false;
        // A field that is shown but disabled is read-only and takes no drop. A hidden line does
        // not count as read-only, so a control without its line still takes one.
        if (!(m_browseEdit->isVisible() && !m_browseEdit->isEnabled()))
        {
            VQ::Data::AssetType type;
            accepted = IsCorrectMimeData(event->mimeData(), &id, &type);
            if (accepted)
            {
                event->acceptProposedAction();
            }
        }
        VqQtComponents::BrowseEdit::removeDropTargetStyle(m_browseEdit);
        // Last: the inspector may answer the new value by rebuilding its rows, this control among them.
        if (accepted && id.IsValid())
        {
            SetSelectedAssetID(id);
        }
    }

    void PropertyAssetCtrl::ShowContextMenu(const QPoint& pos)
    {
        QClipboard* clipboard = QApplication::clipboard();
        if (!clipboard)
        {
            return;
        }
        QMenu menu;
        QAction* copy = menu.addAction(tr("Copy asset reference"));
        QAction* paste = menu.addAction(tr("Paste asset reference"));
        copy->setEnabled(GetCurrentAssetID().IsValid());
        VQ::Data::AssetId pasted;
        const QMimeData* clipped = clipboard->mimeData(QClipboard::Clipboard);
        // A shown but disabled field is read-only: a paste would change it as surely as a drop, which it refuses.
        const bool readOnly = m_browseEdit->isVisible() && !m_browseEdit->isEnabled();
        // IsCorrectMimeData fills pasted before the menu opens. What a paste commits is therefore
        // the asset found now, even if the clipboard changes while the menu is up.
        paste->setEnabled(!readOnly && clipped && clipped->hasFormat(EditorAssetMimeDataContainer::GetMimeType()) && IsCorrectMimeData(clipped, &pasted)
            && pasted.IsValid());
        // The inspector may rebuild its rows while the menu runs its event loop: a control gone by then does nothing.
        const QPointer<PropertyAssetCtrl> self(this);
        QAction* chosen = menu.exec(mapToGlobal(pos));
        if (!self)
        {
            return;
        }
        // A dismissed menu returns null, which equals neither action, so nothing happens.
        if (chosen == copy)
        {
            auto* data = new QMimeData();
            EditorAssetMimeDataContainer container;
            // The current id is copied, not the selected one: a field that shows only its default
            // offers that default. The clipboard takes ownership of data.
            container.AddEditorAsset(GetCurrentAssetID(), m_currentAssetType);
            container.AddToMimeData(data);
            clipboard->setMimeData(data, QClipboard::Clipboard);
        }
        else if (chosen == paste && paste->isEnabled())
        {
            SetSelectedAssetID(pasted);
        }
    }

    // Tries three ways in order. The owner's callback, if set, handles the click alone. Otherwise
    // a type with edit data goes to the asset editors, with the current asset or as a request for
    // a new one. Failing both, the user is told that nothing can edit the asset.
    void PropertyAssetCtrl::OnEditButtonClicked()
    {
        // A copy, because GetCurrentAssetID returns a reference into this control, and the
        // callback may bring the control down while it still uses the id.
        const VQ::Data::AssetId id = GetCurrentAssetID();
        if (m_editNotifyCallback)
        {
            if (!m_editNotifyTarget)
            {
                VQ_Error("Asset Property", false, "No notification target set for edit callback.");
            }
            m_editNotifyCallback->Invoke(m_editNotifyTarget, id, m_currentAssetType);
            return;
        }
        VQ::SerializeContext* context = PropertyHandlerDetail::ApplicationSerializeContext();
        const VQ::Serialize::ClassData* classData = context ? context->FindClassData(m_currentAssetType) : nullptr;
        if (classData && classData->m_editData)
        {
            if (id.IsValid())
            {
                bool handled = false;
                AssetBrowser::AssetBrowserInteractionNotificationBus::Broadcast(
                    &AssetBrowser::AssetBrowserInteractionNotifications::OpenAssetWithEditor, id, handled);
            }
            else
            {
                // The asset editor answers at the component id once the new asset exists (OnAssetCreated).
                AssetEditor::AssetEditorRequestsBus::Broadcast(&AssetEditor::AssetEditorRequests::CreateNewAsset, m_currentAssetType, m_componentId);
            }
            return;
        }
        // A box on the heap: the window under it may close, with this control, while it waits.
        VqQtComponents::ShowPlainMessage(QMessageBox::Warning, PropertyHandlerDetail::MessageBoxParent(), tr("Unable to Edit Asset"),
            QObject::tr("No callback is provided and no associated editor could be found."), QMessageBox::Ok, QMessageBox::Ok);
    }

    void PropertyAssetCtrl::OnThumbnailClicked()
    {
        if (!m_thumbnailCallback)
        {
            return;
        }
        if (!m_editNotifyTarget)
        {
            VQ_Error("Asset Property", false, "No notification target set for edit callback.");
        }
        m_thumbnailCallback->Invoke(m_editNotifyTarget, GetCurrentAssetID(), m_currentAssetType);
    }

    PropertyAssetCtrl::~PropertyAssetCtrl()
    {
        VqQtComponents::ButtonInClick::releaseWithOwner(m_buttonInClick, this);
        // The buses are left before the children are dealt with: a notification arriving later
        // would refresh a display that is being taken down.
        AssetEditor::AssetEditorNotificationsBus::Handler::BusDisconnect();
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        AssetSystem::AssetSystemNotificationBus::Handler::BusDisconnect();
        // The children go after this destructor, in QWidget's, and signal as they go (the completer's
        // model resets when its source model is deleted): none of it may reach this control, whose own
        // part is gone by then.
        for (QObject* child : findChildren<QObject*>())
        {
            child->disconnect(this);
        }
        // Comes after the loop, which finds the field only while it is still among this control's
        // children.
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_browseEdit);
    }

    const VQ::Data::AssetId& PropertyAssetCtrl::GetCurrentAssetID() const
    {
        // The selected asset wins and the default stands in for it. The result refers to a member,
        // so a caller that changes the selection with it, or runs outside code, needs its own
        // copy.
        return m_selectedAssetID.IsValid() ? m_selectedAssetID : m_defaultAssetID;
    }

    VQStd::vector<VQ::Data::AssetType> PropertyAssetCtrl::GetSelectableAssetTypes() const
    {
        VQStd::vector<VQ::Data::AssetType> types = m_supportedAssetTypes;
        // The property's own type joins the supported ones, so a field without a list still takes
        // its own type. A type that is also listed appears twice, which alters neither a
        // membership test nor a filter that accepts any of its types.
        if (!m_currentAssetType.IsNull())
        {
            types.push_back(m_currentAssetType);
        }
        return types;
    }

    // Leaves both buses before joining them again, so it can be called for each new id without a
    // double connection. While no asset is selected the control hears of neither catalog nor
    // source changes.
    void PropertyAssetCtrl::ConnectWatchers(bool connect)
    {
        VqFramework::AssetCatalogEventBus::Handler::BusDisconnect();
        AssetSystem::AssetSystemNotificationBus::Handler::BusDisconnect();
        if (connect)
        {
            VqFramework::AssetCatalogEventBus::Handler::BusConnect();
            AssetSystem::AssetSystemNotificationBus::Handler::BusConnect();
        }
    }

    void PropertyAssetCtrl::SetSelectedAssetID(const VQ::Data::AssetId& newID)
    {
        // Cleared first, because giving up the line's focus afterwards runs OnLineEditFocus, which
        // would otherwise take the text for unfinished and set the current asset again.
        m_incompleteText = false;
        // Setting the same id again still redraws, since the line may hold typed text that has to
        // give way to the asset's name. No signal goes out, so nothing is written to the property.
        if (GetPickedFolderPath().empty() && newID == m_selectedAssetID)
        {
            UpdateAssetDisplay();
            return;
        }
        // The clear hook runs while the old id is still stored, and before the property hears of
        // the change through the signal below.
        if (!newID.IsValid() && m_clearNotifyCallback)
        {
            if (!m_editNotifyTarget)
            {
                VQ_Error("Asset Property", false, "No notification target set for clear callback.");
            }
            // The hook is the edited object's code, which may have the inspector rebuild its rows, this control
            // among them: a control gone by then has nothing left to show the cleared value in.
            const QPointer<PropertyAssetCtrl> self(this);
            m_clearNotifyCallback->Invoke(m_editNotifyTarget);
            if (!self)
            {
                return;
            }
        }
        // The order counts: the watchers and the display work from the new id, and the signal
        // comes last because its handler writes the property, after which this control may no
        // longer exist. Nothing may be added after it that touches a member.
        m_selectedAssetID = newID;
        ConnectWatchers(newID.IsValid());
        UpdateAssetDisplay();
        emit OnAssetIDChanged(newID);
    }

    // The form for a value that carries its own type. It does not call the clear hook, and with id
    // and type unchanged it leaves the line alone, so a refresh while the user types does not put
    // the old name over the text.
    void PropertyAssetCtrl::SetSelectedAssetID(const VQ::Data::AssetId& newID, const VQ::Data::AssetType& newType)
    {
        m_incompleteText = false;
        if (newID == m_selectedAssetID && newType == m_currentAssetType)
        {
            return;
        }
        // The type is stored before the next call, since UpdateLineEditReadOnly asks about
        // m_currentAssetType.
        m_currentAssetType = newType;
        UpdateLineEditReadOnly();
        m_selectedAssetID = newID;
        ConnectWatchers(newID.IsValid());
        UpdateAssetDisplay();
        emit OnAssetIDChanged(newID);
    }

    void PropertyAssetCtrl::SetCurrentAssetType(const VQ::Data::AssetType& newType)
    {
        if (newType == m_currentAssetType)
        {
            return;
        }
        m_currentAssetType = newType;
        UpdateLineEditReadOnly();
        UpdateAssetDisplay();
    }

    void PropertyAssetCtrl::UpdateLineEditReadOnly()
    {
        // Without a display name the completer could offer nothing typed names could match.
        const char* typeName = nullptr;
        VQ::AssetTypeInfoBus::EventResult(typeName, m_currentAssetType, &VQ::AssetTypeInfo::GetAssetTypeDisplayName);
        // typeName stays null when nothing answers for the type; that counts like an empty name
        // and closes the line to typing. Dropping, pasting and the picker do not depend on it.
        m_browseEdit->setLineEditReadOnly(!typeName || !*typeName);
    }

    // The default only stands in: its name goes into the placeholder, which shows while the line
    // is empty, and the selected id is not touched. The source lookup goes through the types
    // selectable at this moment, so the types have to be set before the default.
    void PropertyAssetCtrl::SetDefaultAssetID(const VQ::Data::AssetId& defaultID)
    {
        m_defaultAssetID = defaultID;
        m_defaultAssetHint.clear();
        m_browseEdit->setPlaceholderText(QString());
        if (defaultID.IsValid())
        {
            VQStd::string path;
            if (m_showProductAssetName)
            {
                VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, defaultID);
            }
            else
            {
                for (const VQ::Data::AssetType& type : GetSelectableAssetTypes())
                {
                    VQ::Data::AssetInfo info;
                    VQStd::string rootFolder;
                    bool found = false;
                    AssetSystem::AssetSystemRequestBus::BroadcastResult(
                        found, &AssetSystem::AssetSystemRequest::GetAssetInfoById, defaultID, type, VQStd::string(), info, rootFolder);
                    // The first type under which the asset system finds the id supplies the path;
                    // the remaining types are not asked.
                    if (found)
                    {
                        path = info.m_relativePath;
                        break;
                    }
                }
            }
            if (!path.empty())
            {
                VQ::StringFunc::Path::GetFileName(path.c_str(), m_defaultAssetHint);
            }
            // If no path was found the hint is empty, and the placeholder consists of the suffix
            // alone.
            m_browseEdit->setPlaceholderText(QString::fromUtf8((m_defaultAssetHint + m_defaultSuffix).c_str()));
        }
        UpdateAssetDisplay();
    }

    // Brings thumbnail, edit button, problem report, tooltip and line into step with the stored
    // ids. UpdateProblemReport may put a newer path into m_currentAssetHint, so it has to run
    // before the hint is turned into text. A picked folder takes the hint's place, and no problem
    // is looked for then.
    void PropertyAssetCtrl::UpdateAssetDisplay()
    {
        UpdateThumbnail();
        UpdateEditButton();
        const VQStd::string folder = GetPickedFolderPath();
        if (!folder.empty())
        {
            m_currentAssetHint = folder;
        }
        else if (const VQ::Data::AssetId id = GetCurrentAssetID(); id.IsValid())
        {
            UpdateProblemReport(id);
        }
        VQStd::string displayText = m_currentAssetHint;
        if (!m_currentAssetHint.empty())
        {
            VQ::StringFunc::Path::GetFileName(m_currentAssetHint.c_str(), displayText);
        }
        // The hint is an asset's path: one that looks like mark-up is still shown as it is.
        setToolTip(VqQtComponents::PlainToolTip(QString::fromUtf8(m_currentAssetHint.c_str())));
        // Without a selected asset the line is emptied even if a hint is known, so that the
        // placeholder with the default's name shows through. The tooltip still carries the whole
        // hint.
        m_browseEdit->setText(m_selectedAssetID.IsValid() ? QString::fromUtf8(displayText.c_str()) : QString());
    }

    void PropertyAssetCtrl::UpdateThumbnail()
    {
        m_thumbnail->setVisible(m_showThumbnail);
        if (m_showThumbnail)
        {
            m_thumbnail->ShowDropDownArrow(m_showThumbnailDropDownButton);
            const VQ::Data::AssetId& id = GetCurrentAssetID();
            if (id.IsValid())
            {
                VQ::Data::AssetInfo info;
                VQStd::string rootFolder;
                bool found = false;
                AssetSystem::AssetSystemRequestBus::BroadcastResult(
                    found, &AssetSystem::AssetSystemRequest::GetAssetInfoById, id, VQ::Data::AssetType(), VQStd::string(), info, rootFolder);
                // Only an asset the asset system finds gets a key. The other ways, a hidden
                // thumbnail included, fall through to ClearThumbnail, so the picture of the former
                // asset does not linger.
                if (found)
                {
                    m_thumbnail->SetThumbnailKey(VQStd::make_shared<AssetBrowser::ProductThumbnailKey>(id));
                    return;
                }
            }
        }
        m_thumbnail->ClearThumbnail();
    }

    // Turns the state of the asset's jobs into the error button. Without an answer the asset
    // manager is asked instead; an empty job list is reported as a removed asset; a failed job
    // shows its log; finished jobs take the button away. On the way the hint is brought up to date
    // from the job's source file or the product path.
    void PropertyAssetCtrl::UpdateProblemReport(const VQ::Data::AssetId& id)
    {
        using AssetSystem::JobStatus;
        // Jobs still running, or an asset known without an asset processor, leave the report standing: that is the
        // report of this asset's own earlier problem, never of the asset chosen before.
        if (m_errorButton && m_reportedAssetId != id)
        {
            ClearErrorButton();
        }
        m_reportedAssetId = id;
        VQ::Outcome<AssetSystem::JobInfoContainer, void> jobs = VQ::Outcome<AssetSystem::JobInfoContainer, void>::Failure();
        AssetSystem::AssetSystemJobRequestBus::BroadcastResult(jobs, &AssetSystem::AssetSystemJobRequest::GetAssetJobsInfoByAssetID, id, false, false);
        if (!jobs.IsSuccess())
        {
            // No asset processor to ask: the asset manager still knows whether the asset exists.
            const bool loaded = VQ::Data::AssetManager::IsReady()
                && VQ::Data::AssetManager::Instance().FindAsset(id, VQ::Data::AssetLoadBehavior::QueueLoad).Get() != nullptr;
            if (!loaded)
            {
                UpdateErrorButtonWithMessage(
                    VQStd::string("Asset is missing.\n\nID: ") + id.ToString() + "\nHint:" + m_currentAssetHint);
            }
            return;
        }
        VQStd::string path;
        if (jobs.GetValue().empty())
        {
            UpdateErrorButtonWithMessage(VQStd::string("Asset has been removed.\n\nID: ") + id.ToString() + "\nHint:" + m_currentAssetHint);
        }
        else
        {
            path = jobs.GetValue().front().m_sourceFile;
            // The worst state wins, whatever the order of the jobs. Completed, InProgress, Failed
            // moves status through those three values; with Failed first, a later InProgress
            // changes nothing, because it replaces only Completed.
            JobStatus status = JobStatus::Completed;
            VQStd::string log;
            for (const AssetSystem::JobInfo& job : jobs.GetValue())
            {
                if (job.m_status == JobStatus::Failed || job.m_status == JobStatus::Failed_InvalidSourceNameExceedsMaxLimit)
                {
                    VQ::Outcome<VQStd::string, void> jobLog = VQ::Outcome<VQStd::string, void>::Failure();
                    AssetSystem::AssetSystemJobRequestBus::BroadcastResult(jobLog, &AssetSystem::AssetSystemJobRequest::GetJobLog, job.m_jobRunKey);
                    if (jobLog.IsSuccess())
                    {
                        log += jobLog.GetValue();
                        log += "\n";
                    }
                    // Set whether or not a log could be fetched, so a failure without a log still
                    // brings up the button. The logs of several failed jobs are joined, each
                    // closed by a line break.
                    status = JobStatus::Failed;
                }
                else if (job.m_status == JobStatus::InProgress && status == JobStatus::Completed)
                {
                    status = JobStatus::InProgress;
                }
            }
            // InProgress matches neither branch, which leaves the button as it stands until the
            // outcome is known.
            if (status == JobStatus::Failed)
            {
                UpdateErrorButtonWithLog(log);
            }
            else if (status == JobStatus::Completed)
            {
                ClearErrorButton();
            }
        }
        // The catalog's product path takes the place of the source file found above, for fields
        // that name the product.
        if (m_showProductAssetName)
        {
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, id);
        }
        // With no path the old hint is kept: it may be all that still names an asset that is gone.
        if (!path.empty())
        {
            m_currentAssetHint = path;
        }
    }

    void PropertyAssetCtrl::UpdateErrorButton()
    {
        if (m_errorButton)
        {
            // The caller connects the handler of the new problem.
            m_errorButton->disconnect(this);
            return;
        }
        m_errorButton = new QPushButton(this);
        m_errorButton->setFlat(true);
        m_errorButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_errorButton->setFixedSize(16, 16);
        m_errorButton->setAttribute(Qt::WA_MouseTracking, true);
        InitToolsFrameworkResources();
        m_errorButton->setIcon(QIcon(QStringLiteral(":/PropertyEditor/Resources/error_icon.png")));
        m_errorButton->setToolTip(QStringLiteral("Show Errors"));
        // Position 1 lies between the thumbnail at 0 and the line, which moves to 2, with the edit
        // button after it at 3.
        static_cast<QHBoxLayout*>(layout())->insertWidget(1, m_errorButton);
    }

    void PropertyAssetCtrl::UpdateErrorButtonWithLog(const VQStd::string& log)
    {
        UpdateErrorButton();
        connect(m_errorButton, &QPushButton::pressed, this,
            [log]()
            {
                // The dialog has no parent, so it stays open when the control goes; the connection
                // to finished below is what deletes it.
                auto* dialog = new QDialog();
                dialog->setMinimumSize(1024, 400);
                dialog->setObjectName(QStringLiteral("Asset Errors"));
                auto* dialogLayout = new QHBoxLayout(dialog);
                auto* panel = new LogPanel::GenericLogPanel(dialog);
                dialogLayout->addWidget(panel);
                panel->ParseData(log.c_str(), log.size());
                auto addTabs = [panel]()
                {
                    panel->AddLogTab(LogPanel::TabSettings("All output", "", "", true, true, true, true));
                    panel->AddLogTab(LogPanel::TabSettings("Warnings/Errors Only", "", "", false, true, true, false));
                };
                addTabs();
                // A reset takes the tabs away, so the same function puts them back. With the panel
                // as context the connection ends together with the panel it captures.
                QObject::connect(panel, &LogPanel::GenericLogPanel::TabsReset, panel, addTabs);
                QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
                dialog->adjustSize();
                dialog->show();
            });
    }

    void PropertyAssetCtrl::UpdateErrorButtonWithMessage(const VQStd::string& message)
    {
        UpdateErrorButton();
        connect(m_errorButton, &QPushButton::clicked, this,
            [this, message]()
            {
                // The box waits in its own event loop, where a rebuild of the property editor may destroy this control.
                const QPointer<PropertyAssetCtrl> self(this);
                VqQtComponents::ShowPlainMessage(QMessageBox::Critical, nullptr, QStringLiteral("Error"), QString::fromUtf8(message.c_str()));
                if (!self)
                {
                    return;
                }
                if (QWidget* owner = parentWidget())
                {
                    owner->setFocus(Qt::OtherFocusReason);
                }
            });
    }

    void PropertyAssetCtrl::ClearErrorButton()
    {
        if (m_errorButton)
        {
            layout()->removeWidget(m_errorButton);
            delete m_errorButton;
            // Set to null at once, because other methods read a non-null pointer as the sign that
            // a report is standing, and UpdateErrorButton would reuse the deleted button.
            m_errorButton = nullptr;
        }
    }

    void PropertyAssetCtrl::UpdateEditButton()
    {
        // The enabled state is touched only when both flags are set; otherwise the last
        // SetEditButtonEnabled stands. The test goes by the selected id, so a default alone leaves
        // the button disabled.
        if (m_editButtonVisible && m_disableEditButtonWhenNoAssetSelected)
        {
            m_editButton->setEnabled(m_selectedAssetID.IsValid());
        }
    }

    void PropertyAssetCtrl::ClearAssetInternal()
    {
        // An invalid id with no default to stand in does not reach UpdateProblemReport, so the
        // button and the hint would both outlast the asset. The hint has to go before the id,
        // because SetSelectedAssetID writes it into the tooltip.
        ClearErrorButton();
        m_currentAssetHint.clear();
        SetSelectedAssetID(VQ::Data::AssetId());
        // Uses no member, as the control may already be gone after the call above.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshValues);
    }

    // Handles text that led to no asset. Where an empty value is allowed it clears the selection.
    // Otherwise it sets the current asset again: a selected one is unchanged and merely has its
    // name put back, while a field with nothing but a default has that default selected.
    void PropertyAssetCtrl::HandleFieldClear()
    {
        if (m_allowEmptyValue)
        {
            SetSelectedAssetID(VQ::Data::AssetId());
        }
        else
        {
            // Copied, because SetSelectedAssetID takes a reference and assigns to the very member
            // this one may refer to.
            const VQ::Data::AssetId current = GetCurrentAssetID();
            SetSelectedAssetID(current);
        }
    }

    bool PropertyAssetCtrl::event(QEvent* event)
    {
        // ClosedInCall sees each event first; one that it takes does not reach QWidget.
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    void PropertyAssetCtrl::OnClearButtonClicked()
    {
        // The editor may rebuild its rows as the asset is cleared, in the event loop of a question even, while
        // the clear button inside the line is still in its click: the field outlives this control until it is over.
        VqQtComponents::ClosedInCall::run(this, m_browseEdit,
            [this]
            {
                const QPointer<PropertyAssetCtrl> self(this);
                // May end in the removal of this control, through the clear hook or the signal,
                // hence the test before the line is used.
                ClearAssetInternal();
                if (self)
                {
                    m_browseEdit->lineEdit()->clearFocus();
                }
            });
    }

    // Called for the user's own edits only: a line edit does not emit textEdited for setText, so
    // putting the text back below does not lead here again.
    void PropertyAssetCtrl::OnTextChange(const QString& text)
    {
        m_savedCursorPosition = m_browseEdit->lineEdit()->cursorPosition();
        if (!m_completerIsConfigured)
        {
            ConfigureAutocompleter();
        }
        // Shorter texts would match too many names to be of use.
        if (text.size() >= 3 && !m_completerIsActive)
        {
            EnableAutocompleter();
        }
        else if (text.size() <= 2 && m_completerIsActive)
        {
            DisableAutocompleter();
        }
        if (m_completerIsActive)
        {
            // An active completer has been configured, so m_model exists here.
            m_model->SearchStringHighlight(text);
        }
        // Marks the text as not yet standing for an asset. If the line loses focus in this state,
        // OnLineEditFocus puts the asset's name back.
        m_incompleteText = true;
        m_browseEdit->setText(text);
        // setText moves the cursor to the end of a line edit. Without this step, typing in the
        // middle of a name would throw the user to the end after each character.
        m_browseEdit->lineEdit()->setCursorPosition(m_savedCursorPosition);
    }

    void PropertyAssetCtrl::ConfigureAutocompleter()
    {
        if (m_completerIsConfigured)
        {
            return;
        }
        // The model, completer and popup are made once, at the first edit, so a field that is
        // never typed in does not walk the asset tree.
        m_completerIsConfigured = true;
        m_model = new AssetCompleterModel(this);
        m_completer = new QCompleter(m_model, this);
        m_completer->setMaxVisibleItems(20);
        m_completer->setCompletionColumn(0);
        m_completer->setCompletionRole(Qt::DisplayRole);
        m_completer->setCaseSensitivity(Qt::CaseInsensitive);
        m_completer->setFilterMode(Qt::MatchContains);
        connect(m_completer->completionModel(), &QAbstractItemModel::modelReset, this, &PropertyAssetCtrl::OnCompletionModelReset);
        connect(m_completer, QOverload<const QModelIndex&>::of(&QCompleter::activated), this, &PropertyAssetCtrl::OnAutocomplete);
        m_view = new AssetCompleterListView(this);
        m_completer->setPopup(m_view);
        // The completer matches the plain names of column 0; the popup shows the marked names of column 1.
        m_view->setModelColumn(1);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Comes last, when the popup and connections are in place. The reset it causes finds the
        // completer not yet active, so OnCompletionModelReset returns at once.
        m_model->SetFilter(GetSelectableAssetTypes());
    }

    void PropertyAssetCtrl::OnCompletionModelReset()
    {
        if (!m_completerIsActive)
        {
            return;
        }
        const QFontMetrics metrics(m_view->font());
        int widest = 0;
        // setCurrentRow returns false past the last completion, which ends the loop.
        // currentCompletion gives the plain name of column 0, so the mark-up of the shown column
        // does not count towards the width.
        for (int row = 0; m_completer->setCurrentRow(row); ++row)
        {
            widest = std::max(widest, metrics.boundingRect(m_completer->currentCompletion()).width());
        }
        // The width lost to the scroll bar and frame is added to the widest name. With a widest
        // name of 180, a view of 200, a viewport of 183 and a frame of 1, the minimum is 180 + 17
        // + 2 = 199.
        m_view->setMinimumWidth(widest + m_view->width() - m_view->viewport()->width() + 2 * m_view->frameWidth());
    }

    void PropertyAssetCtrl::OnAutocomplete(const QModelIndex& index)
    {
        // The index belongs to the completer's filtered model, where row 0 may be row 57 of the
        // asset list, so it is mapped back before the id is read.
        SetSelectedAssetID(m_model->GetAssetIdFromIndex(GetSourceIndex(index)));
    }

    QModelIndex PropertyAssetCtrl::GetSourceIndex(const QModelIndex& index)
    {
        if (!index.isValid() || !m_completer)
        {
            return QModelIndex();
        }
        auto* completions = qobject_cast<QAbstractProxyModel*>(m_completer->completionModel());
        // An index that cannot be mapped comes back invalid, and the asset model answers an
        // invalid index with an invalid id.
        return completions ? completions->mapToSource(index) : QModelIndex();
    }

    void PropertyAssetCtrl::OnReturnPressed()
    {
        // As with the clear button: the line's key press goes on after the edit has ended.
        VqQtComponents::ClosedInCall::run(this, m_browseEdit,
            [this]
            {
                const QPointer<PropertyAssetCtrl> self(this);
                if (m_completerIsActive)
                {
                    // Return takes the first completion. If nothing matches, the current index is
                    // invalid and the text is handled like that of an inactive completer below.
                    m_view->SelectFirstItem();
                    const QModelIndex first = m_view->currentIndex();
                    if (first.isValid())
                    {
                        OnAutocomplete(first);
                        if (self)
                        {
                            // By now m_incompleteText is false, so the loss of focus does not set
                            // the asset a second time.
                            m_browseEdit->lineEdit()->clearFocus();
                        }
                        return;
                    }
                }
                // Reached when nothing matched or the text is too short for completions. Return on
                // "ro" therefore clears the field if it may be empty, and otherwise puts the
                // current asset's name back.
                HandleFieldClear();
                if (self)
                {
                    m_browseEdit->lineEdit()->clearFocus();
                }
            });
    }

    void PropertyAssetCtrl::EnableAutocompleter()
    {
        m_completerIsActive = true;
        m_browseEdit->lineEdit()->setCompleter(m_completer);
    }

    void PropertyAssetCtrl::DisableAutocompleter()
    {
        m_completerIsActive = false;
        // A line edit deletes a completer it replaces only when it is that completer's parent.
        // This one belongs to the control, so it survives and EnableAutocompleter can attach it
        // again.
        m_browseEdit->lineEdit()->setCompleter(nullptr);
    }

    void PropertyAssetCtrl::RefreshAutocompleter()
    {
        // Before the first edit there is no model to refresh; the one built then starts with the
        // assets of that moment.
        if (m_completerIsConfigured)
        {
            m_model->RefreshAssetList();
        }
    }

    void PropertyAssetCtrl::OnLineEditFocus(bool focus)
    {
        if (focus)
        {
            RefreshAutocompleter();
        }
        else if (m_incompleteText)
        {
            // Typed text that led to no asset gives way to the current asset's name. The id is
            // copied, since the call assigns to the member it may refer to.
            const VQ::Data::AssetId current = GetCurrentAssetID();
            SetSelectedAssetID(current);
        }
    }

    bool PropertyAssetCtrl::eventFilter(QObject* watched, QEvent* event)
    {
        // A disabled control ignores focus changes, so it neither rebuilds completions nor sets an
        // asset.
        if (isEnabled() && watched == m_browseEdit->lineEdit())
        {
            if (event->type() == QEvent::FocusOut)
            {
                OnLineEditFocus(false);
            }
            else if (event->type() == QEvent::FocusIn)
            {
                // Completions then include assets that appeared meanwhile.
                OnLineEditFocus(true);
            }
        }
        // False lets the line edit handle its focus event too. No member is read after
        // OnLineEditFocus, which may signal a change and cost the control its life.
        return false;
    }

    void PropertyAssetCtrl::UpdateTabOrder()
    {
        QWidget::setTabOrder(m_browseEdit->lineEdit(), m_editButton);
    }

    void PropertyAssetCtrl::SetComponentId(const VQ::Uuid& componentId)
    {
        m_componentId = componentId;
        // The bus is addressed by component id, so the former address is left before the new one
        // is joined; otherwise answers meant for the earlier component would still arrive.
        AssetEditor::AssetEditorNotificationsBus::Handler::BusDisconnect();
        AssetEditor::AssetEditorNotificationsBus::Handler::BusConnect(m_componentId);
    }

    void PropertyAssetCtrl::OnAssetCreated(const VQ::Data::AssetId& assetId)
    {
        VQ::Data::AssetInfo info;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(info, &VQ::Data::AssetCatalogRequests::GetAssetInfoById, assetId);
        // Controls set to the same component id hear the same notification. The type keeps a new
        // asset out of fields of another type.
        if (info.m_assetType == m_currentAssetType)
        {
            SetSelectedAssetID(assetId);
        }
    }

    void PropertyAssetCtrl::SetEditButtonEnabled(bool enabled)
    {
        m_editButton->setEnabled(enabled);
    }

    void PropertyAssetCtrl::SetEditButtonVisible(bool visible)
    {
        // The flag is stored before UpdateEditButton runs, as that does nothing while the button
        // counts as hidden.
        m_editButtonVisible = visible;
        m_editButton->setVisible(visible);
        UpdateEditButton();
    }

    void PropertyAssetCtrl::SetEditButtonIcon(const QIcon& icon)
    {
        m_editButton->setIcon(icon);
    }

    void PropertyAssetCtrl::SetEditButtonTooltip(QString tooltip)
    {
        m_editButton->setToolTip(tooltip);
    }

    void PropertyAssetCtrl::SetBrowseButtonIcon(const QIcon& icon)
    {
        m_browseEdit->setAttachedButtonIcon(icon);
    }

    void PropertyAssetCtrl::SetBrowseButtonEnabled(bool enabled)
    {
        // Disables the whole field and not just its button. dropEvent and ShowContextMenu read a
        // visible, disabled field as read-only.
        m_browseEdit->setEnabled(enabled);
    }

    void PropertyAssetCtrl::SetBrowseButtonVisible(bool visible)
    {
        m_browseEdit->setVisible(visible);
    }

    void PropertyAssetCtrl::SetClearButtonEnabled(bool enable)
    {
        m_browseEdit->setClearButtonEnabled(enable);
        // The clear button and the right to be empty go together: without it, Return on text that
        // matches nothing restores the asset instead of clearing it.
        m_allowEmptyValue = enable;
    }

    void PropertyAssetCtrl::SetClearButtonVisible(bool visible)
    {
        SetClearButtonEnabled(visible);
    }

    void PropertyAssetCtrl::SetDisableEditButtonWhenNoAssetSelected(bool disable)
    {
        m_disableEditButtonWhenNoAssetSelected = disable;
        UpdateEditButton();
    }

    void PropertyAssetCtrl::SetCustomThumbnailEnabled(bool enabled)
    {
        m_thumbnail->SetCustomThumbnailEnabled(enabled);
    }

    void PropertyAssetCtrl::SetCustomThumbnailPixmap(const QPixmap& pixmap)
    {
        m_thumbnail->SetCustomThumbnailPixmap(pixmap);
    }

    // Added, changed and removed assets all come through here. The display asks for the asset's
    // present state itself, so it need not be told which of the three happened; other assets are
    // ignored.
    void PropertyAssetCtrl::OnCatalogAssetAdded(const VQ::Data::AssetId& assetId)
    {
        if (assetId == GetCurrentAssetID())
        {
            UpdateAssetDisplay();
        }
    }

    void PropertyAssetCtrl::OnCatalogAssetChanged(const VQ::Data::AssetId& assetId)
    {
        OnCatalogAssetAdded(assetId);
    }

    void PropertyAssetCtrl::OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo& /*assetInfo*/)
    {
        OnCatalogAssetAdded(assetId);
    }

    void PropertyAssetCtrl::SourceFileChanged(VQStd::string /*relativePath*/, VQStd::string /*scanFolder*/, VQ::Uuid sourceUuid)
    {
        // An asset id carries the id of its source, so a change to the source concerns each of its
        // products. The standing report describes the earlier state and is withdrawn; a new
        // failure arrives through SourceFileFailed.
        if (sourceUuid == GetCurrentAssetID().m_guid && m_errorButton)
        {
            ClearErrorButton();
        }
    }

    void PropertyAssetCtrl::SourceFileFailed(VQStd::string /*relativePath*/, VQStd::string /*scanFolder*/, VQ::Uuid sourceUuid)
    {
        if (sourceUuid == GetCurrentAssetID().m_guid)
        {
            // The display asks for the jobs again, which is where the failure's log is fetched and
            // the button set.
            UpdateAssetDisplay();
        }
    }

    namespace
    {
        // Gives the attribute as the wanted callback type, or null when there is no reader, no
        // attribute or one of another type. The result points into the attribute and nothing is
        // copied, so the attribute has to live for as long as the control may invoke it.
        template<class Callback>
        Callback* CallbackOf(PropertyAttributeReader* reader)
        {
            VQ::Attribute* attribute = reader ? reader->GetAttribute() : nullptr;
            return attribute ? static_cast<Callback*>(attribute->RTTI_AddressOf(Callback::TYPEINFO_Uuid())) : nullptr;
        }

        //! Qt's data-stream form of a pixmap held as bytes; a null pixmap when the bytes are none.
        QPixmap PixmapFromBytes(PropertyAttributeReader* reader)
        {
            VQStd::vector<VQ::u8> bytes;
            QPixmap pixmap;
            if (reader->Read(bytes) && !bytes.empty())
            {
                QByteArray data(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
                QDataStream stream(&data, QIODevice::ReadOnly);
                stream >> pixmap;
            }
            return pixmap;
        }

        const VQ::Data::AssetType& SharedAssetClassId()
        {
            // A static, so that a reference can be returned and the id is fetched just once.
            static const VQ::Uuid s_id = VQ::GetAssetClassId();
            return s_id;
        }
    } // namespace

    // Applies one attribute of the property to the control. Most values that cannot be read leave
    // the control as it is. The exceptions fall back on a fixed state: the clear button on, the
    // disabling of the edit button off, the custom thumbnail off, and callbacks removed.
    void ConsumeAttributeForPropertyAssetCtrl(PropertyAssetCtrl* gui, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* /*debugName*/)
    {
        bool flag = false;
        VQStd::string text;
        switch (attrib)
        {
        case 0x06F925F5: // HideProductFilesInAssetPicker
            if (attrValue->Read(flag))
            {
                gui->SetHideProductFilesInAssetPicker(flag);
            }
            break;
        case 0x1A7B1141: // DefaultAsset
        {
            VQ::Data::AssetId id;
            if (attrValue->Read(id))
            {
                gui->SetDefaultAssetID(id);
            }
            break;
        }
        case 0x24827182: // clear button
        {
            // Starts as true and the result of Read is not looked at, so an attribute without a
            // readable value still turns the clear button on.
            bool enabled = true;
            attrValue->Read(enabled);
            gui->SetClearButtonEnabled(enabled);
            break;
        }
        case 0x2F15FE22: // ThumbnailCallback
            if (auto* callback = CallbackOf<PropertyAssetCtrl::EditCallbackType>(attrValue))
            {
                gui->SetShowThumbnail(true);
                gui->SetShowThumbnailDropDownButton(true);
                gui->SetThumbnailCallback(callback);
            }
            else
            {
                // Takes away the arrow and the callback but not the thumbnail, whose visibility
                // has an attribute of its own.
                gui->SetShowThumbnailDropDownButton(false);
                gui->SetThumbnailCallback(nullptr);
            }
            break;
        case 0x435382F6: // BrowseButtonVisible
            if (attrValue->Read(flag))
            {
                gui->SetBrowseButtonVisible(flag);
            }
            break;
        case 0x507D7A4F: // browse button icon
            // The icon may come as a path or as the bytes of a pixmap. The path is tried first,
            // and the resources are set up before it because it may name one of them.
            if (attrValue->Read(text) && !text.empty())
            {
                InitToolsFrameworkResources();
                gui->SetBrowseButtonIcon(QIcon(QString::fromUtf8(text.c_str())));
            }
            else if (const QPixmap pixmap = PixmapFromBytes(attrValue); !pixmap.isNull())
            {
                gui->SetBrowseButtonIcon(QIcon(pixmap));
            }
            break;
        case 0x5DD755F4: // custom thumbnail
            // Switched off first, so an attribute that yields neither a path nor a pixmap takes an
            // earlier custom picture away.
            gui->SetCustomThumbnailEnabled(false);
            if (attrValue->Read(text) && !text.empty())
            {
                gui->SetCustomThumbnailEnabled(true);
                gui->SetCustomThumbnailPixmap(QPixmap::fromImage(QImage(QString::fromUtf8(text.c_str()))));
            }
            else if (const QPixmap pixmap = PixmapFromBytes(attrValue); !pixmap.isNull())
            {
                gui->SetCustomThumbnailEnabled(true);
                gui->SetCustomThumbnailPixmap(pixmap);
            }
            break;
        case 0x691AD12B: // BrowseButtonEnabled
            if (attrValue->Read(flag))
            {
                gui->SetBrowseButtonEnabled(flag);
            }
            break;
        case 0x77CE89AC: // show product asset name
            if (attrValue->Read(flag))
            {
                gui->SetShowProductAssetName(flag);
            }
            break;
        case 0x7E988650: // DisableEditButtonWhenNoAssetSelected
        {
            // An unreadable value counts as false, so the button is then not tied to the
            // selection.
            bool disable = false;
            attrValue->Read(disable);
            gui->SetDisableEditButtonWhenNoAssetSelected(disable);
            break;
        }
        case 0x87E29EF5: // picker title
            if (attrValue->ReadText(text) && !text.empty())
            {
                gui->SetTitle(QString::fromUtf8(text.c_str()));
            }
            break;
        case 0x88914C8C: // ClearNotify
            if (auto* callback = CallbackOf<PropertyAssetCtrl::ClearCallbackType>(attrValue))
            {
                // A hook for clearing implies that the field can be cleared, so the button comes
                // with it. Losing the hook below leaves the button as it is.
                gui->SetClearButtonEnabled(true);
                gui->SetClearNotifyCallback(callback);
            }
            else
            {
                gui->SetClearNotifyCallback(nullptr);
            }
            break;
        case 0x898C35DC: // EditButton: an icon path
        {
            // The attribute's presence is enough to show the button; without a path it keeps the
            // icon it has.
            gui->SetEditButtonVisible(true);
            if (!attrValue->ReadText(text) || text.empty())
            {
                break;
            }
            QString path = QString::fromUtf8(text.c_str());
            // A path that does not exist as given is taken relative to the engine folder:
            // "Icons/edit.svg" becomes that file below the engine path, or below the current
            // directory when no engine path is known.
            if (!QFile::exists(path))
            {
                const QString engine = QString::fromUtf8(VQ::Utils::GetEnginePath().c_str());
                path = QDir(engine.isEmpty() ? QDir::currentPath() : engine).absoluteFilePath(path);
            }
            gui->SetEditButtonIcon(QIcon(path));
            break;
        }
        case 0x9B52634A: // edit button tooltip
            if (attrValue->ReadText(text))
            {
                gui->SetEditButtonTooltip(QObject::tr(text.c_str()));
            }
            break;
        case 0xA32D2B86: // SupportedAssetTypes
        {
            VQStd::vector<VQ::Data::AssetType> types;
            if (attrValue->Read(types))
            {
                gui->SetSupportedAssetTypes(types);
            }
            break;
        }
        case 0xB74F2EE1: // EditCallback
            if (auto* callback = CallbackOf<PropertyAssetCtrl::EditCallbackType>(attrValue))
            {
                // A callback makes the button visible, as it could not be clicked otherwise.
                // Without one the visibility stays, and a click goes on to the asset editors.
                gui->SetEditButtonVisible(true);
                gui->SetEditNotifyCallback(callback);
            }
            else
            {
                gui->SetEditNotifyCallback(nullptr);
            }
            break;
        case 0xC35726E6: // Thumbnail
            if (attrValue->Read(flag))
            {
                gui->SetShowThumbnail(flag);
            }
            break;
        case 0xDA6AC27A: // default directory callback
            // An attribute of another type gives null here, which removes the hook, and
            // PopupAssetPicker then does not ask for a folder.
            gui->SetDefaultDirectoryCallback(CallbackOf<PropertyAssetCtrl::DefaultDirectoryCallbackType>(attrValue));
            break;
        default:
            break;
        }
    }

    namespace AssetHandlerDetail
    {
        QWidget* CreateControl(QObject* handler, QWidget* parent)
        {
            auto* control = new PropertyAssetCtrl(parent, QString());
            // The link from choice to property: each change the control signals is written and
            // closed as one finished edit. With the handler as context, the connection ends when
            // either side goes.
            QObject::connect(control, &PropertyAssetCtrl::OnAssetIDChanged, handler,
                [control]() { PropertyEditorDetail::WriteThenFinish(control); });
            return control;
        }

        QWidget* FirstInTabOrder(PropertyAssetCtrl* widget)
        {
            // The line comes first and the edit button last, the same two that UpdateTabOrder
            // links.
            return widget->GetBrowseEdit()->lineEdit();
        }

        QWidget* LastInTabOrder(PropertyAssetCtrl* widget)
        {
            return widget->GetEditButton();
        }

        void UpdateTabbing(PropertyAssetCtrl* widget)
        {
            widget->UpdateTabOrder();
        }

        void* OwnerInstance(InstanceDataNode* node)
        {
            InstanceDataNode* parent = node ? node->GetParent() : nullptr;
            // The object that holds the property, which the control's callbacks are invoked on.
            // With several objects selected it is the first one; a node without a parent, or a
            // parent without instances, gives null.
            return parent && parent->GetNumInstances() ? parent->GetInstance(0) : nullptr;
        }
    } // namespace AssetHandlerDetail

    VQ::Uuid AssetPropertyHandlerDefault::GetHandledType() const
    {
        // The id of the generic asset class, not of one asset type, so a single handler serves
        // asset references of different types.
        return SharedAssetClassId();
    }

    void* AssetPropertyHandlerDefault::CastToInternal(void* instance, const InstanceDataNode* node)
    {
        const VQ::Serialize::ClassElement* element = node ? node->GetElementMetadata() : nullptr;
        VQ::GenericClassInfo* generic = element ? element->m_genericClassInfo : nullptr;
        // The instance is handed back unchanged if the element's generic type is the asset class,
        // and refused with null otherwise. A node without metadata or generic information is
        // refused too.
        return generic && generic->GetGenericTypeId() == SharedAssetClassId() ? instance : nullptr;
    }

    void* AssetPropertyHandlerDefault::CastTo(void* instance, const InstanceDataNode* node, const VQ::Uuid&, const VQ::Uuid&) const
    {
        return CastToInternal(instance, node);
    }

    bool AssetPropertyHandlerDefault::ReadValuesIntoGUIInternal(
        std::size_t, PropertyAssetCtrl* widget, const AssetReference& instance, InstanceDataNode* node)
    {
        // Signals are held back while a value is read. Otherwise OnAssetIDChanged would write the
        // value just read back into the property and end an edit that nobody made.
        const QSignalBlocker blocker(widget);
        const VQ::Serialize::ClassElement* element = node ? node->GetElementMetadata() : nullptr;
        VQ::GenericClassInfo* generic = element ? element->m_genericClassInfo : nullptr;
        if (!generic)
        {
            VQ_Assert(false, "Property does not have element data.");
            return false;
        }
        if (generic->GetNumTemplatedArguments() != 1)
        {
            VQ_Assert(false, "Asset<> should have only 1 template parameter.");
        }
        // The asset type is the template argument of the reference, so it is known even when the
        // reference is empty.
        const VQ::Data::AssetType assetType = generic->GetTemplatedTypeId(0);
        // The hint goes in before the id, because SetSelectedAssetID refreshes the display from
        // it.
        widget->SetCurrentAssetHint(instance.GetHint());
        widget->SetSelectedAssetID(instance.GetId(), assetType);
        widget->SetEditNotifyTarget(AssetHandlerDetail::OwnerInstance(node));
        return false;
    }

    void AssetPropertyHandlerDefault::WriteGUIValuesIntoPropertyInternal(
        std::size_t, PropertyAssetCtrl* widget, AssetReference& instance, InstanceDataNode*)
    {
        // Goes by the selected id, so a default that merely stands in is not written. With nothing
        // selected, the reference gets an invalid id and no hint but keeps the type.
        const bool selected = widget->GetSelectedAssetID().IsValid();
        AssetReference reference(selected ? widget->GetSelectedAssetID() : VQ::Data::AssetId(), widget->GetCurrentAssetType(),
            selected ? widget->GetCurrentAssetHint() : VQStd::string());
        reference.SetAutoLoadBehavior(VQ::Data::AssetLoadBehavior::QueueLoad);
        instance = std::move(reference);
    }

    void AssetIdPropertyHandlerDefault::WriteGUIValuesIntoProperty(std::size_t, PropertyAssetCtrl* widget, VQ::Data::AssetId& instance, InstanceDataNode*)
    {
        instance = widget->GetSelectedAssetID();
    }

    bool AssetIdPropertyHandlerDefault::ReadValuesIntoGUI(
        std::size_t, PropertyAssetCtrl* widget, const VQ::Data::AssetId& instance, InstanceDataNode* node)
    {
        const QSignalBlocker blocker(widget);
        // A bare id carries no type, so the control keeps the types it already has.
        widget->SetSelectedAssetID(instance);
        widget->SetEditNotifyTarget(AssetHandlerDetail::OwnerInstance(node));
        return false;
    }

    bool SimpleAssetPropertyHandlerDefault::ReadValuesIntoGUIInternal(
        std::size_t, PropertyAssetCtrl* widget, const VqFramework::SimpleAssetReferenceBase& instance, InstanceDataNode* node)
    {
        const QSignalBlocker blocker(widget);
        VQ::Data::AssetId id;
        // An empty path is not looked up and leaves the id invalid, which shows as an empty field.
        if (!instance.GetAssetPath().empty())
        {
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(
                id, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, instance.GetAssetPath().c_str(), instance.GetAssetType(), true);
        }
        // Set even if the catalog knows no such path: the line is then empty, but the tooltip
        // still names the path the property holds.
        widget->SetCurrentAssetHint(instance.GetAssetPath());
        widget->SetSelectedAssetID(id, instance.GetAssetType());
        widget->SetEditNotifyTarget(AssetHandlerDetail::OwnerInstance(node));
        return false;
    }

    void SimpleAssetPropertyHandlerDefault::WriteGUIValuesIntoPropertyInternal(
        std::size_t, PropertyAssetCtrl* widget, VqFramework::SimpleAssetReferenceBase& instance, InstanceDataNode*)
    {
        VQStd::string path;
        // The property stores a path, so the id is translated back. path starts empty, so when the
        // catalog has nothing for the id the reference is emptied.
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, widget->GetSelectedAssetID());
        instance.SetAssetPath(path.c_str());
    }

    void RegisterAssetPropertyHandler()
    {
        BuiltInPropertyHandlers::Register(new AssetPropertyHandlerDefault());
        BuiltInPropertyHandlers::Register(new AssetIdPropertyHandlerDefault());
        BuiltInPropertyHandlers::Register(new SimpleAssetPropertyHandlerDefault());
    }
} // namespace VqToolsFramework
