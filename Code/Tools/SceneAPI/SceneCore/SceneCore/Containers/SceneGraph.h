#pragma once
// The hierarchy of an imported scene: a forest of named nodes whose first tree
// starts at the root (index 0, empty path). Each node may carry one content
// object. Nodes are addressed by index and by full path, the names of the
// ancestors and the node joined by "." ("body.arm"); lookups are case-sensitive.
//
// Nodes live in flat parallel lists (one packed 64-bit header each, the full
// path ready-made), so walking the hierarchy is indexing and a path lookup is
// one hash and a few comparisons. Nodes are only appended; Clear removes all.
// A graph holds at most 2,097,151 nodes (21-bit links); adding past that is
// refused with an assertion and the invalid index.
// A failed add reports an assertion and returns the invalid index; an
// out-of-range index is no error, just the invalid index, false or "<Invalid>".

#include <SceneCore/DataTypes/IGraphObject.h>

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::Containers
{
    class SceneGraph
    {
    public:
        VQ_TYPE_INFO(SceneGraph, "{CAC6556D-D5FE-4D0E-BCCD-8940357C1D35}");

        class NodeIndex
        {
            friend class SceneGraph;

        public:
            VQ_TYPE_INFO(NodeIndex, "{4AD18037-E629-480D-8165-997A137327FD}");
            using IndexType = u32;
            static constexpr IndexType InvalidIndex = 0xFFFFFFFF;

            NodeIndex() = default;

            IndexType AsNumber() const { return m_value; }
            //! The other index minus this one, in unsigned 32-bit arithmetic.
            IndexType Distance(const NodeIndex& other) const { return other.m_value - m_value; }
            bool IsValid() const { return m_value != InvalidIndex; }
            bool operator==(const NodeIndex& other) const { return m_value == other.m_value; }
            bool operator!=(const NodeIndex& other) const { return m_value != other.m_value; }
            VQStd::string ToString() const;

        private:
            explicit NodeIndex(IndexType value)
                : m_value(value)
            {
            }
            IndexType m_value = InvalidIndex;
        };

        class Name
        {
        public:
            VQ_TYPE_INFO(Name, "{4077AC3C-B301-4F5A-BEA7-54D6511AEC2E}");

            Name() = default;
            //! The offset is clamped to the path's length.
            Name(VQStd::string path, std::size_t nameOffset);

            const char* GetPath() const { return m_path.c_str(); }
            const char* GetName() const;
            std::size_t GetNameOffset() const { return m_nameOffset; }

        private:
            VQStd::string m_path;
            std::size_t m_nameOffset = 0;
        };

        //! Parent, next sibling, first child and the end-point flag in one word.
        class NodeHeader
        {
        public:
            static constexpr u64 NoIndex = 0x1FFFFF;

            NodeHeader() = default;
            explicit NodeHeader(u64 bits)
                : m_bits(bits)
            {
            }

            bool IsEndPoint() const { return (m_bits & 1) != 0; }
            u64 Parent() const { return (m_bits >> ParentShift) & NoIndex; }
            u64 Sibling() const { return (m_bits >> SiblingShift) & NoIndex; }
            u64 Child() const { return (m_bits >> ChildShift) & NoIndex; }
            void MarkEndPoint() { m_bits |= 1; }
            void SetParent(u64 index) { Store(ParentShift, index); }
            void SetSibling(u64 index) { Store(SiblingShift, index); }
            void SetChild(u64 index) { Store(ChildShift, index); }
            u64 Bits() const { return m_bits; }

        private:
            static constexpr unsigned ParentShift = 1;
            static constexpr unsigned SiblingShift = 22;
            static constexpr unsigned ChildShift = 43;
            void Store(unsigned shift, u64 index) { m_bits = (m_bits & ~(NoIndex << shift)) | ((index & NoIndex) << shift); }

            u64 m_bits = 0;
        };

        using Content = VQStd::shared_ptr<DataTypes::IGraphObject>;

        SceneGraph();

        static void Reflect(VQ::ReflectContext* context);

        NodeIndex AddChild(NodeIndex parent, const char* name);
        NodeIndex AddChild(NodeIndex parent, const char* name, const Content& content);
        NodeIndex AddChild(NodeIndex parent, const char* name, Content&& content);
        NodeIndex AddSibling(NodeIndex node, const char* name);
        NodeIndex AddSibling(NodeIndex node, const char* name, const Content& content);
        NodeIndex AddSibling(NodeIndex node, const char* name, Content&& content);
        bool SetContent(NodeIndex node, const Content& content);
        bool SetContent(NodeIndex node, Content&& content);
        //! The node may receive no further children; children it has stay.
        bool MakeEndPoint(NodeIndex node);
        void Clear();

        NodeIndex Find(const char* path) const;
        //! The node at the root's path joined with the relative name.
        NodeIndex Find(NodeIndex root, const char* name) const;
        const Name& GetNodeName(NodeIndex node) const;

        //! The name is written so in the scripting interface too.
        static char GetNodeSeperationCharacter() { return '.'; }
        static bool IsValidName(const char* name);

        bool HasNodeContent(NodeIndex node) const;
        bool HasNodeSibling(NodeIndex node) const;
        bool HasNodeChild(NodeIndex node) const;
        bool HasNodeParent(NodeIndex node) const;
        //! True for an out-of-range index: nothing can be added there.
        bool IsNodeEndPoint(NodeIndex node) const;
        NodeIndex GetNodeParent(NodeIndex node) const;
        NodeIndex GetNodeSibling(NodeIndex node) const;
        NodeIndex GetNodeChild(NodeIndex node) const;
        const Content& GetNodeContent(NodeIndex node) const;
        NodeIndex GetRoot() const { return NodeIndex(0); }
        //! The node with this index, or the invalid index when there is none.
        NodeIndex ConvertToNodeIndex(NodeIndex::IndexType index) const
        {
            return index < m_hierarchy.size() ? NodeIndex(index) : NodeIndex();
        }
        std::size_t GetNodeCount() const { return m_hierarchy.size(); }

        //! 64-bit FNV-1a over the path's bytes; a null or empty path hashes to the offset basis.
        static u64 HashPath(const char* path);

    private:
        bool InRange(NodeIndex node) const { return node.m_value < m_hierarchy.size(); }
        static NodeIndex FromField(u64 field);
        static VQStd::string JoinPath(const VQStd::string& parentPath, const char* name);
        NodeIndex FindPath(const char* path, u64 hash) const;

        void AddDefaultRoot();
        NodeIndex AddChildImpl(NodeIndex parent, const char* name, Content content);
        NodeIndex AddSiblingImpl(NodeIndex node, const char* name, Content content);
        NodeIndex AppendChild(NodeIndex parent, const char* name, Content content);
        NodeIndex AppendSibling(NodeIndex node, const char* name, Content content);
        NodeIndex AppendNode(u64 parent, const char* name, Content content);

        VQStd::vector<NodeHeader> m_hierarchy;
        VQStd::vector<Name> m_names;
        VQStd::vector<Content> m_content;
        VQStd::unordered_multimap<u64, u32> m_nameLookup;
    };
} // namespace VQ::SceneAPI::Containers
