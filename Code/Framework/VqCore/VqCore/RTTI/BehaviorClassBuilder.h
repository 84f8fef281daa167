#pragma once
// The registration templates of the behavior context, included by reflect
// functions only: classes with their native lifetime functions, constructors,
// properties and enumeration constants, class methods, and the global method,
// property and enumeration calls. Each template only adapts the native types;
// the registry work is in BehaviorContext.cpp and BehaviorClassBuilder.cpp.

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <functional>
#include <new>
#include <type_traits>

namespace VQ
{
    template<class WrappedType, class MemberFunction>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::WrappingMember(MemberFunction memberFunction)
    {
        using Class = typename BehaviorFunctionTraits<MemberFunction>::Class;
        UnwrapperUserData userData;
        userData.m_data = new MemberFunction(memberFunction);
        userData.m_deleteFunction = [](void* data) { delete static_cast<MemberFunction*>(data); };
        BehaviorClass::UnwrapperFunction unwrapper = [](void* instance, BehaviorObject& unwrapped, const UnwrapperUserData& data)
        {
            MemberFunction function = *static_cast<MemberFunction*>(data.m_data);
            unwrapped.m_address = const_cast<void*>(static_cast<const void*>((static_cast<Class*>(instance)->*function)()));
            unwrapped.m_typeId = VqTypeInfo<WrappedType>::Uuid();
            unwrapped.m_rttiHelper = GetRttiHelper<WrappedType>();
        };
        SetWrapping(VqTypeInfo<WrappedType>::Uuid(), unwrapper, std::move(userData));
        return this;
    }

    template<class Function, std::size_t N>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Method(const char* name, Function function, const char* deprecatedName,
        const VQStd::array<BehaviorParameterOverrides, N>& argumentOverrides, const char* debugDescription)
    {
        if (!m_class)
        {
            return this;
        }
        using Traits = BehaviorFunctionTraits<Function>;
        static_assert(N == Traits::NumArgs, "One override per native argument");
        BehaviorMethod* method = new BehaviorMethodImpl(function, m_context, VQStd::string(m_class->m_name) + "::" + name);
        method->m_debugDescription = debugDescription;
        if (!AddClassMethod(name, method))
        {
            return this;
        }
        // After entering, so a method reflected for the first time gets its deprecated name too.
        SetDeprecatedName(name, deprecatedName);
        const std::size_t first = Traits::IsMember ? 1 : 0;
        for (std::size_t i = 0; i < N; ++i)
        {
            ApplyOverride(method, first + i, argumentOverrides[i]);
        }
        m_currentAttributes = &method->m_attributes;
        return this;
    }

    template<class Function>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Method(
        const char* name, Function function, const char* deprecatedName, BehaviorValues* defaultValues, const char* debugDescription)
    {
        constexpr std::size_t N = BehaviorFunctionTraits<Function>::NumArgs;
        VQStd::array<BehaviorParameterOverrides, N> overrides{};
        if (defaultValues)
        {
            const std::size_t numValues = defaultValues->GetNumValues();
            VQ_Assert(numValues <= N, "You can't have more default values than the number of function arguments");
            const std::size_t used = numValues <= N ? numValues : N;
            for (std::size_t j = 0; j < used; ++j)
            {
                overrides[N - used + j].m_defaultValue = defaultValues->GetDefaultValue(numValues - used + j);
            }
            delete defaultValues;
        }
        return Method(name, function, deprecatedName, overrides, debugDescription);
    }

    template<class Function, std::size_t N>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Method(const char* name, Function function,
        const BehaviorParameterOverrides& classMetadata, const VQStd::array<BehaviorParameterOverrides, N>& argumentOverrides,
        const char* debugDescription)
    {
        if (!m_class)
        {
            return this;
        }
        using Traits = BehaviorFunctionTraits<Function>;
        static_assert(N == Traits::NumArgs, "One override per native argument");
        BehaviorMethod* method = new BehaviorMethodImpl(function, m_context, VQStd::string(m_class->m_name) + "::" + name);
        method->m_debugDescription = debugDescription;
        if (!AddClassMethod(name, method))
        {
            return this;
        }
        std::size_t first = 0;
        if constexpr (Traits::IsMember)
        {
            ApplyOverride(method, 0, classMetadata);
            first = 1;
        }
        for (std::size_t i = 0; i < N; ++i)
        {
            ApplyOverride(method, first + i, argumentOverrides[i]);
        }
        m_currentAttributes = &method->m_attributes;
        return this;
    }
} // namespace VQ
