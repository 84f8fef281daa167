/*
 * Wraps a vector in a shared pointer. Reads go through _Const() or straight to the storage and
 * never copy, while element changes go through _Mutable(), which first gives this array storage of
 * its own. Overload choice follows constness, so merely reading through a non-const array can
 * trigger the copy; use a const reference, cbegin() or cdata() to avoid it.
 */
#pragma once
// VtArray: a shared, copy-on-write array. Copies share storage until one of
// them is changed, so passing attribute values around costs no copying of
// their elements.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace pxr
{
    // The reference types come from the vector, so that VtArray<bool> can hand out the proxies
    // std::vector<bool> uses.
    template <class T>
    class VtArray
    {
    public:
        using value_type = T;
        using ElementType = T;
        using iterator = typename std::vector<T>::iterator;
        using const_iterator = typename std::vector<T>::const_iterator;
        using reference = typename std::vector<T>::reference;
        using const_reference = typename std::vector<T>::const_reference;

        VtArray() = default;
        explicit VtArray(std::size_t n)
            : _data(std::make_shared<std::vector<T>>(n))
        {
        }
        VtArray(std::size_t n, const T& value)
            : _data(std::make_shared<std::vector<T>>(n, value))
        {
        }
        VtArray(std::initializer_list<T> init)
            : _data(std::make_shared<std::vector<T>>(init))
        {
        }
        // The iterator_category condition keeps plain numbers out: VtArray<int>(3, 7) means three
        // sevens, not a range from 3 to 7.
        template <class It, class = typename std::iterator_traits<It>::iterator_category>
        VtArray(It first, It last)
            : _data(std::make_shared<std::vector<T>>(first, last))
        {
        }
        explicit VtArray(std::vector<T>&& v)
            : _data(std::make_shared<std::vector<T>>(std::move(v)))
        {
        }

        std::size_t size() const { return _data ? _data->size() : 0; }
        bool empty() const { return size() == 0; }

        // Needs i < size(); an array without storage has nothing to dereference here, and the same
        // holds for front() and back().
        const_reference operator[](std::size_t i) const { return (*_data)[i]; }
        reference operator[](std::size_t i) { return (*_Mutable())[i]; }
        const_reference front() const { return _data->front(); }
        const_reference back() const { return _data->back(); }

        const_iterator begin() const { return _Const().begin(); }
        const_iterator end() const { return _Const().end(); }
        const_iterator cbegin() const { return _Const().begin(); }
        const_iterator cend() const { return _Const().end(); }
        // Whichever of begin() and end() runs first detaches the array, and the other then finds
        // it unshared, so both refer to the same storage. If the array is copied while iterators
        // are held, the next non-const access moves it to new storage and they no longer refer to
        // its elements.
        iterator begin() { return _Mutable()->begin(); }
        iterator end() { return _Mutable()->end(); }

        const T* cdata() const { return _Const().data(); }
        const T* data() const { return _Const().data(); }
        T* data() { return _Mutable()->data(); }

        void push_back(const T& v) { _Mutable()->push_back(v); }
        void push_back(T&& v) { _Mutable()->push_back(std::move(v)); }
        template <class... A>
        void emplace_back(A&&... a)
        {
            _Mutable()->emplace_back(std::forward<A>(a)...);
        }
        void pop_back() { _Mutable()->pop_back(); }
        void resize(std::size_t n) { _Mutable()->resize(n); }
        void resize(std::size_t n, const T& v) { _Mutable()->resize(n, v); }
        void reserve(std::size_t n) { _Mutable()->reserve(n); }
        // Drops this array's hold on the storage, capacity included; arrays sharing it keep their
        // elements.
        void clear() { _data.reset(); }
        void assign(std::size_t n, const T& v) { _Mutable()->assign(n, v); }
        template <class It>
        void assign(It first, It last)
        {
            _Mutable()->assign(first, last);
        }
        void assign(std::initializer_list<T> init) { _Mutable()->assign(init); }
        void swap(VtArray& o) { _data.swap(o._data); }

        // True when both arrays share one storage (no copy was made).
        bool IsIdentical(const VtArray& o) const { return _data == o._data; }

        friend bool operator==(const VtArray& a, const VtArray& b)
        {
            // Shared storage settles equality without looking at the elements. An array with no
            // storage equals one with an empty vector, since both sizes are 0.
            return a._data == b._data || (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
        }
        friend bool operator!=(const VtArray& a, const VtArray& b) { return !(a == b); }

    private:
        const std::vector<T>& _Const() const
        {
            // Stands in for missing storage, so begin() and end() of an empty array come from one
            // real vector and can be compared.
            static const std::vector<T> empty;
            return _data ? *_data : empty;
        }
        std::vector<T>* _Mutable()
        {
            if (!_data)
            {
                _data = std::make_shared<std::vector<T>>();
            }
            else if (_data.use_count() > 1)
            {
                // Another array still uses the old vector, so the elements are copied and only
                // this array's pointer moves on.
                _data = std::make_shared<std::vector<T>>(*_data);
            }
            return _data.get();
        }

        std::shared_ptr<std::vector<T>> _data;
    };
} // namespace pxr
