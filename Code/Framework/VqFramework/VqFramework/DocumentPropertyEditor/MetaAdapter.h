#pragma once
// An adapter that shows a transformed view of another adapter, its source: the
// source's reset, change and message notifications become calls of the
// transformation hooks a subclass implements. Meta adapters stack; each
// source may itself be a meta adapter.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

namespace VQ::DocumentPropertyEditor
{
    class MetaAdapter : public DocumentAdapter
    {
    public:
        //! Follows the new source from now on and rebuilds from it at once.
        void SetSourceAdapter(DocumentAdapterPtr sourceAdapter);
        const DocumentAdapterPtr& GetSourceAdapter() const { return m_sourceAdapter; }

        //! The innermost adapter of a stack makes the settings.
        ExpanderSettings* CreateExpanderSettings(DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey = {},
            const VQStd::string& propertyEditorName = {}) override;

        //! Where this adapter's document shows the source's value at the path.
        virtual Dom::Path MapFromSourcePath(const Dom::Path& sourcePath) const = 0;
        virtual Dom::Path MapToSourcePath(const Dom::Path& filteredPath) const = 0;

        using DocumentAdapter::IsRow;
        //! Whether the source's value at the path is a row.
        bool IsRow(const Dom::Path& sourcePath) const;
        //! The entries of the path that lead to rows of the source: the innermost row holding the addressed value.
        Dom::Path GetRowPath(const Dom::Path& sourcePath) const;

    protected:
        virtual void HandleReset() = 0;
        virtual void HandleDomChange(const Dom::Patch& patch) = 0;
        //! Listeners of this adapter learn of every message that reached the source.
        void HandleDomMessage(const AdapterMessage& message, Dom::Value& value);

    private:
        ResetEvent::Handler m_resetHandler;
        ChangedEvent::Handler m_changedHandler;
        MessageEvent::Handler m_domMessageHandler;
        DocumentAdapterPtr m_sourceAdapter;
    };
} // namespace VQ::DocumentPropertyEditor
