/*
 * Remembers which rows were open under keys computed from a row's path instead of its address, so
 * they still match after the rows have been rebuilt. Record writes a row's state into two sets;
 * HasSavedState and IsSavedExpanded read it back and take a null state as nothing saved.
 */
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>

#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    void ReflectedPropertyEditorState::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The strings name the fields in stored settings, so a renamed one would no longer
            // match data saved under the old name.
            serialize->Class<ReflectedPropertyEditorState, VQ::UserSettings>()
                ->Version(3)
                ->Field("m_expandedElements", &ReflectedPropertyEditorState::m_expandedElements)
                ->Field("m_savedElements", &ReflectedPropertyEditorState::m_savedElements);
        }
    }

    namespace SavedExpansion
    {
        VQStd::intrusive_ptr<ReflectedPropertyEditorState> Attach(VQ::u32 key)
        {
            if (key == 0)
            {
                return {};
            }
            return VQ::UserSettings::CreateFind<ReflectedPropertyEditorState>(key, ProviderId);
        }

        VQ::u32 RowPathKey(const PropertyRowWidget* row)
        {
            if (!row)
            {
                return 0;
            }
            const VQ::u32 identifier = row->GetIdentifier();
            if (!row->GetParentRow())
            {
                return identifier;
            }
            const VQ::u32 parentKey = RowPathKey(row->GetParentRow());
            // Cut into bytes by shifts, so the result does not depend on the machine's byte order:
            // 0x11223344 goes in as 44 33 22 11. The parent's key carries its own parent's, so a
            // changed identifier also changes the keys further down.
            const unsigned char bytes[4] = { static_cast<unsigned char>(parentKey), static_cast<unsigned char>(parentKey >> 8),
                static_cast<unsigned char>(parentKey >> 16), static_cast<unsigned char>(parentKey >> 24) };
            VQ::Crc32 key(identifier);
            return key.Add(bytes, sizeof(bytes));
        }

        void Record(ReflectedPropertyEditorState& state, const PropertyRowWidget& row)
        {
            const VQ::u32 key = RowPathKey(&row);
            if (key == 0)
            {
                return;
            }
            // A closed row is entered too: saved but not expanded means recorded as closed, as
            // against never recorded.
            state.m_savedElements.insert(key);
            if (row.IsExpanded())
            {
                state.m_expandedElements.insert(key);
            }
            else
            {
                state.m_expandedElements.erase(key);
            }
        }

        bool HasSavedState(const ReflectedPropertyEditorState* state, VQ::u32 key)
        {
            return state && state->m_savedElements.count(key) > 0;
        }

        bool IsSavedExpanded(const ReflectedPropertyEditorState* state, VQ::u32 key)
        {
            return state && state->m_expandedElements.count(key) > 0;
        }
    } // namespace SavedExpansion
} // namespace VqToolsFramework
