#pragma once
// Sorting of JSON arrays and objects in place under the JSON comparison, for
// serializers that write unordered containers so that equal containers give
// equal text. The sorts are not stable.

#include <rapidjson/document.h>

namespace VQ::JsonSort
{
    //! Elements in ascending order.
    void SortArray(rapidjson::Value& array, rapidjson::Document::AllocatorType& allocator);
    //! Members in ascending order of name, members of equal name by value.
    void SortObject(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator);
} // namespace VQ::JsonSort
