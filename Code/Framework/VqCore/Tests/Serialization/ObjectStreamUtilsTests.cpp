/*
 * Saves reflected objects to memory or to a file, loads them back through the utility calls, and
 * checks the results along with the messages they report. The fixture reflects a handful of small
 * classes into its own context. The stream tests write into a byte container and then open a
 * second stream over the same bytes to read them. Inputs with two roots show how a call that
 * yields one object picks a root or refuses. The event recorder and the count of live squares are
 * static and outlast a single test, so a test clears or checks them before relying on them.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/PointerObject.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/ReflectionApplicationStub.h>
#include <Tests/Common/TempFolder.h>
#include <Tests/Support/BoundedFileSize.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using VQ::DataStream;
    using VQ::SerializeContext;
    using VQ::Uuid;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    // The virtual destructor matters twice: tests delete loaded Derived objects through a Base
    // pointer, and dynamic_cast needs a polymorphic type to find out what was really created.
    struct Base
    {
        VQ_RTTI(Base, "{5A0B6E11-2C3D-4E5F-8A9B-0C1D2E3F4A01}")
        virtual ~Base() = default;
        int m_base = 0;
    };
    struct Derived : Base
    {
        VQ_RTTI(Derived, "{5A0B6E11-2C3D-4E5F-8A9B-0C1D2E3F4A02}", Base)
        int m_extra = 0;
    };
    // Shares no base with Base, so a load that asks for Base has to pass over a root of this
    // class.
    struct Unrelated
    {
        VQ_TYPE_INFO(Unrelated, "{5A0B6E11-2C3D-4E5F-8A9B-0C1D2E3F4A03}")
        int m_value = 0;
    };
    struct PointerHolder
    {
        VQ_TYPE_INFO(PointerHolder, "{5A0B6E11-2C3D-4E5F-8A9B-0C1D2E3F4A04}")
        Base* m_base = nullptr;
        int m_plain = 0;
    };

    //! Records the ends of its objects' loads, to tell them from the ready callback.
    struct LoadRecorder : VQ::Serialize::IEventHandler
    {
        // Both hooks append to the same list that the ready callback writes to, so one comparison
        // shows the order of all three.
        void OnWriteEnd(void*) override { m_events.push_back("end"); }
        void OnLoaded(void*) override { m_events.push_back("loaded"); }
        std::vector<std::string> m_events;
    };
    LoadRecorder& Recorder()
    {
        // One instance serves both SetUp, which hands its address to each new context, and the
        // test that reads the events. Being static, it outlives those contexts, but its events
        // also pile up from test to test until they are cleared.
        static LoadRecorder recorder;
        return recorder;
    }
    struct Watched
    {
        VQ_TYPE_INFO(Watched, "{5A0B6E11-2C3D-4E5F-8A9B-0C1D2E3F4A05}")
        int m_value = 0;
    };

    //! A root class reached only through an abstract base, which has no factory of its own.
    struct LoadedShape
    {
        VQ_RTTI(LoadedShape, "{5A0B6E11-2C3D-4E5F-8A9B-0C1D2E3F4A06}")
        virtual ~LoadedShape() = default;
        virtual int Corners() const = 0;
        int m_id = 0;
    };
    struct LoadedSquare : LoadedShape
    {
        VQ_RTTI(LoadedSquare, "{5A0B6E11-2C3D-4E5F-8A9B-0C1D2E3F4A07}", LoadedShape)
        LoadedSquare() { ++s_live; }
        // Copies have to be counted as well, because the destructor counts down for them too; an
        // uncounted copy would push s_live below zero.
        LoadedSquare(const LoadedSquare& other) : LoadedShape(other) { ++s_live; }
        // Reached through the virtual destructor of LoadedShape. A loaded square that is leaked,
        // or freed without running this, leaves s_live above zero.
        ~LoadedSquare() override { --s_live; }
        int Corners() const override { return 4; }
        static inline int s_live = 0;
    };

    class ObjectStreamUtilsTest : public ::testing::Test
    {
    protected:
        // Runs before each test on a new m_context, as googletest builds a fresh fixture every
        // time; nothing reflected here carries over.
        void SetUp() override
        {
            m_context.Class<Base>()->Field("base", &Base::m_base);
            m_context.Class<Derived, Base>()->Field("extra", &Derived::m_extra);
            m_context.Class<Unrelated>()->Field("value", &Unrelated::m_value);
            m_context.Class<Watched>()->EventHandler(&Recorder())->Field("value", &Watched::m_value);
            m_context.Class<LoadedShape>()->Field("id", &LoadedShape::m_id);
            m_context.Class<LoadedSquare, LoadedShape>();
            // The order of the two fields is relied on: the ResolvePointer test takes
            // m_elements[0] as the pointer and m_elements[1] as the plain int.
            m_context.Class<PointerHolder>()->Field("basePtr", &PointerHolder::m_base)->Field("plain", &PointerHolder::m_plain);
        }

        // Writes two roots, in the given order, into one XML stream. The pointers carry no type,
        // so each id must name the real class of its object. The checks are EXPECT and not ASSERT
        // because a fatal googletest assertion can only be used in a function returning void.
        Bytes SaveTwo(const void* first, const Uuid& firstId, const void* second, const Uuid& secondId)
        {
            Bytes bytes;
            VQ::IO::ByteContainerStream stream(&bytes);
            VQ::ObjectStream* objectStream = VQ::ObjectStream::Create(&stream, m_context, DataStream::StreamXml);
            EXPECT_TRUE(objectStream->WriteClass(first, firstId));
            EXPECT_TRUE(objectStream->WriteClass(second, secondId));
            EXPECT_TRUE(objectStream->Finalize());
            return bytes;
        }

        // Declared before m_context, so it is built first and destroyed last, and is still there
        // while the context is torn down.
        VqTest::RecordingTrace m_trace;
        SerializeContext m_context{ true, false };
    };

    TEST_F(ObjectStreamUtilsTest, SaveAndLoadOneObjectThroughAStream)
    {
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            Derived source;
            source.m_base = 3;
            source.m_extra = 4;
            Bytes bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &source, VQ::VqTypeInfo<Derived>::Uuid(), &m_context));
            // Reading through a second stream over the same bytes avoids depending on where the
            // position of the first one stands after the save. The load is not told the format
            // either; it has to work for all three from the bytes alone.
            VQ::IO::ByteContainerStream in(&bytes);
            Base* loaded = VQ::Utils::LoadObjectFromStream<Base>(in, &m_context);
            ASSERT_NE(loaded, nullptr);
            auto* derived = dynamic_cast<Derived*>(loaded);
            // The load asked for Base, yet the object must be a full Derived; otherwise m_extra
            // would be lost.
            ASSERT_NE(derived, nullptr);
            EXPECT_EQ(derived->m_base, 3);
            EXPECT_EQ(derived->m_extra, 4);
            delete loaded;
        }
        Bytes unused;
        VQ::IO::ByteContainerStream sink(&unused);
        // A null object is refused with false and an assert. The trace records that assert, so the
        // test can go on and look for it.
        EXPECT_FALSE(VQ::Utils::SaveObjectToStream(sink, DataStream::StreamXml, nullptr, VQ::VqTypeInfo<Derived>::Uuid(), &m_context));
        EXPECT_TRUE(m_trace.HasAssert("classPtr is null"));
    }

    TEST_F(ObjectStreamUtilsTest, LoadObjectChoosesAmongSeveralRoots)
    {
        Unrelated unrelated;
        unrelated.m_value = 9;
        Derived derived;
        derived.m_extra = 5;
        Bytes bytes = SaveTwo(&unrelated, VQ::VqTypeInfo<Unrelated>::Uuid(), &derived, VQ::VqTypeInfo<Derived>::Uuid());

        VQ::IO::ByteContainerStream first(&bytes);
        // Without a type argument the result is an untyped pointer. The cast and the delete are
        // right only because SaveTwo wrote the Unrelated root first.
        auto* any = static_cast<Unrelated*>(VQ::Utils::LoadObjectFromStream(first, &m_context));
        ASSERT_NE(any, nullptr);
        EXPECT_EQ(any->m_value, 9); // the first root; the second is destroyed
        delete any;

        VQ::IO::ByteContainerStream typed(&bytes);
        // The same bytes, now asked for Base: the Unrelated root with 9 is passed over and the
        // Derived one with 5 is returned, although it comes second.
        Base* base = VQ::Utils::LoadObjectFromStream<Base>(typed, &m_context);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(static_cast<Derived*>(base)->m_extra, 5);
        delete base;
    }

    TEST_F(ObjectStreamUtilsTest, TwoRootsOfTheAskedClassAreRefusedAndBothDestroyedAsWhatTheyAre)
    {
        Bytes bytes;
        {
            // The sources live in an inner block so that they are gone before the load. The count
            // goes to 2 here and back to 0 at the closing brace, so any square alive later was
            // made by the load.
            LoadedSquare first, second;
            first.m_id = 1;
            second.m_id = 2;
            bytes = SaveTwo(&first, VQ::VqTypeInfo<LoadedSquare>::Uuid(), &second, VQ::VqTypeInfo<LoadedSquare>::Uuid());
        }
        ASSERT_EQ(LoadedSquare::s_live, 0);
        VQ::IO::ByteContainerStream in(&bytes);
        // The stream may come from outside (a clipboard, a peer): which object was meant cannot be told.
        LoadedShape* loaded = VQ::Utils::LoadObjectFromStream<LoadedShape>(in, &m_context);
        EXPECT_EQ(loaded, nullptr);
        // Calling front() is fine here, since googletest evaluates the streamed message only when
        // the check fails, which means there is at least one assert.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        const std::vector<std::string> errors = m_trace.Errors();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
            [](const std::string& error) { return error.find("The stream holds 2 objects of class") != std::string::npos; }))
            << "the refusal went unreported";
        // The load creates two squares and must destroy both when it refuses. A count of 1 or 2
        // would mean that a root was leaked.
        EXPECT_EQ(LoadedSquare::s_live, 0) << "both roots are destroyed";
        // Does nothing for the expected null, and frees the object should the load hand one over
        // after all.
        delete loaded;
    }

    TEST_F(ObjectStreamUtilsTest, TwoRootsOfTheAskedClassFailALoadInPlace)
    {
        // Both would be loaded into the one target, the second over the first, and the load would answer true.
        Unrelated first, second;
        first.m_value = 9;
        second.m_value = 5;
        Bytes bytes = SaveTwo(&first, VQ::VqTypeInfo<Unrelated>::Uuid(), &second, VQ::VqTypeInfo<Unrelated>::Uuid());
        Unrelated target;
        VQ::IO::ByteContainerStream in(&bytes);
        // Only the answer and the reported error are checked; what the target holds after a
        // refused load is left open.
        EXPECT_FALSE(VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<Unrelated>::Uuid(), &target));
        const std::vector<std::string> errors = m_trace.Errors();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
            [](const std::string& error) { return error.find("The stream holds 2 objects of class") != std::string::npos; }))
            << "the refusal went unreported";

        // One root of the class among others still loads.
        Derived other;
        // Two roots again, but just one of the asked class. The refusal counts roots of that
        // class, not roots in the stream, and the Derived root written first must not get in the
        // way.
        Bytes mixed = SaveTwo(&other, VQ::VqTypeInfo<Derived>::Uuid(), &second, VQ::VqTypeInfo<Unrelated>::Uuid());
        VQ::IO::ByteContainerStream one(&mixed);
        EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(one, &m_context, VQ::VqTypeInfo<Unrelated>::Uuid(), &target));
        EXPECT_EQ(target.m_value, 5);
    }

    TEST_F(ObjectStreamUtilsTest, ARootIsHandedOverOnlyOnceItsLoadHasEnded)
    {
        Watched watched;
        Derived derived;
        Bytes bytes = SaveTwo(&watched, VQ::VqTypeInfo<Watched>::Uuid(), &derived, VQ::VqTypeInfo<Derived>::Uuid());
        // Cleared after the save and right before the load, so that the list compared below holds
        // this load's events and none from earlier tests.
        Recorder().m_events.clear();
        VQ::IO::ByteContainerStream stream(&bytes);
        ASSERT_TRUE(VQ::ObjectStream::LoadBlocking(&stream, m_context,
            [](void* object, const Uuid& typeId, SerializeContext*)
            {
                // The callback owns each root it is given but receives it untyped, so the id
                // decides which class to delete it as.
                if (typeId == VQ::VqTypeInfo<Watched>::Uuid())
                {
                    Recorder().m_events.push_back("ready");
                    // The receiver may let go of the root at once.
                    delete static_cast<Watched*>(object);
                }
                else
                {
                    delete static_cast<Derived*>(object);
                }
            }));
        // The handler's hooks receive the object's address, so both must have run before the
        // callback, which deletes the object. With "ready" any earlier, a hook would be called for
        // an object already gone.
        EXPECT_EQ(Recorder().m_events, (std::vector<std::string>{ "end", "loaded", "ready" }));

        // A load that wants another type destroys such a root in its callback.
        VQ::IO::ByteContainerStream typed(&bytes);
        Base* base = VQ::Utils::LoadObjectFromStream<Base>(typed, &m_context);
        ASSERT_NE(base, nullptr);
        delete base;
    }

    TEST_F(ObjectStreamUtilsTest, InPlaceLoadNeedsTheExpectedType)
    {
        Unrelated source;
        source.m_value = 21;
        Bytes bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, DataStream::StreamJson, &source, VQ::VqTypeInfo<Unrelated>::Uuid(), &m_context));

        Unrelated target;
        VQ::IO::ByteContainerStream in(&bytes);
        EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<Unrelated>::Uuid(), &target));
        EXPECT_EQ(target.m_value, 21);

        Derived wrong;
        VQ::IO::ByteContainerStream again(&bytes);
        // The bytes hold a single Unrelated root, so asking for Derived finds nothing to load: the
        // call answers false and warns.
        EXPECT_FALSE(VQ::Utils::LoadObjectFromStreamInPlace(again, &m_context, VQ::VqTypeInfo<Derived>::Uuid(), &wrong));
        bool warned = false;
        for (const std::string& warning : m_trace.Warnings())
        {
            // Searches all warnings and matches part of the text, so other warnings before or
            // after it do no harm.
            warned = warned || warning.find("Did not find the expected type") != std::string::npos;
        }
        EXPECT_TRUE(warned);

        VQ::IO::ByteContainerStream unknown(&bytes);
        // The id is made from a name and belongs to no class reflected into m_context, so the load
        // fails even though the target itself would fit the stored root.
        EXPECT_FALSE(VQ::Utils::LoadObjectFromStreamInPlace(unknown, &m_context, Uuid::CreateName("nothing"), &target));
    }

    // The class data form is the one for types the context does not know (a generic container never reflected
    // into it): the class data handed in is what the root is read with, or the load fails; never a true for a
    // target left untouched.
    TEST_F(ObjectStreamUtilsTest, InPlaceLoadReadsARootTheContextDoesNotKnowWithTheGivenClassData)
    {
        using Ints = VQStd::vector<int>;
        // Comes from the generic type info of the vector and not from a context, so it is
        // available without reflecting the vector anywhere.
        const VQ::Serialize::ClassData* ints = VQ::SerializeGenericTypeInfo<Ints>::GetGenericInfo()->GetClassData();
        ASSERT_NE(ints, nullptr);
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            SerializeContext bare{ true, false };
            // Guards the premise: if the bare context knew the vector, the round trip would pass
            // without using the class data handed in. The save needs that data for the same reason
            // and takes it as its last argument.
            ASSERT_EQ(bare.FindClassData(ints->m_typeId), nullptr);
            const Ints source{ 4, 5, 6 };
            Bytes bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &source, ints->m_typeId, &bare, ints));
            Ints target;
            VQ::IO::ByteContainerStream in(&bytes);
            EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &bare, ints, &target)) << type;
            EXPECT_EQ(target, source) << type;
        }
    }

    // Callers that leave the context out mean the one the application reflected into.
    TEST_F(ObjectStreamUtilsTest, WithoutAContextTheApplicationsIsUsed)
    {
        // Has to exist before the first call that leaves the context out. The classes are
        // reflected again because its context is separate from m_context, which this test never
        // passes on.
        VqTest::ReflectionApplicationStub application;
        application.Serialize().Class<Base>()->Field("base", &Base::m_base);
        application.Serialize().Class<Derived, Base>()->Field("extra", &Derived::m_extra);
        const Uuid derivedId = VQ::VqTypeInfo<Derived>::Uuid();
        Derived source;
        source.m_base = 5;
        source.m_extra = 6;
        Bytes bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, DataStream::StreamXml, &source, derivedId));

        VQ::IO::ByteContainerStream in(&bytes);
        std::unique_ptr<Base> loaded(VQ::Utils::LoadObjectFromStream<Base>(in));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_base, 5);

        Derived byId;
        VQ::IO::ByteContainerStream again(&bytes);
        // A null context means the same as leaving it out, both when the class is given by id and
        // when it is given by class data.
        EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(again, nullptr, derivedId, &byId));
        EXPECT_EQ(byId.m_extra, 6);
        Derived byClassData;
        VQ::IO::ByteContainerStream once(&bytes);
        EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(once, nullptr, application.Serialize().FindClassData(derivedId), &byClassData));
        EXPECT_EQ(byClassData.m_extra, 6);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ObjectStreamUtilsTest, SaveToFileCreatesMissingFolders)
    {
        const VqTest::TempFolder folder("objstream-utils-");
        const std::filesystem::path& root = folder.Path();
        // Neither "a" nor "b" is created here, so the save has to make both before it can write
        // the file.
        const std::string path = (root / "a" / "b" / "object.xml").string();
        Unrelated source;
        source.m_value = 77;
        ASSERT_TRUE(VQ::Utils::SaveObjectToFile(path.c_str(), DataStream::StreamXml, &source, VQ::VqTypeInfo<Unrelated>::Uuid(), &m_context));
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. The file is opened in binary mode so that the bytes arrive without
        // newline translation.
        Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        VQ::IO::ByteContainerStream in(&bytes);
        Unrelated target;
        EXPECT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<Unrelated>::Uuid(), &target));
        EXPECT_EQ(target.m_value, 77);
    }

    // A save refused part-way (a full disk, a size limit) is reported and keeps the object file saved before whole.
    TEST_F(ObjectStreamUtilsTest, ASaveCutShortKeepsTheFileSavedBefore)
    {
        const VqTest::TempFolder folder("objstream-utils-cut-");
        const std::filesystem::path& root = folder.Path();
        const std::string path = (root / "object.xml").string();
        Unrelated source;
        source.m_value = 77;
        ASSERT_TRUE(VQ::Utils::SaveObjectToFile(path.c_str(), DataStream::StreamXml, &source, VQ::VqTypeInfo<Unrelated>::Uuid(), &m_context));
        // Opens the file anew on each call, so it returns what is on disk at that moment.
        const auto contents = [&path]
        {
            std::ifstream file(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), {});
        };
        const std::string saved = contents();

        // A value other than the saved 77, so that a file that was replaced would differ from the
        // first one.
        source.m_value = 78;
        // The callable negates the result: true means that the save reported its failure. The
        // optional is checked for a value before it is read, as an empty one gives no answer
        // either way.
        const std::optional<bool> reported = VqTest::RunWithFileSizeBound(16,
            [&] { return !VQ::Utils::SaveObjectToFile(path.c_str(), DataStream::StreamXml, &source, VQ::VqTypeInfo<Unrelated>::Uuid(), &m_context); });
        ASSERT_TRUE(reported.has_value());
        EXPECT_TRUE(*reported) << "the save cut short is reported as a failure";
        EXPECT_EQ(contents(), saved);
        // Counts the entries in the folder. Just object.xml gives 1; a partly written file left
        // next to it would make it 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()), 1)
            << "nothing is left beside the file";
    }

    TEST_F(ObjectStreamUtilsTest, ResolvePointerFindsTheActualObject)
    {
        const VQ::Serialize::ClassData* holderClass = m_context.FindClassData(VQ::VqTypeInfo<PointerHolder>::Uuid());
        ASSERT_NE(holderClass, nullptr);
        const VQ::Serialize::ClassElement& pointerElement = holderClass->m_elements[0];
        const VQ::Serialize::ClassElement& plainElement = holderClass->m_elements[1];
        PointerHolder holder;
        Derived derived;
        // The function gets the address of the field, not its value. For a pointer element it
        // follows the field, so a null m_base gives null and a set one gives the object it points
        // to. For the plain int the address comes back unchanged.
        EXPECT_EQ(VQ::Utils::ResolvePointer(&holder.m_base, pointerElement, m_context), nullptr);
        holder.m_base = &derived;
        EXPECT_EQ(VQ::Utils::ResolvePointer(&holder.m_base, pointerElement, m_context), static_cast<void*>(&derived));
        EXPECT_EQ(VQ::Utils::ResolvePointer(&holder.m_plain, plainElement, m_context), static_cast<void*>(&holder.m_plain));
    }

    TEST_F(ObjectStreamUtilsTest, FindDescendantElementsFollowsEveryMatch)
    {
        VQ::Serialize::DataElementNode root;
        const VQ::u32 a = VQ::Serialize::NameCrc("a");
        const VQ::u32 b = VQ::Serialize::NameCrc("b");
        // Sets the name and its CRC together, as the lookup goes by CRC. The children are fetched
        // by index further down, so no returned reference is kept while the parent's list grows.
        auto add = [](VQ::Serialize::DataElementNode& parent, const char* name) -> VQ::Serialize::DataElementNode&
        {
            parent.m_subElements.emplace_back();
            parent.m_subElements.back().m_element.m_name = name;
            parent.m_subElements.back().m_element.m_nameCrc = VQ::Serialize::NameCrc(name);
            return parent.m_subElements.back();
        };
        // The finished tree is a(b, c), b, a(b, b).
        add(root, "a");
        add(root, "b");
        add(root, "a");
        add(root.m_subElements[0], "b");
        add(root.m_subElements[0], "c");
        add(root.m_subElements[2], "b");
        add(root.m_subElements[2], "b");
        const auto found = VQ::Utils::FindDescendantElements(m_context, root, { a, b });
        // Each CRC stands for one level down. The first "a" gives one "b" and the second gives
        // two, 3 in all, in tree order; the "b" directly under the root fails the first step.
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0], &root.m_subElements[0].m_subElements[0]);
        EXPECT_EQ(found[1], &root.m_subElements[2].m_subElements[0]);
        EXPECT_EQ(found[2], &root.m_subElements[2].m_subElements[1]);
        // An empty path matches nothing, not even the root itself.
        EXPECT_TRUE(VQ::Utils::FindDescendantElements(m_context, root, {}).empty());
        // Only direct children of the node are tried for the first step, so the three deeper "b"
        // elements do not count and the result is 1.
        EXPECT_EQ(VQ::Utils::FindDescendantElements(m_context, root, { b }).size(), 1u);
    }

    TEST(PointerObjectTest, ValidityAndEquality)
    {
        int value = 0;
        const Uuid id = VQ::VqTypeInfo<int>::Uuid();
        EXPECT_FALSE((VQ::PointerObject{}).IsValid());
        // An address alone is not enough; the type id has to be set as well.
        EXPECT_FALSE((VQ::PointerObject{ &value, Uuid() }).IsValid());
        EXPECT_TRUE((VQ::PointerObject{ &value, id }).IsValid());
        EXPECT_EQ((VQ::PointerObject{ &value, id }), (VQ::PointerObject{ &value, id }));
        // With equal type ids, a different address is enough to make two pointer objects unequal.
        EXPECT_NE((VQ::PointerObject{ &value, id }), (VQ::PointerObject{ nullptr, id }));
        EXPECT_STREQ(VQ::VqTypeInfo<VQ::PointerObject>::Name(), "PointerObject");
        // Pins the id along with the name above, so changing either one shows up here.
        EXPECT_EQ(VQ::VqTypeInfo<VQ::PointerObject>::Uuid(), Uuid::CreateString("{256581B7-8512-41FD-9A2C-6AF76B3E7BD6}"));
    }
} // namespace
