/*
 * Converts fields to bytes and back with no names, types or markers between them, so a reader must
 * make the same calls in the same order and with the same bounds as the writer did. The integer
 * overloads go through WriteBounded or ReadBounded, which turn the bounds into a width and a
 * largest offset. These, and the bool, float and double overloads, end in WriteBytes or ReadBytes,
 * which move big-endian words at m_size and advance it. The validity flag is carried from call to
 * call, so once one field fails, later calls move no bytes.
 */
#include <VqNetworking/Serialization/NetworkSerializers.h>

#include <bit>
#include <cstring>
#include <type_traits>

namespace VqNetworking
{
    namespace
    {
        //! max − min as a 64-bit difference of the bounds, each widened by its own signedness.
        template<class T>
        VQ::u64 RangeOf(T minimum, T maximum)
        {
            using Wide = std::conditional_t<std::is_signed_v<T>, VQ::s64, VQ::u64>;
            // The subtraction is done unsigned, so even the full s64 range cannot overflow: its
            // lowest to its highest value gives 2^64 - 1. For s8 bounds -128 and 127 the widened
            // values wrap to the expected 255.
            return static_cast<VQ::u64>(static_cast<Wide>(maximum)) - static_cast<VQ::u64>(static_cast<Wide>(minimum));
        }

        // Depends on the bounds alone, so both ends reach the same width without sending it. A
        // range of 255 takes one byte, 256 takes two and 65536 takes four. A range of 0 still
        // takes one byte.
        VQ::u32 WidthOf(VQ::u64 range)
        {
            if (range <= 0xFF)
            {
                return 1;
            }
            if (range <= 0xFFFF)
            {
                return 2;
            }
            return range <= 0xFFFFFFFFull ? 4 : 8;
        }

        // Width 8 has its own case because shifting a 64-bit value by 64 is undefined. Width 2
        // gives 0xFFFF.
        VQ::u64 LowMask(VQ::u32 width) { return width >= 8 ? ~0ull : (1ull << (width * 8)) - 1; }

        //! Unsigned integer of exactly Width bytes, so each common width is one byte swap and one copy.
        template<VQ::u32 Width>
        using WordOf = std::conditional_t<Width == 1, VQ::u8,
            std::conditional_t<Width == 2, VQ::u16, std::conditional_t<Width == 4, VQ::u32, VQ::u64>>>;

        // The swap is its own inverse, so storing and loading share this function.
        template<class Word>
        Word ToBigEndian(Word word)
        {
            if constexpr (std::endian::native == std::endian::big || sizeof(Word) == 1)
            {
                return word;
            }
            else if constexpr (sizeof(Word) == 2)
            {
                return __builtin_bswap16(word);
            }
            else if constexpr (sizeof(Word) == 4)
            {
                return __builtin_bswap32(word);
            }
            else
            {
                return __builtin_bswap64(word);
            }
        }

        //! The low Width bytes of number, most significant first.
        template<VQ::u32 Width>
        void StoreBigEndian(VQ::u8* out, VQ::u64 number)
        {
            // The cast drops everything above Width bytes. WriteBounded relies on this, since its
            // offset may arrive with sign bits filling the upper part.
            const auto word = ToBigEndian(static_cast<WordOf<Width>>(number));
            // Fields are packed without padding, so out may be unaligned for the word; memcpy has
            // no alignment requirement.
            std::memcpy(out, &word, Width);
        }

        template<VQ::u32 Width>
        VQ::u64 LoadBigEndian(const VQ::u8* in)
        {
            WordOf<Width> word = 0;
            std::memcpy(&word, in, Width);
            return ToBigEndian(word);
        }

        // Copies the bits because reading a float through an integer pointer would break the
        // aliasing rules. It copies four bytes out of value, so T must be at least that large.
        template<class T>
        VQ::u32 BitsOf(T value)
        {
            VQ::u32 bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            return bits;
        }
    } // namespace

    // ---- writing

    NetworkInputSerializer::NetworkInputSerializer(VQ::u8* buffer, VQ::u32 capacity)
        : m_capacity(capacity)
        , m_buffer(buffer)
    {
    }

    bool NetworkInputSerializer::WriteBytes(VQ::u64 number, VQ::u32 width)
    {
        // m_size never exceeds m_capacity, so this subtraction cannot wrap, whereas m_size + width
        // could. A refused write leaves m_size and the buffer as they were.
        if (!m_valid || m_capacity - m_size < width)
        {
            m_valid = false;
            return false;
        }
        VQ::u8* const out = m_buffer + m_size;
        switch (width)
        {
        case 1: StoreBigEndian<1>(out, number); break;
        case 2: StoreBigEndian<2>(out, number); break;
        case 4: StoreBigEndian<4>(out, number); break;
        case 8: StoreBigEndian<8>(out, number); break;
        default:
            for (VQ::u32 i = 0; i < width; ++i)
            {
                out[i] = static_cast<VQ::u8>(number >> ((width - 1 - i) * 8));
            }
            break;
        }
        m_size += width;
        return true;
    }

    template<class T>
    bool NetworkInputSerializer::WriteBounded(T value, T minimum, T maximum)
    {
        using Unsigned = std::make_unsigned_t<T>;
        using Wide = std::conditional_t<std::is_signed_v<T>, VQ::s64, VQ::u64>;
        // The bounds are checked before anything is written, so a value outside them adds no bytes
        // but still ends the serializer's use.
        m_valid = m_valid && minimum <= value && value <= maximum;
        if (!m_valid)
        {
            return false;
        }
        // Subtracting as unsigned avoids signed overflow. With s16 bounds -100 and 1000, the value
        // 50 gives offset 150 and range 1100, so the bytes are 00 96. With s8 bounds -128 and 127,
        // the value 127 gives 255, which turns into -1 as s8 and widens to all ones; the one-byte
        // store keeps just FF, which is 255 again.
        const auto offset = static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(value) - static_cast<Unsigned>(minimum)));
        return WriteBytes(static_cast<VQ::u64>(static_cast<Wide>(offset)), WidthOf(RangeOf(minimum, maximum)));
    }

    bool NetworkInputSerializer::Serialize(bool& value, const char*) { return WriteBytes(value ? 1 : 0, 1); }
    bool NetworkInputSerializer::Serialize(VQ::s8& value, const char*, VQ::s8 minimum, VQ::s8 maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(VQ::s16& value, const char*, VQ::s16 minimum, VQ::s16 maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(VQ::s32& value, const char*, VQ::s32 minimum, VQ::s32 maximum) { return WriteBounded(value, minimum, maximum); }
    // The wire width follows the bounds and not the size of T, so platforms whose long differs in
    // size still agree when the bounds are equal.
    bool NetworkInputSerializer::Serialize(long& value, const char*, long minimum, long maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(long long& value, const char*, long long minimum, long long maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(VQ::u8& value, const char*, VQ::u8 minimum, VQ::u8 maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(VQ::u16& value, const char*, VQ::u16 minimum, VQ::u16 maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(VQ::u32& value, const char*, VQ::u32 minimum, VQ::u32 maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(unsigned long& value, const char*, unsigned long minimum, unsigned long maximum) { return WriteBounded(value, minimum, maximum); }
    bool NetworkInputSerializer::Serialize(unsigned long long& value, const char*, unsigned long long minimum, unsigned long long maximum)
    {
        return WriteBounded(value, minimum, maximum);
    }

    // The bits travel as a big-endian u32, so 1.0f is sent as 3F 80 00 00.
    bool NetworkInputSerializer::Serialize(float& value, const char*, float, float) { return WriteBytes(BitsOf(value), 4); }

    bool NetworkInputSerializer::Serialize(double& value, const char*)
    {
        VQ::u64 bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return WriteBytes(bits, 8);
    }

    bool NetworkInputSerializer::SerializeByteString(VQ::u8* buffer, VQ::u32 bufferCapacity, bool, VQ::u32& size, const char*)
    {
        // bufferCapacity sets the width of the length prefix, so both ends must pass the same one.
        // With capacity 1000, a size of 3 is sent as 00 03; with capacity 200 it would be 03
        // alone.
        if (!WriteBounded<VQ::u32>(size, 0, bufferCapacity))
        {
            return false;
        }
        // The prefix is already written and counted here, so when the body does not fit, GetSize
        // includes a length with no bytes behind it.
        if (m_capacity - m_size < size)
        {
            m_valid = false;
            return false;
        }
        // memcpy must not be given a null pointer even for zero bytes, so an empty string may come
        // with a null buffer.
        if (size > 0)
        {
            std::memcpy(m_buffer + m_size, buffer, size);
        }
        m_size += size;
        return true;
    }

    // ---- reading

    NetworkOutputSerializer::NetworkOutputSerializer(const VQ::u8* buffer, VQ::u32 size)
        : m_capacity(size)
        , m_buffer(buffer)
    {
    }

    bool NetworkOutputSerializer::ReadBytes(VQ::u64& number, VQ::u32 width)
    {
        // Cleared before the check, so a failed read hands its caller zero. This function does not
        // change m_valid; each caller stores the outcome.
        number = 0;
        if (!m_valid || m_capacity - m_size < width)
        {
            return false;
        }
        const VQ::u8* const in = m_buffer + m_size;
        switch (width)
        {
        case 1: number = LoadBigEndian<1>(in); break;
        case 2: number = LoadBigEndian<2>(in); break;
        case 4: number = LoadBigEndian<4>(in); break;
        case 8: number = LoadBigEndian<8>(in); break;
        default:
            for (VQ::u32 i = 0; i < width; ++i)
            {
                number = (number << 8) | in[i];
            }
            break;
        }
        m_size += width;
        return true;
    }

    template<class T>
    bool NetworkOutputSerializer::ReadBounded(T& value, T minimum, T maximum)
    {
        using Unsigned = std::make_unsigned_t<T>;
        const VQ::u64 range = RangeOf(minimum, maximum);
        const VQ::u32 width = WidthOf(range);
        VQ::u64 offset = 0;
        const bool read = ReadBytes(offset, width);
        // Plain assignment cannot revive a failed serializer, because ReadBytes returns false once
        // m_valid is false. The offset check matters because a width holds more than its range:
        // bounds 0 and 10 use one byte, and a received 200 is refused.
        m_valid = read && offset <= (range & LowMask(width));
        // Reverses the writer's subtraction with the same wrap-around: offset 150 with minimum
        // -100 gives 50. The assignment happens on failure too, leaving the minimum after a short
        // read or an out-of-bounds number after a refused offset, so value counts only when the
        // result is true.
        value = static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(minimum) + static_cast<Unsigned>(offset)));
        return m_valid;
    }

    bool NetworkOutputSerializer::Serialize(bool& value, const char*)
    {
        VQ::u64 byte = 0;
        m_valid = ReadBytes(byte, 1);
        // The writer sends 0 or 1, but any nonzero byte reads as true. A failed read sets value to
        // false.
        value = byte != 0;
        return m_valid;
    }

    bool NetworkOutputSerializer::Serialize(VQ::s8& value, const char*, VQ::s8 minimum, VQ::s8 maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(VQ::s16& value, const char*, VQ::s16 minimum, VQ::s16 maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(VQ::s32& value, const char*, VQ::s32 minimum, VQ::s32 maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(long& value, const char*, long minimum, long maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(long long& value, const char*, long long minimum, long long maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(VQ::u8& value, const char*, VQ::u8 minimum, VQ::u8 maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(VQ::u16& value, const char*, VQ::u16 minimum, VQ::u16 maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(VQ::u32& value, const char*, VQ::u32 minimum, VQ::u32 maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(unsigned long& value, const char*, unsigned long minimum, unsigned long maximum) { return ReadBounded(value, minimum, maximum); }
    bool NetworkOutputSerializer::Serialize(unsigned long long& value, const char*, unsigned long long minimum, unsigned long long maximum)
    {
        return ReadBounded(value, minimum, maximum);
    }

    bool NetworkOutputSerializer::Serialize(float& value, const char*, float, float)
    {
        VQ::u64 bits = 0;
        m_valid = ReadBytes(bits, 4);
        // Unlike the integer and bool reads, a failed read leaves the caller's float untouched;
        // the double overload does the same.
        if (m_valid)
        {
            const auto bits32 = static_cast<VQ::u32>(bits);
            std::memcpy(&value, &bits32, sizeof(value));
        }
        return m_valid;
    }

    bool NetworkOutputSerializer::Serialize(double& value, const char*)
    {
        VQ::u64 bits = 0;
        m_valid = ReadBytes(bits, 8);
        if (m_valid)
        {
            std::memcpy(&value, &bits, sizeof(value));
        }
        return m_valid;
    }

    bool NetworkOutputSerializer::SerializeByteString(VQ::u8* buffer, VQ::u32 bufferCapacity, bool, VQ::u32& size, const char*)
    {
        // On failure size may hold a number above bufferCapacity, so returning here keeps it from
        // being used as a copy length.
        if (!ReadBounded<VQ::u32>(size, 0, bufferCapacity))
        {
            return false;
        }
        // size ≤ bufferCapacity here, so the copy stays inside the caller's buffer.
        if (m_capacity - m_size < size)
        {
            // The length was within bounds but more than the bytes left. size keeps the announced
            // length although nothing was copied, so callers must look at the result before using
            // it.
            m_valid = false;
            return false;
        }
        if (size > 0)
        {
            std::memcpy(buffer, m_buffer + m_size, size);
        }
        m_size += size;
        return true;
    }
} // namespace VqNetworking
