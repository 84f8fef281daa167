/*
 * Declares the entry and path types that address a node in a document, plus the hash that lets an
 * entry key an unordered container. An entry is a two-way variant, and a path is a vector of
 * entries with the outermost step at the front. Paths come from text, from a list, or grow step by
 * step through Push and the slash operators. DomPrefixTree walks them front to back from its root,
 * so an empty path means the root there.
 */
#pragma once
// A place inside a document: a sequence of steps, each a member key, an array
// index or the end-of-array marker. Its text form follows JSON Pointer
// ("/members/3/name", "~0" for "~", "~1" for "/", "-" for end of array).

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <variant>

namespace VQ::Dom
{
    class PathEntry
    {
    public:
        // The largest u64, 18446744073709551615. The variant below has no third alternative for a
        // marker, so this value is not available as an ordinary index.
        static constexpr u64 EndOfArrayIndex = static_cast<u64>(-1);

        PathEntry() = default;
        // These constructors are implicit, so a u64, a Name or a string_view can stand where an
        // entry is expected, for example in the initializer list of a Path.
        PathEntry(u64 index);
        PathEntry(VQ::Name key);
        PathEntry(VQStd::string_view key);

        PathEntry& operator=(u64 index);
        PathEntry& operator=(VQ::Name key);
        PathEntry& operator=(VQStd::string_view key);

        void SetEndOfArray();

        bool IsIndex() const;
        bool IsEndOfArray() const;
        bool IsKey() const;

        u64 GetIndex() const;
        const VQ::Name& GetKey() const;

        bool operator==(const PathEntry& other) const;
        bool operator==(u64 index) const;
        bool operator==(const VQ::Name& key) const;
        bool operator==(VQStd::string_view key) const;
        bool operator!=(const PathEntry& other) const { return !(*this == other); }
        bool operator!=(u64 index) const { return !(*this == index); }
        bool operator!=(const VQ::Name& key) const { return !(*this == key); }
        bool operator!=(VQStd::string_view key) const { return !(*this == key); }

        // Must agree with operator==: entries that compare equal need equal hashes, or the child
        // lookup in DomPrefixTree misses existing nodes.
        std::size_t GetHash() const;

    private:
        // A default constructed entry is therefore index 0; there is no empty state to test for.
        std::variant<u64, VQ::Name> m_value{ u64(0) };
    };

    class Path
    {
    public:
        VQ_TYPE_INFO(Path, "{A3A5D2B8-0B6E-4C1F-8E57-9D4A2C6B1E30}")

        using ContainerType = VQStd::vector<PathEntry>;

        Path() = default;
        Path(std::initializer_list<PathEntry> init);
        // Explicit, so text is not parsed into a path by an unnoticed conversion.
        explicit Path(VQStd::string_view pathString);

        Path& operator/=(const PathEntry& entry);
        Path& operator/=(u64 index);
        Path& operator/=(VQ::Name key);
        Path& operator/=(VQStd::string_view key);
        Path& operator/=(const Path& other);

        Path operator/(const PathEntry& entry) const;
        Path operator/(u64 index) const;
        Path operator/(VQ::Name key) const;
        Path operator/(VQStd::string_view key) const;
        Path operator/(const Path& other) const;

        void Push(PathEntry entry);
        void Push(u64 index);
        void Push(VQ::Name key);
        void Push(VQStd::string_view key);
        // DomPrefixTree checks Size() before it calls this or Back(), as an empty path has no last
        // step.
        void Pop();
        void Clear();

        PathEntry At(std::size_t index) const;
        // Refers into the vector, so a later Push may leave the reference dangling; At and Back
        // return copies that stay valid.
        PathEntry& operator[](std::size_t index);
        const PathEntry& operator[](std::size_t index) const;
        PathEntry Back() const;

        std::size_t Size() const { return m_entries.size(); }
        std::size_t size() const { return m_entries.size(); }
        bool IsEmpty() const { return m_entries.empty(); }

        ContainerType::iterator begin() { return m_entries.begin(); }
        ContainerType::iterator end() { return m_entries.end(); }
        ContainerType::const_iterator begin() const { return m_entries.begin(); }
        ContainerType::const_iterator end() const { return m_entries.end(); }
        ContainerType::const_iterator cbegin() const { return m_entries.cbegin(); }
        ContainerType::const_iterator cend() const { return m_entries.cend(); }
        const ContainerType& GetEntries() const { return m_entries; }

        bool operator==(const Path& other) const;
        bool operator!=(const Path& other) const { return !(*this == other); }

        //! True when an end-of-array entry still has to be resolved against a document.
        bool ContainsNormalizedEntries() const;

        void FromString(VQStd::string_view pathString);
        VQStd::string ToString() const;
        void AppendToString(VQStd::string& output) const;
        std::size_t GetStringLength() const;
        //! Writes what fits, NUL-terminated when room remains; returns the characters written.
        std::size_t FormatString(char* stringBuffer, std::size_t bufferSize) const;

    private:
        ContainerType m_entries;
    };
} // namespace VQ::Dom

// Lets std::unordered_map and std::unordered_set take PathEntry keys without a named hasher, with
// the same result as the EntryHash of DomPrefixTree.
template<>
struct std::hash<VQ::Dom::PathEntry>
{
    std::size_t operator()(const VQ::Dom::PathEntry& entry) const { return entry.GetHash(); }
};
