#pragma once
// The callback matrix over an adapter that shows another one, as the editor
// stacks them: a source of a few rows, the adapter over it, and listeners on
// the adapter's changes while a value of the source is edited. Clearing what
// is walked either removes the edited row from the source or resets the
// adapter's document; the destroying row lets go of the adapter (and with it
// the source it holds) while the owner of the source still edits it.

#include <DocumentPropertyEditor/DocumentTestSupport.h>
#include <Support/CallbackMatrix.h>

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <functional>
#include <memory>
#include <string>

namespace VqTest::Dpe
{
    struct AdapterStack
    {
        std::shared_ptr<VQ::DocumentPropertyEditor::BasicAdapter> m_source;
        VQ::DocumentPropertyEditor::DocumentAdapterPtr m_adapter;
        int m_edits = 0;
    };

    enum class WhatIsWalked
    {
        TheEditedRow,
        TheAdaptersDocument,
    };

    using AdapterOver =
        std::function<VQ::DocumentPropertyEditor::DocumentAdapterPtr(const std::shared_ptr<VQ::DocumentPropertyEditor::BasicAdapter>&)>;

    //! Rows "row a" to "row d", each a label and an editor holding a number.
    inline Value NumberedRows()
    {
        namespace DPE = VQ::DocumentPropertyEditor;
        std::vector<Value> rows;
        for (const char* label : { "row a", "row b", "row c", "row d" })
        {
            Value row = Value::CreateNode(DPE::GetNodeTypeName<DPE::Nodes::Row>());
            row.ArrayPushBack(LabelNode(Text(label)));
            Value editor = Value::CreateNode(DPE::GetNodeTypeName<DPE::Nodes::PropertyEditor>());
            editor[Key("Value")] = Value(0);
            row.ArrayPushBack(std::move(editor));
            rows.push_back(std::move(row));
        }
        return AdapterNode(std::move(rows));
    }

    //! The matrix's calls over the adapter that `over` makes: the operation edits the first row's number.
    inline CallbackCalls<AdapterStack> AdapterStackCalls(AdapterOver over, WhatIsWalked walked)
    {
        namespace DPE = VQ::DocumentPropertyEditor;
        CallbackCalls<AdapterStack> calls;
        calls.make = [over]
        {
            auto stack = std::make_unique<AdapterStack>();
            stack->m_source = std::make_shared<DPE::BasicAdapter>(NumberedRows());
            stack->m_adapter = over(stack->m_source);
            (void)stack->m_adapter->GetContents();
            return stack;
        };
        calls.subscribe = [](AdapterStack& stack, std::function<void()> callback) -> std::shared_ptr<void>
        {
            auto handler = std::make_shared<DPE::DocumentAdapter::ChangedEvent::Handler>([callback](const VQ::Dom::Patch&) { callback(); });
            stack.m_adapter->ConnectChangedHandler(*handler);
            return handler;
        };
        calls.trigger = [](AdapterStack& stack)
        {
            // The owner of the source keeps it through the edit, whatever becomes of the stack.
            const std::shared_ptr<DPE::BasicAdapter> source = stack.m_source;
            const int value = ++stack.m_edits;
            (void)source->RequestContentChange(
                VQ::Dom::Patch{ VQ::Dom::PatchOperation::ReplaceOperation(VQ::Dom::Path(std::string_view("/0/1/Value")), Value(value)) });
        };
        calls.ask = [](AdapterStack& stack) { (void)stack.m_adapter->GetContents(); };
        if (walked == WhatIsWalked::TheEditedRow)
        {
            calls.clear = [](AdapterStack& stack)
            {
                const std::shared_ptr<DPE::BasicAdapter> source = stack.m_source;
                (void)source->RequestContentChange(VQ::Dom::Patch{ VQ::Dom::PatchOperation::RemoveOperation(VQ::Dom::Path(std::string_view("/0"))) });
            };
        }
        else
        {
            calls.clear = [](AdapterStack& stack) { stack.m_adapter->NotifyResetDocument(DPE::DocumentResetType::HardReset); };
        }
        return calls;
    }
} // namespace VqTest::Dpe
