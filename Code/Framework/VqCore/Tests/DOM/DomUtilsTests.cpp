#include "DomTestFixture.h"

#include <VqCore/DOM/DomUtils.h>

namespace
{
    using VQ::Dom::Type;
    using VQ::Dom::Value;
    using VQ::Dom::Utils::ComparisonParameters;
    using VQ::Dom::Utils::DeepCompareIsEqual;
    using VQ::Dom::Utils::DeepCopy;
    using DomUtils = VqTest::DomFixture;

    Value Object(bool reversed)
    {
        Value object(Type::Object);
        if (reversed)
        {
            object.AddMember("b", Value("x", false));
            object.AddMember("a", Value(1));
        }
        else
        {
            object.AddMember("a", Value(1));
            object.AddMember("b", Value("x", false));
        }
        return object;
    }

    TEST_F(DomUtils, DeepComparisonByContent)
    {
        EXPECT_TRUE(DeepCompareIsEqual(Object(false), Object(true)));
        EXPECT_FALSE(DeepCompareIsEqual(Value(1), Value(1u)));
        Value shortString;
        shortString.CopyFromString("abc");
        Value sharedString(std::make_shared<const VQ::Dom::DomVector<char>>(3, 'a'));
        Value aaa("aaa", false);
        EXPECT_TRUE(DeepCompareIsEqual(sharedString, aaa));
        EXPECT_FALSE(DeepCompareIsEqual(shortString, aaa));

        Value extra = Object(false);
        extra.AddMember("c", Value());
        EXPECT_FALSE(DeepCompareIsEqual(Object(false), extra));
        Value changed = Object(false);
        changed["a"] = Value(2);
        EXPECT_FALSE(DeepCompareIsEqual(Object(false), changed));

        Value left(Type::Array);
        left.ArrayPushBack(Value(1)).ArrayPushBack(Value(2));
        Value right(Type::Array);
        right.ArrayPushBack(Value(2)).ArrayPushBack(Value(1));
        EXPECT_FALSE(DeepCompareIsEqual(left, right)) << "array order matters";
        EXPECT_FALSE(DeepCompareIsEqual(left, Object(false)));
    }

    TEST_F(DomUtils, KeysGivenTwiceCompareMemberForMember)
    {
        const Value twice = Json(R"({"dup": 1, "dup": 2})");
        ASSERT_EQ(twice.MemberCount(), 2u);
        EXPECT_TRUE(DeepCompareIsEqual(twice, Json(R"({"dup": 1, "dup": 2})")));
        EXPECT_TRUE(DeepCompareIsEqual(twice, Json(R"({"dup": 2, "dup": 1})")));
        EXPECT_FALSE(DeepCompareIsEqual(twice, Json(R"({"dup": 1, "dup": 1})")));
        EXPECT_FALSE(DeepCompareIsEqual(Json(R"({"dup": 1, "dup": 1})"), twice));
    }

    TEST_F(DomUtils, NodesCompareWithoutTheirNames)
    {
        Value first = Value::CreateNode("first");
        Value second = Value::CreateNode("second");
        for (Value* node : { &first, &second })
        {
            node->AddMember("p", Value(1));
            node->ArrayPushBack(Value(true));
        }
        EXPECT_TRUE(DeepCompareIsEqual(first, second));
        second.ArrayPushBack(Value());
        EXPECT_FALSE(DeepCompareIsEqual(first, second));
    }

    TEST_F(DomUtils, OpaqueValuesByIdentityOrByType)
    {
        Value one(VQ::Dom::OpaqueType(1));
        Value two(VQ::Dom::OpaqueType(2));
        Value text(VQ::Dom::OpaqueType(std::string("t")));
        ComparisonParameters byType;
        byType.m_treatOpaqueValuesOfSameTypeAsEqual = true;
        EXPECT_FALSE(DeepCompareIsEqual(one, two));
        EXPECT_TRUE(DeepCompareIsEqual(one, Value(one)));
        EXPECT_TRUE(DeepCompareIsEqual(one, two, byType));
        EXPECT_FALSE(DeepCompareIsEqual(one, text, byType));
    }

    TEST_F(DomUtils, DeepCopySharesNothingChangeable)
    {
        Value source = Object(false);
        source.AddMember("nested", Value(Type::Array));
        source["nested"].ArrayPushBack(Value(1));

        Value copy = DeepCopy(source);
        EXPECT_TRUE(DeepCompareIsEqual(copy, source));
        EXPECT_NE(copy, source);
        copy["nested"][0] = Value(5);
        EXPECT_EQ(static_cast<const Value&>(source)["nested"][0].GetInt64(), 1);

        Value inlineSource;
        inlineSource.CopyFromString("abc");
        EXPECT_EQ(DeepCopy(inlineSource, false).GetString().data(), inlineSource.GetString().data());
        EXPECT_NE(DeepCopy(inlineSource, true).GetString().data(), inlineSource.GetString().data());
    }
} // namespace
