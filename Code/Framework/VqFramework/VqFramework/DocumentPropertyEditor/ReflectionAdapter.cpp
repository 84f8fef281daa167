#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>

#include <VqFramework/DocumentPropertyEditor/AdapterMessageMatch.h>
#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterReflectionImpl.h>
#include <VqFramework/DocumentPropertyEditor/Reflection/LegacyReflectionBridge.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>

#include <deque>
#include <utility>

namespace VQ::DocumentPropertyEditor
{
    ReflectionAdapter::ReflectionAdapter()
        : m_impl(std::make_unique<ReflectionAdapterReflectionImpl>(this))
    {
    }

    ReflectionAdapter::ReflectionAdapter(void* instance, Uuid typeId)
        : ReflectionAdapter()
    {
        SetValue(instance, typeId);
    }

    ReflectionAdapter::~ReflectionAdapter()
    {
        m_propertyChangeEvent.DisconnectAllHandlers();
    }

    void ReflectionAdapter::SetValue(void* instance, Uuid typeId)
    {
        // The records point into the object shown so far, which the caller may free once it is replaced; an element
        // reserved in one of its containers goes now, while the object still lives.
        m_impl->m_writeBackCallbacks.Clear();
        m_impl->m_containerRecords.Clear();
        m_instance = instance;
        m_typeId = typeId;
        NotifyResetDocument(DocumentResetType::HardReset);
    }

    void ReflectionAdapter::ConnectPropertyChangeHandler(PropertyChangeEvent::Handler& handler)
    {
        handler.Connect(m_propertyChangeEvent);
    }

    void ReflectionAdapter::NotifyPropertyChanged(const PropertyChangeInfo& changeInfo)
    {
        m_propertyChangeEvent.Signal(changeInfo);
    }

    void ReflectionAdapter::InvokeChangeNotify(const Dom::Value& node)
    {
        auto level = Nodes::PropertyEditor::ChangeNotify.InvokeOnDomNode(node);
        if (!level)
        {
            return;
        }
        if (*level != Nodes::PropertyRefreshLevel::Undefined && *level != Nodes::PropertyRefreshLevel::RefreshNone)
        {
            // A failure here means the node has no way to refresh; nothing more to do.
            (void)Nodes::PropertyEditor::RequestTreeUpdate.InvokeOnDomNode(node, *level);
        }
    }

    void ReflectionAdapter::CreateLabel(AdapterBuilder* builder, VQStd::string_view labelText, VQStd::string_view serializedPath)
    {
        (void)serializedPath;
        builder->Label(labelText);
    }

    void ReflectionAdapter::UpdateDomContents(const PropertyChangeInfo& changeInfo)
    {
        const Dom::Path valuePath = changeInfo.m_path / Nodes::PropertyEditor::Value.GetName();
        const Dom::Value contents = GetContents();
        const Dom::Value* shown = contents.FindChild(valuePath);
        if (shown && Dom::Utils::DeepCompareIsEqual(*shown, changeInfo.m_newValue))
        {
            return;
        }
        NotifyContentsChanged(Dom::Patch{ Dom::PatchOperation::ReplaceOperation(valuePath, changeInfo.m_newValue) });
    }

    ExpanderSettings* ReflectionAdapter::CreateExpanderSettings(
        DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey, const VQStd::string& propertyEditorName)
    {
        return new LabeledRowDPEExpanderSettings(referenceAdapter, settingsKey, propertyEditorName);
    }

    Dom::Value ReflectionAdapter::GenerateContents()
    {
        AdapterBuilder& builder = m_impl->m_builder;
        builder.BeginAdapter();
        builder.AddMessageHandler(this, Nodes::Adapter::QueryKey.GetName(), Dom::Value());
        builder.AddMessageHandler(this, Nodes::Adapter::AddContainerKey.GetName(), Dom::Value());
        builder.AddMessageHandler(this, Nodes::Adapter::RejectContainerKey.GetName(), Dom::Value());
        builder.AddMessageHandler(this, Nodes::Adapter::SetNodeDisabled.GetName(), Dom::Value());
        builder.AddMessageHandler(this, Nodes::Adapter::QuerySubclass.GetName(), Dom::Value());
        builder.AddMessageHandler(this, Nodes::Adapter::AddContainerSubclass.GetName(), Dom::Value());
        m_impl->m_writeBackCallbacks.Clear();
        m_impl->m_containerRecords.Clear();
        if (m_instance)
        {
            Reflection::VisitLegacyInMemoryInstance(static_cast<Reflection::IReadWrite*>(m_impl.get()), m_instance, m_typeId, nullptr);
        }
        builder.EndAdapter();
        return Dom::Value(builder.FinishAndTakeResult());
    }

    Dom::Value ReflectionAdapter::HandleMessage(const AdapterMessage& message)
    {
        Dom::Value result;
        const Dom::Path& origin = message.m_messageOrigin;
        auto handled = [&](const auto& definition, auto&& handler)
        { return message.MatchCallback(definition, result, std::forward<decltype(handler)>(handler)); };

        handled(Nodes::PropertyEditor::OnChanged,
            [this, &origin](const Dom::Value& value, Nodes::ValueChangeType changeType)
            {
                ReflectionAdapterReflectionImpl::WriteBackCallback* writeBack = m_impl->m_writeBackCallbacks.ValueAtPath(origin);
                if (!writeBack)
                {
                    return;
                }
                // Copied: regenerating the document inside the callback's effects would replace it.
                const ReflectionAdapterReflectionImpl::WriteBackCallback callback = *writeBack;
                // The write and the patch of the shown value reach others, who may let go of the adapter (the
                // editor closes on the edit): the edit stands, and nothing of the adapter is used afterwards.
                const ReflectionAdapterReflectionImpl::ReportWatch watch(m_impl.get());
                const Dom::Value stored = callback(value);
                if (watch.Gone())
                {
                    return;
                }
                const PropertyChangeInfo changeInfo{ origin, stored, changeType };
                UpdateDomContents(changeInfo);
                if (watch.Gone())
                {
                    return;
                }
                NotifyPropertyChanged(changeInfo);
            }) ||
            handled(Nodes::GenericButton::OnActivate, [this, &origin]() { HandleContainerAction(origin); }) ||
            handled(Nodes::PropertyEditor::RequestTreeUpdate,
                [this](Nodes::PropertyRefreshLevel) { NotifyResetDocument(DocumentResetType::SoftReset); }) ||
            handled(Nodes::Adapter::SetNodeDisabled, [this](bool disabled, const Dom::Path& path) { SetNodeDisabled(disabled, path); }) ||
            handled(Nodes::Adapter::AddContainerKey,
                [this](DocumentAdapterPtr* keyAdapter, const Dom::Path& path)
                {
                    ReflectionAdapterReflectionImpl::ContainerEntry* entry = m_impl->FindContainerEntryAbove(path);
                    if (entry && entry->m_boundContainer)
                    {
                        entry->m_boundContainer->OnAddElementToAssociativeContainer(m_impl.get(), keyAdapter, path);
                    }
                }) ||
            handled(Nodes::Adapter::RejectContainerKey,
                [this](const Dom::Path& path)
                {
                    ReflectionAdapterReflectionImpl::ContainerEntry* entry = m_impl->FindContainerEntryAbove(path);
                    if (entry && entry->m_boundContainer)
                    {
                        entry->m_boundContainer->RejectAssociativeContainerKey(m_impl.get());
                    }
                }) ||
            handled(Nodes::Adapter::AddContainerSubclass,
                [this](const Serialize::ClassData* classData, const Dom::Path& path)
                {
                    ReflectionAdapterReflectionImpl::ContainerEntry* entry = m_impl->FindContainerEntryAbove(path);
                    if (entry && entry->m_boundContainer)
                    {
                        entry->m_boundContainer->OnAddSubclassToContainer(m_impl.get(), classData, path);
                    }
                });
        return result;
    }

    void ReflectionAdapter::HandleContainerAction(const Dom::Path& buttonPath)
    {
        if (buttonPath.Size() == 0)
        {
            return;
        }
        ReflectionAdapterReflectionImpl::ContainerEntry* entry = m_impl->FindContainerEntryAbove(buttonPath);
        if (!entry)
        {
            return;
        }
        const Dom::Value contents = GetContents();
        const Dom::Value* button = contents.FindChild(buttonPath);
        if (!button)
        {
            return;
        }
        std::optional<Nodes::ContainerAction> action;
        if (button->IsNode() || button->IsObject())
        {
            auto member = button->FindMember(Nodes::ContainerActionButton::Action.GetName());
            if (member != button->MemberEnd())
            {
                action = Nodes::ContainerActionButton::Action.DomToValue(member->second);
            }
        }
        if (!action)
        {
            return;
        }
        // The entry belongs to the document being replaced by the edit: its objects are used through raw pointers taken now.
        ReflectionAdapterReflectionImpl::BoundContainer* bound = entry->m_boundContainer.get();
        ReflectionAdapterReflectionImpl::ContainerElement* element = entry->m_containerElement.get();
        switch (*action)
        {
        case Nodes::ContainerAction::AddElement:
            if (bound)
            {
                bound->OnAddElement(m_impl.get(), buttonPath);
            }
            break;
        case Nodes::ContainerAction::RemoveElement:
            if (element)
            {
                element->OnRemoveElement(m_impl.get(), buttonPath);
            }
            break;
        case Nodes::ContainerAction::RemoveAllElements:
            if (bound)
            {
                bound->OnClear(m_impl.get(), buttonPath);
            }
            break;
        case Nodes::ContainerAction::MoveElementUp:
        case Nodes::ContainerAction::MoveElementDown:
            if (element)
            {
                element->OnMoveElement(m_impl.get(), buttonPath, *action == Nodes::ContainerAction::MoveElementDown);
            }
            break;
        default:
            break;
        }
    }

    void ReflectionAdapter::SetNodeDisabled(bool disabled, const Dom::Path& nodePath)
    {
        const Dom::Value contents = GetContents();
        const Dom::Value* found = contents.FindChild(nodePath);
        if (!found || !found->IsNode())
        {
            VQ_Warning("ReflectionAdapter", false, "Failed to update disabled state for Value at path `%s`; this is not a valid node",
                nodePath.ToString().c_str());
            return;
        }
        const Dom::Value target = *found;
        const Name disabledName = Nodes::NodeWithVisiblityControl::Disabled.GetName();
        const Name ancestorName = Nodes::NodeWithVisiblityControl::AncestorDisabled.GetName();
        const Name rowName = GetNodeTypeName<Nodes::Row>();

        auto holdsTrue = [](const Dom::Value& node, const Name& name)
        {
            auto member = node.FindMember(name);
            return member != node.MemberEnd() && member->second.IsBool() && member->second.GetBool();
        };
        Dom::Patch patch;
        auto mark = [&](const Dom::Value& node, const Dom::Path& path, const Name& name)
        {
            if (disabled && !holdsTrue(node, name))
            {
                patch.PushBack(Dom::PatchOperation::AddOperation(path / name, Dom::Value(true)));
            }
            else if (!disabled && holdsTrue(node, name))
            {
                patch.PushBack(Dom::PatchOperation::RemoveOperation(path / name));
            }
        };
        // A node enabled again below a node that is still disabled: what lies under it stays disabled through
        // that ancestor. Its mark is on the node itself, or for a row on the row's own non-row children.
        bool underDisabledAncestor = false;
        if (!disabled)
        {
            if (target.GetNodeName() == rowName)
            {
                for (const Dom::Value& child : target.GetArray())
                {
                    if (child.IsNode() && child.GetNodeName() != rowName && holdsTrue(child, ancestorName))
                    {
                        underDisabledAncestor = true;
                        break;
                    }
                }
            }
            else
            {
                underDisabledAncestor = holdsTrue(target, ancestorName);
            }
        }
        // A row is disabled when every non-row child it has carries Disabled, as disabling the row leaves it.
        auto isDisabledRow = [&](const Dom::Value& row)
        {
            bool any = false;
            for (const Dom::Value& child : row.GetArray())
            {
                if (child.IsNode() && child.GetNodeName() != rowName)
                {
                    if (!holdsTrue(child, disabledName))
                    {
                        return false;
                    }
                    any = true;
                }
            }
            return any;
        };
        std::deque<std::pair<Dom::Path, const Dom::Value*>> work;
        auto pushNodeChildren = [&](const Dom::Value& node, const Dom::Path& path)
        {
            // A row disabled on its own holds that state on its non-row children, which are marked like any node;
            // what lies in its nested rows keeps the state the row's own disabling gave it.
            const bool disabledRow = node.GetNodeName() == rowName && isDisabledRow(node);
            const auto& children = node.GetArray();
            for (std::size_t index = 0; index < children.size(); ++index)
            {
                if (children[index].IsNode() && !(disabledRow && children[index].GetNodeName() == rowName))
                {
                    work.emplace_back(path / static_cast<u64>(index), &children[index]);
                }
            }
        };

        if (target.GetNodeName() == rowName)
        {
            const auto& children = target.GetArray();
            for (std::size_t index = 0; index < children.size(); ++index)
            {
                const Dom::Value& child = children[index];
                if (!child.IsNode())
                {
                    continue;
                }
                const Dom::Path childPath = nodePath / static_cast<u64>(index);
                if (child.GetNodeName() != rowName)
                {
                    mark(child, childPath, disabledName);
                }
                pushNodeChildren(child, childPath);
            }
        }
        else
        {
            // Removing a flag the node does not carry would fail to apply, and a failed patch costs the
            // adapter its document, and with it every other node's disabled state.
            if (disabled)
            {
                patch.PushBack(Dom::PatchOperation::AddOperation(nodePath / disabledName, Dom::Value(true)));
            }
            else if (target.FindMember(disabledName) != target.MemberEnd())
            {
                patch.PushBack(Dom::PatchOperation::RemoveOperation(nodePath / disabledName));
            }
            pushNodeChildren(target, nodePath);
        }

        while (!work.empty())
        {
            auto [path, node] = std::move(work.back());
            work.pop_back();
            if (node->GetNodeName() != rowName && !underDisabledAncestor)
            {
                mark(*node, path, ancestorName);
            }
            if (!holdsTrue(*node, disabledName))
            {
                pushNodeChildren(*node, path);
            }
        }
        if (patch.Size() > 0)
        {
            NotifyContentsChanged(patch);
        }
    }
} // namespace VQ::DocumentPropertyEditor
