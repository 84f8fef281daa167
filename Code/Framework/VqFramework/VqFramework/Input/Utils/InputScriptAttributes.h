#pragma once
// The script attributes every input class carries: how scripts hold it, kept
// out of the script lists and documentation, and the "Input" category.

#include <VqCore/RTTI/BehaviorContextUtilities.h>

namespace VqFramework::Internal
{
    template<class Builder>
    void AttachInputScriptAttributes(Builder& builder, VQ::Script::Attributes::StorageType storage)
    {
        namespace Attributes = VQ::Script::Attributes;
        builder->Attribute(Attributes::Storage, storage)
            ->Attribute(Attributes::ExcludeFrom, Attributes::ExcludeFlags::ListAndDocumentation)
            ->Attribute(Attributes::Category, static_cast<const char*>("Input"));
    }
} // namespace VqFramework::Internal
