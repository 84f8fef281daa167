#pragma once
// Copies a RapidJSON value into another document's allocator, strings
// included, also those that only referenced constant text, so that the
// source document may be freed afterwards. Recursive: callers that take
// outside input bound its nesting first.

#include <rapidjson/document.h>

namespace VQ
{
    void JsonDeepCopy(rapidjson::Value& target, const rapidjson::Value& source, rapidjson::Document::AllocatorType& allocator);

    rapidjson::Value JsonDeepCopy(const rapidjson::Value& source, rapidjson::Document::AllocatorType& allocator);
} // namespace VQ
