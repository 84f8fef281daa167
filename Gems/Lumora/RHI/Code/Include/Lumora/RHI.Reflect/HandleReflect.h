#pragma once
// The reflection of Handle, for the sources that reflect a record with a
// typed index: version 1 with the one field "m_index", and a script class
// with IsValid and GetIndex.

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    template<class T, class NamespaceType>
    void Handle<T, NamespaceType>::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<Handle>()->Version(1)->Field("m_index", &Handle::m_index);
        }
        else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behaviorContext->Class<Handle>()
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Script::Attributes::Category, "RHI")
                ->Attribute(VQ::Script::Attributes::Module, "rhi")
                ->Method("IsValid", &Handle::IsValid)
                ->Method("GetIndex", &Handle::GetIndex);
        }
    }
} // namespace VQ::RHI
