#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqToolsFramework/UI/Slice/SlicePushText.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/Slice/InvalidSliceReferencesWarning.h>
#include <VqToolsFramework/Slice/SlicePush.h>
#include <VqToolsFramework/UI/Slice/FieldTreeWalk.h>
#include <VqToolsFramework/UI/UICore/ProgressShield.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/Slice/SliceBus.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QMessageBox>
#include <QPointer>

#include <iterator>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        using SliceTransaction = SliceUtilities::SliceTransaction;
        using AssetMap = VQStd::unordered_map<VQ::Data::AssetId, SliceTransaction::SliceAssetPtr>;

        //! Checked and pushable: the rows a push writes.
        bool TakesPart(const FieldTreeItem& row)
        {
            return row.IsPushable() && row.data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
        }

        SliceTransaction::SliceAssetPtr TargetAsset(const FieldTreeItem& row)
        {
            return VQ::Data::AssetManager::Instance().FindOrCreateAsset(
                row.m_selectedAsset, VQ::VqTypeInfo<VQ::SliceAsset>::Uuid(), VQ::Data::AssetLoadBehavior::QueueLoad);
        }

        using SlicePushText::AssetPath;
        using SlicePushText::EntityName;

        QString Text(const VQStd::string& text)
        {
            return QString::fromUtf8(text.c_str());
        }

        bool SameAsset(const VQ::SliceComponent::SliceInstanceAddress& address, const VQ::Data::AssetId& id)
        {
            const auto* reference = address.GetReference();
            return reference && reference->GetSliceAsset().GetId() == id;
        }

        //! Where the checkouts of one gathering stand. Shared with the completion callbacks, so that an
        //! answer arriving after the gathering gave up early changes only this record, which nobody reads any more.
        struct CheckoutState
        {
            int m_pending = 0;
            bool m_succeeded = true;
        };

        //! Goes with the completion of one checkout. A completion the host lets go of unanswered (its provider went
        //! away with the request) can never come: the checkout counts as refused, or the wait for it would never end.
        class PendingCheckout
        {
        public:
            explicit PendingCheckout(std::shared_ptr<CheckoutState> state)
                : m_state(std::move(state))
            {
                ++m_state->m_pending;
            }
            ~PendingCheckout()
            {
                if (!m_answered)
                {
                    Answer(false);
                }
            }
            PendingCheckout(const PendingCheckout&) = delete;
            PendingCheckout& operator=(const PendingCheckout&) = delete;

            void Answer(bool success)
            {
                if (std::exchange(m_answered, true))
                {
                    return;
                }
                m_state->m_succeeded = m_state->m_succeeded && success;
                --m_state->m_pending;
            }

        private:
            const std::shared_ptr<CheckoutState> m_state;
            bool m_answered = false;
        };
    } // namespace

    void SlicePushWidget::OnPushClicked()
    {
        // Pressed again from the event loop of a running push's warnings or checkout wait (the button keeps the
        // focus): a second push would check the files out again, commit every target twice and finish twice.
        if (m_pushing)
        {
            return;
        }
        m_pushing = true;
        m_canceledDuringPush = false;
        const QPointer<SlicePushWidget> self = this;
        Push();
        if (self)
        {
            m_pushing = false;
        }
    }

    void SlicePushWidget::Push()
    {
        const std::vector<FieldTreeItem*> rows = FieldTreeWalk::RowsInTreeOrder(m_fieldTree);
        if (!m_entityToInvalidReferenceSlice.empty())
        {
            std::unordered_set<VQ::Data::AssetData*> targets;
            std::set<VQStd::string> invalidPaths;
            for (FieldTreeItem* row : rows)
            {
                if (!TakesPart(*row) || !row->m_entity)
                {
                    continue;
                }
                const auto found = m_entityToInvalidReferenceSlice.find(row->m_entity->GetId());
                if (found == m_entityToInvalidReferenceSlice.end())
                {
                    continue;
                }
                if (!found->second)
                {
                    VQ_Error("SlicePushWidget", false,
                        "Could not find SliceComponent for entity %s. This entity's slice references may not update correctly.",
                        row->m_entity->GetName().c_str());
                    continue;
                }
                const auto& invalidSlices = found->second->GetInvalidSlices();
                if (invalidSlices.empty())
                {
                    continue;
                }
                targets.insert(TargetAsset(*row).GetData());
                for (const VQ::SliceComponent::SliceReference& invalid : invalidSlices)
                {
                    invalidPaths.insert(invalid.GetSliceAsset().GetHint());
                }
            }
            if (!targets.empty() &&
                SliceUtilities::DisplayInvalidSliceReferencesWarning(this, static_cast<int>(targets.size()), static_cast<int>(invalidPaths.size()),
                    false) != SliceUtilities::InvalidSliceReferencesWarningResult::Confirm)
            {
                return;
            }
        }

        // The pushed order is read from the live entities, so they are pruned first; they are handed back whole once
        // the commits are over, whatever came of them: a push changes slices, never the live children, which a
        // canceled push or an unchecked child would otherwise lose from their parent's order. Kept by entity: the
        // waits of the push run events, in which an entity may go.
        std::vector<std::pair<VQ::EntityId, EntityIdList>> unpruned;
        const auto restoreOrders = [&unpruned]
        {
            // Backwards: an order pruned twice ends as it was before the first pruning.
            for (auto it = unpruned.rbegin(); it != unpruned.rend(); ++it)
            {
                const auto& [entityId, order] = *it;
                VQ::Entity* entity = nullptr;
                VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
                if (auto* sort = entity ? entity->FindComponent<Components::EditorEntitySortComponent>() : nullptr)
                {
                    sort->SetChildEntityOrderArray(order);
                }
            }
        };
        const VQ::Uuid sortType = VQ::VqTypeInfo<Components::EditorEntitySortComponent>::Uuid();
        for (FieldTreeItem* row : rows)
        {
            if (row->m_slicePushType == SlicePushType::Removed)
            {
                continue;
            }
            if (!row->m_node)
            {
                VQ_Error("SlicePushWidget", false,
                    "FieldTreeItem on entity '%s' has a null node pointer despite not being of SlicePushType Removed (this should not be "
                    "possible!).\n\nIf this issue persists, delete the instance and recreate it.",
                    row->m_entity ? row->m_entity->GetName().c_str() : "(not found)");
                restoreOrders();
                return;
            }
            const VQ::Serialize::ClassData* classData = row->m_node->GetClassMetadata();
            if (!classData || classData->m_typeId != sortType || !row->m_node->GetInstance(0))
            {
                continue;
            }
            auto* sort = static_cast<Components::EditorEntitySortComponent*>(row->m_node->GetInstance(0));
            const SliceTransaction::SliceAssetPtr target = TargetAsset(*row);
            const EntityIdList order = sort->GetChildEntityOrderArray();
            EntityIdList pruned;
            SliceUtilities::RemoveInvalidChildOrderArrayEntries(order, pruned, target,
                [this](const VQ::EntityId& entityId, const SliceTransaction::SliceAssetPtr& asset)
                { return WillPushEntityToAsset(entityId, asset.GetId()); });
            VQ_Assert(pruned.size() <= order.size(), "Pruned OrderArray should not be bigger than unpruned array.");
            if (pruned.size() < order.size())
            {
                if (row->m_entity)
                {
                    unpruned.emplace_back(row->m_entity->GetId(), order);
                }
                sort->SetChildEntityOrderArray(pruned);
                VQ_Warning("Slice Push", false, "%d entries removed from Child Entity Array as they were unselected or invalid.\n",
                    static_cast<int>(order.size() - pruned.size()));
            }
        }

        // The push's warnings and checkout wait run the event loop, in which the window may close with the dialog.
        const QPointer<SlicePushWidget> self = this;
        const bool pushed = PushSelectedFields();
        restoreOrders();
        if (pushed && self)
        {
            emit OnFinished();
        }
    }

    bool SlicePushWidget::CheckoutAndGatherAffectedAssets(AssetMap& assets)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fileIO)
        {
            VQ_Error("Slice Push", false, "File IO is not initialized.");
            return false;
        }

        auto state = std::make_shared<CheckoutState>();
        for (FieldTreeItem* row : FieldTreeWalk::RowsInTreeOrder(m_fieldTree))
        {
            if (!TakesPart(*row))
            {
                continue;
            }
            const SliceTransaction::SliceAssetPtr asset = TargetAsset(*row);
            if (assets.count(asset.GetId()))
            {
                continue;
            }
            const QString path = AssetPath(asset.GetId());
            if (path.isEmpty())
            {
                VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Cannot Push to Slice"),
                    tr("Failed to resolve path for asset \"%1\".").arg(Text(asset.GetId().ToString())));
                return false;
            }
            assets.emplace(asset.GetId(), asset);

            VQStd::string fullPath;
            AssetSystem::AssetSystemRequestBus::Broadcast(
                &AssetSystem::AssetSystemRequest::GetFullSourcePathFromRelativeProductPath, VQStd::string(path.toUtf8().constData()), fullPath);
            if (!fileIO->IsReadOnly(fullPath.c_str()))
            {
                continue;
            }
            if (!ToolsApplicationRequestBus::HasHandlers())
            {
                // Nobody would ever answer the edit request: the file stays read-only.
                state->m_succeeded = false;
                continue;
            }
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::RequestEditForFile, fullPath.c_str(),
                [pending = std::make_shared<PendingCheckout>(state)](bool success) { pending->Answer(success); });
        }

        if (state->m_pending > 0)
        {
            // The wait runs events, in which the window may close with the dialog: nothing is pushed then.
            const QPointer<SlicePushWidget> self = this;
            const int total = static_cast<int>(assets.size());
            ProgressShield::LegacyShowAndWait(this, tr("Checking out slices for edit..."),
                [state, total](int& current, int& maximum)
                {
                    current = total - state->m_pending;
                    maximum = total;
                    return state->m_pending == 0;
                },
                0);
            if (!self)
            {
                return false;
            }
        }
        if (!state->m_succeeded)
        {
            VqQtComponents::ShowPlainMessage(
                QMessageBox::Warning, this, tr("Cannot Push to Slice"), tr("Failed to check out one or more target slice files."));
            return false;
        }
        return !assets.empty();
    }

    bool SlicePushWidget::PushSelectedFields()
    {
        AssetMap assets;
        if (!CheckoutAndGatherAffectedAssets(assets))
        {
            return false;
        }
        // Watching stops only below: a slice that changed on disk while the checkouts or a warning ran the event
        // loop has had the push declared canceled, and is not overwritten with what the dialog still holds; nor is
        // anything written once the user pressed Cancel meanwhile.
        if (m_canceledByReload || m_canceledDuringPush)
        {
            return false;
        }
        // Rows unchecked during the same wait leave their targets with nothing to take: those are not rewritten, and
        // with none left there is no push, as when nothing was checked at the press.
        std::unordered_set<VQ::Data::AssetId> stillTaken;
        for (FieldTreeItem* row : FieldTreeWalk::RowsInTreeOrder(m_fieldTree))
        {
            if (TakesPart(*row))
            {
                stillTaken.insert(row->m_selectedAsset);
            }
        }
        if (stillTaken.empty())
        {
            return false;
        }
        for (auto it = assets.begin(); it != assets.end();)
        {
            it = stillTaken.count(it->first) ? std::next(it) : assets.erase(it);
        }

        VQStd::unordered_map<VQ::Data::AssetId, SliceTransaction::TransactionPtr> transactions;
        for (const auto& [id, asset] : assets)
        {
            SliceTransaction::TransactionPtr transaction = SliceTransaction::BeginSlicePush(asset, nullptr, 0);
            if (!transaction)
            {
                VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Cannot Push to Slice"),
                    tr("Unable to create transaction for slice asset %1").arg(Text(asset.ToString())));
                return false;
            }
            transactions[id] = transaction;
        }

        VQStd::unordered_map<VQ::Data::AssetId, EntityIdList> addedEntities;
        std::vector<FieldTreeItem*> deferred;
        QString error;
        const std::vector<FieldTreeItem*> rows = FieldTreeWalk::RowsInTreeOrder(m_fieldTree);
        // The fields that go along with an entity go once into each push: a push that failed wrote nothing of them,
        // and the next one, in the dialog still open, must take them again.
        for (FieldTreeItem* row : rows)
        {
            row->m_implicitPushNodesPushed = false;
        }
        for (FieldTreeItem* row : rows)
        {
            if (!TakesPart(*row))
            {
                continue;
            }
            // The checkout wait runs events, in which a row may have been given another target: that slice was
            // neither checked out nor opened for writing, and the push would write through no transaction at all.
            const auto found = transactions.find(row->m_selectedAsset);
            if (found == transactions.end())
            {
                error = tr("The target of \"%1\" changed while the push waited for its checkout.").arg(row->text(0));
                break;
            }
            const SliceTransaction::TransactionPtr& transaction = found->second;
            switch (row->m_slicePushType)
            {
            case SlicePushType::Removed:
            {
                VQ::Entity* entity = row->m_entity;
                for (const VQ::SliceComponent::Ancestor& ancestor : row->m_ancestors)
                {
                    if (SameAsset(ancestor.m_sliceAddress, row->m_selectedAsset))
                    {
                        entity = ancestor.m_entity;
                    }
                }
                const SliceTransaction::Result result = transaction->RemoveEntity(entity);
                if (!result.IsSuccess())
                {
                    error = tr("Entity \"%1\" could not be removed from the target slice.\r\n\r\nDetails:\r\n%2")
                                .arg(EntityName(row->m_entity), Text(result.GetError()));
                }
                break;
            }
            case SlicePushType::Added:
            {
                VQ::EntityId parent;
                if (row->m_entity)
                {
                    VQ::SliceEntityHierarchyRequestBus::EventResult(
                        parent, row->m_entity->GetId(), &VQ::SliceEntityHierarchyInterface::GetSliceEntityParentId);
                }
                if (!parent.IsValid())
                {
                    error = tr("A new root cannot be pushed to an existing slice. New entities should be added as children or descendants of the "
                               "slice root.");
                    break;
                }
                addedEntities[row->m_selectedAsset].push_back(row->m_entity->GetId());
                const SliceTransaction::Result result = transaction->AddEntity(row->m_entity, 0);
                if (!result.IsSuccess())
                {
                    error = tr("Entity \"%1\" could not be added to the target slice.\r\n\r\nDetails:\r\n%2")
                                .arg(EntityName(row->m_entity), Text(result.GetError()));
                }
                break;
            }
            case SlicePushType::Changed:
                if (row->m_node && row->m_node->IsRemovedVersusComparison())
                {
                    deferred.push_back(row);
                }
                else
                {
                    error = PushFieldItem(transaction, row);
                }
                break;
            }
            if (!error.isEmpty())
            {
                break;
            }
        }
        // Removals of container elements go last, from the last row up, so that earlier indices stay valid.
        for (auto it = deferred.rbegin(); error.isEmpty() && it != deferred.rend(); ++it)
        {
            error = PushFieldItem(transactions[(*it)->m_selectedAsset], *it);
        }
        if (!error.isEmpty())
        {
            VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Cannot Push to Slice"),
                tr("Internal during slice push. No assets have been affected.\r\n\r\nDetails:\r\n%1").arg(error));
            return false;
        }

        // The files about to be written must not read as changes made behind the dialog's back.
        StopAssetMonitoring();
        // The host's callbacks run inside and after each commit, and may close the window with the dialog: the
        // configuration is held here so that they outlive it, and the commits stop with the dialog.
        const SlicePushWidgetConfigPtr config = m_config;
        const QPointer<SlicePushWidget> self = this;
        int commits = 0;
        for (const auto& [id, transaction] : transactions)
        {
            ScopedUndoBatch batch("Slice Push (Advanced)");
            bool undoable = false;
            EditorRequestBus::BroadcastResult(undoable, &EditorRequests::IsSliceSaveUndoable);
            const VQ::u32 flags = undoable ? 0u : static_cast<VQ::u32>(SliceTransaction::CommitWithoutUndo);
            const SliceTransaction::Result result = transaction->Commit(id, config->m_preSaveCallback, config->m_postSaveCallback, flags);
            if (result.IsSuccess())
            {
                // Written to disk: the host hears of it whether the dialog is still there or not.
                if (config->m_postPushCallback)
                {
                    config->m_postPushCallback(addedEntities[id]);
                }
                ++commits;
                if (!self)
                {
                    return true;
                }
                continue;
            }
            if (!self)
            {
                return commits > 0;
            }
            QString path = AssetPath(id);
            if (path.isEmpty())
            {
                path = Text(id.ToString());
            }
            VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Cannot Push to Slice"),
                tr("Unable to commit changes for slice asset %1.\r\n\r\nDetails:\r\n%2").arg(path, Text(result.GetError())));
            if (commits == 0 && self)
            {
                SetupAssetMonitoring();
            }
            return commits > 0;
        }
        return true;
    }

    QString SlicePushWidget::PushFieldItem(const SliceTransaction::TransactionPtr& transaction, FieldTreeItem* item)
    {
        if (!item->m_node)
        {
            return tr("Unable to add entity for push.\r\n\r\nDetails:\r\n%1").arg(tr("The field has no data node."));
        }
        const SliceTransaction::Result result = transaction->UpdateEntityField(item->m_entity, item->m_node->ComputeAddress());
        if (!result.IsSuccess())
        {
            return tr("Unable to add entity for push.\r\n\r\nDetails:\r\n%1").arg(Text(result.GetError()));
        }
        FieldTreeItem* entityRow = item->m_entityItem;
        if (entityRow && !entityRow->m_implicitPushNodes.empty() && !entityRow->m_implicitPushNodesPushed && entityRow->m_entity)
        {
            VQ::SliceComponent::SliceInstanceAddress owner;
            VqFramework::SliceEntityRequestBus::EventResult(owner, entityRow->m_entity->GetId(), &VqFramework::SliceEntityRequests::GetOwningSlice);
            if (SameAsset(owner, item->m_selectedAsset))
            {
                for (InstanceDataNode* node : entityRow->m_implicitPushNodes)
                {
                    transaction->UpdateEntityField(entityRow->m_entity, node->ComputeAddress());
                }
                entityRow->m_implicitPushNodesPushed = true;
            }
        }
        return QString();
    }

    SliceTransaction::SliceAssetPtr SlicePushWidget::CloneAsset(const SliceTransaction::SliceAssetPtr& asset) const
    {
        const VQ::SliceAsset* source = asset.Get();
        if (!source || !source->GetEntity() || !source->GetComponent() || !m_serializeContext)
        {
            return {};
        }
        auto* entity = new VQ::Entity(source->GetEntity()->GetId(), "");
        VQ::SliceComponent* component = source->GetComponent()->Clone(*m_serializeContext);
        entity->AddComponent(component);
        auto* clone = new VQ::SliceAsset(asset.GetId());
        SliceTransaction::SliceAssetPtr cloned(clone, VQ::Data::AssetLoadBehavior::QueueLoad);
        clone->SetData(entity, component);
        return cloned;
    }
} // namespace VqToolsFramework
