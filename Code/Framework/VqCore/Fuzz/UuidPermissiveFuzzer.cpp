// libFuzzer entry point for the permissive id reader that takes ids typed or
// pasted by users (scripts name component types by id text): any text must
// give an id or the null id, never crash or read past its end. An id that is
// read must be what its own written forms read back to, strictly and
// permissively, with braces and dashes or without.

#include "QuietTrace.h"

#include <VqCore/Math/Uuid.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static VqFuzz::QuietTrace trace;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's length, so a read past the end is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const VQ::Uuid id = VQ::Uuid::CreateStringPermissive(text);
    if (id.IsNull())
    {
        return 0;
    }
    for (const bool braces : { true, false })
    {
        for (const bool dashes : { true, false })
        {
            const std::string written = id.ToString<std::string>(braces, dashes);
            if (VQ::Uuid::CreateStringPermissive(written) != id || VQ::Uuid::CreateString(written) != id)
            {
                std::abort(); // the written forms of an id read back to it
            }
        }
    }
    return 0;
}
