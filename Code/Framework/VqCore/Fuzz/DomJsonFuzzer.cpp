// libFuzzer entry point for the document JSON backend: any text must read into
// a value or fail with a report, never crash or allocate without bound. A value
// that reads is written back, and the text written must read into the same document.
// The in-place reader, which rewrites its buffer, is given the same text.

#include "QuietTrace.h"

#include <VqCore/DOM/Backends/JSON/JsonBackend.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/DOM/DomValueWriter.h>
#include <VqCore/Name/NameDictionary.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static VqFuzz::QuietTrace trace;
    VQ::NameDictionary::Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VQ::Dom;
    JsonBackend<> backend;
    const VQStd::string_view text(reinterpret_cast<const char*>(data), size);

    {
        VQStd::string buffer(text.data(), text.size());
        Value inPlace;
        ValueWriter writer(inPlace);
        Utils::ReadFromStringInPlace(backend, buffer, writer);
    }

    auto value = Utils::SerializedStringToValue(backend, text, Lifetime::Temporary);
    if (!value.IsSuccess())
    {
        return 0;
    }
    VQStd::string written;
    if (!Utils::ValueToSerializedString(backend, value.GetValue(), written).IsSuccess())
    {
        std::abort(); // every value read from JSON text can be written as JSON text
    }
    // Read back with full precision: the backend's own fast number parse may land one unit in the
    // last place away from the shortest text the writer gives for a double (a known limit of the
    // library's default parse), which is not what this check is about. The written text must be a
    // fixed point: read and written again it is the same text. (Values are not compared: the reader
    // chooses number kinds by the text, so "-0" reads as a signed and its written "0" as an unsigned zero.)
    JsonBackend<rapidjson::kParseFullPrecisionFlag> exact;
    auto again = Utils::SerializedStringToValue(exact, written, Lifetime::Temporary);
    if (!again.IsSuccess())
    {
        std::abort(); // the reader refuses what the writer wrote
    }
    VQStd::string rewritten;
    if (!Utils::ValueToSerializedString(backend, again.GetValue(), rewritten).IsSuccess() || rewritten != written)
    {
        std::abort(); // the written text does not read back as the same document
    }
    return 0;
}
