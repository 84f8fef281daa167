#pragma once
// The result of an operation that either succeeds with a value or fails with
// an error; void stands for "nothing to carry".

#include <type_traits>
#include <utility>
#include <variant>

namespace VQ
{
    struct SuccessValue
    {
    };

    template<class ValueT, class ErrorT>
    class Outcome
    {
        using StoredValue = std::conditional_t<std::is_void_v<ValueT>, SuccessValue, ValueT>;
        using StoredError = std::conditional_t<std::is_void_v<ErrorT>, SuccessValue, ErrorT>;

    public:
        static Outcome Success(StoredValue value = {}) { return Outcome(std::in_place_index<0>, std::move(value)); }
        static Outcome Failure(StoredError error = {}) { return Outcome(std::in_place_index<1>, std::move(error)); }

        bool IsSuccess() const { return m_state.index() == 0; }
        explicit operator bool() const { return IsSuccess(); }

        //! Only valid on success.
        const StoredValue& GetValue() const { return std::get<0>(m_state); }
        //! Only valid on failure.
        const StoredError& GetError() const { return std::get<1>(m_state); }

    private:
        template<std::size_t Index, class Arg>
        Outcome(std::in_place_index_t<Index> index, Arg&& arg)
            : m_state(index, std::forward<Arg>(arg))
        {
        }

        std::variant<StoredValue, StoredError> m_state;
    };
} // namespace VQ
