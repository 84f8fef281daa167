#pragma once
// The text half of the document property editor's debug viewer: an adapter's
// whole current tree written as indented, XML-like text. Nodes are tags with
// their attributes ( name="value") inside the start tag, children indented two
// blanks per level; every scalar is quoted and nothing is escaped, so the text
// is for reading only. The view re-renders the full tree on every reset and
// every patch of the adapter it shows. UI thread only.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

#include <QPlainTextEdit>

namespace VQ::Dom
{
    class Value;
}

namespace VqToolsFramework
{
    //! The text form of a document tree.
    QString DomToDebugText(const VQ::Dom::Value& value);

    class DPEDebugTextView : public QPlainTextEdit
    {
        Q_OBJECT
    public:
        explicit DPEDebugTextView(QWidget* parent = nullptr);

        //! Shows the adapter's tree now and after each of its resets and patches; null shows nothing.
        void SetAdapter(VQ::DocumentPropertyEditor::DocumentAdapterPtr adapter);

    private:
        void Regenerate();

        VQ::DocumentPropertyEditor::DocumentAdapterPtr m_adapter;
        VQ::DocumentPropertyEditor::DocumentAdapter::ResetEvent::Handler m_resetHandler;
        VQ::DocumentPropertyEditor::DocumentAdapter::ChangedEvent::Handler m_changedHandler;
    };
} // namespace VqToolsFramework
