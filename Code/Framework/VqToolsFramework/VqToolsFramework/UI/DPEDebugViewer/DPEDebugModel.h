#pragma once
// An item model that mirrors a document adapter's DOM for inspection. Adapter
// and Row nodes are tree rows; the Label and PropertyEditor children of a row
// are its columns (column 0 is the row itself, which shows its position). A
// property editor cell shows its value as compact JSON and can be edited: the
// text is parsed as JSON and handed to the node's OnChanged callback, so the
// adapter applies it and reports back through its events. The tree is rebuilt
// on a reset, and per parent row on a Replace operation; other operations wait
// for the next reset. The column count only grows.
//
// GUI thread only; adapter events are expected on it.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomPatch.h>
#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomValue.h>

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

namespace VqToolsFramework
{
    class DPEDebugModel;

    class DPEModelNode : public QObject
    {
        Q_OBJECT
    public:
        enum class NodeType
        {
            Adapter = 0,
            Row = 1,
            Label = 2,
            PropertyEditor = 3,
        };

        explicit DPEModelNode(QObject* parent);
        ~DPEModelNode() override;

        void SetValue(const VQ::Dom::Value& domVal, bool notifyView);
        void AddChild(DPEModelNode* childNode, size_t domIndex);
        void ClearChildren();

        NodeType GetType() const { return m_type; }
        bool IsColumnNode() const { return m_type == NodeType::Label || m_type == NodeType::PropertyEditor; }
        int GetRowChildCount() const { return m_rowChildren.size(); }
        int GetColumnChildCount() const { return m_columnChildren.size(); }
        DPEModelNode* GetParentNode() const { return m_parentNode; }
        DPEModelNode* GetParentRowNode() const;
        DPEModelNode* GetRowChild(int childIndex) const;
        //! 0 is the node itself.
        DPEModelNode* GetColumnChild(int columnIndex);
        DPEModelNode* GetChildFromDomIndex(size_t domIndex) const;
        int RowOfChild(DPEModelNode* const childNode) const;
        int ColumnOfChild(DPEModelNode* const childNode) const;
        size_t GetDomIndex() const { return m_domIndex; }

        QVariant GetData(int role) const;
        void SetData(int role, const QVariant& value);
        Qt::ItemFlags GetFlags() const;
        DPEDebugModel* GetModel() const;
        VQ::Dom::Value GetValueFromDom() const;

    private:
        // The model takes a row out of its parent's list while it rebuilds it.
        friend class DPEDebugModel;

        NodeType m_type = NodeType::Adapter;
        DPEModelNode* m_parentNode = nullptr;
        size_t m_domIndex = 0;
        QString m_displayString;
        QVector<DPEModelNode*> m_rowChildren;
        QVector<DPEModelNode*> m_columnChildren;
    };

    class DPEDebugModel : public QAbstractItemModel
    {
        Q_OBJECT
    public:
        using Backend = VQ::Dom::JsonBackend<rapidjson::kParseCommentsFlag, VQ::Dom::Json::OutputFormatting::Compact>;

        explicit DPEDebugModel(QObject* parent);
        ~DPEDebugModel() override;

        void SetAdapter(VQ::DocumentPropertyEditor::DocumentAdapterPtr theAdapter);
        VQ::DocumentPropertyEditor::DocumentAdapterPtr GetAdapter() const { return m_adapter; }
        void HandleReset();
        void HandleDomChange(const VQ::Dom::Patch& patch);

        DPEModelNode* GetNodeFromIndex(const QModelIndex& theIndex) const;
        QModelIndex GetIndexFromNode(DPEModelNode* const theNode) const;
        DPEModelNode* GetNodeFromPath(const VQ::Dom::Path& thePath) const;
        Backend& GetBackend() { return m_jsonBackend; }
        void EnsureColumnCount(int columnCount);

        // QAbstractItemModel
        QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
        QModelIndex parent(const QModelIndex& index) const override;
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        int columnCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
        bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;

    private:
        friend class DPEModelNode;

        VQ::DocumentPropertyEditor::DocumentAdapterPtr m_adapter;
        DPEModelNode* m_rootNode = nullptr;
        int m_columnCount = 1;
        //! While a row is rebuilt outside a reset, the columns it needs are only noted: the view is told of
        //! them once the row is back.
        bool m_noteColumnGrowth = false;
        int m_notedColumnCount = 1;
        Backend m_jsonBackend;
        VQ::DocumentPropertyEditor::DocumentAdapter::ResetEvent::Handler m_resetHandler;
        VQ::DocumentPropertyEditor::DocumentAdapter::ChangedEvent::Handler m_changedHandler;
    };
} // namespace VqToolsFramework
