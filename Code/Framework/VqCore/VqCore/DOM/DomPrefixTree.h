#pragma once
// A tree of nodes keyed by path entries, each node holding an optional value:
// values stored at document paths, found by path and erased with everything
// below them.

#include <VqCore/DOM/DomPath.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VQ::Dom
{
    //! Which nodes a visit of a path meets, and in which order.
    enum class PrefixTreeTraversalFlags : int
    {
        None = 0,
        ExcludeExactPath = 1,
        ExcludeParentPaths = 2,
        ExcludeChildPaths = 4,
        TraverseLeastToMostSpecific = 8,
        TraverseMostToLeastSpecific = 16,
    };

    constexpr PrefixTreeTraversalFlags operator|(PrefixTreeTraversalFlags lhs, PrefixTreeTraversalFlags rhs)
    {
        return static_cast<PrefixTreeTraversalFlags>(static_cast<int>(lhs) | static_cast<int>(rhs));
    }

    constexpr bool HasFlag(PrefixTreeTraversalFlags flags, PrefixTreeTraversalFlags flag)
    {
        return (static_cast<int>(flags) & static_cast<int>(flag)) != 0;
    }

    template<class T>
    class DomPrefixTree
    {
    public:
        DomPrefixTree() = default;
        DomPrefixTree(DomPrefixTree&&) noexcept = default;
        DomPrefixTree& operator=(DomPrefixTree&&) noexcept = default;

        //! True when no node holds a value and the root has no children.
        bool IsEmpty() const { return !m_root.m_value && m_root.m_children.empty(); }

        const T* ValueAtPath(const Path& path) const
        {
            const Node* node = const_cast<DomPrefixTree*>(this)->Find(path);
            return node && node->m_value ? &*node->m_value : nullptr;
        }

        //! Calls the visitor (path, value) for each node holding a value that the
        //! flags let through; a visitor answering false ends the visit. Without an
        //! order flag, parents come before children. The visitor may change the
        //! tree: nodes it erases are passed over, nodes it adds are not visited.
        template<class Visitor>
        void VisitPath(const Path& path, Visitor&& visitor, PrefixTreeTraversalFlags flags) const
        {
            const bool mostSpecificFirst = HasFlag(flags, PrefixTreeTraversalFlags::TraverseMostToLeastSpecific);
            std::vector<std::pair<Path, const Node*>> parents;
            const Node* node = &m_root;
            Path walked;
            for (const PathEntry& entry : path)
            {
                if (node->m_value)
                {
                    parents.emplace_back(walked, node);
                }
                auto found = node->m_children.find(entry);
                if (found == node->m_children.end())
                {
                    node = nullptr;
                    break;
                }
                walked.Push(entry);
                node = found->second.get();
            }
            std::vector<std::pair<Path, const Node*>> ordered;
            if (!HasFlag(flags, PrefixTreeTraversalFlags::ExcludeParentPaths))
            {
                ordered = parents;
            }
            if (node)
            {
                if (!HasFlag(flags, PrefixTreeTraversalFlags::ExcludeExactPath) && node->m_value)
                {
                    ordered.emplace_back(path, node);
                }
                if (!HasFlag(flags, PrefixTreeTraversalFlags::ExcludeChildPaths))
                {
                    CollectChildren(path, *node, ordered);
                }
            }
            if (mostSpecificFirst)
            {
                std::stable_sort(ordered.begin(), ordered.end(),
                    [](const auto& lhs, const auto& rhs) { return lhs.first.Size() > rhs.first.Size(); });
            }
            // Each node is found again when its turn comes: the visitor may change the tree, and a node it
            // erased (with everything below it) must not be read after it was freed.
            for (const auto& entry : ordered)
            {
                const Path& nodePath = entry.first;
                const Node* current = const_cast<DomPrefixTree*>(this)->Find(nodePath);
                if (!current || !current->m_value)
                {
                    continue;
                }
                if (!visitor(nodePath, *current->m_value))
                {
                    return;
                }
            }
        }

        //! Takes the node at the path, with everything below it, out of the tree
        //! and returns it as a tree whose root is that node; an empty tree when
        //! the path leads nowhere. The root itself is never taken out.
        DomPrefixTree DetachSubTree(const Path& path)
        {
            DomPrefixTree detached;
            if (path.Size() == 0)
            {
                return detached;
            }
            Path parentPath = path;
            parentPath.Pop();
            if (Node* parent = Find(parentPath))
            {
                auto found = parent->m_children.find(path.Back());
                if (found != parent->m_children.end())
                {
                    detached.m_root = std::move(*found->second);
                    parent->m_children.erase(found);
                }
            }
            return detached;
        }

        //! The node at the path (created as needed) takes the subtree root's
        //! value and children, replacing what it held.
        void OverwritePath(const Path& path, DomPrefixTree&& subTree)
        {
            Node* node = FindOrCreate(path);
            Node replaced = std::move(*node);
            *node = std::move(subTree.m_root);
        }
        //! The value stored at exactly this path; null when none is.
        T* ValueAtPath(const Path& path)
        {
            Node* node = Find(path);
            return node && node->m_value ? &*node->m_value : nullptr;
        }

        //! Stores the value, creating the missing nodes; a value already there is replaced after the new one is in place.
        void SetValue(const Path& path, T value)
        {
            Node* node = FindOrCreate(path);
            std::optional<T> replaced(std::in_place, std::move(value));
            node->m_value.swap(replaced);
        }

        //! Erases the node at the path with everything below it; the empty path erases the whole tree.
        void EraseValue(const Path& path)
        {
            if (path.Size() == 0)
            {
                Clear();
                return;
            }
            Path parentPath = path;
            parentPath.Pop();
            if (Node* parent = Find(parentPath))
            {
                // Taken out first, so that values destroyed with it see a consistent tree.
                auto found = parent->m_children.find(path.Back());
                if (found != parent->m_children.end())
                {
                    std::unique_ptr<Node> erased = std::move(found->second);
                    parent->m_children.erase(found);
                }
            }
        }

        void Clear()
        {
            // Taken out first, so that values destroyed with the old tree see an empty one.
            Node old;
            old.m_children.swap(m_root.m_children);
            old.m_value.swap(m_root.m_value);
        }

    private:
        struct EntryHash
        {
            std::size_t operator()(const PathEntry& entry) const { return entry.GetHash(); }
        };
        struct Node
        {
            using Children = std::unordered_map<PathEntry, std::unique_ptr<Node>, EntryHash>;

            Node() = default;
            Node(Node&&) noexcept = default;
            Node& operator=(Node&&) noexcept = default;
            //! A path comes from outside (a patch's path in a prefab) and may name more levels than a stack
            //! holds calls: the nodes below are freed from a list, each with no children left, not by a
            //! destructor call per level.
            ~Node()
            {
                std::vector<std::unique_ptr<Node>> below;
                TakeChildren(*this, below);
                while (!below.empty())
                {
                    std::unique_ptr<Node> node = std::move(below.back());
                    below.pop_back();
                    TakeChildren(*node, below);
                }
            }

            static void TakeChildren(Node& node, std::vector<std::unique_ptr<Node>>& into)
            {
                for (auto& [entry, child] : node.m_children)
                {
                    into.push_back(std::move(child));
                }
                node.m_children.clear();
            }

            std::optional<T> m_value;
            Children m_children;
        };

        //! Every node below in the order of a walk that enters each child as it meets it, with one path
        //! that grows and shrinks with the walk instead of a call and a copy of the path per level.
        static void CollectChildren(const Path& path, const Node& node, std::vector<std::pair<Path, const Node*>>& out)
        {
            using Iterator = typename Node::Children::const_iterator;
            std::vector<std::pair<Iterator, Iterator>> levels{ { node.m_children.begin(), node.m_children.end() } };
            Path walked = path;
            while (!levels.empty())
            {
                auto& [next, end] = levels.back();
                if (next == end)
                {
                    levels.pop_back();
                    if (!levels.empty())
                    {
                        walked.Pop();
                    }
                    continue;
                }
                const auto& [entry, child] = *next;
                ++next;
                walked.Push(entry);
                if (child->m_value)
                {
                    out.emplace_back(walked, child.get());
                }
                levels.emplace_back(child->m_children.begin(), child->m_children.end());
            }
        }

        Node* FindOrCreate(const Path& path)
        {
            Node* node = &m_root;
            for (const PathEntry& entry : path)
            {
                std::unique_ptr<Node>& child = node->m_children[entry];
                if (!child)
                {
                    child = std::make_unique<Node>();
                }
                node = child.get();
            }
            return node;
        }

        Node* Find(const Path& path)
        {
            Node* node = &m_root;
            for (const PathEntry& entry : path)
            {
                auto found = node->m_children.find(entry);
                if (found == node->m_children.end())
                {
                    return nullptr;
                }
                node = found->second.get();
            }
            return node;
        }

        Node m_root;
    };
} // namespace VQ::Dom
