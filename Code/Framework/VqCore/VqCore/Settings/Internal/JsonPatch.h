#pragma once
// Plain JSON patching of RapidJSON values: merge patches (a patch object
// merged member by member, null removing) and JSON Patch operation lists
// (add, remove, replace, move, copy, test). Every changed location is
// reported as a JSON pointer relative to the target.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>

namespace VQ::SettingsInternal
{
    using JsonAllocator = rapidjson::Document::AllocatorType;
    using ChangedPathCallback = VQStd::function<void(VQStd::string_view relativePath)>;

    //! Appends "/" and the token with '~' and '/' escaped as "~0" and "~1".
    void AppendJsonPointerToken(VQStd::string& path, VQStd::string_view token);

    //! Copies every string into allocator, also those that only referenced their text.
    void DeepCopy(rapidjson::Value& target, const rapidjson::Value& source, JsonAllocator& allocator);

    //! Cannot fail: a non-object patch replaces the target.
    void ApplyMergePatch(rapidjson::Value& target, const rapidjson::Value& patch, JsonAllocator& allocator, const ChangedPathCallback& onChanged);

    //! All or nothing: on failure the target is unchanged and error says which operation failed and why.
    bool ApplyJsonPatch(rapidjson::Value& target, const rapidjson::Value& patch, JsonAllocator& allocator, const ChangedPathCallback& onChanged,
                        VQStd::string& error);
} // namespace VQ::SettingsInternal
