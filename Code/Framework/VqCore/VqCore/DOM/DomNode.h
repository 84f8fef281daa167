/*
 * Keeps a name, a property container and a child container side by side; the non-const getters
 * hand out the containers themselves, so an edit made through them changes the node directly.
 */
#pragma once
// A named element, as in markup documents: object-like properties and
// array-like children.

#include <VqCore/DOM/DomValue.h>

namespace VQ::Dom
{
    class Node
    {
    public:
        Node() = default;
        explicit Node(VQ::Name name);
        Node(const Node& other);
        Node(Node&&) noexcept = default;
        Node& operator=(const Node&) = default;
        Node& operator=(Node&&) noexcept = default;

        VQ::Name GetName() const { return m_name; }
        void SetName(VQ::Name name) { m_name = std::move(name); }
        const ObjectContainer& GetProperties() const { return m_properties; }
        // The reference points into this node, so it must not be kept beyond the node's lifetime.
        ObjectContainer& GetProperties() { return m_properties; }
        const ArrayContainer& GetChildren() const { return m_children; }
        ArrayContainer& GetChildren() { return m_children; }

    private:
        VQ::Name m_name;
        ObjectContainer m_properties;
        ArrayContainer m_children;
    };
} // namespace VQ::Dom
