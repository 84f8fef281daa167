/*
 * Loads and stores reflected classes that hold objects through smart or raw pointers, and checks
 * which object a pointer holds afterwards, what text comes out and what was reported. SetUp
 * registers the shared classes in m_context; a test with a class of its own registers it there
 * before its first Load or Store. The recurring question is how "$type" steers a load: left out,
 * naming a usable class, or naming one that is unknown or can't be made. Later tests cover pointer
 * cycles, deep nesting and the address text of PointerObject.
 */
#include "Serialization/Json/JsonSystemFixture.h"

#include <VqCore/Serialization/PointerObject.h>

#include "Common/SmallStack.h"

namespace PointerSerializerTests
{
    using namespace VQ::JsonSerializationResult;
    using JsonTestTypes::Shape;
    using JsonTestTypes::Square;

    // Weight is pure virtual, so no Part can be made by itself and a load into an empty pointer
    // has to learn the class from the text. The virtual destructor lets an owner delete a Bolt
    // through a Part pointer.
    struct Part
    {
        VQ_RTTI(Part, "{9A4C2E71-0B3D-4F86-A5E7-6C1D8B2F4E03}")
        virtual ~Part() = default;
        virtual int Weight() const = 0;
    };
    struct Bolt : Part
    {
        VQ_RTTI(Bolt, "{9A4C2E71-0B3D-4F86-A5E7-6C1D8B2F4E04}", Part)
        int Weight() const override { return m_weight; }
        // Differs from the 5 and 9 used in the texts, so a Bolt that no load has written to can be
        // recognised.
        int m_weight = 1;
    };

    struct Owner
    {
        VQ_TYPE_INFO(Owner, "{5B2E7D14-9C3A-4F68-A1D2-7E4B0C9F3A25}")
        VQStd::unique_ptr<Shape> m_unique;
        VQStd::shared_ptr<Shape> m_shared;
        VQStd::unique_ptr<Part> m_part;
    };

    //! A plain record without run-time type information, held through a smart pointer.
    struct Extent
    {
        VQ_TYPE_INFO(Extent, "{3C8E1F60-7A2B-4D95-B0E4-2F6A9D1C5B37}")
        int m_width = 1;
    };
    struct ExtentOwner
    {
        VQ_TYPE_INFO(ExtentOwner, "{3C8E1F60-7A2B-4D95-B0E4-2F6A9D1C5B38}")
        VQStd::shared_ptr<Extent> m_extent;
    };

    class JsonPointerSerializerTest : public JsonTestTypes::JsonSystemFixture
    {
    protected:
        // The names given to Field are the JSON keys, such as "sides" for m_sides. The extra
        // template argument names the base class, which ties Square to Shape and Bolt to Part, so
        // the derived name can be used in "$type" for a pointer to the base.
        void SetUp() override
        {
            JsonSystemFixture::SetUp();
            m_context.Class<Shape>()->Field("sides", &Shape::m_sides);
            m_context.Class<Square, Shape>()->Field("length", &Square::m_length);
            m_context.Class<Part>();
            m_context.Class<Bolt, Part>()->Field("weight", &Bolt::m_weight);
            m_context.Class<Owner>()->Field("unique", &Owner::m_unique)->Field("shared", &Owner::m_shared)->Field("part", &Owner::m_part);
            m_context.Class<Extent>()->Field("width", &Extent::m_width);
            m_context.Class<ExtentOwner>()->Field("extent", &ExtentOwner::m_extent);
        }
    };

    TEST_F(JsonPointerSerializerTest, SmartPointersKeepLoadInPlaceOrReplaceTheirObject)
    {
        Owner owner;
        // An empty object still counts as a value: the null pointer receives a new Shape, the
        // declared class, with its default fields.
        Load(owner, R"({"unique":{}})");
        ASSERT_NE(nullptr, owner.m_unique);
        EXPECT_EQ(VQ::VqTypeInfo<Shape>::Uuid(), owner.m_unique->RTTI_GetType());

        // Without "$type" the held derived object stays and is loaded in place.
        owner.m_unique = std::make_unique<Square>();
        // The address is kept because the type alone couldn't tell loading in place from
        // replacement by another Square.
        const Shape* held = owner.m_unique.get();
        Load(owner, R"({"unique":{"sides":4}})");
        EXPECT_EQ(held, owner.m_unique.get());
        EXPECT_EQ(4, owner.m_unique->m_sides);

        // "$type" naming another class replaces the object.
        owner.m_shared = VQStd::make_shared<Shape>();
        Load(owner, R"({"shared":{"$type":"Square","length":7}})");
        ASSERT_NE(nullptr, owner.m_shared);
        // Has to stop the test on failure, since the cast on the next line is valid only for a
        // Square.
        ASSERT_EQ(VQ::VqTypeInfo<Square>::Uuid(), owner.m_shared->RTTI_GetType());
        EXPECT_EQ(7, static_cast<Square*>(owner.m_shared.get())->m_length);
        EXPECT_TRUE(Reported("/shared: Successfully read data into smart pointer."));

        // JSON null empties the pointer, whereas the empty object at the start filled it.
        Load(owner, R"({"unique":null})");
        EXPECT_EQ(nullptr, owner.m_unique);
        EXPECT_TRUE(Reported("The smart pointer was explicitly set to null."));
    }

    TEST_F(JsonPointerSerializerTest, AnUnknownTypeKeepsWhatThePointerHeld)
    {
        Owner owner;
        owner.m_unique = std::make_unique<Shape>();
        const Shape* held = owner.m_unique.get();
        // "Circle" is not registered, so no target class is found. The held Shape keeps its
        // address, and its m_sides stays 0 instead of taking the 1 from the text.
        const ResultCode result = Load(owner, R"({"unique":{"$type":"Circle","sides":1}})");
        EXPECT_EQ(Processing::Halted, result.GetProcessing());
        EXPECT_EQ(held, owner.m_unique.get());
        EXPECT_EQ(0, held->m_sides);
        EXPECT_TRUE(Reported("/unique: Failed to retrieve a target type for the data in the smart pointer."));

        // Starting from null, the failed load must not leave a default Shape behind either.
        Owner empty;
        EXPECT_EQ(Processing::Halted, Load(empty, R"({"shared":{"$type":"Circle"}})").GetProcessing());
        EXPECT_EQ(nullptr, empty.m_shared);
    }

    TEST_F(JsonPointerSerializerTest, AnAbstractPointeeNeedsItsTypeNamed)
    {
        Owner owner;
        // With no "$type" and nothing held, the declared class Part is the only candidate.
        const ResultCode missing = Load(owner, R"({"part":{"weight":5}})");
        EXPECT_EQ(Outcomes::Catastrophic, missing.GetOutcome());
        // An abstract class has no factory, so no object can be made for it.
        EXPECT_TRUE(Reported("/part: Unable to find the factory needed to clear to create a new value."));
        EXPECT_EQ(nullptr, owner.m_part);

        Load(owner, R"({"part":{"$type":"Bolt","weight":5}})");
        ASSERT_NE(nullptr, owner.m_part);
        EXPECT_EQ(5, owner.m_part->Weight());
    }

    // Owns its Part through a raw pointer and deletes it on destruction. Whatever a load leaves in
    // m_part must therefore be null or a live object: if a load freed the Bolt and left the old
    // address, it would be deleted twice.
    struct RawOwner
    {
        VQ_TYPE_INFO(RawOwner, "{5B2E7D14-9C3A-4F68-A1D2-7E4B0C9F3A26}")
        ~RawOwner() { delete m_part; }
        Part* m_part = nullptr;
    };

    // A type named in the text that cannot be made (an abstract class, which has no factory) fails the load;
    // the object the pointer held must not be destroyed for it first.
    TEST_F(JsonPointerSerializerTest, ATypeThatCannotBeMadeKeepsWhatThePointerHeld)
    {
        m_context.Class<RawOwner>()->Field("part", &RawOwner::m_part);
        // Part is registered, so unlike "Circle" the name resolves; it is the making of the object
        // that fails. The same text is loaded through a raw and a smart pointer.
        const char* text = R"({"part":{"$type":"Part","weight":9}})";

        RawOwner raw;
        raw.m_part = new Bolt;
        const Part* rawHeld = raw.m_part;
        EXPECT_NE(Processing::Completed, Load(raw, text).GetProcessing());
        EXPECT_EQ(rawHeld, raw.m_part) << "raw pointer";

        Owner owner;
        owner.m_part = std::make_unique<Bolt>();
        const Part* smartHeld = owner.m_part.get();
        EXPECT_NE(Processing::Completed, Load(owner, text).GetProcessing());
        EXPECT_EQ(smartHeld, owner.m_part.get()) << "smart pointer";
        ASSERT_NE(nullptr, owner.m_part);
        // Still 1, not 9: the Bolt was neither replaced nor written to.
        EXPECT_EQ(1, owner.m_part->Weight());
    }

    TEST_F(JsonPointerSerializerTest, SmartPointersStoreTheirObjectWithItsTypeWhenDerived)
    {
        Owner owner;
        // Null pointers match those of a default Owner and are left out; the next line keeps
        // defaults and writes them as null.
        EXPECT_EQ("{}", Store(owner));
        EXPECT_EQ(R"({"unique":null,"shared":null,"part":null})", Store(owner, true));

        // Kept as a Square pointer until m_length is set, because the Shape pointer in Owner gives
        // no access to that field.
        auto square = std::make_unique<Square>();
        square->m_length = 3;
        owner.m_unique = std::move(square);
        owner.m_shared = VQStd::make_shared<Shape>();
        owner.m_shared->m_sides = 2;
        const std::string text = Store(owner);
        // Only the Square gets a "$type", since its class differs from the declared Shape. Fields
        // at their defaults are dropped: the Square's sides, which is 0, and the null part.
        EXPECT_EQ(R"({"unique":{"$type":"Square","length":3},"shared":{"sides":2}})", text);

        Owner loaded;
        Load(loaded, text.c_str());
        ASSERT_NE(nullptr, loaded.m_unique);
        ASSERT_EQ(VQ::VqTypeInfo<Square>::Uuid(), loaded.m_unique->RTTI_GetType());
        EXPECT_EQ(3, static_cast<Square*>(loaded.m_unique.get())->m_length);
        ASSERT_NE(nullptr, loaded.m_shared);
        EXPECT_EQ(2, loaded.m_shared->m_sides);
    }

    TEST_F(JsonPointerSerializerTest, SmartPointersToPlainRecordsLoadAndStoreTheDeclaredClass)
    {
        ExtentOwner owner;
        const ResultCode loaded = Load(owner, R"({"extent":{"width":7}})");
        EXPECT_NE(Processing::Halted, loaded.GetProcessing());
        ASSERT_NE(nullptr, owner.m_extent);
        EXPECT_EQ(7, owner.m_extent->m_width);
        // Extent can't be asked for its run-time type, so the declared class is used and no
        // "$type" is written.
        EXPECT_EQ(R"({"extent":{"width":7}})", Store(owner));

        // A type named in the text must be the declared one: nothing can derive from a plain record.
        ExtentOwner other;
        // Square is a registered class, so the refusal comes from its not being Extent rather than
        // from an unknown name.
        EXPECT_EQ(Processing::Halted, Load(other, R"({"extent":{"$type":"Square","length":2}})").GetProcessing());
        EXPECT_EQ(nullptr, other.m_extent);
    }

    TEST_F(JsonPointerSerializerTest, ASmartPointerHoldingAPlainRecordLoadsIntoIt)
    {
        // The held record is the declared class whether or not the text names it, so it is loaded in place.
        for (const char* json : { R"({"extent":{"width":7}})", R"({"extent":{"$type":"Extent","width":7}})" })
        {
            ExtentOwner owner;
            owner.m_extent = VQStd::make_shared<Extent>();
            const Extent* held = owner.m_extent.get();
            EXPECT_EQ(Processing::Completed, Load(owner, json).GetProcessing()) << json;
            EXPECT_EQ(held, owner.m_extent.get()) << json;
            EXPECT_EQ(7, held->m_width) << json;
        }
    }

    // Derives from Shape and points to a Shape, so a Chain can hold another Chain, to any depth or
    // in a circle.
    struct Chain : Shape
    {
        VQ_RTTI(Chain, "{9A4C2E71-0B3D-4F86-A5E7-6C1D8B2F4E05}", Shape)
        VQStd::shared_ptr<Shape> m_next;
    };

    TEST_F(JsonPointerSerializerTest, SmartPointersThatLeadBackAreRefusedInsteadOfFollowedForever)
    {
        m_context.Class<Chain, Shape>()->Field("next", &Chain::m_next);
        const auto first = VQStd::make_shared<Chain>();
        const auto second = VQStd::make_shared<Chain>();
        first->m_next = second;
        second->m_next = first;
        // The exit assertion runs its statement in a separate process, so running out of stack
        // would end that process and fail the assertion instead of taking down the whole test run.
        // Exit code 0 means the store returned.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { Store(*first); }), testing::ExitedWithCode(0), "")
            << "the store followed the pointers until the stack ran out";
        // Repeated in this process, because reports made in the other one are not visible here.
        Store(*first);
        EXPECT_TRUE(Reported("The value is nested more than 512 fields deep, which a JSON document can't hold"));
        // The objects own each other: part them so that they are freed.
        second->m_next.reset();
    }

    // Outside text decides how deep a load of objects that hold their own kind goes: a document
    // nested past what a JSON document may hold is refused instead of loaded until the stack ran out.
    TEST_F(JsonPointerSerializerTest, ALoadNestedDeeperThanADocumentMayBeIsRefused)
    {
        m_context.Class<Chain, Shape>()->Field("next", &Chain::m_next);
        // Builds the text from the outside in, then closes every brace. For 2 levels it gives
        // {"$type":"Chain","next":{"$type":"Chain","next":null}}.
        const auto nested = [](size_t levels)
        {
            std::string text;
            for (size_t level = 0; level < levels; ++level)
            {
                text += R"({"$type":"Chain","next":)";
            }
            text += "null";
            text.append(levels, '}');
            return text;
        };
        const auto load = [this](Chain& target, const std::string& text)
        {
            m_reports.clear();
            // The iterative flag keeps the parser from recursing. With the default recursive
            // parser, 20000 levels could use up the small stack before the deserializer is
            // reached.
            m_document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
            EXPECT_FALSE(m_document.HasParseError());
            VQ::JsonDeserializerContext context(m_load);
            return VQ::JsonDeserializer::Load(&target, VQ::VqTypeInfo<Chain>::Uuid(), m_document, false,
                VQ::JsonDeserializer::UseTypeDeserializer::Yes, context);
        };
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                        [&]
                        {
                            // Declared inside the lambda, so the objects made before the refusal
                            // are also destroyed on the small stack.
                            Chain root;
                            load(root, nested(20000));
                        }),
            testing::ExitedWithCode(0), "")
            << "the load followed the document until the stack ran out";

        Chain root;
        // 600 levels lie just past the limit of 512 and 100 well below it, so both sides are
        // covered without needing a small stack.
        EXPECT_EQ(Processing::Halted, load(root, nested(600)).GetProcessing());
        EXPECT_TRUE(Reported("The value is nested more than 512 objects deep"));
        Chain shallow;
        EXPECT_NE(Processing::Halted, load(shallow, nested(100)).GetProcessing());
        EXPECT_NE(nullptr, shallow.m_next);
    }

    TEST_F(JsonPointerSerializerTest, PointerObjectsRoundTripAndReadAddressTexts)
    {
        int anything = 0;
        // The address is only written, read and compared as a number, never followed, so any local
        // variable will do.
        const VQ::PointerObject pointer{ &anything, VQ::VqTypeInfo<int>::Uuid() };
        VQ::PointerObject loaded;
        Load(loaded, Store(pointer).c_str());
        EXPECT_EQ(pointer, loaded);

        struct Case
        {
            const char* m_address;
            bool m_loads;
            uintptr_t m_expected;
        };
        // Each address includes its JSON quotes because it is spliced into the text as it stands.
        // "0x10" is read as hexadecimal and "16" as decimal, so both give 16.
        const Case cases[] = {
            { R"("0x10")", true, 16 }, { R"("0X10")", true, 16 }, { R"("16")", true, 16 },
            // An address with anything after its digits, or a prefix without digits, is none.
            { R"("12ab")", false, 0 }, { R"("0x")", false, 0 },   { R"("zz")", false, 0 }, { R"("0x1g")", false, 0 },
        };
        for (const Case& c : cases)
        {
            VQ::PointerObject target{ nullptr, VQ::Uuid::CreateString("{00000000-0000-0000-0000-000000000001}") };
            const std::string json = std::string(R"({"$address":)") + c.m_address + R"(,"$type":"{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}"})";
            const ResultCode result = Load(target, json.c_str());
            // Comparing the two flags catches a bad address that loads as well as a good one that
            // fails.
            EXPECT_EQ(c.m_loads, result.GetProcessing() == Processing::Completed) << json;
            EXPECT_EQ(c.m_loads ? c.m_expected : 0, reinterpret_cast<uintptr_t>(target.m_address)) << json;
            if (!c.m_loads)
            {
                EXPECT_TRUE(Reported("Cannot convert string")) << json;
            }
        }

        // Starts with a real address, so that a load lacking both fields can be seen to leave it
        // alone. Both missing fields are reported, not just the first.
        VQ::PointerObject kept{ &anything, VQ::VqTypeInfo<int>::Uuid() };
        const ResultCode missing = Load(kept, "{}");
        EXPECT_EQ(Outcomes::Missing, missing.GetOutcome());
        EXPECT_TRUE(Reported(R"(Field "$address" is required for reading a PointerObject.)"));
        EXPECT_TRUE(Reported(R"(Field "$type" is required for reading a PointerObject.)"));
        EXPECT_EQ(&anything, kept.m_address);
        EXPECT_EQ(Outcomes::Invalid, Load(kept, "[]").GetOutcome());
    }
} // namespace PointerSerializerTests
