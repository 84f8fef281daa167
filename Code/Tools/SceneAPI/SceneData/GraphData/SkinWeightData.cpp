/*
 * Stores a list of bone links for each vertex and hands out the numeric ids by which links refer
 * to bones. The vertex table must be sized first, because links are accepted only for vertices
 * that exist; a caller then gets an id for a bone name, puts it in a link and appends or
 * sort-inserts that link. Two index checks guard the per-vertex methods, while two mirrored maps
 * serve the name lookups in either direction.
 */
#include <SceneData/GraphData/SkinWeightData.h>

#include <VqCore/Debug/Report.h>

namespace VQ::SceneData::GraphData
{
    bool SkinWeightData::IsValidVertex(std::size_t vertexIndex) const
    {
        if (vertexIndex >= m_vertexLinks.size())
        {
            // The casts match the %i placeholders, which expect an int, whereas std::size_t may be
            // wider.
            VQ_Assert(false, "Invalid vertex index %i for skin weight data links.", static_cast<int>(vertexIndex));
            return false;
        }
        return true;
    }

    bool SkinWeightData::IsValidLink(std::size_t vertexIndex, std::size_t linkIndex) const
    {
        // Has to come first, because the link check below indexes the vertex table. It also means
        // a bad vertex is reported once, without a second message about the link.
        if (!IsValidVertex(vertexIndex))
        {
            return false;
        }
        if (linkIndex >= m_vertexLinks[vertexIndex].size())
        {
            VQ_Assert(false, "Invalid link index %i for skin weight data %i.", static_cast<int>(linkIndex), static_cast<int>(vertexIndex));
            return false;
        }
        return true;
    }

    std::size_t SkinWeightData::GetVertexCount() const
    {
        return m_vertexLinks.size();
    }

    std::size_t SkinWeightData::GetLinkCount(std::size_t vertexIndex) const
    {
        return IsValidVertex(vertexIndex) ? m_vertexLinks[vertexIndex].size() : 0;
    }

    const SkinWeightData::Link& SkinWeightData::GetLink(std::size_t vertexIndex, std::size_t linkIndex) const
    {
        // Not the member the changeable form hands out: a caller may have written through that one.
        static const Link s_emptyLink{};
        return IsValidLink(vertexIndex, linkIndex) ? m_vertexLinks[vertexIndex][linkIndex] : s_emptyLink;
    }

    SkinWeightData::Link& SkinWeightData::GetLink(std::size_t vertexIndex, std::size_t linkIndex)
    {
        if (IsValidLink(vertexIndex, linkIndex))
        {
            return m_vertexLinks[vertexIndex][linkIndex];
        }
        // A caller writing through a failed lookup must not change what later failures answer.
        m_emptyLink = Link();
        return m_emptyLink;
    }

    std::size_t SkinWeightData::GetBoneCount() const
    {
        return m_boneIdNameMap.size();
    }

    const VQStd::string& SkinWeightData::GetBoneName(int boneId) const
    {
        auto found = m_boneIdNameMap.find(boneId);
        if (found == m_boneIdNameMap.end())
        {
            VQ_Assert(false, "Invalid bone id %i to look up bone name.", boneId);
            return m_emptyName;
        }
        return found->second;
    }

    void SkinWeightData::ResizeContainerSpace(std::size_t size)
    {
        // Shrinking discards the links of the vertices cut off, but the bone names and their ids
        // remain.
        m_vertexLinks.resize(size);
    }

    void SkinWeightData::AppendLink(std::size_t vertexIndex, const Link& link)
    {
        if (IsValidVertex(vertexIndex))
        {
            m_vertexLinks[vertexIndex].push_back(link);
        }
    }

    // Relies on the vertex's links already being in falling weight. Mixing in AppendLink, or
    // changing a weight through the non-const GetLink, can break that order and so the search.
    void SkinWeightData::AddAndSortLink(std::size_t vertexIndex, const Link& link)
    {
        if (!IsValidVertex(vertexIndex))
        {
            return;
        }
        Links& links = m_vertexLinks[vertexIndex];
        std::size_t first = 0;
        std::size_t count = links.size();
        // Binary search for the first link lighter than the new one. For weights 0.5, 0.3, 0.3,
        // 0.1 and a new 0.3, half is 2 and links[2] is not lighter, so first becomes 3 and count
        // 1; links[3] is lighter, so count drops to 0 and the link goes in at index 3. Using >
        // instead of >= would put it ahead of its equals.
        while (count > 0)
        {
            const std::size_t half = count / 2;
            if (links[first + half].weight >= link.weight)
            {
                first += half + 1;
                count -= half + 1;
            }
            else
            {
                count = half;
            }
        }
        links.insert(links.begin() + static_cast<std::ptrdiff_t>(first), link);
    }

    int SkinWeightData::GetBoneId(const VQStd::string& boneName)
    {
        auto found = m_boneNameIdMap.find(boneName);
        if (found != m_boneNameIdMap.end())
        {
            return found->second;
        }
        // Taken before the insertion, so the first name gets 0 and, with two names known, the next
        // gets 2. This stays unique as long as names are not removed.
        const int id = static_cast<int>(m_boneNameIdMap.size());
        m_boneNameIdMap.emplace(boneName, id);
        // Both maps must gain the entry together: GetBoneName and GetBoneCount read only this one.
        m_boneIdNameMap.emplace(id, boneName);
        return id;
    }
} // namespace VQ::SceneData::GraphData
