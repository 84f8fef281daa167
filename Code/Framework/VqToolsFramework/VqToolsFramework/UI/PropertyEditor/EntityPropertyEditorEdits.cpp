// The inspector as the notify interface of its property editors: writes are
// recorded in undo batches (consecutive writes to one property fold into one),
// the shown entities are marked dirty, prefab propagation waits while an edit
// runs, and every write is announced. Also the per-property slice-flag queries
// with the data-patch address they rest on, the scene's editability and the
// prefab override menu of a component icon.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/SourceControl/SourceControlAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorChangeNotificationBus.h>
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceComponent.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* ModifyEntityPropertyBatch = "Modify Entity Property";
        constexpr const char* ComponentOverrideMenu = "zeno.menu.editor.inspector.component.context";
        constexpr VQ::u32 WritableFlag = 2;

        const InstanceDataNode* RootOf(const InstanceDataNode* node)
        {
            while (node && node->GetParent())
            {
                node = node->GetParent();
            }
            return node;
        }

        //! The root's instance as a component; null when the root holds no component.
        VQ::Component* ComponentOfRoot(const InstanceDataNode& root, std::size_t index)
        {
            void* instance = root.GetInstance(index);
            const VQ::Serialize::ClassElement* element = root.GetElementMetadata();
            if (instance && element && (element->m_flags & VQ::Serialize::ClassElement::FLG_POINTER))
            {
                instance = *static_cast<void**>(instance);
            }
            const VQ::Serialize::ClassData* classData = root.GetClassMetadata();
            VQ::SerializeContext* context = root.GetSerializeContext();
            if (!instance || !classData || !context)
            {
                return nullptr;
            }
            return static_cast<VQ::Component*>(
                context->DownCast(instance, classData->m_typeId, VQ::VqTypeInfo<VQ::Component>::Uuid(), classData->m_azRtti));
        }
    } // namespace

    void EntityPropertyEditor::BeforePropertyModified(InstanceDataNode* node)
    {
        if (m_isBuildingProperties)
        {
            VQ_Error("PropertyEditor", false,
                "A property is being modified while we're building properties - make sure you do not call RequestWrite except in response "
                "to user action. An undo will not be recorded for this change.");
            return;
        }
        EntityIdList selected;
        GetSelectedEntities(selected);
        // Unanswered, the entities are not editable, as each one is not below: with no tools application an unpinned
        // panel asks about no entity, and a write let through would open no batch for its After to close.
        // The host may ask the user before it answers (a checkout), and the inspector may close meanwhile: a write
        // whose panel went opens no undo step, which nothing would close.
        const QPointer<EntityPropertyEditor> self(this);
        bool editable = false;
        ToolsApplicationRequestBus::BroadcastResult(editable, &ToolsApplicationRequests::CanEditEntities, selected);
        if (!self || !editable)
        {
            return;
        }
        for (const VQ::EntityId& entityId : selected)
        {
            // Unanswered, the entity is not editable, as every other place of the editor that asks takes it.
            bool entityEditable = false;
            ToolsApplicationRequestBus::BroadcastResult(entityEditable, &ToolsApplicationRequests::CanEditEntity, entityId);
            if (!self || !entityEditable)
            {
                return;
            }
        }

        // The host may close the inspector as the step opens or as an entity is marked (its undo stack or an
        // entity changed): the write stops there, as its property editor went too and no After will come, and the
        // step it opened is ended here with nothing changed, since nothing else would end it.
        const auto closedMidway = [&self]()
        {
            if (self)
            {
                return false;
            }
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
            return true;
        };
        if (node == m_currentUndoNode && m_currentUndoBatch)
        {
            UndoSystem::URSequencePoint* resumed = nullptr;
            ToolsApplicationRequestBus::BroadcastResult(resumed, &ToolsApplicationRequests::ResumeUndoBatch, m_currentUndoBatch, ModifyEntityPropertyBatch);
            if (closedMidway())
            {
                return;
            }
            m_currentUndoBatch = resumed;
        }
        else
        {
            UndoSystem::URSequencePoint* batch = nullptr;
            ToolsApplicationRequestBus::BroadcastResult(batch, &ToolsApplicationRequests::BeginUndoBatch, ModifyEntityPropertyBatch);
            if (closedMidway())
            {
                return;
            }
            m_currentUndoBatch = batch;
            m_currentUndoNode = node;
        }
        m_openPropertyWrites.push_back(node);
        for (const VQ::EntityId& entityId : selected)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, entityId);
            if (closedMidway())
            {
                return;
            }
        }
        if (InstanceUpdateExecutor())
        {
            InstanceUpdateExecutor()->SetShouldPauseInstancePropagation(true);
        }
    }

    void EntityPropertyEditor::AfterPropertyModified(InstanceDataNode* node)
    {
        if (m_isBuildingProperties)
        {
            VQ_Error("PropertyEditor", false,
                "A property was modified while building properties - make sure you do not call RequestWrite except in response to user "
                "action. An undo will not be recorded for this change.");
            return;
        }
        // A write the entities refused opened no batch, and ending one would close a batch someone else holds open.
        const auto open = std::find(m_openPropertyWrites.rbegin(), m_openPropertyWrites.rend(), node);
        const bool endsStep = open != m_openPropertyWrites.rend();
        if (endsStep)
        {
            VQ_Assert(m_currentUndoBatch, "Invalid undo operation in AfterPropertyModified");
            VQ_Assert(open == m_openPropertyWrites.rbegin(), "Invalid undo operation in AfterPropertyModified - node doesn't match!");
            m_openPropertyWrites.erase(std::next(open).base());
        }

        // The host, as the step ends, and a listener may close the inspector, its rows and nodes with it: what is
        // told is gathered first, and the change, made to every shown entity, is told whole whether or not the
        // panel is still there.
        const InstanceDataNode* root = RootOf(node);
        std::vector<std::pair<VQ::EntityId, VQ::ComponentId>> changed;
        for (std::size_t index = 0; root && index < root->GetNumInstances(); ++index)
        {
            if (VQ::Component* component = ComponentOfRoot(*root, index))
            {
                changed.emplace_back(component->GetEntityId(), component->GetId());
            }
        }
        const VQ::Uuid componentType = root && root->GetClassMetadata() ? root->GetClassMetadata()->m_typeId : VQ::Uuid::CreateNull();
        const QPointer<EntityPropertyEditor> self(this);
        if (endsStep)
        {
            // The batch stays remembered, so the next write to this property extends it.
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
        }
        if (!root)
        {
            return;
        }
        if (self)
        {
            m_isSendingPropertyChange = true;
        }
        for (const auto& [entityId, componentId] : changed)
        {
            PropertyEditorEntityChangeNotificationBus::Event(
                entityId, &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged, componentId);
        }
        PropertyEditorChangeNotificationBus::Broadcast(&PropertyEditorChangeNotifications::OnComponentPropertyChanged, componentType);
        if (self)
        {
            m_isSendingPropertyChange = false;
        }
    }

    void EntityPropertyEditor::SetPropertyEditingActive(InstanceDataNode* /*node*/)
    {
        MarkPropertyEditorBusyStart();
    }

    void EntityPropertyEditor::SetPropertyEditingComplete(InstanceDataNode* /*node*/)
    {
        EndPropertyEditBracket();
        if (InstanceUpdateExecutor())
        {
            InstanceUpdateExecutor()->SetShouldPauseInstancePropagation(false);
        }
    }

    void EntityPropertyEditor::MarkPropertyEditorBusyStart()
    {
        m_currentUndoBatch = nullptr;
        m_currentUndoNode = nullptr;
        ++m_propertyEditBusy;
    }

    void EntityPropertyEditor::MarkPropertyEditorBusyEnd()
    {
        EndPropertyEditBracket();
    }

    void EntityPropertyEditor::OnPropertyRefreshRequired()
    {
        EndPropertyEditBracket();
    }

    void EntityPropertyEditor::EndPropertyEditBracket()
    {
        --m_propertyEditBusy;
        if (m_propertyEditBusy == 0)
        {
            QueuePropertyRefresh();
        }
        else if (m_propertyEditBusy < 0)
        {
            m_propertyEditBusy = 0;
        }
    }

    void EntityPropertyEditor::SealUndoStack()
    {
        // A write announced and then abandoned (an add whose prompt was cancelled) is sealed without its After:
        // its batch ends here with nothing changed.
        // The host may close the inspector as a step ends: the rest are ended all the same, and nothing of the
        // panel is touched after.
        const QPointer<EntityPropertyEditor> self(this);
        for (std::size_t open = std::exchange(m_openPropertyWrites, {}).size(); open > 0; --open)
        {
            ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EndUndoBatch);
        }
        if (!self)
        {
            return;
        }
        m_currentUndoBatch = nullptr;
        m_currentUndoNode = nullptr;
    }

    void EntityPropertyEditor::BeforeUndoRedo()
    {
        m_currentUndoBatch = nullptr;
        QueuePropertyRefresh();
    }

    void EntityPropertyEditor::AfterUndoRedo()
    {
        m_currentUndoBatch = nullptr;
    }

    void EntityPropertyEditor::SetSceneEditable(bool editable)
    {
        m_gui->m_entityNameEditor->setReadOnly(!editable);
        m_gui->m_statusComboBox->setEnabled(editable);
        m_gui->m_addComponentButton->setVisible(editable);
        m_gui->m_componentListContents->setEnabled(editable);
    }

    void EntityPropertyEditor::GotSceneSourceControlStatus(const SourceControlFileInfo& fileInfo)
    {
        SetSceneEditable((fileInfo.m_flags & WritableFlag) != 0);
    }

    void EntityPropertyEditor::PerformActionsBasedOnSceneStatus(bool /*isNewScene*/, bool isReadOnly)
    {
        SetSceneEditable(!isReadOnly);
    }

    void EntityPropertyEditor::SetAllowRename(bool allowRename)
    {
        m_gui->m_entityNameEditor->setReadOnly(!allowRename);
    }

    void EntityPropertyEditor::CalculateAndAdjustNodeAddress(
        const InstanceDataNode& node, AddressRootType rootType, InstanceDataNode::Address& outAddress) const
    {
        outAddress = node.ComputeAddress();
        const InstanceDataNode* root = RootOf(&node);
        const VQ::Component* component = root ? ComponentOfRoot(*root, 0) : nullptr;
        if (!component || outAddress.empty())
        {
            return;
        }
        outAddress.back() = component->GetId();
        if (rootType == AddressRootType::RootAtComponentsContainer || rootType == AddressRootType::RootAtEntity)
        {
            outAddress.push_back(static_cast<VQ::u32>(VQ::Crc32("components")));
        }
        if (rootType == AddressRootType::RootAtEntity && m_serializeContext)
        {
            const VQ::Serialize::ClassData* entityClass = m_serializeContext->FindClassData(VQ::VqTypeInfo<VQ::Entity>::Uuid());
            const char* entityName = entityClass ? entityClass->m_name : "Entity";
            outAddress.push_back(static_cast<VQ::u32>(VQ::Crc32(std::string_view(entityName))));
        }
    }

    bool EntityPropertyEditor::GetEntityDataPatchAddress(const InstanceDataNode* node, VQ::DataPatch::AddressType& outAddress, VQ::EntityId* outEntityId) const
    {
        const InstanceDataNode* root = RootOf(node);
        if (!root)
        {
            return false;
        }
        const VQ::Component* component = ComponentOfRoot(*root, 0);
        if (!component || !component->GetEntityId().IsValid())
        {
            return false;
        }
        InstanceDataNode::Address address;
        CalculateAndAdjustNodeAddress(*node, AddressRootType::RootAtComponentsContainer, address);
        outAddress.clear();
        outAddress.reserve(address.size());
        for (auto element = address.rbegin(); element != address.rend(); ++element)
        {
            outAddress.push_back(VQ::DataPatch::AddressTypeElement(*element, nullptr, nullptr, VQ::DataPatch::AddressTypeElement::ElementType::Legacy));
        }
        if (outEntityId)
        {
            *outEntityId = component->GetEntityId();
        }
        return true;
    }

    bool EntityPropertyEditor::QueryInstanceDataNodeEffectStatus(const InstanceDataNode* node, VQ::DataPatch::Flag flag)
    {
        VQ::EntityId entityId;
        if (!GetEntityDataPatchAddress(node, m_dataPatchAddressBuffer, &entityId))
        {
            return false;
        }
        const VQ::SliceComponent* rootSlice = GetEntityRootSlice(entityId);
        return rootSlice && (rootSlice->GetEffectOfEntityDataFlagsAtAddress(entityId, m_dataPatchAddressBuffer) & flag) != 0;
    }

    bool EntityPropertyEditor::QueryInstanceDataNodeSetStatus(const InstanceDataNode* node, VQ::DataPatch::Flag flag)
    {
        VQ::EntityId entityId;
        if (!GetEntityDataPatchAddress(node, m_dataPatchAddressBuffer, &entityId))
        {
            return false;
        }
        const VQ::SliceComponent* rootSlice = GetEntityRootSlice(entityId);
        return rootSlice && (rootSlice->GetEntityDataFlagsAtAddress(entityId, m_dataPatchAddressBuffer) & flag) != 0;
    }

    bool EntityPropertyEditor::QueryInstanceDataNodeReadOnlyStatus(const InstanceDataNode* node)
    {
        return QueryInstanceDataNodeEffectStatus(node, VQ::DataPatch::LockEffect);
    }

    bool EntityPropertyEditor::QueryInstanceDataNodeHiddenStatus(const InstanceDataNode* node)
    {
        return QueryInstanceDataNodeEffectStatus(node, VQ::DataPatch::MarkEffect);
    }

    bool EntityPropertyEditor::QueryInstanceDataNodeReadOnlySetStatus(const InstanceDataNode* node)
    {
        return QueryInstanceDataNodeSetStatus(node, VQ::DataPatch::LockSet);
    }

    bool EntityPropertyEditor::QueryInstanceDataNodeHiddenSetStatus(const InstanceDataNode* node)
    {
        return QueryInstanceDataNodeSetStatus(node, VQ::DataPatch::MarkSet);
    }

    const char* EntityPropertyEditor::GetAppropriateIndicator(const InstanceDataNode* node)
    {
        if (QueryInstanceDataNodeHiddenSetStatus(node))
        {
            return ":/PropertyEditor/Resources/hidden.png";
        }
        if (QueryInstanceDataNodeReadOnlySetStatus(node))
        {
            return ":/PropertyEditor/Resources/locked.png";
        }
        return "";
    }

    bool EntityPropertyEditor::HasAnyVisibleElements(const InstanceDataNode& node)
    {
        if (CalculateNodeDisplayVisibility(node, false) == NodeDisplayVisibility::Visible)
        {
            return true;
        }
        for (const InstanceDataNode& child : node.GetChildren())
        {
            if (HasAnyVisibleElements(child))
            {
                return true;
            }
        }
        return false;
    }

    void EntityPropertyEditor::OnComponentOverrideContextMenu(const QPoint& position)
    {
        // The action manager's system component makes its menu manager again when it starts again, while the
        // inspector stays open: the one published now shows the menu.
        if (auto* menus = VQ::Interface<MenuManagerInterface>::Get())
        {
            menus->DisplayMenuAtScreenPosition(ComponentOverrideMenu, position);
        }
    }
} // namespace VqToolsFramework
