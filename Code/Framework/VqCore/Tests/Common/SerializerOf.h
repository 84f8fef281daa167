#pragma once
// The data serializer a serialize context registered for a type.

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

namespace VqTest
{
    template<class T>
    VQ::Serialize::IDataSerializer& SerializerOf(const VQ::SerializeContext& context)
    {
        const auto* data = context.FindClassData(VQ::VqTypeInfo<T>::Uuid());
        EXPECT_NE(data, nullptr);
        return *data->m_serializer;
    }
} // namespace VqTest
