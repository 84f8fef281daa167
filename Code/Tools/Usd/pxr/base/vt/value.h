#pragma once
// VtValue: holds one value of any scene-description value type. An empty
// value holds nothing; Get<T> on a value not holding T returns a
// default-constructed T, and the reference it returns lives as long as the
// value it came from.
//
// Small plain values (scalars, tokens, vectors of up to 16 bytes) are held
// in the value itself: a stage's attributes are mostly such values, and a
// heap block each would cost more than the value. Larger values (strings,
// arrays, matrices, dictionaries) are held once on the heap and copies share
// them; a held value is never changed in place.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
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
        {
            using S = Stored<D>;
            if constexpr (IsLocal<S>)
            {
                new (_storage) S(std::forward<T>(v));
            }
            else
            {
                new (_storage) Remote(std::make_shared<const S>(std::forward<T>(v)));
            }
            _ops = &OpsOf<S>::table;
        }

        VtValue(const VtValue& o)
            : _ops(o._ops)
        {
            _CopyFrom(o);
        }
        VtValue(VtValue&& o) noexcept
            : _ops(o._ops)
        {
            _MoveFrom(o);
        }
        VtValue& operator=(const VtValue& o)
        {
            if (this != &o)
            {
                _Reset();
                _ops = o._ops;
                _CopyFrom(o);
            }
            return *this;
        }
        VtValue& operator=(VtValue&& o) noexcept
        {
            if (this != &o)
            {
                _Reset();
                _ops = o._ops;
                _MoveFrom(o);
            }
            return *this;
        }
        ~VtValue() { _Reset(); }

        // Moves v into a new value, leaving v in its moved-from state.
        template <class T>
        static VtValue Take(T& v)
        {
            return VtValue(std::move(v));
        }

        bool IsEmpty() const { return _ops == nullptr; }
        const std::type_info& GetType() const { return _ops ? _ops->type : typeid(void); }

        template <class T>
        bool IsHolding() const
        {
            return _ops && _ops->type == typeid(T);
        }

        template <class T>
        const T& Get() const
        {
            if (IsHolding<T>())
            {
                return *static_cast<const T*>(_Data());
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
            if (!a._ops || !b._ops)
            {
                return !a._ops && !b._ops;
            }
            if (a._ops->type != b._ops->type)
            {
                return false;
            }
            const void* da = a._Data();
            const void* db = b._Data();
            return da == db || a._ops->equal(da, db);
        }
        friend bool operator!=(const VtValue& a, const VtValue& b) { return !(a == b); }

    private:
        // Text literals are held as std::string.
        template <class D>
        using Stored = std::conditional_t<std::is_same_v<D, const char*> || std::is_same_v<D, char*>, std::string, D>;

        using Remote = std::shared_ptr<const void>;
        static constexpr std::size_t LocalSize = 16;
        static_assert(sizeof(Remote) <= LocalSize);

        template <class T>
        static constexpr bool IsLocal = sizeof(T) <= LocalSize && alignof(T) <= alignof(std::max_align_t) &&
                                        alignof(T) <= 8 && std::is_trivially_copyable_v<T>;

        struct Ops
        {
            const std::type_info& type;
            bool local;
            bool (*equal)(const void* a, const void* b);
        };
        template <class T>
        struct OpsOf
        {
            static bool Equal(const void* a, const void* b)
            {
                return *static_cast<const T*>(a) == *static_cast<const T*>(b);
            }
            static inline const Ops table{ typeid(T), IsLocal<T>, &Equal };
        };

        const void* _Data() const
        {
            return _ops->local ? static_cast<const void*>(_storage) : _RemoteRef().get();
        }
        const Remote& _RemoteRef() const { return *std::launder(reinterpret_cast<const Remote*>(_storage)); }
        Remote& _RemoteRef() { return *std::launder(reinterpret_cast<Remote*>(_storage)); }

        // _ops is already o's.
        void _CopyFrom(const VtValue& o)
        {
            if (!_ops)
            {
                return;
            }
            if (_ops->local)
            {
                std::memcpy(_storage, o._storage, LocalSize);
            }
            else
            {
                new (_storage) Remote(o._RemoteRef());
            }
        }
        void _MoveFrom(VtValue& o) noexcept
        {
            if (!_ops)
            {
                return;
            }
            if (_ops->local)
            {
                std::memcpy(_storage, o._storage, LocalSize);
            }
            else
            {
                new (_storage) Remote(std::move(o._RemoteRef()));
                o._RemoteRef().~Remote();
            }
            o._ops = nullptr;
        }
        void _Reset()
        {
            if (_ops && !_ops->local)
            {
                _RemoteRef().~Remote();
            }
            _ops = nullptr;
        }

        const Ops* _ops = nullptr;
        alignas(8) unsigned char _storage[LocalSize]{};
    };
} // namespace pxr
