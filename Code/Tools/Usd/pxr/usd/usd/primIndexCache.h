#pragma once
// Usd_PrimIndexCache: the prim compositions a stage keeps, by prim path.
//
// A stage built prim by prim asks for the compositions of the prim being
// written and its ancestors over and over, and seldom again for a prim it is
// done with; a stage of hundreds of thousands of prims would otherwise keep
// one composition per prim for its whole life. So the cache keeps what was
// used lately, in two generations of at most GenerationSize entries: when
// the current one is full the older one is dropped and the current one
// becomes the older; what is found in the older one moves to the current.
// Not safe for concurrent use: the stage holds its lock around every call.

#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/primIndex.h>

#include <cstddef>
#include <unordered_map>

namespace pxr
{
    class Usd_PrimIndexCache
    {
    public:
        static constexpr std::size_t GenerationSize = 1024;

        // The kept composition of the prim, or null.
        Usd_PrimIndexPtr Find(const SdfPath& path)
        {
            if (auto it = _current.find(path); it != _current.end())
            {
                return it->second;
            }
            auto it = _older.find(path);
            if (it == _older.end())
            {
                return nullptr;
            }
            Usd_PrimIndexPtr index = std::move(it->second);
            _older.erase(it);
            Insert(path, index);
            return index;
        }

        void Insert(const SdfPath& path, Usd_PrimIndexPtr index)
        {
            if (_current.size() >= GenerationSize)
            {
                _older = std::move(_current);
                _current = {};
            }
            _current.insert_or_assign(path, std::move(index));
        }

        void Erase(const SdfPath& path)
        {
            _current.erase(path);
            _older.erase(path);
        }

        void Clear()
        {
            _current.clear();
            _older.clear();
        }

    private:
        std::unordered_map<SdfPath, Usd_PrimIndexPtr, SdfPath::Hash> _current;
        std::unordered_map<SdfPath, Usd_PrimIndexPtr, SdfPath::Hash> _older;
    };
} // namespace pxr
