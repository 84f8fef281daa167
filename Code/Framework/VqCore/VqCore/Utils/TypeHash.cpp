/*
 * Turns a byte range into a 32-bit or 64-bit hash by picking a routine for its length, then mixing
 * words loaded from both ends of the range. The short-input routines let those loads overlap, so
 * each byte is covered without a separate tail loop. The long-input loops first mix the end of the
 * buffer into their state, then walk whole blocks from the front. The public functions replace a
 * null buffer with empty input before hashing, and the seeded forms mix their seeds into the
 * finished unseeded hash. Nothing is kept between calls.
 */
#include <VqCore/Utils/TypeHash.h>

#include <VqCore/Debug/Report.h>

#include <cstring>
#include <utility>

namespace VQ
{
    namespace
    {
        // These values are part of every stored result that uses them. k0 enters only 64-bit
        // hashes of one to three bytes. k2 is also the whole 64-bit hash of empty input and the
        // default first seed.
        constexpr u64 k0 = 0xc3a5c85c97cb3127ULL;
        constexpr u64 k1 = 0xb492b66fbe98f273ULL;
        constexpr u64 k2 = 0x9ae16a3b2f90404fULL;
        constexpr u32 c1 = 0xcc9e2d51;
        constexpr u32 c2 = 0x1b873593;

        // The loads are little-endian on every platform this runs on.
        u32 Fetch32(const u8* p)
        {
            u32 value;
            // Copying through memcpy lets p have any alignment, which the overlapping loads rely
            // on. Four bytes must be readable from p.
            std::memcpy(&value, p, sizeof(value));
            return value;
        }

        u64 Fetch64(const u8* p)
        {
            u64 value;
            std::memcpy(&value, p, sizeof(value));
            return value;
        }

        u32 Rotate32(u32 value, int shift)
        {
            // Rotates right. A shift of 0 is answered separately, because the other half would
            // then shift by the full 32 bits, which is undefined.
            return shift == 0 ? value : ((value >> shift) | (value << (32 - shift)));
        }

        u64 Rotate64(u64 value, int shift)
        {
            return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
        }

        // Final scramble of the short 32-bit hashes. Each step can be undone (xor with a right
        // shift, multiply by an odd number), so two different states never merge here.
        u32 Fmix(u32 h)
        {
            h ^= h >> 16;
            h *= 0x85ebca6b;
            h ^= h >> 13;
            h *= 0xc2b2ae35;
            h ^= h >> 16;
            return h;
        }

        // Mixes one word a into the running hash h. The result depends on the order of the calls,
        // so the nested calls below cannot be rearranged.
        u32 Mur(u32 a, u32 h)
        {
            a *= c1;
            a = Rotate32(a, 17);
            a *= c2;
            h ^= a;
            h = Rotate32(h, 19);
            return h * 5 + 0xe6546b64;
        }

        u32 Hash32Len0to4(const u8* s, u64 len)
        {
            u32 b = 0;
            u32 c = 9;
            for (u64 i = 0; i < len; ++i)
            {
                // The byte is sign-extended, so 0x80 enters as 0xFFFFFF80; reading it unsigned
                // would change the hash of non-ASCII input. For the single byte 1, b becomes 1 and
                // c becomes 9 ^ 1 = 8.
                const signed char v = static_cast<signed char>(s[i]);
                b = b * c1 + static_cast<u32>(v);
                c ^= b;
            }
            return Fmix(Mur(b, Mur(static_cast<u32>(len), c)));
        }

        u32 Hash32Len5to12(const u8* s, u64 len)
        {
            u32 a = static_cast<u32>(len);
            u32 b = a * 5;
            u32 c = 9;
            const u32 d = b;
            a += Fetch32(s);
            b += Fetch32(s + len - 4);
            // The offset is 0 for lengths 5 to 7 and 4 for lengths 8 to 12. At length 12 the three
            // loads take bytes 0-3, 8-11 and 4-7, leaving no gap.
            c += Fetch32(s + ((len >> 1) & 4));
            return Fmix(Mur(c, Mur(b, Mur(a, d))));
        }

        u32 Hash32Len13to24(const u8* s, u64 len)
        {
            // Six loads cover the range: at length 24 they start at 8, 4, 16, 12, 0 and 20 and
            // just meet, while at length 13 they start at 2, 4, 5, 6, 0 and 9 and overlap.
            const u32 a = Fetch32(s - 4 + (len >> 1));
            const u32 b = Fetch32(s + 4);
            const u32 c = Fetch32(s + len - 8);
            const u32 d = Fetch32(s + (len >> 1));
            const u32 e = Fetch32(s);
            const u32 f = Fetch32(s + len - 4);
            const u32 h = static_cast<u32>(len);
            return Fmix(Mur(f, Mur(e, Mur(d, Mur(c, Mur(b, Mur(a, h)))))));
        }

        u32 CityHash32(const u8* s, u64 len)
        {
            if (len <= 24)
            {
                return len <= 12 ? (len <= 4 ? Hash32Len0to4(s, len) : Hash32Len5to12(s, len)) : Hash32Len13to24(s, len);
            }
            u32 h = static_cast<u32>(len);
            u32 g = c1 * h;
            u32 f = g;
            {
                // The last 20 bytes go into the three lanes before the loop, since the loop stops
                // short of the end. More than 24 bytes are present here, so len - 20 stays inside
                // the buffer.
                const u32 a0 = Rotate32(Fetch32(s + len - 4) * c1, 17) * c2;
                const u32 a1 = Rotate32(Fetch32(s + len - 8) * c1, 17) * c2;
                const u32 a2 = Rotate32(Fetch32(s + len - 16) * c1, 17) * c2;
                const u32 a3 = Rotate32(Fetch32(s + len - 12) * c1, 17) * c2;
                const u32 a4 = Rotate32(Fetch32(s + len - 20) * c1, 17) * c2;
                h ^= a0;
                h = Rotate32(h, 19);
                h = h * 5 + 0xe6546b64;
                h ^= a2;
                h = Rotate32(h, 19);
                h = h * 5 + 0xe6546b64;
                g ^= a1;
                g = Rotate32(g, 19);
                g = g * 5 + 0xe6546b64;
                g ^= a3;
                g = Rotate32(g, 19);
                g = g * 5 + 0xe6546b64;
                f += a4;
                f = Rotate32(f, 19);
                f = f * 5 + 0xe6546b64;
            }
            // Leaves 1 to 20 bytes to the tail mixed above: 40 bytes give one round, 41 give two.
            // The count is at least 1, as the do-while needs.
            u64 iters = (len - 1) / 20;
            do
            {
                const u32 a0 = Rotate32(Fetch32(s) * c1, 17) * c2;
                const u32 a1 = Fetch32(s + 4);
                const u32 a2 = Rotate32(Fetch32(s + 8) * c1, 17) * c2;
                const u32 a3 = Rotate32(Fetch32(s + 12) * c1, 17) * c2;
                const u32 a4 = Fetch32(s + 16);
                h ^= a0;
                h = Rotate32(h, 18);
                h = h * 5 + 0xe6546b64;
                f += a1;
                f = Rotate32(f, 19);
                f = f * c1;
                g += a2;
                g = Rotate32(g, 18);
                g = g * 5 + 0xe6546b64;
                h ^= a3 + a1;
                h = Rotate32(h, 19);
                h = h * 5 + 0xe6546b64;
                g ^= a4;
                // Multiplication carries only towards the high bits; swapping the bytes brings
                // those well-mixed bits down to where the next multiplication can spread them.
                g = __builtin_bswap32(g) * 5;
                h += a4 * 5;
                h = __builtin_bswap32(h);
                f += a0;
                // The three lanes rotate: f <- g's old role and so on.
                std::swap(f, h);
                std::swap(f, g);
                s += 20;
            } while (--iters != 0);
            // The lanes g and f are scrambled on their own, then folded into h, g first.
            g = Rotate32(g, 11) * c1;
            g = Rotate32(g, 17) * c1;
            f = Rotate32(f, 11) * c1;
            f = Rotate32(f, 17) * c1;
            h = Rotate32(h + g, 19);
            h = h * 5 + 0xe6546b64;
            h = Rotate32(h, 17) * c1;
            h = Rotate32(h + f, 19);
            h = h * 5 + 0xe6546b64;
            h = Rotate32(h, 17) * c1;
            return h;
        }

        // Folds the top 17 bits into the low ones, which a multiplication alone leaves poorly
        // mixed.
        u64 ShiftMix(u64 value)
        {
            return value ^ (value >> 47);
        }

        // Reduces two words to one. v is used again in the second round, so swapping u and v
        // generally changes the result.
        u64 HashLen16(u64 u, u64 v, u64 mul)
        {
            u64 a = (u ^ v) * mul;
            a ^= (a >> 47);
            u64 b = (v ^ a) * mul;
            b ^= (b >> 47);
            b *= mul;
            return b;
        }

        u64 HashLen16(u64 u, u64 v)
        {
            return HashLen16(u, v, 0x9ddfea08eb382d69ULL);
        }

        u64 HashLen0to16(const u8* s, u64 len)
        {
            if (len >= 8)
            {
                // k2 is odd and len * 2 is even, so the multiplier stays odd and multiplying by it
                // loses no bits, while differing by length.
                const u64 mul = k2 + len * 2;
                const u64 a = Fetch64(s) + k2;
                const u64 b = Fetch64(s + len - 8);
                const u64 c = Rotate64(b, 37) * mul + a;
                const u64 d = (Rotate64(a, 25) + b) * mul;
                return HashLen16(c, d, mul);
            }
            if (len >= 4)
            {
                const u64 mul = k2 + len * 2;
                // Held in 64 bits so that the shift by 3 below keeps the top bits of the word.
                const u64 a = Fetch32(s);
                return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
            }
            if (len > 0)
            {
                // First, middle and last byte cover all three lengths: the indexes are 0, 0, 0 for
                // one byte, 0, 1, 1 for two and 0, 1, 2 for three.
                const u8 a = s[0];
                const u8 b = s[len >> 1];
                const u8 c = s[len - 1];
                const u32 y = static_cast<u32>(a) + (static_cast<u32>(b) << 8);
                const u32 z = static_cast<u32>(len) + (static_cast<u32>(c) << 2);
                return ShiftMix(y * k2 ^ z * k0) * k2;
            }
            return k2;
        }

        u64 HashLen17to32(const u8* s, u64 len)
        {
            const u64 mul = k2 + len * 2;
            // Two words from each end: at length 17 they span bytes 0-15 and 1-16, at length 32
            // they meet without overlap.
            const u64 a = Fetch64(s) * k1;
            const u64 b = Fetch64(s + 8);
            const u64 c = Fetch64(s + len - 8) * mul;
            const u64 d = Fetch64(s + len - 16) * k2;
            return HashLen16(Rotate64(a + b, 43) + Rotate64(c, 30) + d, a + Rotate64(b + k2, 18) + c, mul);
        }

        // Mixes 32 bytes into two seeds with additions and rotations only; the long loop supplies
        // the multiplications around it.
        std::pair<u64, u64> WeakHashLen32WithSeeds(u64 w, u64 x, u64 y, u64 z, u64 a, u64 b)
        {
            a += w;
            b = Rotate64(b + a + z, 21);
            const u64 c = a;
            a += x;
            a += y;
            b += Rotate64(a, 44);
            return { a + z, b + c };
        }

        std::pair<u64, u64> WeakHashLen32WithSeeds(const u8* s, u64 a, u64 b)
        {
            return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
        }

        // Loads 32 bytes from each end, which overlap below length 64. At 32 bytes or fewer the
        // shorter routines take over.
        u64 HashLen33to64(const u8* s, u64 len)
        {
            const u64 mul = k2 + len * 2;
            u64 a = Fetch64(s) * k2;
            u64 b = Fetch64(s + 8);
            const u64 c = Fetch64(s + len - 24);
            const u64 d = Fetch64(s + len - 32);
            const u64 e = Fetch64(s + 16) * k2;
            const u64 f = Fetch64(s + 24) * 9;
            const u64 g = Fetch64(s + len - 8);
            const u64 h = Fetch64(s + len - 16) * mul;
            const u64 u = Rotate64(a + g, 43) + (Rotate64(b, 30) + c) * 9;
            const u64 v = ((a + g) ^ d) + f + 1;
            const u64 w = __builtin_bswap64((u + v) * mul) + h;
            const u64 x = Rotate64(e + f, 42) + c;
            const u64 y = (__builtin_bswap64((v + w) * mul) + g) * mul;
            const u64 z = e + f + c;
            a = __builtin_bswap64((x + z) * mul + y) + b;
            b = ShiftMix((z + a) * mul + d + h) * mul;
            return b + x;
        }

        u64 CityHash64(const u8* s, u64 len)
        {
            if (len <= 32)
            {
                return len <= 16 ? HashLen0to16(s, len) : HashLen17to32(s, len);
            }
            if (len <= 64)
            {
                return HashLen33to64(s, len);
            }
            // The state of 56 bytes (x, y, z and the pairs v and w) starts from the last 64 bytes,
            // using the full length, so this must come before len is rounded down.
            u64 x = Fetch64(s + len - 40);
            u64 y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
            u64 z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
            std::pair<u64, u64> v = WeakHashLen32WithSeeds(s + len - 64, len, z);
            std::pair<u64, u64> w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
            x = x * k1 + Fetch64(s);

            // Rounds down to whole blocks, leaving 1 to 64 bytes to the tail already mixed: 128
            // becomes 64 and 129 becomes 128. More than 64 bytes are present, so len is not 0 on
            // entering the loop.
            len = (len - 1) & ~static_cast<u64>(63);
            do
            {
                x = Rotate64(x + y + v.first + Fetch64(s + 8), 37) * k1;
                y = Rotate64(y + v.second + Fetch64(s + 48), 42) * k1;
                x ^= w.second;
                y += v.first + Fetch64(s + 40);
                z = Rotate64(z + w.first, 33) * k1;
                // The order matters: v is rebuilt from the old w, and w from its own old second
                // half and the new z and y.
                v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
                w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
                std::swap(z, x);
                s += 64;
                len -= 64;
            } while (len != 0);
            return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
        }

        // Hashing a null buffer of length 0 is the hash of the empty input; any
        // readable address serves, since no byte is loaded.
        const u8* NonNull(const u8* buffer)
        {
            static const u8 s_empty = 0;
            return buffer ? buffer : &s_empty;
        }
    } // namespace

    // A null buffer drops whatever length was passed, so null with length 16 gives the same value
    // as empty input.
    HashValue32 TypeHash32(const u8* buffer, u64 length)
    {
        VQ_Assert(buffer, "TypeHash32() - buffer cannot be null");
        if (!buffer)
        {
            length = 0;
        }
        return CityHash32(NonNull(buffer), length);
    }

    HashValue64 TypeHash64(const u8* buffer, u64 length)
    {
        VQ_Assert(buffer, "TypeHash64() - buffer cannot be null");
        if (!buffer)
        {
            length = 0;
        }
        return CityHash64(NonNull(buffer), length);
    }

    // Empty input hashes to k2, which the first seed then cancels, so empty input with seed 0
    // gives exactly 0. Zero is therefore a possible result and cannot mark a missing hash.
    HashValue64 TypeHash64(const u8* buffer, u64 length, HashValue64 seed)
    {
        return TypeHash64(buffer, length, k2, seed);
    }

    HashValue64 TypeHash64(const u8* buffer, u64 length, HashValue64 seed0, HashValue64 seed1)
    {
        // The subtraction wraps, which is well defined for unsigned values. The seeds play
        // different parts, so exchanging them generally gives another hash.
        return HashLen16(TypeHash64(buffer, length) - seed0, seed1);
    }
} // namespace VQ
