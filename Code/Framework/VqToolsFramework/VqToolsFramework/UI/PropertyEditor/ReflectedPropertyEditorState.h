#pragma once
// The remembered expansion of a reflected property editor's rows: a per-user
// setting filed under a key the editor's owner chooses, so that the same kind
// of data opens the way the user left it, across sessions. It holds path keys
// only (see RowPathKey), never rows. Every key in the expanded set is also in
// the saved set; key 0 is never stored. GUI thread only.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/UserSettings/UserSettings.h>
#include <VqCore/std/containers.h>

namespace VqToolsFramework
{
    class PropertyRowWidget;

    class ReflectedPropertyEditorState : public VQ::UserSettings
    {
    public:
        VQ_RTTI(ReflectedPropertyEditorState, "{A229B615-622B-4C0B-A17C-A1F5C3144D6E}", VQ::UserSettings)
        VQ_CLASS_ALLOCATOR(ReflectedPropertyEditorState, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        //! Rows whose last recorded state is expanded.
        VQStd::unordered_set<VQ::u32> m_expandedElements;
        //! Rows whose state was recorded at all.
        VQStd::unordered_set<VQ::u32> m_savedElements;
    };

    namespace SavedExpansion
    {
        //! The user-settings provider the states are filed in.
        constexpr VQ::u32 ProviderId = VQ::UserSettings::CT_GLOBAL;

        //! The state filed under the key, made and filed when there is none; null for key 0, and null (after the
        //! user-settings system's assertion) when the key holds settings of another type.
        VQStd::intrusive_ptr<ReflectedPropertyEditorState> Attach(VQ::u32 key);

        //! A top row's identifier; below it, the identifier extended by the parent's key (four bytes, little-endian)
        //! as one CRC-32. Equal names at equal paths share a key. 0 for a missing row.
        VQ::u32 RowPathKey(const PropertyRowWidget* row);

        //! Records the row's current expansion; rows with key 0 are not recorded.
        void Record(ReflectedPropertyEditorState& state, const PropertyRowWidget& row);
        bool HasSavedState(const ReflectedPropertyEditorState* state, VQ::u32 key);
        bool IsSavedExpanded(const ReflectedPropertyEditorState* state, VQ::u32 key);
    } // namespace SavedExpansion
} // namespace VqToolsFramework
