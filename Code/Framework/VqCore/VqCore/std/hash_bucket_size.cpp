/*
 * Picks a bucket count by binary search in a fixed table.
 */
#include <VqCore/std/hash_bucket_size.h>

#include <algorithm>
#include <iterator>

namespace VQStd
{
    namespace
    {
        // Must stay in ascending order, because lower_bound relies on it.
        constexpr std::size_t BucketSizes[] = { 7ul, 23ul, 53ul, 97ul, 193ul, 389ul, 769ul, 1543ul, 3079ul, 6151ul,
            12289ul, 24593ul, 49157ul, 98317ul, 196613ul, 393241ul, 786433ul, 1572869ul, 3145739ul, 6291469ul, 12582917ul,
            25165843ul, 50331653ul, 100663319ul, 201326611ul, 402653189ul, 805306457ul, 1610612741ul, 3221225473ul, 4294967291ul };
    } // namespace

    std::size_t hash_next_bucket_size(std::size_t bucketCount)
    {
        // Finds the first entry not below the request: 0 gives 7, 53 gives 53 and 54 gives 97.
        const std::size_t* found = std::lower_bound(std::begin(BucketSizes), std::end(BucketSizes), bucketCount);
        return found == std::end(BucketSizes) ? BucketSizes[std::size(BucketSizes) - 1] : *found;
    }
} // namespace VQStd
