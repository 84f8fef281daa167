#pragma once
// A 64-bit id that only compares with ids of the same tag, so a bound id can
// never be passed where a manipulator id is expected. The value 0 is invalid.

#include <cstdint>
#include <functional>

namespace VqToolsFramework
{
    template<typename Tag>
    class IdType
    {
    public:
        constexpr IdType() = default;
        constexpr explicit IdType(std::uint64_t value) : m_value(value) {}

        constexpr explicit operator std::uint64_t() const { return m_value; }
        constexpr std::uint64_t Value() const { return m_value; }

        constexpr bool operator==(const IdType& rhs) const { return m_value == rhs.m_value; }
        constexpr bool operator!=(const IdType& rhs) const { return m_value != rhs.m_value; }
        constexpr bool operator<(const IdType& rhs) const { return m_value < rhs.m_value; }

        IdType& operator++()
        {
            ++m_value;
            return *this;
        }
        IdType operator++(int)
        {
            IdType previous = *this;
            ++m_value;
            return previous;
        }

    private:
        std::uint64_t m_value = 0;
    };
} // namespace VqToolsFramework

namespace std
{
    template<typename Tag>
    struct hash<VqToolsFramework::IdType<Tag>>
    {
        size_t operator()(const VqToolsFramework::IdType<Tag>& id) const { return std::hash<std::uint64_t>()(id.Value()); }
    };
} // namespace std
