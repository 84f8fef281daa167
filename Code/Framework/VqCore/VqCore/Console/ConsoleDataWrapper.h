#pragma once
// A console variable: the value, its guard and its change callback, together
// with the functor that names it in the console. Arithmetic values are atomics
// that any thread may read without a lock; every other type is read and
// written under the wrapper's mutex. The change callback runs on the thread
// that changed the value, outside the mutex.
//
//   VQ_CVAR(int32_t, cl_answer, 42, nullptr, VQ::ConsoleFunctorFlags::Null, "The answer");
//   VQ_CVAR_EXTERNED(int32_t, cl_answer); // in another file
//   int32_t answer = cl_answer;

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Console/ConsoleTypeHelpers.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <atomic>
#include <mutex>
#include <type_traits>

namespace VQ
{
    template<class BaseType>
    inline constexpr ThreadSafety ConsoleThreadSafety = std::is_arithmetic_v<BaseType> ? ThreadSafety::UseStdAtomic : ThreadSafety::RequiresLock;

    template<class BaseType, ThreadSafety Safety = ConsoleThreadSafety<BaseType>>
    class ConsoleDataWrapper
    {
    public:
        using CallbackFunc = void (*)(const BaseType&);

        ConsoleDataWrapper(const BaseType& value, CallbackFunc callback, const char* name, const char* desc, ConsoleFunctorFlags flags)
            : m_value(value)
            , m_callback(callback)
            , m_functor(name, desc, flags, VqTypeInfo<BaseType>::Uuid(), *this, &ConsoleDataWrapper::SetFromArguments)
        {
        }

        ConsoleDataWrapper(const ConsoleDataWrapper&) = delete;
        ConsoleDataWrapper& operator=(const ConsoleDataWrapper&) = delete;

        BaseType Get() const
        {
            if constexpr (Safety == ThreadSafety::UseStdAtomic)
            {
                return m_value.load();
            }
            else
            {
                std::scoped_lock lock(m_mutex);
                return m_value;
            }
        }
        operator BaseType() const { return Get(); }

        //! Stores the value; a change runs the change callback.
        ConsoleDataWrapper& operator=(const BaseType& value)
        {
            Store(value);
            return *this;
        }

        //! Parses the arguments; an unparsable or unchanged value changes nothing. False when the text did not
        //! parse; an unchanged value was still accepted, and so is the bare name, which only shows the value.
        bool SetFromArguments(const ConsoleCommandContainer& arguments)
        {
            if (arguments.empty())
            {
                return true;
            }
            BaseType value = Get();
            if (!ConsoleTypeHelpers::StringSetToValue(value, arguments))
            {
                return false;
            }
            Store(value);
            return true;
        }

        void GetValueAsString(CVarFixedString& outText) const { ConsoleTypeHelpers::ValueToString(Get(), outText); }

        ConsoleFunctorBase& GetFunctor() { return m_functor; }

    private:
        void Store(const BaseType& value)
        {
            if constexpr (Safety == ThreadSafety::UseStdAtomic)
            {
                if (m_value.load() == value)
                {
                    return;
                }
                m_value.exchange(value);
            }
            else
            {
                std::scoped_lock lock(m_mutex);
                if (m_value == value)
                {
                    return;
                }
                m_value = value;
            }
            if (m_callback)
            {
                m_callback(Get());
            }
        }

        struct Empty
        {
        };
        using MutexType = std::conditional_t<Safety == ThreadSafety::RequiresLock, std::mutex, Empty>;
        using ValueType = std::conditional_t<Safety == ThreadSafety::UseStdAtomic, std::atomic<BaseType>, BaseType>;

        [[no_unique_address]] mutable MutexType m_mutex;
        ValueType m_value;
        CallbackFunc m_callback = nullptr;
        ConsoleFunctor<ConsoleDataWrapper, true> m_functor;
    };
} // namespace VQ

#define VQ_CVAR(type, name, defaultValue, callback, flags, description) \
    ::VQ::ConsoleDataWrapper<type> name(defaultValue, callback, #name, description, flags)

#define VQ_CVAR_EXTERNED(type, name) extern ::VQ::ConsoleDataWrapper<type> name
