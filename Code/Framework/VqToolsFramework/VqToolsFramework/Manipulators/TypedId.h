#pragma once
// A 64-bit id that only compares with ids of the same tag, so a bound id can
// never be passed where a manipulator id is expected. The value 0 is invalid.

#include <cstdint>
#include <functional>

namespace VqToolsFramework
{
    template<typename Tag>
    class TypedId
    {
    public:
        constexpr TypedId() = default;
        constexpr explicit TypedId(std::uint64_t value) : m_value(value) {}

        constexpr explicit operator std::uint64_t() const { return m_value; }
        constexpr std::uint64_t Value() const { return m_value; }

        constexpr bool operator==(const TypedId& rhs) const { return m_value == rhs.m_value; }
        constexpr bool operator!=(const TypedId& rhs) const { return m_value != rhs.m_value; }
        constexpr bool operator<(const TypedId& rhs) const { return m_value < rhs.m_value; }

        TypedId& operator++()
        {
            ++m_value;
            return *this;
        }
        TypedId operator++(int)
        {
            TypedId previous = *this;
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
    struct hash<VqToolsFramework::TypedId<Tag>>
    {
        size_t operator()(const VqToolsFramework::TypedId<Tag>& id) const { return std::hash<std::uint64_t>()(id.Value()); }
    };
} // namespace std
