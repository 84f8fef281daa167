#pragma once
// Decompression of one received payload as every transport accepts it: the
// compressor must succeed, consume all the input and produce no more than the
// buffer holds. Anything else is logged and the payload refused, so a peer
// cannot have a half-read or overlong packet taken for a whole one.

#include <VqNetworking/Framework/ICompressor.h>

#include <VqCore/base.h>

namespace VqNetworking
{
    //! The decompressed size in `outSize` and true; false, with the reason logged, without a compressor or
    //! when the payload fails those checks (`outSize` is then left alone).
    bool DecompressChecked(ICompressor* compressor, const VQ::u8* data, VQ::u32 size, VQ::u8* out, VQ::u32 capacity, VQ::u32& outSize);
} // namespace VqNetworking
