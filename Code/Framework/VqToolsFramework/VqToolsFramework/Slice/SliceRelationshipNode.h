#pragma once
// One slice of a slice relationship graph: the slices it depends on (those it
// holds instances of) and the slices that depend on it. Nodes are shared and
// refer to each other in both directions; the graph's owner breaks those
// cycles when it lets a graph go (see SliceDependencyBrowserComponent).

#include <VqCore/Math/Crc.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <memory>
#include <unordered_set>

namespace VqToolsFramework
{
    class SliceRelationshipNode;

    //! Hashes and compares nodes by their path CRC, so one slice appears once however its path is cased.
    struct SliceRelationshipNodeHash
    {
        std::size_t operator()(const std::shared_ptr<SliceRelationshipNode>& node) const;
    };
    struct SliceRelationshipNodeEqual
    {
        bool operator()(const std::shared_ptr<SliceRelationshipNode>& lhs, const std::shared_ptr<SliceRelationshipNode>& rhs) const;
    };
    using SliceRelationshipNodeSet =
        std::unordered_set<std::shared_ptr<SliceRelationshipNode>, SliceRelationshipNodeHash, SliceRelationshipNodeEqual>;

    //! An empty set of one bucket and maximum load factor 4.
    SliceRelationshipNodeSet MakeSliceRelationshipNodeSet();

    class SliceRelationshipNode
    {
    public:
        //! The CRC is that of the lower-cased path; 0 for an empty path.
        explicit SliceRelationshipNode(const VQStd::string& relativePath);
        SliceRelationshipNode(const VQStd::string& relativePath, VQ::Crc32 relativePathCrc);

        //! CRC-32 of the lower-cased path; 0 for an empty path.
        static VQ::Crc32 PathCrc(const VQStd::string& relativePath);
        //! Whether the node is the slice of that path, compared without regard to case as its CRC is.
        bool HasPath(const VQStd::string& relativePath) const;

        const VQStd::string& GetSliceRelativePath() const { return m_relativePath; }
        VQ::Crc32 GetRelativePathCrc() const { return m_relativePathCrc; }
        const SliceRelationshipNodeSet& GetDependents() const { return m_dependents; }
        const SliceRelationshipNodeSet& GetDependencies() const { return m_dependencies; }

        //! A node already present is not added twice.
        bool AddDependency(const std::shared_ptr<SliceRelationshipNode>& dependency);
        bool AddDependent(const std::shared_ptr<SliceRelationshipNode>& dependent);

        //! Drops both sets; the graph's owner calls it to release a graph whose nodes refer to each other.
        void ClearRelations();

    private:
        VQStd::string m_relativePath;
        VQ::Crc32 m_relativePathCrc;
        SliceRelationshipNodeSet m_dependents = MakeSliceRelationshipNodeSet();
        SliceRelationshipNodeSet m_dependencies = MakeSliceRelationshipNodeSet();
    };
} // namespace VqToolsFramework
