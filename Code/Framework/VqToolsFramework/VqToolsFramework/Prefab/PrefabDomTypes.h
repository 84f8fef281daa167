#pragma once
// The JSON document type of prefabs. Every template, patch list and cached
// instance document owns one, each with its own memory pool, so building and
// patching large prefabs costs no per-value frees.

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

#include <functional>
#include <optional>

namespace VqToolsFramework::Prefab
{
    using PrefabDom = rapidjson::Document;
    using PrefabDomValue = rapidjson::Value;
    using PrefabDomAllocator = PrefabDom::AllocatorType;

    using PrefabDomReference = std::optional<std::reference_wrapper<PrefabDom>>;
    using PrefabDomConstReference = std::optional<std::reference_wrapper<const PrefabDom>>;
    using PrefabDomValueReference = std::optional<std::reference_wrapper<PrefabDomValue>>;
    using PrefabDomValueConstReference = std::optional<std::reference_wrapper<const PrefabDomValue>>;
    //! A JSON Pointer into a prefab document, parsed from text.
    using PrefabDomPath = rapidjson::Pointer;
} // namespace VqToolsFramework::Prefab
