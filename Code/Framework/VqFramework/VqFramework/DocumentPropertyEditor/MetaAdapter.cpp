#include <VqFramework/DocumentPropertyEditor/MetaAdapter.h>
#include <VqFramework/DocumentPropertyEditor/RoutingAdapter.h>

#include <VqCore/Debug/Report.h>

namespace VQ::DocumentPropertyEditor
{
    void MetaAdapter::SetSourceAdapter(DocumentAdapterPtr sourceAdapter)
    {
        VQ_Assert(sourceAdapter, "Pointer is NULL, you can't dereference!");
        if (!sourceAdapter)
        {
            return;
        }
        // A source that is this adapter, or shows it through its own sources or the routes of a router, would make
        // every rebuild ask itself for its contents, and every report come back to it, without end (and the stack
        // would own itself).
        if (RoutingAdapter::RoutesReach(*sourceAdapter, *this))
        {
            VQ_Error("DocumentPropertyEditor", false, "MetaAdapter::SetSourceAdapter: the source shows this adapter; the source is not changed.");
            return;
        }
        m_sourceAdapter = std::move(sourceAdapter);
        // Replacing a handler disconnects it from the previous source.
        m_resetHandler = ResetEvent::Handler([this] { HandleReset(); });
        m_sourceAdapter->ConnectResetHandler(m_resetHandler);
        m_changedHandler = ChangedEvent::Handler([this](const Dom::Patch& patch) { HandleDomChange(patch); });
        m_sourceAdapter->ConnectChangedHandler(m_changedHandler);
        m_domMessageHandler =
            MessageEvent::Handler([this](const AdapterMessage& message, Dom::Value& value) { HandleDomMessage(message, value); });
        m_sourceAdapter->ConnectMessageHandler(m_domMessageHandler);
        HandleReset();
    }

    ExpanderSettings* MetaAdapter::CreateExpanderSettings(
        DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey, const VQStd::string& propertyEditorName)
    {
        VQ_Assert(m_sourceAdapter, "MetaAdapter::CreateExpanderSettings called before source adapter was specified!");
        return m_sourceAdapter ? m_sourceAdapter->CreateExpanderSettings(referenceAdapter, settingsKey, propertyEditorName) : nullptr;
    }

    bool MetaAdapter::IsRow(const Dom::Path& sourcePath) const
    {
        VQ_Assert(m_sourceAdapter, "Pointer is NULL, you can't dereference!");
        if (!m_sourceAdapter)
        {
            return false;
        }
        const Dom::Value contents = m_sourceAdapter->GetContents();
        const Dom::Value* value = contents.FindChild(sourcePath);
        return value && DocumentAdapter::IsRow(*value);
    }

    Dom::Path MetaAdapter::GetRowPath(const Dom::Path& sourcePath) const
    {
        Dom::Path rowPath;
        VQ_Assert(m_sourceAdapter, "Pointer is NULL, you can't dereference!");
        if (!m_sourceAdapter)
        {
            return rowPath;
        }
        const Dom::Value contents = m_sourceAdapter->GetContents();
        const Dom::Value* current = &contents;
        for (const Dom::PathEntry& entry : sourcePath)
        {
            current = current ? current->FindChild(entry) : nullptr;
            if (!current)
            {
                // A path that leaves the document holds no further rows.
                break;
            }
            if (DocumentAdapter::IsRow(*current))
            {
                rowPath.Push(entry);
            }
        }
        return rowPath;
    }

    void MetaAdapter::HandleDomMessage(const AdapterMessage& message, Dom::Value&)
    {
        (void)SendAdapterMessage(message);
    }
} // namespace VQ::DocumentPropertyEditor
