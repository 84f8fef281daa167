#pragma once
// Prefab documents for tests, written inline as JSON beside the assertion.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace VqTest
{
    inline VqToolsFramework::Prefab::PrefabDom ParsePrefabDom(const char* json)
    {
        VqToolsFramework::Prefab::PrefabDom dom;
        dom.Parse(json);
        return dom;
    }

    inline std::string WriteJson(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        return buffer.GetString();
    }
} // namespace VqTest
