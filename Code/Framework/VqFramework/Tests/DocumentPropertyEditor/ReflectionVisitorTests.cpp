/*
 * Checks that visits made through the IReadWrite interface reach an IRead reader by way of
 * IReadWriteToRead, in the order they were made and with the attributes they were given. The
 * reader writes each visit down as text, so one comparison of string lists covers type, value and
 * order at once. Two further tests check that the base visitor works with no overrides, and that
 * descriptor attribute names equal their texts.
 */
#include <VqFramework/DocumentPropertyEditor/Reflection/Visitor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::Reflection;

    // Finds nothing for any name, so the tests rest on the identity of the attributes object and
    // not on what is in it.
    struct NoAttributes : IAttributes
    {
        const VQ::Dom::Value* Find(VQ::Name) const override { return nullptr; }
        const VQ::Dom::Value* Find(VQ::Name, VQ::Name) const override { return nullptr; }
        void ListAttributes(const IterationCallback&) const override {}
    };

    // Serves as its own instance: Get returns the access object itself, so no second object has to
    // be kept alive.
    struct OneObject : IObjectAccess
    {
        VQ::Uuid GetType() const override { return VQ::Uuid::CreateString("{6A7B3C10-0000-4000-8000-000000000001}"); }
        VQStd::string_view GetTypeName() const override { return "Thing"; }
        void* Get() override { return this; }
        const void* Get() const override { return this; }
    };

    //! Writes down every visit as text, and tries to change nothing (it only sees copies).
    struct RecordingReader : IRead
    {
        std::vector<std::string> m_calls;
        // Address of the attributes given to the latest recorded visit. It is compared, not read,
        // and is good only while that object lives.
        const IAttributes* m_lastAttributes = nullptr;

        // std::to_string has no overload for bool or char, so both promote to int: true is written
        // as "bool 1" and 'a' as "char 97".
        void Visit(bool value, const IAttributes& attributes) override { Record("bool " + std::to_string(value), attributes); }
        void Visit(char value, const IAttributes& attributes) override { Record("char " + std::to_string(value), attributes); }
        void Visit(int value, const IAttributes& attributes) override { Record("int " + std::to_string(value), attributes); }
        void Visit(unsigned long long value, const IAttributes& attributes) override { Record("u64 " + std::to_string(value), attributes); }
        void Visit(double value, const IAttributes& attributes) override { Record("double " + std::to_string(value), attributes); }
        void Visit(long long value, const IEnumAccess&, const IAttributes& attributes) override { Record("enum " + std::to_string(value), attributes); }
        void VisitObjectBegin(const IObjectAccess& access, const IAttributes& attributes) override
        {
            Record("begin " + std::string(access.GetTypeName()), attributes);
        }
        void VisitObjectEnd(const IObjectAccess& access, const IAttributes& attributes) override
        {
            Record("end " + std::string(access.GetTypeName()), attributes);
        }
        void Record(std::string call, const IAttributes& attributes)
        {
            m_calls.push_back(std::move(call));
            m_lastAttributes = &attributes;
        }
    };

    TEST(ReflectionVisitor, AReaderBehindTheAdapterGetsEveryVisitByValueInOrder)
    {
        RecordingReader reader;
        IReadWriteToRead adapter(&reader);
        IReadWrite& visitor = adapter;
        NoAttributes attributes;
        OneObject object;

        bool flag = true;
        char letter = 'a';
        int count = -7;
        // 1 << 40 is 1099511627776, too large for 32 bits, so a value narrowed on the way would
        // show in the text.
        unsigned long long big = 1ull << 40;
        double ratio = 0.5;
        short ignored = 3; // the reader has no short visit: the default does nothing
        visitor.VisitObjectBegin(object, attributes);
        visitor.Visit(flag, attributes);
        visitor.Visit(letter, attributes);
        visitor.Visit(count, attributes);
        visitor.Visit(ignored, attributes);
        visitor.Visit(big, attributes);
        visitor.Visit(ratio, attributes);
        visitor.Visit(42ll, reinterpret_cast<const IEnumAccess&>(object), attributes);
        visitor.VisitObjectEnd(object, attributes);

        // Nine visits go in and eight come out, as the short leaves no entry. std::to_string
        // prints a double with six decimals, hence 0.500000.
        EXPECT_EQ(reader.m_calls, (std::vector<std::string>{ "begin Thing", "bool 1", "char 97", "int -7", "u64 1099511627776",
                                      "double 0.500000", "enum 42", "end Thing" }));
        EXPECT_EQ(reader.m_lastAttributes, &attributes);
        EXPECT_EQ(count, -7);
    }

    TEST(ReflectionVisitor, AVisitorThatOverridesNothingAcceptsEveryVisit)
    {
        // IReadWrite is created directly, so this stops compiling if one of its visits becomes
        // pure virtual.
        IReadWrite visitor;
        NoAttributes attributes;
        OneObject object;
        float value = 1.5f;
        visitor.VisitObjectBegin(object, attributes);
        visitor.Visit(value, attributes);
        visitor.VisitObjectEnd(object, attributes);
        EXPECT_EQ(value, 1.5f);
    }

    TEST(ReflectionVisitor, DescriptorAttributeNamesAreTheirTexts)
    {
        EXPECT_EQ(DescriptorAttributes::SerializedPath.GetStringView(), "SerializedPath");
        EXPECT_EQ(DescriptorAttributes::ParentContainerCanBeModified.GetStringView(), "ParentContainerCanBeModified");
        EXPECT_EQ(DescriptorAttributes::ParentClassData, VQ::Name("ParentClassData"));
    }
} // namespace
