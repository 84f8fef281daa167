#pragma once
// Writing to an open file descriptor of this platform.

#include <VqCore/base.h>

namespace VQ::IO
{
    //! Writes all `size` bytes, going on after short writes and interrupted calls; false with errno set as the
    //! failing write left it (a full disk reads ENOSPC, a file-size limit EFBIG).
    bool WriteAll(int descriptor, const void* bytes, u64 size);
} // namespace VQ::IO
