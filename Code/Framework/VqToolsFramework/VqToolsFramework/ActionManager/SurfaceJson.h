#pragma once
// The JSON text of a menu, menu bar or tool bar description: the reflected
// fields as the JSON serializer writes them with its default settings,
// pretty-printed with four-space indentation. A description whose fields all
// hold their defaults is written as "{}".

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! The text, or empty when the serializer could not store the object (no context, unknown type).
    VQStd::optional<VQStd::string> StoreDescriptionAsJson(const void* object, const VQ::Uuid& typeId);
} // namespace VqToolsFramework
