/*
 * Builds a DOM tree with a stack of open nodes. BeginNode pushes a node and EndNode pops it into
 * the node below, or into the result slot when nothing is below; the named Begin and End pairs are
 * thin calls on these two, and attributes go to the top of the stack. The current path is kept in
 * step with the stack, so that callbacks and messages can record where their node will sit.
 * FinishAndTakeResult belongs after the last close.
 */
#include <VqFramework/DocumentPropertyEditor/AdapterBuilder.h>

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqCore/Debug/Report.h>

namespace VQ::DocumentPropertyEditor
{
    void AdapterBuilder::BeginNode(Name name)
    {
        if (!m_entries.empty())
        {
            // Closed children have already moved into the parent, so its array size is the index
            // the new child will get: with two children closed, the path gains 2. An outermost
            // node adds nothing and keeps the path given by SetCurrentPath.
            m_currentPath.Push(static_cast<u64>(m_entries.back().ArraySize()));
        }
        m_entries.push_back(Dom::Value::CreateNode(name));
    }

    void AdapterBuilder::EndNode(Name name)
    {
        if (m_entries.empty())
        {
            VQ_Assert(false, "AdapterBuilder::EndNode called with an empty entry stack");
            return;
        }
        const Name openName = m_entries.back().GetNodeName();
        // A wrong name is only asserted; the top node is closed all the same.
        VQ_Assert(name.IsEmpty() || openName == name, "AdapterBuilder::EndNode called for %s when %s was expected", openName.GetCStr(),
            name.GetCStr());
        // The outermost node pushed no entry, so closing it takes the last entry of a preset path,
        // if there is one. Set the path again before building another node.
        if (m_currentPath.Size() != 0)
        {
            m_currentPath.Pop();
        }
        Dom::Value node = std::move(m_entries.back());
        m_entries.pop_back();
        if (!m_entries.empty())
        {
            m_entries.back().ArrayPushBack(std::move(node));
        }
        else
        {
            m_result = std::move(node);
        }
    }

    void AdapterBuilder::BeginAdapter()
    {
        BeginNode(GetNodeTypeName<Nodes::Adapter>());
    }

    void AdapterBuilder::EndAdapter()
    {
        EndNode(GetNodeTypeName<Nodes::Adapter>());
    }

    void AdapterBuilder::BeginRow()
    {
        BeginNode(GetNodeTypeName<Nodes::Row>());
    }

    void AdapterBuilder::EndRow()
    {
        EndNode(GetNodeTypeName<Nodes::Row>());
    }

    void AdapterBuilder::BeginLabel()
    {
        BeginNode(GetNodeTypeName<Nodes::Label>());
    }

    void AdapterBuilder::EndLabel()
    {
        EndNode(GetNodeTypeName<Nodes::Label>());
    }

    void AdapterBuilder::Label(std::string_view text)
    {
        BeginLabel();
        Attribute(Nodes::Label::Value, text);
        EndLabel();
    }

    void AdapterBuilder::BeginPropertyEditor(std::string_view type, Dom::Value value)
    {
        BeginNode(GetNodeTypeName<Nodes::PropertyEditor>());
        if (!type.empty())
        {
            Attribute(Nodes::PropertyEditor::Type, type);
        }
        // A null value leaves the attribute out, so the node has no Value at all rather than a
        // null one.
        if (!value.IsNull())
        {
            Attribute(Nodes::PropertyEditor::Value.GetName(), std::move(value));
        }
    }

    void AdapterBuilder::EndPropertyEditor()
    {
        EndNode(GetNodeTypeName<Nodes::PropertyEditor>());
    }

    void AdapterBuilder::Attribute(Name name, Dom::Value value)
    {
        if (Dom::Value* node = CurrentNodeOrNull())
        {
            (*node)[name] = std::move(value);
        }
    }

    void AdapterBuilder::Attribute(const AttributeDefinition<VQStd::string_view>& definition, std::string_view value)
    {
        Attribute(definition.GetName(), Dom::Value(VQStd::string_view(value), true));
    }

    void AdapterBuilder::Value(Dom::Value value)
    {
        if (Dom::Value* node = CurrentNodeOrNull())
        {
            node->SetNodeValue(std::move(value));
        }
    }

    void AdapterBuilder::OnEditorChanged(ChangeCallback callback)
    {
        // The path is copied into the callback now, because m_currentPath moves on as further
        // nodes open and close.
        const Dom::Path valuePath = m_currentPath / Nodes::PropertyEditor::Value.GetName();
        Attribute(Nodes::PropertyEditor::OnChanged,
            VQStd::function<void(const Dom::Value&, Nodes::ValueChangeType)>(
                [valuePath, callback = std::move(callback)](const Dom::Value& value, Nodes::ValueChangeType changeType)
                {
                    callback(valuePath, value, changeType);
                }));
    }

    void AdapterBuilder::AddMessageHandler(DocumentAdapter* adapter, Name messageName, const Dom::Value& contextData)
    {
        BoundAdapterMessage message;
        message.m_adapter = adapter;
        message.m_messageName = messageName;
        message.m_messageOrigin = m_currentPath;
        message.m_contextData = contextData;
        Attribute(messageName, message.MarshalToDom());
    }

    Dom::Value* AdapterBuilder::CurrentNodeOrNull()
    {
        if (m_entries.empty())
        {
            VQ_Assert(false, "AdapterBuilder::CurrentNode called without a node on the entry stack");
            return nullptr;
        }
        return &m_entries.back();
    }

    Dom::Value& AdapterBuilder::CurrentNode()
    {
        if (Dom::Value* node = CurrentNodeOrNull())
        {
            return *node;
        }
        // Nothing is open: hand out the result slot rather than a node that is not there.
        return m_result;
    }

    Dom::Value&& AdapterBuilder::FinishAndTakeResult()
    {
        VQ_Assert(m_entries.empty(), "AdapterBuilder::FinishAndTakeResult called before the builder finished");
        // This is a reference to the member, not a new value: the caller has to move it out before
        // the builder finishes another outermost node.
        return std::move(m_result);
    }

    void AdapterBuilder::Error(std::string_view message)
    {
        m_error.append(message.data(), message.size());
        // The newline makes the text non-empty even for an empty message, so IsError holds after
        // any call.
        m_error += '\n';
    }
} // namespace VQ::DocumentPropertyEditor
