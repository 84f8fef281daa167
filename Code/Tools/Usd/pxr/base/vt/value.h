#pragma once
// VtValue: holds one value of any scene-description value type. Copies share
// the held object, which is never changed in place. An empty value holds
// nothing; Get<T> on a value not holding T returns a default-constructed T.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace pxr
{
    class VtValue
    {
    public:
        VtValue() = default;

        template <class T, class D = std::decay_t<T>, class = std::enable_if_t<!std::is_same_v<D, VtValue>>>
        VtValue(T&& v)
            : _holder(std::make_shared<const Holder<Stored<D>>>(Stored<D>(std::forward<T>(v))))
        {
        }

        // Moves v into a new value, leaving v in its moved-from state.
        template <class T>
        static VtValue Take(T& v)
        {
            return VtValue(std::move(v));
        }

        bool IsEmpty() const { return _holder == nullptr; }
        const std::type_info& GetType() const { return _holder ? _holder->Type() : typeid(void); }

        template <class T>
        bool IsHolding() const
        {
            return _holder && _holder->Type() == typeid(T);
        }

        template <class T>
        const T& Get() const
        {
            if (IsHolding<T>())
            {
                return static_cast<const Holder<T>*>(_holder.get())->value;
            }
            static const T fallback{};
            return fallback;
        }

        template <class T>
        T GetWithDefault(const T& def = T()) const
        {
            return IsHolding<T>() ? Get<T>() : def;
        }

        friend bool operator==(const VtValue& a, const VtValue& b)
        {
            if (a._holder == b._holder)
            {
                return true;
            }
            if (!a._holder || !b._holder || a._holder->Type() != b._holder->Type())
            {
                return false;
            }
            return a._holder->Equal(*b._holder);
        }
        friend bool operator!=(const VtValue& a, const VtValue& b) { return !(a == b); }

    private:
        // Text literals are held as std::string.
        template <class D>
        using Stored = std::conditional_t<std::is_same_v<D, const char*> || std::is_same_v<D, char*>, std::string, D>;

        struct HolderBase
        {
            virtual ~HolderBase() = default;
            virtual const std::type_info& Type() const = 0;
            virtual bool Equal(const HolderBase& o) const = 0;
        };
        template <class T>
        struct Holder final : HolderBase
        {
            template <class U>
            explicit Holder(U&& v)
                : value(std::forward<U>(v))
            {
            }
            const std::type_info& Type() const override { return typeid(T); }
            bool Equal(const HolderBase& o) const override { return value == static_cast<const Holder&>(o).value; }
            T value;
        };

        std::shared_ptr<const HolderBase> _holder;
    };
} // namespace pxr
