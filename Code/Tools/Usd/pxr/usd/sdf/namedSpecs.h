#pragma once
// Sdf_NamedSpecs: the child prims or the properties of a prim spec, in
// authored order, found by name. Names are unique in the list.
//
// Most prims have a few dozen properties and a few children, and a large
// stage has hundreds of thousands of prims: a list that short is searched
// along its names, and only a longer one keeps an index by name (made when
// the list grows past ScanLimit).

#include <pxr/base/tf/token.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pxr
{
    template <class Handle>
    class Sdf_NamedSpecs
    {
    public:
        static constexpr std::size_t ScanLimit = 48;
        static constexpr std::size_t npos = static_cast<std::size_t>(-1);

        const std::vector<Handle>& Items() const { return _items; }

        // The position of the spec of that name, or npos.
        std::size_t Find(const TfToken& name) const
        {
            if (_index)
            {
                auto it = _index->find(name);
                return it == _index->end() ? npos : it->second;
            }
            for (std::size_t i = 0; i < _items.size(); ++i)
            {
                if (_items[i]->GetNameToken() == name)
                {
                    return i;
                }
            }
            return npos;
        }

        // Appends the spec; false (and nothing added) when its name is taken.
        bool Add(const Handle& spec)
        {
            const TfToken& name = spec->GetNameToken();
            if (Find(name) != npos)
            {
                return false;
            }
            _items.push_back(spec);
            if (_index)
            {
                _index->emplace(name, _items.size() - 1);
            }
            else if (_items.size() > ScanLimit)
            {
                _Reindex();
            }
            return true;
        }

        // Removes the spec of that name and returns it; null when there is none.
        Handle Remove(const TfToken& name)
        {
            const std::size_t at = Find(name);
            if (at == npos)
            {
                return nullptr;
            }
            Handle removed = std::move(_items[at]);
            _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(at));
            _index.reset();
            if (_items.size() > ScanLimit)
            {
                _Reindex();
            }
            return removed;
        }

    private:
        void _Reindex()
        {
            _index = std::make_unique<std::unordered_map<TfToken, std::size_t, TfToken::HashFunctor>>();
            _index->reserve(_items.size());
            for (std::size_t i = 0; i < _items.size(); ++i)
            {
                _index->emplace(_items[i]->GetNameToken(), i);
            }
        }

        std::vector<Handle> _items;
        std::unique_ptr<std::unordered_map<TfToken, std::size_t, TfToken::HashFunctor>> _index;
    };
} // namespace pxr
