// What the user edits in the inspector's entity header: the start status of
// the shown entities, the name of a single entity and the entity icon; and the
// panel being disabled while the editor plays the game.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/Entity/EditorEntityModelBus.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponentBus.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStandardItem>
#include <QStyle>

namespace VqToolsFramework
{
    namespace
    {
        // Type filter handed to the asset picker in PopupAssetBrowserForEntityIcon, which still
        // checks that the result is a product entry.
        constexpr const char* EntityIconAssetType = "{3436C30E-E2C5-4C3B-A7B9-66C94A28701B}";

        // The result can be null for an id that has no entity, so each caller tests it before use.
        // Callers keep ids and look entities up again when a listener may have run in between.
        VQ::Entity* FindEntity(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }
    } // namespace

    // Gives the row of the status box that stands for a status. It is not a full inverse of
    // IndexToStatusType: StatusEditorOnly becomes 1 and comes back unchanged, but
    // StatusStartInactive asserts, becomes 0 and comes back as StatusStartActive.
    int EntityPropertyEditor::StatusTypeToIndex(StatusType statusType) const
    {
        switch (statusType)
        {
        case StatusStartActive:
            return 0;
        case StatusStartInactive:
            VQ_Assert(false, "StatusStartInactive is not supported when Prefabs are enabled.");
            return 0;
        case StatusEditorOnly:
            return 1;
        case StatusTypeCount:
            return 2;
        }
        VQ_Assert(false, "StatusType for EntityPropertyEditor is out of bounds.");
        return 1;
    }

    // Turns a picked row into the status that OnStatusChanged applies. Rows 1 and 2 both give
    // StatusEditorOnly. The -1 that UpdateStatusComboBox sets for a mixed selection has no status,
    // so it falls to the default branch and asserts.
    EntityPropertyEditor::StatusType EntityPropertyEditor::IndexToStatusType(int index) const
    {
        switch (index)
        {
        case 0:
            return StatusStartActive;
        case 1:
        case 2:
            return StatusEditorOnly;
        default:
            VQ_Assert(false, "Index for EntityPropertyEditor::IndexToStatusType is out of bounds");
            return StatusEditorOnly;
        }
    }

    // Works out one status for the whole selection and shows it in the box: row 0 if all entities
    // start active, row 1 if all are editor-only, otherwise no row and a "multiple" header. It
    // only reads the entities and never changes them.
    void EntityPropertyEditor::UpdateStatusComboBox()
    {
        StatusComboBox* box = m_gui->m_statusComboBox;
        // Setting the current index below emits Qt's change signals, which would make a mere
        // refresh look like a pick by the user. The earlier blocking state is put back on both
        // ways out, so a caller that had already blocked the box keeps it blocked.
        const bool wasBlocked = box->blockSignals(true);
        // Past this test the selection holds at least one entity. The "all" flags below rely on
        // that, because they start as true and would stay true over an empty list.
        if (m_selectedEntityIds.empty() || m_isLevelEntityEditor)
        {
            box->setVisible(false);
            box->blockSignals(wasBlocked);
            return;
        }
        // The branches below only set marks, so marks left from the previous selection have to be
        // cleared first.
        for (QStandardItem* item : m_comboItems)
        {
            item->setCheckState(Qt::Unchecked);
        }

        bool allActive = true;
        bool allInactive = true;
        bool allEditorOnly = true;
        bool someActive = false;
        bool someInactive = false;
        bool someEditorOnly = false;
        // Each entity counts as exactly one of active, inactive or editor-only. With one active
        // and one editor-only entity, every "all" flag ends false while someActive and
        // someEditorOnly are true, which leads to the mixed display.
        for (const VQ::EntityId& entityId : m_selectedEntityIds)
        {
            bool editorOnly = false;
            EditorOnlyEntityComponentRequestBus::EventResult(editorOnly, entityId, &EditorOnlyEntityComponentRequests::IsEditorOnlyEntity);
            bool active = false;
            bool inactive = false;
            // Editor-only takes precedence: the runtime activation of such an entity is not even
            // looked at.
            if (!editorOnly)
            {
                const VQ::Entity* entity = FindEntity(entityId);
                // An id without an entity counts as active, so it does not set off the warnings
                // about inactive entities.
                active = !entity || entity->IsRuntimeActiveByDefault();
                inactive = !active;
            }
            allActive = allActive && active;
            allInactive = allInactive && inactive;
            allEditorOnly = allEditorOnly && editorOnly;
            someActive = someActive || active;
            someInactive = someInactive || inactive;
            someEditorOnly = someEditorOnly || editorOnly;
        }
        // An entirely inactive selection has no row of its own and is displayed as editor-only,
        // row 1. Only the local flag changes here; the entities keep their state.
        if (allInactive)
        {
            VQ_Warning("Prefab", false, "All entities found to be inactive. This is an option that's not supported with Prefabs.");
            allEditorOnly = true;
        }
        if (someInactive)
        {
            VQ_Warning("Prefab", false, "Some inactive entities found. This is an option that's not supported with Prefabs.");
        }

        box->setItalic(false);
        if (allActive)
        {
            box->setHeaderOverride(m_itemNames[0]);
            box->setCurrentIndex(0);
            m_comboItems[0]->setCheckState(Qt::Checked);
        }
        else if (allEditorOnly)
        {
            box->setHeaderOverride(m_itemNames[1]);
            box->setCurrentIndex(1);
            m_comboItems[1]->setCheckState(Qt::Checked);
        }
        else
        {
            box->setItalic(true);
            box->setHeaderOverride(QStringLiteral("- Multiple selected -"));
            // No row stands for a mixed selection: left on the row shown before, picking that row would be no
            // change of index, and the status would never reach the entities that lack it.
            box->setCurrentIndex(-1);
            // Partial marks show which statuses occur in the mix. Active and editor-only together
            // mark rows 0 and 1; active and inactive together mark row 0 alone, since inactive
            // entities have no row.
            if (someActive)
            {
                m_comboItems[0]->setCheckState(Qt::PartiallyChecked);
            }
            if (someEditorOnly)
            {
                m_comboItems[1]->setCheckState(Qt::PartiallyChecked);
            }
        }
        // A locked panel keeps its box locked when a status change elsewhere refreshes it.
        box->setEnabled(!m_selectionContainsReadOnlyEntity && !m_disabled);
        box->setVisible(!m_isSystemEntityEditor && !m_isLevelEntityEditor);
        // Qt does not re-evaluate style rules by itself when a widget's state changes, so the box
        // is polished again to take on the look set above, such as the italic header.
        box->style()->unpolish(box);
        box->style()->polish(box);
        box->blockSignals(wasBlocked);
    }

    // Applies the picked row to the selected entities as one undo step, then announces the change
    // for the selection. The inner block ends the undo batch before those announcements go out.
    void EntityPropertyEditor::OnStatusChanged(int index)
    {
        {
            ScopedUndoBatch undo("Change Status");
            const StatusType status = IndexToStatusType(index);
            // The listeners told below may change the selection or delete an entity: the walk goes over the
            // entities selected now, and an entity is looked up again after each announcement.
            const EntityIdList selected = m_selectedEntityIds;
            for (const VQ::EntityId& entityId : selected)
            {
                if (status == StatusStartActive)
                {
                    // Whether the entity exists is read before its editor-only flag is cleared. An
                    // id with no entity still gets the flag request, but no activation
                    // announcement and no dirty mark.
                    const bool exists = FindEntity(entityId) != nullptr;
                    EditorOnlyEntityComponentRequestBus::Event(entityId, &EditorOnlyEntityComponentRequests::SetIsEditorOnlyEntity, false);
                    if (exists)
                    {
                        // Listeners get the new value as an argument, before the entity itself has
                        // taken it; one that reads the entity here still finds the old value.
                        EditorEntityRuntimeActivationChangeNotificationBus::Broadcast(
                            &EditorEntityRuntimeActivationChangeNotifications::OnEntityRuntimeActivationChanged, entityId, true);
                        if (VQ::Entity* entity = FindEntity(entityId))
                        {
                            entity->SetRuntimeActiveByDefault(true);
                            // Marked while the batch is still open, so that the change belongs to
                            // this undo step.
                            ScopedUndoBatch::MarkEntityDirty(entityId);
                        }
                    }
                }
                else
                {
                    // Only the editor-only flag is set; the runtime activation stays as it was.
                    // Rows 1 and 2 both end here.
                    EditorOnlyEntityComponentRequestBus::Event(entityId, &EditorOnlyEntityComponentRequests::SetIsEditorOnlyEntity, true);
                }
            }
        }
        // The selection is read anew, since listeners in the loop above may have changed it, and
        // copied because listeners of this event may change it again.
        const EntityIdList changed = m_selectedEntityIds;
        for (const VQ::EntityId& entityId : changed)
        {
            // OnEntityStartStatusChanged below answers this event: for a selected entity it
            // recomputes the box from the entities' actual state.
            VQ::EntitySystemBus::Broadcast(&VQ::EntitySystemEvents::OnEntityStartStatusChanged, entityId);
        }
    }

    void EntityPropertyEditor::OnEntityStartStatusChanged(const VQ::EntityId& entityId)
    {
        if (IsEntitySelected(entityId))
        {
            UpdateStatusComboBox();
        }
    }

    // Carries the text of the name field to the entity; the overload taking an id and a name goes
    // the other way, from entity to field. Read-only field, empty text, anything but one selected
    // entity, and an unchanged name all end it without an undo step.
    void EntityPropertyEditor::OnEntityNameChanged()
    {
        if (m_gui->m_entityNameEditor->isReadOnly())
        {
            return;
        }
        const QByteArray text = m_gui->m_entityNameEditor->text().toUtf8();
        if (text.isEmpty())
        {
            // Puts the current name back.
            QueuePropertyRefresh();
            return;
        }
        EntityIdList selected;
        GetSelectedEntities(selected);
        if (selected.size() != 1)
        {
            return;
        }
        // The size is in UTF-8 bytes, not characters: a name of four letters with one accented
        // letter takes five bytes. Measuring the QString instead would cut such a name short.
        const VQStd::string name(text.constData(), static_cast<std::size_t>(text.size()));
        VQStd::vector<VQ::Entity*> renamed;
        for (const VQ::EntityId& entityId : selected)
        {
            VQ::Entity* entity = FindEntity(entityId);
            // Confirming the field without editing it lands here with the same name; leaving the
            // entity out avoids an empty undo step.
            if (entity && entity->GetName() != name)
            {
                renamed.push_back(entity);
            }
        }
        if (renamed.empty())
        {
            return;
        }
        // Opened only once a real change is certain, and kept open until the entity has been
        // renamed and marked dirty.
        ScopedUndoBatch undo("Modify Entity Name");
        for (VQ::Entity* entity : renamed)
        {
            // Taking the name announces it, once (announced again, every listener heard the rename twice); a
            // listener told of it may delete the entity, which is marked dirty by the id taken before.
            const VQ::EntityId entityId = entity->GetId();
            entity->SetName(name);
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entityId);
        }
    }

    // Answers a rename from any source, including the one made by the overload above. With several
    // entities selected the field is left alone, as it names a single one.
    void EntityPropertyEditor::OnEntityNameChanged(const VQ::EntityId& entityId, const VQStd::string& name)
    {
        if (IsSingleEntitySelected(entityId))
        {
            m_gui->m_entityNameEditor->setText(QString::fromUtf8(name.c_str()));
            emit SelectedEntityNameChanged(entityId, name);
        }
    }

    bool EntityPropertyEditor::IsSingleEntitySelected(const VQ::EntityId& id) const
    {
        // The size is compared first, so front() is never called on an empty selection.
        return m_selectedEntityIds.size() == 1 && m_selectedEntityIds.front() == id;
    }

    // Shows the selection's shared icon, or the editor's default if the entities differ, have no
    // icon path, or nothing is selected.
    void EntityPropertyEditor::UpdateEntityIcon()
    {
        VQStd::string iconPath;
        EditorRequestBus::BroadcastResult(iconPath, &EditorRequests::GetDefaultEntityIcon);
        if (!m_selectedEntityIds.empty())
        {
            VQStd::string shared;
            bool same = true;
            // The first path is the reference, and the loop stops at the first difference. Paths
            // a, a, b give false at index 2, and the default icon fetched above stays.
            for (std::size_t index = 0; index < m_selectedEntityIds.size() && same; ++index)
            {
                VQStd::string path;
                EditorEntityIconComponentRequestBus::EventResult(path, m_selectedEntityIds[index], &EditorEntityIconComponentRequests::GetEntityIconPath);
                if (index == 0)
                {
                    shared = path;
                }
                same = path == shared;
            }
            if (same && !shared.empty())
            {
                iconPath = shared;
            }
        }
        m_gui->m_entityIcon->setIcon(QIcon(QString::fromUtf8(iconPath.c_str())));
        m_gui->m_entityIcon->repaint();
    }

    // Opens the icon menu directly below the icon button. The menu is a local object and exec
    // blocks until it closes, so its actions live as long as they can be triggered.
    void EntityPropertyEditor::BuildEntityIconMenu()
    {
        QMenu menu;
        menu.setToolTipsVisible(true);
        QAction* setDefault = menu.addAction(tr("Set default icon"));
        setDefault->setToolTip(tr("Sets the icon to the first component icon after the transform or uses the transform icon"));
        connect(setDefault, &QAction::triggered, this, [this]() { SetEntityIconToDefault(); });
        QAction* setCustom = menu.addAction(tr("Set custom icon"));
        setCustom->setToolTip(tr("Choose a custom icon for this entity"));
        connect(setCustom, &QAction::triggered, this, [this]() { PopupAssetBrowserForEntityIcon(); });

        QWidget* button = m_gui->m_entityIcon;
        const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
        // The last pixel inside the button is at width - 1 and height - 1. A button of 24 by 24 at
        // (100, 50) ends at (123, 73), and the menu opens at (100, 73).
        const QPoint bottomRight = button->mapToGlobal(QPoint(button->width() - 1, button->height() - 1));
        menu.exec(QPoint(topLeft.x(), bottomRight.y()));
    }

    void EntityPropertyEditor::SetEntityIconToDefault()
    {
        ScopedUndoBatch undo("Change Entity Icon");
        // A listener of an icon change may select other entities: the icon goes to those it was chosen for.
        const EntityIdList chosenFor = m_selectedEntityIds;
        for (const VQ::EntityId& entityId : chosenFor)
        {
            // A default-constructed asset id names no asset; here it is the request to go back to
            // the default icon.
            EditorEntityIconComponentRequestBus::Event(entityId, &EditorEntityIconComponentRequests::SetEntityIconAsset, VQ::Data::AssetId());
        }
        QueuePropertyRefresh();
    }

    void EntityPropertyEditor::PopupAssetBrowserForEntityIcon()
    {
        if (m_selectedEntityIds.empty())
        {
            return;
        }
        AssetBrowser::AssetSelectionModel selection = AssetBrowser::AssetSelectionModel::AssetTypeSelection(EntityIconAssetType, false, false);
        VQ::Data::AssetId currentIcon;
        // Only the first entity's icon is preselected in the picker, even if the others have
        // different ones. The empty check above makes front() valid.
        EditorEntityIconComponentRequestBus::EventResult(currentIcon, m_selectedEntityIds.front(), &EditorEntityIconComponentRequests::GetEntityIconAssetId);
        selection.SetSelectedAssetId(currentIcon);
        // The picker runs an event loop of its own, in which the selection may change and this panel may close: the icon
        // goes to the entities it was asked for, and nowhere once the panel is gone.
        const EntityIdList asked = m_selectedEntityIds;
        const QPointer<EntityPropertyEditor> self(this);
        EditorRequestBus::Broadcast(&EditorRequests::OpenAssetPicker, selection);
        // The panel is tested first, because no member may be touched once it is gone; the
        // selection model is a local and can still be read. A cancelled pick also ends here,
        // before any undo batch is opened.
        if (!self || !selection.IsValid())
        {
            return;
        }
        const auto* product = dynamic_cast<const AssetBrowser::ProductAssetBrowserEntry*>(selection.GetResult());
        if (!product)
        {
            VQ_Warning("Property Editor", false, "Incorrect asset selected. Expected entity icon asset.");
            return;
        }
        ScopedUndoBatch undo("Change Entity Icon");
        for (const VQ::EntityId& entityId : asked)
        {
            EditorEntityIconComponentRequestBus::Event(entityId, &EditorEntityIconComponentRequests::SetEntityIconAsset, product->GetAssetId());
        }
        QueuePropertyRefresh();
    }

    // Disabling a Qt widget also disables its children, so this one call locks the whole panel
    // during play.
    void EntityPropertyEditor::OnStartPlayInEditor()
    {
        setEnabled(false);
    }

    // Qt re-enables only children that were not disabled explicitly. A status box that
    // UpdateStatusComboBox locked for a read-only selection therefore stays locked.
    void EntityPropertyEditor::OnStopPlayInEditor()
    {
        setEnabled(true);
    }
} // namespace VqToolsFramework
