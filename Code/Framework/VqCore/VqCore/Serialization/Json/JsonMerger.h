#pragma once
// Stateless JSON Patch and JSON Merge Patch operations on RapidJSON values.
// Everything taken from a patch or target document is deep-copied into the
// allocator passed in. The functions call the settings' callback unchecked;
// go through JsonSerialization to get the default reporter.

#include <VqCore/Serialization/Json/JsonSerialization.h>
#include <VqCore/Serialization/Json/StackedString.h>

#include <rapidjson/pointer.h>

namespace VQ
{
    class JsonMerger
    {
    public:
        using ResultCode = JsonSerializationResult::ResultCode;
        using Allocator = rapidjson::Document::AllocatorType;

        //! Values nested deeper than this are refused, so outside documents cannot exhaust the stack.
        static constexpr size_t MaxNestingDepth = 512;

        static ResultCode ApplyPatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonApplyPatchSettings& settings);

        static ResultCode ApplyPatch_Add(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry, const rapidjson::Pointer& path,
                                         StackedString& entryPath, JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch_Remove(rapidjson::Value& target, const rapidjson::Pointer& path, StackedString& entryPath,
                                            JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch_Replace(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry,
                                             const rapidjson::Pointer& path, StackedString& entryPath, JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch_Move(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry, const rapidjson::Pointer& path,
                                          StackedString& entryPath, JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch_Copy(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& entry, const rapidjson::Pointer& path,
                                          StackedString& entryPath, JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch_Test(rapidjson::Value& target, const rapidjson::Value& entry, const rapidjson::Pointer& path,
                                          StackedString& entryPath, JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch_GetFromValue(rapidjson::Value** fromValue, rapidjson::Pointer& fromPointer, rapidjson::Value& target,
                                                  const rapidjson::Value& entry, StackedString& entryPath, JsonApplyPatchSettings& settings);
        static ResultCode ApplyPatch_AddValue(rapidjson::Value& target, Allocator& allocator, const rapidjson::Pointer& path, rapidjson::Value&& value,
                                              StackedString& entryPath, JsonApplyPatchSettings& settings);

        static ResultCode ApplyMergePatch(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch, JsonApplyPatchSettings& settings);
        static ResultCode ApplyMergePatchInternal(rapidjson::Value& target, Allocator& allocator, const rapidjson::Value& patch,
                                                  JsonApplyPatchSettings& settings, StackedString& path);

        static ResultCode CreatePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& target,
                                      JsonCreatePatchSettings& settings);
        static ResultCode CreatePatchInternal(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source,
                                              const rapidjson::Value& target, StackedString& path, JsonCreatePatchSettings& settings);
        static rapidjson::Value CreatePatchInternal_Add(Allocator& allocator, StackedString& path, const rapidjson::Value& value);
        static rapidjson::Value CreatePatchInternal_Remove(Allocator& allocator, StackedString& path);
        static rapidjson::Value CreatePatchInternal_Replace(Allocator& allocator, StackedString& path, const rapidjson::Value& value);

        //! The patch is not cleared first; it is written only when a level completes.
        static ResultCode CreateMergePatch(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source, const rapidjson::Value& target,
                                           JsonCreatePatchSettings& settings);
        static ResultCode CreateMergePatchInternal(rapidjson::Value& patch, Allocator& allocator, const rapidjson::Value& source,
                                                   const rapidjson::Value& target, StackedString& path, JsonCreatePatchSettings& settings);

        //! True when no value inside value is nested deeper than maxDepth; walks without recursion.
        static bool IsNestingWithin(const rapidjson::Value& value, size_t maxDepth);

        //! True when value is the document or one of the values it holds: a patch applied from inside its own
        //! target changes under its own application, so callers apply a copy instead.
        static bool Holds(const rapidjson::Value& document, const rapidjson::Value& value);
    };
} // namespace VQ
