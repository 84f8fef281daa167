// Component-type payloads as another process may leave them on the clipboard.
// Their entries are raw addresses, so a payload is a pointer list from outside:
// no input may be taken as class records unless this process holds them. This
// process has no serialize context here, so nothing may ever be accepted.

#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>

#include <QByteArray>
#include <QMimeData>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMimeData mime;
    mime.setData(VqToolsFramework::ComponentTypeMimeData::GetMimeType(), QByteArray(reinterpret_cast<const char*>(data), int(size)));
    VqToolsFramework::ClassDataContainer read;
    if (VqToolsFramework::ComponentTypeMimeData::Get(&mime, read) || !read.empty())
    {
        std::abort();
    }
    return 0;
}
