/*
 * Saves reflected C++ objects through ObjectStream as binary, XML and JSON, loads them back, and
 * compares values, reports and object lifetimes. The usual path is that a SerializeContext learns
 * the test structs, Save turns a list of roots into bytes, and Load turns bytes into raw root
 * pointers plus an overall result, which the test then checks and frees. Other tests hand-build or
 * damage the bytes, or call back into the stream or context while a walk or a load is under way.
 * The fixture's RecordingTrace collects asserts, errors and warnings, so tests clear it between
 * cases whose reports must not mix. The live-shape counter and the file-level statics are shared
 * between tests, so each test has to leave them balanced or set them before use.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataOverlay.h>
#include <VqCore/Serialization/DataOverlayTarget.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/EnumerateInstanceCallContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/IO/ShortWriteStream.h>
#include <Tests/Serialization/LiveShapes.h>
#include <Tests/Serialization/PairOfIntsContainer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using VQ::DataStream;
    using VQ::ObjectStream;
    using VQ::SerializeContext;
    using VQ::Uuid;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    using VqTest::g_liveShapes;
    using VqTest::Shape;
    using VqTest::Square;

    // Must stay an aggregate with the ratio before the count: the overlay tests build it as Inner{
    // 0.25f, 5 }. A constructor would stop that from compiling, and swapping the members would
    // send the values to the wrong fields.
    struct Inner
    {
        VQ_TYPE_INFO(Inner, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F01}")
        float m_ratio = 0.0f;
        int m_count = 0;
    };
    // Owns its shape through a raw pointer, so a test that deletes a loaded Outer also frees the
    // shape the load made for it. Copying one would make two owners of the same shape, so the
    // tests pass it by address or reference.
    struct Outer
    {
        VQ_TYPE_INFO(Outer, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F04}")
        ~Outer() { delete m_shape; }
        Inner m_inner;
        int m_value = 0;
        bool m_flag = false;
        // Declared as the base class on purpose: a stream may put a Square here, which shows
        // whether the reader keeps the derived type instead of making a plain Shape.
        Shape* m_shape = nullptr;
    };
    // Owns the rest of the list, so deleting the first link frees them all. The destructor
    // recurses one call per link, which is fine for the chain lengths used here but limits how
    // long a test chain may grow.
    struct Chain
    {
        VQ_TYPE_INFO(Chain, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F05}")
        ~Chain() { delete m_next; }
        Chain* m_next = nullptr;
        int m_depth = 0;
    };
    // One struct plays both the old and the new version of a class. The old context reflects
    // m_newName under the name "oldName" and the new one under "newName", so the value can reach
    // the member only if the version converter renames the element.
    struct Renamed
    {
        VQ_TYPE_INFO(Renamed, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F06}")
        int m_kept = 0;
        int m_newName = 0;
    };
    // The class that reader contexts leave out or deprecate, while writer contexts still know it.
    struct Removed
    {
        VQ_TYPE_INFO(Removed, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F07}")
        int m_gone = 0;
    };
    // Reflected with the Removed member between the two ints. If the reader skips that element
    // wrongly it loses its place, and m_b, which follows it, comes back with a wrong value.
    struct TwoRoots
    {
        VQ_TYPE_INFO(TwoRoots, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F08}")
        int m_a = 0;
        Removed m_removed;
        int m_b = 0;
    };

    // Registers the classes most tests need in the given context. The strings are part of the
    // stream format: the text forms carry them as they stand and the binary form carries their
    // NameCrc, so the hand-written streams further down depend on these spellings. Tests that
    // change a context call this on one of their own.
    void ReflectShapes(SerializeContext& context)
    {
        context.Class<Inner>()->Field("ratio", &Inner::m_ratio)->Field("count", &Inner::m_count);
        context.Class<Shape>()->Field("sides", &Shape::m_sides);
        // Naming Shape as the base relates the two classes in the context. An element of a class
        // with no such relation, like the Inner in a later test, is refused for a Shape pointer.
        context.Class<Square, Shape>()->Field("length", &Square::m_length);
        context.Class<Outer>()
            ->Field("inner", &Outer::m_inner)
            ->Field("value", &Outer::m_value)
            ->Field("flag", &Outer::m_flag)
            ->Field("shape", &Outer::m_shape);
        // The link comes before the depth, so in a stream the whole rest of the chain lies between
        // the start of a link and its own depth value.
        context.Class<Chain>()->Field("next", &Chain::m_next)->Field("depth", &Chain::m_depth);
    }

    //! Every member of the Outer away from its default, with a Square for its shape.
    void FillOuter(Outer& outer)
    {
        // 2.5 here and 1.25 below are exact in binary floating point, so the tests can compare
        // loaded values with == and need no tolerance.
        outer.m_inner.m_ratio = 2.5f;
        outer.m_inner.m_count = -7;
        outer.m_value = 123456;
        outer.m_flag = true;
        auto* square = new Square;
        square->m_sides = 4;
        square->m_length = 1.25f;
        outer.m_shape = square;
    }

    //! Whether the Outer holds all that FillOuter put in one.
    bool IsFilledOuter(const Outer& outer)
    {
        // An empty shape pointer or a shape of another class gives null here, and the && below
        // then stops before the square's members are read. A half-loaded Outer therefore answers
        // false without a null access.
        const auto* square = outer.m_shape ? VQ::RttiCast<const Square>(outer.m_shape) : nullptr;
        return outer.m_inner.m_ratio == 2.5f && outer.m_inner.m_count == -7 && outer.m_value == 123456 && outer.m_flag && square &&
            square->m_sides == 4 && square->m_length == 1.25f;
    }

    // Writes the roots in list order and returns the whole encoding; an empty list gives a valid
    // stream with no roots. A root is an untyped address plus a type id, so the compiler cannot
    // catch a mismatch: the id must name the object's real class.
    Bytes Save(SerializeContext& context, DataStream::StreamType type, const std::vector<std::pair<const void*, Uuid>>& roots)
    {
        Bytes bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        ObjectStream* objectStream = ObjectStream::Create(&stream, context, type);
        EXPECT_NE(objectStream, nullptr);
        for (const auto& [object, typeId] : roots)
        {
            EXPECT_TRUE(objectStream->WriteClass(object, typeId));
        }
        // Ends the encoding and destroys the object stream, so the pointer must not be used or
        // deleted after this. The bytes are complete only from here on.
        EXPECT_TRUE(objectStream->Finalize());
        return bytes;
    }

    // The result and the roots are independent: a strict load may answer false and still hand over
    // a root, so tests check both and free the roots in either case.
    struct Loaded
    {
        bool m_result = false;
        // Roots in the order the load delivered them. Nothing here frees them; the caller must, by
        // the class the id names.
        std::vector<std::pair<void*, Uuid>> m_roots;
    };

    // Flags of 0 give the lenient load, where elements that do not fit are reported and the load
    // can still succeed. FilterStrict turns such reports into a false result.
    Loaded Load(SerializeContext& context, const Bytes& bytes, VQ::u32 flags = 0)
    {
        Loaded loaded;
        // The stream takes a pointer to a container it may change, while the input is const.
        // Copying also lets one buffer be loaded many times, from its first byte each time.
        Bytes copy = bytes;
        VQ::IO::ByteContainerStream stream(&copy);
        // The call blocks until the load is over, so the callback may capture locals by reference,
        // and the root list is complete when it returns.
        loaded.m_result = ObjectStream::LoadBlocking(&stream, context,
            [&](void* object, const Uuid& typeId, SerializeContext*) { loaded.m_roots.emplace_back(object, typeId); },
            ObjectStream::FilterDescriptor({}, flags));
        return loaded;
    }

    // Copies by length and not up to a terminator, so a text with zero bytes in the middle or at
    // the end reaches the reader unchanged. The zero-byte cases rely on this.
    Bytes FromText(const std::string& text)
    {
        return Bytes(text.begin(), text.end());
    }

    std::string ToText(const Bytes& bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }

    class ObjectStreamTest : public ::testing::Test
    {
    protected:
        // Runs before each test body, so the tests of this fixture start with Inner, Shape,
        // Square, Outer and Chain known to m_context. Label, Entry and NumberLists are registered
        // by the tests that need them.
        void SetUp() override { ReflectShapes(m_context); }

        // Declared before the context, so it is constructed first and destroyed last: what the
        // context reports while it is built or torn down is still recorded.
        VqTest::RecordingTrace m_trace;
        SerializeContext m_context{ true, false };
    };

    // Takes the parameter interface and not TestWithParam, because ObjectStreamTest already
    // derives from testing::Test and a second Test base would be ambiguous.
    class ObjectStreamEncodingTest
        : public ObjectStreamTest
        , public ::testing::WithParamInterface<DataStream::StreamType>
    {
    };

    TEST_P(ObjectStreamEncodingTest, RoundTripKeepsValuesDerivedPointersAndRootOrder)
    {
        {
            // The inner block ends before the shape count is checked at the bottom, so by then the
            // source Outer has been destroyed along with its own square.
            Outer outer;
            FillOuter(outer);
            Inner second;
            second.m_count = 99;

            const Bytes bytes = Save(m_context, GetParam(), { { &outer, VQ::VqTypeInfo<Outer>::Uuid() }, { &second, VQ::VqTypeInfo<Inner>::Uuid() } });
            // Strict, so that an element the reader could not place would fail the load and not
            // pass with a mere report.
            const Loaded loaded = Load(m_context, bytes, ObjectStream::FilterStrict);
            ASSERT_TRUE(loaded.m_result) << ToText(bytes);
            ASSERT_EQ(loaded.m_roots.size(), 2u);
            ASSERT_EQ(loaded.m_roots[0].second, VQ::VqTypeInfo<Outer>::Uuid());
            ASSERT_EQ(loaded.m_roots[1].second, VQ::VqTypeInfo<Inner>::Uuid());
            auto* back = static_cast<Outer*>(loaded.m_roots[0].first);
            EXPECT_EQ(back->m_inner.m_ratio, 2.5f);
            EXPECT_EQ(back->m_inner.m_count, -7);
            EXPECT_EQ(back->m_value, 123456);
            EXPECT_TRUE(back->m_flag);
            // The cast succeeds only if the object itself was made as a Square. A Shape with the
            // right number of sides would fail here.
            auto* backSquare = dynamic_cast<Square*>(back->m_shape);
            ASSERT_NE(backSquare, nullptr);
            EXPECT_EQ(backSquare->m_sides, 4);
            EXPECT_EQ(backSquare->m_length, 1.25f);
            EXPECT_EQ(static_cast<Inner*>(loaded.m_roots[1].first)->m_count, 99);
            // Each root is deleted as the class its id named above. Deleting the Outer also frees
            // its square, which the count below depends on.
            delete back;
            delete static_cast<Inner*>(loaded.m_roots[1].first);
        }
        // Zero means that both the saved square and the loaded one are gone, and that the load
        // made no further shape and lost it.
        EXPECT_EQ(g_liveShapes, 0);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // A null pointer is recorded by absence: the writer leaves the element out and the loaded
    // member simply keeps its null default.
    TEST_P(ObjectStreamEncodingTest, NullPointerWritesNoElementAndLoadsAsNull)
    {
        Outer outer;
        const Bytes bytes = Save(m_context, GetParam(), { { &outer, VQ::VqTypeInfo<Outer>::Uuid() } });
        const Loaded loaded = Load(m_context, bytes);
        ASSERT_TRUE(loaded.m_result);
        ASSERT_EQ(loaded.m_roots.size(), 1u);
        auto* back = static_cast<Outer*>(loaded.m_roots[0].first);
        EXPECT_EQ(back->m_shape, nullptr);
        delete back;
        const std::string text = ToText(bytes);
        // The binary form holds a checksum in place of each name, so a search for text would prove
        // nothing there.
        if (GetParam() != DataStream::StreamBinary)
        {
            EXPECT_EQ(text.find("shape"), std::string::npos);
            // Finding a sibling's name shows that names do appear in this text, which gives the
            // missing "shape" above its meaning.
            EXPECT_NE(text.find("inner"), std::string::npos);
        }
    }

    // Holds a string that knows its own length, so a value with a zero byte inside can be handed
    // to the writer whole.
    struct Label
    {
        VQ_TYPE_INFO(Label, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F09}")
        VQStd::string m_text;
    };

    // Binary must return all three texts unchanged. XML and JSON must return the first two and
    // refuse the third when it is written, since the loss would otherwise show only at load time.
    TEST_P(ObjectStreamEncodingTest, ControlCharactersLoadBackAndZeroBytesAreRefusedByTheTextForms)
    {
        m_context.Class<Label>()->Field("text", &Label::m_text);
        const VQ::Serialize::ClassData* labelData = m_context.FindClassData(VQ::VqTypeInfo<Label>::Uuid());
        struct Case
        {
            std::string m_text;
            bool m_xmlCanHold;
            bool m_jsonCanHold;
        };
        // The zero text needs its explicit length: 4 letters, the zero byte and 4 letters make 9,
        // while the plain constructor would stop after "zero". The space after \x07 ends that hex
        // escape, which would otherwise go on to take in the hex digit "e" that follows.
        const Case cases[] = {
            { "tab\tline\nreturn\r", true, true },
            { "bell\x07 escape\x1b", true, true },
            { std::string("zero\0byte", 9), false, false },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            Label label;
            label.m_text = VQStd::string(c.m_text.data(), c.m_text.size());
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            // Written step by step and not through Save, because Save expects WriteClass to
            // succeed and here a refusal is sometimes the right answer.
            ObjectStream* objectStream = ObjectStream::Create(&stream, m_context, GetParam());
            const bool written = objectStream->WriteClass(&label);
            // Finalize must be called and must succeed even after a refused object, since it is
            // also what releases the object stream.
            EXPECT_TRUE(objectStream->Finalize());
            // XML carries control characters as character references; a zero byte would cut the
            // text short on reading in either text form.
            const char* refusal = GetParam() == DataStream::StreamXml && !c.m_xmlCanHold
                ? "Value of class VQStd::string holds a zero byte, which the XML format cannot store"
                : GetParam() == DataStream::StreamJson && !c.m_jsonCanHold
                ? "Value of class VQStd::string holds a zero byte, which the JSON format cannot store"
                : nullptr;
            // Binary leaves this null for every case. For the zero text in JSON, the XML test
            // fails first on the encoding, then the JSON test matches and picks the JSON message;
            // the other two texts leave it null in every encoding.
            if (refusal)
            {
                EXPECT_FALSE(written) << c.m_text;
                // Stops the test when nothing was reported, because the next line reads the first
                // error.
                ASSERT_FALSE(m_trace.Errors().empty());
                EXPECT_NE(m_trace.Errors()[0].find(refusal), std::string::npos) << m_trace.Errors()[0];
                continue;
            }
            EXPECT_TRUE(written) << c.m_text;
            const Loaded loaded = Load(m_context, bytes);
            ASSERT_TRUE(loaded.m_result) << ToText(bytes);
            ASSERT_EQ(loaded.m_roots.size(), 1u);
            auto* back = static_cast<Label*>(loaded.m_roots[0].first);
            // Compared by data and size. Going through c_str would cut both a good and a damaged
            // "zero\0byte" down to "zero" and hide the difference.
            EXPECT_EQ(std::string(back->m_text.data(), back->m_text.size()), c.m_text);
            labelData->m_factory->Destroy(back);
        }
    }

    struct Entry
    {
        VQ_TYPE_INFO(Entry, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F0A}")
        std::pair<int, VQStd::string> m_pair;
    };

    // The two entries of a pair are told apart by name, not by their order in the stream. Filling
    // slots by position would send the text of the second entry to the int.
    TEST_F(ObjectStreamTest, PairMembersLoadIntoTheirOwnSlotsWhenOneIsLeftOut)
    {
        m_context.Class<Entry>()->Field("pair", &Entry::m_pair);
        Entry entry;
        entry.m_pair = { 3, "Robots" };
        const Bytes written = Save(m_context, DataStream::StreamXml, { { &entry, VQ::VqTypeInfo<Entry>::Uuid() } });
        std::string text = ToText(written);
        const std::size_t first = text.find("field=\"value1\"");
        ASSERT_NE(first, std::string::npos) << text;
        text.replace(first, 15, "field=\"valueX\"");

        // The first member is not in the stream: the second must still go to the string, not to the int.
        const Loaded loaded = Load(m_context, FromText(text));
        ASSERT_EQ(loaded.m_roots.size(), 1u);
        auto* back = static_cast<Entry*>(loaded.m_roots[0].first);
        // The pair value-initialises its int to 0 while the saved value was 3, so 0 shows that the
        // renamed element was not loaded into it.
        EXPECT_EQ(back->m_pair.first, 0);
        EXPECT_EQ(std::string(back->m_pair.second.c_str()), "Robots");
        EXPECT_TRUE(m_trace.HasAssert("is not a valid element name for container type"));
        m_context.FindClassData(VQ::VqTypeInfo<Entry>::Uuid())->m_factory->Destroy(back);
    }

    // What the ready callback may do from inside a load: load another stream, or remove from the
    // context the class of the root it was handed or of the root that comes next. The load goes on
    // with what is still reflected, and an unknown root is reported, not guessed.
    TEST_P(ObjectStreamEncodingTest, TheReadyCallbackMayLoadAgainOrRemoveClassesFromInside)
    {
        // The Inner goes first because the callback acts when it receives that root, while the
        // Outer is still ahead in the stream.
        Inner first;
        first.m_count = 3;
        Outer second;
        second.m_value = 17;
        const Bytes bytes = Save(m_context, GetParam(), { { &first, VQ::VqTypeInfo<Inner>::Uuid() }, { &second, VQ::VqTypeInfo<Outer>::Uuid() } });
        enum class Inside
        {
            LoadAgain,
            RemoveItsOwnClass,
            RemoveTheNextRootsClass
        };
        for (const Inside inside : { Inside::LoadAgain, Inside::RemoveItsOwnClass, Inside::RemoveTheNextRootsClass })
        {
            SCOPED_TRACE(static_cast<int>(inside));
            // A context of its own for each case, since two of the three cases remove a class,
            // which would spoil the next case and the fixture's context.
            SerializeContext context{ true, false };
            ReflectShapes(context);
            std::vector<Uuid> roots;
            std::size_t nestedRoots = 0;
            Bytes copy = bytes;
            VQ::IO::ByteContainerStream stream(&copy);
            const bool result = ObjectStream::LoadBlocking(&stream, context,
                [&](void* object, const Uuid& typeId, SerializeContext*)
                {
                    roots.push_back(typeId);
                    if (typeId == VQ::VqTypeInfo<Inner>::Uuid())
                    {
                        EXPECT_EQ(static_cast<Inner*>(object)->m_count, 3);
                        // The object is freed before its class may be removed from the context
                        // below.
                        delete static_cast<Inner*>(object);
                        if (inside == Inside::LoadAgain)
                        {
                            // Loads the same bytes through the same context while the outer load
                            // is paused in this callback. Load works on its own copy of the bytes,
                            // so the outer stream's position is not moved.
                            const Loaded nested = Load(context, bytes);
                            nestedRoots = nested.m_roots.size();
                            delete static_cast<Inner*>(nested.m_roots.at(0).first);
                            delete static_cast<Outer*>(nested.m_roots.at(1).first);
                        }
                        else
                        {
                            // Between these two calls, Class<T>() takes a class out of the context
                            // where it would normally add it. The mode must be switched off again,
                            // or later registrations would remove classes too.
                            context.EnableRemoveReflection();
                            inside == Inside::RemoveItsOwnClass ? static_cast<void>(context.Class<Inner>()) : static_cast<void>(context.Class<Outer>());
                            context.DisableRemoveReflection();
                        }
                    }
                    else
                    {
                        EXPECT_EQ(static_cast<Outer*>(object)->m_value, 17);
                        delete static_cast<Outer*>(object);
                    }
                });
            // With Outer gone, the second root has an id that nobody knows. It must be skipped and
            // reported, so Inner is the one root handed over.
            if (inside == Inside::RemoveTheNextRootsClass)
            {
                EXPECT_EQ(roots, std::vector<Uuid>{ VQ::VqTypeInfo<Inner>::Uuid() }) << "a root of a removed class was made";
                EXPECT_FALSE(m_trace.Errors().empty()) << "the unknown root went unreported";
            }
            else
            {
                if (inside == Inside::LoadAgain)
                {
                    EXPECT_TRUE(result);
                }
                // Removing Inner after its root has been delivered does not touch the Outer root,
                // so both ids arrive just as they do in the nested-load case.
                EXPECT_EQ(roots, (std::vector<Uuid>{ VQ::VqTypeInfo<Inner>::Uuid(), VQ::VqTypeInfo<Outer>::Uuid() }));
            }
            // The nested load must have found both roots. In the other two cases it did not run,
            // so the count stays 0.
            EXPECT_EQ(nestedRoots, inside == Inside::LoadAgain ? 2u : 0u);
            m_trace.Clear();
        }
    }

    //! Removes the class it handles from its context when an object of it begins to load.
    class RemovingHandler : public VQ::Serialize::IEventHandler
    {
    public:
        // Runs while the reader is using the class data of this very object, which is the worst
        // moment for that data to go away.
        void OnWriteBegin(void*) override
        {
            m_context->EnableRemoveReflection();
            m_context->Class<Inner>();
            m_context->DisableRemoveReflection();
        }
        // Set by the test before the load starts; the handler dereferences it without a check.
        SerializeContext* m_context = nullptr;
    };

    // A class's event handler that removes the class as its object begins to load would free the
    // class data the reader goes on with: the removal is refused and reported until the object is loaded.
    TEST_P(ObjectStreamEncodingTest, AnEventHandlerRemovingItsClassWhileItsObjectLoadsIsRefused)
    {
        Outer outer;
        // None of the values is a default, so a refused removal that also dropped part of the
        // object would show.
        outer.m_inner.m_count = 4;
        outer.m_inner.m_ratio = 0.25f;
        outer.m_value = 6;
        const Bytes bytes = Save(m_context, GetParam(), { { &outer, VQ::VqTypeInfo<Outer>::Uuid() } });

        SerializeContext context{ true, false };
        ReflectShapes(context);
        RemovingHandler handler;
        handler.m_context = &context;
        // The context hands out const class data, so the handler is attached through a cast. It is
        // a local of this test and must live until the load is over.
        const_cast<VQ::Serialize::ClassData*>(context.FindClassData(VQ::VqTypeInfo<Inner>::Uuid()))->m_eventHandler = &handler;
        const Loaded loaded = Load(context, bytes);
        ASSERT_EQ(loaded.m_roots.size(), 1u);
        std::unique_ptr<Outer> result(static_cast<Outer*>(loaded.m_roots[0].first));
        EXPECT_TRUE(loaded.m_result);
        EXPECT_EQ(result->m_inner.m_count, 4);
        EXPECT_EQ(result->m_inner.m_ratio, 0.25f);
        EXPECT_EQ(result->m_value, 6);
        // One Inner is loaded, so the handler runs once and one assertion is expected. The load
        // itself still answers true.
        EXPECT_EQ(m_trace.Asserts().size(), 1u) << "the refusal is reported";
        EXPECT_NE(context.FindClassData(VQ::VqTypeInfo<Inner>::Uuid()), nullptr);
    }

    // GoogleTest pairs suites and tests when it starts up, so the TEST_P bodies further down run
    // in all three encodings too. The number at the end of a test's name is the index here: 0 is
    // binary, 1 is XML and 2 is JSON.
    INSTANTIATE_TEST_SUITE_P(Encodings, ObjectStreamEncodingTest,
        ::testing::Values(DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson));

    // Pins the exact output for no roots, so a change to the header, the version or the text
    // layout shows up here first.
    TEST_F(ObjectStreamTest, EmptyStreamsHaveTheirFixedForms)
    {
        // One tag byte, the version 3 as four bytes with the highest first, then a zero that ends
        // the list of roots.
        EXPECT_EQ(Save(m_context, DataStream::StreamBinary, {}), (Bytes{ 0x00, 0x00, 0x00, 0x00, 0x03, 0x00 }));
        EXPECT_EQ(ToText(Save(m_context, DataStream::StreamXml, {})), "<ObjectStream version=\"3\"/>\n");
        // The empty JSON form has no "Objects" member and no newline at its end, unlike the XML
        // form, so the reader must accept a missing list as no roots.
        EXPECT_EQ(ToText(Save(m_context, DataStream::StreamJson, {})), "{\n    \"name\": \"ObjectStream\",\n    \"version\": 3\n}");
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            const Loaded loaded = Load(m_context, Save(m_context, type, {}));
            EXPECT_TRUE(loaded.m_result);
            EXPECT_TRUE(loaded.m_roots.empty());
        }
    }

    TEST_F(ObjectStreamTest, BinaryElementLayout)
    {
        // Four different bytes, so any mix-up in byte order changes the encoding.
        int value = 0x01020304;
        const Bytes bytes = Save(m_context, DataStream::StreamBinary, { { &value, VQ::VqTypeInfo<int>::Uuid() } });
        const Uuid intId = VQ::VqTypeInfo<int>::Uuid();
        // After the five header bytes, 0x1C is 0x08 for an element, 0x10 for a value, and 4 for
        // the value's size in bytes. No name bit is set, since a root has no member name.
        Bytes expected{ 0x00, 0x00, 0x00, 0x00, 0x03, 0x1C };
        expected.insert(expected.end(), intId.m_data, intId.m_data + 16);
        // The value with its highest byte first, then one zero that closes the int element and one
        // that closes the root list.
        expected.insert(expected.end(), { 0x01, 0x02, 0x03, 0x04, 0x00, 0x00 });
        EXPECT_EQ(bytes, expected);

        // A named member gets the name bit and its CRC in big-endian order.
        Inner inner;
        const Bytes named = Save(m_context, DataStream::StreamBinary, { { &inner, VQ::VqTypeInfo<Inner>::Uuid() } });
        const VQ::u32 crc = VQ::Serialize::NameCrc("ratio");
        // The offsets read below follow from the layout: header 0 to 4, the root's flags at 5, its
        // id from 6 to 21, the first member's flags at 22 and its name checksum from 23 to 26. The
        // ratio comes first because it is reflected first.
        ASSERT_GT(named.size(), 28u);
        EXPECT_EQ(named[5], 0x08); // root: no name, no version, no value
        EXPECT_EQ(named[22], 0x08 | 0x40 | 0x10 | 4);
        EXPECT_EQ((VQ::u32(named[23]) << 24) | (VQ::u32(named[24]) << 16) | (VQ::u32(named[25]) << 8) | named[26], crc);
    }

    TEST_F(ObjectStreamTest, XmlAttributesInAnyOrderAndClassNameAsElementName)
    {
        Outer outer;
        outer.m_value = 5;
        const std::string xml = ToText(Save(m_context, DataStream::StreamXml, { { &outer, VQ::VqTypeInfo<Outer>::Uuid() } }));
        // Fixes the order in which the writer puts the attributes: name, field, value, type. The
        // stream built below shows that the reader does not depend on that order.
        EXPECT_NE(xml.find("<Class name=\"int\" field=\"value\" value=\"5\" type=\"" +
                      std::string(VQ::VqTypeInfo<int>::Uuid().ToFixedString().c_str()) + "\"/>"),
            std::string::npos)
            << xml;

        // The outer element has its type before its name, and the inner one starts with its value.
        // A reader that took attributes by position would fail here even though every attribute is
        // present.
        const std::string reordered = "<ObjectStream version=\"3\"><Class type=\"" +
            std::string(VQ::VqTypeInfo<Inner>::Uuid().ToFixedString().c_str()) + "\" name=\"Inner\"><Class value=\"42\" type=\"" +
            std::string(VQ::VqTypeInfo<int>::Uuid().ToFixedString().c_str()) + "\" field=\"count\" name=\"int\"/></Class></ObjectStream>";
        const Loaded loaded = Load(m_context, FromText(reordered), ObjectStream::FilterStrict);
        ASSERT_TRUE(loaded.m_result);
        ASSERT_EQ(loaded.m_roots.size(), 1u);
        EXPECT_EQ(static_cast<Inner*>(loaded.m_roots[0].first)->m_count, 42);
        delete static_cast<Inner*>(loaded.m_roots[0].first);
    }

    // The last two bytes of the saved stream are the zero that closes the Inner and the zero that
    // closes the root list. Losing the second costs no data and must load even in strict mode;
    // losing the first as well must not.
    TEST_F(ObjectStreamTest, BinaryStreamWithoutFinalMarkerLoads)
    {
        Inner inner;
        inner.m_count = 11;
        Bytes bytes = Save(m_context, DataStream::StreamBinary, { { &inner, VQ::VqTypeInfo<Inner>::Uuid() } });
        bytes.pop_back(); // root-level end
        const Loaded loaded = Load(m_context, bytes, ObjectStream::FilterStrict);
        EXPECT_TRUE(loaded.m_result);
        ASSERT_EQ(loaded.m_roots.size(), 1u);
        EXPECT_EQ(static_cast<Inner*>(loaded.m_roots[0].first)->m_count, 11);
        delete static_cast<Inner*>(loaded.m_roots[0].first);

        // Without the root element's own end the stream may have lost any of its members: it is cut short.
        bytes.pop_back();
        const Loaded cut = Load(m_context, bytes, ObjectStream::FilterStrict);
        EXPECT_FALSE(cut.m_result);
        // A failed load may still have handed over the root, so whatever arrived is freed.
        for (auto& [object, typeId] : cut.m_roots)
        {
            delete static_cast<Inner*>(object);
        }
    }

    // Builds a binary stream of Chain links, each nested inside the one before through its "next"
    // member. No link is closed, so the bytes end at the deepest one; DeepChain(1000) is 5 + 17 +
    // 999 * 21 = 21001 bytes.
    Bytes DeepChain(int depth)
    {
        Bytes bytes{ 0x00, 0x00, 0x00, 0x00, 0x03 };
        const Uuid chainId = VQ::VqTypeInfo<Chain>::Uuid();
        const VQ::u32 crc = VQ::Serialize::NameCrc("next");
        for (int i = 0; i < depth; ++i)
        {
            // The first link is a root and has no name. The others set 0x40 for a name, so their
            // checksum follows the flags, highest byte first, ahead of the type id.
            bytes.push_back(i == 0 ? 0x08 : 0x48);
            if (i != 0)
            {
                bytes.insert(bytes.end(), { VQ::u8(crc >> 24), VQ::u8(crc >> 16), VQ::u8(crc >> 8), VQ::u8(crc) });
            }
            bytes.insert(bytes.end(), chainId.m_data, chainId.m_data + 16);
        }
        return bytes;
    }

    // Bad input must give a false result and an error, not an assertion. The loads are lenient, so
    // these failures concern the stream as a whole and do not depend on strict mode.
    TEST_F(ObjectStreamTest, MalformedInputsFailWithoutCrashing)
    {
        const Uuid intId = VQ::VqTypeInfo<int>::Uuid();
        // 0x3C adds 0x20 to the flags of a plain int, which makes the 4 in the low bits the width
        // of a separate size field. That field then claims 0xFFFFFFF0 bytes while a single byte
        // follows, so the reader must check the claim against the stream.
        Bytes hugeValue{ 0x00, 0x00, 0x00, 0x00, 0x03, 0x3C };
        hugeValue.insert(hugeValue.end(), intId.m_data, intId.m_data + 16);
        hugeValue.insert(hugeValue.end(), { 0xFF, 0xFF, 0xFF, 0xF0, 0x01 });
        // 0x3B is the same layout with a 3 as the width of the size field, a width the reader does
        // not accept.
        Bytes badWidth{ 0x00, 0x00, 0x00, 0x00, 0x03, 0x3B };
        badWidth.insert(badWidth.end(), intId.m_data, intId.m_data + 16);
        badWidth.insert(badWidth.end(), { 0x01, 0x02, 0x03 });
        // Flags for an element with a value, followed by 2 of the 16 id bytes.
        Bytes cutId{ 0x00, 0x00, 0x00, 0x00, 0x03, 0x18, 0x01, 0x02 };
        const std::string idText = VQ::VqTypeInfo<Inner>::Uuid().ToFixedString().c_str();
        std::string deepXml = "<ObjectStream version=\"3\">";
        for (int i = 0; i < 5000; ++i)
        {
            deepXml += "<Class name=\"Chain\" field=\"next\" type=\"" + idText + "\">";
        }

        // With its 38-character id this text is 77 bytes long, so a zero byte put right after it
        // sits at offset 77, the number in the expected error.
        const std::string jsonInner = "{\"version\":3,\"Objects\":[{\"typeId\":\"" + idText + "\"}]}";
        // This text is 26 + 13 + 38 + 3 + 15 = 95 bytes long, which gives the offset expected for
        // the XML zero-byte case. Changing either text means changing its expected offset too.
        const std::string xmlInner = "<ObjectStream version=\"3\"><Class type=\"" + idText + "\"/></ObjectStream>";

        struct Case
        {
            const char* m_name;
            Bytes m_bytes;
            // Part of an error that must appear; when it is empty, any error will do.
            std::string m_expected;
        };
        // The large versions are chosen to wrap to 3: 4294967299 is 2^32 + 3, 18446744073709551619
        // is 2^64 + 3, and -18446744073709551613 becomes 3 in unsigned 64-bit arithmetic. A reader
        // that parsed loosely would accept them as the current version.
        const std::vector<Case> cases = {
            { "empty", {}, "Failed to read type tag from stream" },
            { "unknown tag", FromText("[1,2]"), "Unknown stream tag" },
            { "binary newer version", Bytes{ 0x00, 0x00, 0x00, 0x00, 0x04, 0x00 }, "ObjectStream binary load error: Stream is a newer version" },
            { "binary header cut", Bytes{ 0x00, 0x00, 0x00 }, "Failed to read the binary object stream version" },
            { "binary id cut", cutId, "ends inside an element" },
            { "binary value larger than stream", hugeValue, "ends inside an element value" },
            { "binary size field of width 3", badWidth, "Invalid value size field" },
            { "binary nesting too deep", DeepChain(1000), "nest deeper than" },
            { "json syntax", FromText("{\"name\": \"ObjectStream\", \"version\": 3, \"Objects\": [ {"), "" },
            { "json newer version", FromText("{\"name\":\"ObjectStream\",\"version\":9,\"Objects\":[]}"), "ObjectStream JSON load error: Stream is a newer version" },
            // Read as version 3 these loaded, where the XML form of the same version is refused as newer.
            { "json version as a fraction", FromText("{\"version\":4.0,\"Objects\":[{\"typeId\":\"" + idText + "\"}]}"),
                "ObjectStream JSON load error: \"version\" must be an unsigned integer" },
            { "json version as text", FromText("{\"version\":\"4\",\"Objects\":[{\"typeId\":\"" + idText + "\"}]}"),
                "ObjectStream JSON load error: \"version\" must be an unsigned integer" },
            { "json negative version", FromText("{\"version\":-1,\"Objects\":[{\"typeId\":\"" + idText + "\"}]}"),
                "ObjectStream JSON load error: \"version\" must be an unsigned integer" },
            { "json element without typeId", FromText("{\"version\":3,\"Objects\":[{\"typeName\":\"Inner\"}]}"), "" },
            { "json objects not an array", FromText("{\"version\":3,\"Objects\":{\"a\":1}}"), "\"Objects\" must be an array" },
            { "json element not an object", FromText("{\"version\":3,\"Objects\":[5]}"), "every element must be an object" },
            { "json value not a string", FromText("{\"version\":3,\"Objects\":[{\"typeId\":\"" + idText + "\",\"value\":3}]}"), "\"value\" must be a string" },
            { "xml unterminated", FromText("<ObjectStream version=\"3\"><Class name=\"x\""), "ObjectStream XML parse error." },
            { "xml newer version", FromText("<ObjectStream version=\"4\"/>"), "ObjectStream XML load error: Stream is a newer version" },
            // Cut to 32 bits, these would read as version 3.
            { "xml version past 32 bits", FromText("<ObjectStream version=\"4294967299\"/>"), "ObjectStream XML load error: Stream is a newer version" },
            { "json version past 32 bits", FromText("{\"name\":\"ObjectStream\",\"version\":4294967299,\"Objects\":[]}"),
                "ObjectStream JSON load error: Stream is a newer version" },
            { "xml version past 64 bits", FromText("<ObjectStream version=\"18446744073709551619\"/>"), "ObjectStream XML load error: Stream is a newer version" },
            { "xml negative version", FromText("<ObjectStream version=\" -18446744073709551613\"/>"), "ObjectStream XML load error: Stream is a newer version" },
            { "xml nesting too deep", FromText(deepXml), "ObjectStream XML is malformed." },
            // Only the first of two would be read, and the load would answer true.
            { "json followed by a second document", FromText("{\"version\":3,\"Objects\":[{\"typeId\":\"" + idText + "\"}]}{\"version\":3}"),
                "JSON parse error: The document root must not be followed by other values." },
            { "json followed by other text", FromText("{\"version\":3,\"Objects\":[]} rest"),
                "JSON parse error: The document root must not be followed by other values." },
            { "xml with a second root", FromText("<ObjectStream version=\"3\"><Class type=\"" + idText + "\"/></ObjectStream><ObjectStream/>"),
                "more than one root node" },
            // The parsers stop at a zero byte: what follows it would go unread.
            { "json, a zero byte and a second document", FromText(jsonInner + std::string(1, '\0') + jsonInner), "JSON text holds a zero byte at offset 77" },
            { "xml, a zero byte and a second root", FromText(xmlInner + std::string(1, '\0') + xmlInner), "XML text holds a zero byte at offset 95" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            const Loaded loaded = Load(m_context, c.m_bytes);
            EXPECT_FALSE(loaded.m_result) << c.m_name;
            // GoogleTest evaluates the streamed message only when the check fails, so front() is
            // not called on an empty list.
            EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_name << ": " << m_trace.Asserts().front();
            if (!c.m_expected.empty())
            {
                bool seen = false;
                for (const std::string& error : m_trace.Errors())
                {
                    // Looks through all the errors, since one bad input may raise several and the
                    // expected one need not come first.
                    seen = seen || error.find(c.m_expected) != std::string::npos;
                }
                EXPECT_TRUE(seen) << c.m_name;
            }
            else
            {
                EXPECT_FALSE(m_trace.Errors().empty()) << c.m_name;
            }
            // A failed load can still have delivered roots. They arrive as void pointers, so the
            // type id decides which class to delete them as.
            for (auto& [object, typeId] : loaded.m_roots)
            {
                if (typeId == VQ::VqTypeInfo<Chain>::Uuid())
                {
                    delete static_cast<Chain*>(object);
                }
                else if (typeId == VQ::VqTypeInfo<Inner>::Uuid())
                {
                    delete static_cast<Inner*>(object);
                }
            }
        }

        // Zero bytes that only end the text, as a stored terminator, lose nothing.
        for (const std::string& text : { jsonInner, xmlInner })
        {
            // Two zero bytes at the end must be accepted, while the cases above refuse one zero
            // byte that has more text behind it.
            const Loaded loaded = Load(m_context, FromText(text + std::string(2, '\0')));
            EXPECT_TRUE(loaded.m_result) << text;
            ASSERT_EQ(loaded.m_roots.size(), 1u) << text;
            delete static_cast<Inner*>(loaded.m_roots[0].first);
        }
    }

    TEST_F(ObjectStreamTest, ABinaryStreamCutShortNeverLoadsAsAnotherObject)
    {
        // A cut that falls between two elements leaves a stream that still decodes: the element it cut into lost
        // its closing zero tag, and with it the members and entries that followed.
        Outer outer;
        FillOuter(outer);
        const Bytes whole = Save(m_context, DataStream::StreamBinary, { { &outer, VQ::VqTypeInfo<Outer>::Uuid() } });
        std::vector<std::size_t> partialLoads;
        std::vector<std::size_t> asserted;
        // Tries every possible length from 0 up to one byte short of the whole stream, so no
        // boundary between elements is missed.
        for (std::size_t cut = 0; cut < whole.size(); ++cut)
        {
            m_trace.Clear();
            const Loaded loaded = Load(m_context, Bytes(whole.begin(), whole.begin() + cut));
            if (!m_trace.Asserts().empty())
            {
                asserted.push_back(cut);
            }
            for (auto& [object, typeId] : loaded.m_roots)
            {
                const auto* back = static_cast<const Outer*>(object);
                // A true result is not wrong in itself: the cut that takes just the final zero
                // still loads a complete Outer. What must not happen is a true result with any
                // member missing.
                if (loaded.m_result && !IsFilledOuter(*back))
                {
                    partialLoads.push_back(cut);
                }
                delete back;
            }
        }
        EXPECT_TRUE(partialLoads.empty()) << partialLoads.size() << " of " << whole.size() << " cuts loaded as a whole Outer, the first at "
                                          << (partialLoads.empty() ? 0 : partialLoads.front());
        // The bytes come from outside: a cut is refused with an error, not raised as a programming error.
        EXPECT_TRUE(asserted.empty()) << asserted.size() << " of " << whole.size() << " cuts raised an assertion, the first at "
                                      << (asserted.empty() ? 0 : asserted.front()) << ": "
                                      << (m_trace.Asserts().empty() ? std::string() : m_trace.Asserts().front());
        // Outer is still in scope here and holds the one shape. Shapes in delivered roots were
        // freed with their Outer above, so anything beyond 1 was left behind by a load that failed
        // partway.
        EXPECT_EQ(g_liveShapes, 1) << "only the saved object's shape lives: an aborted load keeps none of its own";
    }

    TEST_F(ObjectStreamTest, UnknownAndForeignElementsFollowTheFilter)
    {
        // Written where TwoRoots has a Removed member; read where Removed is not reflected.
        SerializeContext writer{ true, false };
        // The writer knows Removed and the reader does not, so the element reaches the reader with
        // an id it cannot look up.
        writer.Class<Removed>()->Field("gone", &Removed::m_gone);
        writer.Class<TwoRoots>()->Field("a", &TwoRoots::m_a)->Field("removed", &TwoRoots::m_removed)->Field("b", &TwoRoots::m_b);
        SerializeContext reader{ true, false };
        reader.Class<TwoRoots>()->Field("a", &TwoRoots::m_a)->Field("b", &TwoRoots::m_b);

        TwoRoots source;
        source.m_a = 1;
        source.m_b = 2;
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            const Bytes bytes = Save(writer, type, { { &source, VQ::VqTypeInfo<TwoRoots>::Uuid() } });
            struct Case
            {
                VQ::u32 m_flags;
                bool m_result;
                bool m_errors;
            };
            // By default the unknown element is reported and the load succeeds; strict reports it
            // and fails; ignoring unknown classes succeeds without a report. The root is delivered
            // in all three cases, with both ints filled.
            for (const Case& c : { Case{ 0, true, true }, Case{ ObjectStream::FilterStrict, false, true },
                     Case{ ObjectStream::FilterIgnoreUnknownClasses, true, false } })
            {
                m_trace.Clear();
                const Loaded loaded = Load(reader, bytes, c.m_flags);
                EXPECT_EQ(loaded.m_result, c.m_result) << type << " " << c.m_flags;
                EXPECT_EQ(!m_trace.Errors().empty(), c.m_errors) << type << " " << c.m_flags;
                ASSERT_EQ(loaded.m_roots.size(), 1u);
                auto* back = static_cast<TwoRoots*>(loaded.m_roots[0].first);
                EXPECT_EQ(back->m_a, 1);
                EXPECT_EQ(back->m_b, 2); // the sibling after the skipped element still loads
                delete back;
            }
        }

        // A known class under a name the reader's class lacks: a warning, or an error in strict mode.
        SerializeContext narrow{ true, false };
        // This reader knows Removed and int, but its TwoRoots has no member for "removed" or "b".
        // That differs from the unknown class above and is reported as a warning unless the load
        // is strict.
        narrow.Class<Removed>()->Field("gone", &Removed::m_gone);
        narrow.Class<TwoRoots>()->Field("a", &TwoRoots::m_a);
        const Bytes bytes = Save(writer, DataStream::StreamBinary, { { &source, VQ::VqTypeInfo<TwoRoots>::Uuid() } });
        m_trace.Clear();
        Loaded loaded = Load(narrow, bytes);
        EXPECT_TRUE(loaded.m_result);
        EXPECT_FALSE(m_trace.Warnings().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
        delete static_cast<TwoRoots*>(loaded.m_roots.at(0).first);
        m_trace.Clear();
        loaded = Load(narrow, bytes, ObjectStream::FilterStrict);
        EXPECT_FALSE(loaded.m_result);
        EXPECT_FALSE(m_trace.Errors().empty());
        delete static_cast<TwoRoots*>(loaded.m_roots.at(0).first);
    }

    // Works on the parsed element before it is loaded into an object: renaming the child makes the
    // normal load find it under the new name. A missing child has a negative index, and returning
    // false then rejects the whole element.
    bool RenameOldField(SerializeContext&, VQ::Serialize::DataElementNode& node)
    {
        const int index = node.FindElement(VQ::Serialize::NameCrc("oldName"));
        if (index < 0)
        {
            return false;
        }
        node.GetSubElement(index).SetName("newName");
        return true;
    }

    // Has the signature shared by version converters and deprecation converters, so it serves as
    // the failing one for both.
    bool RefuseConversion(SerializeContext&, VQ::Serialize::DataElementNode&)
    {
        return false;
    }

    // The old context writes version 1. One reader converts from it to version 2, the other
    // refuses to, so the same bytes show both outcomes.
    TEST_F(ObjectStreamTest, VersionConvertersUpgradeOldElements)
    {
        SerializeContext oldContext{ true, false };
        oldContext.Class<Renamed>()->Version(1)->Field("kept", &Renamed::m_kept)->Field("oldName", &Renamed::m_newName);
        SerializeContext newContext{ true, false };
        newContext.Class<Renamed>()->Version(2, &RenameOldField)->Field("kept", &Renamed::m_kept)->Field("newName", &Renamed::m_newName);
        SerializeContext refusing{ true, false };
        refusing.Class<Renamed>()->Version(2, &RefuseConversion)->Field("kept", &Renamed::m_kept)->Field("newName", &Renamed::m_newName);

        Renamed source;
        source.m_kept = 3;
        source.m_newName = 8;
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            const Bytes bytes = Save(oldContext, type, { { &source, VQ::VqTypeInfo<Renamed>::Uuid() } });
            // Strict, so a child left under "oldName" would be a member the new class lacks and
            // would fail the load.
            Loaded loaded = Load(newContext, bytes, ObjectStream::FilterStrict);
            EXPECT_TRUE(loaded.m_result) << type;
            ASSERT_EQ(loaded.m_roots.size(), 1u);
            EXPECT_EQ(static_cast<Renamed*>(loaded.m_roots[0].first)->m_kept, 3);
            EXPECT_EQ(static_cast<Renamed*>(loaded.m_roots[0].first)->m_newName, 8);
            delete static_cast<Renamed*>(loaded.m_roots[0].first);

            // A refused conversion drops the element and is reported, not passed off as a success.
            m_trace.Clear();
            loaded = Load(refusing, bytes, ObjectStream::FilterStrict);
            EXPECT_FALSE(loaded.m_result) << type;
            // No half-converted object is handed over: when the root's conversion is refused,
            // there is no root at all.
            EXPECT_TRUE(loaded.m_roots.empty());
            EXPECT_FALSE(m_trace.Errors().empty());
        }
    }

    // A deprecated class is one the reader knows it should drop, so even a strict load succeeds
    // with no error. The same element with an unknown class fails a strict load in
    // UnknownAndForeignElementsFollowTheFilter.
    TEST_F(ObjectStreamTest, DeprecatedClassWithoutConverterIsDroppedSilently)
    {
        SerializeContext writer{ true, false };
        writer.Class<Removed>()->Field("gone", &Removed::m_gone);
        writer.Class<TwoRoots>()->Field("a", &TwoRoots::m_a)->Field("removed", &TwoRoots::m_removed)->Field("b", &TwoRoots::m_b);
        SerializeContext reader{ true, false };
        // A name and an id are enough here; no fields are needed to skip the element.
        reader.ClassDeprecate("Removed", VQ::VqTypeInfo<Removed>::Uuid());
        reader.Class<TwoRoots>()->Field("a", &TwoRoots::m_a)->Field("b", &TwoRoots::m_b);
        TwoRoots source;
        source.m_a = 4;
        source.m_b = 6;
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            m_trace.Clear();
            const Loaded loaded = Load(reader, Save(writer, type, { { &source, VQ::VqTypeInfo<TwoRoots>::Uuid() } }), ObjectStream::FilterStrict);
            EXPECT_TRUE(loaded.m_result) << type;
            EXPECT_TRUE(m_trace.Errors().empty()) << type;
            ASSERT_EQ(loaded.m_roots.size(), 1u);
            EXPECT_EQ(static_cast<TwoRoots*>(loaded.m_roots[0].first)->m_b, 6);
            delete static_cast<TwoRoots*>(loaded.m_roots[0].first);
        }
    }

    // Without a ready callback, a loaded root could be handed to no one. The reader must therefore
    // have an address to load into, or refuse that root and go on to the next.
    TEST_F(ObjectStreamTest, RootWithoutAddressOrReadyCallbackIsRefusedAndLaterRootsLoad)
    {
        Inner first;
        Outer second;
        second.m_value = 17;
        Bytes bytes = Save(m_context, DataStream::StreamBinary,
            { { &first, VQ::VqTypeInfo<Inner>::Uuid() }, { &second, VQ::VqTypeInfo<Outer>::Uuid() } });
        Outer target;
        VQ::IO::ByteContainerStream stream(&bytes);
        // The empty braces stand for the missing ready callback. The last argument is asked where
        // a root should go, and here it gives an address for the Outer and leaves the Inner's slot
        // unset.
        const bool result = ObjectStream::LoadBlocking(&stream, m_context, {}, ObjectStream::FilterDescriptor(),
            [&](void** rootAddress, const VQ::Serialize::ClassData**, const Uuid& typeId, SerializeContext*)
            {
                // The address slot can be null, so it is tested before it is written through.
                if (rootAddress && typeId == VQ::VqTypeInfo<Outer>::Uuid())
                {
                    *rootAddress = &target;
                }
            });
        // The refused Inner is reported as an error but does not fail this lenient load.
        EXPECT_TRUE(result);
        EXPECT_EQ(target.m_value, 17);
        EXPECT_FALSE(m_trace.Errors().empty());
    }

    // The target's pointer is already in use when the load starts. The old object must be
    // destroyed, or it would leak once the pointer is overwritten.
    TEST_F(ObjectStreamTest, PointerMemberHoldingAnObjectGetsANewOne)
    {
        Outer source;
        source.m_shape = new Square;
        const Bytes bytes = Save(m_context, DataStream::StreamJson, { { &source, VQ::VqTypeInfo<Outer>::Uuid() } });
        {
            Outer target;
            target.m_shape = new Shape;
            // Taken while the source's square and the target's first shape are alive. The load
            // destroys one shape and makes one square, so the count must come out the same.
            const int liveBefore = g_liveShapes;
            Bytes copy = bytes;
            VQ::IO::ByteContainerStream stream(&copy);
            EXPECT_TRUE(ObjectStream::LoadBlocking(&stream, m_context, {}, ObjectStream::FilterDescriptor(),
                [&](void** rootAddress, const VQ::Serialize::ClassData**, const Uuid&, SerializeContext*)
                {
                    if (rootAddress)
                    {
                        *rootAddress = &target;
                    }
                }));
            // The object is replaced and not filled in place, since the stored element is a Square
            // and the old object was a plain Shape.
            EXPECT_NE(dynamic_cast<Square*>(target.m_shape), nullptr);
            EXPECT_EQ(g_liveShapes, liveBefore); // the Shape it held was destroyed
        }
    }

    TEST_F(ObjectStreamTest, AssetFilters)
    {
        const Uuid slice = Uuid::CreateString("{C62C7A87-9C09-4148-A985-12F2C99C0A45}");
        const Uuid other = Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        struct Case
        {
            Uuid m_type;
            VQ::u8 m_behavior;
            bool m_default;
            bool m_slicesOnly;
        };
        // Behavior 2 keeps an asset out of both filters. Otherwise the default filter takes any
        // type, and the slices-only filter also wants the slice id, which is why the third case
        // passes one filter and not the other.
        for (const Case& c : { Case{ slice, 0, true, true }, Case{ slice, 2, false, false }, Case{ other, 1, true, false }, Case{ other, 2, false, false } })
        {
            const VQ::Data::AssetFilterInfo info(VQ::Data::AssetId(), c.m_type, static_cast<VQ::Data::AssetLoadBehavior>(c.m_behavior));
            EXPECT_EQ(ObjectStream::AssetFilterDefault(info), c.m_default);
            EXPECT_EQ(ObjectStream::AssetFilterSlicesOnly(info), c.m_slicesOnly);
        }
    }
} // namespace

namespace
{
    // In a version 2 stream an element carries two ids in a row, and the second is the one that
    // names the class to load. The first one here belongs to no class the context was given by
    // this test, so using it would fail the strict load.
    TEST_F(ObjectStreamTest, VersionTwoStreamsTakeTheSpecializationId)
    {
        const Uuid intId = VQ::VqTypeInfo<int>::Uuid();
        const Uuid legacy = Uuid::CreateString("{01234567-89AB-CDEF-0123-456789ABCDEF}");
        Bytes bytes{ 0x00, 0x00, 0x00, 0x00, 0x02, 0x1C };
        bytes.insert(bytes.end(), legacy.m_data, legacy.m_data + 16);
        bytes.insert(bytes.end(), intId.m_data, intId.m_data + 16);
        // The value 256 with its highest byte first, then the zeros that close the int and the
        // root list. Read in the opposite byte order these bytes would give 65536.
        bytes.insert(bytes.end(), { 0x00, 0x00, 0x01, 0x00, 0x00, 0x00 });
        const Loaded loaded = Load(m_context, bytes, ObjectStream::FilterStrict);
        EXPECT_TRUE(loaded.m_result);
        ASSERT_EQ(loaded.m_roots.size(), 1u);
        EXPECT_EQ(loaded.m_roots[0].second, intId);
        EXPECT_EQ(*static_cast<int*>(loaded.m_roots[0].first), 256);
        delete static_cast<int*>(loaded.m_roots[0].first);
    }

    // With no object there are no member addresses to visit, so the walk must report the class
    // itself, close it again, and go no deeper.
    TEST_F(ObjectStreamTest, WalkOfANullObjectVisitsOnlyItsOwnElement)
    {
        std::vector<std::string> visited;
        m_context.EnumerateInstance(
            nullptr, VQ::VqTypeInfo<Outer>::Uuid(),
            [&](void*, const VQ::Serialize::ClassData* classData, const VQ::Serialize::ClassElement*)
            {
                visited.push_back(classData->m_name);
                return true;
            },
            [&]()
            {
                visited.push_back("end");
                return true;
            },
            0, nullptr, nullptr, nullptr);
        // None of the four members of Outer shows up between the opening and the closing call.
        EXPECT_EQ(visited, (std::vector<std::string>{ "Outer", "end" }));
    }
} // namespace

namespace
{
    using VQ::ObjectStreamWriteOverrideResponse;

    struct Overridden
    {
        VQ_TYPE_INFO(Overridden, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F09}")
        int m_value = 0;
    };
    // The plain int ahead of the overridden member gives the tests something that must appear in
    // the output, whatever happens to the other member.
    struct OverrideHolder
    {
        VQ_TYPE_INFO(OverrideHolder, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F0A}")
        int m_first = 0;
        Overridden m_overridden;
    };

    ObjectStreamWriteOverrideResponse WriteDoubled(VQ::Serialize::EnumerateInstanceCallContext& callContext, const void* object,
        const VQ::Serialize::ClassData&, const VQ::Serialize::ClassElement* classElement)
    {
        // Writes a replacement value under the member's name.
        const int doubled = static_cast<const Overridden*>(object)->m_value * 2;
        // The element passed in is const, so a copy is changed. It keeps the member's name and
        // takes the id of int, so the output shows an int under "overridden": 21 becomes
        // value="42".
        VQ::Serialize::ClassElement element = *classElement;
        element.m_typeId = VQ::VqTypeInfo<int>::Uuid();
        // Passing on the same call context sends the replacement through the walk in progress, so
        // it lands at the member's place in the output.
        callContext.m_context->EnumerateInstanceConst(&callContext, &doubled, element.m_typeId, nullptr, &element);
        // Completed tells the walk that the element is done; with FallBack the original Overridden
        // would be written after the replacement.
        return ObjectStreamWriteOverrideResponse::Completed;
    }

    // The attribute holds either a fixed response or a function that returns one. FallBack writes
    // the element as usual, Completed leaves it to the override, and Aborted fails the write.
    TEST_F(ObjectStreamTest, WriteOverridesReplaceSkipOrAbortTheElement)
    {
        struct Case
        {
            const char* m_name;
            std::function<void(SerializeContext::ClassBuilder&)> m_attach;
            bool m_writeResult;
            std::string m_expectedInXml;
            // The search is case-sensitive, and the cases rely on that: "overridden" finds the
            // field name, "Overridden" finds the class name, and neither matches the root's class
            // name, OverrideHolder.
            std::string m_absentFromXml;
        };
        const std::vector<Case> cases = {
            { "fall back", [](auto& b) { b->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), ObjectStreamWriteOverrideResponse::FallBack); },
                true, "name=\"Overridden\" field=\"overridden\"", "" },
            { "completed", [](auto& b) { b->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), ObjectStreamWriteOverrideResponse::Completed); },
                true, "field=\"first\"", "overridden" },
            { "aborted", [](auto& b) { b->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), ObjectStreamWriteOverrideResponse::Aborted); },
                false, "field=\"first\"", "overridden" },
            { "replacement", [](auto& b) { b->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), &WriteDoubled); },
                true, "name=\"int\" field=\"overridden\" value=\"42\"", "Overridden" },
            // The element is left out: a save that answered true would lose it unseen.
            { "invalid response", [](auto& b) { b->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), static_cast<ObjectStreamWriteOverrideResponse>(7)); },
                false, "field=\"first\"", "overridden" },
        };
        for (const Case& c : cases)
        {
            // A fresh context for each case, since the attribute is attached to the registered
            // class and would carry over.
            SerializeContext context{ true, false };
            {
                auto builder = context.Class<Overridden>();
                c.m_attach(builder); // before any field, so that it belongs to the class
                builder->Field("value", &Overridden::m_value);
            }
            context.Class<OverrideHolder>()->Field("first", &OverrideHolder::m_first)->Field("overridden", &OverrideHolder::m_overridden);
            OverrideHolder holder;
            holder.m_overridden.m_value = 21;
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            ObjectStream* objectStream = ObjectStream::Create(&stream, context, DataStream::StreamXml);
            // For the aborted and invalid responses the write answers false, yet the text still
            // holds "first", which had been written before the override ran.
            EXPECT_EQ(objectStream->WriteClass(&holder, VQ::VqTypeInfo<OverrideHolder>::Uuid()), c.m_writeResult) << c.m_name;
            EXPECT_TRUE(objectStream->Finalize());
            const std::string xml = ToText(bytes);
            EXPECT_NE(xml.find(c.m_expectedInXml), std::string::npos) << c.m_name << "\n" << xml;
            if (!c.m_absentFromXml.empty())
            {
                EXPECT_EQ(xml.find(c.m_absentFromXml), std::string::npos) << c.m_name << "\n" << xml;
            }
        }
    }

    // The override functions are not given the object stream, so they reach it through this
    // pointer. The tests set it before WriteClass and clear it after Finalize, which destroys what
    // it points to.
    ObjectStream* s_streamBeingWritten = nullptr;
    // Set to true before each use, so a false afterwards proves both that the override ran and
    // that its write was refused.
    bool s_nestedWriteResult = true;

    //! The holder, whose overridden member's write runs `writeOverride`; its value is 21.
    template<class WriteOverride>
    OverrideHolder ReflectOverrideHolder(SerializeContext& context, WriteOverride writeOverride)
    {
        // The attribute comes straight after the class and before its field, since an attribute
        // belongs to whatever was added last; after the field it would not act on the class.
        context.Class<Overridden>()
            ->Attribute(VQ::Crc32(VQ::SerializeContextAttributes::ObjectStreamWriteElementOverride), writeOverride)
            ->Field("value", &Overridden::m_value);
        context.Class<OverrideHolder>()->Field("first", &OverrideHolder::m_first)->Field("overridden", &OverrideHolder::m_overridden);
        OverrideHolder holder;
        holder.m_overridden.m_value = 21;
        return holder;
    }

    //! A strict load of what was written gives the holder alone, whole.
    void ExpectTheHolderAloneLoads(SerializeContext& context, const Bytes& bytes)
    {
        const Loaded loaded = Load(context, bytes, ObjectStream::FilterStrict);
        EXPECT_TRUE(loaded.m_result) << ToText(bytes);
        // A failed assertion returns from this helper and not from the calling test, so whatever
        // the caller does after it still runs.
        ASSERT_EQ(loaded.m_roots.size(), 1u) << ToText(bytes);
        EXPECT_EQ(static_cast<OverrideHolder*>(loaded.m_roots[0].first)->m_overridden.m_value, 21);
        delete static_cast<OverrideHolder*>(loaded.m_roots[0].first);
    }

    //! Writes another root object into the stream that is walking this element, then lets the element be written.
    ObjectStreamWriteOverrideResponse WriteAnotherRootFromInside(VQ::Serialize::EnumerateInstanceCallContext&, const void*,
        const VQ::Serialize::ClassData&, const VQ::Serialize::ClassElement*)
    {
        static Inner another;
        another.m_count = 5;
        // Called while the outer WriteClass is in the middle of the holder, which is what makes it
        // a nested root.
        s_nestedWriteResult = s_streamBeingWritten->WriteClass(&another, VQ::VqTypeInfo<Inner>::Uuid());
        // The holder's member is then written as usual, so the finished stream should look as if
        // nothing had been tried.
        return ObjectStreamWriteOverrideResponse::FallBack;
    }

    // A root object begun from inside the walk of another lands among that walk's elements, where no load takes it
    // for a root, and it resets the count of the errors the outer walk had met: both writes are reported as done.
    TEST_P(ObjectStreamEncodingTest, ARootWrittenFromInsideAWalkOfTheSameStreamIsRefused)
    {
        SerializeContext context{ true, false };
        // Inner is known to this context, so the nested write cannot be refused merely for an
        // unknown class.
        context.Class<Inner>()->Field("ratio", &Inner::m_ratio)->Field("count", &Inner::m_count);
        OverrideHolder holder = ReflectOverrideHolder(context, &WriteAnotherRootFromInside);

        Bytes bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        s_streamBeingWritten = ObjectStream::Create(&stream, context, GetParam());
        ASSERT_NE(s_streamBeingWritten, nullptr);
        s_nestedWriteResult = true;
        const bool outer = s_streamBeingWritten->WriteClass(&holder, VQ::VqTypeInfo<OverrideHolder>::Uuid());
        EXPECT_TRUE(s_streamBeingWritten->Finalize());
        s_streamBeingWritten = nullptr;
        // Refusing the nested root must not count against the object already being written.
        EXPECT_TRUE(outer);
        EXPECT_FALSE(s_nestedWriteResult) << "the nested root was reported as written";
        const auto errors = m_trace.Errors();
        // The error has to name the class being written, so that a reader of the log can find the
        // walk that the nested call came from.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
            [](const std::string& error) { return error.find("cannot be written while the stream is writing class OverrideHolder") != std::string::npos; }));

        ExpectTheHolderAloneLoads(context, bytes);
    }

    bool s_nestedFinalizeResult = true;

    ObjectStreamWriteOverrideResponse FinalizeFromInside(VQ::Serialize::EnumerateInstanceCallContext&, const void*,
        const VQ::Serialize::ClassData&, const VQ::Serialize::ClassElement*)
    {
        // Tries to end and destroy the stream while its WriteClass is still on the call stack.
        s_nestedFinalizeResult = s_streamBeingWritten->Finalize();
        return ObjectStreamWriteOverrideResponse::FallBack;
    }

    // Finalize destroys the object stream; from inside its own walk the walk would go on in freed memory.
    TEST_P(ObjectStreamEncodingTest, FinalizeFromInsideAWalkOfTheSameStreamIsRefused)
    {
        SerializeContext context{ true, false };
        OverrideHolder holder = ReflectOverrideHolder(context, &FinalizeFromInside);

        Bytes bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        s_streamBeingWritten = ObjectStream::Create(&stream, context, GetParam());
        ASSERT_NE(s_streamBeingWritten, nullptr);
        s_nestedFinalizeResult = true;
        EXPECT_TRUE(s_streamBeingWritten->WriteClass(&holder, VQ::VqTypeInfo<OverrideHolder>::Uuid()));
        EXPECT_FALSE(s_nestedFinalizeResult);
        // The refused call must have left the stream usable, so the real Finalize from outside
        // still succeeds and releases it.
        EXPECT_TRUE(s_streamBeingWritten->Finalize());
        s_streamBeingWritten = nullptr;

        ExpectTheHolderAloneLoads(context, bytes);
    }

    //! Claims the element at one address: its data lives with provider m_providerId (0: not claimed).
    class OverlayProvider : public VQ::DataOverlayInstanceMsgs::Handler
    {
    public:
        OverlayProvider(const void* address, const Uuid& typeId, VQ::u32 providerId)
            : m_providerId(providerId)
        {
            // Connected under an address and a type id together. Inner is the first member of
            // Outer and so starts at the same address; the type id keeps a claim on the Inner from
            // matching the whole Outer.
            BusConnect({ address, typeId });
        }
        ~OverlayProvider() override { BusDisconnect(); }
        void QueryOverlayInfo(VQ::DataOverlayInfo& info) override
        {
            info.m_providerId = m_providerId;
            // Opaque to the stream: it is stored with the element and handed back to the provider
            // on loading, where a later test checks that it arrives as "uri".
            info.m_dataToken.m_dataUri = { 'u', 'r', 'i' };
        }

    private:
        VQ::u32 m_providerId;
    };

    TEST_F(ObjectStreamTest, AMemberClaimedByADataOverlayIsWrittenAsItsOverlayDescription)
    {
        struct Case
        {
            VQ::u32 m_providerId;
            std::vector<std::string> m_present;
            std::vector<std::string> m_absent;
        };
        // Provider 7 replaces the Inner by a DataOverlayInfo element under the same field name,
        // and none of the Inner's own members are written. Provider 0 means no claim, so the Inner
        // is written as usual even though a handler is connected.
        const std::vector<Case> cases = {
            { 7, { "name=\"DataOverlayInfo\" field=\"inner\"", "field=\"ProviderId\" value=\"7\"", "field=\"value\"" },
                { "field=\"ratio\"", "field=\"count\"" } },
            { 0, { "name=\"Inner\" field=\"inner\"", "field=\"ratio\"", "field=\"value\"" }, { "DataOverlayInfo" } },
        };
        for (const Case& c : cases)
        {
            Outer outer;
            // Claims just this one object for as long as the variable lives; its destructor ends
            // the claim before the next case begins.
            const OverlayProvider provider(&outer.m_inner, VQ::VqTypeInfo<Inner>::Uuid(), c.m_providerId);
            const std::string xml = ToText(Save(m_context, DataStream::StreamXml, { { &outer, VQ::VqTypeInfo<Outer>::Uuid() } }));
            for (const std::string& text : c.m_present)
            {
                EXPECT_NE(xml.find(text), std::string::npos) << c.m_providerId << ": " << text << "\n" << xml;
            }
            for (const std::string& text : c.m_absent)
            {
                EXPECT_EQ(xml.find(text), std::string::npos) << c.m_providerId << ": " << text << "\n" << xml;
            }
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    //! Holds the data of the elements written as its overlay: hands an Inner back for the token it gave out.
    class OverlayDataSource : public VQ::DataOverlayProviderMsgs::Handler
    {
    public:
        OverlayDataSource(VQ::u32 providerId, SerializeContext& context, Inner data)
            : m_context(context)
            , m_data(data)
        {
            // Connected under the provider id alone, which the stream stored in place of the data;
            // that id is how a load finds this object.
            BusConnect(providerId);
        }
        ~OverlayDataSource() override { BusDisconnect(); }
        void ProvideOverlayData(VQ::DataOverlayTarget* target, const VQ::DataOverlayToken& token) override
        {
            m_tokens.emplace_back(token.m_dataUri.begin(), token.m_dataUri.end());
            // Passes an object together with the class data that describes it, and the reader
            // fills the claimed member from that pair.
            target->Parse(&m_data, m_context.FindClassData(VQ::VqTypeInfo<Inner>::Uuid()));
        }

        // Records each request, so the test can check both the token's content and the number of
        // times it was asked for.
        std::vector<std::string> m_tokens;

    private:
        SerializeContext& m_context;
        Inner m_data;
    };

    TEST_P(ObjectStreamEncodingTest, AMemberWrittenAsAnOverlayLoadsTheProvidersData)
    {
        Outer outer;
        outer.m_value = 77;
        Bytes bytes;
        {
            // The claim ends with this block. It is needed for the save, while loading works from
            // the provider id and the token in the bytes.
            const OverlayProvider claim(&outer.m_inner, VQ::VqTypeInfo<Inner>::Uuid(), 7);
            bytes = Save(m_context, GetParam(), { { &outer, VQ::VqTypeInfo<Outer>::Uuid() } });
        }
        // Without a provider the member keeps its defaults; the rest of the object loads either way.
        for (const bool provided : { true, false })
        {
            // Connects to the bus when filled and disconnects when the loop pass ends, so the
            // second pass really has no provider.
            std::optional<OverlayDataSource> source;
            if (provided)
            {
                source.emplace(7, m_context, Inner{ 0.25f, 5 });
            }
            const Loaded loaded = Load(m_context, bytes, ObjectStream::FilterStrict);
            EXPECT_TRUE(loaded.m_result) << provided << ": " << ::testing::PrintToString(m_trace.Errors());
            ASSERT_EQ(loaded.m_roots.size(), 1u);
            const Outer& back = *static_cast<Outer*>(loaded.m_roots[0].first);
            EXPECT_EQ(back.m_value, 77);
            // Without a provider the member keeps 0 and 0.0, and that is neither an error nor a
            // failure, even in strict mode.
            EXPECT_EQ(back.m_inner.m_count, provided ? 5 : 0);
            EXPECT_EQ(back.m_inner.m_ratio, provided ? 0.25f : 0.0f);
            if (source)
            {
                // Exactly one request per load, carrying the token that was given out when the
                // object was saved.
                EXPECT_EQ(source->m_tokens, std::vector<std::string>{ "uri" });
            }
            m_context.FindClassData(VQ::VqTypeInfo<Outer>::Uuid())->m_factory->Destroy(loaded.m_roots[0].first);
        }
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    //! A provider that answers the way a careless one might: twice, with another class, by leaving the bus
    //! from inside the call, or by loading a stream of its own from inside the load that asked it.
    class HostileOverlaySource : public VQ::DataOverlayProviderMsgs::Handler
    {
    public:
        enum class Mode { Twice, OtherClass, LeaveTheBus, LoadAgain };
        HostileOverlaySource(Mode mode, SerializeContext& context, const Bytes& nested)
            : m_mode(mode)
            , m_context(context)
            , m_nested(nested)
        {
            BusConnect(7);
        }
        ~HostileOverlaySource() override { BusDisconnect(); }
        // The values live in this call's frame, so the reader must take what it needs during
        // Parse. The test looks at the loaded object long after these variables are gone.
        void ProvideOverlayData(VQ::DataOverlayTarget* target, const VQ::DataOverlayToken&) override
        {
            const VQ::Serialize::ClassData* innerClass = m_context.FindClassData(VQ::VqTypeInfo<Inner>::Uuid());
            Inner first{ 0.5f, 3 };
            Inner second{ 0.75f, 9 };
            int number = 42;
            switch (m_mode)
            {
            case Mode::Twice:
                // The first answer counts: the member ends up with 3. The second one, with 9, is
                // refused with an assertion.
                target->Parse(&first, innerClass);
                target->Parse(&second, innerClass);
                break;
            case Mode::OtherClass:
                // An int offered for an Inner member does not fit, so the member stays at its
                // default while the load goes on.
                target->Parse(&number, m_context.FindClassData(VQ::VqTypeInfo<int>::Uuid()));
                break;
            case Mode::LeaveTheBus:
                // Leaves the bus while a call from it is still running, then goes on to answer.
                // The target is a plain argument and does not depend on the connection.
                BusDisconnect();
                target->Parse(&first, innerClass);
                break;
            case Mode::LoadAgain:
                // The nested bytes hold the same claimed member, so the nested load asks this
                // handler again. The counter is then 1 and the second call goes straight to Parse;
                // without it the loads would nest without end.
                if (m_depth++ == 0)
                {
                    const Loaded nested = Load(m_context, m_nested);
                    // Noted here and checked by the test, because the nested load's result does
                    // not appear in the outer one.
                    m_nestedLoaded = nested.m_result && nested.m_roots.size() == 1;
                    for (const auto& [object, typeId] : nested.m_roots)
                    {
                        m_context.FindClassData(typeId)->m_factory->Destroy(object);
                    }
                }
                target->Parse(&first, innerClass);
                break;
            }
        }

        bool m_nestedLoaded = false;

    private:
        Mode m_mode;
        SerializeContext& m_context;
        Bytes m_nested;
        int m_depth = 0;
    };

    TEST_P(ObjectStreamEncodingTest, ACarelessOverlayProviderNeverBreaksTheLoadOfTheRest)
    {
        Outer outer;
        outer.m_value = 77;
        Bytes bytes;
        {
            const OverlayProvider claim(&outer.m_inner, VQ::VqTypeInfo<Inner>::Uuid(), 7);
            bytes = Save(m_context, GetParam(), { { &outer, VQ::VqTypeInfo<Outer>::Uuid() } });
        }
        using Mode = HostileOverlaySource::Mode;
        struct Case
        {
            Mode m_mode;
            int m_count; //!< what the member holds afterwards
            bool m_asserts;
        };
        // Besides the expected count, each case states whether a second answer was reported; that
        // happens only when the provider answers twice.
        const Case cases[] = { { Mode::Twice, 3, true }, { Mode::OtherClass, 0, false }, { Mode::LeaveTheBus, 3, false },
            { Mode::LoadAgain, 3, false } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(static_cast<int>(c.m_mode));
            m_trace.Clear();
            HostileOverlaySource source(c.m_mode, m_context, bytes);
            const Loaded loaded = Load(m_context, bytes);
            EXPECT_TRUE(loaded.m_result) << ::testing::PrintToString(m_trace.Errors());
            ASSERT_EQ(loaded.m_roots.size(), 1u);
            const Outer& back = *static_cast<Outer*>(loaded.m_roots[0].first);
            // The sibling written after the claimed member must arrive whatever the provider did.
            EXPECT_EQ(back.m_value, 77);
            EXPECT_EQ(back.m_inner.m_count, c.m_count);
            EXPECT_EQ(m_trace.HasAssert("Only one node should ever be returned by the overlay provider!"), c.m_asserts);
            if (c.m_mode == Mode::LoadAgain)
            {
                EXPECT_TRUE(source.m_nestedLoaded);
            }
            m_context.FindClassData(VQ::VqTypeInfo<Outer>::Uuid())->m_factory->Destroy(loaded.m_roots[0].first);
        }
    }
} // namespace

namespace
{
    TEST_F(ObjectStreamTest, ContainerEntriesRoundTripAndSurplusEntriesAreReported)
    {
        for (bool byIndex : { false, true })
        {
            // Declared before the context, which is given its address, so the container outlives
            // the context that uses it.
            VqTest::PairContainer container(byIndex);
            SerializeContext context{ true, false };
            context.Class<VqTest::PairOfInts>()->DataContainer(&container);
            VqTest::PairOfInts source;
            source.m_values[0] = 8;
            source.m_values[1] = 9;
            // States how many of the two slots are filled; both values are expected back.
            source.m_used = 2;
            for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
            {
                const Bytes bytes = Save(context, type, { { &source, VQ::VqTypeInfo<VqTest::PairOfInts>::Uuid() } });
                Loaded loaded = Load(context, bytes, ObjectStream::FilterStrict);
                ASSERT_TRUE(loaded.m_result) << type;
                ASSERT_EQ(loaded.m_roots.size(), 1u);
                auto* back = static_cast<VqTest::PairOfInts*>(loaded.m_roots[0].first);
                EXPECT_EQ(back->m_values[0], 8);
                EXPECT_EQ(back->m_values[1], 9);
                delete back;
            }

            const std::string intId = VQ::VqTypeInfo<int>::Uuid().ToFixedString().c_str();
            std::string xml = "<ObjectStream version=\"3\"><Class name=\"PairOfInts\" type=\"" +
                std::string(VQ::VqTypeInfo<VqTest::PairOfInts>::Uuid().ToFixedString().c_str()) + "\">";
            // Three entries for a type with room for two. The third must be refused with an error
            // and leave the first two in place.
            for (int i = 1; i <= 3; ++i)
            {
                xml += "<Class name=\"int\" field=\"element\" value=\"" + std::to_string(i) + "\" type=\"" + intId + "\"/>";
            }
            xml += "</Class></ObjectStream>";
            for (VQ::u32 flags : { 0u, VQ::u32(ObjectStream::FilterStrict) })
            {
                m_trace.Clear();
                Loaded loaded = Load(context, FromText(xml), flags);
                // The surplus entry is reported in both modes, but only strict mode turns it into
                // a failed load.
                EXPECT_EQ(loaded.m_result, flags == 0) << byIndex;
                ASSERT_EQ(loaded.m_roots.size(), 1u);
                auto* back = static_cast<VqTest::PairOfInts*>(loaded.m_roots[0].first);
                EXPECT_EQ(back->m_values[0], 1);
                EXPECT_EQ(back->m_values[1], 2);
                bool reported = false;
                for (const std::string& error : m_trace.Errors())
                {
                    reported = reported || error.find("Failed to reserve element in container") != std::string::npos;
                }
                EXPECT_TRUE(reported) << byIndex;
                delete back;
            }
        }
    }
} // namespace

namespace
{
    // A stored version above the reflected one cannot be converted, as converters go from old to
    // new. The reader warns, then loads the members it recognises.
    TEST_F(ObjectStreamTest, NewerElementVersionLoadsWithAWarning)
    {
        SerializeContext newer{ true, false };
        newer.Class<Renamed>()->Version(5)->Field("kept", &Renamed::m_kept);
        SerializeContext older{ true, false };
        older.Class<Renamed>()->Version(1)->Field("kept", &Renamed::m_kept);
        Renamed source;
        source.m_kept = 31;
        const Loaded loaded = Load(older, Save(newer, DataStream::StreamJson, { { &source, VQ::VqTypeInfo<Renamed>::Uuid() } }));
        EXPECT_TRUE(loaded.m_result);
        ASSERT_EQ(loaded.m_roots.size(), 1u);
        EXPECT_EQ(static_cast<Renamed*>(loaded.m_roots[0].first)->m_kept, 31);
        delete static_cast<Renamed*>(loaded.m_roots[0].first);
        bool warned = false;
        for (const std::string& warning : m_trace.Warnings())
        {
            warned = warned || warning.find("is version 5, but reflected field is version 1") != std::string::npos;
        }
        EXPECT_TRUE(warned);
    }
} // namespace

namespace
{
    // Counts the constructor calls of TallyReplacement, which shows which class the reader really
    // used; the loaded count alone looks the same for both classes.
    int g_replacementsMade = 0;

    struct Tally
    {
        VQ_TYPE_INFO(Tally, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F10}")
        int m_count = 0;
    };
    // The same type id: a class that replaces Tally in the reader's context.
    struct TallyReplacement
    {
        VQ_TYPE_INFO(TallyReplacement, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F10}")
        TallyReplacement() { ++g_replacementsMade; }
        // Has the same field name as in Tally, so old streams fill it. The second member is in no
        // stream written here and keeps its 0.5.
        int m_count = 0;
        float m_extra = 0.5f;
    };

    struct TallySpacer
    {
        VQ_TYPE_INFO(TallySpacer, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F12}")
    };

    void ReplaceTally(SerializeContext& context)
    {
        context.EnableRemoveReflection();
        // In removal mode this call takes Tally out of the context. The id must be free before the
        // replacement can be registered under it.
        context.Class<Tally>()->Field("count", &Tally::m_count);
        context.DisableRemoveReflection();
        // Takes the memory the removed class data had, so that the replacement lies elsewhere and a reader still
        // holding the removed class would make a spacer instead.
        context.Class<TallySpacer>();
        context.Class<TallyReplacement>()->Field("count", &TallyReplacement::m_count)->Field("extra", &TallyReplacement::m_extra);
    }

    TEST_P(ObjectStreamEncodingTest, AClassReplacedUnderItsIdLoadsAsTheNewClassInTheSameAndTheNextLoad)
    {
        SerializeContext writer{ true, false };
        writer.Class<Tally>()->Field("count", &Tally::m_count);
        Tally first;
        first.m_count = 3;
        Tally second;
        second.m_count = 4;
        const Uuid id = VQ::VqTypeInfo<Tally>::Uuid();
        // Two roots of the same class, so the class can be replaced after the first is delivered
        // and before the second is made.
        const Bytes bytes = Save(writer, GetParam(), { { &first, id }, { &second, id } });

        // The first root's ready callback replaces the class: the second root is made by the new one.
        SerializeContext reader{ true, false };
        reader.Class<Tally>()->Field("count", &Tally::m_count);
        g_replacementsMade = 0;
        std::vector<int> counts;
        Bytes copy = bytes;
        VQ::IO::ByteContainerStream stream(&copy);
        const bool result = ObjectStream::LoadBlocking(&stream, reader,
            [&](void* object, const Uuid& typeId, SerializeContext*)
            {
                EXPECT_EQ(typeId, id);
                // Both roots carry the same id, so their order is what tells them apart: the first
                // was made as a Tally and the second must be deleted as a TallyReplacement.
                if (counts.empty())
                {
                    counts.push_back(static_cast<Tally*>(object)->m_count);
                    delete static_cast<Tally*>(object);
                    ReplaceTally(reader);
                    return;
                }
                counts.push_back(static_cast<TallyReplacement*>(object)->m_count);
                delete static_cast<TallyReplacement*>(object);
            },
            ObjectStream::FilterDescriptor({}, ObjectStream::FilterStrict));
        EXPECT_TRUE(result);
        EXPECT_EQ(counts, (std::vector<int>{ 3, 4 }));
        // One replacement object made so far, for the second root. A reader that had kept the old
        // class would leave this at 0.
        EXPECT_EQ(g_replacementsMade, 1);

        // And in the next load.
        const Loaded loaded = Load(reader, bytes, ObjectStream::FilterStrict);
        EXPECT_TRUE(loaded.m_result);
        ASSERT_EQ(loaded.m_roots.size(), 2u);
        // The next load makes two more, one for each root, so the count goes from 1 to 3.
        EXPECT_EQ(g_replacementsMade, 3);
        for (const auto& [object, typeId] : loaded.m_roots)
        {
            EXPECT_EQ(static_cast<TallyReplacement*>(object)->m_extra, 0.5f);
            delete static_cast<TallyReplacement*>(object);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace

namespace
{
    // Owns the shapes in its list, so destroying a loaded one frees them. The two lists give the
    // tests a container of plain values and a container of pointers.
    struct NumberLists
    {
        VQ_TYPE_INFO(NumberLists, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F11}")
        ~NumberLists()
        {
            for (Shape* shape : m_shapes)
            {
                delete shape;
            }
        }
        VQStd::vector<int> m_values;
        VQStd::vector<Shape*> m_shapes;
    };

    std::string IdOf(const Uuid& id)
    {
        // The returned string is a copy, made before the temporary that holds the characters goes
        // away.
        return id.ToFixedString().c_str();
    }

    //! One XML element; a null field or value leaves the attribute out.
    std::string XmlElement(const char* name, const char* field, const Uuid& type, const char* value, const std::string& children = "",
        const char* version = nullptr)
    {
        // XmlElement("int", "value", id, "77") gives <Class name="int" field="value" value="77"
        // type="..."/>. With children the element gets an opening and a closing tag instead.
        // Nothing is escaped, so values must not hold XML's special characters.
        std::string xml = std::string("<Class name=\"") + name + "\"";
        xml += field ? std::string(" field=\"") + field + "\"" : "";
        xml += value ? std::string(" value=\"") + value + "\"" : "";
        xml += version ? std::string(" version=\"") + version + "\"" : "";
        xml += " type=\"" + IdOf(type) + "\"";
        return children.empty() ? xml + "/>" : xml + ">" + children + "</Class>";
    }

    Bytes XmlStream(const std::string& roots)
    {
        return FromText("<ObjectStream version=\"3\">" + roots + "</ObjectStream>");
    }

    // Changes the class of the element itself. A deprecated class may turn into another one this
    // way, while a version converter may not, and the cases below test both.
    bool ConvertToInner(SerializeContext& context, VQ::Serialize::DataElementNode& node)
    {
        return node.Convert<Inner>(context);
    }

    TEST_F(ObjectStreamTest, ElementsThatDoNotFitAreReportedAndTheRestLoads)
    {
        const Uuid intId = VQ::VqTypeInfo<int>::Uuid();
        const Uuid floatId = VQ::VqTypeInfo<float>::Uuid();
        const Uuid outerId = VQ::VqTypeInfo<Outer>::Uuid();
        const Uuid innerId = VQ::VqTypeInfo<Inner>::Uuid();
        const Uuid numbersId = VQ::VqTypeInfo<NumberLists>::Uuid();
        const Uuid removedId = VQ::VqTypeInfo<Removed>::Uuid();
        const Uuid renamedId = VQ::VqTypeInfo<Renamed>::Uuid();
        // The vectors have no type info of their own in this code; their ids come from the generic
        // type info, and the streams must carry exactly these.
        const Uuid intsId = VQ::SerializeGenericTypeInfo<VQStd::vector<int>>::GetClassTypeId();
        const Uuid shapesId = VQ::SerializeGenericTypeInfo<VQStd::vector<Shape*>>::GetClassTypeId();
        // Placed after the element that does not fit, so its 77 shows that the reader went on to
        // the next sibling.
        const std::string keptValue = XmlElement("int", "value", intId, "77");

        // A binary Inner whose int member "count" carries a two-byte value.
        Bytes shortInt{ 0x00, 0x00, 0x00, 0x00, 0x03, 0x08 };
        shortInt.insert(shortInt.end(), innerId.m_data, innerId.m_data + 16);
        const VQ::u32 countCrc = VQ::Serialize::NameCrc("count");
        // 0x5A is 0x40 for a name, 0x10 for a value, 0x08 for an element and 2 for the value's
        // size. An int needs four bytes, so its serializer refuses the two that follow.
        shortInt.insert(shortInt.end(), { 0x5A, VQ::u8(countCrc >> 24), VQ::u8(countCrc >> 16), VQ::u8(countCrc >> 8), VQ::u8(countCrc) });
        shortInt.insert(shortInt.end(), intId.m_data, intId.m_data + 16);
        // The two value bytes, then zeros that close the int, the Inner and the root list. The
        // stream's structure is sound, so only the value is refused.
        shortInt.insert(shortInt.end(), { 0x01, 0x02, 0x00, 0x00, 0x00 });

        struct Case
        {
            const char* m_name;
            // Adds to the usual reflection what one case needs; left empty by the others.
            std::function<void(SerializeContext&)> m_reflect;
            Bytes m_bytes;
            std::string m_error; //!< in an error, or in a warning when m_errorIsWarning
            bool m_errorIsWarning;
            Uuid m_rootType; //!< null: no root is loaded
            bool m_valueKept; //!< the root Outer's value 77 loaded beside the element that did not fit
        };
        // The first two cases load the same bytes and look for two different reports: the mismatch
        // error, and the warning that the data is discarded. The conversion to Inner is the one
        // case with nothing to report, so it must succeed in both modes.
        const std::vector<Case> cases = {
            { "a value member of another type", {}, XmlStream(XmlElement("Outer", nullptr, outerId, nullptr, XmlElement("float", "value", floatId, "1.5") + keptValue)),
                "'value'(0x" , false, outerId, true },
            { "a value member of another type, then its discarding", {}, XmlStream(XmlElement("Outer", nullptr, outerId, nullptr, XmlElement("float", "value", floatId, "1.5") + keptValue)),
                "is not registered as part of class 'Outer'. Data will be discarded.", true, outerId, true },
            { "a pointer member of an unrelated class", {}, XmlStream(XmlElement("Outer", nullptr, outerId, nullptr, XmlElement("Inner", "shape", innerId, nullptr) + keptValue)),
                "and cannot be downcasted to type " + IdOf(VQ::VqTypeInfo<Shape>::Uuid()), false, outerId, true },
            { "a container entry of another type", {},
                XmlStream(XmlElement("NumberLists", nullptr, numbersId, nullptr, XmlElement("vector", "values", intsId, nullptr, XmlElement("float", "element", floatId, "2.5")))),
                "Element of type " + IdOf(floatId) + " cannot be added to container of type " + IdOf(intId), false, numbersId, false },
            { "a container entry of a class its pointers cannot hold", {},
                XmlStream(XmlElement("NumberLists", nullptr, numbersId, nullptr, XmlElement("vector", "shapes", shapesId, nullptr, XmlElement("Inner", "element", innerId, nullptr)))),
                "Element of type " + IdOf(innerId) + " cannot be added to container of pointers to type " + IdOf(VQ::VqTypeInfo<Shape>::Uuid()), false, numbersId, false },
            { "a value its serializer refuses", {}, shortInt, "Serializer failed for int 'NULL'", false, innerId, false },
            { "a deprecated class whose converter fails", [](SerializeContext& context) { context.ClassDeprecate("Removed", VQ::VqTypeInfo<Removed>::Uuid(), &RefuseConversion); },
                XmlStream(XmlElement("Removed", nullptr, removedId, nullptr, XmlElement("int", "gone", intId, "1"))),
                "Converter failed for element 'Removed'", false, Uuid(), false },
            { "a deprecated class converted into another", [](SerializeContext& context) { context.ClassDeprecate("Removed", VQ::VqTypeInfo<Removed>::Uuid(), &ConvertToInner); },
                XmlStream(XmlElement("Removed", nullptr, removedId, nullptr, XmlElement("int", "gone", intId, "1"))), "", false, innerId, false },
            { "a version converter that changes the class",
                [](SerializeContext& context) { context.Class<Renamed>()->Version(2, &ConvertToInner)->Field("kept", &Renamed::m_kept); },
                XmlStream(XmlElement("Renamed", nullptr, renamedId, nullptr, XmlElement("int", "kept", intId, "1"), "1")),
                "Converter changed element from type " + IdOf(renamedId) + " to type " + IdOf(innerId), false, Uuid(), false },
        };
        for (const Case& c : cases)
        {
            SerializeContext context{ true, false };
            ReflectShapes(context);
            context.Class<NumberLists>()->Field("values", &NumberLists::m_values)->Field("shapes", &NumberLists::m_shapes);
            if (c.m_reflect)
            {
                c.m_reflect(context);
            }
            for (VQ::u32 flags : { 0u, VQ::u32(ObjectStream::FilterStrict) })
            {
                m_trace.Clear();
                const Loaded loaded = Load(context, c.m_bytes, flags);
                // Reported, and a failure only in strict mode; the rest of the stream loads either way.
                EXPECT_EQ(loaded.m_result, c.m_error.empty() || (flags == 0)) << c.m_name << " " << flags;
                // What is a warning in a lenient load becomes an error in a strict one, so the
                // list to search depends on the flags as well as on the case.
                const std::vector<std::string> reports = c.m_errorIsWarning && flags == 0 ? m_trace.Warnings() : m_trace.Errors();
                // Starts out true when no report is expected, and the check after the loop then
                // passes without a match.
                bool reported = c.m_error.empty();
                for (const std::string& report : reports)
                {
                    reported = reported || report.find(c.m_error) != std::string::npos;
                }
                EXPECT_TRUE(reported) << c.m_name << " " << flags << ": " << ::testing::PrintToString(m_trace.Errors());
                if (c.m_error.empty())
                {
                    EXPECT_TRUE(m_trace.Errors().empty()) << c.m_name;
                }
                // A null root type marks the cases whose root itself was refused, where nothing
                // may be delivered.
                ASSERT_EQ(loaded.m_roots.size(), c.m_rootType.IsNull() ? 0u : 1u) << c.m_name;
                for (const auto& [object, typeId] : loaded.m_roots)
                {
                    EXPECT_EQ(typeId, c.m_rootType) << c.m_name;
                    if (c.m_valueKept)
                    {
                        EXPECT_EQ(static_cast<Outer*>(object)->m_value, 77) << c.m_name;
                    }
                    // The roots are of several classes, so each is destroyed through the factory
                    // registered for its id.
                    context.FindClassData(typeId)->m_factory->Destroy(object);
                }
            }
        }
    }

    //! Claims every class and then fails the conversion, as a converter may once it sees the data.
    class FailingConverter : public VQ::Serialize::IDataConverter
    {
    public:
        // Accepting every class gets the reader past its check of the type, so the failure comes
        // later, when an object may already have been made for the pointer.
        bool CanConvertFromType(const Uuid&, const VQ::Serialize::ClassData&, SerializeContext&) override { return true; }
        bool ConvertFromType(void*&, const Uuid&, void*, const VQ::Serialize::ClassData&, SerializeContext&) override { return false; }
    };

    TEST_F(ObjectStreamTest, APointerWhoseConverterFailsHoldsNoObjectAndAddsNoContainerEntry)
    {
        const Uuid innerId = VQ::VqTypeInfo<Inner>::Uuid();
        const Uuid outerId = VQ::VqTypeInfo<Outer>::Uuid();
        const Uuid numbersId = VQ::VqTypeInfo<NumberLists>::Uuid();
        const Uuid shapesId = VQ::SerializeGenericTypeInfo<VQStd::vector<Shape*>>::GetClassTypeId();
        const Uuid intId = VQ::VqTypeInfo<int>::Uuid();
        FailingConverter converter;
        SerializeContext context{ true, false };
        ReflectShapes(context);
        context.Class<NumberLists>()->Field("values", &NumberLists::m_values)->Field("shapes", &NumberLists::m_shapes);
        // Attached to Shape, the class the pointers are declared with, since that is where the
        // reader looks when an element of another class turns up. The converter is a local and
        // must outlive the load.
        const_cast<VQ::Serialize::ClassData*>(context.FindClassData(VQ::VqTypeInfo<Shape>::Uuid()))->m_dataConverter = &converter;

        // An Inner where a Shape pointer is expected: a shape is made for it, and the conversion then fails.
        const Bytes bytes = XmlStream(
            XmlElement("NumberLists", nullptr, numbersId, nullptr,
                XmlElement("vector", "shapes", shapesId, nullptr, XmlElement("Inner", "element", innerId, nullptr))) +
            XmlElement("Outer", nullptr, outerId, nullptr, XmlElement("Inner", "shape", innerId, nullptr) + XmlElement("int", "value", intId, "77")));
        // Taken before the load and compared after the roots are gone: each shape made for a
        // failed conversion has to be destroyed by the reader, because no root owns it.
        const int shapesBefore = g_liveShapes;
        const Loaded loaded = Load(context, bytes);
        EXPECT_TRUE(loaded.m_result);
        const std::vector<std::string> errors = m_trace.Errors();
        // Two reports, one for the list entry and one for the Outer's member, so both places went
        // through the converter.
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                      [](const std::string& error) { return error.find("Converter switched to type") != std::string::npos; }),
            2)
            << ::testing::PrintToString(errors);
        ASSERT_EQ(loaded.m_roots.size(), 2u);
        // The slot set aside for the entry must be given back; a list holding one null pointer
        // would be wrong too.
        EXPECT_EQ(static_cast<NumberLists*>(loaded.m_roots[0].first)->m_shapes.size(), 0u);
        EXPECT_EQ(static_cast<Outer*>(loaded.m_roots[1].first)->m_shape, nullptr);
        EXPECT_EQ(static_cast<Outer*>(loaded.m_roots[1].first)->m_value, 77);
        for (const auto& [object, typeId] : loaded.m_roots)
        {
            context.FindClassData(typeId)->m_factory->Destroy(object);
        }
        EXPECT_EQ(g_liveShapes, shapesBefore);
    }
} // namespace

namespace
{
    //! A stream that says it cannot seek: the binary reader reads it as it asks, without reading ahead.
    class UnseekableStream : public VQ::IO::GenericStream
    {
    public:
        explicit UnseekableStream(VQ::IO::GenericStream& inner)
            : m_inner(inner)
        {
        }
        bool IsOpen() const override { return true; }
        // This answer steers the reader away from taking more bytes than it needs, as it could not
        // go back afterwards. The other calls go through to the wrapped stream, which must outlive
        // this object.
        bool CanSeek() const override { return false; }
        bool CanRead() const override { return true; }
        bool CanWrite() const override { return false; }
        void Seek(VQ::IO::OffsetType bytes, SeekMode mode) override { m_inner.Seek(bytes, mode); }
        VQ::IO::SizeType Read(VQ::IO::SizeType bytes, void* buffer) override { return m_inner.Read(bytes, buffer); }
        VQ::IO::SizeType Write(VQ::IO::SizeType, const void*) override { return 0; }
        VQ::IO::SizeType GetCurPos() const override { return m_inner.GetCurPos(); }
        VQ::IO::SizeType GetLength() const override { return m_inner.GetLength(); }

    private:
        VQ::IO::GenericStream& m_inner;
    };

    TEST_F(ObjectStreamTest, BinaryLoadsAcrossReadBlocksAndLeavesTheStreamAfterItsEnd)
    {
        // Elements on both sides of every 64 KiB block the reader takes at once, one value longer than a block,
        // and bytes of something else behind the object stream, which the load must leave unread.
        m_context.Class<Label>()->Field("text", &Label::m_text);
        // Every label is a root and its address is handed to Save, so the vector must keep its
        // size from here on.
        std::vector<Label> labels(3000);
        for (std::size_t i = 0; i < labels.size(); ++i)
        {
            labels[i].m_text = ("line " + std::to_string(i * 7919)).c_str();
        }
        labels[1500].m_text = VQStd::string(100000, 'x');
        std::vector<std::pair<const void*, Uuid>> roots;
        for (const Label& label : labels)
        {
            roots.emplace_back(&label, VQ::VqTypeInfo<Label>::Uuid());
        }
        Bytes bytes = Save(m_context, DataStream::StreamBinary, roots);
        // More than 196608 bytes, so the load has to cross several blocks of 65536.
        ASSERT_GT(bytes.size(), 3u * 64 * 1024);
        // Noted before the foreign bytes are added: this is where both kinds of load must leave
        // the stream.
        const std::size_t end = bytes.size();
        bytes.insert(bytes.end(), { 'T', 'A', 'I', 'L' });

        const VQ::Serialize::ClassData* labelData = m_context.FindClassData(VQ::VqTypeInfo<Label>::Uuid());
        for (bool seekable : { true, false })
        {
            VQ::IO::ByteContainerStream inner(&bytes);
            UnseekableStream unseekable(inner);
            VQ::IO::GenericStream* stream = seekable ? static_cast<VQ::IO::GenericStream*>(&inner) : &unseekable;
            std::vector<std::string> texts;
            EXPECT_TRUE(ObjectStream::LoadBlocking(stream, m_context,
                [&](void* object, const Uuid&, SerializeContext*)
                {
                    texts.emplace_back(static_cast<Label*>(object)->m_text.c_str());
                    labelData->m_factory->Destroy(object);
                },
                ObjectStream::FilterDescriptor({}, ObjectStream::FilterStrict)))
                << seekable;
            // A seekable stream may have been read ahead and must then be moved back to this
            // position. An unseekable one must not have been read past it at all.
            EXPECT_EQ(inner.GetCurPos(), end) << seekable;
            ASSERT_EQ(texts.size(), labels.size()) << seekable;
            for (std::size_t i = 0; i < labels.size(); ++i)
            {
                EXPECT_EQ(texts[i], labels[i].m_text.c_str()) << i << " " << seekable;
            }
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace

namespace
{
    // A stream that took less than the whole encoding is a failed save, in
    // every encoding: either the object or the end of the stream says so.
    TEST_P(ObjectStreamEncodingTest, AStreamThatTakesOnlyPartOfTheEncodingFailsTheSave)
    {
        Inner inner;
        const std::size_t whole = Save(m_context, GetParam(), { { &inner, VQ::VqTypeInfo<Inner>::Uuid() } }).size();
        // Makes sure that the smallest limit of 6 bytes really falls short of the whole.
        ASSERT_GT(whole, 8u);
        // Cuts near the start, in the middle and one byte before the end, since the shortfall may
        // come to light at different steps of the save.
        for (const std::size_t limit : { std::size_t(6), whole / 2, whole - 1 })
        {
            Bytes bytes;
            VqTest::ShortWriteStream stream(&bytes, limit);
            ObjectStream* objectStream = ObjectStream::Create(&stream, m_context, GetParam());
            ASSERT_NE(objectStream, nullptr) << limit;
            const bool written = objectStream->WriteClass(&inner, VQ::VqTypeInfo<Inner>::Uuid());
            const bool finalized = objectStream->Finalize();
            // Either step may be the one to notice, depending on when the bytes reach the stream,
            // so the test asks for a failure somewhere and not in a particular call.
            EXPECT_FALSE(written && finalized) << "took " << limit << " of " << whole;
        }
    }
} // namespace

namespace
{
    //! A chain of the given number of links; each link nests one level below the one before it, and its
    //! depth member one more.
    std::unique_ptr<Chain> LongChain(unsigned int links)
    {
        auto root = std::make_unique<Chain>();
        Chain* last = root.get();
        // Starts at 1 because the root is itself a link: 3 links are the root and two more.
        for (unsigned int i = 1; i < links; ++i)
        {
            last->m_next = new Chain;
            last = last->m_next;
        }
        return root;
    }

    // Whatever the writer answers true for must load back: a tree deeper than a load accepts was written as a
    // success, and the object was lost to every later load.
    TEST_P(ObjectStreamEncodingTest, ATreeTooDeepToLoadBackFailsTheSave)
    {
        struct Case
        {
            unsigned int m_links;
            bool m_fits;
        };
        // A chain of n links nests n + 1 elements, since the last link's depth member lies inside
        // it. MaxElementDepth - 2 links thus nest MaxElementDepth - 1 elements and fit, and one
        // more link is too deep.
        const Case cases[] = {
            { ObjectStream::MaxElementDepth - 2, true }, // the deepest member at the last level a load takes
            { ObjectStream::MaxElementDepth - 1, false },
            { ObjectStream::MaxElementDepth + 50, false },
        };
        for (const Case& c : cases)
        {
            const std::unique_ptr<Chain> chain = LongChain(c.m_links);
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            ObjectStream* objectStream = ObjectStream::Create(&stream, m_context, GetParam());
            ASSERT_NE(objectStream, nullptr);
            const bool written = objectStream->WriteClass(chain.get(), VQ::VqTypeInfo<Chain>::Uuid());
            // A refused tree is reported by WriteClass; the stream itself can still be closed
            // properly.
            EXPECT_TRUE(objectStream->Finalize());
            EXPECT_EQ(written, c.m_fits) << c.m_links;

            // The bytes are loaded even after a refused write, so that any root which arrives is
            // freed. A successful load is demanded only where the write answered true.
            const Loaded loaded = Load(m_context, bytes);
            if (c.m_fits)
            {
                EXPECT_TRUE(loaded.m_result) << c.m_links;
            }
            for (const auto& root : loaded.m_roots)
            {
                delete static_cast<Chain*>(root.first);
            }
        }
    }
} // namespace
