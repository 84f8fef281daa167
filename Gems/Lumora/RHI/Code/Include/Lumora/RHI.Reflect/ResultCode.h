#pragma once
// The result of hardware-interface operations. Results of back-end hooks
// pass through unchanged.

#include <cstdint>

namespace VQ::RHI
{
    enum class ResultCode : uint32_t
    {
        Success = 0,
        Fail = 1,
        OutOfMemory = 2,
        Unimplemented = 3, //!< the default body of an optional back-end hook
        InvalidOperation = 4, //!< an operation on an object in the wrong state
        InvalidArgument = 5,
    };
} // namespace VQ::RHI
