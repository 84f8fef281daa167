/*
 * Gives relationship nodes their identity, a relative path taken without regard to case, and keeps
 * the links between them. The CRC of the lower-cased path is the hash and the first test of
 * equality, and HasPath then settles it. A CRC handed to the second constructor must therefore
 * come from PathCrc, or one slice could enter a set twice.
 */
#include <VqToolsFramework/Slice/SliceRelationshipNode.h>

#include <VqCore/StringFunc/AsciiCase.h>

#include <algorithm>
#include <cctype>

namespace VqToolsFramework
{
    std::size_t SliceRelationshipNodeHash::operator()(const std::shared_ptr<SliceRelationshipNode>& node) const
    {
        return static_cast<VQ::u32>(node->GetRelativePathCrc());
    }

    bool SliceRelationshipNodeEqual::operator()(
        const std::shared_ptr<SliceRelationshipNode>& lhs, const std::shared_ptr<SliceRelationshipNode>& rhs) const
    {
        // The CRC only finds candidates: two paths may share it.
        return lhs->GetRelativePathCrc() == rhs->GetRelativePathCrc() && lhs->HasPath(rhs->GetSliceRelativePath());
    }

    SliceRelationshipNodeSet MakeSliceRelationshipNodeSet()
    {
        // At one bucket, four nodes fit before a fifth forces a rehash, so a node with few
        // relations keeps small sets.
        SliceRelationshipNodeSet set(1);
        set.max_load_factor(4.0f);
        return set;
    }

    VQ::Crc32 SliceRelationshipNode::PathCrc(const VQStd::string& relativePath)
    {
        if (relativePath.empty())
        {
            return VQ::Crc32(0u);
        }
        VQStd::string lower(relativePath);
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which a plain char can give for bytes above 127.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return VQ::Crc32(std::string_view(lower.data(), lower.size()));
    }

    bool SliceRelationshipNode::HasPath(const VQStd::string& relativePath) const
    {
        return std::equal(m_relativePath.begin(), m_relativePath.end(), relativePath.begin(), relativePath.end(),
            [](char a, char b) { return VQ::StringFunc::Ascii::EqualFolded(a, b); });
    }

    SliceRelationshipNode::SliceRelationshipNode(const VQStd::string& relativePath)
        : SliceRelationshipNode(relativePath, PathCrc(relativePath))
    {
    }

    SliceRelationshipNode::SliceRelationshipNode(const VQStd::string& relativePath, VQ::Crc32 relativePathCrc)
        : m_relativePath(relativePath)
        , m_relativePathCrc(relativePathCrc)
    {
    }

    bool SliceRelationshipNode::AddDependency(const std::shared_ptr<SliceRelationshipNode>& dependency)
    {
        // Records this side of the link only; the other node needs its own AddDependent call.
        return m_dependencies.insert(dependency).second;
    }

    bool SliceRelationshipNode::AddDependent(const std::shared_ptr<SliceRelationshipNode>& dependent)
    {
        return m_dependents.insert(dependent).second;
    }

    void SliceRelationshipNode::ClearRelations()
    {
        // The caller must hold its own reference to this node, since clearing a set can destroy
        // the last neighbour that owned it.
        m_dependents.clear();
        m_dependencies.clear();
    }
} // namespace VqToolsFramework
