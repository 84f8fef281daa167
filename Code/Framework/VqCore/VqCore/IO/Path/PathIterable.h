#pragma once
// The parts of a normal or relative form while it is being computed. Fixed
// storage of at most 64 parts, so building those forms never allocates. The
// part texts are views into the source path or into constant storage.

#include <VqCore/IO/Path/Path.h>

#include <array>

namespace VQ::IO
{
    class PathView::PathIterable
    {
    public:
        static constexpr std::size_t MaxPathParts = 64;

        struct PartKindPair
        {
            VQStd::string_view m_part;
            parser::PathPartKind m_kind = parser::PathPartKind::Filename;
        };

        //! A part beyond the 64th is reported and not kept; the list then counts as overflowed.
        void emplace_back(VQStd::string_view part, parser::PathPartKind kind);
        const PartKindPair& front() const;
        const PartKindPair& back() const;
        void pop_back();

        //! Appends the normal form's parts of the path: dots dropped, ".." folded into
        //! the part before it, a root name inside a path starting the list again.
        void AppendNormalized(const PathView& path);
        //! Appends the parts of path relative to base; adds nothing when there is no
        //! relative form (different roots, or a base that climbs above its start).
        void AppendRelative(const PathView& path, const PathView& base);
        //! The parts that overflowed are gone with the rest, so the list is whole again.
        void clear()
        {
            m_size = 0;
            m_overflowed = false;
        }

        bool empty() const { return m_size == 0; }
        std::size_t size() const { return m_size; }
        bool IsOverflowed() const { return m_overflowed; }
        const PartKindPair& operator[](std::size_t index) const { return m_parts[index]; }
        const PartKindPair* begin() const { return m_parts.data(); }
        const PartKindPair* end() const { return m_parts.data() + m_size; }

    private:
        std::array<PartKindPair, MaxPathParts> m_parts{};
        std::size_t m_size = 0;
        bool m_overflowed = false;
    };
} // namespace VQ::IO
