/*
 * Connects the property rows of one component to the prefab that owns its entity, so that an edit
 * lands in the prefab's template or becomes an override, with undo. SetComponent records the
 * aliases from which CreateLabel builds each row's override path. UpdateDomContents follows an
 * edit from its first in-progress change to its finish: it settles the undo batch, pauses instance
 * propagation and refreshes the row. The two patch methods attach their undo records to that same
 * batch, or to one of their own when no edit is running. The pause and a batch begun here outlive
 * a single call, so the finish, a change of component, the entity's destruction and the destructor
 * all have to release them.
 */
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabComponentAdapter.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoComponentPropertyEdit.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoComponentPropertyOverride.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>
#include <VqFramework/DocumentPropertyEditor/AdapterMessageMatch.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystemInterface.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/Visitor.h>

#include <VqCore/Component/Component.h>
#include <VqCore/DOM/Backends/JSON/JsonSerializationUtils.h>
#include <VqCore/DOM/DomPatch.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    namespace DPE = VQ::DocumentPropertyEditor;

    namespace
    {
        //! The new value as a prefab document; no value when it cannot be written as JSON.
        std::optional<PrefabDom> ToPrefabDom(const VQ::Dom::Value& value)
        {
            auto converted = VQ::Dom::Json::WriteToRapidJsonDocument(
                [&value](VQ::Dom::Visitor& visitor) { return value.Accept(visitor, false); });
            if (!converted.IsSuccess())
            {
                VQ_Assert(false, "PrefabDom value converted from VQ::Dom::Value.");
                return std::nullopt;
            }
            // The values are copied with the result's own allocator, because the converted
            // document and its memory are gone when this returns.
            PrefabDom result;
            result.CopyFrom(converted.GetValue(), result.GetAllocator());
            return result;
        }

        InstanceOptionalReference FindOwningInstance(VQ::EntityId entityId)
        {
            // Empty both when no mapper is registered and when the entity has no owner, so callers
            // still have to test the result after the assertion.
            auto* mapper = VQ::Interface<InstanceEntityMapperInterface>::Get();
            InstanceOptionalReference owner = mapper ? mapper->FindOwningInstance(entityId) : std::nullopt;
            VQ_Assert(owner.has_value(), "Entity owning the component doesn't have an owning prefab instance.");
            return owner;
        }

        //! The new value as JSON and the instance whose template or link takes it; false when either is missing.
        bool PrepareTemplateEdit(const VQ::Dom::Value& newValue, VQ::EntityId entityId, std::optional<PrefabDom>& value, InstanceOptionalReference& owner)
        {
            // The conversion comes first, and the owner is looked up only if it succeeds. The
            // value can be filled although the call returns false, so neither output counts until
            // it returns true.
            value = ToPrefabDom(newValue);
            if (!value)
            {
                return false;
            }
            owner = FindOwningInstance(entityId);
            return owner.has_value();
        }
    } // namespace

    PrefabComponentAdapter::PrefabComponentAdapter()
    {
        // The assertions do not stop construction, so each later use of these two pointers tests
        // for null again.
        m_prefabOverridePublicInterface = VQ::Interface<PrefabOverridePublicInterface>::Get();
        VQ_Assert(m_prefabOverridePublicInterface, "Could not get PrefabOverridePublicInterface on PrefabComponentAdapter construction.");
        m_prefabPublicInterface = VQ::Interface<PrefabPublicInterface>::Get();
        VQ_Assert(m_prefabPublicInterface, "Could not get PrefabPublicInterface on PrefabComponentAdapter construction.");
    }

    PrefabComponentAdapter::~PrefabComponentAdapter()
    {
        // Both calls do nothing when no pause or batch is held, so an adapter that goes away
        // between edits changes no shared state.
        ResumePropagation();
        EndOwnUndoBatch();
    }

    void PrefabComponentAdapter::ResumePropagation()
    {
        // An edit whose finished change never comes (the rows rebuilt or the adapter gone under a drag) would
        // otherwise leave every instance of the level without its template changes for good.
        if (!m_pausedPropagation)
        {
            // The pause is a switch on an executor shared through its interface. An adapter that
            // did not set it must leave it alone, or it would end a pause that another one still
            // needs.
            return;
        }
        m_pausedPropagation = false;
        if (auto* executor = VQ::Interface<InstanceUpdateExecutorInterface>::Get())
        {
            executor->SetShouldPauseInstancePropagation(false);
        }
    }

    void PrefabComponentAdapter::EndOwnUndoBatch()
    {
        // A batch left open would swallow every later undo step of the editor, which then never reaches the undo stack.
        // The component adapter ends a batch it began with the edit and forgets it; then there is nothing left to end here.
        if (m_ownUndoBatch && m_currentUndoBatch == m_ownUndoBatch)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
        }
        // Forgotten whether or not it was ended, so a second call does nothing. The pointers are
        // only compared, never followed, so a batch that no longer exists does no harm here.
        m_ownUndoBatch = nullptr;
    }

    void PrefabComponentAdapter::OnEntityDestruction(const VQ::EntityId& entityId)
    {
        // The entity may go in the middle of a drag on one of its fields; the drag's end then never comes here.
        // The component adapter ends the drag's batch, this adapter's own one too, once.
        if (entityId == m_entityId)
        {
            ResumePropagation();
        }
        ComponentAdapter::OnEntityDestruction(entityId);
    }

    void PrefabComponentAdapter::SetComponent(VQ::Component* componentInstance)
    {
        // The aliases are set before the base class takes the component, so any label built during
        // that call already gets the new component's path.
        if (componentInstance)
        {
            if (InstanceOptionalReference owner = FindOwningInstance(componentInstance->GetEntityId()))
            {
                const Instance& constOwner = owner->get();
                const VQStd::string_view alias = constOwner.GetEntityAlias(componentInstance->GetEntityId());
                VQ_Assert(!alias.empty(), "Owning entity of component doesn't have a valid entity alias in the owning prefab.");
                if (!alias.empty())
                {
                    m_entityAlias = alias;
                }
                m_componentAlias = componentInstance->GetSerializedIdentifier();
                // Disabled and pending components are not in the prefab, so they may lack an alias.
                VQ_Assert(IsComponentDisabled(componentInstance) || IsComponentPending(componentInstance) || !m_componentAlias.empty(),
                    "PrefabComponentAdapter::SetComponent - Component alias should not be empty.");
            }
        }
        // An edit still running belongs to the previous component and gets no finish after the
        // switch, so its pause and batch are released first.
        ResumePropagation();
        EndOwnUndoBatch();
        ComponentAdapter::SetComponent(componentInstance);
        // Cleared only after EndOwnUndoBatch, which needs this pointer to recognize the adapter's
        // own batch.
        m_currentUndoBatch = nullptr;
    }

    bool PrefabComponentAdapter::IsComponentDisabled(const VQ::Component* component)
    {
        VQ_Assert(component, "Unable to check a component that is nullptr");
        // The answer that stands for a null component, or when nothing on the bus replies for the
        // entity.
        bool disabled = false;
        if (component)
        {
            EditorDisabledCompositionRequestBus::EventResult(
                disabled, component->GetEntityId(), &EditorDisabledCompositionRequests::IsComponentDisabled, component);
        }
        return disabled;
    }

    bool PrefabComponentAdapter::IsComponentPending(const VQ::Component* component)
    {
        VQ_Assert(component, "Unable to check a component that is nullptr");
        bool pending = false;
        if (component)
        {
            EditorPendingCompositionRequestBus::EventResult(
                pending, component->GetEntityId(), &EditorPendingCompositionRequests::IsComponentPending, component);
        }
        return pending;
    }

    // Writes the label of one row together with its override state. The null test comes before
    // BeginPropertyEditor, so each opened editor node is also closed.
    void PrefabComponentAdapter::CreateLabel(DPE::AdapterBuilder* adapterBuilder, VQStd::string_view labelText, VQStd::string_view serializedPath)
    {
        if (!adapterBuilder)
        {
            VQ_Assert(false, "PrefabComponentAdapter: CreateLabel called with null adapterBuilder!");
            return;
        }
        adapterBuilder->BeginPropertyEditor(PrefabOverrideLabel::Name, VQ::Dom::Value());
        adapterBuilder->Attribute(PrefabOverrideLabel::Value, labelText);

        VQ::Dom::Path relativePath;
        // An alias `Mesh_1` and a serialized path `/Scale/0` give `/Components/Mesh_1/Scale/0`. If
        // either part is missing the path stays empty, as a partial one would name the wrong place
        // in the entity.
        if (!m_componentAlias.empty() && !serializedPath.empty())
        {
            relativePath /= VQStd::string_view("Components");
            relativePath /= VQStd::string_view(m_componentAlias);
            relativePath /= VQ::Dom::Path(serializedPath);
        }
        const VQStd::string relativePathText = relativePath.ToString();
        adapterBuilder->Attribute(PrefabOverrideLabel::RelativePath, relativePathText);
        adapterBuilder->AddMessageHandler(this, PrefabOverrideLabel::RevertOverride.GetName(), VQ::Dom::Value());

        bool overridden = false;
        const bool isContainer = m_prefabPublicInterface && m_prefabPublicInterface->IsInstanceContainerEntity(m_entityId);
        // A container entity is never shown as overridden, and without a path there is nothing to
        // look up. The path has the same form that RevertOverrides takes in HandleMessage,
        // relative to the entity.
        if (!isContainer && !relativePathText.empty() && m_prefabOverridePublicInterface)
        {
            overridden = m_prefabOverridePublicInterface->AreOverridesPresent(m_entityId, relativePathText);
        }
        adapterBuilder->Attribute(PrefabOverrideLabel::IsOverridden, overridden);
        adapterBuilder->EndPropertyEditor();
    }

    VQ::Dom::Value PrefabComponentAdapter::HandleMessage(const DPE::AdapterMessage& message)
    {
        VQ::Dom::Value ignored;
        message.MatchCallback(PrefabOverrideLabel::RevertOverride, ignored,
            [this](VQStd::string_view relativePath)
            {
                if (m_prefabOverridePublicInterface)
                {
                    m_prefabOverridePublicInterface->RevertOverrides(m_entityId, relativePath);
                }
            });
        // The base class sees every message, a revert included, and its result is the one
        // returned; the value handed to MatchCallback is never read.
        return ComponentAdapter::HandleMessage(message);
    }

    // Keeps the edit's shared state first and refreshes the rows second. In a drag of three
    // in-progress changes and a finish, the first change finds or begins the batch and sets the
    // pause, the next two meet the same batch again, and the finish releases both. Other change
    // types skip straight to the rows.
    void PrefabComponentAdapter::UpdateDomContents(const PropertyChangeInfo& propertyChangeInfo)
    {
        auto* executor = VQ::Interface<InstanceUpdateExecutorInterface>::Get();
        if (propertyChangeInfo.m_changeType == DPE::Nodes::ValueChangeType::InProgressEdit)
        {
            // Asked anew on each change, so a batch the editor already has open is used and stays
            // the editor's to end.
            ToolsApplicationRequestBus::BroadcastResult(m_currentUndoBatch, &ToolsApplicationRequests::GetCurrentUndoBatch);
            if (!m_currentUndoBatch)
            {
                VQ_Warning("Prefab", false,
                    "New undo batch is being created in PrefabComponentAdapter. This is unusual. An undo batch should already have existed by this point.");
                ToolsApplicationRequestBus::BroadcastResult(m_currentUndoBatch, &ToolsApplicationRequests::BeginUndoBatch, "Modify Component Property");
                // Remembered apart from the current batch, because only a batch begun here may be
                // ended by EndOwnUndoBatch.
                m_ownUndoBatch = m_currentUndoBatch;
            }
            ScopedUndoBatch::MarkEntityDirty(m_entityId);
            // Regenerating instances while a value is dragged would rebuild the rows being edited.
            if (executor)
            {
                executor->SetShouldPauseInstancePropagation(true);
                m_pausedPropagation = true;
            }
        }
        else if (propertyChangeInfo.m_changeType == DPE::Nodes::ValueChangeType::FinishedEdit)
        {
            if (executor)
            {
                executor->SetShouldPauseInstancePropagation(false);
            }
            m_pausedPropagation = false;
            EndOwnUndoBatch();
            // Has to follow EndOwnUndoBatch, which would otherwise find no match and leave the
            // batch open. From here on the patch methods open batches of their own.
            m_currentUndoBatch = nullptr;
        }

        // Held in a local for the rest of the method: node, row and label all point into this
        // value.
        const VQ::Dom::Value contents = GetContents();
        const VQ::Dom::Value* node = contents.FindChild(propertyChangeInfo.m_path);
        // The order of the tests matters: the node must exist before its members are searched, and
        // the member must be found before its type is read. A failure is only asserted and does
        // not end the method.
        if (!node || !node->IsNode() || node->FindMember(VQ::Reflection::DescriptorAttributes::SerializedPath) == node->MemberEnd() ||
            !node->FindMember(VQ::Reflection::DescriptorAttributes::SerializedPath)->second.IsString())
        {
            VQ_Assert(false, "PrefabComponentAdapter::UpdateDomContents - SerialziedPath attribute value is not a string.");
        }

        auto* focus = VQ::Interface<PrefabFocusPublicInterface>::Get();
        // Three cases follow. If the owning prefab has the focus, the edit is a direct one and the
        // base class refreshes the row. If it is only within the focused hierarchy, the edit is
        // shown as an override by the patch below. Otherwise, or without a focus interface, the
        // rows stay as they are.
        if (focus && focus->IsOwningPrefabBeingFocused(m_entityId))
        {
            ReflectionAdapter::UpdateDomContents(propertyChangeInfo);
            return;
        }
        if (!focus || !focus->IsOwningPrefabInFocusHierarchy(m_entityId))
        {
            return;
        }

        VQ::Dom::Patch patch{ VQ::Dom::PatchOperation::ReplaceOperation(
            propertyChangeInfo.m_path / DPE::Nodes::PropertyEditor::Value.GetName(), propertyChangeInfo.m_newValue) };
        VQ::Dom::Path rowPath = propertyChangeInfo.m_path;
        // Dropping the last entry leads from the property to its row: `/0/3/1` becomes `/0/3`,
        // whose label is then `/0/3/0`.
        rowPath.Pop();
        const VQ::Dom::Value* row = contents.FindChild(rowPath);
        if (!row || !row->IsNode() || row->GetNodeName() != DPE::GetNodeTypeName<DPE::Nodes::Row>())
        {
            VQ_Assert(false, "PrefabComponentAdapter::UpdateDomContents - Parent path to property doesn't map to a 'Row' node. ");
            return;
        }
        // The size is tested before indexing, so an empty row ends in the assertion below instead
        // of a read past its end.
        const VQ::Dom::Value* label = row->ArraySize() > 0 ? &(*row)[std::size_t(0)] : nullptr;
        if (!label || !label->IsNode() || label->GetNodeName() != DPE::GetNodeTypeName<DPE::Nodes::PropertyEditor>())
        {
            VQ_Assert(false, "PrefabComponentAdapter::UpdateDomContents - First element in the property row is not a PropertyEditor node.");
            return;
        }
        if (DPE::Nodes::PropertyEditor::Type.ReadFromNode(*label).value_or(VQStd::string_view()) == PrefabOverrideLabel::Name)
        {
            // The new value and the override mark travel in one patch, so listeners never see the
            // value changed with the mark still off.
            patch.PushBack(VQ::Dom::PatchOperation::ReplaceOperation(
                rowPath / std::size_t(0) / PrefabOverrideLabel::IsOverridden.GetName(), VQ::Dom::Value(true)));
            NotifyContentsChanged(patch);
        }
    }

    // Writes the value into the owning prefab's template as an undoable step. False means either
    // that nothing could be prepared or that the value made no change.
    bool PrefabComponentAdapter::CreateAndApplyComponentEditPatch(
        VQStd::string_view relativePathFromOwningPrefab, const PropertyChangeInfo& propertyChangeInfo)
    {
        VQ_Assert(!propertyChangeInfo.m_newValue.IsOpaqueValue(),
            "Opaque property encountered in PrefabComponentAdapter::GeneratePropertyEditPatch. It should have been a serialized value.");
        std::optional<PrefabDom> value;
        InstanceOptionalReference owner;
        // Done before any undo object exists, so a failed preparation leaves no empty step behind.
        if (!PrepareTemplateEdit(propertyChangeInfo.m_newValue, m_entityId, value, owner))
        {
            return false;
        }
        // Opened on every call, but the record goes into it only when no edit's batch is current.
        ScopedUndoBatch undoBatch("Update component in a prefab template");
        auto* edit = new PrefabUndoComponentPropertyEdit("Undo Updating Component");
        // Outside an edit there is no batch of the user's; the record must still have an owner, which is this
        // call when the host opens no batch at all.
        const auto unownedEdit = UndoSystem::AttachToBatch(edit, m_currentUndoBatch ? m_currentUndoBatch : undoBatch.GetUndoBatch());
        // The capture has to come first: Redo applies what it recorded. The record stays usable up
        // to the return because the batch or the named local above owns it; an unnamed result
        // could delete it before this line.
        edit->Capture(owner->get(), VQ::Dom::Path(relativePathFromOwningPrefab).ToString(), *value, true);
        edit->Redo();
        return edit->Changed();
    }

    // Same course as the direct edit, but the change is recorded as an override. Here a batch is
    // opened only when none is current.
    bool PrefabComponentAdapter::CreateAndApplyComponentOverridePatch(
        VQ::Dom::Path relativePathFromOwningPrefab, const PropertyChangeInfo& propertyChangeInfo)
    {
        VQ_Assert(!propertyChangeInfo.m_newValue.IsOpaqueValue(),
            "Opaque property encountered in PrefabComponentAdapter::CreateAndApplyComponentOverridePatch. It should have been a serialized value.");
        std::optional<PrefabDom> value;
        InstanceOptionalReference owner;
        if (!PrepareTemplateEdit(propertyChangeInfo.m_newValue, m_entityId, value, owner))
        {
            return false;
        }
        // Outside an edit there is no batch of the user's; the record must still have an owner.
        std::optional<ScopedUndoBatch> ownBatch;
        if (!m_currentUndoBatch)
        {
            ownBatch.emplace("Undo overriding Component");
        }
        auto* overrideNode = new PrefabUndoComponentPropertyOverride("Undo overriding Component");
        // The optional batch is read only when there is no current one, which is exactly when it
        // was filled above. Being declared earlier, it is also closed after this local is
        // destroyed.
        const auto unownedOverride =
            UndoSystem::AttachToBatch(overrideNode, m_currentUndoBatch ? m_currentUndoBatch : ownBatch->GetUndoBatch());
        overrideNode->CaptureAndRedo(owner->get(), relativePathFromOwningPrefab, *value);
        // Read while the record still has its owner; false means that the override changed
        // nothing.
        return overrideNode->Changed();
    }
} // namespace VqToolsFramework::Prefab
