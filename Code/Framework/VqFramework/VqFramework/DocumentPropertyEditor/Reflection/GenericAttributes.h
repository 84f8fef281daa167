#pragma once
// The generic fall-back between reflection attributes and document values, for
// attributes of any value type: an attribute's own document form, and scalars
// and strings written back as data attributes.

#include <VqCore/DOM/DomValue.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/PointerObject.h>
#include <VqCore/std/containers.h>

#include <optional>

namespace VQ::Reflection
{
    //! The attribute's document form read for the instance; empty when that form is null.
    std::optional<Dom::Value> ReadGenericAttributeToDomValue(PointerObject instance, Attribute* attribute);

    //! A data attribute holding a copy of a bool, string or number; empty for any other kind.
    VQStd::shared_ptr<Attribute> WriteDomValueToGenericAttribute(const Dom::Value& value);
} // namespace VQ::Reflection
