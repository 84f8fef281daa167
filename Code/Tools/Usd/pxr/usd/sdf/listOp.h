#pragma once
// SdfListOp: a list edit as layers author it. Either an explicit list that
// replaces what weaker layers say, or prepended, appended and deleted items
// applied on top of them ("add" and "reorder" of older files are kept too).

#include <pxr/base/tf/token.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/sdf/reference.h>

#include <algorithm>
#include <string>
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
            op._appended = appended;
            op._deleted = deleted;
            return op;
        }

        bool IsExplicit() const { return _isExplicit; }
        bool HasKeys() const
        {
            return _isExplicit || !_added.empty() || !_prepended.empty() || !_appended.empty() || !_deleted.empty() ||
                   !_ordered.empty();
        }

        const ItemVector& GetExplicitItems() const { return _explicit; }
        const ItemVector& GetAddedItems() const { return _added; }
        const ItemVector& GetPrependedItems() const { return _prepended; }
        const ItemVector& GetAppendedItems() const { return _appended; }
        const ItemVector& GetDeletedItems() const { return _deleted; }
        const ItemVector& GetOrderedItems() const { return _ordered; }
        const ItemVector& GetItems(SdfListOpType type) const
        {
            switch (type)
            {
            case SdfListOpType::Explicit:
                return _explicit;
            case SdfListOpType::Added:
                return _added;
            case SdfListOpType::Deleted:
                return _deleted;
            case SdfListOpType::Ordered:
                return _ordered;
            case SdfListOpType::Prepended:
                return _prepended;
            case SdfListOpType::Appended:
                break;
            }
            return _appended;
        }

        // Setting explicit items makes the op explicit and drops the edits.
        void SetExplicitItems(const ItemVector& items)
        {
            _isExplicit = true;
            _explicit = items;
            _added.clear();
            _prepended.clear();
            _appended.clear();
            _deleted.clear();
            _ordered.clear();
        }
        // Setting an edit list makes the op non-explicit.
        void SetItems(SdfListOpType type, const ItemVector& items)
        {
            if (type == SdfListOpType::Explicit)
            {
                SetExplicitItems(items);
                return;
            }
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
        void AddItem(const T& item, bool prepend = true, bool front = false)
        {
            const SdfListOpType type =
                _isExplicit ? SdfListOpType::Explicit : prepend ? SdfListOpType::Prepended : SdfListOpType::Appended;
            ItemVector items = _Without(GetItems(type), item);
            items.insert(front ? items.begin() : items.end(), item);
            if (!_isExplicit)
            {
                _deleted = _Without(_deleted, item);
            }
            SetItems(type, items);
        }
        // Removes the item from every list; a non-explicit op also deletes it
        // from weaker opinions.
        void RemoveItem(const T& item)
        {
            if (_isExplicit)
            {
                _explicit = _Without(_explicit, item);
                return;
            }
            _added = _Without(_added, item);
            _prepended = _Without(_prepended, item);
            _appended = _Without(_appended, item);
            _deleted = _Without(_deleted, item);
            _deleted.push_back(item);
        }
        void Clear() { *this = SdfListOp(); }

        // Applies this op over the items of weaker opinions.
        ItemVector ApplyOperations(const ItemVector& weaker = ItemVector()) const
        {
            if (_isExplicit)
            {
                return _Unique(_explicit);
            }
            ItemVector out;
            for (const T& item : weaker)
            {
                if (!_Contains(_deleted, item))
                {
                    out.push_back(item);
                }
            }
            for (const T& item : _added)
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
                if (!_Contains(front, item) && !_Contains(_appended, item))
                {
                    rest.push_back(item);
                }
            }
            ItemVector result = front;
            result.insert(result.end(), rest.begin(), rest.end());
            for (const T& item : _appended)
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
            return a._isExplicit == b._isExplicit && a._explicit == b._explicit && a._added == b._added &&
                   a._prepended == b._prepended && a._appended == b._appended && a._deleted == b._deleted &&
                   a._ordered == b._ordered;
        }
        friend bool operator!=(const SdfListOp& a, const SdfListOp& b) { return !(a == b); }

    private:
        ItemVector& _Edit(SdfListOpType type)
        {
            return const_cast<ItemVector&>(GetItems(type));
        }
        static bool _Contains(const ItemVector& v, const T& item) { return std::find(v.begin(), v.end(), item) != v.end(); }
        static ItemVector _Without(ItemVector v, const T& item)
        {
            v.erase(std::remove(v.begin(), v.end(), item), v.end());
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

        bool _isExplicit = false;
        ItemVector _explicit;
        ItemVector _added;
        ItemVector _prepended;
        ItemVector _appended;
        ItemVector _deleted;
        ItemVector _ordered;
    };

    using SdfTokenListOp = SdfListOp<TfToken>;
    using SdfStringListOp = SdfListOp<std::string>;
    using SdfPathListOp = SdfListOp<SdfPath>;
    using SdfReferenceListOp = SdfListOp<SdfReference>;
    using SdfPayloadListOp = SdfListOp<SdfPayload>;
} // namespace pxr
