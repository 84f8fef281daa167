/*
 * Builds and queries a hierarchy of named nodes held in parallel lists that share one index. An
 * add first finds the node to link from (AddChildImpl, AddSiblingImpl), then checks that the link
 * is free (AppendChild, AppendSibling), and ends in AppendNode, which, apart from AddDefaultRoot,
 * is the one place where the lists grow. The new node is linked only after AppendNode has
 * succeeded, so a refused add leaves the graph as it was. Path lookups go through a hash table and
 * confirm the full path, while walks follow the links packed in the node headers.
 */
#include <SceneCore/Containers/SceneGraph.h>

#include <SceneCore/Containers/GraphObjectProxy.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Utils/HashCombine.h>

#include <cstdio>
#include <cstring>

namespace VQ::SceneAPI::Containers
{
    namespace
    {
        // Sets all 64 bits but the lowest: parent, sibling and child each read 0x1FFFFF, meaning
        // none, and the end-point flag in bit 0 is clear, so the root can take children.
        constexpr u64 RootHeader = 0xFFFFFFFFFFFFFFFEull;
    } // namespace

    VQStd::string SceneGraph::NodeIndex::ToString() const
    {
        // The largest 32-bit value, 4294967295, takes 10 digits and a terminator, so 16 bytes hold
        // any index; the invalid index prints as that number.
        char text[16];
        std::snprintf(text, sizeof(text), "%u", m_value);
        return text;
    }

    // The clamp reads m_path after the move has filled it, which works because m_path is declared
    // before m_nameOffset in the class; swapping the two members would break it. For path "a.b" an
    // offset of 9 becomes 3, and the name is then the empty string at the end.
    SceneGraph::Name::Name(VQStd::string path, std::size_t nameOffset)
        : m_path(std::move(path))
        , m_nameOffset(nameOffset < m_path.size() ? nameOffset : m_path.size())
    {
    }

    const char* SceneGraph::Name::GetName() const
    {
        // The clamp is repeated after the assertion, so that the pointer stays within the string,
        // at worst on its terminator, even where assertions let execution go on.
        VQ_Assert(m_nameOffset <= m_path.size(), "Offset to name in SceneGraph path is invalid.");
        return m_path.c_str() + (m_nameOffset <= m_path.size() ? m_nameOffset : m_path.size());
    }

    SceneGraph::SceneGraph()
    {
        AddDefaultRoot();
    }

    u64 SceneGraph::HashPath(const char* path)
    {
        // Null is hashed as the empty path, the key under which AddDefaultRoot files the root.
        return VQ::Fnv1a64SignExtended(path ? std::string_view(path) : std::string_view());
    }

    bool SceneGraph::IsValidName(const char* name)
    {
        // A separator inside a name would make its path ambiguous: "a.b" could be one node or "b"
        // under "a". Empty names are refused too; the root has one only because AddDefaultRoot
        // bypasses this check.
        return name && *name != '\0' && std::strchr(name, GetNodeSeperationCharacter()) == nullptr;
    }

    SceneGraph::NodeIndex SceneGraph::FromField(u64 field)
    {
        // Translates the 21-bit "none" of a header link into the 32-bit invalid index. Without the
        // test, 0x1FFFFF would be cast to 2097151 and pass IsValid.
        return field == NodeHeader::NoIndex ? NodeIndex() : NodeIndex(static_cast<NodeIndex::IndexType>(field));
    }

    VQStd::string SceneGraph::JoinPath(const VQStd::string& parentPath, const char* name)
    {
        // An empty parent path, such as the root's, adds no separator: "" and "body" give "body",
        // while "body" and "arm" give "body.arm". AppendNode and Find both build paths here, so
        // what is stored and what is looked up agree.
        VQStd::string path = parentPath;
        if (!path.empty())
        {
            path += GetNodeSeperationCharacter();
        }
        path += name;
        return path;
    }

    void SceneGraph::AddDefaultRoot()
    {
        // Must run on empty lists: GetRoot returns index 0 without looking, and the lookup entry
        // below also names index 0, so the root has to be the first node in each list.
        VQ_Assert(m_hierarchy.empty(), "Adding a default root node to a SceneGraph with content.");
        m_hierarchy.push_back(NodeHeader(RootHeader));
        m_nameLookup.insert({ HashPath(""), 0 });
        m_names.emplace_back(VQStd::string(), 0);
        m_content.emplace_back();
    }

    SceneGraph::NodeIndex SceneGraph::AddChild(NodeIndex parent, const char* name)
    {
        // A null content becomes an empty pointer, so HasNodeContent is false for the node until
        // SetContent gives it one.
        return AddChildImpl(parent, name, nullptr);
    }
    SceneGraph::NodeIndex SceneGraph::AddChild(NodeIndex parent, const char* name, const Content& content)
    {
        return AddChildImpl(parent, name, content);
    }
    SceneGraph::NodeIndex SceneGraph::AddChild(NodeIndex parent, const char* name, Content&& content)
    {
        return AddChildImpl(parent, name, std::move(content));
    }
    SceneGraph::NodeIndex SceneGraph::AddSibling(NodeIndex node, const char* name)
    {
        return AddSiblingImpl(node, name, nullptr);
    }
    SceneGraph::NodeIndex SceneGraph::AddSibling(NodeIndex node, const char* name, const Content& content)
    {
        return AddSiblingImpl(node, name, content);
    }
    SceneGraph::NodeIndex SceneGraph::AddSibling(NodeIndex node, const char* name, Content&& content)
    {
        return AddSiblingImpl(node, name, std::move(content));
    }

    SceneGraph::NodeIndex SceneGraph::AddChildImpl(NodeIndex parent, const char* name, Content content)
    {
        if (!InRange(parent))
        {
            return {};
        }
        // A parent links only to its first child; further children hang on that child's sibling
        // chain. With child 1 followed by sibling 2, a new node 3 is linked from 2 and the
        // parent's header stays untouched.
        const u64 child = m_hierarchy[parent.m_value].Child();
        if (child != NodeHeader::NoIndex)
        {
            // Children already present are extended even under an end point.
            return AddSiblingImpl(NodeIndex(static_cast<u32>(child)), name, std::move(content));
        }
        return AppendChild(parent, name, std::move(content));
    }

    SceneGraph::NodeIndex SceneGraph::AddSiblingImpl(NodeIndex node, const char* name, Content content)
    {
        if (!InRange(node))
        {
            return {};
        }
        // Walks to the end of the chain, so siblings keep the order in which they were added. Each
        // sibling link points to a node appended later, so the indices rise and the walk ends. Its
        // cost grows with the number of siblings; passing the last one added keeps it short.
        u32 last = node.m_value;
        while (m_hierarchy[last].Sibling() != NodeHeader::NoIndex)
        {
            last = static_cast<u32>(m_hierarchy[last].Sibling());
        }
        return AppendSibling(NodeIndex(last), name, std::move(content));
    }

    SceneGraph::NodeIndex SceneGraph::AppendChild(NodeIndex parent, const char* name, Content content)
    {
        if (!InRange(parent))
        {
            return {};
        }
        // This reference is good only until AppendNode runs, since growing m_hierarchy may move
        // the headers.
        const NodeHeader& header = m_hierarchy[parent.m_value];
        // Only a first child may be linked here. Overwriting an existing link would cut the
        // present children off from their parent, though they could still be found by path.
        if (header.Child() != NodeHeader::NoIndex)
        {
            VQ_Assert(false, "Child '%s' couldn't be added as the target parent already contains a child.", name ? name : "");
            VQ_Assert(!header.IsEndPoint(), "Attempting to add a child '%s' to node which is marked as an end point.", name ? name : "");
            return {};
        }
        if (header.IsEndPoint())
        {
            VQ_Assert(false, "Attempting to add a child '%s' to node which is marked as an end point.", name ? name : "");
            return {};
        }
        const NodeIndex added = AppendNode(parent.m_value, name, std::move(content));
        if (added.IsValid())
        {
            // The header is fetched anew by index because AppendNode may have reallocated the
            // list.
            m_hierarchy[parent.m_value].SetChild(added.m_value);
        }
        return added;
    }

    SceneGraph::NodeIndex SceneGraph::AppendSibling(NodeIndex node, const char* name, Content content)
    {
        if (!InRange(node))
        {
            return {};
        }
        if (m_hierarchy[node.m_value].Sibling() != NodeHeader::NoIndex)
        {
            VQ_Assert(false, "Sibling '%s' couldn't be added as the target node already contains a sibling.", name ? name : "");
            return {};
        }
        // The new node takes the parent of its neighbour. Next to the root that parent is "none",
        // which starts another tree whose top node has its bare name as path. The parent is read
        // as a value before the call, so growth of the list does not affect it.
        const NodeIndex added = AppendNode(m_hierarchy[node.m_value].Parent(), name, std::move(content));
        if (added.IsValid())
        {
            m_hierarchy[node.m_value].SetSibling(added.m_value);
        }
        return added;
    }

    // Adds the node to all the lists and sets its parent link; linking to it from the parent or
    // the previous sibling is left to the caller. Both refusals come before the first list is
    // changed, so that the lists stay equally long.
    SceneGraph::NodeIndex SceneGraph::AppendNode(u64 parent, const char* name, Content content)
    {
        if (!IsValidName(name))
        {
            VQ_Assert(false,
                "Name '%s' for SceneGraph sibling contains invalid characters. This is likely due to the name containing the node separation "
                "character '%c' ",
                name ? name : "", GetNodeSeperationCharacter());
            return {};
        }
        // A node's links hold 21 bits and all of them set means "none": a larger index would
        // read as "none" or wrap onto an existing node and tie the hierarchy into a loop.
        if (m_hierarchy.size() >= NodeHeader::NoIndex)
        {
            VQ_Assert(false, "SceneGraph is full: node '%s' would need index %zu, above the largest index %llu.", name,
                m_hierarchy.size(), static_cast<unsigned long long>(NodeHeader::NoIndex - 1));
            return {};
        }
        const u32 index = static_cast<u32>(m_hierarchy.size());
        // Starts with all links "none" and the end-point bit clear, the same bits as RootHeader,
        // so only the parent has to be filled in.
        NodeHeader header(~u64{ 0 } & ~u64{ 1 });
        header.SetParent(parent);
        m_hierarchy.push_back(header);

        VQStd::string path;
        std::size_t offset = 0;
        // "None" as parent must not be used to index m_names, so a node at the top of a further
        // tree gets its name alone as path, with offset 0.
        if (parent == NodeHeader::NoIndex)
        {
            path = name;
        }
        else
        {
            // GetPath returns a C string, so this reference binds to a temporary copy that lives
            // until the end of the block. For parent "body" the offset is 4 + 1 = 5, where "arm"
            // starts in "body.arm"; under the root it is 0.
            const VQStd::string& parentPath = m_names[parent].GetPath();
            offset = parentPath.size() + (parentPath.empty() ? 0 : 1);
            path = JoinPath(parentPath, name);
        }

        const u64 hash = HashPath(path.c_str());
        // Nodes with the same hash may still have different paths, so the text decides. A
        // duplicate is reported but added all the same: the break leaves only the loop, and
        // FindPath then returns the earlier node. A child of the root and a sibling of the root
        // with the same name also count as duplicates, as both have the bare name as path.
        auto [first, end] = m_nameLookup.equal_range(hash);
        for (auto at = first; at != end; ++at)
        {
            if (path == m_names[at->second].GetPath())
            {
                VQ_Assert(false, "Duplicate name found in SceneGraph: %s", path.c_str());
                break;
            }
        }
        m_nameLookup.insert({ hash, index });

        // The path is moved away here, so the hash, the comparison and the report above must come
        // first.
        m_names.emplace_back(std::move(path), offset);
        VQ_Assert(m_hierarchy.size() == m_names.size(), "Hierarchy and name lists in SceneGraph have gone out of sync. (%i vs. %i)",
            static_cast<int>(m_hierarchy.size()), static_cast<int>(m_names.size()));
        m_content.push_back(std::move(content));
        VQ_Assert(m_hierarchy.size() == m_content.size(), "Hierarchy and data lists in SceneGraph have gone out of sync. (%i vs. %i)",
            static_cast<int>(m_hierarchy.size()), static_cast<int>(m_content.size()));
        return NodeIndex(index);
    }

    bool SceneGraph::SetContent(NodeIndex node, const Content& content)
    {
        // The invalid index, 0xFFFFFFFF, lies above any possible size, so this one test also
        // catches it. An empty pointer as content is accepted and leaves the node without content.
        if (node.m_value >= m_content.size())
        {
            return false;
        }
        m_content[node.m_value] = content;
        return true;
    }

    bool SceneGraph::SetContent(NodeIndex node, Content&& content)
    {
        if (node.m_value >= m_content.size())
        {
            return false;
        }
        m_content[node.m_value] = std::move(content);
        return true;
    }

    bool SceneGraph::MakeEndPoint(NodeIndex node)
    {
        if (!InRange(node))
        {
            return false;
        }
        // Sets a single bit that nothing but Clear takes back. AppendChild tests it when a first
        // child is to be linked.
        m_hierarchy[node.m_value].MarkEndPoint();
        return true;
    }

    void SceneGraph::Clear()
    {
        // Indices handed out earlier are not invalidated: after new nodes are added, an old index
        // may address a different node. The lists have to be empty before the root is put back at
        // index 0.
        m_nameLookup.clear();
        m_hierarchy.clear();
        m_names.clear();
        m_content.clear();
        AddDefaultRoot();
    }

    SceneGraph::NodeIndex SceneGraph::FindPath(const char* path, u64 hash) const
    {
        // Nodes are numbered in the order they were added, so the lowest index
        // among equal paths is the node added first under that path.
        NodeIndex found;
        // The table gives no useful order among equal keys, so the whole range is searched. The
        // invalid index is the largest 32-bit value, so the first match replaces it; with the same
        // path at 7 and 3, the result is 3 whichever comes up first.
        auto [first, end] = m_nameLookup.equal_range(hash);
        for (auto at = first; at != end; ++at)
        {
            if (at->second < found.m_value && std::strcmp(m_names[at->second].GetPath(), path) == 0)
            {
                found = NodeIndex(at->second);
            }
        }
        return found;
    }

    SceneGraph::NodeIndex SceneGraph::Find(const char* path) const
    {
        if (!path)
        {
            return {};
        }
        return FindPath(path, HashPath(path));
    }

    SceneGraph::NodeIndex SceneGraph::Find(NodeIndex root, const char* name) const
    {
        if (!InRange(root) || !name)
        {
            return {};
        }
        // The search uses path text and not child links. The name may span levels, so "arm.hand"
        // under "body" finds "body.arm.hand". If two nodes share the path "body", a child of
        // either is found from both.
        const VQStd::string path = JoinPath(m_names[root.m_value].GetPath(), name);
        return FindPath(path.c_str(), HashPath(path.c_str()));
    }

    // The reference points into m_names, so the next add, which may move that list, or Clear can
    // leave it dangling. The fallback is static and outlives the call.
    const SceneGraph::Name& SceneGraph::GetNodeName(NodeIndex node) const
    {
        if (InRange(node))
        {
            return m_names[node.m_value];
        }
        static const Name invalid(VQStd::string("<Invalid>"), 0);
        return invalid;
    }

    bool SceneGraph::HasNodeContent(NodeIndex node) const
    {
        return InRange(node) && m_content[node.m_value] != nullptr;
    }
    bool SceneGraph::HasNodeSibling(NodeIndex node) const
    {
        return InRange(node) && m_hierarchy[node.m_value].Sibling() != NodeHeader::NoIndex;
    }
    bool SceneGraph::HasNodeChild(NodeIndex node) const
    {
        return InRange(node) && m_hierarchy[node.m_value].Child() != NodeHeader::NoIndex;
    }
    bool SceneGraph::HasNodeParent(NodeIndex node) const
    {
        return InRange(node) && m_hierarchy[node.m_value].Parent() != NodeHeader::NoIndex;
    }
    bool SceneGraph::IsNodeEndPoint(NodeIndex node) const
    {
        return !InRange(node) || m_hierarchy[node.m_value].IsEndPoint();
    }
    SceneGraph::NodeIndex SceneGraph::GetNodeParent(NodeIndex node) const
    {
        // A "none" link and an out-of-range node both give the invalid index, so a walk can go on
        // until IsValid is false.
        return InRange(node) ? FromField(m_hierarchy[node.m_value].Parent()) : NodeIndex();
    }
    SceneGraph::NodeIndex SceneGraph::GetNodeSibling(NodeIndex node) const
    {
        return InRange(node) ? FromField(m_hierarchy[node.m_value].Sibling()) : NodeIndex();
    }
    SceneGraph::NodeIndex SceneGraph::GetNodeChild(NodeIndex node) const
    {
        return InRange(node) ? FromField(m_hierarchy[node.m_value].Child()) : NodeIndex();
    }
    const SceneGraph::Content& SceneGraph::GetNodeContent(NodeIndex node) const
    {
        // A shared empty pointer stands in for out-of-range nodes, because the method returns a
        // reference. As with GetNodeName, a reference to a real node's content does not outlast
        // the next add.
        static const Content none;
        return InRange(node) ? m_content[node.m_value] : none;
    }

    void SceneGraph::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for other kinds of context, and then nothing is registered, not even
        // the proxy.
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        GraphObjectProxy::Reflect(context);

        behavior->Class<NodeIndex>("NodeIndex")
            ->Constructor<>()
            ->Constructor<const NodeIndex&>()
            ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
            ->Attribute(VQ::Script::Attributes::Module, "scene.graph")
            ->Method("AsNumber", &NodeIndex::AsNumber)
            ->Method("Distance", &NodeIndex::Distance)
            ->Method("IsValid", &NodeIndex::IsValid)
            ->Method("Equal", &NodeIndex::operator==)
            ->Attribute(VQ::Script::Attributes::Operator, VQ::Script::Attributes::OperatorType::Equal)
            ->Method("ToString", &NodeIndex::ToString)
            ->Attribute(VQ::Script::Attributes::Operator, VQ::Script::Attributes::OperatorType::ToString);

        behavior->Class<Name>("SceneGraphName")
            ->Constructor<>()
            ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
            ->Attribute(VQ::Script::Attributes::Module, "scene.graph")
            ->Method("GetPath", &Name::GetPath)
            ->Method("GetName", &Name::GetName);

        // Scripts get queries only: no add, SetContent or Clear is registered. Find is overloaded,
        // so lambdas give each form its own script name and take strings in place of character
        // pointers.
        behavior->Class<SceneGraph>("VQ::SceneAPI::Containers::SceneGraph")
            ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
            ->Attribute(VQ::Script::Attributes::Module, "scene.graph")
            ->Method("IsValidName", &SceneGraph::IsValidName)
            ->Method("GetNodeSeperationCharacter", &SceneGraph::GetNodeSeperationCharacter)
            ->Method("GetNodeName", &SceneGraph::GetNodeName)
            ->Method("GetRoot", &SceneGraph::GetRoot)
            ->Method("HasNodeContent", &SceneGraph::HasNodeContent)
            ->Method("HasNodeSibling", &SceneGraph::HasNodeSibling)
            ->Method("HasNodeChild", &SceneGraph::HasNodeChild)
            ->Method("HasNodeParent", &SceneGraph::HasNodeParent)
            ->Method("IsNodeEndPoint", &SceneGraph::IsNodeEndPoint)
            ->Method("GetNodeParent", &SceneGraph::GetNodeParent)
            ->Method("GetNodeSibling", &SceneGraph::GetNodeSibling)
            ->Method("GetNodeChild", &SceneGraph::GetNodeChild)
            ->Method("GetNodeCount", &SceneGraph::GetNodeCount)
            ->Method("FindWithPath", +[](const SceneGraph* graph, const VQStd::string& path) { return graph->Find(path.c_str()); })
            ->Method("FindWithRootAndPath",
                +[](const SceneGraph* graph, NodeIndex root, const VQStd::string& path) { return graph->Find(root, path.c_str()); })
            ->Method("GetNodeContent",
                +[](const SceneGraph* graph, NodeIndex node) -> GraphObjectProxy
                {
                    // The pointer is converted to one to a const object, so the proxy shares
                    // ownership without write access through it. A node without content, or an
                    // out-of-range index, yields an empty proxy.
                    const Content& content = graph->GetNodeContent(node);
                    return content ? GraphObjectProxy(VQStd::shared_ptr<const DataTypes::IGraphObject>(content)) : GraphObjectProxy();
                });
    }
} // namespace VQ::SceneAPI::Containers
