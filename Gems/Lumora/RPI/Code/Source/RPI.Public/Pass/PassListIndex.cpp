#include <Lumora/RPI.Public/Pass/PassListIndex.h>

namespace VQ::RPI
{
    void PassListIndex::Append(VQStd::vector<Pass*>& passes, Pass* pass)
    {
        if (m_positions.emplace(pass, passes.size()).second)
        {
            passes.push_back(pass);
        }
    }

    bool PassListIndex::Remove(VQStd::vector<Pass*>& passes, Pass* pass, bool mayClose)
    {
        const auto found = m_positions.find(pass);
        if (found == m_positions.end())
        {
            return false;
        }
        passes[found->second] = nullptr;
        m_positions.erase(found);
        ++m_holes;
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
                m_positions[pass] = kept;
                passes[kept++] = pass;
            }
        }
        passes.resize(kept);
        m_holes = 0;
    }
} // namespace VQ::RPI
