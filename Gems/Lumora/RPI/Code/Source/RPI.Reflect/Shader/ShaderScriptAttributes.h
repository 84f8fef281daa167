#pragma once
// The shader option types are offered to automation scripts only, all under
// one category and module, so every such class gets the same three attributes.

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

namespace VQ::RPI::Internal
{
    template<class Builder>
    void ShaderScriptClass(Builder& builder)
    {
        builder->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
            ->Attribute(VQ::Script::Attributes::Category, "Shader")
            ->Attribute(VQ::Script::Attributes::Module, "shader");
    }
} // namespace VQ::RPI::Internal
