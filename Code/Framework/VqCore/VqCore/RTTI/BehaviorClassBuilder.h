/*
 * Turns native types and functions into type-erased records at compile time. Class fills a record
 * with lifetime functions and returns a builder by value; its chained calls wrap native functions
 * in method objects and hand them over for entry. After a method or property is entered, the
 * current attribute list points at it, so the next Attribute call describes that member. The
 * builder's destructor, at the end of the chain, finishes and announces the record. While
 * reflection is being removed, the global calls destroy the record of the given name instead and
 * return a builder without one.
 */
#pragma once
// The registration templates of the behavior context, included by reflect
// functions only: classes with their native lifetime functions, constructors,
// properties and enumeration constants, class methods, and the global method,
// property and enumeration calls. Each template only adapts the native types;
// the registry work is in BehaviorContext.cpp and BehaviorClassBuilder.cpp.

#include <VqCore/Memory/NewExpressionStorage.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <functional>
#include <new>
#include <tuple>
#include <type_traits>

namespace VQ
{
    class ScriptDataContext;

    namespace Internal
    {
        // Fails quietly for a type without a usable std::hash specialization; Class then leaves
        // the value hasher unset instead of failing to compile.
        template<class T>
        concept BehaviorHashable = requires(const T& value) {
            { std::hash<T>()(value) } -> std::convertible_to<std::size_t>;
        };

        //! Appends the attribute to the list unless removing; asserts without a list.
        bool CanAttachBehaviorAttribute(BehaviorContext* context, BehaviorAttributeList* attributes);
        //! The base ids of the hierarchy, without the class itself.
        void AddBehaviorBaseClasses(BehaviorClass* behaviorClass, const IRttiHelper* rttiHelper);
        void ReportConstructorWithoutClass(BehaviorContext* context);
        //! Enters an accepted property under its name unless the name is taken;
        //! otherwise deletes it. Returns the entered property or null.
        BehaviorProperty* EnterBehaviorProperty(
            VQStd::unordered_map<VQStd::string, BehaviorProperty*>& properties, BehaviorProperty* property, bool accepted);
        //! While removing: the property or method of that name is announced, destroyed and erased.
        void RemoveGlobalProperty(BehaviorContext* context, const char* name);
        void RemoveGlobalMethod(BehaviorContext* context, const char* name);
        //! "Class::" (for a named class), the property name and the suffix.
        VQStd::string BehaviorAccessorName(const BehaviorClass* behaviorClass, const VQStd::string& name, const char* suffix);

        // The address comes first, so a constructor can be wrapped like a free function that takes
        // the storage as its first parameter. The storage must be raw, large enough and aligned
        // for C. Params are given explicitly and not deduced, which lets a reference parameter
        // stay a reference when it is forwarded.
        template<class C, class... Params>
        void BehaviorConstruct(C* address, Params... params)
        {
            ::new (static_cast<void*>(address)) C(std::forward<Params>(params)...);
        }

        // Turns a compile-time constant into a function with an address, so it can serve as a
        // property getter: with Value 3 it returns the int 3.
        template<auto Value>
        decltype(Value) BehaviorEnumValue()
        {
            return Value;
        }

        template<class F>
        inline constexpr bool IsMemberFunction = std::is_member_function_pointer_v<F>;

        //! A function whose last parameter is the script data context: a script helper.
        template<class F>
        inline constexpr bool IsScriptHelperFunction = false;
        // The requirement keeps out functions without parameters, for which the index
        // sizeof...(Args) - 1 would wrap around. The last parameter must be exactly
        // ScriptDataContext&; by value or as a const reference it does not count.
        template<class R, class... Args>
            requires(sizeof...(Args) > 0)
        inline constexpr bool IsScriptHelperFunction<R (*)(Args...)> =
            std::is_same_v<std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>, ScriptDataContext&>;

        //! Holds the method that stands for a script helper, and deletes it with itself.
        class BehaviorMethodAttribute : public AttributeData<BehaviorMethod*>
        {
        public:
            VQ_CLASS_ALLOCATOR(BehaviorMethodAttribute, SystemAllocator)

            explicit BehaviorMethodAttribute(BehaviorMethod* method)
                : AttributeData<BehaviorMethod*>(method)
            {
            }
            ~BehaviorMethodAttribute() override { delete m_data; }
        };

        //! The attribute of a value; a script helper (such as a script constructor
        //! or method override) becomes a behavior method the script binding calls.
        template<class V>
        Attribute* CreateBehaviorAttribute(BehaviorContext* context, const char* ownerName, V&& value)
        {
            // Decaying matters for a function passed by name: it arrives as a reference to a
            // function, and only the function pointer type matches the test.
            if constexpr (IsScriptHelperFunction<std::decay_t<V>>)
            {
                return new BehaviorMethodAttribute(new BehaviorMethodImpl(value, context, VQStd::string(ownerName) + "::ScriptHelper"));
            }
            else
            {
                return CreateAttribute(std::forward<V>(value));
            }
        }
    } // namespace Internal

    template<class C>
    class BehaviorContext::ClassBuilder : public Internal::ClassBuilderBase
    {
    public:
        using ClassBuilderBase::ClassBuilderBase;

        // Lets the builder that Class returns by value be chained with the same arrow as the
        // pointers its calls return. Used as a temporary, the builder lives to the end of the full
        // expression, and its destructor then closes the registration.
        ClassBuilder* operator->() { return this; }

        // The inherited calls return a pointer to the base builder, which does not know C. This
        // one supplies C and returns the derived type, so further Constructor calls can follow
        // directly.
        template<class... Params>
        ClassBuilder* Constructor()
        {
            ConstructorWithClass<C, Params...>();
            return this;
        }
    };

    template<class WrappedType, class MemberFunction>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::WrappingMember(MemberFunction memberFunction)
    {
        using Class = typename BehaviorFunctionTraits<MemberFunction>::Class;
        UnwrapperUserData userData;
        // A pointer to member cannot be converted to void*, so a heap copy is stored and later
        // deleted by a function that still knows its type.
        userData.m_data = new MemberFunction(memberFunction);
        userData.m_deleteFunction = [](void* data) { delete static_cast<MemberFunction*>(data); };
        // Captures nothing, because it must convert to a plain function pointer; the member
        // function comes in through the user data.
        BehaviorClass::UnwrapperFunction unwrapper = [](void* instance, BehaviorObject& unwrapped, const UnwrapperUserData& data)
        {
            MemberFunction function = *static_cast<MemberFunction*>(data.m_data);
            // The unwrapped object only refers to what the member function returns: the pointed-to
            // object is not copied, and constness is dropped to fit the untyped address. The
            // address is good only as long as the object behind it lives.
            unwrapped.m_address = const_cast<void*>(static_cast<const void*>((static_cast<Class*>(instance)->*function)()));
            unwrapped.m_typeId = VqTypeInfo<WrappedType>::Uuid();
            unwrapped.m_rttiHelper = GetRttiHelper<WrappedType>();
        };
        SetWrapping(VqTypeInfo<WrappedType>::Uuid(), unwrapper, std::move(userData));
        return this;
    }

    template<class Function, std::size_t N>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Method(const char* name, Function function, const char* deprecatedName,
        const BehaviorParameterOverridesArray<N>& argumentOverrides, const char* debugDescription)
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
        // The instance of a member function is parameter 0. With two native arguments the
        // overrides therefore go to parameters 1 and 2, and for a free function to 0 and 1.
        const std::size_t first = Traits::IsMember ? 1 : 0;
        for (std::size_t i = 0; i < N; ++i)
        {
            ApplyOverride(method, first + i, argumentOverrides[i]);
        }
        // Moved to the new method only after it was accepted, so the attributes that follow land
        // on this overload and not on the chain's head.
        m_currentAttributes = &method->m_attributes;
        return this;
    }

    template<class Function>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Method(
        const char* name, Function function, const char* deprecatedName, BehaviorValues* defaultValues, const char* debugDescription)
    {
        constexpr std::size_t N = BehaviorFunctionTraits<Function>::NumArgs;
        BehaviorParameterOverridesArray<N> overrides{};
        m_context->InitializeParameterOverrides(defaultValues, overrides.data(), N);
        return Method(name, function, deprecatedName, overrides, debugDescription);
    }

    template<class Function, std::size_t N>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Method(const char* name, Function function,
        const BehaviorParameterOverrides& classMetadata, const BehaviorParameterOverridesArray<N>& argumentOverrides,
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
    template<class C, class... Params>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::ConstructorWithClass()
    {
        if (!m_class)
        {
            ReportConstructorWithoutClass(m_context);
            return this;
        }
        // Constructors are collected in a list and not in an overload chain, and those of one
        // class share a name, such as Vec::Constructor. The current attribute list is left alone,
        // so an attribute after a constructor still describes the record before it.
        m_class->m_constructors.push_back(
            new BehaviorMethodImpl(&BehaviorConstruct<C, Params...>, m_context, VQStd::string(m_class->m_name) + "::Constructor"));
        return this;
    }

    namespace Internal
    {
        //! Creates the accessor method in its slot; a null function stores nothing.
        template<class Function>
        bool CreateBehaviorAccessor(Function function, BehaviorMethod*& slot, BehaviorContext* context, VQStd::string name)
        {
            // A literal nullptr has its own type, from which no method could be built, so the
            // other branch must not be compiled for it.
            if constexpr (std::is_null_pointer_v<Function>)
            {
                return false;
            }
            else
            {
                if (!function)
                {
                    return false;
                }
                slot = new BehaviorMethodImpl(function, context, std::move(name));
                return true;
            }
        }
    } // namespace Internal

    template<class Getter>
    bool BehaviorProperty::SetGetter(Getter getter, BehaviorClass* behaviorClass, BehaviorContext* context, bool isMember)
    {
        // An absent getter counts as accepted: nothing is created, the left side is true and
        // SetGetterImpl is not called. With a getter, the result is what SetGetterImpl decides.
        return !Internal::CreateBehaviorAccessor(getter, m_getter, context, Internal::BehaviorAccessorName(behaviorClass, m_name, "::Getter")) ||
            SetGetterImpl(isMember, behaviorClass);
    }

    template<class Setter>
    bool BehaviorProperty::SetSetter(Setter setter, BehaviorClass* behaviorClass, BehaviorContext* context, bool isMember)
    {
        // Follows the getter's rule, and Enum relies on it: its null setter is accepted without a
        // setter method being created, which leaves the constant read-only.
        return !Internal::CreateBehaviorAccessor(setter, m_setter, context, Internal::BehaviorAccessorName(behaviorClass, m_name, "::Setter")) ||
            SetSetterImpl(isMember, behaviorClass);
    }

    template<class Getter, class Setter>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Property(const char* name, Getter getter, Setter setter)
    {
        if (!m_class)
        {
            return this;
        }
        BehaviorProperty* property = new BehaviorProperty(m_context);
        // Set before the accessors, because their names are built from it, and it is also the key
        // in the table.
        property->m_name = name;
        // Both run, so a refused getter and setter are both reported.
        const bool getterAccepted = property->SetGetter(getter, m_class, m_context, IsMemberFunction<Getter>);
        const bool setterAccepted = property->SetSetter(setter, m_class, m_context, IsMemberFunction<Setter>);
        // After a refusal (a bad accessor, a name already taken) the attributes that follow describe
        // the refused property: they must not land on the record before it.
        BehaviorProperty* entered = EnterBehaviorProperty(m_class->m_properties, property, getterAccepted && setterAccepted);
        m_currentAttributes = entered ? &entered->m_attributes : nullptr;
        return this;
    }

    template<auto Value>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Enum(const char* name)
    {
        return Property(name, &BehaviorEnumValue<Value>, nullptr);
    }

    template<class V>
    Internal::ClassBuilderBase* Internal::ClassBuilderBase::Attribute(Crc32 id, V&& value)
    {
        if (CanAttachBehaviorAttribute(m_context, m_currentAttributes))
        {
            // The target is whatever the last call left as current: in a chain of Class, Attribute
            // a, Method M, Attribute b, the first attribute goes to the class and the second to M.
            m_currentAttributes->emplace_back(id, CreateBehaviorAttribute(m_context, m_class ? m_class->m_name.c_str() : "", std::forward<V>(value)));
        }
        return this;
    }

    template<class V>
    BehaviorContext::GlobalMethodBuilder* BehaviorContext::GlobalMethodBuilder::Attribute(Crc32 id, V&& value)
    {
        if (Internal::CanAttachBehaviorAttribute(m_context, m_currentAttributes))
        {
            m_currentAttributes->emplace_back(id, Internal::CreateBehaviorAttribute(m_context, m_name, std::forward<V>(value)));
        }
        return this;
    }

    template<class V>
    BehaviorContext::GlobalPropertyBuilder* BehaviorContext::GlobalPropertyBuilder::Attribute(Crc32 id, V&& value)
    {
        if (Internal::CanAttachBehaviorAttribute(m_context, m_currentAttributes))
        {
            m_currentAttributes->emplace_back(id, Internal::CreateAttribute(std::forward<V>(value)));
        }
        return this;
    }

    template<class T>
    BehaviorContext::ClassBuilder<T> BehaviorContext::Class(const char* name)
    {
        const IRttiHelper* rttiHelper = GetRttiHelper<T>();
        BehaviorClass* behaviorClass = ClassImpl(name ? name : VqTypeInfo<T>::Name(), VqTypeInfo<T>::Uuid(), rttiHelper, alignof(T), sizeof(T));
        if (behaviorClass)
        {
            Internal::AddBehaviorBaseClasses(behaviorClass, rttiHelper);
            // A script may hand an object it made over to native code, which then deletes it:
            // the storage is what a new-expression of T would have taken.
            behaviorClass->m_allocate = [](void*) -> void* { return NewExpressionStorage<T>::Allocate(); };
            behaviorClass->m_deallocate = [](void* address, void*) { NewExpressionStorage<T>::Deallocate(address); };
            // An ability that T lacks leaves its function pointer null, so code that uses the
            // record must test it first: a type without a default constructor has no
            // m_defaultConstructor, and one that cannot be copied has no m_cloner.
            if constexpr (std::is_default_constructible_v<T>)
            {
                // The parentheses value-initialize: a struct of plain ints starts zeroed and not
                // with indeterminate members.
                behaviorClass->m_defaultConstructor = [](void* address, void*) { ::new (address) T(); };
            }
            if constexpr (std::is_destructible_v<T>)
            {
                behaviorClass->m_destructor = [](void* address, void*) { static_cast<T*>(address)->~T(); };
            }
            // The trait only looks at the declaration. A std::vector of std::unique_ptr passes it
            // although its copy constructor cannot be compiled, so reflecting such a type fails to
            // build in this branch.
            if constexpr (std::is_copy_constructible_v<T>)
            {
                behaviorClass->m_cloner = [](void* destination, const void* source, void*) { ::new (destination) T(*static_cast<const T*>(source)); };
            }
            // Also true for a copyable type without a move constructor, in which case the mover
            // copies. The source is not destroyed here: it remains a live object that still needs
            // its destructor.
            if constexpr (std::is_move_constructible_v<T>)
            {
                behaviorClass->m_mover = [](void* destination, void* source, void*) { ::new (destination) T(std::move(*static_cast<T*>(source))); };
            }
            if constexpr (Internal::BehaviorHashable<T>)
            {
                behaviorClass->m_valueHasher = [](void* instance) -> u64 { return static_cast<u64>(std::hash<T>()(*static_cast<const T*>(instance))); };
            }
        }
        return ClassBuilder<T>(this, behaviorClass);
    }

    template<class Function, std::size_t N>
    BehaviorContext::GlobalMethodBuilder BehaviorContext::Method(const char* name, Function function, const char* deprecatedName,
        const BehaviorParameterOverridesArray<N>& argumentOverrides, const char* debugDescription)
    {
        // Nothing is built while removing: the registered record goes, and the null method makes
        // the builder skip both attributes and the announcement.
        if (IsRemovingReflection())
        {
            Internal::RemoveGlobalMethod(this, name);
            return GlobalMethodBuilder(this, name, nullptr);
        }
        BehaviorMethod* method = new Internal::BehaviorMethodImpl(function, this, VQStd::string(name));
        method->m_debugDescription = debugDescription;
        // After a refusal the builder holds no method, so nothing is announced, and an attribute
        // call that follows runs into the assertion in CanAttachBehaviorAttribute.
        if (!MethodImpl(method, name, argumentOverrides.data(), N, deprecatedName))
        {
            VQ_Error("Reflection", false, "Method '%s' is already registered in the global context!", name);
            return GlobalMethodBuilder(this, name, nullptr);
        }
        return GlobalMethodBuilder(this, name, method);
    }

    template<class Function>
    BehaviorContext::GlobalMethodBuilder BehaviorContext::Method(
        const char* name, Function function, const char* deprecatedName, BehaviorValues* defaultValues, const char* debugDescription)
    {
        constexpr std::size_t N = Internal::BehaviorFunctionTraits<Function>::NumArgs;
        BehaviorParameterOverridesArray<N> overrides{};
        InitializeParameterOverrides(defaultValues, overrides.data(), N);
        return Method(name, function, deprecatedName, overrides, debugDescription);
    }

    template<class Getter, class Setter>
    BehaviorContext::GlobalPropertyBuilder BehaviorContext::Property(const char* name, Getter getter, Setter setter)
    {
        if (IsRemovingReflection())
        {
            Internal::RemoveGlobalProperty(this, name);
            return GlobalPropertyBuilder(this, nullptr);
        }
        BehaviorProperty* property = new BehaviorProperty(this);
        property->m_name = name;
        // A global property has no instance, hence the null class and the false for a member; its
        // accessors are named without a class prefix, such as x::Getter.
        const bool getterAccepted = property->SetGetter(getter, nullptr, this, false);
        const bool setterAccepted = property->SetSetter(setter, nullptr, this, false);
        return GlobalPropertyBuilder(this, Internal::EnterBehaviorProperty(m_globalProperties, property, getterAccepted && setterAccepted));
    }

    template<auto Value>
    BehaviorContext::GlobalPropertyBuilder BehaviorContext::Enum(const char* name)
    {
        return Property(name, &Internal::BehaviorEnumValue<Value>, nullptr);
    }
} // namespace VQ

// The containers' reflect functions, which methods that mention them queue.
#include <VqCore/RTTI/VqStdOnDemandReflection.h>
