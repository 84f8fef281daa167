#pragma once
// Where each pass sits in a list of live passes kept in registration order, so
// that a pass that goes is found without a scan of the list. A removal leaves
// a hole (a null) where the pass was; the holes are closed, keeping the order
// of the passes left, once half the list is holes or whenever a reader needs
// the list whole. The index does not own the list: it is handed the same list
// on every call, and the list changes through the index only.

#include <VqCore/std/containers.h>

#include <cstddef>

namespace VQ::RPI
{
    class Pass;

    class PassListIndex
    {
    public:
        //! Appends the pass; a pass the list already holds stays where it is.
        void Append(VQStd::vector<Pass*>& passes, Pass* pass);
        //! Leaves a hole where the pass was, closing the holes when half the list is holes unless told not to (while
        //! the list is being walked); false when the list does not hold the pass.
        bool Remove(VQStd::vector<Pass*>& passes, Pass* pass, bool mayClose);
        //! Closes the holes, keeping the order of the passes left.
        void Close(VQStd::vector<Pass*>& passes);
        std::size_t GetLiveCount(const VQStd::vector<Pass*>& passes) const { return passes.size() - m_holes; }

    private:
        VQStd::unordered_map<Pass*, std::size_t> m_positions;
        std::size_t m_holes = 0;
    };
} // namespace VQ::RPI
