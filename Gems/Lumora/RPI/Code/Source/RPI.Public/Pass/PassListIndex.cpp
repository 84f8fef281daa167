/*
 * Keeps a list of passes in which each pass stores its own position, so finding or removing one
 * needs no search. Removal leaves a null hole, and closing packs the list again. The hole count
 * describes one list, so every call must get the same vector.
 */
#include <Lumora/RPI.Public/Pass/PassListIndex.h>

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    uint32_t& PassListIndex::PositionOf(Pass& pass) const
    {
        return m_kind == Kind::Template ? pass.m_templateListPosition : pass.m_nameListPosition;
    }

    bool PassListIndex::Holds(const VQStd::vector<Pass*>& passes, Pass& pass) const
    {
        const uint32_t position = PositionOf(pass);
        // Remove leaves the stored position stale, so it counts only if that slot still points
        // back at the pass.
        return position < passes.size() && passes[position] == &pass;
    }

    void PassListIndex::Append(VQStd::vector<Pass*>& passes, Pass* pass, bool mayClose)
    {
        if (Holds(passes, *pass))
        {
            return;
        }
        if (mayClose && m_holes * 2 >= passes.size())
        {
            Close(passes);
        }
        PositionOf(*pass) = static_cast<uint32_t>(passes.size());
        passes.push_back(pass);
    }

    bool PassListIndex::Remove(VQStd::vector<Pass*>& passes, Pass* pass, bool mayClose)
    {
        if (!Holds(passes, *pass))
        {
            return false;
        }
        passes[PositionOf(*pass)] = nullptr;
        ++m_holes;
        // With four entries, the second removal gives 2 * 2 >= 4 and packs the list to two; this
        // shifts entries, so indices held by a caller go stale.
        if (mayClose && m_holes * 2 >= passes.size())
        {
            Close(passes);
        }
        return true;
    }

    void PassListIndex::Close(VQStd::vector<Pass*>& passes)
    {
        if (m_holes == 0)
        {
            return;
        }
        std::size_t kept = 0;
        for (Pass* pass : passes)
        {
            if (pass)
            {
                PositionOf(*pass) = static_cast<uint32_t>(kept);
                // Writing in place is fine because kept never overtakes the entry being read;
                // order is preserved.
                passes[kept++] = pass;
            }
        }
        passes.resize(kept);
        m_holes = 0;
    }
} // namespace VQ::RPI
