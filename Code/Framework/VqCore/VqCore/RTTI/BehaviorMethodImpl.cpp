/*
 * Runs a native function from an array of type-erased arguments, or tells beforehand why it would
 * be refused. Call and IsCallable share one path: PrepareArguments fills in missing trailing
 * arguments from the defaults, then CheckArguments converts and checks the entries. Call goes on
 * to m_invoker, while IsCallable works on copies and then looks at the result slot. Index 0 of the
 * parameter and metadata arrays is the result, so argument i is described at i + 1 throughout. The
 * free functions above the class code are the type-independent half of StoreBehaviorResult and
 * decide how a result reaches the caller's slot.
 */
#include <VqCore/RTTI/BehaviorMethodImpl.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextBus.h>

#include <cstdarg>
#include <cstdio>

namespace VQ::Internal
{
    namespace
    {
        //! A refusal: the failure text for IsCallable, a warning for Call.
        void Refuse(VQStd::string* failure, const char* format, ...)
        {
            // vsnprintf cuts the text to fit, so at most 4095 characters and the terminator are
            // kept. Long names shorten the message and do not overrun the buffer.
            char buffer[4096];
            va_list args;
            va_start(args, format);
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            va_end(args);
            if (failure)
            {
                *failure = buffer;
            }
            else
            {
                // The finished text goes through "%s" because names inside it may hold percent
                // signs, which would otherwise be read as format specifiers.
                VQ_Warning("Behavior", false, "%s", buffer);
            }
        }

        // Names in the descriptions are plain pointers that may be null, and passing null for %s
        // is undefined behaviour in the printf family.
        const char* Text(const char* text)
        {
            return text ? text : "";
        }

        const char* PointerOrValue(u32 traits)
        {
            return (traits & BehaviorParameter::Pointer) != 0 ? "pointer" : "value";
        }
    } // namespace

    // A char counts as text only with the Pointer or Const trait, so const char* gains the String
    // bit and a char by value does not. The two string types gain it whatever their other traits
    // are. Bits already set are kept.
    u32 BehaviorStringTrait(const Uuid& typeId, u32 traits)
    {
        const bool charText = typeId == VqTypeInfo<char>::Uuid() && (traits & (BehaviorParameter::Pointer | BehaviorParameter::Const)) != 0;
        if (charText || typeId == VqTypeInfo<VQStd::string>::Uuid() || typeId == VqTypeInfo<VQStd::string_view>::Uuid())
        {
            traits |= BehaviorParameter::String;
        }
        return traits;
    }

    // Returns false when the result cannot go into the slot, and true otherwise, even when a copy
    // is still to be made. In that case copyInto is set and copyTarget holds the slot's value
    // address, because only the template StoreBehaviorResult knows the C++ type to assign. Pointer
    // and reference slots are finished here, as they take just an address.
    bool BehaviorStoreResultAddress(BehaviorArgument& slot, void* resultAddress, const IRttiHelper* resultRtti, const Uuid& resultTypeId,
        bool& copyInto, void*& copyTarget)
    {
        void* address = resultAddress;
        // A null result skips the conversion, so a null pointer to a derived type still reaches a
        // base pointer slot as null.
        if (slot.m_typeId != resultTypeId && resultAddress)
        {
            void* moved = nullptr;
            if (!resultRtti || !ConvertValueTo(resultAddress, resultRtti, slot.m_typeId, moved, slot.m_conversionBuffer))
            {
                return false;
            }
            if (moved)
            {
                // The conversion hands back the address of a pointer to the converted object,
                // hence the extra dereference. When it hands back nothing, the original address
                // stands.
                address = *static_cast<void**>(moved);
            }
            // A value slot of another type takes a copy only when it is the
            // enumeration's own integer type; a base object cannot take a
            // derived copy.
            if ((slot.m_traits & (BehaviorParameter::Pointer | BehaviorParameter::Reference)) == 0 &&
                GetUnderlyingTypeId(*resultRtti) != slot.m_typeId)
            {
                return false;
            }
        }
        // For a pointer slot, m_value is the address of the caller's pointer variable, which is
        // written through. A reference slot has m_value itself redirected to the result. Pointer
        // is tested first, so a slot with both traits is handled as a pointer.
        if ((slot.m_traits & BehaviorParameter::Pointer) != 0)
        {
            if (slot.m_value)
            {
                *static_cast<void**>(slot.m_value) = address;
            }
            return true;
        }
        if ((slot.m_traits & BehaviorParameter::Reference) != 0)
        {
            slot.m_value = address;
            return true;
        }
        copyInto = true;
        copyTarget = slot.m_value;
        return true;
    }

    // The callback is optional. StoreBehaviorResult comes here only past its early returns, so a
    // refused result raises no notification.
    void BehaviorResultAssigned(BehaviorArgument& slot)
    {
        if (slot.m_resultAssigned)
        {
            slot.m_resultAssigned();
        }
    }

    void* BehaviorResultBuffer(BehaviorArgument& slot, std::size_t size, std::size_t alignment)
    {
        return slot.m_conversionBuffer.allocate(size, alignment);
    }

    void SignalMemberMethodCalled(const void* object, const BehaviorMethod* method)
    {
        BehaviorObjectSignals::Event(object, &BehaviorObjectSignalsInterface::OnMemberMethodCalled, method);
    }

    namespace
    {
        //! The defaults of one call, each a copy of its own: ended when the call is over.
        class DefaultValueCopies
        {
        public:
            DefaultValueCopies() = default;
            // A copied list would hold the same addresses and run each destructor twice.
            DefaultValueCopies(const DefaultValueCopies&) = delete;
            DefaultValueCopies& operator=(const DefaultValueCopies&) = delete;
            ~DefaultValueCopies()
            {
                // Runs on each way out of Call once the copies exist, a refusal by CheckArguments
                // included.
                for (const auto& [destructor, value] : m_copies)
                {
                    destructor(value);
                }
            }

            void Copy(const BehaviorDefaultValue& defaultValue, BehaviorArgument& argument)
            {
                // The address is noted now because a later conversion may point m_value elsewhere,
                // and the destructor needs the object that was built. Nothing is noted when no
                // copy was made, as the shared default would then be ended here, or when the type
                // has no destructor to run.
                if (defaultValue.CopyValueInto(argument) && defaultValue.m_valueDestructor)
                {
                    m_copies.emplace_back(defaultValue.m_valueDestructor, argument.m_value);
                }
            }

        private:
            VQStd::fixed_vector<std::pair<BehaviorDefaultValue::ValueDestructor, void*>, BehaviorMethodImpl::MaxParameters> m_copies;
        };
    } // namespace

    // m_firstArgumentIndex is where the ordinary parameters begin: 1, just after the result, or 2
    // when the object pointer of a member takes entry 1. The parameter list is still empty here
    // and is filled by the constructor that delegates to this one.
    BehaviorMethodImpl::BehaviorMethodImpl(BehaviorContext* context, VQStd::string name, bool isMember, bool hasResult)
        : BehaviorMethod(context)
        , m_firstArgumentIndex(isMember ? 2 : 1)
        , m_hasResult(hasResult)
        , m_isMember(isMember)
    {
        m_name = std::move(name);
    }

    BehaviorMethodImpl::~BehaviorMethodImpl()
    {
        m_parameterMetadata.clear();
        m_invoker = nullptr;
    }

    // Returns the caller's own array or scratch. With three parameters and one argument supplied,
    // scratch[0] is a copy of that argument, scratch[1] and scratch[2] come from metadata entries
    // 2 and 3, and count ends at 3. For a short list, scratch needs room for GetNumArguments()
    // entries. It must not be null for an empty list either, since a null return means refusal.
    BehaviorArgument* BehaviorMethodImpl::PrepareArguments(
        VQStd::span<BehaviorArgument> arguments, BehaviorArgument* scratch, std::size_t& count, VQStd::string* failure) const
    {
        const std::size_t needed = GetNumArguments();
        count = arguments.size();
        // Surplus arguments are passed along and count includes them; the invokers made by the
        // constructors read only the positions they have parameters for. IsCallable refuses a
        // surplus before it gets here.
        if (arguments.size() >= needed)
        {
            // An empty span may have no data; the checks and the invoker need none then.
            return arguments.empty() ? scratch : arguments.data();
        }
        for (std::size_t i = 0; i < arguments.size(); ++i)
        {
            scratch[i] = arguments[i];
        }
        for (std::size_t k = arguments.size(); k < needed; ++k)
        {
            const BehaviorDefaultValuePtr& defaultValue = m_parameterMetadata[k + 1].m_defaultValue;
            if (!defaultValue)
            {
                if (failure)
                {
                    Refuse(failure, "Not enough arguments to make call to method %s. %zu supplied, needed %zu", m_name.c_str(),
                        arguments.size(), needed);
                }
                else
                {
                    Refuse(nullptr, "Not enough arguments to make a call! %d needed %d", static_cast<int>(arguments.size()), static_cast<int>(needed));
                }
                return nullptr;
            }
            scratch[k] = defaultValue->GetValue();
        }
        count = needed;
        return scratch;
    }

    // Converts the entries in place. When Call was given enough arguments, these are the caller's
    // own entries and they may be changed.
    bool BehaviorMethodImpl::CheckArguments(BehaviorArgument* arguments, VQStd::string* failure) const
    {
        // HasBusId is virtual and false in this class. A subclass that returns true must describe
        // the bus id as parameter 1 and expect it as argument 0.
        if (HasBusId() && !arguments[0].ConvertTo(m_parameters[1].m_typeId))
        {
            Refuse(failure, "Invalid BusIdType type can't convert! %s -> %s", Text(arguments[0].m_name), Text(m_parameters[1].m_name));
            if (failure)
            {
                // IsCallable reports this refusal on the trace as well.
                VQ_Warning("Behavior", false, "%s", failure->c_str());
            }
            return false;
        }
        // The invoker calls the member on the object the first argument points at: without one there is none.
        if (m_isMember && (!arguments[0].ConvertTo(m_parameters[1].m_typeId) || !arguments[0].m_value ||
                              !*static_cast<void* const*>(arguments[0].m_value)))
        {
            // Three cases end here, tested in an order that lets the last one dereference: no
            // conversion to the class, no value address, and a null object pointer at that
            // address.
            Refuse(failure, "First parameter should be the 'this' pointer for the member function! %s", m_name.c_str());
            return false;
        }
        // Parameter p takes argument p - 1, and the messages give that zero-based number. A member
        // counts its object as argument 0, so its first ordinary argument is reported as 1.
        for (std::size_t p = static_cast<std::size_t>(m_firstArgumentIndex); p < m_parameters.size(); ++p)
        {
            BehaviorArgument& argument = arguments[p - 1];
            const BehaviorParameter& parameter = m_parameters[p];
            // Every native argument is read through this address, a pointer parameter's pointer as well.
            if (!argument.m_value)
            {
                Refuse(failure, "Argument %zu of method '%s' has no value to read", p - 1, m_name.c_str());
                return false;
            }
            if (!argument.ConvertTo(parameter.m_typeId))
            {
                Refuse(failure, "Invalid parameter type for method '%s'! Can not convert method parameter %zu from %s(%s) to %s(%s)",
                    m_name.c_str(), p - 1, Text(argument.m_name), argument.m_typeId.ToFixedString().c_str(), Text(parameter.m_name),
                    parameter.m_typeId.ToFixedString().c_str());
                return false;
            }
            // Only the Pointer bit has to agree. A value and a reference both keep the object's
            // address in m_value, so they can stand in for each other, but a pointer keeps the
            // address of a pointer and would be read with one indirection too many or too few.
            if (((argument.m_traits ^ parameter.m_traits) & BehaviorParameter::Pointer) != 0)
            {
                Refuse(failure, "Argument is a \"%s\" type of %s, while parameter accepts a \"%s\" type of %s ", PointerOrValue(argument.m_traits),
                    Text(argument.m_name), PointerOrValue(parameter.m_traits), Text(parameter.m_name));
                return false;
            }
        }
        return true;
    }

    bool BehaviorMethodImpl::Call(VQStd::span<BehaviorArgument> arguments, BehaviorArgument* result) const
    {
        // Must stay declared before the default copies. Locals end in reverse order, so the
        // copies, which are built in the conversion buffers of these entries, are destroyed while
        // the buffers still exist.
        VQStd::fixed_vector<BehaviorArgument, MaxParameters> scratch;
        if (arguments.size() < GetNumArguments())
        {
            scratch.resize(GetNumArguments());
        }
        else if (arguments.empty())
        {
            // Gives PrepareArguments a real address to return for a call without arguments, since
            // null is its sign of refusal.
            scratch.resize(1);
        }
        std::size_t count = 0;
        BehaviorArgument* callArguments = PrepareArguments(arguments, scratch.data(), count, nullptr);
        if (!callArguments)
        {
            return false;
        }
        // The arguments left out run with copies of their defaults: the stored ones are shared by every call.
        DefaultValueCopies defaults;
        // Done before the checks, so that conversions act on the private copies. When enough
        // arguments were supplied, count equals their number and the loop does nothing.
        for (std::size_t k = arguments.size(); k < count; ++k)
        {
            defaults.Copy(*m_parameterMetadata[k + 1].m_defaultValue, callArguments[k]);
        }
        if (!CheckArguments(callArguments, nullptr))
        {
            return false;
        }
        // A subclass built through the protected constructor has no invoker until it sets one.
        if (!m_invoker)
        {
            VQ_Assert(false, "Bad function call!");
            return false;
        }
        m_invoker(result, VQStd::span<BehaviorArgument>(callArguments, count));
        // True means that the function ran. It does not say that the slot took the result, because
        // StoreBehaviorResult can drop one without reporting it.
        return true;
    }

    BehaviorMethod::ResultOutcome BehaviorMethodImpl::IsCallable(VQStd::span<BehaviorArgument> arguments, BehaviorArgument* result) const
    {
        const std::size_t needed = GetNumArguments();
        VQStd::string failure;
        // This also bounds the copies below: a method has at most 31 arguments beside its result
        // entry, and the vector holds 32.
        if (arguments.size() > needed)
        {
            Refuse(&failure, "Too many arguments supplied to method '%s'. Expects %zu arguments, provided %zu", m_name.c_str(), needed,
                arguments.size());
            return ResultOutcome::Failure(std::move(failure));
        }
        // The checks convert copies: converting the caller's arguments here
        // and again in Call would cast an already moved address a second time.
        VQStd::fixed_vector<BehaviorArgument, MaxParameters> copies;
        for (const BehaviorArgument& argument : arguments)
        {
            copies.emplace_back(argument);
        }
        VQStd::fixed_vector<BehaviorArgument, MaxParameters> scratch;
        // Sized as in Call, but with no entry at all when the copies themselves serve as the list.
        // The default values are not duplicated, because no native function runs here.
        scratch.resize(arguments.size() < needed ? needed : (arguments.empty() ? 1 : 0));
        std::size_t count = 0;
        BehaviorArgument* callArguments =
            PrepareArguments(VQStd::span<BehaviorArgument>(copies.data(), copies.size()), scratch.data(), count, &failure);
        if (!callArguments || !CheckArguments(callArguments, &failure))
        {
            return ResultOutcome::Failure(std::move(failure));
        }
        const BehaviorParameter& resultParameter = m_parameters[0];
        // A missing slot, or one without a type id, is accepted. A typed slot must have the
        // result's own type or one that the result's type reports through its RTTI helper.
        if (result && !result->m_typeId.IsNull() && result->m_typeId != resultParameter.m_typeId &&
            !(resultParameter.m_rttiHelper && resultParameter.m_rttiHelper->IsTypeOf(result->m_typeId)))
        {
            Refuse(&failure, "The behavior argument for the return value cannot store the return type %s",
                resultParameter.m_typeId.ToFixedString().c_str());
            return ResultOutcome::Failure(std::move(failure));
        }
        return ResultOutcome::Success();
    }

    void BehaviorMethodImpl::OverrideParameterTraits(std::size_t index, u32 addTraits, u32 removeTraits)
    {
        if (index < GetNumArguments())
        {
            BehaviorParameter& parameter = m_parameters[index + 1];
            // Removal comes before addition, so a bit in both masks ends up set. Traits 0b011 with
            // 0b001 removed and 0b100 added become 0b110.
            parameter.m_traits = addTraits | (parameter.m_traits & ~removeTraits);
        }
    }

    // Only an unbroken run of defaults at the end lowers the minimum. For three arguments with
    // defaults on the last two, entries 3 and 2 are passed over and entry 1 stops the loop, giving
    // 1. A default on the first argument alone leaves 3, since arguments can be left out only from
    // the end.
    std::size_t BehaviorMethodImpl::GetMinNumberOfArguments() const
    {
        std::size_t count = GetNumArguments();
        while (count > 0 && m_parameterMetadata[count].m_defaultValue)
        {
            --count;
        }
        return count;
    }

    const BehaviorParameter* BehaviorMethodImpl::GetArgument(std::size_t index) const
    {
        return index < GetNumArguments() ? &m_parameters[index + 1] : nullptr;
    }

    const VQStd::string* BehaviorMethodImpl::GetArgumentName(std::size_t index) const
    {
        return index < GetNumArguments() ? &m_parameterMetadata[index + 1].m_name : nullptr;
    }

    void BehaviorMethodImpl::SetArgumentName(std::size_t index, VQStd::string name)
    {
        if (index < GetNumArguments())
        {
            m_parameterMetadata[index + 1].m_name = std::move(name);
        }
    }

    const VQStd::string* BehaviorMethodImpl::GetArgumentToolTip(std::size_t index) const
    {
        return index < GetNumArguments() ? &m_parameterMetadata[index + 1].m_toolTip : nullptr;
    }

    void BehaviorMethodImpl::SetArgumentToolTip(std::size_t index, VQStd::string toolTip)
    {
        if (index < GetNumArguments())
        {
            m_parameterMetadata[index + 1].m_toolTip = std::move(toolTip);
        }
    }

    // A null default is stored and makes the argument required again. Any other must have exactly
    // the parameter's type id; a merely convertible type is refused and the earlier default stays.
    // Pointer traits are not compared here but by CheckArguments at call time.
    void BehaviorMethodImpl::SetDefaultValue(std::size_t index, BehaviorDefaultValuePtr defaultValue)
    {
        if (index >= GetNumArguments())
        {
            return;
        }
        if (defaultValue && defaultValue->GetValue().m_typeId != m_parameters[index + 1].m_typeId)
        {
            VQ_Assert(false, "Argument %zu default value type, doesn't match! Default value should be the same type! Current type %s!", index,
                Text(defaultValue->GetValue().m_name));
            return;
        }
        m_parameterMetadata[index + 1].m_defaultValue = std::move(defaultValue);
    }

    // An index out of range and an argument without a default both give an empty pointer.
    BehaviorDefaultValuePtr BehaviorMethodImpl::GetDefaultValue(std::size_t index) const
    {
        return index < GetNumArguments() ? m_parameterMetadata[index + 1].m_defaultValue : BehaviorDefaultValuePtr();
    }
} // namespace VQ::Internal
