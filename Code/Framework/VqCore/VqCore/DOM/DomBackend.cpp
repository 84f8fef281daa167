/*
 * Guards the running of write callbacks and supplies the default in-place read, which falls back
 * on the ordinary buffer read.
 */
#include <VqCore/DOM/DomBackend.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ::Dom
{
    Visitor::Result InvokeWriteCallback(const WriteCallback& callback, Visitor& visitor)
    {
        if (!callback)
        {
            VQ_Assert(false, "Bad function call!");
            return Visitor::VisitorFailure(VisitorErrorCode::InternalError, "No write callback given");
        }
        return callback(visitor);
    }

    Visitor::Result Backend::ReadFromBufferInPlace(char* buffer, std::optional<std::size_t> size, Visitor& visitor)
    {
        // Persistent lets strings read refer to the buffer, so it must outlive them.
        return ReadFromBuffer(buffer, size.has_value() ? *size : std::strlen(buffer), Lifetime::Persistent, visitor);
    }
} // namespace VQ::Dom
