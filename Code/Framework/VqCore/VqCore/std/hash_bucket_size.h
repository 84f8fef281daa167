#pragma once
// Bucket counts of the hash containers: a fixed ladder of 30 primes, each
// roughly double the one before.

#include <cstddef>

namespace VQStd
{
    //! The first bucket count of the ladder that is not less than the request;
    //! the largest one for anything beyond it.
    std::size_t hash_next_bucket_size(std::size_t bucketCount);
} // namespace VQStd
