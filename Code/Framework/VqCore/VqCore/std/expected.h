#pragma once
// A value or an error, for results whose failure carries a reason. The
// standard library of this toolchain has no std::expected; this holder keeps
// to the part of its interface the framework uses: construction from a value
// or from an unexpected error, the tests, and the accessors. Reading the side
// that is not held is a programming error (std::get throws).

#include <VqCore/std/unexpect.h>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace VQStd
{
    template<class E>
    class unexpected
    {
    public:
        explicit unexpected(E error)
            : m_error(std::move(error))
        {
        }
        const E& error() const& { return m_error; }
        E&& error() && { return std::move(m_error); }

    private:
        E m_error;
    };

    template<class E>
    unexpected(E) -> unexpected<E>;

    template<class T, class E>
    class expected
    {
    public:
        using value_type = T;
        using error_type = E;

        template<class U = T, class = std::enable_if_t<std::is_constructible_v<T, U&&>>>
        expected(U&& value)
            : m_state(std::in_place_index<0>, std::forward<U>(value))
        {
        }
        template<class G>
        expected(unexpected<G> error)
            : m_state(std::in_place_index<1>, std::move(error).error())
        {
        }
        template<class... Args>
        explicit expected(unexpect_t, Args&&... args)
            : m_state(std::in_place_index<1>, std::forward<Args>(args)...)
        {
        }

        bool has_value() const { return m_state.index() == 0; }
        explicit operator bool() const { return has_value(); }

        T& value() & { return std::get<0>(m_state); }
        const T& value() const& { return std::get<0>(m_state); }
        T&& value() && { return std::get<0>(std::move(m_state)); }
        const E& error() const& { return std::get<1>(m_state); }

        T& operator*() & { return value(); }
        const T& operator*() const& { return value(); }
        T* operator->() { return &value(); }
        const T* operator->() const { return &value(); }

    private:
        std::variant<T, E> m_state;
    };

    //! A success without a value, or an error.
    template<class E>
    class expected<void, E>
    {
    public:
        using value_type = void;
        using error_type = E;

        expected() = default;
        template<class G>
        expected(unexpected<G> error)
            : m_error(std::in_place, std::move(error).error())
        {
        }
        template<class... Args>
        explicit expected(unexpect_t, Args&&... args)
            : m_error(std::in_place, std::forward<Args>(args)...)
        {
        }

        bool has_value() const { return !m_error.has_value(); }
        explicit operator bool() const { return has_value(); }
        const E& error() const& { return *m_error; }

    private:
        std::optional<E> m_error;
    };
} // namespace VQStd
