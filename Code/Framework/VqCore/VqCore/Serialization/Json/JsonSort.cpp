/*
 * Reorders the direct elements of a JSON array, or the members of a JSON object, in place by
 * moving them into a vector, sorting that and refilling the emptied container. Both sorts rank by
 * JsonSerialization::Compare; nested containers keep their own inner order.
 */
#include <VqCore/Serialization/Json/JsonSort.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace VQ::JsonSort
{
    namespace
    {
        bool Less(const rapidjson::Value& lhs, const rapidjson::Value& rhs)
        {
            return JsonSerialization::Compare(lhs, rhs) == JsonSerializerCompareResult::Less;
        }
    } // namespace

    // The value must already be an array, and the allocator the one its contents live in, since
    // nothing is deep-copied.
    void SortArray(rapidjson::Value& array, rapidjson::Document::AllocatorType& allocator)
    {
        std::vector<rapidjson::Value> values;
        values.reserve(array.Size());
        for (rapidjson::Value& value : array.GetArray())
        {
            // Moving leaves a null behind, so resetting the array later cannot destroy the
            // contents now held in the vector.
            values.push_back(std::move(value));
        }
        std::sort(values.begin(), values.end(), Less);
        array.SetArray();
        for (rapidjson::Value& value : values)
        {
            array.PushBack(std::move(value), allocator);
        }
    }

    void SortObject(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator)
    {
        using Member = std::pair<rapidjson::Value, rapidjson::Value>;
        std::vector<Member> members;
        members.reserve(object.MemberCount());
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        {
            members.emplace_back(std::move(it->name), std::move(it->value));
        }
        std::sort(members.begin(), members.end(),
                  [](const Member& lhs, const Member& rhs)
                  {
                      // Names decide first; members with duplicate names, such as "a": 2 and "a":
                      // 1, are ordered by their values.
                      const JsonSerializerCompareResult names = JsonSerialization::Compare(lhs.first, rhs.first);
                      return names != JsonSerializerCompareResult::Equal ? names == JsonSerializerCompareResult::Less : Less(lhs.second, rhs.second);
                  });
        // Empties the object first, otherwise AddMember would append after the moved-out null
        // members.
        object.SetObject();
        for (Member& member : members)
        {
            object.AddMember(std::move(member.first), std::move(member.second), allocator);
        }
    }
} // namespace VQ::JsonSort
