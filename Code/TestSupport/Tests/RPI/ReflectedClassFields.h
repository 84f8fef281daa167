#pragma once
// What a serialize context records for one class: its version and its field
// names in order, for tests that check a class's stored form.

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RpiTest
{
    struct ExpectedClass
    {
        VQ::Uuid m_type;
        unsigned int m_version;
        std::vector<std::string> m_fields;
    };

    //! Fails the test when the class is missing or stored under another version or other fields.
    inline void ExpectReflectedAs(const VQ::SerializeContext& context, const ExpectedClass& expected)
    {
        const VQ::Serialize::ClassData* data = context.FindClassData(expected.m_type);
        ASSERT_NE(data, nullptr) << expected.m_fields.front();
        std::vector<std::string> fields;
        for (const VQ::Serialize::ClassElement& element : data->m_elements)
        {
            fields.emplace_back(element.m_name);
        }
        EXPECT_EQ(fields, expected.m_fields);
        EXPECT_EQ(data->m_version, expected.m_version) << expected.m_fields.front();
    }
} // namespace RpiTest
