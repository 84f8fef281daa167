#pragma once
// The oracle of the allocator tests: every held block of a range, by its
// aligned offset, with the padding in front of it that the block keeps. It
// knows nothing of free lists: the free bytes are whatever no block holds,
// and the place of the next block is found by scanning those free runs from
// the low end, first fit or best fit (least left over, the lowest on a tie).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VqTest::Rhi
{
    class ByteRangeModel
    {
    public:
        struct Block
        {
            uint64_t m_start = 0; //!< first byte, padding included
            uint64_t m_end = 0; //!< one past the last byte
        };

        ByteRangeModel(uint64_t baseAddress, uint64_t capacity)
            : m_baseAddress(baseAddress)
            , m_capacity(capacity)
        {
        }

        //! The maximal runs of bytes no block holds, as (offset, size), lowest first.
        std::vector<std::pair<uint64_t, uint64_t>> FreeRuns() const
        {
            std::vector<std::pair<uint64_t, uint64_t>> runs;
            uint64_t at = 0;
            for (const auto& [offset, block] : m_blocks)
            {
                if (block.m_start > at)
                {
                    runs.emplace_back(at, block.m_start - at);
                }
                at = block.m_end;
            }
            if (at < m_capacity)
            {
                runs.emplace_back(at, m_capacity - at);
            }
            return runs;
        }

        //! Where a block of the size goes with its absolute address aligned (0: no alignment): the aligned offset
        //! and the block with its padding, or nothing when no free run holds it.
        std::optional<std::pair<uint64_t, Block>> Place(uint64_t size, uint64_t alignment, bool bestFit) const
        {
            std::optional<std::pair<uint64_t, Block>> chosen;
            uint64_t chosenLeftOver = 0;
            for (const auto& [offset, length] : FreeRuns())
            {
                const uint64_t remainder = alignment ? (m_baseAddress + offset) % alignment : 0;
                const uint64_t padding = remainder ? alignment - remainder : 0;
                if (length < size + padding)
                {
                    continue;
                }
                const uint64_t leftOver = length - size - padding;
                if (!chosen || (bestFit && leftOver < chosenLeftOver))
                {
                    chosen = std::make_pair(offset + padding, Block{ offset, offset + padding + size });
                    chosenLeftOver = leftOver;
                    if (!bestFit)
                    {
                        break;
                    }
                }
            }
            return chosen;
        }

        void Hold(uint64_t alignedOffset, const Block& block) { m_blocks[alignedOffset] = block; }
        void Release(uint64_t alignedOffset) { m_blocks.erase(alignedOffset); }

        std::size_t HeldCount() const { return m_blocks.size(); }
        uint64_t HeldBytes() const
        {
            uint64_t bytes = 0;
            for (const auto& [offset, block] : m_blocks)
            {
                bytes += block.m_end - block.m_start;
            }
            return bytes;
        }

        static std::string RunsText(const std::vector<std::pair<uint64_t, uint64_t>>& runs)
        {
            std::string text;
            for (const auto& [offset, size] : runs)
            {
                text += "{" + std::to_string(offset) + "," + std::to_string(size) + "}";
            }
            return text.empty() ? "none" : text;
        }

    private:
        uint64_t m_baseAddress;
        uint64_t m_capacity;
        std::map<uint64_t, Block> m_blocks;
    };
} // namespace VqTest::Rhi
