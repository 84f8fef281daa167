/*
 * Rebuilds a JSON tree node by node so that each string, member name and array block is allocated
 * from the given allocator. The second overload wraps the first and returns the copy by value,
 * which RapidJSON moves.
 */
#include <VqCore/Serialization/Json/JsonDeepCopy.h>

namespace VQ
{
    // target must neither be source nor contain it: SetObject and SetArray discard the old content
    // before the source is read.
    void JsonDeepCopy(rapidjson::Value& target, const rapidjson::Value& source, rapidjson::Document::AllocatorType& allocator)
    {
        switch (source.GetType())
        {
        case rapidjson::kStringType:
            target.SetString(source.GetString(), source.GetStringLength(), allocator);
            break;
        case rapidjson::kObjectType:
            target.SetObject();
            for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member)
            {
                // The constructor that takes an allocator copies the characters; without it the
                // name would only point into the source.
                rapidjson::Value name(member->name.GetString(), member->name.GetStringLength(), allocator);
                rapidjson::Value value;
                JsonDeepCopy(value, member->value, allocator);
                // AddMember moves name and value and leaves both null, hence fresh ones in each
                // round.
                target.AddMember(name, value, allocator);
            }
            break;
        case rapidjson::kArrayType:
            target.SetArray();
            // Sizes the block once, so PushBack never has to regrow it.
            target.Reserve(source.Size(), allocator);
            for (const rapidjson::Value& element : source.GetArray())
            {
                rapidjson::Value value;
                JsonDeepCopy(value, element, allocator);
                target.PushBack(value, allocator);
            }
            break;
        default:
            // Numbers, booleans and null own no memory.
            target.CopyFrom(source, allocator);
            break;
        }
    }

    rapidjson::Value JsonDeepCopy(const rapidjson::Value& source, rapidjson::Document::AllocatorType& allocator)
    {
        rapidjson::Value copy;
        JsonDeepCopy(copy, source, allocator);
        return copy;
    }
} // namespace VQ
