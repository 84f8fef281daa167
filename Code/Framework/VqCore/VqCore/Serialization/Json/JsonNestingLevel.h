#pragma once
// One more level of a recursive load or store of this thread while it lives.
// Pointers are followed wherever they lead, so objects that point at each other
// (or a document nested deep) would recurse until the stack ran out; a walk
// deeper than a document may be is refused instead.

#include <VqCore/Serialization/Json/JsonMerger.h>

#include <cstddef>

namespace VQ
{
    class JsonNestingLevel
    {
    public:
        //! `levels` is the walk's own count on this thread.
        explicit JsonNestingLevel(std::size_t& levels)
            : m_levels(levels)
        {
            ++m_levels;
        }
        ~JsonNestingLevel() { --m_levels; }
        JsonNestingLevel(const JsonNestingLevel&) = delete;
        JsonNestingLevel& operator=(const JsonNestingLevel&) = delete;

        bool TooDeep() const { return m_levels > JsonMerger::MaxNestingDepth; }

    private:
        std::size_t& m_levels;
    };
} // namespace VQ
