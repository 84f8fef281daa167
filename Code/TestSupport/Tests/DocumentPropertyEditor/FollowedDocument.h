#pragma once
// The document a view of an adapter shows: read once, then patched with every
// change the adapter sends and read again on every reset, as a real view keeps
// it. It records a patch that does not apply instead of failing a test, so
// that the benchmarks can follow adapters too; the tests' view
// (DocumentTestSupport.h) turns such a patch into a test failure.

#include <VqFramework/DocumentPropertyEditor/DocumentAdapter.h>

namespace VqTest::Dpe
{
    class FollowedDocument
    {
    public:
        explicit FollowedDocument(VQ::DocumentPropertyEditor::DocumentAdapter& adapter)
            : m_adapter(adapter)
        {
            adapter.ConnectResetHandler(m_reset);
            adapter.ConnectChangedHandler(m_changed);
            m_document = adapter.GetContents();
        }
        virtual ~FollowedDocument() = default;
        FollowedDocument(const FollowedDocument&) = delete;
        FollowedDocument& operator=(const FollowedDocument&) = delete;

        VQ::DocumentPropertyEditor::DocumentAdapter& m_adapter;
        VQ::Dom::Value m_document;
        int m_resets = 0;
        int m_failedPatches = 0;

    protected:
        //! Told of every patch after it was applied to the document (or failed to apply).
        virtual void OnPatched(const VQ::Dom::Patch& /*patch*/, bool /*applied*/) {}

    private:
        VQ::DocumentPropertyEditor::DocumentAdapter::ResetEvent::Handler m_reset{ [this] {
            ++m_resets;
            m_document = m_adapter.GetContents();
        } };
        VQ::DocumentPropertyEditor::DocumentAdapter::ChangedEvent::Handler m_changed{ [this](const VQ::Dom::Patch& patch) {
            const bool applied = patch.ApplyInPlace(m_document, &VQ::Dom::PatchApplicationStrategy::HaltOnFailure).IsSuccess();
            m_failedPatches += applied ? 0 : 1;
            OnPatched(patch, applied);
        } };
    };
} // namespace VqTest::Dpe
