#pragma once
// Type identity of VQStd::function instances: the function template's id
// combined with the id of the signature, so that a callable held in an opaque
// value can be told apart by its signature.

#include <VqCore/RTTI/Attribute.h>

namespace VQ
{
    namespace Internal
    {
        Uuid FunctionTemplateId();
    } // namespace Internal

    template<class R, class... Args>
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<VQStd::function<R(Args...)>>)
    {
        return Internal::FunctionTemplateId();
    }
    template<class R, class... Args>
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<VQStd::function<R(Args...)>>)
    {
        static const Uuid s_id = Internal::TemplateInstanceTypeId(Internal::FunctionTemplateId(), { Internal::SignatureTypeId<R, Args...>() });
        return s_id;
    }
    template<class R, class... Args>
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<VQStd::function<R(Args...)>>)
    {
        return Internal::AttributeKindTypeName("VQStd::function<", Internal::SignatureTypeName<R, Args...>().c_str());
    }
} // namespace VQ
