/*
 * Checks how nodes of an instance data hierarchy add container elements, read and write raw values
 * and label their children. The fixture reflects a small object with one field per kind of
 * container, adds one or more such objects as roots and builds a single hierarchy over them, so
 * that one node stands for the same field in all the objects. A test looks the node up by its
 * reflected name, calls it, and then checks the objects themselves as well as the warnings, errors
 * and asserts that the trace recorded. Roots have to be added before the build, and a node pointer
 * must be looked up again after a rebuild.
 */
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Component/SettingsShelf.h>

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::InstanceDataHierarchy;
    using VqToolsFramework::InstanceDataNode;

    // Polymorphic base of the pointer elements. The virtual destructor lets an owner delete a
    // derived object through Shape*, and lets the tests find the real type with dynamic_cast.
    struct Shape
    {
        VQ_RTTI(Shape, "{5D0E6B11-2C3A-4F7E-9B21-6A8C0D1E2F01}")
        virtual ~Shape() = default;
        int m_sides = 0;
    };

    // Sets its sides in the constructor, so a count of 4 shows that the object was really
    // constructed and not just allocated or left at the base's 0.
    struct Square : Shape
    {
        VQ_RTTI(Square, "{5D0E6B11-2C3A-4F7E-9B21-6A8C0D1E2F02}", Shape)
        Square() { m_sides = 4; }
    };

    // The edited object. It owns what its shapes vector points to, so elements that a test adds
    // through a node need no cleanup of their own.
    struct Store
    {
        VQ_TYPE_INFO(Store, "{5D0E6B11-2C3A-4F7E-9B21-6A8C0D1E2F03}")
        ~Store()
        {
            for (Shape* shape : m_shapes)
            {
                delete shape;
            }
        }
        // The capacity of two is part of what is tested: it is the number that the warning about a
        // full container has to quote.
        VQStd::fixed_vector<int, 2> m_fixed;
        VQStd::vector<Shape*> m_shapes;
        VQStd::map<int, int> m_table;
        VQStd::vector<int> m_slots;
        int m_level = 0;
        // Turns a zero-based index into a one-based label: index 0 gives "Slot 1". It is
        // registered below as the label function of the slots.
        VQStd::string SlotName(int index) const { return "Slot " + std::to_string(index + 1); }
    };

    class InstanceDataNodeValuesTest : public ::testing::Test
    {
    protected:
        InstanceDataNodeValuesTest()
        {
            m_serialize.Class<Shape>()->Field("sides", &Shape::m_sides);
            m_serialize.Class<Square, Shape>();
            // These lower-case names are the ones Field() searches for; the capitalised names in
            // the edit context are for display.
            m_serialize.Class<Store>()
                ->Field("fixed", &Store::m_fixed)
                ->Field("shapes", &Store::m_shapes)
                ->Field("table", &Store::m_table)
                ->Field("slots", &Store::m_slots)
                ->Field("level", &Store::m_level);
            VQ::EditContext* edit = m_serialize.CreateEditContext();
            // Attributes belong to the data element declared just before them, so the order of
            // this chain matters: the pair labels go with the table and the label function with
            // the slots.
            edit->Class<Store>("Store", "")
                ->DataElement(0, &Store::m_fixed, "Fixed", "")
                ->DataElement(0, &Store::m_shapes, "Shapes", "")
                ->DataElement(0, &Store::m_table, "Table", "")
                ->ElementAttribute(VQ::AttributeId(InstanceDataHierarchy::KeyValuePairLabelsId), true)
                ->DataElement(0, &Store::m_slots, "Slots", "")
                ->Attribute(VQ::AttributeId(InstanceDataHierarchy::IndexedChildNameLabelOverrideId), &Store::SlotName)
                ->DataElement(0, &Store::m_level, "Level", "");
        }

        // Takes several stores to imitate a multiple selection. The hierarchy works on the
        // caller's objects by address, so they must stay alive while its nodes are in use.
        InstanceDataNode& Build(std::vector<Store*> stores)
        {
            for (Store* store : stores)
            {
                m_hierarchy.AddRootInstance(store, VQ::VqTypeInfo<Store>::Uuid());
            }
            m_hierarchy.Build(&m_serialize, 0);
            return m_hierarchy;
        }

        // Looks only at the direct children of the root and returns null when no reflected field
        // has the name, which is why callers assert on the result before using it.
        InstanceDataNode* Field(const char* name)
        {
            for (InstanceDataNode& child : m_hierarchy.GetChildren())
            {
                // Both metadata pointers are tested before the name is read. Making a std::string
                // of the name compares the text, not the addresses.
                if (child.GetClassMetadata() && child.GetElementMetadata() && std::string(child.GetElementMetadata()->m_name) == name)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        // Writes through an untyped pointer, so it fits int elements only. Returning true reports
        // the new element as filled; a fill that returns false makes the add fail, as the map test
        // shows.
        static bool FillWith(void* element, int value)
        {
            *static_cast<int*>(element) = value;
            return true;
        }

        // Members are destroyed in reverse order: the hierarchy goes before the serialize context
        // it was built with, and the trace, made first, is still recording while both go.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_serialize;
        InstanceDataHierarchy m_hierarchy;
    };

    TEST_F(InstanceDataNodeValuesTest, AFullFixedCapacityContainerTakesNoElementAndWarnsWithItsCapacity)
    {
        Store store;
        store.m_fixed.push_back(1);
        store.m_fixed.push_back(2);
        Build({ &store });
        InstanceDataNode* fixed = Field("fixed");
        ASSERT_NE(fixed, nullptr);
        // The first argument chooses a class and stays empty here, as int elements are values. The
        // fill would write a 3, but there is no room for a third element.
        EXPECT_FALSE(fixed->CreateContainerElement({}, [](void* e, auto*, bool, auto*) { return FillWith(e, 3); }));
        EXPECT_EQ(store.m_fixed.size(), 2u);
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0], "Serializer: Cannot add additional entries to the container as it is at its capacity of 2");
    }

    TEST_F(InstanceDataNodeValuesTest, OneFullInstanceRefusesTheAddForEveryInstance)
    {
        // Two objects edited at once: when one cannot take the element, the refusal changes neither, as the
        // editor takes a refusal for no change at all.
        Store roomy;
        Store full;
        // This store holds one of two elements and could take another. It is also the first root,
        // so adding to the instances in turn until one refuses would already have changed it.
        roomy.m_fixed.push_back(1);
        full.m_fixed.push_back(1);
        full.m_fixed.push_back(2);
        Build({ &roomy, &full });
        InstanceDataNode* fixed = Field("fixed");
        ASSERT_NE(fixed, nullptr);
        EXPECT_FALSE(fixed->CreateContainerElement({}, [](void* e, auto*, bool, auto*) { return FillWith(e, 3); }));
        EXPECT_EQ(roomy.m_fixed.size(), 1u);
        EXPECT_EQ(full.m_fixed.size(), 2u);
        EXPECT_EQ(m_trace.Warnings().size(), 1u);
    }

    TEST_F(InstanceDataNodeValuesTest, ValueElementsAreAddedToEveryInstance)
    {
        Store first;
        Store second;
        first.m_slots = { 1 };
        second.m_slots = { 1 };
        Build({ &first, &second });
        InstanceDataNode* slotsNode = Field("slots");
        ASSERT_NE(slotsNode, nullptr);
        // Starts at the opposite of the expected value, so the check below also proves that the
        // fill was called.
        bool noDefault = true;
        EXPECT_TRUE(slotsNode->CreateContainerElement({}, [&noDefault](void* e, auto*, bool flag, auto*)
            {
                noDefault = flag;
                return FillWith(e, 9);
            }));
        EXPECT_FALSE(noDefault);
        EXPECT_EQ(first.m_slots, (VQStd::vector<int>{ 1, 9 }));
        EXPECT_EQ(second.m_slots, (VQStd::vector<int>{ 1, 9 }));
    }

    TEST_F(InstanceDataNodeValuesTest, PointerElementsAreMadeFromTheChosenClass)
    {
        Store store;
        Build({ &store });
        InstanceDataNode* shapes = Field("shapes");
        ASSERT_NE(shapes, nullptr);

        // A chooser that returns null stands for no class chosen: the add reports failure and
        // leaves no null element behind.
        EXPECT_FALSE(shapes->CreateContainerElement([](const VQ::Uuid&, const VQ::Uuid&, VQ::SerializeContext*) { return nullptr; }, {}));
        EXPECT_TRUE(store.m_shapes.empty());

        VQ::Uuid askedBase;
        EXPECT_TRUE(shapes->CreateContainerElement(
            [&askedBase](const VQ::Uuid&, const VQ::Uuid& base, VQ::SerializeContext* context)
            {
                askedBase = base;
                return context->FindClassData(VQ::VqTypeInfo<Square>::Uuid());
            },
            {}));
        // The chooser's second argument is the class that the choice has to derive from, here the
        // Shape that the vector's pointers point to.
        EXPECT_EQ(askedBase, VQ::VqTypeInfo<Shape>::Uuid());
        ASSERT_EQ(store.m_shapes.size(), 1u);
        // The recorded assert, if there is one, explains a null element. The list is tested first
        // because a null can turn up without an assert.
        ASSERT_NE(store.m_shapes[0], nullptr) << (m_trace.Asserts().empty() ? "" : m_trace.Asserts()[0]);
        EXPECT_NE(dynamic_cast<Square*>(store.m_shapes[0]), nullptr);
        EXPECT_EQ(store.m_shapes[0]->m_sides, 4);
    }

    TEST_F(InstanceDataNodeValuesTest, APointerElementIsAddedWhenTheHierarchyIsRebuiltWhileTheClassIsChosen)
    {
        // Choosing the class may ask the user and run the event loop, which may rebuild the editor's
        // hierarchy and free the node being added to; the edited objects themselves are still there.
        Store first;
        Store second;
        Build({ &first, &second });
        InstanceDataNode* shapes = Field("shapes");
        ASSERT_NE(shapes, nullptr);
        bool added = false;
        {
            // The poison covers just the add, the span in which the node is freed while its own
            // method is still running.
            const VqTest::ScopedFreedMemoryPoison poison;
            added = shapes->CreateContainerElement(
                [this](const VQ::Uuid&, const VQ::Uuid&, VQ::SerializeContext* context)
                {
                    // Rebuilding here replaces the nodes below the root, so the shapes pointer is
                    // not used again after the call; the checks look at the stores instead.
                    m_hierarchy.Build(&m_serialize, 0);
                    return context->FindClassData(VQ::VqTypeInfo<Square>::Uuid());
                },
                {});
        }
        EXPECT_TRUE(added);
        for (const Store* store : { &first, &second })
        {
            ASSERT_EQ(store->m_shapes.size(), 1u);
            EXPECT_NE(dynamic_cast<Square*>(store->m_shapes[0]), nullptr);
        }
        // The message is evaluated only when the expectation fails, and then there is at least one
        // assert, so index 0 exists.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts()[0];
    }

    TEST_F(InstanceDataNodeValuesTest, AChosenClassThatIsNoElementTypeAddsNothing)
    {
        Store store;
        Build({ &store });
        InstanceDataNode* shapes = Field("shapes");
        ASSERT_NE(shapes, nullptr);
        // A Store is no Shape: the made object cannot go into the vector, and neither may a null in its place.
        EXPECT_FALSE(shapes->CreateContainerElement(
            [](const VQ::Uuid&, const VQ::Uuid&, VQ::SerializeContext* context) { return context->FindClassData(VQ::VqTypeInfo<Store>::Uuid()); },
            {}));
        EXPECT_TRUE(store.m_shapes.empty());
        // The chooser did return a class, so this failure is reported by an assert, whereas
        // choosing nothing at all is an ordinary refusal.
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_NE(m_trace.Asserts()[0].find("Can't cast container element"), std::string::npos) << m_trace.Asserts()[0];
    }

    // The settings' factory hands out the living application's own record: a dynamic field the user adds owns and
    // frees its value, so none is made through that factory. (No class derives from the settings, so the class
    // chooser never offers them for a pointer element.)
    TEST_F(InstanceDataNodeValuesTest, NoDynamicFieldIsAddedThroughAFactoryThatGivesOutALiveObject)
    {
        using Descriptor = VQ::ComponentApplication::Descriptor;
        auto application = std::make_unique<VQ::ComponentApplication>();
        const Descriptor& live = VqTest::ReflectSettingsShelf(m_serialize, *m_serialize.GetEditContext(), *application);
        // Establishes the premise of the test: Create returns the address of the application's own
        // record and not a new object.
        ASSERT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<Descriptor>::Uuid())->m_factory->Create("settings"), &live);

        VqTest::SettingsShelf shelf;
        m_hierarchy.AddRootInstance(&shelf, VQ::VqTypeInfo<VqTest::SettingsShelf>::Uuid());
        m_hierarchy.Build(&m_serialize, 0);
        InstanceDataNode* fields = Field("fields");
        ASSERT_NE(fields, nullptr);
        // Drops whatever the set-up and the Create call above reported, so that the count at the
        // end covers the add alone.
        m_trace.Clear();

        EXPECT_FALSE(fields->CreateContainerElement({}, {}));
        // On failure the message tells whether the element that got in holds the application's
        // record itself.
        EXPECT_TRUE(shelf.m_fields.empty()) << (shelf.m_fields.size() == 1 && shelf.m_fields[0].m_data == &live ? "the application's record" : "");
        EXPECT_EQ(VqTest::CountLiveObjectRefusals(m_trace.Errors()), 1) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(InstanceDataNodeValuesTest, AMapShownAsPairsNeedsItsFillAndKeepsAFailedElementOut)
    {
        Store store;
        Build({ &store });
        InstanceDataNode* table = Field("table");
        ASSERT_NE(table, nullptr);
        // Here the flag is expected to be true, the reverse of the plain int vector, so it starts
        // at false to show that the fill ran.
        bool noDefault = false;
        EXPECT_FALSE(table->CreateContainerElement({}, [&noDefault](void*, auto*, bool flag, auto*)
            {
                noDefault = flag;
                // A fill that fails must leave the map empty, not holding a pair with a default
                // key and value.
                return false;
            }));
        EXPECT_TRUE(noDefault);
        EXPECT_TRUE(store.m_table.empty());
    }

    TEST_F(InstanceDataNodeValuesTest, ReadRawTellsWhetherEveryInstanceAgrees)
    {
        Store first;
        Store second;
        first.m_level = 4;
        second.m_level = 5;
        Build({ &first, &second });
        InstanceDataNode* level = Field("level");
        ASSERT_NE(level, nullptr);

        void* value = nullptr;
        // With 4 and 5 the read returns false, yet it still hands out a pointer to a value, that
        // of the first instance. False therefore means either disagreement or failure.
        EXPECT_FALSE(level->ReadRaw(value, VQ::VqTypeInfo<int>::Uuid()));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*static_cast<int*>(value), 4);

        // The store is changed directly and the hierarchy is not rebuilt: the node compares what
        // the objects hold at the time of the read.
        second.m_level = 4;
        EXPECT_TRUE(level->ReadRaw(value, VQ::VqTypeInfo<int>::Uuid()));

        void* const before = value;
        EXPECT_FALSE(level->ReadRaw(value, VQ::VqTypeInfo<float>::Uuid()));
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // A search from the back that may start only at position 0 is a test for a prefix; the
        // type ids that follow are checked separately below.
        EXPECT_EQ(m_trace.Errors()[0].rfind("InstanceDataHierarchy: Could not downcast from the value typeid ", 0), 0u);
        EXPECT_EQ(value, before) << "a failed read leaves the caller's pointer alone";
        EXPECT_NE(m_trace.Errors()[0].find(VQ::VqTypeInfo<int>::Uuid().ToString<VQStd::string>() + " to the instance typeid " +
                                           VQ::VqTypeInfo<float>::Uuid().ToString<VQStd::string>()),
                  std::string::npos)
            << "the node's type first, then the type asked for";
    }

    TEST_F(InstanceDataNodeValuesTest, WriteRawWritesEveryInstanceOfTheNodesOwnTypeOnly)
    {
        Store first;
        Store second;
        Build({ &first, &second });
        InstanceDataNode* level = Field("level");
        ASSERT_NE(level, nullptr);

        const int seven = 7;
        level->WriteRaw(&seven, VQ::VqTypeInfo<int>::Uuid());
        EXPECT_EQ(first.m_level, 7);
        EXPECT_EQ(second.m_level, 7);

        const float half = 0.5f;
        // The type id has to match the node's: a float is refused, not converted, so the 7 written
        // before stays.
        level->WriteRaw(&half, VQ::VqTypeInfo<float>::Uuid());
        EXPECT_EQ(first.m_level, 7);
        EXPECT_EQ(m_trace.Errors().size(), 2u) << "one report per instance";
    }

    TEST_F(InstanceDataNodeValuesTest, AnIndexedLabelFunctionNamesTheElementsOfItsContainer)
    {
        Store store;
        // The values 5 and 6 differ from the indices 0 and 1, so the expected labels can come only
        // from the position of an element.
        store.m_slots = { 5, 6 };
        Build({ &store });
        InstanceDataNode* slotsNode = Field("slots");
        ASSERT_NE(slotsNode, nullptr);
        std::vector<std::string> labels;
        for (const InstanceDataNode& element : slotsNode->GetChildren())
        {
            labels.emplace_back(element.GetElementEditMetadata()->m_name);
        }
        EXPECT_EQ(labels, (std::vector<std::string>{ "Slot 1", "Slot 2" }));
    }
} // namespace
