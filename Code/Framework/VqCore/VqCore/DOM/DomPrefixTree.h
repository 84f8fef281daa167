#pragma once
// A tree of nodes keyed by path entries, each node holding an optional value:
// values stored at document paths, found by path and erased with everything
// below them.

#include <VqCore/DOM/DomPath.h>

#include <memory>
#include <optional>
#include <unordered_map>

namespace VQ::Dom
{
    template<class T>
    class DomPrefixTree
    {
    public:
        //! The value stored at exactly this path; null when none is.
        T* ValueAtPath(const Path& path)
        {
            Node* node = Find(path);
            return node && node->m_value ? &*node->m_value : nullptr;
        }

        //! Stores the value, creating the missing nodes; a value already there is replaced after the new one is in place.
        void SetValue(const Path& path, T value)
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
            std::optional<T> previous = std::move(node->m_value);
            node->m_value.emplace(std::move(value));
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
            std::unordered_map<PathEntry, std::unique_ptr<Node>, EntryHash> children = std::move(m_root.m_children);
            std::optional<T> value = std::move(m_root.m_value);
            m_root.m_children.clear();
            m_root.m_value.reset();
        }

    private:
        struct EntryHash
        {
            std::size_t operator()(const PathEntry& entry) const { return entry.GetHash(); }
        };
        struct Node
        {
            std::optional<T> m_value;
            std::unordered_map<PathEntry, std::unique_ptr<Node>, EntryHash> m_children;
        };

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
