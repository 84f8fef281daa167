#pragma once
// Keeps a list of live passes in registration order such that a pass that goes
// is found without a scan: each pass holds its own position in the list. A
// removal leaves a hole (a null) where the pass was; the holes are closed,
// keeping the order of the passes left and renumbering them, once half the
// list is holes (at a removal or the next append) or whenever a reader needs
// the list whole. The index does not
// own the list: it is handed the same list on every call, and the list
// changes through the index only. A pass sits in at most one list of each
// kind (its template's and its name's).

#include <VqCore/std/containers.h>

#include <cstddef>
#include <cstdint>

namespace VQ::RPI
{
    class Pass;

    class PassListIndex
    {
    public:
        //! Which of the pass's positions the list keeps.
        enum class Kind
        {
            Template,
            Name,
        };

        explicit PassListIndex(Kind kind = Kind::Template)
            : m_kind(kind)
        {
        }

        //! Appends the pass, first closing the holes when half the list is holes unless told not to; a pass the list
        //! already holds stays where it is.
        void Append(VQStd::vector<Pass*>& passes, Pass* pass, bool mayClose);
        //! Leaves a hole where the pass was, closing the holes when half the list is holes unless told not to (while
        //! the list is being walked); false when the list does not hold the pass.
        bool Remove(VQStd::vector<Pass*>& passes, Pass* pass, bool mayClose);
        //! Closes the holes, keeping the order of the passes left.
        void Close(VQStd::vector<Pass*>& passes);
        std::size_t GetLiveCount(const VQStd::vector<Pass*>& passes) const { return passes.size() - m_holes; }

    private:
        uint32_t& PositionOf(Pass& pass) const;
        bool Holds(const VQStd::vector<Pass*>& passes, Pass& pass) const;

        Kind m_kind;
        std::size_t m_holes = 0;
    };
} // namespace VQ::RPI
