/*
 * Runs a compressor over one payload and hands the size back only after three checks in a fixed
 * order: error code, input consumed, output size.
 */
#include <VqNetworking/Framework/CheckedDecompress.h>

#include <VqNetworking/Utilities/NetworkLog.h>

#include <cstddef>

namespace VqNetworking
{
    bool DecompressChecked(ICompressor* compressor, const VQ::u8* data, VQ::u32 size, VQ::u8* out, VQ::u32 capacity, VQ::u32& outSize)
    {
        if (!compressor)
        {
            VQ_NET_LOG_ERROR("Decompress called without a compressor.");
            return false;
        }
        // The compressor reports into these locals, not into outSize, so a refused payload leaves
        // the caller's variable untouched.
        VQ::u32 consumed = 0;
        VQ::u32 produced = 0;
        const CompressorError error = compressor->Decompress(data, size, out, capacity, consumed, produced);
        if (error != CompressorSuccess)
        {
            VQ_NET_LOG_ERROR("Decompress failed with error %d this will lead to data read errors!", error);
            return false;
        }
        // Success alone is not enough: if a 100-byte payload reports success with 90 bytes
        // consumed, it is refused here.
        if (consumed != size)
        {
            VQ_NET_LOG_ERROR("Decompress must consume entire buffer [%zu != %zu]!", static_cast<size_t>(consumed), static_cast<size_t>(size));
            return false;
        }
        // A full buffer is still valid: with a capacity of 1024, a produced size of 1024 passes
        // and 1025 is refused.
        if (produced > capacity)
        {
            // A compressor that claims more than the buffer holds cannot be believed.
            VQ_NET_LOG_ERROR("Decompress failed with error %d this will lead to data read errors!", -1);
            return false;
        }
        outSize = produced;
        return true;
    }
} // namespace VqNetworking
