#pragma once
// SdfListOp: a list edit as layers author it. Either an explicit list that
// replaces what weaker layers say, or prepended, appended and deleted items
// applied on top of them ("add" and "reorder" of older files are kept too).

#include <pxr/base/tf/token.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/sdf/reference.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace pxr
{
    enum class SdfListOpType
    {
        Explicit,
        Added,
        Deleted,
        Ordered,
        Prepended,
        Appended,
    };

    template <class T>
    class SdfListOp
    {
    public:
        using ItemVector = std::vector<T>;

        SdfListOp() = default;
        SdfListOp(const SdfListOp& o)
            : _isExplicit(o._isExplicit)
            , _explicit(o._explicit)
            , _prepended(o._prepended)
            , _others(o._others ? std::make_unique<Others>(*o._others) : nullptr)
        {
        }
        SdfListOp(SdfListOp&&) noexcept = default;
        SdfListOp& operator=(const SdfListOp& o)
        {
            if (this != &o)
            {
                *this = SdfListOp(o);
            }
            return *this;
        }
        SdfListOp& operator=(SdfListOp&&) noexcept = default;

        static SdfListOp CreateExplicit(const ItemVector& items = ItemVector())
        {
            SdfListOp op;
            op.SetExplicitItems(items);
            return op;
        }
        static SdfListOp Create(const ItemVector& prepended = ItemVector(), const ItemVector& appended = ItemVector(),
                                const ItemVector& deleted = ItemVector())
        {
            SdfListOp op;
            op._prepended = prepended;
            if (!appended.empty() || !deleted.empty())
            {
                op._OthersForWriting().appended = appended;
                op._OthersForWriting().deleted = deleted;
            }
            return op;
        }

        bool IsExplicit() const { return _isExplicit; }
        bool HasKeys() const
        {
            return _isExplicit || !_prepended.empty() ||
                   (_others && (!_others->added.empty() || !_others->appended.empty() || !_others->deleted.empty() ||
                                !_others->ordered.empty()));
        }

        const ItemVector& GetExplicitItems() const { return _explicit; }
        const ItemVector& GetAddedItems() const { return GetItems(SdfListOpType::Added); }
        const ItemVector& GetPrependedItems() const { return _prepended; }
        const ItemVector& GetAppendedItems() const { return GetItems(SdfListOpType::Appended); }
        const ItemVector& GetDeletedItems() const { return GetItems(SdfListOpType::Deleted); }
        const ItemVector& GetOrderedItems() const { return GetItems(SdfListOpType::Ordered); }
        const ItemVector& GetItems(SdfListOpType type) const
        {
            switch (type)
            {
            case SdfListOpType::Explicit:
                return _explicit;
            case SdfListOpType::Prepended:
                return _prepended;
            default:
                break;
            }
            if (!_others)
            {
                static const ItemVector none;
                return none;
            }
            return _others->Items(type);
        }

        // Setting explicit items makes the op explicit and drops the edits.
        void SetExplicitItems(const ItemVector& items)
        {
            _addIndex.reset();
            _isExplicit = true;
            _explicit = items;
            _prepended.clear();
            _others.reset();
        }
        // Setting an edit list makes the op non-explicit.
        void SetItems(SdfListOpType type, const ItemVector& items)
        {
            if (type == SdfListOpType::Explicit)
            {
                SetExplicitItems(items);
                return;
            }
            _addIndex.reset();
            if (_isExplicit)
            {
                _isExplicit = false;
                _explicit.clear();
            }
            _Edit(type) = items;
        }
        void SetAddedItems(const ItemVector& items) { SetItems(SdfListOpType::Added, items); }
        void SetPrependedItems(const ItemVector& items) { SetItems(SdfListOpType::Prepended, items); }
        void SetAppendedItems(const ItemVector& items) { SetItems(SdfListOpType::Appended, items); }
        void SetDeletedItems(const ItemVector& items) { SetItems(SdfListOpType::Deleted, items); }
        void SetOrderedItems(const ItemVector& items) { SetItems(SdfListOpType::Ordered, items); }
        void ClearAndMakeExplicit() { SetExplicitItems(ItemVector()); }

        // Adds the item as authoring tools do: to the explicit list when the op
        // is explicit, else to the prepended (or appended) items, at their
        // front or back; an earlier occurrence there moves, a deletion of it goes.
        // Edits the list in place: an importer adds thousands of targets to one
        // relationship, and a copy of the list per item made that quadratic in
        // allocations.
        void AddItem(const T& item, bool prepend = true, bool front = false)
        {
            const SdfListOpType list = _isExplicit ? SdfListOpType::Explicit : prepend ? SdfListOpType::Prepended : SdfListOpType::Appended;
            ItemVector& items = list == SdfListOpType::Appended ? _OthersForWriting().appended : _Edit(list);
            if (!_IsSurelyAbsent(list, items, item))
            {
                _Remove(items, item);
            }
            items.insert(front ? items.begin() : items.end(), item);
            if (!_isExplicit && _others)
            {
                _Remove(_others->deleted, item);
            }
        }
        // Removes the item from every list; a non-explicit op also deletes it
        // from weaker opinions.
        void RemoveItem(const T& item)
        {
            _addIndex.reset();
            if (_isExplicit)
            {
                _explicit = _Without(_explicit, item);
                return;
            }
            Others& others = _OthersForWriting();
            others.added = _Without(others.added, item);
            _prepended = _Without(_prepended, item);
            others.appended = _Without(others.appended, item);
            others.deleted = _Without(others.deleted, item);
            others.deleted.push_back(item);
        }
        void Clear() { *this = SdfListOp(); }

        // Applies this op over the items of weaker opinions.
        ItemVector ApplyOperations(const ItemVector& weaker = ItemVector()) const
        {
            if (_isExplicit)
            {
                return _Unique(_explicit);
            }
            const ItemVector& deleted = GetDeletedItems();
            const ItemVector& added = GetAddedItems();
            const ItemVector& appended = GetAppendedItems();
            ItemVector out;
            for (const T& item : weaker)
            {
                if (!_Contains(deleted, item))
                {
                    out.push_back(item);
                }
            }
            for (const T& item : added)
            {
                if (!_Contains(out, item))
                {
                    out.push_back(item);
                }
            }
            ItemVector front;
            for (const T& item : _prepended)
            {
                if (!_Contains(front, item))
                {
                    front.push_back(item);
                }
            }
            ItemVector rest;
            for (const T& item : out)
            {
                if (!_Contains(front, item) && !_Contains(appended, item))
                {
                    rest.push_back(item);
                }
            }
            ItemVector result = front;
            result.insert(result.end(), rest.begin(), rest.end());
            for (const T& item : appended)
            {
                if (!_Contains(result, item))
                {
                    result.push_back(item);
                }
            }
            return result;
        }

        friend bool operator==(const SdfListOp& a, const SdfListOp& b)
        {
            return a._isExplicit == b._isExplicit && a._explicit == b._explicit && a._prepended == b._prepended &&
                   a.GetAddedItems() == b.GetAddedItems() && a.GetAppendedItems() == b.GetAppendedItems() &&
                   a.GetDeletedItems() == b.GetDeletedItems() && a.GetOrderedItems() == b.GetOrderedItems();
        }
        friend bool operator!=(const SdfListOp& a, const SdfListOp& b) { return !(a == b); }

    private:
        // The lists other than explicit and prepended ones, which are what
        // layers mostly author (a stage holds an op per applied schema list,
        // relationship and connection): made when one of them is written.
        struct Others
        {
            ItemVector added;
            ItemVector deleted;
            ItemVector ordered;
            ItemVector appended;

            ItemVector& Items(SdfListOpType type)
            {
                switch (type)
                {
                case SdfListOpType::Added:
                    return added;
                case SdfListOpType::Deleted:
                    return deleted;
                case SdfListOpType::Ordered:
                    return ordered;
                default:
                    break;
                }
                return appended;
            }
            const ItemVector& Items(SdfListOpType type) const { return const_cast<Others*>(this)->Items(type); }
        };

        Others& _OthersForWriting()
        {
            if (!_others)
            {
                _others = std::make_unique<Others>();
            }
            return *_others;
        }
        ItemVector& _Edit(SdfListOpType type)
        {
            if (type == SdfListOpType::Explicit)
            {
                return _explicit;
            }
            return type == SdfListOpType::Prepended ? _prepended : _OthersForWriting().Items(type);
        }
        static constexpr bool _hashable = requires(const T& item) {
            { std::hash<T>{}(item) } -> std::convertible_to<std::size_t>;
        };
        // Whether the item is surely not in the list AddItem is about to edit,
        // told from the hashes of that list's items: an importer adds a target
        // per body of a large scene to each of thousands of relationships, and
        // a scan of the list per addition made the whole conversion cubic.
        bool _IsSurelyAbsent(SdfListOpType list, const ItemVector& items, const T& item)
        {
            if constexpr (_hashable)
            {
                if (!_addIndex || _addIndex->list != list)
                {
                    _addIndex = std::make_unique<AddIndex>();
                    _addIndex->list = list;
                    for (const T& present : items)
                    {
                        _addIndex->hashes.insert(std::hash<T>{}(present));
                    }
                }
                return _addIndex->hashes.insert(std::hash<T>{}(item)).second;
            }
            else
            {
                return false;
            }
        }
        static bool _Contains(const ItemVector& v, const T& item) { return std::find(v.begin(), v.end(), item) != v.end(); }
        static void _Remove(ItemVector& v, const T& item) { v.erase(std::remove(v.begin(), v.end(), item), v.end()); }
        static ItemVector _Without(ItemVector v, const T& item)
        {
            _Remove(v, item);
            return v;
        }
        static ItemVector _Unique(const ItemVector& v)
        {
            ItemVector out;
            for (const T& item : v)
            {
                if (!_Contains(out, item))
                {
                    out.push_back(item);
                }
            }
            return out;
        }

        // The hashes of the items of the one list AddItem edits in turn; any
        // other edit drops them, and a copy starts without.
        struct AddIndex
        {
            SdfListOpType list = SdfListOpType::Explicit;
            std::unordered_set<std::size_t> hashes;
        };

        bool _isExplicit = false;
        ItemVector _explicit;
        ItemVector _prepended;
        std::unique_ptr<Others> _others;
        std::unique_ptr<AddIndex> _addIndex;
    };

    using SdfTokenListOp = SdfListOp<TfToken>;
    using SdfStringListOp = SdfListOp<std::string>;
    using SdfPathListOp = SdfListOp<SdfPath>;
    using SdfReferenceListOp = SdfListOp<SdfReference>;
    using SdfPayloadListOp = SdfListOp<SdfPayload>;
} // namespace pxr
