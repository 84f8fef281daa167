// Creating a prefab from the selection: the entities it references are
// offered for inclusion, the user chooses where it is saved, and the prefab
// system creates and saves it as one undoable step.

#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/Slice/SliceUtilities.h>
#include <VqToolsFramework/UI/Prefab/PrefabUserSettings.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // The "@projectroot@" alias is understood by the file IO layer, so Exists and CreatePath
        // take this path as it stands. The save dialog needs the real folder, which ResolvePath
        // fills in later.
        const char* const DefaultPrefabFolder = "@projectroot@/Prefabs";

        // Gives null both for an id with no entity behind it and when nobody answers the bus,
        // since the pointer starts out null. Callers must test it.
        VQ::Entity* FindEntity(VQ::EntityId entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }
    } // namespace

    // Both outputs are set before the serialize context is tested, so without one the caller gets
    // its own selection back and no external references, and creation carries on without a
    // question.
    void PrefabIntegrationManager::GatherAllReferencedEntitiesAndCompare(
        const EntityIdSet& entities, EntityIdSet& entitiesAndReferencedEntities, bool& hasExternalReferences)
    {
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        entitiesAndReferencedEntities = entities;
        hasExternalReferences = false;
        if (!serializeContext)
        {
            return;
        }
        SliceUtilities::GatherAllReferencedEntitiesAndCompare(entities, entitiesAndReferencedEntities, hasExternalReferences, *serializeContext);
    }

    // The set is passed on by reference, so whatever the slice utility changes lands directly in
    // the caller's set.
    void PrefabIntegrationManager::GatherAllReferencedEntities(EntityIdSet& entitiesWithReferences, VQ::SerializeContext& serializeContext)
    {
        SliceUtilities::GatherAllReferencedEntities(entitiesWithReferences, serializeContext);
    }

    VQ::u32 PrefabIntegrationManager::GetSliceFlags(const VQ::Edit::ElementData* elementEditData, const VQ::Edit::ClassData* classEditData)
    {
        return SliceUtilities::GetSliceFlags(elementEditData, classEditData);
    }

    // Sorts the referenced ids into those already in entities, those outside it and those with no
    // entity left, and asks about the outside ones only. False means cancelled, and then neither
    // set has been changed, because pruning comes last. True means go on, with
    // useReferencedEntities telling whether the outside entities move into the prefab.
    bool PrefabIntegrationManager::QueryAndPruneMissingExternalReferences(
        EntityIdSet& entities, EntityIdSet& referencedEntities, bool& useReferencedEntities, bool moveByDefault)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "PrefabIntegrationManager::QueryAndPruneMissingExternalReferences");
        useReferencedEntities = false;
        VQStd::string includedText;
        VQStd::string referencedText;
        VQStd::vector<VQ::EntityId> missing;
        for (const VQ::EntityId& entityId : referencedEntities)
        {
            VQ::Entity* entity = FindEntity(entityId);
            if (!entity)
            {
                missing.push_back(entityId);
                continue;
            }
            // Only names from outside the selection make the question necessary. With ids 1 and 2
            // selected and 1, 2 and 3 referenced, 1 and 2 go to includedText and 3 to
            // referencedText, so the box is shown.
            VQStd::string& text = entities.count(entityId) ? includedText : referencedText;
            text += "    ";
            text += entity->GetName();
            text += "\r\n";
        }

        if (!referencedText.empty())
        {
            // moveByDefault answers the question with "Move" and shows no box, for callers that
            // must not stop for the user.
            if (moveByDefault)
            {
                useReferencedEntities = true;
            }
            else
            {
                // On the heap: the window under the question may close while it runs its event loop and take the box
                // along, which would free one on the stack a second time. A question gone unanswered cancels.
                const QPointer<QMessageBox> box = new QMessageBox(GetPrefabDialogParent());
                box->setWindowTitle(QObject::tr("External Entity References"));
                box->setText(QObject::tr("The prefab contains references to external entities that are not selected."));
                box->setInformativeText(QObject::tr("You can move the referenced entities into this prefab or retain the external references."));
                QPushButton* moveButton = box->addButton(QObject::tr("Move"), QMessageBox::YesRole);
                QPushButton* retainButton = box->addButton(QObject::tr("Retain"), QMessageBox::NoRole);
                box->addButton(QMessageBox::Cancel);
                box->setDetailedText(QString::fromUtf8(VQStd::string::format(
                    "Entity references may not be valid if the entity IDs change or if the entities do not exist when the prefab "
                    "is instantiated.\r\n\r\nSelected Entities\n%s\nReferenced Entities\n%s\n",
                    includedText.c_str(), referencedText.c_str()).c_str()));
                box->exec();
                if (!box)
                {
                    return false;
                }
                // The box owns its buttons, so the clicked one is compared while the box still
                // exists and only the two results are kept past the delete.
                const QAbstractButton* clicked = box->clickedButton();
                const bool move = clicked == moveButton;
                const bool retain = clicked == retainButton;
                delete box.data();
                if (move)
                {
                    useReferencedEntities = true;
                }
                else if (!retain)
                {
                    return false;
                }
            }
        }

        // Erased only after the loop above, since erasing from referencedEntities while walking it
        // would invalidate the iterator. If missing ids were the only outside references, this
        // runs without any question having been asked.
        for (const VQ::EntityId& entityId : missing)
        {
            entities.erase(entityId);
            referencedEntities.erase(entityId);
        }
        return true;
    }

    // Works on its own copy of the selection, so entries can be taken out without touching the
    // caller's list. Each early return before the final call leaves the entities as they were;
    // only CreatePrefabAndSaveToDisk changes them.
    void PrefabIntegrationManager::ContextMenu_CreatePrefab(EntityIdList selection)
    {
        // The dialogs below run event loops of their own, in which this window may close.
        const QPointer<QWidget> activeWindow = QApplication::activeWindow();
        if (!FocusPublic() || !PrefabPublic())
        {
            return;
        }

        // The focused prefab cannot become part of a prefab made inside itself.
        const VQ::EntityId focusedContainer = FocusPublic()->GetFocusedPrefabContainerEntityId(s_editorEntityContextId);
        auto focused = std::find(selection.begin(), selection.end(), focusedContainer);
        if (focused != selection.end())
        {
            selection.erase(focused);
        }
        // Reached with an empty list when the focused container was the only thing selected; there
        // is nothing left to make a prefab from.
        if (selection.empty())
        {
            return;
        }

        VQ::IO::FileIOBase* fileIo = VQ::IO::FileIOBase::GetInstance();
        if (!fileIo)
        {
            VQ_Assert(false, "Prefab - could not find FileIoBaseInstance on CreatePrefab.");
            return;
        }
        // The folder is made before the user is asked, so the dialog has an existing place to open
        // in. It stays behind even if the user then cancels.
        if (!fileIo->Exists(DefaultPrefabFolder))
        {
            fileIo->CreatePath(DefaultPrefabFolder);
        }
        // Zero-filled, so it is still a terminated string if ResolvePath writes nothing.
        char targetDirectory[1024] = {};
        fileIo->ResolvePath(DefaultPrefabFolder, targetDirectory, sizeof(targetDirectory));

        EntityIdSet entitiesToInclude(selection.begin(), selection.end());
        EntityIdSet referencedEntities;
        bool hasExternalReferences = false;
        GatherAllReferencedEntitiesAndCompare(entitiesToInclude, referencedEntities, hasExternalReferences);

        bool useReferencedEntities = false;
        if (hasExternalReferences)
        {
            if (!QueryAndPruneMissingExternalReferences(entitiesToInclude, referencedEntities, useReferencedEntities))
            {
                return;
            }
            // The moved entities join the set before the shared root is looked for, so the root
            // and the suggested name take them into account.
            if (useReferencedEntities)
            {
                entitiesToInclude.insert(referencedEntities.begin(), referencedEntities.end());
            }
        }

        bool foundRoot = false;
        VQ::EntityId sharedRoot;
        EntityIdList topLevelEntities;
        ToolsApplicationRequestBus::BroadcastResult(
            foundRoot, &ToolsApplicationRequests::FindSharedRootEntity, entitiesToInclude, sharedRoot, topLevelEntities);
        // The root is added only if it is itself part of the prefab; a common parent outside the
        // selection must not lend its name. It goes first because the suggested name is built from
        // the front of the list.
        if (foundRoot && sharedRoot.IsValid() && entitiesToInclude.count(sharedRoot))
        {
            topLevelEntities.insert(topLevelEntities.begin(), sharedRoot);
        }
        VQStd::string suggestedName;
        PrefabSaveHandler::GenerateSuggestedFilenameFromEntities(topLevelEntities, suggestedName);

        VQStd::string prefabName;
        VQStd::string prefabFilePath;
        if (!PrefabSaveHandler::QueryUserForPrefabSaveLocation(
                suggestedName, targetDirectory, PrefabUserSettingsId, activeWindow, prefabName, prefabFilePath))
        {
            return;
        }

        // Starts as the selection in its own order and gains only ids not yet in it. Selection 1,
        // 2 with references 1, 2, 3 gives 1, 2, 3, so a referenced entity that was also selected
        // is not passed twice.
        EntityIdList entities = selection;
        if (useReferencedEntities)
        {
            for (const VQ::EntityId& entityId : referencedEntities)
            {
                if (std::find(selection.begin(), selection.end(), entityId) == selection.end())
                {
                    entities.push_back(entityId);
                }
            }
        }
        // Fetched afresh after the dialogs instead of reusing the one tested at the top, as their
        // event loops may have run for a long time. Null ends the operation with nothing created.
        PrefabPublicInterface* prefabs = PrefabPublicAfterDialog("Prefab creation");
        if (prefabs == nullptr)
        {
            return;
        }
        const CreatePrefabResult created = prefabs->CreatePrefabAndSaveToDisk(entities, VQ::IO::PathView(prefabFilePath, '/'));
        if (!created.IsSuccess())
        {
            ShowPrefabWarningDialog("Prefab Creation Error", created.GetError().c_str());
        }
    }
} // namespace VqToolsFramework::Prefab
