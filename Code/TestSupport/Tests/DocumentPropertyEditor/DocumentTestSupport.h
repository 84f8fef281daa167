#pragma once
// Building blocks of the property-document tests: nodes of the schema made by
// hand, and a view that keeps the document it read in step with every patch
// and reset its adapter sends, as a real view would, and keeps the patches.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/MetaAdapter.h>
#include <VqFramework/DocumentPropertyEditor/RoutingAdapter.h>

#include <DocumentPropertyEditor/FollowedDocument.h>

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace VqTest::Dpe
{
    using VQ::Dom::Patch;
    using VQ::Dom::Value;
    using VQ::DocumentPropertyEditor::DocumentAdapter;

    inline VQ::Name Key(std::string_view text)
    {
        return VQ::Name(text);
    }

    inline Value Text(std::string_view text)
    {
        return Value(text, true);
    }

    //! A Label node whose "Value" is the given value.
    inline Value LabelNode(Value value)
    {
        Value label = Value::CreateNode(VQ::DocumentPropertyEditor::GetNodeTypeName<VQ::DocumentPropertyEditor::Nodes::Label>());
        label[Key("Value")] = std::move(value);
        return label;
    }

    //! An Adapter node holding the rows.
    inline Value AdapterNode(std::vector<Value> rows)
    {
        Value adapter = Value::CreateNode(VQ::DocumentPropertyEditor::GetNodeTypeName<VQ::DocumentPropertyEditor::Nodes::Adapter>());
        for (Value& row : rows)
        {
            adapter.ArrayPushBack(std::move(row));
        }
        return adapter;
    }

    //! The paths of all rows below the value, parents before their rows.
    inline void RowPaths(const Value& value, const VQ::Dom::Path& path, std::vector<VQ::Dom::Path>& paths)
    {
        for (std::size_t i = 0; i < value.ArraySize(); ++i)
        {
            if (DocumentAdapter::IsRow(value[i]))
            {
                const VQ::Dom::Path child = path / static_cast<VQ::u64>(i);
                paths.push_back(child);
                RowPaths(value[i], child, paths);
            }
        }
    }

    //! A meta adapter that shows its source unchanged.
    class Mirror : public VQ::DocumentPropertyEditor::MetaAdapter
    {
    public:
        VQ::Dom::Path MapFromSourcePath(const VQ::Dom::Path& path) const override { return path; }
        VQ::Dom::Path MapToSourcePath(const VQ::Dom::Path& path) const override { return path; }

    protected:
        Value GenerateContents() override { return GetSourceAdapter() ? GetSourceAdapter()->GetContents() : Value(); }
        void HandleReset() override { NotifyResetDocument(VQ::DocumentPropertyEditor::DocumentResetType::HardReset); }
        void HandleDomChange(const Patch& patch) override { NotifyContentsChanged(patch); }
    };

    //! A routing adapter whose own document is an empty Adapter node.
    class Router : public VQ::DocumentPropertyEditor::RoutingAdapter
    {
    protected:
        Value GenerateContents() override
        {
            return Value::CreateNode(VQ::DocumentPropertyEditor::GetNodeTypeName<VQ::DocumentPropertyEditor::Nodes::Adapter>());
        }
    };

    //! A followed document that keeps every patch it was sent, each of which must apply.
    struct DocumentView : FollowedDocument
    {
        explicit DocumentView(DocumentAdapter& adapter)
            : FollowedDocument(adapter)
        {
        }

        std::vector<Patch> m_patches;

    protected:
        void OnPatched(const Patch& patch, bool applied) override
        {
            m_patches.push_back(patch);
            EXPECT_TRUE(applied);
        }
    };
} // namespace VqTest::Dpe
