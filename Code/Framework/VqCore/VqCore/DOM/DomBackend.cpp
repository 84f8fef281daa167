#include <VqCore/DOM/DomBackend.h>

#include <cstring>

namespace VQ::Dom
{
    Visitor::Result Backend::ReadFromBufferInPlace(char* buffer, std::optional<std::size_t> size, Visitor& visitor)
    {
        return ReadFromBuffer(buffer, size.has_value() ? *size : std::strlen(buffer), Lifetime::Persistent, visitor);
    }
} // namespace VQ::Dom
