#pragma once
// The checks of a streaming image's init request, shared by the device and
// multi-device streaming pools, and the smallest memory budget a back end is
// given. The tail counts are checked with validation on or off; the bind
// flags only while validation is on.

#include <Lumora/RHI/StreamingImageRequests.h>

#include <cstdint>

namespace VQ::RHI
{
    //! False, with the error in the window, for no tail mips, more tail mips than mip levels, or write bind flags.
    bool ValidateStreamingImageInitRequest(const ImageDescriptor& descriptor, std::span<const StreamingImageMipSlice> tailMipSlices, const char* window);

    //! False, with the error in the window, for a slice larger than the mip it is uploaded into or of no texels; the
    //! slices are those of the mips from the first one on. Checked with validation on or off.
    bool ValidateStreamingMipSliceSizes(
        const ImageDescriptor& descriptor, uint32_t firstMip, std::span<const StreamingImageMipSlice> slices, const char* window);

    //! Budgets from 1 byte to 16 MiB - 1 are refused; 0 (no budget) is allowed.
    inline bool IsStreamingBudgetAllowed(uint64_t budgetInBytes)
    {
        return budgetInBytes - 1 >= 0xFFFFFFu;
    }
} // namespace VQ::RHI
