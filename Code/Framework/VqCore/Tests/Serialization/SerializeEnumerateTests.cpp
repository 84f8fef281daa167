/*
 * Checks the serialize context against small reflected types: walking instances, cloning, querying
 * the class table, casting to bases and deleting pointees. The fixture registers four classes in
 * one context per test, and the other tests build a context of their own. Walk callbacks push
 * names or values into vectors, so an expectation states both what was visited and in which order.
 * Cases that could recurse without end, on cyclic pointers or looping base ids, run in a
 * death-test child on a small stack and report through its exit code. Where objects are cloned
 * onto the heap, the test that made them also has to free them.
 */
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/VQStdArrayEvents.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/SmallStack.h>
#include <Tests/Serialization/CrossedBases.h>
#include <Tests/Serialization/PairOfIntsContainer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <vector>

namespace SerializeEnumerateTests
{
    using VQ::SerializeContext;
    using VQ::Serialize::ClassData;
    using VQ::Serialize::ClassElement;

    // The hooks of RecordingEvents append here. SetUp empties the log, so a test sees only its own
    // entries, and since Leaf is the only class registered with the handler, the entries come from
    // Leaf instances alone.
    std::vector<std::string> g_events;

    // Ignores the instance it is handed and logs only the kind of hook, so a test can compare the
    // exact sequence of calls but not tell which object caused one.
    class RecordingEvents : public VQ::Serialize::IEventHandler
    {
    public:
        void OnReadBegin(void*) override { g_events.push_back("readBegin"); }
        void OnReadEnd(void*) override { g_events.push_back("readEnd"); }
        void OnWriteBegin(void*) override { g_events.push_back("writeBegin"); }
        void OnWriteEnd(void*) override { g_events.push_back("writeEnd"); }
        void OnCloned(void*) override { g_events.push_back("cloned"); }
    };

    // Has no RTTI, so the context knows it only by its type id and registered field. It is the
    // class whose event hooks are recorded.
    struct Leaf
    {
        VQ_TYPE_INFO(Leaf, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D01}")
        int m_value = 0;
    };
    // Polymorphic and with RTTI, so that a walk arriving through a Shape pointer can find the
    // class of the object really behind it.
    struct Shape
    {
        VQ_RTTI(Shape, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D02}")
        virtual ~Shape() = default;
        int m_sides = 0;
    };
    // Registered with Shape as its base, which makes the Shape part an element of its own, ahead
    // of the length field.
    struct Square : Shape
    {
        VQ_RTTI(Square, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D03}", Shape)
        float m_length = 0.0f;
    };
    // Offers the three ways a walk can reach a child: by value, through a pointer to the exact
    // class, and through a pointer to a base. With both pointers null by default, a fresh Holder
    // leads only to its leaf.
    struct Holder
    {
        VQ_TYPE_INFO(Holder, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D04}")
        Leaf m_leaf;
        // Neither pointer is owned: there is no destructor to free the pointees, so whoever holds
        // a cloned Holder must destroy them one by one.
        Leaf* m_leafPointer = nullptr;
        Shape* m_shape = nullptr;
    };

    class SerializeEnumerateTest : public ::testing::Test
    {
    protected:
        // Runs before each test through gtest, and is also called by hand from a test that has
        // removed these classes and needs them registered again.
        void SetUp() override
        {
            g_events.clear();
            m_context.Class<Leaf>()->EventHandler(&m_events)->Field("value", &Leaf::m_value);
            m_context.Class<Shape>()->Field("sides", &Shape::m_sides);
            m_context.Class<Square, Shape>()->Field("length", &Square::m_length);
            m_context.Class<Holder>()->Field("leaf", &Holder::m_leaf)->Field("leafPointer", &Holder::m_leafPointer)->Field("shape", &Holder::m_shape);
        }

        //! Names of the visited elements, "<root>" for the root, in visiting order.
        std::vector<std::string> Visit(void* instance, const VQ::Uuid& typeId, unsigned flags = 0,
            std::function<bool(const ClassElement*)> enter = nullptr)
        {
            // Enters and ends go into the same list, so the result reads like nested brackets: a
            // class with one int field gives its own entry, the int's entry, then "end" twice.
            // Ends carry no name, because the end callback receives no arguments.
            std::vector<std::string> visited;
            m_context.EnumerateInstance(
                instance, typeId,
                [&](void*, const ClassData* classData, const ClassElement* element)
                {
                    visited.push_back(std::string(element ? element->m_name : "<root>") + ":" + classData->m_name);
                    // Returning false keeps the walk out of this element's children. Without a
                    // filter each element is entered.
                    return enter ? enter(element) : true;
                },
                [&]()
                {
                    visited.push_back("end");
                    return true;
                },
                flags, nullptr, nullptr, nullptr);
            return visited;
        }

        // Declared ahead of the context, so it is constructed first and destroyed last and
        // outlives the context it listens to.
        VqTest::RecordingTrace m_trace;
        SerializeContext m_context{ true, false };
        RecordingEvents m_events;
    };

    // The null leafPointer leaves no entry at all, not even an "end". The field declared as a
    // Shape pointer is reported as Square, its base part comes first under the name BaseClass1,
    // and only then its own length. Seven entries are matched by seven ends.
    TEST_F(SerializeEnumerateTest, WalkFollowsPointersToTheirActualTypeAndSkipsNullOnes)
    {
        Holder holder;
        Square square;
        holder.m_shape = &square;
        const auto visited = Visit(&holder, VQ::VqTypeInfo<Holder>::Uuid());
        const std::vector<std::string> expected = { "<root>:Holder", "leaf:Leaf", "value:int", "end", "end", "shape:Square", "BaseClass1:Shape",
            "sides:int", "end", "end", "length:float", "end", "end", "end" };
        EXPECT_EQ(visited, expected);
    }

    // Refusing "leaf" removes "value:int" and its end from the list, but the refused element still
    // gets its own end. The two ends are thus one for the leaf and one for the root, so a caller
    // that pops state in the end callback stays balanced.
    TEST_F(SerializeEnumerateTest, RefusedBeginSkipsChildrenButEndStillRuns)
    {
        Holder holder;
        // The root comes with a null element, so the pointer is tested before its name is read.
        const auto visited = Visit(&holder, VQ::VqTypeInfo<Holder>::Uuid(), 0,
            [](const ClassElement* element) { return !(element && std::string(element->m_name) == "leaf"); });
        EXPECT_EQ(visited, (std::vector<std::string>{ "<root>:Holder", "leaf:Leaf", "end", "end" }));
    }

    // A flag value of 0 runs the read hooks and 1 the write hooks. With 3 the write begin hook
    // still runs but no end hook follows.
    TEST_F(SerializeEnumerateTest, AccessFlagsChooseTheEventHooks)
    {
        Leaf leaf;
        struct Case
        {
            unsigned m_flags;
            std::vector<std::string> m_events;
        };
        const Case cases[] = {
            { 0, { "readBegin", "readEnd" } },
            { 1, { "writeBegin", "writeEnd" } },
            { 3, { "writeBegin" } },
        };
        for (const Case& c : cases)
        {
            // Without this the hooks of the previous case would still be in the list and the
            // comparison would fail from the second case on.
            g_events.clear();
            Visit(&leaf, VQ::VqTypeInfo<Leaf>::Uuid(), c.m_flags);
            EXPECT_EQ(g_events, c.m_events) << c.m_flags;
        }
        // Asking for write access through the const entry point must raise an assert. Null
        // callbacks are accepted here, as they are in the unregistered-class test.
        m_context.EnumerateInstanceConst(&leaf, VQ::VqTypeInfo<Leaf>::Uuid(), nullptr, nullptr, 1, nullptr, nullptr, nullptr);
        EXPECT_TRUE(m_trace.HasAssert("You are asking the serializer to lock the data for write but you only have a const pointer!"));
    }

    // The id is made from a name that no class is registered under. The failure must show twice,
    // as a count in the handler passed in and as one traced error, whose text carries the
    // serialize stack.
    TEST_F(SerializeEnumerateTest, UnregisteredClassIsReportedWithTheStack)
    {
        int value = 0;
        SerializeContext::ErrorHandler errors;
        m_context.EnumerateInstance(&value, VQ::Uuid::CreateName("nobody"), nullptr, nullptr, 0, nullptr, nullptr, &errors);
        EXPECT_EQ(errors.GetErrorCount(), 1u);
        const auto messages = m_trace.Messages("error");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("is not registered with the serializer!"), std::string::npos);
        EXPECT_NE(messages[0].find("=== Serialize stack ==="), std::string::npos);
        EXPECT_EQ(errors.GetStackDescription(), ""); // popped again
    }

    // The source lives on the stack while the clone and its pointees come from factories. Two Leaf
    // copies are made, the member and the pointee, which is why two "cloned" notices are expected;
    // Square has no handler and adds none.
    TEST_F(SerializeEnumerateTest, CloneCopiesDeeplyThroughFactoriesAndSerializers)
    {
        Holder source;
        source.m_leaf.m_value = 4;
        Leaf pointee;
        pointee.m_value = 9;
        source.m_leafPointer = &pointee;
        Square square;
        square.m_sides = 4;
        square.m_length = 1.5f;
        source.m_shape = &square;

        auto* clone = static_cast<Holder*>(m_context.CloneObject(&source, VQ::VqTypeInfo<Holder>::Uuid()));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->m_leaf.m_value, 4);
        ASSERT_NE(clone->m_leafPointer, nullptr);
        // Equal values alone would also pass for a shared pointer, so the addresses are compared
        // to prove that the pointee was copied.
        EXPECT_NE(clone->m_leafPointer, &pointee);
        EXPECT_EQ(clone->m_leafPointer->m_value, 9);
        // The field's type is only Shape, so this cast succeeds only if the clone was created as
        // the source's actual class. A copy made as a plain Shape would give null here and lose
        // m_length.
        auto* shape = VQ::RttiCast<Square>(clone->m_shape);
        ASSERT_NE(shape, nullptr);
        EXPECT_NE(shape, &square);
        EXPECT_EQ(shape->m_sides, 4);
        EXPECT_EQ(shape->m_length, 1.5f);
        // Read hooks for the source, write hooks and the clone notice for each copy.
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "cloned"), 2);

        // Pointees go first, since their addresses are read through the clone or were taken from
        // it and Holder does not free them. Each object is returned to the factory of its actual
        // class.
        m_context.FindClassData(VQ::VqTypeInfo<Leaf>::Uuid())->m_factory->Destroy(clone->m_leafPointer);
        m_context.FindClassData(VQ::VqTypeInfo<Square>::Uuid())->m_factory->Destroy(shape);
        m_context.FindClassData(VQ::VqTypeInfo<Holder>::Uuid())->m_factory->Destroy(clone);

        // A null source yields a null clone and an assert, and no object that would need
        // destroying.
        EXPECT_EQ(m_context.CloneObject(nullptr, VQ::VqTypeInfo<Holder>::Uuid()), nullptr);
        EXPECT_TRUE(m_trace.HasAssert("SerializeContext::CloneObject - Attempt to clone a nullptr."));
    }

    // The destination already exists, so its fields are written where they are: 0 becomes 12, and
    // there is nothing to hand back to a factory afterwards.
    TEST_F(SerializeEnumerateTest, CloneInplaceOverwritesTheDestination)
    {
        Leaf source;
        source.m_value = 12;
        Leaf destination;
        m_context.CloneObjectInplace(&destination, &source, VQ::VqTypeInfo<Leaf>::Uuid());
        EXPECT_EQ(destination.m_value, 12);
    }

    // Covers the three queries on an intact class table. The first two are asked about opposite
    // ends of the same pair: Square is what derives from Shape, and Shape is the base of Square.
    TEST_F(SerializeEnumerateTest, ClassQueries)
    {
        std::vector<std::string> derived;
        m_context.EnumerateDerived(
            [&](const ClassData* data, const VQ::Uuid&)
            {
                derived.push_back(data->m_name);
                return true;
            },
            VQ::VqTypeInfo<Shape>::Uuid(), VQ::VqTypeInfo<Shape>::Uuid());
        EXPECT_EQ(derived, std::vector<std::string>{ "Square" }); // once, though both by RTTI and by base element

        std::vector<std::string> bases;
        m_context.EnumerateBase(
            [&](const ClassData* data, const VQ::Uuid& id)
            {
                // Falls back to the id when there is no class data, so an unexpected base would
                // show up readably in the failure instead of being dereferenced.
                bases.push_back(data ? data->m_name : id.ToString<std::string>());
                return true;
            },
            VQ::VqTypeInfo<Square>::Uuid());
        EXPECT_EQ(bases, std::vector<std::string>{ "Shape" });

        std::size_t all = 0;
        // The callback answers true for the first and second class and false for the third, so the
        // count ends at exactly 3 however many classes are registered.
        m_context.EnumerateAll([&](const ClassData*, const VQ::Uuid&) { return ++all < 3; });
        EXPECT_EQ(all, 3u); // stopped by the callback
    }

    // A query's callback may change the class table it is walking: a class removed from
    // inside is not reported afterwards, and the walk neither follows freed entries nor
    // stops early.
    TEST_F(SerializeEnumerateTest, AClassQueryWhoseCallbackRemovesClassesGoesOnWithTheRest)
    {
        // While remove reflection is enabled, the Class calls take registrations away instead of
        // adding them. The mode must be switched off again at the end, because the next case
        // registers the same classes anew through SetUp.
        const auto removeAll = [this]
        {
            m_context.EnableRemoveReflection();
            m_context.Class<Holder>();
            m_context.Class<Square, Shape>();
            m_context.Class<Shape>();
            m_context.Class<Leaf>();
            m_context.DisableRemoveReflection();
        };
        struct Case
        {
            const char* m_name;
            void (*m_query)(SerializeContext&, const SerializeContext::TypeInfoCB&);
        };
        // The lambdas capture nothing, so they fit the plain function pointer and get the context
        // as an argument. Each one asks a question whose answer includes at least one class that
        // the callback then removes.
        const Case cases[] = {
            { "all", [](SerializeContext& c, const SerializeContext::TypeInfoCB& cb) { c.EnumerateAll(cb, true); } },
            { "derived", [](SerializeContext& c, const SerializeContext::TypeInfoCB& cb)
                { c.EnumerateDerived(cb, VQ::VqTypeInfo<Shape>::Uuid(), VQ::VqTypeInfo<Shape>::Uuid()); } },
            { "base", [](SerializeContext& c, const SerializeContext::TypeInfoCB& cb) { c.EnumerateBase(cb, VQ::VqTypeInfo<Square>::Uuid()); } },
        };
        const std::vector<VQ::Uuid> removed = { VQ::VqTypeInfo<Holder>::Uuid(), VQ::VqTypeInfo<Square>::Uuid(), VQ::VqTypeInfo<Shape>::Uuid(),
            VQ::VqTypeInfo<Leaf>::Uuid() };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The case before this one removed the four classes. The first round still finds them
            // from the fixture, and the later rounds register them again so that all cases start
            // alike.
            if (!m_context.FindClassData(VQ::VqTypeInfo<Shape>::Uuid()))
            {
                SetUp();
            }
            // Counts with the same second argument the "all" case passes, so both walk the same
            // set of classes. The callback's condition is true for each class, so the count is not
            // cut short.
            const std::size_t classesBefore = [this]
            {
                std::size_t count = 0;
                m_context.EnumerateAll([&](const ClassData*, const VQ::Uuid&) { return ++count != 0; }, true);
                return count;
            }();
            std::size_t calls = 0;
            std::size_t reportedAfterRemoval = 0;
            c.m_query(m_context,
                [&](const ClassData*, const VQ::Uuid& id)
                {
                    // The removal happens during the very first report, so whatever class that was
                    // may legitimately have been seen. From the second call on, a removed id
                    // counts as an error.
                    if (++calls == 1)
                    {
                        removeAll();
                    }
                    else
                    {
                        // Compares ids only. The class data of a removed class must not be touched
                        // by now, and the id is enough to recognise it.
                        reportedAfterRemoval += std::count(removed.begin(), removed.end(), id);
                    }
                    return true;
                });
            EXPECT_EQ(reportedAfterRemoval, 0u);
            if (std::string(c.m_name) == "all")
            {
                // Every class still there is reported once; of the removed ones, at most the first.
                EXPECT_GE(calls, classesBefore - removed.size());
                // With 50 classes before and 4 removed, for example, 46 or 47 calls are right: 47
                // if the first class reported was one of the four, 46 if it was one that stays.
                EXPECT_LE(calls, classesBefore - removed.size() + 1);
            }
            else
            {
                // Shape has only Square deriving from it and Square has only Shape as a base, so
                // the single report is the one in which the removal takes place.
                EXPECT_EQ(calls, 1u);
            }
            // Confirms that the callback really removed the classes. Had the removal been refused,
            // the counts above would prove nothing.
            EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Shape>::Uuid()), nullptr);
        }
    }

    // A walk's callback removing a class the walk is inside (the one just entered, or one it
    // came through) would free the elements the walk goes on reading: the removal is refused
    // and reported, the walk ends as it would have, and the class can be removed afterwards.
    TEST_F(SerializeEnumerateTest, ACallbackRemovingAClassTheWalkIsInsideIsRefusedUntilTheWalkEnds)
    {
        Holder holder;
        // The same walk with a callback that changes nothing serves as the reference: a refused
        // removal must leave the visiting order exactly like this.
        const std::vector<std::string> plain = Visit(&holder, VQ::VqTypeInfo<Holder>::Uuid());
        const auto removeLeaf = [this] { m_context.EnableRemoveReflection(); m_context.Class<Leaf>(); m_context.DisableRemoveReflection(); };
        const auto removeHolder = [this] { m_context.EnableRemoveReflection(); m_context.Class<Holder>(); m_context.DisableRemoveReflection(); };
        // Takes the other way out of the class table, by id and without the remove mode, and must
        // meet the same refusal.
        const auto unregisterLeaf = [this] { m_context.UnregisterType(VQ::VqTypeInfo<Leaf>::Uuid()); };
        const std::pair<const char*, std::function<void()>> cases[] = {
            { "the class just entered", removeLeaf },
            { "the class the walk came through", removeHolder },
            { "unregistered by id", unregisterLeaf },
        };
        for (const auto& [name, remove] : cases)
        {
            SCOPED_TRACE(name);
            // Drops the asserts of the previous case, so that the single one expected below
            // belongs to this case's refusal.
            m_trace.Clear();
            const std::vector<std::string> visited = Visit(&holder, VQ::VqTypeInfo<Holder>::Uuid(), 0,
                [&remove](const ClassElement* element)
                {
                    // At this moment the walk has entered Leaf and still has Holder open above it,
                    // so both classes are in use when the removal is tried.
                    if (element && std::string(element->m_name) == "leaf")
                    {
                        remove();
                    }
                    return true;
                });
            EXPECT_EQ(visited, plain);
            EXPECT_EQ(m_trace.Asserts().size(), 1u) << "the refusal is reported";
            EXPECT_NE(m_context.FindClassData(VQ::VqTypeInfo<Leaf>::Uuid()), nullptr);
            EXPECT_NE(m_context.FindClassData(VQ::VqTypeInfo<Holder>::Uuid()), nullptr);
        }
        // Proves that the refusal was tied to the walk and left no lasting lock: the very call
        // refused above now succeeds.
        removeLeaf();
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Leaf>::Uuid()), nullptr) << "outside a walk the class is removed";
    }

    // A chain of classes, each deriving from the one below, with ids of their own.
    template<int N>
    struct BaseLink : BaseLink<N - 1>
    {
        // The id is derived from N, so the links get distinct ids, such as the one made from
        // "SerializeEnumerateTests::BaseLink7" for 7. The name is the same for all links, so only
        // the id tells them apart.
        static VQ::Uuid TYPEINFO_Uuid() { return VQ::Uuid::CreateName(("SerializeEnumerateTests::BaseLink" + std::to_string(N)).c_str()); }
        static const char* TYPEINFO_Name() { return "BaseLink"; }
        VQ_RTTI_NO_TYPE_INFO_DECL(BaseLink, BaseLink<N - 1>)
    };
    // Ends the template recursion. It also supplies the virtual destructor that makes the whole
    // chain polymorphic.
    template<>
    struct BaseLink<0>
    {
        virtual ~BaseLink() = default;
        static VQ::Uuid TYPEINFO_Uuid() { return VQ::Uuid::CreateName("SerializeEnumerateTests::BaseLink0"); }
        static const char* TYPEINFO_Name() { return "BaseLink"; }
        VQ_RTTI_NO_TYPE_INFO_DECL(BaseLink)
    };
    // Reaches the bottom of the chain a second time, after forty other bases.
    struct Side : BaseLink<0>
    {
        VQ_RTTI(Side, "{3E1B7C20-5A4D-4F6E-9B8C-2D1E0F3A4B51}", BaseLink<0>)
    };
    // The inheritance is not virtual, so an object holds two separate BaseLink<0> parts, one below
    // the chain and one below Side. Both carry the same id.
    struct ManyBases : BaseLink<40>, Side
    {
        VQ_RTTI(ManyBases, "{3E1B7C20-5A4D-4F6E-9B8C-2D1E0F3A4B52}", BaseLink<40>, Side)
    };

    // Only ManyBases itself is registered, so its bases have to be found through RTTI. They are
    // recorded by id, as the links share one name and the class data is not needed.
    TEST_F(SerializeEnumerateTest, EveryBaseIsEnumeratedOnceHoweverManyComeBeforeIt)
    {
        m_context.Class<ManyBases>();
        std::vector<VQ::Uuid> bases;
        m_context.EnumerateBase(
            [&bases](const ClassData*, const VQ::Uuid& id)
            {
                bases.push_back(id);
                return true;
            },
            VQ::VqTypeInfo<ManyBases>::Uuid());
        EXPECT_EQ(std::count(bases.begin(), bases.end(), BaseLink<0>::TYPEINFO_Uuid()), 1);
        EXPECT_EQ(std::count(bases.begin(), bases.end(), BaseLink<40>::TYPEINFO_Uuid()), 1);
        EXPECT_EQ(std::count(bases.begin(), bases.end(), VQ::VqTypeInfo<Side>::Uuid()), 1);
        // Links 0 to 40 make 41 and Side makes 42. BaseLink<0> is met again through Side, and
        // reporting it a second time would give 43.
        EXPECT_EQ(bases.size(), 42u) << "forty-one links and the side";
    }

    // The first id is the class the object has and the second the base wanted, so Square to Shape
    // is allowed and the reverse is not. An unrelated class gives a null pointer.
    TEST_F(SerializeEnumerateTest, DowncastsFollowBaseElementsAndRtti)
    {
        Square square;
        const VQ::Uuid squareId = VQ::VqTypeInfo<Square>::Uuid();
        const VQ::Uuid shapeId = VQ::VqTypeInfo<Shape>::Uuid();
        EXPECT_TRUE(m_context.CanDowncast(squareId, shapeId));
        EXPECT_FALSE(m_context.CanDowncast(shapeId, squareId));
        EXPECT_EQ(m_context.DownCast(&square, squareId, shapeId), static_cast<Shape*>(&square));
        EXPECT_EQ(m_context.DownCast(&square, squareId, VQ::VqTypeInfo<Leaf>::Uuid()), nullptr);
        // Unreflected types still cast through their RTTI helpers.
        const VQ::IRttiHelper* squareHelper = VQ::GetRttiHelper<Square>();
        const VQ::IRttiHelper* shapeHelper = VQ::GetRttiHelper<Shape>();
        // Neither id belongs to a registered class, so the answer can come only from the two
        // helpers, which know that Square derives from Shape.
        EXPECT_TRUE(m_context.CanDowncast(VQ::Uuid::CreateName("a"), VQ::Uuid::CreateName("b"), squareHelper, shapeHelper));
    }

    // Create and Destroy pair a plain new with a delete. The counter shows whether a deletion
    // really went through the registered factory rather than round it.
    struct CountingLeafFactory : VQ::Serialize::IObjectFactory
    {
        void* Create(const char*) override { return new Leaf; }
        void Destroy(void* instance) override
        {
            ++m_destroyed;
            delete static_cast<Leaf*>(instance);
        }
        int m_destroyed = 0;
    };

    // Three inputs are tried in turn: a registered pointee, a missing element and an element of
    // unknown type. Only the first may destroy anything.
    TEST(DeletePointerDataTest, DestroysThroughTheFactoryOrWarns)
    {
        VqTest::RecordingTrace trace;
        SerializeContext context(true, false);
        CountingLeafFactory factory;
        context.Class<Leaf>(&factory)->Field("value", &Leaf::m_value);
        context.Class<Holder>()->Field("leafPointer", &Holder::m_leafPointer);
        // The pointer is the only field registered for Holder here, so it is element 0.
        const ClassElement& leafPointer = context.FindClassData(VQ::VqTypeInfo<Holder>::Uuid())->m_elements[0];

        Leaf* slot = static_cast<Leaf*>(factory.Create("Leaf"));
        // Takes the address of the pointer, not the pointer itself, as the element describes the
        // slot that holds the Leaf.
        VQ::Serialize::IDataContainer::DeletePointerData(&context, &leafPointer, &slot);
        EXPECT_EQ(factory.m_destroyed, 1);

        // The slot still has the old address of the Leaf destroyed above. A missing element must
        // be turned down before the slot is followed, so the count stays at 1.
        VQ::Serialize::IDataContainer::DeletePointerData(&context, nullptr, &slot);
        EXPECT_TRUE(trace.HasAssert("Invalid input"));
        EXPECT_EQ(factory.m_destroyed, 1);

        // A copy that differs only in its type id, so that the lookup finds no class and therefore
        // no factory to destroy with.
        ClassElement unknown = leafPointer;
        unknown.m_typeId = VQ::Uuid::CreateName("unknown");
        // Lives on the stack, so an attempt to free it would be an error. The unknown pointee must
        // be left alone, with a warning that its memory could leak.
        int dummy = 0;
        int* unknownSlot = &dummy;
        VQ::Serialize::IDataContainer::DeletePointerData(&context, &unknown, &unknownSlot);
        ASSERT_EQ(trace.Messages("warning").size(), 1u);
        EXPECT_NE(trace.Messages("warning")[0].find("Memory could leak."), std::string::npos);
    }

    // Holds its container through a pointer, so the element refers to a pointer slot rather than
    // to the vector itself.
    struct ListHolder
    {
        VQ_TYPE_INFO(ListHolder, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D09}")
        VQStd::vector<int>* m_numbers = nullptr;
    };

    TEST(DeletePointerDataTest, APointerToAContainerClearsThePointedContainer)
    {
        // The slot holds the pointer, not the container: cleared as a container, the pointer and what lies
        // after it would be rewritten as a container's own fields.
        VqTest::RecordingTrace trace;
        SerializeContext context(true, false);
        context.Class<ListHolder>()->Field("numbers", &ListHolder::m_numbers);
        const ClassElement& numbers = context.FindClassData(VQ::VqTypeInfo<ListHolder>::Uuid())->m_elements[0];
        // The rest of the test means something only if the field was registered as a pointer, so
        // this is checked first and ends the test if it fails.
        ASSERT_NE(numbers.m_flags & ClassElement::FLG_POINTER, 0u);

        VQStd::vector<int> list{ 1, 2, 3 };
        // The struct keeps two more pointers right behind the slot. A vector's own fields take
        // more room than one pointer, so clearing the slot as if it were a vector would show in
        // m_after as well.
        struct
        {
            VQStd::vector<int>* m_slot;
            VQStd::vector<int>* m_after[2];
        } frame{ &list, { &list, &list } };
        VQ::Serialize::IDataContainer::DeletePointerData(&context, &numbers, &frame.m_slot);
        EXPECT_EQ(frame.m_slot, &list);
        EXPECT_EQ(frame.m_after[0], &list);
        EXPECT_EQ(frame.m_after[1], &list);
        EXPECT_TRUE(list.empty());

        // With no vector behind the slot there is nothing to clear: the slot stays null and no
        // assert is raised.
        VQStd::vector<int>* none = nullptr;
        VQ::Serialize::IDataContainer::DeletePointerData(&context, &numbers, &none);
        EXPECT_EQ(none, nullptr);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Runs once with a container that reserves elements one after another and once with one
    // addressed by index. The destination already has two entries in use, so the result must be 5
    // and 6 with 2 used, not the copies added on top of 1 and 2.
    TEST(CloneIntoContainerTest, DestinationContainerIsClearedOrFilledByIndex)
    {
        VqTest::RecordingTrace trace;
        for (bool byIndex : { false, true })
        {
            SCOPED_TRACE(byIndex ? "by index" : "reserved");
            SerializeContext context(true, false);
            VqTest::PairContainer container(byIndex);
            context.Class<VqTest::PairOfInts>()->DataContainer(&container);
            VqTest::PairOfInts source;
            source.m_values[0] = 5;
            source.m_values[1] = 6;
            source.m_used = 2;
            VqTest::PairOfInts destination;
            destination.m_values[0] = 1;
            destination.m_values[1] = 2;
            destination.m_used = 2;

            context.CloneObjectInplace(&destination, &source, VQ::VqTypeInfo<VqTest::PairOfInts>::Uuid());
            EXPECT_EQ(destination.m_values[0], 5);
            EXPECT_EQ(destination.m_values[1], 6);
            EXPECT_EQ(destination.m_used, 2);
            // The container counts the elements it was asked to reserve: two when they are added
            // one by one, none when existing places are filled by index.
            EXPECT_EQ(container.m_reserved, byIndex ? 0 : 2);

            // Cloned onto itself, the object stays as it is: clearing the destination must not empty the source.
            context.CloneObjectInplace(&source, &source, VQ::VqTypeInfo<VqTest::PairOfInts>::Uuid());
            EXPECT_EQ(source.m_values[0], 5);
            EXPECT_EQ(source.m_values[1], 6);
            EXPECT_EQ(source.m_used, 2);
        }
        EXPECT_TRUE(trace.Messages("error").empty());
    }

    // A list node that may point at itself or at an earlier node, which is enough to build cycles
    // of any length.
    struct Link
    {
        VQ_TYPE_INFO(Link, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D06}")
        int m_value = 0;
        Link* m_next = nullptr;
    };

    // Two cycles are used, a node that points to itself and a pair that point to each other. Each
    // is first cloned in a child process, to show that cloning ends, and then in this process,
    // where the shape of the copy is examined.
    TEST(CloneCycleTest, PointersThatLeadBackAreReportedAndNotFollowed)
    {
        SerializeContext context;
        context.Class<Link>()->Field("value", &Link::m_value)->Field("next", &Link::m_next);
        Link self;
        self.m_value = 1;
        self.m_next = &self;
        Link first;
        Link second;
        first.m_value = 2;
        second.m_value = 3;
        first.m_next = &second;
        second.m_next = &first;
        // The clones are created through this factory, so it also has to destroy them.
        VQ::Serialize::IObjectFactory* factory = context.FindClassData(VQ::VqTypeInfo<Link>::Uuid())->m_factory;
        for (Link* start : { &self, &first })
        {
            // Endless recursion would overflow the small stack and kill only the child, which
            // fails the test here instead of taking the whole run down.
            ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack([&] { factory->Destroy(context.CloneObject(start, VQ::VqTypeInfo<Link>::Uuid())); }),
                testing::ExitedWithCode(0), "")
                << "the clone followed the pointers until the stack ran out";
        }

        // Created after the child runs, so the two errors expected below come from the two clones
        // made in this process, one for each cycle.
        VqTest::RecordingTrace trace;
        Link* selfClone = static_cast<Link*>(context.CloneObject(&self, VQ::VqTypeInfo<Link>::Uuid()));
        ASSERT_NE(selfClone, nullptr);
        EXPECT_EQ(selfClone->m_value, 1);
        // The pointer that would lead back to the node being cloned comes out null. It points
        // neither to the clone nor to the source.
        EXPECT_EQ(selfClone->m_next, nullptr);
        Link* pairClone = static_cast<Link*>(context.CloneObject(&first, VQ::VqTypeInfo<Link>::Uuid()));
        ASSERT_NE(pairClone, nullptr);
        EXPECT_EQ(pairClone->m_value, 2);
        ASSERT_NE(pairClone->m_next, nullptr); // a chain is copied up to the pointer that closes the cycle
        EXPECT_EQ(pairClone->m_next->m_value, 3);
        EXPECT_EQ(pairClone->m_next->m_next, nullptr);
        EXPECT_EQ(trace.Messages("error").size(), 2u);
        factory->Destroy(selfClone);
        // The second node is reached through the first, so it has to be destroyed before the first
        // one goes.
        factory->Destroy(pairClone->m_next);
        factory->Destroy(pairClone);
    }

    // Counts its living instances, so a leaked or twice destroyed object shows as a value other
    // than 0 at the end.
    struct CountedLeaf
    {
        VQ_TYPE_INFO(CountedLeaf, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D0A}")
        CountedLeaf() { ++s_alive; }
        ~CountedLeaf() { --s_alive; }
        // Without a copy constructor a clone can be made only by default construction followed by
        // copying the registered field, so the counter in the default constructor sees each
        // instance.
        CountedLeaf(const CountedLeaf&) = delete;
        int m_value = 0;
        static inline int s_alive = 0;
    };
    //! Makes its pointee itself, as many classes do, and owns it.
    struct LeafOwner
    {
        VQ_TYPE_INFO(LeafOwner, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D0B}")
        LeafOwner() : m_leaf(new CountedLeaf) {}
        // Because the owner deletes its pointee, two owners must not end up with the same one, or
        // it would be deleted twice.
        ~LeafOwner() { delete m_leaf; }
        LeafOwner(const LeafOwner&) = delete;
        CountedLeaf* m_leaf;
    };

    // The clone's pointer member already holds what the destination's constructor made: it is let go before
    // the copy takes its place, as an object stream's load does, instead of being left behind unreachable.
    // A destination that shares its pointee with the source keeps reading it intact.
    TEST(CloneIntoPointerTest, AnObjectTheDestinationAlreadyHeldIsDestroyedNotLeaked)
    {
        SerializeContext context(true, false);
        context.Class<CountedLeaf>()->Field("value", &CountedLeaf::m_value);
        context.Class<LeafOwner>()->Field("leaf", &LeafOwner::m_leaf);
        const VQ::Uuid ownerId = VQ::VqTypeInfo<LeafOwner>::Uuid();
        // The two ways of cloning are wrapped so that each cleans up after itself and only the
        // source is left alive when m_clone returns.
        struct Case
        {
            const char* m_name;
            void (*m_clone)(SerializeContext&, const LeafOwner&, const VQ::Uuid&);
        };
        const Case cases[] = {
            { "clone", [](SerializeContext& c, const LeafOwner& source, const VQ::Uuid& id)
                { delete static_cast<LeafOwner*>(c.CloneObject(&source, id)); } },
            { "in place", [](SerializeContext& c, const LeafOwner& source, const VQ::Uuid& id)
                {
                    // Its constructor has already made a CountedLeaf. Cloning must release that
                    // one and install a copy: if it were merely overwritten, s_alive would end at
                    // 1 instead of 0.
                    LeafOwner destination;
                    c.CloneObjectInplace(&destination, &source, id);
                    EXPECT_EQ(destination.m_leaf->m_value, 7);
                } },
        };
        for (const Case& c : cases)
        {
            {
                // The inner scope destroys the source before the count is read, so 0 means that
                // neither the source, the clone nor the replaced pointee is left.
                LeafOwner source;
                source.m_leaf->m_value = 7;
                c.m_clone(context, source, ownerId);
            }
            EXPECT_EQ(CountedLeaf::s_alive, 0) << c.m_name;
        }

        LeafOwner source;
        source.m_leaf->m_value = 7;
        LeafOwner sharing;
        // Gives up its own leaf and takes the source's, so the object the destination already
        // holds is the very one about to be copied. Releasing it before or instead of reading it
        // would destroy the source's data.
        delete sharing.m_leaf;
        sharing.m_leaf = source.m_leaf;
        context.CloneObjectInplace(&sharing, &source, ownerId);
        // The pointers must differ before the two owners go out of scope, since each destructor
        // deletes what it holds.
        EXPECT_NE(sharing.m_leaf, source.m_leaf);
        EXPECT_EQ(sharing.m_leaf->m_value, 7);
        EXPECT_EQ(source.m_leaf->m_value, 7);
    }

    // Polymorphic and with a field, so it takes up room at the front of a class that lists it
    // first and pushes the next base away from the object's start.
    struct Marker
    {
        virtual ~Marker() = default;
        int m_mark = 0;
    };
    //! Its Shape part lies behind the Marker part, so a Shape pointer to it is not its own address.
    struct CountedShape : Marker, Shape
    {
        // Names only Shape as a base, so RTTI leads from CountedShape to Shape while the Marker
        // part stays unknown to it.
        VQ_RTTI(CountedShape, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D0C}", Shape)
        CountedShape() { ++s_alive; }
        ~CountedShape() override { --s_alive; }
        static inline int s_alive = 0;
    };
    // Unlike LeafOwner it has no destructor, so a test can let two of these share a pointee and
    // decide itself what to delete.
    struct ShapeOwner
    {
        VQ_TYPE_INFO(ShapeOwner, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D0D}")
        Shape* m_shape = nullptr;
    };

    // The shared pointee is held as a Shape pointer although its actual class starts at another
    // address. The clone must still see that both owners refer to one object, and leave it alive.
    TEST(CloneIntoPointerTest, APointeeSharedWithTheSourceThroughABaseIsLeftToBeRead)
    {
        SerializeContext context(true, false);
        context.Class<Shape>()->Field("sides", &Shape::m_sides);
        context.Class<CountedShape, Shape>();
        context.Class<ShapeOwner>()->Field("shape", &ShapeOwner::m_shape);
        ShapeOwner source;
        source.m_shape = new CountedShape;
        source.m_shape->m_sides = 5;
        // Makes sure the layout really separates the two addresses. If they were equal, the test
        // would not tell a comparison of adjusted pointers from one of unadjusted ones.
        ASSERT_NE(static_cast<void*>(source.m_shape), static_cast<void*>(static_cast<CountedShape*>(source.m_shape)));
        ShapeOwner sharing;
        sharing.m_shape = source.m_shape;
        context.CloneObjectInplace(&sharing, &source, VQ::VqTypeInfo<ShapeOwner>::Uuid());
        // One is the source's object and one the new copy. Had the shared object been destroyed,
        // only the copy would be counted.
        EXPECT_EQ(CountedShape::s_alive, 2);
        ASSERT_NE(sharing.m_shape, source.m_shape);
        EXPECT_EQ(sharing.m_shape->m_sides, 5);
        EXPECT_EQ(source.m_shape->m_sides, 5);
        // After the clone the two owners hold different objects, so both are deleted here.
        delete sharing.m_shape;
        delete source.m_shape;
    }

    // The events object keeps a stack of indices: OnWriteBegin puts a 0 on top, OnWriteEnd takes
    // the top off, and Increment and Decrement change only the top. An inner array therefore
    // cannot disturb the position in the outer one.
    TEST(VQStdArrayEventsTest, NestedWritesStackTheirIndices)
    {
        VqTest::RecordingTrace trace;
        VQ::Internal::VQStdArrayEvents events;
        EXPECT_TRUE(events.IsEmpty());
        // An end without a begin has nothing to take off. It gives a warning and leaves the stack
        // empty, so the steps that follow start from a sound state.
        events.OnWriteEnd(nullptr);
        EXPECT_EQ(trace.Messages("warning").size(), 1u);
        EXPECT_TRUE(events.IsEmpty());

        events.OnWriteBegin(nullptr);
        events.Increment();
        events.Increment();
        EXPECT_EQ(events.GetIndex(), 2u);
        events.OnWriteBegin(nullptr); // an array inside the array
        EXPECT_EQ(events.GetIndex(), 0u);
        events.Increment();
        EXPECT_EQ(events.GetIndex(), 1u);
        // Drops the inner index, which stood at 1, and the outer one reappears with the 2 it had
        // before the nesting.
        events.OnWriteEnd(nullptr);
        EXPECT_EQ(events.GetIndex(), 2u);
        events.Decrement();
        EXPECT_EQ(events.GetIndex(), 1u);
        events.OnWriteEnd(nullptr);
        EXPECT_TRUE(events.IsEmpty());
        // Still the single warning from the unmatched end at the start, so the two matched pairs
        // added none.
        EXPECT_EQ(trace.Messages("warning").size(), 1u);
    }
    // Has a type id but no RTTI, so a cast to it can rest only on the base elements registered for
    // the deriving class.
    struct Tag
    {
        VQ_TYPE_INFO(Tag, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D05}")
        int m_tag = 0;
    };
    // RTTI is told about Square alone. Tag becomes known as a base through the registration in the
    // context, which lists both.
    struct TaggedSquare : Tag, Square
    {
        VQ_RTTI(TaggedSquare, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D04}", Square)
    };

    using CrossedBases::CrossedBaseA;
    using CrossedBases::CrossedBaseB;
    using CrossedBases::CrossedClassA;
    using CrossedBases::CrossedClassB;

    // The two classes are registered with bases whose ids name each other's class, so following
    // base ids leads from one to the other and back. The search is tried from both ends, for a
    // class that is not on the loop.
    TEST(SerializeDownCastTest, ACastAlongBasesThatLoopEndsWithNothing)
    {
        VQ::SerializeContext context;
        context.Class<CrossedClassA, CrossedBaseA>();
        context.Class<CrossedClassB, CrossedBaseB>();
        CrossedClassA object;
        for (const VQ::Uuid& from : { VQ::VqTypeInfo<CrossedClassA>::Uuid(), VQ::VqTypeInfo<CrossedClassB>::Uuid() })
        {
            SCOPED_TRACE(from.ToString<std::string>());
            ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                            [&]
                            {
                                if (context.DownCast(&object, from, VQ::VqTypeInfo<Leaf>::Uuid()) != nullptr)
                                {
                                    // Tells a wrong answer from a search that ended with nothing:
                                    // a non-null result exits with 1 and fails the expectation of
                                    // 0. A search that never ends overflows the small stack
                                    // instead.
                                    std::_Exit(1);
                                }
                            }),
                testing::ExitedWithCode(0), "");
        }
        // CrossedBaseA carries the id of CrossedClassB, so asking for that id gives the address of
        // the object's CrossedBaseA part.
        EXPECT_EQ(context.DownCast(&object, VQ::VqTypeInfo<CrossedClassA>::Uuid(), VQ::VqTypeInfo<CrossedClassB>::Uuid()),
            static_cast<CrossedBaseA*>(&object))
            << "a base found before the loop closes is still reached";
    }

    TEST(SerializePersistentIdTest, BasesThatLoopEndTheSearchWithNoFunction)
    {
        // A persistent id is looked for along the leading bases; when their ids lead back to a class on the
        // way, the search must end there rather than go round for ever.
        VQ::SerializeContext context;
        context.Class<CrossedClassA, CrossedBaseA>();
        context.Class<CrossedClassB, CrossedBaseB>();
        for (const VQ::Uuid& id : { VQ::VqTypeInfo<CrossedClassA>::Uuid(), VQ::VqTypeInfo<CrossedClassB>::Uuid() })
        {
            SCOPED_TRACE(id.ToString<std::string>());
            const ClassData* classData = context.FindClassData(id);
            // Checked here in the parent, because the lambda below dereferences the pointer
            // without a test of its own.
            ASSERT_NE(classData, nullptr);
            ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                            [&]
                            {
                                if (classData->GetPersistentId(context) != nullptr)
                                {
                                    std::_Exit(1);
                                }
                            }),
                testing::ExitedWithCode(0), "");
        }
    }

    // The walk has to end by itself, enter each of the two classes once, and report the loop as a
    // single error.
    TEST(SerializeEnumerateLoopTest, AWalkIntoBasesThatLoopReportsTheLoopAndEnds)
    {
        VQ::SerializeContext context;
        context.Class<CrossedClassA, CrossedBaseA>();
        context.Class<CrossedClassB, CrossedBaseB>();
        CrossedClassA object;
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                        [&]
                        {
                            // Everything that records is created inside the child, as what it
                            // collects there is not visible to the parent. The verdict travels
                            // back as the exit code.
                            VqTest::RecordingTrace trace;
                            VQ::SerializeContext::ErrorHandler errors;
                            std::vector<std::string> entered;
                            context.EnumerateInstance(
                                &object, VQ::VqTypeInfo<CrossedClassA>::Uuid(),
                                [&](void*, const VQ::SerializeContext::ClassData* classData, const VQ::SerializeContext::ClassElement*)
                                {
                                    entered.emplace_back(classData->m_name);
                                    return true;
                                },
                                [] { return true; }, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, &errors);
                            // The class, the class its base's id names, then the loop is seen where it comes round.
                            const bool sound = entered == std::vector<std::string>{ "CrossedClassA", "CrossedClassB" } && errors.GetErrorCount() == 1;
                            std::_Exit(sound ? 0 : 1);
                        }),
            testing::ExitedWithCode(0), "");
    }

    // Gathers the walks in one table, each with a function that runs it and judges the answer.
    // Ending is not enough: an empty or cut-off result would also end, so the classes found are
    // compared.
    TEST(SerializeBaseLoopTest, EveryWalkUpTheBasesEndsWhereTheyLoop)
    {
        // Each walk that goes up a class's bases by id, asked about the class whose bases loop, must end (on a small
        // stack, within the runner's deadline) with the answer it has for the classes it reached before the loop.
        VQ::SerializeContext context;
        context.Class<CrossedClassA, CrossedBaseA>();
        context.Class<CrossedClassB, CrossedBaseB>();
        VQ::EditContext* edit = context.CreateEditContext();
        const VQ::Uuid idA = VQ::VqTypeInfo<CrossedClassA>::Uuid();
        const VQ::Uuid idB = VQ::VqTypeInfo<CrossedClassB>::Uuid();
        CrossedClassA object;
        const struct
        {
            const char* m_name;
            std::function<bool()> m_soundAnswer;
        } walks[] = {
            { "CanDowncast", [&] { return context.CanDowncast(idA, idB) && !context.CanDowncast(idA, VQ::VqTypeInfo<Leaf>::Uuid()); } },
            { "EnumerateBase",
                [&]
                {
                    std::vector<std::string> bases;
                    // A base without class data is noted as "?", so it would fail the comparison
                    // instead of being dereferenced. The starting class must not appear among its
                    // own bases, even though the loop leads back to it.
                    context.EnumerateBase([&](const ClassData* base, const VQ::Uuid&) { bases.emplace_back(base ? base->m_name : "?"); return true; }, idA);
                    return bases == std::vector<std::string>{ "CrossedClassB" };
                } },
            { "EnumerateDerived",
                [&]
                {
                    std::vector<std::string> derived;
                    // CrossedClassB counts as derived from CrossedClassA because its base carries
                    // that class's id. It must be reported once, and the loop must not bring in
                    // the starting class.
                    context.EnumerateDerived([&](const ClassData* classData, const VQ::Uuid&) { derived.emplace_back(classData->m_name); return true; }, idA, {});
                    return derived == std::vector<std::string>{ "CrossedClassB" };
                } },
            { "the edit context's instance walk",
                [&]
                {
                    VQ::SerializeContext::ErrorHandler errors;
                    std::vector<std::string> entered;
                    // The edit context takes its callbacks, flags and error handler bundled in
                    // this object rather than as separate arguments, but is held to the same
                    // result as the serialize context's walk.
                    VQ::EditContext::EnumerateInstanceCallContext walk(
                        [&](void*, const ClassData* classData, const ClassElement*) { entered.emplace_back(classData->m_name); return true; },
                        [] { return true; }, edit, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, &errors);
                    edit->EnumerateInstance(&walk, &object, idA, nullptr, nullptr);
                    // The class, the class its base's id names, then the loop is reported where it comes round.
                    return entered == std::vector<std::string>{ "CrossedClassA", "CrossedClassB" } && errors.GetErrorCount() == 1;
                } },
        };
        for (const auto& walk : walks)
        {
            SCOPED_TRACE(walk.m_name);
            // An expectation rather than an assertion, so one walk that fails does not keep the
            // remaining ones from being tried.
            EXPECT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                            [&]
                            {
                                VqTest::RecordingTrace trace;
                                std::_Exit(walk.m_soundAnswer() ? 0 : 1);
                            }),
                testing::ExitedWithCode(0), "");
        }
    }

    // Shape is not a direct base of TaggedSquare: the cast has to go through Square first. Tag is
    // a direct base, and Leaf is on neither path and must give null.
    TEST(SerializeDownCastTest, ReachesABaseOfABaseThroughTheBaseElements)
    {
        VQ::SerializeContext context;
        context.Class<Tag>()->Field("tag", &Tag::m_tag);
        context.Class<Shape>()->Field("sides", &Shape::m_sides);
        context.Class<Square, Shape>()->Field("length", &Square::m_length);
        context.Class<TaggedSquare, Tag, Square>();
        TaggedSquare object;
        const VQ::Uuid objectId = VQ::VqTypeInfo<TaggedSquare>::Uuid();
        EXPECT_EQ(context.DownCast(&object, objectId, VQ::VqTypeInfo<Shape>::Uuid()), static_cast<Shape*>(&object));
        EXPECT_EQ(context.DownCast(&object, objectId, VQ::VqTypeInfo<Tag>::Uuid()), static_cast<Tag*>(&object));
        EXPECT_EQ(context.DownCast(&object, objectId, VQ::VqTypeInfo<Leaf>::Uuid()), nullptr);

        // A null instance stays null whichever way it is cast, also to a base that lies past the object's start.
        const VQ::IRttiHelper* objectHelper = VQ::GetRttiHelper<TaggedSquare>();
        const VQ::IRttiHelper* shapeHelper = VQ::GetRttiHelper<Shape>();
        // The casts cover the class itself, both direct bases, the base of a base, and that last
        // one again with RTTI helpers, so that both the element path and the helper path meet a
        // null instance.
        const struct
        {
            VQ::Uuid m_to;
            const VQ::IRttiHelper* m_fromHelper;
            const VQ::IRttiHelper* m_toHelper;
        } nullCasts[] = {
            { objectId, nullptr, nullptr },
            { VQ::VqTypeInfo<Tag>::Uuid(), nullptr, nullptr },
            { VQ::VqTypeInfo<Square>::Uuid(), nullptr, nullptr },
            { VQ::VqTypeInfo<Shape>::Uuid(), nullptr, nullptr },
            { VQ::VqTypeInfo<Shape>::Uuid(), objectHelper, shapeHelper },
        };
        // Guards the point of the null cases: only where a base has an offset could a cast add it
        // to null and return a small non-null address.
        ASSERT_NE(static_cast<void*>(static_cast<Tag*>(&object)), static_cast<void*>(&object)); // one base lies past the start
        for (const auto& cast : nullCasts)
        {
            EXPECT_EQ(context.DownCast(nullptr, objectId, cast.m_to, cast.m_fromHelper, cast.m_toHelper), nullptr) << cast.m_to.ToString<std::string>();
        }
    }

    // The vector is its only field, so a walk meets the bag, then the vector, then the ints.
    struct Bag
    {
        VQ_TYPE_INFO(Bag, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D05}")
        VQStd::vector<int> m_values;
    };

    // A walk's callback may change the vector it walks (an upgrade that drops or appends entries
    // as it meets them): the walk reads only the elements still there at its next position, and
    // none of those appended after it began.
    TEST(SerializeEnumerateContainerTest, ACallbackChangingTheWalkedVectorIsWalkedAsItIsNow)
    {
        struct Case
        {
            const char* m_name;
            void (*m_change)(VQStd::vector<int>&);
            std::vector<int> m_visited;
        };
        // The change runs at the first element. After clear nothing is left, so only 1 is seen;
        // after resize(2) the walk goes on to 2 and stops; with 1000 entries appended, which can
        // move the storage, it still reads 2 and 3 from their present place and none from 100 up.
        const Case cases[] = {
            { "cleared", [](VQStd::vector<int>& values) { values.clear(); }, { 1 } },
            { "shrunk", [](VQStd::vector<int>& values) { values.resize(2); }, { 1, 2 } },
            { "grown", [](VQStd::vector<int>& values) { for (int extra = 0; extra < 1000; ++extra) { values.push_back(100 + extra); } },
                { 1, 2, 3 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            SerializeContext context{ true, false };
            context.Class<Bag>()->Field("values", &Bag::m_values);
            Bag bag;
            bag.m_values = { 1, 2, 3 };
            std::vector<int> visited;
            context.EnumerateInstance(
                &bag, VQ::VqTypeInfo<Bag>::Uuid(),
                [&](void* instance, const ClassData* classData, const ClassElement*)
                {
                    // The callback is also called for the bag and for the vector itself, so only
                    // instances of type int are taken as elements.
                    if (classData->m_typeId == VQ::VqTypeInfo<int>::Uuid())
                    {
                        // Read before the change runs, because the change may free the memory that
                        // instance points to.
                        visited.push_back(*static_cast<int*>(instance));
                        if (visited.size() == 1)
                        {
                            c.m_change(bag.m_values);
                        }
                    }
                    return true;
                },
                nullptr, 0, nullptr, nullptr, nullptr);
            EXPECT_EQ(visited, c.m_visited);
        }
    }

    //! A key whose copy is no plain value, as far as the walk can tell.
    struct NamedKey
    {
        VQ_TYPE_INFO(NamedKey, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D07}")
        VQStd::string m_name;
        VQStd::vector<int> m_parts;
        // Orders by name alone, so in a set two keys with the same name count as one, whatever
        // their parts.
        bool operator<(const NamedKey& other) const { return m_name < other.m_name; }
    };

    // Lets one walking helper serve any container type, as the container is always the field
    // called "values".
    template<class T>
    struct ElementBag
    {
        VQ_TYPE_INFO(ElementBag, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D08}")
        T m_values;
    };

    // The overloads reduce an element to short text: an int 2 and a pair of 2 and 20 both give
    // "2", and a NamedKey gives its name. A map entry is known by its key alone.
    std::string NameOf(const int& value) { return std::to_string(value); }
    std::string NameOf(const VQStd::string& value) { return value.c_str(); }
    std::string NameOf(const NamedKey& value) { return value.m_name.c_str(); }
    template<class First, class Second>
    std::string NameOf(const std::pair<First, Second>& value)
    {
        return NameOf(value.first);
    }

    //! The elements an instance walk visits, in order, with `change` run on the container at the first of them.
    template<class T>
    std::vector<std::string> ElementsVisitedWhileChanging(T initial, const std::function<void(T&)>& change)
    {
        SerializeContext context{ true, false };
        // Registered for each container type, although only a set of NamedKey needs it, so the
        // helper works the same for all of them.
        context.Class<NamedKey>()->Field("name", &NamedKey::m_name)->Field("parts", &NamedKey::m_parts);
        context.Class<ElementBag<T>>()->Field("values", &ElementBag<T>::m_values);
        ElementBag<T> bag;
        bag.m_values = std::move(initial);
        std::vector<std::string> visited;
        context.EnumerateInstance(
            &bag, VQ::VqTypeInfo<ElementBag<T>>::Uuid(),
            [&](void* instance, const ClassData*, const ClassElement* element)
            {
                // The root has no element and the container field is named "values". Both are let
                // through so that the walk goes down to the entries, which come under the name
                // "element".
                if (!element || std::string_view(element->m_name) != "element")
                {
                    return true;
                }
                // The name is copied out before the change below, which may destroy the entry that
                // instance points to.
                visited.push_back(NameOf(*static_cast<const typename T::value_type*>(instance)));
                // Limits the change to the first element. Running it again at later ones would
                // alter what is left to visit and blur the expected list.
                if (visited.size() == 1)
                {
                    change(bag.m_values);
                }
                return false; // the element may be gone: its members are not walked
            },
            nullptr, 0, nullptr, nullptr, nullptr);
        return visited;
    }

    //! The keys an instance walk visits in the map, in order, with `change` run on the map at the first of them.
    template<class Map>
    std::vector<int> KeysVisitedWhileChanging(const std::function<void(Map&)>& change)
    {
        // The map begins with keys 1, 2 and 3. They come back as text from the element walk and
        // are turned into ints again, still in visiting order.
        std::vector<int> keys;
        for (const std::string& name : ElementsVisitedWhileChanging<Map>({ { 1, 10 }, { 2, 20 }, { 3, 30 } }, change))
        {
            int key = 0;
            std::from_chars(name.data(), name.data() + name.size(), key);
            keys.push_back(key);
        }
        return keys;
    }

    // As for vectors: a callback may erase entries of the map it walks, or add enough to make it
    // grow its table; the walk visits only the entries there when it began that are still there.
    TEST(SerializeEnumerateContainerTest, ACallbackChangingTheWalkedMapVisitsWhatIsLeftOfIt)
    {
        using Ordered = VQStd::map<int, int>;
        using Hashed = VQStd::unordered_map<int, int>;
        struct Case
        {
            const char* m_name;
            std::function<std::vector<int>()> m_walk;
            std::vector<int> m_visited; // sorted; { 0 } stands for any one key: a hashed map may begin with any
        };
        // Erasing 2 while at 1 leaves 1 and 3. Clearing leaves only the entry already reported.
        // The hashed map that grows by 1000 keys must still give its three first keys, each once,
        // and none of the new ones.
        const Case cases[] = {
            { "ordered, cleared", [] { return KeysVisitedWhileChanging<Ordered>([](Ordered& map) { map.clear(); }); }, { 1 } },
            { "ordered, the next erased", [] { return KeysVisitedWhileChanging<Ordered>([](Ordered& map) { map.erase(2); }); }, { 1, 3 } },
            { "hashed, cleared", [] { return KeysVisitedWhileChanging<Hashed>([](Hashed& map) { map.clear(); }); }, { 0 } },
            { "hashed, grown", [] { return KeysVisitedWhileChanging<Hashed>([](Hashed& map) { for (int key = 100; key < 1100; ++key) { map[key] = key; } }); },
                { 1, 2, 3 } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            std::vector<int> visited = c.m_walk();
            // A hashed map promises no order, so the keys are sorted before they are compared with
            // the sorted expectation.
            std::sort(visited.begin(), visited.end());
            // Turns a single visited key into the placeholder only if it lies in 1 to 3, so a key
            // that was never in the map still fails. For the hashed map that is cleared, { 2 }
            // becomes { 0 } and matches.
            if (c.m_visited == std::vector<int>{ 0 } && visited.size() == 1 && visited[0] >= 1 && visited[0] <= 3)
            {
                visited = { 0 };
            }
            EXPECT_EQ(visited, c.m_visited);
        }
    }

    // The same for lists, and for maps and sets whose keys are strings or of a class: the walk visits only the
    // elements there when it began that are still there.
    TEST(SerializeEnumerateContainerTest, ACallbackChangingAWalkedListOrMapOfClassKeysVisitsWhatIsLeftOfIt)
    {
        using List = VQStd::list<int>;
        using Ordered = VQStd::map<VQStd::string, int>;
        using Hashed = VQStd::unordered_map<VQStd::string, int>;
        using Keys = VQStd::set<NamedKey>;
        struct Case
        {
            const char* m_name;
            std::function<std::vector<std::string>()> m_walk;
            std::size_t m_visited; // how many: a hashed map may begin with any key
        };
        // Cleared containers give 1, the element at which the change ran. The list of three that
        // loses its second element gives 2, and the hashed map that grows gives its original 3.
        const Case cases[] = {
            { "list, cleared", [] { return ElementsVisitedWhileChanging<List>({ 1, 2, 3 }, [](List& list) { list.clear(); }); }, 1 },
            { "list, the next erased",
                [] { return ElementsVisitedWhileChanging<List>({ 1, 2, 3 }, [](List& list) { list.erase(std::next(list.begin())); }); }, 2 },
            { "string map, cleared", [] { return ElementsVisitedWhileChanging<Ordered>({ { "a", 1 }, { "b", 2 }, { "c", 3 } }, [](Ordered& map) { map.clear(); }); },
                1 },
            { "string hashed map, grown",
                []
                {
                    return ElementsVisitedWhileChanging<Hashed>({ { "a", 1 }, { "b", 2 }, { "c", 3 } },
                        [](Hashed& map)
                        {
                            for (int key = 100; key < 1100; ++key)
                            {
                                // The added keys run from "100" to "1099", so they are at least
                                // three characters long, while the original keys have one. The
                                // check after the walk relies on this difference.
                                map[std::to_string(key).c_str()] = key;
                            }
                        });
                },
                3 },
            { "set of class keys, cleared",
                [] { return ElementsVisitedWhileChanging<Keys>({ NamedKey{ "a", { 1 } }, NamedKey{ "b", {} }, NamedKey{ "c", {} } }, [](Keys& keys) { keys.clear(); }); },
                1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::vector<std::string> visited = c.m_walk();
            EXPECT_EQ(visited.size(), c.m_visited);
            // The count alone could hide an added entry visited in place of an original one. A
            // name longer than one character can only be an entry added during the walk.
            const auto added = std::find_if(visited.begin(), visited.end(), [](const std::string& name) { return name.size() > 1; });
            EXPECT_TRUE(added == visited.end()) << *added << " was added during the walk";
        }
    }
} // namespace SerializeEnumerateTests
