/*
 * Passes unordered sets to the basic container serializer and, after storing, sorts the resulting
 * JSON array in place. Loading needs no extra step because the order of the entries carries no
 * meaning for a set.
 */
#include <VqCore/Serialization/Json/UnorderedSetSerializer.h>

#include <VqCore/Serialization/Json/JsonSort.h>

namespace VQ
{
    using namespace JsonSerializationResult;

    Result JsonUnorderedSetContainerSerializer::Load(void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue,
                                                     JsonDeserializerContext& context)
    {
        return m_containerSerializer.Load(outputValue, outputValueTypeId, inputValue, context);
    }

    Result JsonUnorderedSetContainerSerializer::Store(rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue,
                                                      const Uuid& valueTypeId, JsonSerializerContext& context)
    {
        const Result result = m_containerSerializer.Store(outputValue, inputValue, defaultValue, valueTypeId, context);
        // Tested on the output because the inner serializer may have written no array; fewer than
        // two entries need no sorting.
        if (outputValue.IsArray() && outputValue.Size() >= 2)
        {
            JsonSort::SortArray(outputValue, context.GetJsonAllocator());
        }
        return result;
    }
} // namespace VQ
