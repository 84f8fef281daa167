#pragma once
// The world of the document property editor's widget tests: the offscreen
// application, a recording trace, the process's pool manager and handler
// registry (with a "TestEditor" handler that shows a node's value as text),
// and small builders of adapter documents, so that a test's document is a few
// lines beside its assertions.

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystem.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyHandlerWidget.h>

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/DOM/DomValue.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <QLabel>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace VqTest::DpeView
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
    using VQ::Dom::Value;

    inline Value Str(std::string_view text)
    {
        return Value(text, true);
    }

    //! A node with attributes (name, value) and children.
    inline Value Node(std::string_view name, std::initializer_list<std::pair<std::string_view, Value>> attributes,
        std::initializer_list<Value> children = {})
    {
        Value node = Value::CreateNode(name);
        for (const auto& [key, value] : attributes)
        {
            node[VQ::Name(key)] = value;
        }
        for (const Value& child : children)
        {
            node.ArrayPushBack(child);
        }
        return node;
    }

    inline Value Row(std::initializer_list<Value> children, std::initializer_list<std::pair<std::string_view, Value>> attributes = {})
    {
        return Node(Nodes::Row::Name, attributes, children);
    }

    inline Value Label(std::string_view text)
    {
        return Node(Nodes::Label::Name, { { "Value", Str(text) } });
    }

    //! A property editor served by the fixture's "TestEditor" handler (or another named one).
    inline Value Editor(Value value, std::initializer_list<std::pair<std::string_view, Value>> attributes = {},
        std::string_view type = "TestEditor")
    {
        Value node = Node(Nodes::PropertyEditor::Name, attributes);
        node[VQ::Name("Type")] = Str(type);
        node[VQ::Name("Value")] = std::move(value);
        return node;
    }

    inline Value Document(std::initializer_list<Value> rows)
    {
        return Node(Nodes::Adapter::Name, {}, rows);
    }

    //! Shows the node's value as text; counts what the editor asks of it.
    class TestEditorHandler : public VqToolsFramework::PropertyHandlerWidget<QLabel>
    {
    public:
        void SetValueFromDom(const Value& node) override
        {
            ++m_valueSets;
            const auto value = node.FindMember(VQ::Name("Value"));
            if (value != node.MemberEnd() && value->second.IsString())
            {
                const auto text = value->second.GetString();
                setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
            }
            else if (value != node.MemberEnd() && value->second.IsNumber())
            {
                setText(QString::number(value->second.GetInt64()));
            }
        }
        bool ResetToDefaults() override { return m_canReset; }
        void SetFilter(const QString& filter) override { m_filter = filter; }

        int m_valueSets = 0;
        bool m_canReset = true;
        QString m_filter;
    };

    class DpeViewTest : public VqTest::EditorTest
    {
    protected:
        DpeViewTest()
        {
            m_testHandler = m_registry->RegisterHandler({ "TestEditor",
                []() { return VqToolsFramework::PropertyHandlerInstance(new TestEditorHandler()); },
                [](const VQ::Uuid&) { return true; }, false });
        }

        //! An editor showing the document, sized and shown like a panel.
        std::unique_ptr<VqToolsFramework::DocumentPropertyEditor> Show(Value document, int width = 400, int height = 300)
        {
            m_adapter = std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(std::move(document));
            auto editor = std::make_unique<VqToolsFramework::DocumentPropertyEditor>();
            editor->SetAdapter(m_adapter);
            editor->resize(width, height);
            editor->show();
            return editor;
        }

        //! Applies the patch to the adapter's document and tells the views, as an adapter does.
        void Patch(std::initializer_list<VQ::Dom::PatchOperation> operations)
        {
            m_adapter->NotifyContentsChanged(VQ::Dom::Patch(operations));
        }

        VqTest::RecordingTrace m_trace;
        VQ::InstancePoolManager m_pools;
        std::unique_ptr<VqToolsFramework::PropertyEditorToolsSystem> m_registry = std::make_unique<VqToolsFramework::PropertyEditorToolsSystem>();
        VqToolsFramework::PropertyHandlerId m_testHandler = nullptr;
        std::shared_ptr<VQ::DocumentPropertyEditor::BasicAdapter> m_adapter;
    };
} // namespace VqTest::DpeView
