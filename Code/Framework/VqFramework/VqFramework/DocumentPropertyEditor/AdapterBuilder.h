#pragma once
// Writes a property document node by node: open a node, set its attributes,
// open its children, close it; closed nodes move into their parent, and the
// outermost one becomes the result. Used on one thread for one generation.

#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/std/string/string.h>

#include <deque>
#include <string_view>

namespace VQ::DocumentPropertyEditor
{
    class DocumentAdapter;

    class AdapterBuilder
    {
    public:
        using ChangeCallback = VQStd::function<void(const Dom::Path&, const Dom::Value&, Nodes::ValueChangeType)>;

        void BeginNode(Name name);
        //! An empty name closes whatever node is open.
        void EndNode(Name name);

        void BeginAdapter();
        void EndAdapter();
        void BeginRow();
        void EndRow();
        void BeginLabel();
        void EndLabel();
        //! A complete label with the text copied in.
        void Label(std::string_view text);
        void BeginPropertyEditor(std::string_view type, Dom::Value value = Dom::Value());
        void EndPropertyEditor();

        void Attribute(Name name, Dom::Value value);
        void Attribute(const AttributeDefinition<VQStd::string_view>& definition, std::string_view value);
        template<class T, class U>
        void Attribute(const AttributeDefinition<T>& definition, const U& value)
        {
            Attribute(definition.GetName(), definition.ValueToDom(value));
        }
        //! The current node's own value.
        void Value(Dom::Value value);

        //! The current property editor calls back with its value's path, the new value and the kind of change.
        void OnEditorChanged(ChangeCallback callback);
        //! Stores a message bound to the adapter and this node under the message's name.
        void AddMessageHandler(DocumentAdapter* adapter, Name messageName, const Dom::Value& contextData);

        Dom::Path GetCurrentPath() const { return m_currentPath; }
        void SetCurrentPath(Dom::Path path) { m_currentPath = std::move(path); }
        Dom::Value& CurrentNode();

        Dom::Value&& FinishAndTakeResult();

        //! Records an error without reporting it, one line each.
        void Error(std::string_view message);
        bool IsError() const { return !m_error.empty(); }
        const VQStd::string& GetError() const { return m_error; }

    private:
        Dom::Value* CurrentNodeOrNull();

        Dom::Value m_result;
        Dom::Path m_currentPath;
        std::deque<Dom::Value> m_entries;
        VQStd::string m_error;
    };
} // namespace VQ::DocumentPropertyEditor
