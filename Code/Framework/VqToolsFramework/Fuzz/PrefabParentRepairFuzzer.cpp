// libFuzzer entry point for the check of freshly read template documents: any
// bytes that parse as JSON go through the parent repair, which must report
// gaps rather than crash, and a second pass over the repaired document must
// change nothing. Prefab files are edited by hand and merged in source control.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqToolsFramework/Prefab/PrefabDomParentRepair.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
    std::string Write(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return std::string(buffer.GetString(), buffer.GetSize());
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace trace;
    using namespace VqToolsFramework::Prefab;

    PrefabDom dom;
    dom.Parse(reinterpret_cast<const char*>(data), size);
    if (dom.HasParseError())
    {
        return 0;
    }
    PrefabDomUtils::SubstituteInvalidParentsInEntities(dom);
    const std::string repaired = Write(dom);
    PrefabDomUtils::SubstituteInvalidParentsInEntities(dom);
    if (Write(dom) != repaired)
    {
        std::abort();
    }
    return 0;
}
