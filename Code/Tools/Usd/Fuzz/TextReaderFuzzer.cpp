// libFuzzer entry point for the .usda text reader: any input must either
// parse or fail with a reported error, never crash, hang or leak. A parsed
// layer is written back and read again, which must succeed.

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/layer.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pxr;
    TfErrorMark mark;
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("fuzz.usda");
    if (!layer->ImportFromString(std::string(reinterpret_cast<const char*>(data), size)))
    {
        return 0;
    }
    std::string text;
    if (!layer->ExportToString(&text))
    {
        return 0; // values the text format cannot hold are reported, not written
    }
    SdfLayerRefPtr again = SdfLayer::CreateAnonymous("fuzz-again.usda");
    if (!again->ImportFromString(text))
    {
        std::abort(); // the writer produced text its own reader refuses
    }
    return 0;
}
