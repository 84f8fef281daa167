#pragma once
// The peer of the object stream benchmark: the same graph of elements saved
// and loaded through cereal's binary and JSON archives, in the containers
// cereal serializes natively. Kept in a source of its own so that cereal's
// RapidJSON settings stay out of the framework's sources.

#include <cstdint>
#include <string>
#include <vector>

namespace CerealPeer
{
    struct Offset
    {
        float m_x = 0.0f;
        float m_y = 0.0f;
        float m_z = 0.0f;
    };

    struct Element
    {
        std::uint64_t m_id = 0;
        std::string m_name;
        float m_weight = 0.0f;
        bool m_enabled = false;
        Offset m_offset;
    };

    struct Graph
    {
        std::vector<Element> m_elements;
    };

    //! Each returns false when cereal throws; the bytes are appended to out.
    bool SaveBinary(const Graph& graph, std::string& out);
    bool LoadBinary(const std::string& bytes, Graph& graph);
    bool SaveJson(const Graph& graph, std::string& out);
    bool LoadJson(const std::string& text, Graph& graph);
} // namespace CerealPeer
