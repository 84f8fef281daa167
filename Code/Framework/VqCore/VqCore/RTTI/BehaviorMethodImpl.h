/*
 * Turns the C++ signature of a native function into runtime descriptions and a type-erased call.
 * Each public constructor stores an invoker and then adds one description per position: the
 * result, the object pointer of a member, and the parameters. At call time the invoker reads the
 * arguments with BehaviorArgumentValue and hands a wanted result to StoreBehaviorResult. Both rest
 * on one convention for m_value: it is the address of the object or, for pointers, the address of
 * the pointer. The invoker casts without looking at types, so it depends on the checks that Call
 * makes first.
 */
#pragma once
// The behavior method over one native function: a free or static function, or
// a member function of a reflected class. The constructors (one instance per
// function type) describe the result and parameters and generate the invoker
// that unpacks the argument span into the native call; Call, IsCallable and
// the metadata operations are shared code in the .cpp file.
// Default values given at reflection time travel in a BehaviorValues object.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/BehaviorMethod.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace VQ
{
    //! Types with a reflect function run on demand specialise this with a static Reflect(ReflectContext*).
    template<class T>
    struct OnDemandReflection;
} // namespace VQ

#include <VqCore/RTTI/VqStdOnDemandReflectionFwd.h>

namespace VQ
{

    // The primary template is only declared, so for a type without a specialisation the expression
    // is ill-formed and the concept is false. A specialisation must be visible before its type is
    // first tested, because the answer for a type may not change within the program.
    template<class T>
    concept HasOnDemandReflection = requires(ReflectContext* context) { OnDemandReflection<T>::Reflect(context); };

    //! Per-parameter script metadata of a method.
    struct BehaviorParameterMetadata
    {
        VQStd::string m_name;
        VQStd::string m_toolTip;
        // Empty means that the argument has to be supplied.
        BehaviorDefaultValuePtr m_defaultValue;
    };

    namespace Internal
    {
        // Strips the reference, one pointer level and const, so Foo, const Foo& and Foo* share one
        // type id and differ in their traits alone. A second pointer level stays: Foo** gives
        // Foo*.
        template<class T>
        using BehaviorBareType = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<T>>>;

        //! The parameter's name: the type name, with "*" or " const*" for pointers.
        template<class T>
        const char* BehaviorParameterName()
        {
            using Bare = BehaviorBareType<T>;
            using Plain = std::remove_cvref_t<T>;
            if constexpr (std::is_pointer_v<Plain>)
            {
                // Built once per instantiation and kept in a static, because the description
                // stores only a const char* that has to stay valid. For const int* it is the name
                // of int followed by " const*".
                static const TypeNameString s_name = [] {
                    TypeNameString name(VqTypeInfo<Bare>::Name());
                    name += std::is_const_v<std::remove_pointer_t<Plain>> ? " const*" : "*";
                    return name;
                }();
                return s_name.c_str();
            }
            else
            {
                return VqTypeInfo<Bare>::Name();
            }
        }

        //! Adds the string trait where the description calls for it.
        u32 BehaviorStringTrait(const Uuid& typeId, u32 traits);

        // The traits carry what the bare type id has lost. const char* gives Pointer, Const and
        // String; Foo* const& gives Pointer and Reference; const Foo& gives Const and Reference.
        // Const on a by-value type is ignored, as it means nothing to a caller.
        template<class T>
        BehaviorParameter DescribeBehaviorParameter()
        {
            using Bare = BehaviorBareType<T>;
            using Plain = std::remove_reference_t<T>;
            BehaviorParameter parameter;
            parameter.m_name = BehaviorParameterName<T>();
            parameter.m_typeId = VqTypeInfo<Bare>::Uuid();
            parameter.m_rttiHelper = GetRttiHelper<Bare>();
            u32 traits = 0;
            // For a pointer, Const speaks of the pointee and not of the pointer variable, so this
            // branch has to come before the test for const references.
            if constexpr (std::is_pointer_v<Plain>)
            {
                traits |= BehaviorParameter::Pointer;
                if constexpr (std::is_const_v<std::remove_pointer_t<Plain>>)
                {
                    traits |= BehaviorParameter::Const;
                }
            }
            else if constexpr (std::is_reference_v<T> && std::is_const_v<Plain>)
            {
                traits |= BehaviorParameter::Const;
            }
            if constexpr (std::is_reference_v<T>)
            {
                traits |= BehaviorParameter::Reference;
            }
            // Comes last because the test for char text looks at the Pointer and Const bits
            // collected above.
            parameter.m_traits = BehaviorStringTrait(parameter.m_typeId, traits);
            return parameter;
        }

        //! A read-only view of a range, which no script can build: scripts and automation clients
        //! hand over a list of the elements instead, and the native function sees a view of it.
        template<class T>
        struct BehaviorListView : std::false_type
        {
        };
        // Matches spans of const elements with dynamic extent. A span of mutable elements or of
        // fixed extent falls to the primary template and is presented as itself.
        template<class E>
        struct BehaviorListView<std::span<const E>> : std::true_type
        {
            using List = VQStd::vector<E>;
        };

        //! The parameter type a caller sees: a const reference to the list for a view, else T.
        template<class T>
        struct BehaviorPresentedParameter
        {
            using Type = T;
        };
        // Reference and const are stripped before the test, so std::span<const int> and const
        // std::span<const int>& both become const VQStd::vector<int>&. That is the type an
        // argument is converted to and the one BehaviorArgumentValue has to read.
        template<class T>
            requires BehaviorListView<std::remove_cvref_t<T>>::value
        struct BehaviorPresentedParameter<T>
        {
            using Type = const typename BehaviorListView<std::remove_cvref_t<T>>::List&;
        };

        //! The native argument T read through the argument's value address.
        template<class T>
        decltype(auto) BehaviorArgumentValue(BehaviorArgument& argument)
        {
            // Must mirror DescribeBehaviorParameter and BehaviorPresentedParameter: each branch
            // reads m_value in the form in which the parameter was described. Views are tested
            // first, since a reference to a view would otherwise be read as a span that is not
            // there.
            if constexpr (BehaviorListView<std::remove_cvref_t<T>>::value)
            {
                using List = typename BehaviorListView<std::remove_cvref_t<T>>::List;
                // The view refers to the elements of the argument's list and is usable only as
                // long as that list lives and keeps its storage.
                return std::remove_cvref_t<T>(*static_cast<const List*>(argument.m_value));
            }
            else if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>)
            {
                // The value address leads to a pointer variable. CheckArguments has matched the
                // Pointer trait, on which this reading depends.
                return *static_cast<std::remove_cvref_t<T>*>(argument.m_value);
            }
            else if constexpr (std::is_reference_v<T>)
            {
                // The cast restores the kind of reference: T& lets the function write to the
                // argument's object, and T&& lets it move from that object.
                return static_cast<T>(*static_cast<std::remove_cvref_t<T>*>(argument.m_value));
            }
            else
            {
                // Read as const, so the native parameter is copied from the argument and the
                // argument's object stays as it was. A type passed by value must therefore be
                // copyable.
                return static_cast<const T&>(*static_cast<T*>(argument.m_value));
            }
        }

        //! Where a result of the given type and traits goes; see the .cpp for the rules.
        struct BehaviorResultTarget
        {
            void* m_address = nullptr; //!< the result object (the pointee for pointer results)
            bool m_store = false;
        };

        //! Converts the result address to the slot's type and writes pointers and
        //! references; false when the slot takes a copy that the caller must make.
        bool BehaviorStoreResultAddress(BehaviorArgument& slot, void* resultAddress, const IRttiHelper* resultRtti, const Uuid& resultTypeId,
            bool& copyInto, void*& copyTarget);
        void BehaviorResultAssigned(BehaviorArgument& slot);
        //! Space in the slot's buffer for a value result that must outlive the call.
        void* BehaviorResultBuffer(BehaviorArgument& slot, std::size_t size, std::size_t alignment);

        // In each branch address becomes the result object: the pointee, the object referred to,
        // or the by-value temporary. An early return leaves the slot without its notification, and
        // the invoker is not told.
        template<class R>
        void StoreBehaviorResult(BehaviorArgument& slot, R&& value)
        {
            using Plain = std::remove_reference_t<R>;
            using Bare = BehaviorBareType<R>;
            void* address = nullptr;
            if constexpr (std::is_pointer_v<Plain>)
            {
                // The pointer's own value is the address and may be null. const_cast is needed
                // because slots hold plain void pointers; the constness is then known only from
                // the description.
                address = const_cast<void*>(static_cast<const void*>(value));
            }
            else if constexpr (std::is_reference_v<R>)
            {
                address = const_cast<void*>(static_cast<const void*>(&value));
            }
            else
            {
                // A by-value result lives in this frame; a pointer or reference
                // slot gets a copy in its own buffer, kept only for types that
                // need no destruction.
                address = const_cast<void*>(static_cast<const void*>(&value));
                // A value slot needs no buffer, because it is assigned from the temporary before
                // this function returns.
                if ((slot.m_traits & (BehaviorParameter::Pointer | BehaviorParameter::Reference)) != 0)
                {
                    // Both properties are needed: the bytes are copied with memcpy, and no
                    // destructor is run on the buffer. An int returned by value can thus fill a
                    // reference slot, while a type that owns memory is dropped.
                    if constexpr (std::is_trivially_copyable_v<Plain> && std::is_trivially_destructible_v<Plain>)
                    {
                        address = BehaviorResultBuffer(slot, sizeof(Plain), alignof(Plain));
                        if (!address)
                        {
                            return;
                        }
                        std::memcpy(address, static_cast<const void*>(&value), sizeof(Plain));
                    }
                    else
                    {
                        return;
                    }
                }
            }
            bool copyInto = false;
            void* copyTarget = nullptr;
            if (!BehaviorStoreResultAddress(slot, address, GetRttiHelper<Bare>(), VqTypeInfo<Bare>::Uuid(), copyInto, copyTarget))
            {
                return;
            }
            if (copyInto)
            {
                if constexpr (std::is_copy_assignable_v<Bare>)
                {
                    // This assigns and does not construct, so a value slot must bring a live
                    // object. A null on either side, such as a null pointer result, leaves that
                    // object unchanged.
                    if (copyTarget && address)
                    {
                        *static_cast<Bare*>(copyTarget) = *static_cast<const Bare*>(address);
                    }
                }
                else
                {
                    // A type without copy assignment cannot fill a value slot, so the slot stays
                    // as it was.
                    return;
                }
            }
            BehaviorResultAssigned(slot);
        }

        //! Raises OnMemberMethodCalled at the object's address.
        void SignalMemberMethodCalled(const void* object, const BehaviorMethod* method);

        // Only declared, so a type that matches none of the three forms below fails to compile
        // when its traits are used.
        template<class F>
        struct BehaviorFunctionTraits;
        template<class R, class... Args>
        struct BehaviorFunctionTraits<R (*)(Args...)>
        {
            using Result = R;
            using Class = void;
            static constexpr std::size_t NumArgs = sizeof...(Args);
            static constexpr bool IsMember = false;
        };
        template<class R, class C, class... Args>
        struct BehaviorFunctionTraits<R (C::*)(Args...)>
        {
            using Result = R;
            using Class = C;
            // Leaves the object out: a member with two parameters has 2 here, while
            // GetNumArguments() of its method gives 3.
            static constexpr std::size_t NumArgs = sizeof...(Args);
            static constexpr bool IsMember = true;
        };
        template<class R, class C, class... Args>
        struct BehaviorFunctionTraits<R (C::*)(Args...) const>
        {
            using Result = R;
            using Class = C;
            static constexpr std::size_t NumArgs = sizeof...(Args);
            static constexpr bool IsMember = true;
        };

        class BehaviorMethodImpl : public BehaviorMethod
        {
        public:
            VQ_CLASS_ALLOCATOR(BehaviorMethodImpl, SystemAllocator)

            using Invoker = VQStd::function<void(BehaviorArgument* result, VQStd::span<BehaviorArgument> arguments)>;
            // Counts the result and the object of a member as well as the parameters. Call and
            // IsCallable size their local arrays by it, so a larger value also costs stack on each
            // call.
            static constexpr std::size_t MaxParameters = 32;

            template<class R, class... Args>
            BehaviorMethodImpl(R (*function)(Args...), BehaviorContext* context, VQStd::string name);
            template<class R, class C, class... Args>
            BehaviorMethodImpl(R (C::*function)(Args...), BehaviorContext* context, VQStd::string name);
            template<class R, class C, class... Args>
            BehaviorMethodImpl(R (C::*function)(Args...) const, BehaviorContext* context, VQStd::string name);
            ~BehaviorMethodImpl() override;

            using BehaviorMethod::Call;
            // The using declaration above keeps the overload taking a pointer and a count visible,
            // which this override would otherwise hide.
            bool Call(VQStd::span<BehaviorArgument> arguments, BehaviorArgument* result = nullptr) const override;
            ResultOutcome IsCallable(VQStd::span<BehaviorArgument> arguments, BehaviorArgument* result = nullptr) const override;
            bool HasResult() const override { return m_hasResult; }
            bool IsMember() const override { return m_isMember; }
            bool HasBusId() const override { return false; }
            const BehaviorParameter* GetBusIdArgument() const override { return nullptr; }
            void OverrideParameterTraits(std::size_t index, u32 addTraits, u32 removeTraits) override;
            // The subtraction leaves out the result entry. With an empty list it would wrap round
            // to a huge number, so a constructor has to add the result before anything asks for
            // the count.
            std::size_t GetNumArguments() const override { return m_parameters.size() - 1; }
            std::size_t GetMinNumberOfArguments() const override;
            const BehaviorParameter* GetArgument(std::size_t index) const override;
            const VQStd::string* GetArgumentName(std::size_t index) const override;
            void SetArgumentName(std::size_t index, VQStd::string name) override;
            const VQStd::string* GetArgumentToolTip(std::size_t index) const override;
            void SetArgumentToolTip(std::size_t index, VQStd::string toolTip) override;
            void SetDefaultValue(std::size_t index, BehaviorDefaultValuePtr defaultValue) override;
            BehaviorDefaultValuePtr GetDefaultValue(std::size_t index) const override;
            const BehaviorParameter* GetResult() const override { return &m_parameters[0]; }

            // For members it captures this, so it is tied to this object at this address and must
            // not be handed to another method. Running it directly skips the checks and the
            // defaults that Call provides.
            Invoker m_invoker;
            // Entry 0 is the result, entry 1 the object of a member, and the parameters follow. A
            // member void Set(int) of Foo gives void, Foo*, int: GetNumArguments() is 2, and
            // argument 1 is entry 2.
            VQStd::fixed_vector<BehaviorParameter, MaxParameters> m_parameters;
            // Runs parallel to m_parameters. AddParameter grows both, and a subclass that fills
            // them itself must keep them equally long, because the lookups test an index against
            // m_parameters alone.
            VQStd::fixed_vector<BehaviorParameterMetadata, MaxParameters> m_parameterMetadata;
            int m_firstArgumentIndex = 1;
            bool m_hasResult = false;
            bool m_isMember = false;

        protected:
            //! For methods that describe their own parameters (the bus events).
            BehaviorMethodImpl(BehaviorContext* context, VQStd::string name, bool isMember, bool hasResult);

            //! Registers the type's on-demand reflection with this method as owner.
            template<class T>
            void AddParameter()
            {
                using Presented = typename BehaviorPresentedParameter<T>::Type;
                m_parameters.push_back(DescribeBehaviorParameter<Presented>());
                m_parameterMetadata.emplace_back();
                // Decided at compile time, since Reflect does not exist for other types. For a
                // view it is the list type that gets registered, as that is what a script has to
                // build.
                if constexpr (HasOnDemandReflection<BehaviorBareType<Presented>>)
                {
                    AddReflectFunction(VqTypeInfo<BehaviorBareType<Presented>>::Uuid(), &OnDemandReflection<BehaviorBareType<Presented>>::Reflect);
                }
            }

        private:

            //! The arguments the call runs with, defaults filled in; null with the failure text set.
            BehaviorArgument* PrepareArguments(VQStd::span<BehaviorArgument> arguments, BehaviorArgument* scratch, std::size_t& count,
                VQStd::string* failure) const;
            //! Object (or bus address) and argument checks shared by Call (warnings) and IsCallable (failure text).
            bool CheckArguments(BehaviorArgument* arguments, VQStd::string* failure) const;

            template<class R, class... Args, std::size_t... I>
            static void InvokeFree(R (*function)(Args...), BehaviorArgument* result, VQStd::span<BehaviorArgument> arguments,
                std::index_sequence<I...>)
            {
                if constexpr (std::is_void_v<R>)
                {
                    function(BehaviorArgumentValue<Args>(arguments[I])...);
                }
                else if (result)
                {
                    // R is given explicitly because deduction would yield T for both a T&& and a
                    // by-value return, and the two are stored differently. A by-value temporary
                    // lives to the end of this statement, long enough for the store.
                    StoreBehaviorResult<R>(*result, function(BehaviorArgumentValue<Args>(arguments[I])...));
                }
                else
                {
                    // Without a slot the function still runs for its effects, and the result is
                    // discarded.
                    function(BehaviorArgumentValue<Args>(arguments[I])...);
                }
            }

            template<class C, class R, class MemberFunction, class... Args, std::size_t... I>
            static void InvokeMember(const BehaviorMethod* method, MemberFunction function, BehaviorArgument* result,
                VQStd::span<BehaviorArgument> arguments, std::index_sequence<I...>)
            {
                // Relies on CheckArguments, which has converted the argument to the class and
                // refused a missing or null object.
                C* object = *static_cast<C**>(arguments[0].m_value);
                if constexpr (std::is_void_v<R>)
                {
                    (object->*function)(BehaviorArgumentValue<Args>(arguments[I + 1])...);
                }
                else if (result)
                {
                    StoreBehaviorResult<R>(*result, (object->*function)(BehaviorArgumentValue<Args>(arguments[I + 1])...));
                }
                else
                {
                    (object->*function)(BehaviorArgumentValue<Args>(arguments[I + 1])...);
                }
                // Raised after the member has returned and its result has been stored, so a
                // handler sees the object as the call left it. Free functions raise no such
                // signal.
                SignalMemberMethodCalled(object, method);
            }
        };

        template<class R, class... Args>
        BehaviorMethodImpl::BehaviorMethodImpl(R (*function)(Args...), BehaviorContext* context, VQStd::string name)
            : BehaviorMethodImpl(context, std::move(name), false, !std::is_void_v<R>)
        {
            // The parameter list has a fixed capacity, so an overlong signature is stopped at
            // compile time. The + 1 is the result entry.
            static_assert(sizeof...(Args) + 1 <= MaxParameters, "Too many parameters for a behavior method");
            m_invoker = [function](BehaviorArgument* result, VQStd::span<BehaviorArgument> arguments)
            { InvokeFree(function, result, arguments, std::index_sequence_for<Args...>{}); };
            // The order of these calls fixes the layout that the rest of the class indexes by, so
            // the result has to come first. The comma fold below adds the parameters from left to
            // right.
            AddParameter<R>();
            (AddParameter<Args>(), ...);
        }

        template<class R, class C, class... Args>
        BehaviorMethodImpl::BehaviorMethodImpl(R (C::*function)(Args...), BehaviorContext* context, VQStd::string name)
            : BehaviorMethodImpl(context, std::move(name), true, !std::is_void_v<R>)
        {
            // The + 2 stands for the result and the object: 30 ordinary parameters make 32 entries
            // and pass, 31 do not.
            static_assert(sizeof...(Args) + 2 <= MaxParameters, "Too many parameters for a behavior method");
            // Captures this so that the signal can name the method that was called.
            m_invoker = [this, function](BehaviorArgument* result, VQStd::span<BehaviorArgument> arguments)
            { InvokeMember<C, R, R (C::*)(Args...), Args...>(this, function, result, arguments, std::index_sequence_for<Args...>{}); };
            AddParameter<R>();
            AddParameter<C*>();
            // Entry 1 exists only once the object parameter has been added.
            // DescribeBehaviorParameter sees an ordinary pointer there and cannot set this trait
            // itself.
            m_parameters[1].m_traits |= BehaviorParameter::ThisPointer;
            (AddParameter<Args>(), ...);
        }

        template<class R, class C, class... Args>
        BehaviorMethodImpl::BehaviorMethodImpl(R (C::*function)(Args...) const, BehaviorContext* context, VQStd::string name)
            : BehaviorMethodImpl(context, std::move(name), true, !std::is_void_v<R>)
        {
            static_assert(sizeof...(Args) + 2 <= MaxParameters, "Too many parameters for a behavior method");
            m_invoker = [this, function](BehaviorArgument* result, VQStd::span<BehaviorArgument> arguments)
            { InvokeMember<C, R, R (C::*)(Args...) const, Args...>(this, function, result, arguments, std::index_sequence_for<Args...>{}); };
            AddParameter<R>();
            // The object is described as a plain C* for a const member too, without the Const
            // trait. m_isConst is what records that the member leaves its object const.
            AddParameter<C*>();
            m_parameters[1].m_traits |= BehaviorParameter::ThisPointer;
            (AddParameter<Args>(), ...);
            m_isConst = true;
        }

        //! Default values of the given types, one counted value each.
        template<class... Values>
        class BehaviorValuesSpecialization : public BehaviorValues
        {
        public:
            VQ_CLASS_ALLOCATOR(BehaviorValuesSpecialization, SystemAllocator)

            explicit BehaviorValuesSpecialization(Values... values)
                : m_values{ BehaviorDefaultValuePtr(new BehaviorDefaultValue(std::forward<Values>(values)))... }
            {
            }

            std::size_t GetNumValues() const override { return sizeof...(Values); }
            BehaviorDefaultValuePtr GetDefaultValue(std::size_t index) const override
            {
                if (index >= sizeof...(Values))
                {
                    VQ_Assert(false, "Invalid value index!");
                    return {};
                }
                // Hands out a further counted reference, so a method that took the value keeps it
                // after this object is gone.
                return m_values[index];
            }

        private:
            // C++ has no arrays of length zero. Without values the one element stays empty, and
            // GetNumValues() still reports 0.
            BehaviorDefaultValuePtr m_values[sizeof...(Values) > 0 ? sizeof...(Values) : 1];
        };
    } // namespace Internal

    template<class T>
    BehaviorDefaultValue::BehaviorDefaultValue(T&& value)
    {
        using Stored = std::remove_cvref_t<T>;
        static_assert(sizeof(Stored) <= 32 && alignof(Stored) <= 32, "A default value must fit in 32 bytes");
        // Assigns only the BehaviorParameter part of the argument, leaving its buffer and value
        // address to the next lines. T keeps its reference, so an lvalue is described with the
        // Reference trait, while BehaviorValuesSpecialization passes rvalues and gets none.
        static_cast<BehaviorParameter&>(m_argument) = Internal::DescribeBehaviorParameter<T>();
        void* storage = m_argument.m_conversionBuffer.allocate(sizeof(Stored), alignof(Stored));
        m_argument.m_value = ::new (storage) Stored(std::forward<T>(value));
        // The value was built by placement new, so ending it takes an explicit destructor call.
        // For trivial types the pointer stays unset, which DefaultValueCopies takes as nothing to
        // do.
        if constexpr (!std::is_trivially_destructible_v<Stored>)
        {
            m_valueDestructor = [](void* address) { static_cast<Stored*>(address)->~Stored(); };
        }
        if constexpr (std::is_copy_constructible_v<Stored>)
        {
            // The lambda keeps the knowledge of Stored, so that the shared code behind Call can
            // copy a default without knowing its type. It gives null when the buffer has no space.
            m_valueCopier = [](const void* source, BehaviorArgument::ConversionBuffer& buffer) -> void*
            {
                void* copy = buffer.allocate(sizeof(Stored), alignof(Stored));
                return copy ? ::new (copy) Stored(*static_cast<const Stored*>(source)) : nullptr;
            };
        }
    }

    //! A default-values object for the method builders.
    template<class... Values>
    BehaviorValues* BehaviorMakeDefaultValues(Values&&... values)
    {
        // std::decay_t makes the object hold values and not references, so temporaries in the
        // argument list may end after this call. A literal such as "abc" decays to const char*:
        // the pointer is stored and not the text. The object comes from new, and whoever takes the
        // pointer owns it.
        return new Internal::BehaviorValuesSpecialization<std::decay_t<Values>...>(std::forward<Values>(values)...);
    }
} // namespace VQ
