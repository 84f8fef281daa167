#pragma once
// VtDictionary: text keys to values, kept sorted by key (the order in which
// the text format writes them).

#include <pxr/base/vt/value.h>

#include <map>
#include <string>

namespace pxr
{
    class VtDictionary : public std::map<std::string, VtValue>
    {
    public:
        using std::map<std::string, VtValue>::map;

        const VtValue* GetValueAtPath(const std::string& key) const
        {
            auto it = find(key);
            return it == end() ? nullptr : &it->second;
        }
        void SetValueAtPath(const std::string& key, const VtValue& v) { (*this)[key] = v; }
    };
} // namespace pxr
