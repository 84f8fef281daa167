/*
 * Checks that a DataElementNode tree stores objects, gives them back and can be edited in between.
 * Most tests share one fixture: SetUp registers the classes in its context, RootOf makes an empty
 * typed root, SetData or AddElement fills it, and GetData or GetDataHierarchy reads it into a
 * separate object. Problems show up on two channels, the count of an ErrorHandler passed to the
 * call and the messages a RecordingTrace caught, and the tests distinguish between them. The
 * pointer tests also compare a global count of live shapes before and after a load. The tests at
 * the end cover the upgrade records that a class description keeps for renamed or retyped fields.
 */
#include <VqCore/Serialization/DataElementNode.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/ReflectionApplicationStub.h>
#include <Tests/Serialization/LiveShapes.h>
#include <Tests/Serialization/PairOfIntsContainer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
    using VQ::SerializeContext;
    using VQ::Serialize::ClassData;
    using VQ::Serialize::ClassElement;
    using VQ::Serialize::DataElement;
    using VQ::Serialize::DataElementNode;
    using VQ::Serialize::NameCrc;

    // One field, used both nested in Outer and as a root of its own. SetUp gives it version 2 and
    // Outer version 3, so a test can tell whose version a node carries.
    struct Inner
    {
        VQ_TYPE_INFO(Inner, "{6D1C2B3A-4F5E-4A7B-8C9D-0E1F2A3B4C01}")
        int m_count = 0;
    };
    using VqTest::Circle;
    using VqTest::g_liveShapes;
    using VqTest::PairOfInts;
    using VqTest::Shape;
    using VqTest::Square;

    //! Stored with a serializer of its own and no fields.
    struct Opaque
    {
        VQ_TYPE_INFO(Opaque, "{6D1C2B3A-4F5E-4A7B-8C9D-0E1F2A3B4C0F}")
    };

    // A plain value, a nested class and a flag: storing the whole object must give exactly three
    // sub-elements.
    struct Outer
    {
        VQ_TYPE_INFO(Outer, "{6D1C2B3A-4F5E-4A7B-8C9D-0E1F2A3B4C02}")
        float m_scale = 0.0f;
        Inner m_inner;
        bool m_flag = false;
    };

    class DataElementNodeTest : public ::testing::Test
    {
    protected:
        // gtest builds a new fixture for each test, so what one test registers or removes in
        // m_context does not reach the next. The pair container is registered by address, which is
        // why it is a member and not a local here.
        void SetUp() override
        {
            m_context.Class<Inner>()->Version(2)->Field("count", &Inner::m_count);
            m_context.Class<Outer>()->Version(3)->Field("scale", &Outer::m_scale)->Field("inner", &Outer::m_inner)->Field("flag", &Outer::m_flag);
            m_context.Class<PairOfInts>()->DataContainer(&m_pairContainer);
        }

        //! A root node of type T as an object stream would hand it over.
        template<class T>
        DataElementNode RootOf()
        {
            // Convert takes the id and version of T from the context, so T has to be registered
            // there first; int, float and the like are found without any call in SetUp. The name
            // set beforehand survives the conversion.
            DataElementNode root;
            root.SetName("root");
            root.Convert<T>(m_context);
            return root;
        }

        // Declared ahead of the context, so it is constructed before it and destroyed after it.
        VqTest::RecordingTrace m_trace;
        SerializeContext m_context{ true, false };
        VqTest::PairContainer m_pairContainer;
        // Counts over the whole test and is not reset between calls, so the totals expected at the
        // end of a test are sums.
        SerializeContext::ErrorHandler m_errors;
    };

    TEST_F(DataElementNodeTest, SetDataHierarchyAndGetDataHierarchyRoundTrip)
    {
        Outer source;
        source.m_scale = 2.5f;
        source.m_inner.m_count = 17;
        source.m_flag = true;
        DataElementNode root = RootOf<Outer>();
        ASSERT_TRUE(root.SetData(m_context, source, &m_errors));

        // One element for each registered field of Outer; the int of Inner sits one level further
        // down.
        ASSERT_EQ(root.GetNumSubElements(), 3);
        DataElementNode* inner = root.FindSubElement(NameCrc("inner"));
        ASSERT_NE(inner, nullptr);
        // The nested node carries the version of its own class, 2, and not the 3 of the object
        // around it.
        EXPECT_EQ(inner->GetVersion(), 2u);
        ASSERT_EQ(inner->GetNumSubElements(), 1);
        int count = 0;
        EXPECT_TRUE(inner->GetSubElement(0).GetData(count));
        EXPECT_EQ(count, 17);

        // The target starts from the defaults 0, 0 and false, so each value checked below must
        // have come out of the node.
        Outer loaded;
        EXPECT_TRUE(root.GetData(loaded, &m_errors));
        EXPECT_EQ(loaded.m_scale, 2.5f);
        EXPECT_EQ(loaded.m_inner.m_count, 17);
        EXPECT_TRUE(loaded.m_flag);
        EXPECT_EQ(m_errors.GetErrorCount(), 0u);
    }

    // A converter that stores a new object into the element it was handed: what the element held before goes.
    TEST_F(DataElementNodeTest, SetDataHierarchyReplacesWhatTheNodeHeld)
    {
        Outer first;
        first.m_scale = 1.0f;
        first.m_inner.m_count = 3;
        DataElementNode root = RootOf<Outer>();
        ASSERT_TRUE(root.SetData(m_context, first, &m_errors));
        Outer second;
        second.m_scale = 7.0f;
        second.m_inner.m_count = 9;
        second.m_flag = true;
        // The node already has three children from the first object. The count is still 3
        // afterwards, where appending would give 6 or run into the refusal of duplicate names.
        EXPECT_TRUE(root.SetDataHierarchy(m_context, &second, VQ::VqTypeInfo<Outer>::Uuid(), &m_errors));
        EXPECT_EQ(root.GetNumSubElements(), 3);
        Outer loaded;
        EXPECT_TRUE(root.GetData(loaded, &m_errors));
        EXPECT_EQ(loaded.m_scale, 7.0f);
        EXPECT_EQ(loaded.m_inner.m_count, 9);
        EXPECT_TRUE(loaded.m_flag);

        // A container allows equal names, so leftovers would not be refused here. If the old 10
        // stayed beside the new 40, the pair would load with two values used and 10 in front.
        DataElementNode pair = RootOf<PairOfInts>();
        const int index = pair.AddElement<int>(m_context, "element");
        ASSERT_TRUE(pair.GetSubElement(index).SetData(m_context, 10));
        PairOfInts replacement;
        replacement.m_values[0] = 40;
        replacement.m_used = 1;
        EXPECT_TRUE(pair.SetDataHierarchy(m_context, &replacement, VQ::VqTypeInfo<PairOfInts>::Uuid(), &m_errors));
        PairOfInts loadedPair;
        EXPECT_TRUE(pair.GetDataHierarchy(&loadedPair, VQ::VqTypeInfo<PairOfInts>::Uuid(), &m_errors));
        EXPECT_EQ(loadedPair.m_used, 1);
        EXPECT_EQ(loadedPair.m_values[0], 40);
        EXPECT_EQ(m_errors.GetErrorCount(), 0u);
        EXPECT_TRUE(m_trace.Messages("error").empty());
    }

    TEST_F(DataElementNodeTest, LookupsOfAbsentNames)
    {
        // The root has a type but no children, so the lookups answer with -1, nullptr or false.
        // Removing by index is stricter: 3 is out of range and raises an assert, which the trace
        // records while the test carries on.
        DataElementNode root = RootOf<Outer>();
        EXPECT_EQ(root.FindElement(NameCrc("missing")), -1);
        EXPECT_EQ(root.FindSubElement(NameCrc("missing")), nullptr);
        EXPECT_FALSE(root.RemoveElementByName(NameCrc("missing")));
        root.RemoveElement(3);
        EXPECT_TRUE(m_trace.HasAssert("Invalid index passed to RemoveElement"));
    }

    TEST_F(DataElementNodeTest, DuplicateNamesAreRefusedOnlyOutsideContainers)
    {
        DataElementNode root = RootOf<Outer>();
        const ClassData& intData = *m_context.FindClassData(VQ::VqTypeInfo<int>::Uuid());
        // AddElement returns the index of the new child, so 0 is a success and -1 the refusal. A
        // caller must test for a negative index before using it.
        EXPECT_EQ(root.AddElement(m_context, "x", intData), 0);
        EXPECT_EQ(root.AddElement(m_context, "x", intData), -1);
        EXPECT_EQ(m_trace.Messages("error").size(), 1u);

        // Entries of a container all carry the same name, so here the second one is accepted and
        // gets index 1.
        DataElementNode pair = RootOf<PairOfInts>();
        EXPECT_EQ(pair.AddElement(m_context, "element", intData), 0);
        EXPECT_EQ(pair.AddElement(m_context, "element", intData), 1);

        // An id the context does not know also yields -1, but is reported as an assert and not as
        // an error.
        EXPECT_EQ(root.AddElement(m_context, "y", VQ::Uuid::CreateName("not registered")), -1);
        EXPECT_TRUE(m_trace.HasAssert("You are adding element to an unregistered class!"));
    }

    TEST_F(DataElementNodeTest, ConvertEmptiesTheNodeUnlessTheNameIsTaken)
    {
        DataElementNode root = RootOf<Outer>();
        // Not the registered version, so the 3 read after Convert shows that the node ended up
        // with the version of the class.
        root.SetVersion(1);
        ASSERT_TRUE(root.SetData(m_context, Outer{}, nullptr));
        ASSERT_EQ(root.GetNumSubElements(), 3);
        EXPECT_TRUE(root.Convert<Outer>(m_context));
        EXPECT_EQ(root.GetNumSubElements(), 0);
        EXPECT_EQ(root.GetVersion(), 3u);
        EXPECT_STREQ(root.GetNameString(), "root");

        // The name asked for already belongs to a child of this node. The conversion is refused
        // before anything changes: type, child and all stay as they were.
        DataElementNode node = RootOf<Outer>();
        node.AddElement<int>(m_context, "taken");
        EXPECT_FALSE(node.Convert(m_context, "taken", VQ::VqTypeInfo<Inner>::Uuid()));
        EXPECT_EQ(node.GetId(), VQ::VqTypeInfo<Outer>::Uuid());
        EXPECT_EQ(node.GetNumSubElements(), 1);
    }

    TEST_F(DataElementNodeTest, GetDataOfSerializedValues)
    {
        // A freshly converted node has a type but no bytes. Reading it succeeds and leaves the
        // target alone, so true does not prove that a value was stored.
        DataElementNode node = RootOf<int>();
        int untouched = 5;
        EXPECT_TRUE(node.GetData(untouched)); // no payload
        EXPECT_EQ(untouched, 5);

        // A text payload, as XML and JSON streams store it, becomes binary once.
        DataElement& element = node.GetRawDataElement();
        // The array holds four bytes with its terminator, but three are written, so the reader has
        // to go by m_dataSize and cannot rely on a closing null.
        const char text[] = "123";
        element.m_byteStream.Write(3, text);
        // Writing leaves the stream position behind the text; without going back, a read would
        // start after the last digit.
        element.m_byteStream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        element.m_dataSize = 3;
        element.m_dataType = DataElement::DT_TEXT;
        // The first read parses the text and rewrites the element in place: the type becomes
        // DT_BINARY and the size goes from 3 characters to sizeof(int). Even reading therefore
        // changes the node.
        int value = 0;
        EXPECT_TRUE(node.GetData(value));
        EXPECT_EQ(value, 123);
        EXPECT_EQ(element.m_dataType, DataElement::DT_BINARY);
        EXPECT_EQ(element.m_dataSize, sizeof(int));
        // Set back to 0 so that the second read, now from the binary form, has to deliver 123
        // again.
        value = 0;
        EXPECT_TRUE(node.GetData(value));
        EXPECT_EQ(value, 123);

        // The node is an int, and float is refused in both directions without conversion. Each
        // refusal adds one error, hence the count of 2.
        float wrongType = 0.0f;
        EXPECT_FALSE(node.GetData(wrongType, &m_errors));
        EXPECT_FALSE(node.SetData(m_context, wrongType, &m_errors));
        EXPECT_EQ(m_errors.GetErrorCount(), 2u);
    }

    TEST_F(DataElementNodeTest, StoredTextThatIsNoValueFailsEveryRead)
    {
        // A version converter may read an element more than once; an old text that is no number of the
        // type must not read as "no payload" (true, value untouched) the second time.
        const char* const texts[] = { "x", "-3", "70000", "1e3", "" };
        // For an unsigned short these fail for different reasons: "x" is no number, "-3" is
        // negative, "70000" is above 65535 and "1e3" has characters left after the 1. The empty
        // text is the exception handled below.
        for (const char* text : texts)
        {
            DataElementNode node = RootOf<unsigned short>();
            DataElement& element = node.GetRawDataElement();
            element.m_byteStream.Write(std::strlen(text), text);
            element.m_byteStream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            element.m_dataSize = std::strlen(text);
            element.m_dataType = DataElement::DT_TEXT;
            if (element.m_dataSize == 0)
            {
                // No text at all is the same as no payload, which reads as the value left alone.
                unsigned short untouched = 9;
                EXPECT_TRUE(node.GetData(untouched));
                EXPECT_EQ(untouched, 9);
                continue;
            }
            // The second pass matters because a successful read turns text into binary; a failed
            // one must leave the element in a state that fails again. The preset 9 shows that the
            // target is not written.
            for (int read = 0; read < 2; ++read)
            {
                unsigned short value = 9;
                EXPECT_FALSE(node.GetData(value)) << text << " read " << read;
                EXPECT_EQ(value, 9) << text;
            }

            // The same through a walk of the enclosing object, twice.
            DataElementNode root = RootOf<Inner>();
            // The field of Inner is an int, so the same texts are judged by another range here
            // than in the reads above.
            const int index = root.AddElement<int>(m_context, "count");
            ASSERT_GE(index, 0);
            DataElement& count = root.GetSubElement(index).GetRawDataElement();
            count.m_byteStream.Write(std::strlen(text), text);
            count.m_byteStream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            count.m_dataSize = std::strlen(text);
            count.m_dataType = DataElement::DT_TEXT;
            for (int read = 0; read < 2; ++read)
            {
                // A new handler for each walk, so the count stands for this walk alone.
                SerializeContext::ErrorHandler errors;
                Inner loaded;
                loaded.m_count = 9;
                // "-3" and "70000" fit an int and load as -3 and 70000 without an error. "x" and
                // "1e3" do not: the walk returns false, m_count stays 9 and one error is counted.
                // atoi would make 1 of "1e3", so it is consulted just for the texts that are whole
                // numbers.
                const bool whole = std::strcmp(text, "-3") == 0 || std::strcmp(text, "70000") == 0;
                EXPECT_EQ(root.GetDataHierarchy(&loaded, VQ::VqTypeInfo<Inner>::Uuid(), &errors), whole) << text << " walk " << read;
                EXPECT_EQ(loaded.m_count, whole ? std::atoi(text) : 9) << text;
                EXPECT_EQ(errors.GetErrorCount(), whole ? 0u : 1u) << text;
            }
        }
    }

    TEST_F(DataElementNodeTest, StaleStoredFieldIsSkippedWithAWarning)
    {
        DataElementNode root = RootOf<Outer>();
        // Outer has no field of this name. It is added ahead of "scale" so that the 4.0f loaded
        // below proves the walk goes on after the skipped element.
        root.AddElement<int>(m_context, "removedField");
        const int scaleIndex = root.AddElement<float>(m_context, "scale");
        ASSERT_TRUE(root.GetSubElement(scaleIndex).SetData(m_context, 4.0f));
        Outer loaded;
        EXPECT_TRUE(root.GetDataHierarchy(&loaded, VQ::VqTypeInfo<Outer>::Uuid(), &m_errors));
        EXPECT_EQ(loaded.m_scale, 4.0f);
        EXPECT_EQ(m_trace.Messages("warning").size(), 1u);
    }

    // A stored element of another type than the object given (old or hand-edited data read by a version
    // converter) must not be walked with the stored type's layout: its fields would land past the object.
    TEST_F(DataElementNodeTest, GetDataHierarchyRefusesAnObjectOfAnotherType)
    {
        Outer source;
        source.m_scale = 2.5f;
        source.m_inner.m_count = 17;
        source.m_flag = true;
        DataElementNode root = RootOf<Outer>();
        ASSERT_TRUE(root.SetData(m_context, source, &m_errors));

        // The array sits directly behind the target to catch stray writes. With four-byte int and
        // float and no hidden members, walking the stored Outer would put its scale over m_count,
        // the 17 into m_after[0] and the flag into m_after[1].
        struct Guarded
        {
            Inner m_target;
            int m_after[4] = { 1, 2, 3, 4 };
        } guarded;
        // The caller states the type of its object by id, and that id is compared with the one
        // stored in the node. The mismatch costs one assert and the target is not touched.
        EXPECT_FALSE(root.GetDataHierarchy(&guarded.m_target, VQ::VqTypeInfo<Inner>::Uuid(), &m_errors));
        EXPECT_EQ(guarded.m_target.m_count, 0);
        EXPECT_EQ(std::vector<int>(std::begin(guarded.m_after), std::end(guarded.m_after)), (std::vector<int>{ 1, 2, 3, 4 }));
        EXPECT_EQ(m_trace.Messages("assert").size(), 1u);
    }

    // The elements that fit are loaded, but a container cut short fails the load, with an error handler or without.
    TEST_F(DataElementNodeTest, FullContainerReportsTheElementAndFailsTheLoad)
    {
        DataElementNode root = RootOf<PairOfInts>();
        // A PairOfInts has room for two values, so the third element, index 2, is the one turned
        // away.
        for (int value : { 10, 20, 30 })
        {
            const int index = root.AddElement<int>(m_context, "element");
            root.GetSubElement(index).SetData(m_context, value);
        }
        for (SerializeContext::ErrorHandler* errors : { &m_errors, static_cast<SerializeContext::ErrorHandler*>(nullptr) })
        {
            SCOPED_TRACE(errors ? "with an error handler" : "without one");
            // Each pass must produce its own single error message, so those of the pass before are
            // dropped.
            m_trace.Clear();
            PairOfInts loaded;
            EXPECT_FALSE(root.GetDataHierarchy(&loaded, VQ::VqTypeInfo<PairOfInts>::Uuid(), errors));
            EXPECT_EQ(loaded.m_used, 2);
            EXPECT_EQ(loaded.m_values[0], 10);
            EXPECT_EQ(loaded.m_values[1], 20);
            ASSERT_EQ(m_trace.Messages("error").size(), 1u);
            EXPECT_TRUE(m_trace.Messages("error").at(0).find("Element 2 will not be added to container.") != std::string::npos);
        }
        // One and not two: the second pass had no handler to count in, though its message still
        // reached the trace.
        EXPECT_EQ(m_errors.GetErrorCount(), 1u);
    }

    TEST_F(DataElementNodeTest, CopyOfAnElementReadsItsOwnBuffer)
    {
        DataElementNode node = RootOf<int>();
        ASSERT_TRUE(node.SetData(m_context, 77));
        // Copied while the node holds 77; the node is then overwritten with 1. Reading 77 shows
        // that the bytes were duplicated, and the pointer check shows that m_stream was redirected
        // to the copy's own m_byteStream. Copied as it was, it would still point at the buffer of
        // the source.
        DataElementNode copy = node;
        node.SetData(m_context, 1);
        int value = 0;
        EXPECT_TRUE(copy.GetData(value));
        EXPECT_EQ(value, 77);
        EXPECT_EQ(copy.GetRawDataElement().m_stream, &copy.GetRawDataElement().m_byteStream);

        // Moving takes the payload and resets the source, which is left with size 0 and a null id.
        DataElement moved(std::move(copy.GetRawDataElement()));
        EXPECT_EQ(moved.m_dataSize, sizeof(int));
        EXPECT_EQ(copy.GetRawDataElement().m_dataSize, 0u);
        EXPECT_TRUE(copy.GetRawDataElement().m_id.IsNull());
    }

    //! Owns what its pointer fields hold, as a loaded object does.
    struct PointerHolder
    {
        VQ_TYPE_INFO(PointerHolder, "{6D1C2B3A-4F5E-4A7B-8C9D-0E1F2A3B4C12}")
        PointerHolder() = default;
        // The destructor deletes both shapes, so a copy sharing the pointers would delete them a
        // second time.
        PointerHolder(const PointerHolder&) = delete;
        ~PointerHolder()
        {
            delete m_plain;
            delete m_derived;
        }
        Shape* m_plain = nullptr;
        Shape* m_derived = nullptr; //!< holds a derived shape through its base
    };

    TEST_F(DataElementNodeTest, GetDataIntoAPointerThatHoldsAnObjectOfTheStoredClassDestroysIt)
    {
        // The stored pointee replaced the one the pointer held, which was never destroyed.
        m_context.Class<Shape>()->Field("sides", &Shape::m_sides);
        // Naming Shape as the base makes "sides" part of a stored Square, and lets the stored
        // class differ from the declared type of the pointer field.
        m_context.Class<Square, Shape>()->Field("length", &Square::m_length);
        m_context.Class<PointerHolder>()->Field("plain", &PointerHolder::m_plain)->Field("derived", &PointerHolder::m_derived);
        {
            // The block ends the lives of both holders before the final count, so that a shape
            // left over by the load shows up as a number other than 0.
            PointerHolder source;
            source.m_plain = new Shape();
            source.m_plain->m_sides = 7;
            auto* square = new Square();
            square->m_sides = 4;
            square->m_length = 1.5f;
            source.m_derived = square;
            DataElementNode root = RootOf<PointerHolder>();
            ASSERT_TRUE(root.SetData(m_context, source, &m_errors));

            PointerHolder loaded;
            loaded.m_plain = new Shape();
            loaded.m_derived = new Square();
            // Four shapes at this point. The load creates two and must destroy the two the target
            // held, so the count is 4 again; leaving the held ones alive would make it 6.
            const int liveBefore = g_liveShapes; // two in the source, two held by the target
            ASSERT_TRUE(root.GetData(loaded, &m_errors));
            EXPECT_EQ(g_liveShapes, liveBefore) << "each held pointee gave way to the stored one";
            ASSERT_NE(loaded.m_plain, nullptr);
            EXPECT_EQ(loaded.m_plain->m_sides, 7);
            // The field is a Shape pointer, so the cast is what shows that a real Square was
            // created, with its inherited field as well as its own.
            auto* loadedSquare = VQ::RttiCast<Square>(loaded.m_derived);
            ASSERT_NE(loadedSquare, nullptr);
            EXPECT_EQ(loadedSquare->m_sides, 4);
            EXPECT_EQ(loadedSquare->m_length, 1.5f);
        }
        EXPECT_EQ(g_liveShapes, 0);
        EXPECT_EQ(m_errors.GetErrorCount(), 0u);
    }

    TEST_F(DataElementNodeTest, GetDataIntoAPointerThatHoldsAnObjectOfASiblingClassDestroysIt)
    {
        // The node carries the stored class's data only; the held sibling is destroyed with its own class's data,
        // which the application's serialize context holds.
        VqTest::ReflectionApplicationStub application;
        // Both contexts get the same three classes: the fixture's context describes the stored
        // data, the application's is where the class of the held object is looked up.
        for (SerializeContext* context : { &m_context, &application.Serialize() })
        {
            context->Class<Shape>()->Field("sides", &Shape::m_sides);
            context->Class<Square, Shape>()->Field("length", &Square::m_length);
            context->Class<Circle, Shape>()->Field("radius", &Circle::m_radius)->Field("segments", &Circle::m_segments);
        }
        m_context.Class<PointerHolder>()->Field("plain", &PointerHolder::m_plain)->Field("derived", &PointerHolder::m_derived);
        {
            PointerHolder source;
            auto* square = new Square();
            square->m_length = 2.5f;
            source.m_derived = square;
            DataElementNode root = RootOf<PointerHolder>();
            ASSERT_TRUE(root.SetData(m_context, source, &m_errors));

            PointerHolder loaded;
            loaded.m_derived = new Circle();
            // Two shapes here. The load adds a square and must remove the circle; a circle left
            // alive would make it 3.
            const int liveBefore = g_liveShapes; // the source's square and the target's circle
            ASSERT_TRUE(root.GetData(loaded, &m_errors));
            EXPECT_EQ(g_liveShapes, liveBefore) << "the held circle gave way to the stored square";
            auto* loadedSquare = VQ::RttiCast<Square>(loaded.m_derived);
            ASSERT_NE(loadedSquare, nullptr);
            EXPECT_EQ(loadedSquare->m_length, 2.5f);
        }
        EXPECT_EQ(g_liveShapes, 0);
        g_liveShapes = 0;
        EXPECT_EQ(m_errors.GetErrorCount(), 0u);
    }

    TEST(DataPatchUpgradeTest, OrderingAndDuplicates)
    {
        using VQ::Serialize::DataPatchUpgrade;
        // Upgrades of a field sort by the version they start from, lowest first, and among equal
        // starts the one reaching furthest comes first: 0 to 5 stands before 1 to 3, which stands
        // before 1 to 2.
        EXPECT_TRUE(DataPatchUpgrade("a", 1, 3) < DataPatchUpgrade("a", 1, 2));
        EXPECT_TRUE(DataPatchUpgrade("a", 0, 5) < DataPatchUpgrade("a", 1, 3));
        EXPECT_FALSE(DataPatchUpgrade("a", 1, 2) < DataPatchUpgrade("a", 1, 3));

        VqTest::RecordingTrace trace;
        VQ::Serialize::DataPatchUpgradeHandler handler;
        // Two renames of the same field between the same versions clash: the second raises the
        // assert and is not kept. The retype differs in kind, so the set ends up with two entries.
        handler.AddFieldUpgrade(new VQ::Serialize::DataPatchNameUpgrade(1, 2, "old", "new"));
        handler.AddFieldUpgrade(new VQ::Serialize::DataPatchNameUpgrade(1, 2, "old", "newer"));
        handler.AddFieldUpgrade(new DataPatchUpgrade("old", 1, 2)); // a retype at the same versions is kept
        EXPECT_TRUE(trace.HasAssert("Duplicate upgrade to field old from version 1 to version 2"));
        // Upgrades are filed by the hash of the field's stored name and then by the version they
        // start from.
        const auto& upgrades = handler.GetUpgrades().at(NameCrc("old")).at(1);
        ASSERT_EQ(upgrades.size(), 2u);
        // The rename comes ahead of the retype although both go from 1 to 2, and "new" shows that
        // the earlier rename was the one kept.
        EXPECT_EQ((*upgrades.begin())->GetUpgradeType(), VQ::Serialize::NameChange);
        EXPECT_EQ((*upgrades.begin())->GetNewName(), "new");
    }

    TEST_F(DataElementNodeTest, NameChangeRecordsAnUpgradeThatRenamesTheStoredField)
    {
        // Inner described anew, with the rename among its fields.
        m_context.EnableRemoveReflection();
        // While removal is enabled, the same Class call takes the description out and does not add
        // one. It has to be disabled again before the next line, or Inner could not be registered
        // anew.
        m_context.Class<Inner>();
        m_context.DisableRemoveReflection();
        m_context.Class<Inner>()->Version(2)->Field("count", &Inner::m_count)->NameChange(1, 2, "oldCount", "count");
        // A class with a serializer of its own is stored as one value without child nodes, so
        // there is no field a rename could apply to, and the call asserts.
        m_context.Class<Opaque>()->SerializeWithNoData()->NameChange(1, 2, "a", "b");
        EXPECT_TRUE(m_trace.HasAssert("Class has a custom serializer, and can not have per-node version upgrades."));

        // The record is found under the old name, since that is what stored data of version 1
        // carries.
        const ClassData* inner = m_context.FindClassData(VQ::VqTypeInfo<Inner>::Uuid());
        const auto& upgrades = inner->m_dataPatchUpgrader.GetUpgrades().at(NameCrc("oldCount")).at(1);
        ASSERT_EQ(upgrades.size(), 1u);

        // The one child is stored as "oldCount" at index 0. Applying the upgrade renames it in
        // place: "count" is then found at index 0 and the old name no longer at all.
        DataElementNode node = RootOf<Inner>();
        node.AddElement<int>(m_context, "oldCount");
        (*upgrades.begin())->Apply(m_context, node);
        EXPECT_EQ(node.FindElement(NameCrc("count")), 0);
        EXPECT_EQ(node.FindElement(NameCrc("oldCount")), -1);
    }
} // namespace
