#pragma once
// Script exposure of asset references: a script-visible method or property
// that takes or returns a VQ::Data::Asset<T> reflects the reference class on
// demand, in automation scope and the module "asset", with its queries. Include
// this header where such a method is reflected; without it the reference type
// stays unknown to scripts.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

namespace VQ
{
    template<class T>
    struct OnDemandReflection;

    template<class T>
    struct OnDemandReflection<Data::Asset<T>>
    {
        static void Reflect(ReflectContext* context)
        {
            auto* behavior = RttiCast<BehaviorContext>(context);
            if (!behavior)
            {
                return;
            }
            using Reference = Data::Asset<T>;
            constexpr u32 ScopeAttribute = 0x00AF55D3;
            auto builder = behavior->Class<Reference>();
            if (!builder.m_class)
            {
                return;
            }
            builder->Attribute(ScopeAttribute, Script::Attributes::ScopeFlags::Automation)
                ->Attribute(Script::Attributes::Module, "asset")
                ->Method("IsReady", &Reference::IsReady)
                ->Method("IsError", &Reference::IsError)
                ->Method("IsLoading", &Reference::IsLoading)
                ->Method("GetStatus", +[](const Reference* reference) { return static_cast<s32>(reference->GetStatus()); })
                ->Method("GetId", +[](const Reference* reference) { return reference->GetId(); })
                ->Method("GetType", +[](const Reference* reference) { return reference->GetType(); })
                ->Method("GetHint", +[](const Reference* reference) { return reference->GetHint(); })
                ->Method("GetData", &Reference::GetData);
        }
    };
} // namespace VQ
