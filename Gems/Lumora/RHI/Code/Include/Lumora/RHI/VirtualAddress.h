#pragma once
// An address inside a range the hardware interface sub-allocates without
// touching its bytes (a heap of GPU memory, a large buffer, a block of CPU
// memory). It is a plain number; all 64 bits set means "no address".

#include <cstdint>
#include <limits>

namespace VQ::RHI
{
    struct VirtualAddress
    {
        static const VirtualAddress Null;

        constexpr VirtualAddress() = default;
        constexpr VirtualAddress(uint64_t value)
            : m_value(value)
        {
        }

        static constexpr VirtualAddress CreateNull() { return VirtualAddress{}; }
        static constexpr VirtualAddress CreateZero() { return VirtualAddress{ 0 }; }
        static constexpr VirtualAddress CreateFromOffset(uint64_t offset) { return VirtualAddress{ offset }; }
        static VirtualAddress CreateFromPointer(const void* pointer)
        {
            return VirtualAddress{ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)) };
        }

        constexpr bool IsNull() const { return m_value == NullValue; }
        constexpr bool operator==(const VirtualAddress& other) const { return m_value == other.m_value; }
        constexpr bool operator!=(const VirtualAddress& other) const { return m_value != other.m_value; }

        static constexpr uint64_t NullValue = std::numeric_limits<uint64_t>::max();
        uint64_t m_value = NullValue;
    };

    inline constexpr VirtualAddress VirtualAddress::Null{};
} // namespace VQ::RHI
