/*
 * Checks the edit context, which adds display names, attributes and ordering to classes already
 * reflected in a serialize context. Each Class call adds an edit record whose data elements are
 * bound to serialized fields, and the class points to its newest record. EnumerateAll visits the
 * records, while EnumerateInstance walks a live object in edit order, or in field order if its
 * class has no record. Much of the code covers what happens when records, classes or the whole
 * edit context are removed, both between walks and from inside a callback. The rest covers the
 * console listings, enum attributes, component tags and pointer rings.
 */
#include <VqCore/Serialization/EditContext.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Common/PoisonFreedMemory.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace EditContextTests
{
    // The fixture reflects the first two fields in this order, so brightness is element 0 and hue
    // is element 1 of the class data. Several tests index by those positions.
    struct Lamp
    {
        VQ_TYPE_INFO(Lamp, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A01}")
        int m_brightness = 0;
        float m_hue = 0.0f;
        // Left out of the reflection on purpose: one of the refused steps tries to edit it.
        int m_notSerialized = 0;
    };
    // Not reflected by the fixture, so editing it is refused until a test reflects it itself.
    struct Unreflected
    {
        VQ_TYPE_INFO(Unreflected, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A02}")
        int m_value = 0;
    };

    // Gives each test a fresh serialize context with Lamp reflected and an edit context that has
    // no records yet.
    class EditContextTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The class has to be reflected before it is edited, because data elements are bound
            // to fields that are already there.
            m_serialize.Class<Lamp>()->Field("brightness", &Lamp::m_brightness)->Field("hue", &Lamp::m_hue);
            m_edit = m_serialize.CreateEditContext();
        }

        VQ::SerializeContext m_serialize;
        // A plain pointer to what the serialize context holds. It is not reset when a test
        // destroys the edit context, so it must not be used after that.
        VQ::EditContext* m_edit = nullptr;
    };

    // The edit order here is a UI element, hue, then brightness, while the serialized order is
    // brightness, then hue. The two orders stay independent, and the elements are tied together by
    // pointers in both directions.
    TEST_F(EditContextTest, ElementsFollowEditOrderAndBindToFields)
    {
        // Asking again returns the edit context made in SetUp and does not replace it.
        EXPECT_EQ(m_serialize.CreateEditContext(), m_edit);
        // An attribute goes to the element added last before it, so the position in this chain
        // decides the owner: AutoExpand belongs to the UI element, and ids 7, 8 and 9 belong to
        // hue.
        m_edit->Class<Lamp>("Lamp", "A light")
            ->ClassElement(0xF44F1A1D, "")
            ->Attribute("AutoExpand", true)
            ->DataElement(1, &Lamp::m_hue, "Hue", "Colour")
            ->Attribute(VQ::AttributeId(7), 3.5f)
            ->ElementAttribute(VQ::AttributeId(8), 2)
            ->Attribute(VQ::AttributeId(9), &Lamp::m_brightness)
            ->DataElement(1, &Lamp::m_brightness, "Brightness", "How bright");

        const VQ::Serialize::ClassData* classData = m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid());
        ASSERT_NE(classData->m_editData, nullptr);
        const VQ::Edit::ClassData& edit = *classData->m_editData;
        EXPECT_STREQ(edit.m_name, "Lamp");
        std::vector<std::string> names;
        for (const VQ::Edit::ElementData& element : edit.m_elements)
        {
            names.push_back(element.m_name ? element.m_name : "<ui>");
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "<ui>", "Hue", "Brightness" }));
        const VQ::Edit::ElementData& hue = *std::next(edit.m_elements.begin());
        // Both directions are checked: the edit element points at the serialized field, and the
        // field points back at that same edit element.
        EXPECT_EQ(hue.m_serializeClassElement, &classData->m_elements[1]);
        EXPECT_EQ(classData->m_elements[1].m_editData, &hue);
        // Asserted first because the next line follows the pointer. Id 8 was added with
        // ElementAttribute, which marks it as describing the children; id 7 was added with
        // Attribute and is not marked.
        ASSERT_NE(hue.FindAttribute(VQ::AttributeId(8)), nullptr);
        EXPECT_TRUE(hue.FindAttribute(VQ::AttributeId(8))->DescribesChildren());
        EXPECT_FALSE(hue.FindAttribute(VQ::AttributeId(7))->DescribesChildren());
        EXPECT_NE(hue.FindAttribute(VQ::AttributeId(9)), nullptr);
        // An attribute named by a string is stored under the hash of that string, so the lookup
        // hashes the name in the same way.
        EXPECT_NE(edit.m_elements.front().FindAttribute(VQ::AttributeId(VQ::Serialize::NameCrc("AutoExpand"))), nullptr);
    }

    // Each case makes one step that must be refused with exactly one report. All cases share the
    // fixture's edit context, so the counts at the end cover what the five of them left behind
    // together.
    TEST_F(EditContextTest, RefusedStepsReportAndAddNothing)
    {
        struct Case
        {
            const char* m_step;
            std::function<void()> m_run;
            const char* m_message;
        };
        // The first case goes on chaining after the refused class. The later calls must stay
        // quiet, or it would give more than the single report allowed.
        const Case cases[] = {
            { "unreflected class",
                [this] { m_edit->Class<Unreflected>("U", "")->DataElement(1, &Unreflected::m_value, "v", "")->Attribute(VQ::AttributeId(1), 1); },
                "Class Unreflected is not reflected in the serializer yet! Edit context can be set after the class is reflected!" },
            { "attribute before element", [this] { m_edit->Class<Lamp>("Lamp", "")->Attribute(VQ::AttributeId(1), 1); },
                "You can attach attributes only to UiElements!" },
            { "change validate without a validator", [this] { m_edit->Class<Lamp>("Lamp", "")->ClassElement(1, "")->Attribute(VQ::AttributeId(0xC65D7180), 5); },
                "Change Validate attribute can only be used with a function/functor which accepts a (void*, Uuid)" },
            { "member of another class", [this] { m_edit->Class<Lamp>("Lamp", "")->ClassElement(1, "")->Attribute(VQ::AttributeId(0x10), &Unreflected::m_value); },
                "Attribute (0x00000010) doesn't belong to 'Lamp' class! You can't reference other classes!" },
            { "member not serialized", [this] { m_edit->Class<Lamp>("Lamp", "")->DataElement(1, &Lamp::m_notSerialized, "n", ""); },
                "Class element for editor data element reflection 'n' was NOT found in the serialize context! This member MUST be serializable to be editable!" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_step);
            // A new trace for each case, so a report is counted for the step that caused it.
            VqTest::RecordingTrace trace;
            c.m_run();
            const auto reports = trace.Reports();
            // Stops here unless there is exactly one report, which also keeps the index below in
            // range.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].m_message, c.m_message);
        }
        int classes = 0;
        int elements = 0;
        VQ::Edit::TypeVisitor visitor;
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData& classData) {
            ++classes;
            for (const VQ::Edit::ElementData& element : classData.m_elements)
            {
                ++elements;
                // Holds for every element left in any record, so a refused attribute can't have
                // been attached to the wrong element either.
                EXPECT_TRUE(element.m_attributes.empty());
            }
            return true;
        };
        m_edit->EnumerateAll(visitor);
        // Four of the five cases name Lamp, and each of these adds a record of its own even though
        // the class is the same. The unreflected class adds none.
        EXPECT_EQ(classes, 4);
        // The two UI elements whose attributes were refused stay, bare; the refused data element is not there at all.
        // Without them the check above would pass on no element.
        EXPECT_EQ(elements, 2);
    }

    // The visitor's default class callback ends the enumeration by its return value. A visitor
    // meant to see every record has to replace it with one that returns true.
    TEST_F(EditContextTest, DefaultVisitorStopsAfterTheFirstClass)
    {
        m_edit->Class<Lamp>("First", "");
        m_edit->Class<Lamp>("Second", "");
        // The class points to the newest record, while the older one stays in the edit context and
        // is still visited, in the order of reflection.
        EXPECT_STREQ(m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid())->m_editData->m_name, "Second");
        VQ::Edit::TypeVisitor visitor;
        std::vector<std::string> seen;
        // Copied before the callback is replaced. Calling through the visitor inside the new
        // lambda would make it call itself.
        auto stop = visitor.m_classVisitor;
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData& classData) {
            seen.push_back(classData.m_name);
            return stop(classData);
        };
        m_edit->EnumerateAll(visitor, VQ::Edit::VisitClasses | VQ::Edit::VisitEnums);
        EXPECT_EQ(seen, (std::vector<std::string>{ "First" }));
    }

    // Answers null for a null owner and otherwise the address of one static element, which stays
    // valid after the call. The tests compare this function's address to see which provider a
    // record holds.
    const VQ::Edit::ElementData* LampEditData(const void* owner, const void*, const VQ::Uuid&)
    {
        static const VQ::Edit::ElementData handedOut;
        return owner ? &handedOut : nullptr;
    }

    TEST_F(EditContextTest, AnEditDataProviderOnAnyElementServesTheWholeClass)
    {
        // The same function is attached twice under different ids. On brightness, id 7 leaves it a
        // plain attribute; on hue, the DynamicEditDataProvider name makes it the provider of the
        // whole record.
        m_edit->Class<Lamp>("Lamp", "")
            ->DataElement(1, &Lamp::m_brightness, "Brightness", "")
            ->Attribute(VQ::AttributeId(7), &LampEditData) // a function under another id is only an attribute
            ->DataElement(1, &Lamp::m_hue, "Hue", "")
            ->Attribute("DynamicEditDataProvider", &LampEditData);
        const VQ::Edit::ClassData& edit = *m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid())->m_editData;
        ASSERT_EQ(edit.m_editDataProvider, &LampEditData);
        Lamp lamp;
        // The owner is not null, so LampEditData returns its static element and the call through
        // the record must do the same.
        EXPECT_NE(edit.m_editDataProvider(&lamp, &lamp.m_hue, VQ::VqTypeInfo<float>::Uuid()), nullptr);
        EXPECT_NE(edit.m_elements.back().FindAttribute(VQ::AttributeId(VQ::Serialize::NameCrc("DynamicEditDataProvider"))), nullptr)
            << "the element keeps the attribute too";

        // A second record for Lamp takes the first one's place in the class data. It has the
        // function under id 7 alone, so its provider stays null, which also shows that the
        // provider isn't carried over from the older record.
        m_edit->Class<Lamp>("Plain", "")->DataElement(1, &Lamp::m_hue, "Hue", "")->Attribute(VQ::AttributeId(7), &LampEditData);
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid())->m_editData->m_editDataProvider, nullptr);
    }

    TEST_F(EditContextTest, RemovingAClassReflectedTwiceRemovesBothRecords)
    {
        // Both records bind hue, but only the first binds brightness. After the second call the
        // class points to one record while brightness still points into the other, so clearing the
        // newest record alone would leave a pointer to freed memory.
        m_edit->Class<Lamp>("First", "")->DataElement(1, &Lamp::m_hue, "Hue", "")->DataElement(1, &Lamp::m_brightness, "Brightness", "");
        m_edit->Class<Lamp>("Second", "")->DataElement(1, &Lamp::m_hue, "Hue", "");
        VQ::Serialize::ClassData* classData = const_cast<VQ::Serialize::ClassData*>(m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid()));
        // Removes the edit records but leaves the serialized class data, which is why the pointer
        // can still be read below.
        m_serialize.RemoveClassData(classData);
        std::vector<std::string> left;
        VQ::Edit::TypeVisitor visitor;
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData& edit)
        {
            left.push_back(edit.m_name);
            return true;
        };
        m_edit->EnumerateAll(visitor);
        // The message is built only when the check fails, that is, when the list has an entry, so
        // front() is not called on an empty vector.
        EXPECT_TRUE(left.empty()) << left.front();
        for (const VQ::Serialize::ClassElement& element : classData->m_elements)
        {
            EXPECT_EQ(element.m_editData, nullptr) << element.m_name;
        }
    }

    TEST_F(EditContextTest, RemovingTheClassClearsEditPointers)
    {
        m_edit->Class<Lamp>("Lamp", "")->DataElement(1, &Lamp::m_hue, "Hue", "");
        VQ::Serialize::ClassData* classData = const_cast<VQ::Serialize::ClassData*>(m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid()));
        m_serialize.RemoveClassData(classData);
        EXPECT_EQ(classData->m_editData, nullptr);
        for (const VQ::Serialize::ClassElement& element : classData->m_elements)
        {
            EXPECT_EQ(element.m_editData, nullptr);
        }
        int classes = 0;
        VQ::Edit::TypeVisitor visitor;
        // The comparison is always true after the increment, so the visitor counts and the
        // enumeration goes on.
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData&) { return ++classes > 0; };
        m_edit->EnumerateAll(visitor);
        EXPECT_EQ(classes, 0);
        // A second removal finds no edit record for the class and must pass without harm.
        m_serialize.RemoveClassData(classData);

        // The class can be edited again after the removal. Destroying the whole edit context must
        // then clear the same pointers that removing the class did, on the class and on the field.
        m_edit->Class<Lamp>("Again", "")->DataElement(1, &Lamp::m_hue, "Hue", "");
        m_serialize.DestroyEditContext();
        EXPECT_EQ(m_serialize.GetEditContext(), nullptr);
        EXPECT_EQ(classData->m_editData, nullptr);
        EXPECT_EQ(classData->m_elements[1].m_editData, nullptr);
    }

    // The serialize context's edit context made and destroyed in every order: one edit context or
    // none, and the class's edit pointers set only while one holds them.
    TEST(EditContextLifecycle, CreateAndDestroyInEveryOrderLeaveOneEditContextOrNone)
    {
        VqTest::RecordingTrace trace;
        VqTest::LifecycleCalls<VQ::SerializeContext> calls;
        calls.make = []
        {
            auto context = std::make_unique<VQ::SerializeContext>();
            context->Class<Lamp>()->Field("brightness", &Lamp::m_brightness)->Field("hue", &Lamp::m_hue);
            return context;
        };
        // Reflects Lamp only when there was no edit context before the call. A repeated start
        // would otherwise add another record each time and the state would depend on how often it
        // ran.
        calls.start = [](VQ::SerializeContext& context)
        {
            const bool made = context.GetEditContext() == nullptr;
            VQ::EditContext* edit = context.CreateEditContext();
            if (made)
            {
                edit->Class<Lamp>("Lamp", "")->DataElement(1, &Lamp::m_hue, "Hue", "");
            }
            return edit != nullptr;
        };
        calls.stop = [](VQ::SerializeContext& context) { context.DestroyEditContext(); };
        // Turns everything the test compares into one line of text: whether there is an edit
        // context, how many records it holds, and whether the class and its hue field still point
        // into one. After a stop it should read "none, records 0" with nothing after it.
        calls.state = [](VQ::SerializeContext& context)
        {
            const VQ::Serialize::ClassData* lamp = context.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid());
            int records = 0;
            // Without an edit context there is nothing to enumerate, and the count stays 0.
            if (VQ::EditContext* edit = context.GetEditContext())
            {
                VQ::Edit::TypeVisitor visitor;
                visitor.m_classVisitor = [&](const VQ::Edit::ClassData&) { return ++records > 0; };
                edit->EnumerateAll(visitor);
            }
            return std::string(context.GetEditContext() ? "edit context" : "none") + ", records " + std::to_string(records) +
                (lamp->m_editData ? ", class edited" : "") + (lamp->m_elements[1].m_editData ? ", hue edited" : "");
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace EditContextTests

namespace EditContextTests
{
    // The ints have distinct values and the vector starts with two elements, so every visit in the
    // walk can be told apart by name and value.
    struct Room
    {
        VQ_TYPE_INFO(Room, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A03}")
        int m_width = 1;
        VQStd::vector<int> m_doors{ 5, 6 };
        int m_height = 2;
    };

    TEST(EditContextWalk, VisitsInEditOrderWithUiGroupsAndContainers)
    {
        VQ::SerializeContext serialize;
        serialize.Class<Room>()->Field("width", &Room::m_width)->Field("doors", &Room::m_doors)->Field("height", &Room::m_height);
        VQ::EditContext* edit = serialize.CreateEditContext();
        // The edit order is height, group, doors, width, while the fields were reflected as width,
        // doors, height. The visits can match only if the walk goes by the record.
        edit->Class<Room>("Room", "")
            ->DataElement(1, &Room::m_height, "Height", "")
            ->ClassElement(0xF44F1A1D, "Group")
            ->DataElement(1, &Room::m_doors, "Doors", "")
            ->DataElement(1, &Room::m_width, "Width", "");

        Room room;
        std::vector<std::string> visits;
        VQ::EditContext::EnumerateInstanceCallContext callContext(
            [&](void* instance, const VQ::Serialize::ClassData*, const VQ::Serialize::ClassElement* element) {
                // The object the walk starts from has no class element, so a null here means the
                // root.
                if (!element)
                {
                    visits.push_back("root");
                }
                else if (element->m_editData && !element->m_editData->m_serializeClassElement)
                {
                    // A UI element arrives with edit data that is bound to no serialized field. It
                    // holds no value, so the instance isn't read.
                    visits.push_back("group");
                }
                else if (element->m_typeId == VQ::VqTypeInfo<int>::Uuid())
                {
                    // The elements of the vector are ints as well and come through here under the
                    // name "element", so the first door reads "element=5".
                    visits.push_back(std::string(element->m_name) + "=" + std::to_string(*static_cast<int*>(instance)));
                }
                else
                {
                    // Reached by the vector itself, which is neither a group nor an int.
                    visits.push_back(element->m_name);
                }
                return true;
            },
            [&] {
                visits.push_back("end");
                return true;
            },
            edit, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr);
        EXPECT_TRUE(edit->EnumerateInstance(&callContext, &room, VQ::VqTypeInfo<Room>::Uuid(), nullptr, nullptr));
        // Seven begins (root, height, group, doors, two doors elements, width) and one end for
        // each make 14. Begins and ends nest: index 7 closes the first door, 9 the second, 10 the
        // vector, and 13 the root.
        ASSERT_EQ(visits.size(), 14u);
        EXPECT_EQ(visits[0], "root");
        EXPECT_EQ(visits[1], "height=2");
        EXPECT_EQ(visits[2], "end");
        EXPECT_EQ(visits[3], "group");
        EXPECT_EQ(visits[4], "end");
        // The vector's own visit, then each element through the adapter.
        EXPECT_EQ(visits[5], "doors");
        EXPECT_EQ(visits[6], "element=5");
        EXPECT_EQ(visits[8], "element=6");
        EXPECT_EQ(visits[11], "width=1");
        EXPECT_EQ(visits[13], "end");
    }

    // A callback of the edit context's walk that removes the class being walked would free the
    // edit elements the walk goes on with: the removal is refused and reported until the walk ends.
    TEST(EditContextWalk, ACallbackRemovingTheWalkedClassIsRefusedUntilTheWalkEnds)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serialize;
        serialize.Class<Room>()->Field("width", &Room::m_width)->Field("doors", &Room::m_doors)->Field("height", &Room::m_height);
        VQ::EditContext* edit = serialize.CreateEditContext();
        edit->Class<Room>("Room", "")
            ->DataElement(1, &Room::m_height, "Height", "")
            ->DataElement(1, &Room::m_width, "Width", "");
        // With remove reflection switched on, naming the class again takes it out of the context.
        // The mode is switched off at once so that later reflection adds again.
        const auto removeRoom = [&serialize]
        {
            serialize.EnableRemoveReflection();
            serialize.Class<Room>();
            serialize.DisableRemoveReflection();
        };
        Room room;
        const auto walk = [&](bool remove)
        {
            std::vector<std::string> visits;
            VQ::EditContext::EnumerateInstanceCallContext callContext(
                [&](void*, const VQ::Serialize::ClassData*, const VQ::Serialize::ClassElement* element) {
                    visits.push_back(element ? element->m_name : "root");
                    // The root visit has no element and so doesn't try the removal. That leaves
                    // height and width, which gives the two asserts counted below.
                    if (remove && element)
                    {
                        removeRoom();
                    }
                    return true;
                },
                [] { return true; }, edit, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr);
            edit->EnumerateInstance(&callContext, &room, VQ::VqTypeInfo<Room>::Uuid(), nullptr, nullptr);
            return visits;
        };
        // The visits of an undisturbed walk are the yardstick: the walk whose removals are refused
        // must see the same fields in the same order.
        const std::vector<std::string> plain = walk(false);
        EXPECT_EQ(walk(true), plain);
        EXPECT_EQ(trace.Asserts().size(), 2u) << "each refused removal is reported";
        // Asserted because the next line reads the class data. The refused removals must leave
        // both the class and its edit record in place.
        ASSERT_NE(serialize.FindClassData(VQ::VqTypeInfo<Room>::Uuid()), nullptr);
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<Room>::Uuid())->m_editData, nullptr);
        removeRoom();
        EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<Room>::Uuid()), nullptr) << "outside a walk the class is removed";
    }
} // namespace EditContextTests

#include <Tests/Console/ConsoleFixture.h>

namespace EditContextTests
{
    // Has one sequence container and one associative container, so each console command has
    // exactly one field to list and one to leave out.
    struct Shelf
    {
        VQ_TYPE_INFO(Shelf, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A04}")
        VQStd::vector<int> m_books;
        VQStd::unordered_map<int, float> m_prices;
    };

    TEST(EditContextConsole, CommandsListContainerFields)
    {
        // Made before the serialize context and destroyed after it, so that the console can still
        // be asked about its commands once the context is gone.
        auto console = VqTests::CreateRegisteredConsole();
        {
            VQ::SerializeContext serialize;
            serialize.Class<Shelf>()->Field("books", &Shelf::m_books)->Field("prices", &Shelf::m_prices);
            VQ::EditContext* edit = serialize.CreateEditContext();
            edit->Class<Shelf>("Shelf", "")->DataElement(1, &Shelf::m_books, "Books", "")->DataElement(1, &Shelf::m_prices, "Prices", "");

            struct Case
            {
                const char* m_command;
                std::string m_expected;
            };
            // The header line comes even before the first field, and each field adds a line with
            // the class and field display names and the container type. The type name is taken
            // from the type info, so the text doesn't depend on how it is spelled.
            const Case cases[] = {
                { "ed_logReflectedSequenceContainerFields", "\nParent Reflected Class, Sequence Element Name, Sequence Type\n\"Shelf\", \"Books\", \"" +
                        std::string(VQ::VqTypeInfo<VQStd::vector<int>>::Name()) + "\"\n" },
                { "ed_logReflectedAssociativeContainerFields",
                    "\nParent Reflected Class, Associative Element Name, Associative Type\n\"Shelf\", \"Prices\", \"" +
                        std::string(VQ::VqTypeInfo<VQStd::unordered_map<int, float>>::Name()) + "\"\n" },
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_command);
                // Started anew for each command, so the output of the first is not mixed into that
                // of the second.
                VqTest::RecordingTrace trace;
                console->PerformCommand(c.m_command);
                std::string output;
                for (const auto& report : trace.Reports())
                {
                    // Keeps only plain output sent to the EditContext window and joins it, so the
                    // comparison doesn't depend on how many messages the text is split into.
                    if (report.m_kind == "output" && report.m_window == "EditContext")
                    {
                        output += report.m_message;
                    }
                }
                EXPECT_EQ(output, c.m_expected);
            }
        }
        // The commands are gone once the block above has destroyed the serialize context and with
        // it the edit context.
        EXPECT_FALSE(console->HasCommand("ed_logReflectedSequenceContainerFields"));
        VqTests::DestroyRegisteredConsole(console);
    }

    // Display names are the reflecting code's own text, of any length: each listed field keeps its whole line.
    TEST(EditContextConsole, LongNamesKeepTheirWholeLine)
    {
        auto console = VqTests::CreateRegisteredConsole();
        {
            // The class name appears in every line, so each listed field needs more than 1500
            // characters of output.
            const std::string name(1500, 'n');
            VQ::SerializeContext serialize;
            serialize.Class<Shelf>()->Field("books", &Shelf::m_books)->Field("prices", &Shelf::m_prices);
            // The same vector is bound twice under two display names. That gives two long lines,
            // which shows that the second one survives as well as the first.
            serialize.CreateEditContext()
                ->Class<Shelf>(name.c_str(), "")
                ->DataElement(1, &Shelf::m_books, "Books", "")
                ->DataElement(1, &Shelf::m_books, "Again", "");
            VqTest::RecordingTrace trace;
            console->PerformCommand("ed_logReflectedSequenceContainerFields");
            std::string output;
            for (const auto& report : trace.Reports())
            {
                if (report.m_kind == "output" && report.m_window == "EditContext")
                {
                    output += report.m_message;
                }
            }
            const std::string type = VQ::VqTypeInfo<VQStd::vector<int>>::Name();
            EXPECT_EQ(output, "\nParent Reflected Class, Sequence Element Name, Sequence Type\n\"" + name + "\", \"Books\", \"" + type + "\"\n\"" + name +
                    "\", \"Again\", \"" + type + "\"\n");
        }
        VqTests::DestroyRegisteredConsole(console);
    }
} // namespace EditContextTests

namespace EditContextTests
{
    // On is 3 and not 1, so an attribute that recorded the position of the constant instead of its
    // value would be noticed.
    enum class Mode : VQ::u8
    {
        Off = 0,
        On = 3,
    };
    // An enum can't carry the type info macro as a member the way the structs do, so its id and
    // name come from these two functions, found by argument-dependent lookup.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::Uuid::CreateString("{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A08}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::TypeNameString("Mode"); }
    struct Switch
    {
        VQ_TYPE_INFO(Switch, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A05}")
        Mode m_mode = Mode::Off;
    };
    struct TaggedA
    {
        VQ_TYPE_INFO(TaggedA, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A06}")
    };
    struct TaggedB
    {
        VQ_TYPE_INFO(TaggedB, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A07}")
    };

    TEST(EditContextEnums, EnumAttributeAddsTheConstantAndItsGenericValue)
    {
        VQ::SerializeContext serialize;
        serialize.Class<Switch>()->Field("mode", &Switch::m_mode);
        VQ::EditContext* edit = serialize.CreateEditContext();
        // One EnumAttribute call must leave two attributes on the element: the constant in its own
        // enum type, and a pair holding its value as the underlying integer.
        edit->Class<Switch>("Switch", "")->DataElement(1, &Switch::m_mode, "Mode", "")->EnumAttribute(Mode::On, "On");
        const VQ::Edit::ElementData& element = serialize.FindClassData(VQ::VqTypeInfo<Switch>::Uuid())->m_editData->m_elements.front();
        ASSERT_EQ(element.m_attributes.size(), 2u);
        EXPECT_EQ(static_cast<VQ::u32>(element.m_attributes[0].first), 0xE4F32EEDu);
        EXPECT_EQ(static_cast<VQ::u32>(element.m_attributes[1].first), 0x7A28C4BCu);
        // The cast succeeds only for the exact stored type, so a non-null result also checks the
        // type of the attribute.
        auto* constant = VQ::RttiCast<VQ::AttributeData<VQ::Edit::EnumConstant<Mode>>>(element.m_attributes[0].second);
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(constant->Get(nullptr).m_value, Mode::On);
        EXPECT_EQ(constant->Get(nullptr).m_description, "On");
        // The pair uses u8, the underlying type of Mode, so code that knows nothing of Mode can
        // still read the value 3.
        auto* generic = VQ::RttiCast<VQ::AttributeData<VQStd::pair<VQ::u8, const char*>>>(element.m_attributes[1].second);
        ASSERT_NE(generic, nullptr);
        EXPECT_EQ(generic->Get(nullptr).first, 3);
    }

    TEST(EditContextEnums, SystemComponentTagsSelectClasses)
    {
        VQ::SerializeContext serialize;
        // Tags may be given as a single value, as here, or as a vector, as on TaggedB. The cases
        // below must find both forms.
        serialize.Class<TaggedA>()->Attribute(VQ::AttributeId(0x2D8BEBC9), VQ::Crc32(11u));
        serialize.Class<TaggedB>()->Attribute(VQ::AttributeId(0x2D8BEBC9), VQStd::vector<VQ::Crc32>{ VQ::Crc32(12u), VQ::Crc32(13u) });
        struct Case
        {
            VQStd::vector<VQ::Crc32> m_tags;
            std::size_t m_count;
            bool m_hasA, m_hasB;
        };
        // One shared tag is enough: 13 is only one of TaggedB's two tags, and 99 belongs to
        // neither class, yet the pair still selects TaggedB. With no tags asked for, nothing is
        // selected.
        const Case cases[] = {
            { {}, 0, false, false },
            { { VQ::Crc32(11u) }, 1, true, false },
            { { VQ::Crc32(13u), VQ::Crc32(99u) }, 1, false, true },
            { { VQ::Crc32(12u), VQ::Crc32(11u) }, 2, true, true },
        };
        for (const Case& c : cases)
        {
            // The set starts with a random id that none of the expected counts include. The call
            // must therefore empty the set first; adding to it would make every size one too
            // large.
            VQStd::unordered_set<VQ::Uuid> found{ VQ::Uuid::CreateRandom() };
            VQ::Edit::GetComponentUuidsWithSystemComponentTag(&serialize, c.m_tags, found);
            EXPECT_EQ(found.size(), c.m_count);
            EXPECT_EQ(found.count(VQ::VqTypeInfo<TaggedA>::Uuid()) == 1, c.m_hasA);
            EXPECT_EQ(found.count(VQ::VqTypeInfo<TaggedB>::Uuid()) == 1, c.m_hasB);
        }
        // A class without tags answers the default.
        const VQ::Serialize::ClassData* untagged = serialize.FindClassData(VQ::VqTypeInfo<int>::Uuid());
        // The last argument is the answer for a class that has no tags, so the same class and tag
        // give true once and false once.
        EXPECT_TRUE(VQ::Edit::SystemComponentTagsMatchesAtLeastOneTag(untagged, { VQ::Crc32(11u) }, true));
        EXPECT_FALSE(VQ::Edit::SystemComponentTagsMatchesAtLeastOneTag(untagged, { VQ::Crc32(11u) }, false));
    }
} // namespace EditContextTests

#include <Tests/Common/SmallStack.h>

namespace EditContextTests
{
    // A reflected pointer to its own class, which lets objects form a ring that a walk could
    // follow without end.
    struct Link
    {
        VQ_TYPE_INFO(Link, "{0E4B7A21-6C3D-4F58-9A1B-2C3D4E5F6A09}")
        int m_value = 0;
        Link* m_next = nullptr;
    };

    // Pointers that close a ring (a -> b -> a, or a -> a) are walked up to the pointer back into an object the
    // walk is inside; that pointer is reported and not followed, with and without an edit record for the class.
    TEST(EditContextWalk, PointersThatLeadBackAreReportedAndNotFollowed)
    {
        for (const bool withEditRecord : { true, false })
        {
            SCOPED_TRACE(withEditRecord);
            VQ::SerializeContext serialize;
            serialize.Class<Link>()->Field("value", &Link::m_value)->Field("next", &Link::m_next);
            VQ::EditContext* edit = serialize.CreateEditContext();
            if (withEditRecord)
            {
                // Lists next before value, so with a record the walk meets the pointer first, and
                // without one it meets it last. The objects visited must be the same in both runs.
                edit->Class<Link>("Link", "")->DataElement(1, &Link::m_next, "Next", "")->DataElement(1, &Link::m_value, "Value", "");
            }
            Link self{ 1 };
            self.m_next = &self;
            Link first{ 2 };
            Link second{ 3 };
            first.m_next = &second;
            second.m_next = &first;

            std::vector<int> visited;
            VQ::Serialize::ErrorHandler errors;
            VQ::EditContext::EnumerateInstanceCallContext callContext(
                [&](void* instance, const VQ::Serialize::ClassData* classData, const VQ::Serialize::ClassElement*) {
                    // The int fields call back as well. Keeping only the Link visits makes the
                    // list name each object entered, by its value.
                    if (classData->m_typeId == VQ::VqTypeInfo<Link>::Uuid())
                    {
                        visited.push_back(static_cast<Link*>(instance)->m_value);
                    }
                    return true;
                },
                {}, edit, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, &errors);
            for (Link* start : { &self, &first })
            {
                // The walk is tried first in a child process on a small stack, so endless
                // recursion ends the child and not the test run. What the child adds to the
                // visited list and the error count doesn't reach this process, so both start empty
                // below.
                ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                                [&] { edit->EnumerateInstance(&callContext, start, VQ::VqTypeInfo<Link>::Uuid(), nullptr, nullptr); }),
                    testing::ExitedWithCode(0), "")
                    << "the walk followed the pointers until the stack ran out";
            }

            VqTest::RecordingTrace trace;
            EXPECT_TRUE(edit->EnumerateInstance(&callContext, &self, VQ::VqTypeInfo<Link>::Uuid(), nullptr, nullptr));
            // The object is entered once, and its pointer to itself doesn't count as another
            // visit.
            EXPECT_EQ(visited, (std::vector<int>{ 1 }));
            visited.clear();
            EXPECT_TRUE(edit->EnumerateInstance(&callContext, &first, VQ::VqTypeInfo<Link>::Uuid(), nullptr, nullptr));
            // The walk enters 2, follows the pointer to 3, and stops at the pointer from 3 back to
            // 2.
            EXPECT_EQ(visited, (std::vector<int>{ 2, 3 }));
            // One error for each ring. The handler and the trace saw both walks, so each of them
            // must hold two.
            EXPECT_EQ(errors.GetErrorCount(), 2u);
            const auto reported = trace.Messages("error");
            ASSERT_EQ(reported.size(), 2u);
            EXPECT_NE(reported[0].find("points back to an object of class 'Link'"), std::string::npos) << reported[0];
        }
    }
} // namespace EditContextTests

namespace EditContextTests
{
    // A class visitor may unreflect a class, the one it is given included (a module going away
    // while a tool lists the classes): the walk goes on with the records that are left, each once.
    TEST_F(EditContextTest, AClassVisitorThatRemovesClassesEndsTheWalkSoundly)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // Gives the edit context a class that stays when Lamp is removed, so the walk has
        // something to go on to.
        m_serialize.Class<Unreflected>()->Field("value", &Unreflected::m_value);
        m_edit->Class<Lamp>("First", "")->DataElement(1, &Lamp::m_hue, "Hue", "");
        m_edit->Class<Lamp>("Second", "")->DataElement(1, &Lamp::m_hue, "Hue", "");
        m_edit->Class<Unreflected>("Other", "")->DataElement(1, &Unreflected::m_value, "Value", "");
        auto* lamp = const_cast<VQ::Serialize::ClassData*>(m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid()));

        std::vector<std::string> seen;
        VQ::Edit::TypeVisitor visitor;
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData& edit)
        {
            // The name is copied before the removal, which may free the record that is being
            // visited.
            seen.push_back(edit.m_name);
            if (seen.size() == 1)
            {
                // Removing Lamp takes both of its records: the one just handed to the visitor and
                // the one the walk would visit next. Second is therefore not seen, and Other
                // follows First directly.
                m_serialize.RemoveClassData(lamp);
            }
            return true;
        };
        m_edit->EnumerateAll(visitor);
        EXPECT_EQ(seen, (std::vector<std::string>{ "First", "Other" }));
        EXPECT_EQ(lamp->m_editData, nullptr);

        seen.clear();
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData& edit)
        {
            seen.push_back(edit.m_name);
            return true;
        };
        m_edit->EnumerateAll(visitor);
        // A fresh walk finds just the one record, so the removed ones are gone from the edit
        // context and were not merely skipped.
        EXPECT_EQ(seen, (std::vector<std::string>{ "Other" }));
    }
} // namespace EditContextTests

namespace EditContextTests
{
    // A tool's visitor may drop the edit context it is walking (an editor closing while it lists classes, or a
    // begin callback tearing down its view). The walk still stands in the edit context's records: the drop is
    // refused with a report until every walk has ended, and an edit context the walk already left goes at once.
    TEST_F(EditContextTest, DroppingTheEditContextInsideItsWalkIsRefusedUntilTheWalkEnds)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        m_edit->Class<Lamp>("First", "");
        m_edit->Class<Lamp>("Second", "")->DataElement(1, &Lamp::m_hue, "Hue", "")->DataElement(1, &Lamp::m_brightness, "Brightness", "");
        const auto drop = [this] { m_serialize.DestroyEditContext(); };

        VqTest::RecordingTrace trace;
        std::vector<std::string> seen;
        VQ::Edit::TypeVisitor visitor;
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData& edit)
        {
            seen.push_back(edit.m_name);
            // Tried on each of the two records. Both are still visited, so the first refusal must
            // not cut the walk short.
            drop();
            return true;
        };
        m_edit->EnumerateAll(visitor);
        EXPECT_EQ(seen, (std::vector<std::string>{ "First", "Second" }));

        Lamp lamp;
        std::vector<std::string> fields;
        VQ::EditContext::EnumerateInstanceCallContext callContext(
            [&](void*, const VQ::Serialize::ClassData*, const VQ::Serialize::ClassElement* element) {
                fields.push_back(element ? element->m_name : "root");
                // Unlike the removal tests, this one also tries on the root visit, so the instance
                // walk makes three attempts.
                drop();
                return true;
            },
            [] { return true; }, m_edit, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr);
        // The walk goes by the newer record's elements, in edit order.
        m_edit->EnumerateInstance(&callContext, &lamp, VQ::VqTypeInfo<Lamp>::Uuid(), nullptr, nullptr);
        EXPECT_EQ(fields, (std::vector<std::string>{ "root", "hue", "brightness" }));
        // Two attempts from the class visitor and three from the instance walk (root, hue,
        // brightness) make five reports.
        EXPECT_EQ(trace.Asserts().size(), seen.size() + fields.size()) << "each refused drop is reported";
        ASSERT_EQ(m_serialize.GetEditContext(), m_edit);

        // Both walks have ended, so the same call now takes effect. The fixture's pointer must not
        // be used from here on.
        drop();
        EXPECT_EQ(m_serialize.GetEditContext(), nullptr) << "outside a walk the edit context goes";
        EXPECT_EQ(m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid())->m_editData, nullptr);
    }
} // namespace EditContextTests

namespace EditContextTests
{
    // A callback of an instance walk may remove the edit record the walk is going through, straight from the edit
    // context: the walk stops taking that record's elements, and the record is erased once the walk has left it.
    TEST_F(EditContextTest, RemovingTheWalkedRecordInsideAnInstanceWalkEndsItSoundly)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        m_edit->Class<Lamp>("Lamp", "")->DataElement(1, &Lamp::m_hue, "Hue", "")->DataElement(1, &Lamp::m_brightness, "Brightness", "");
        // Taken while the class still has its record. The serialized class data outlives the edit
        // record, so the pointer can be used after the walk to see that the edit pointer was
        // cleared.
        auto* lamp = const_cast<VQ::Serialize::ClassData*>(m_serialize.FindClassData(VQ::VqTypeInfo<Lamp>::Uuid()));
        const auto walk = [&](bool remove)
        {
            Lamp instance;
            std::vector<std::string> fields;
            VQ::EditContext::EnumerateInstanceCallContext callContext(
                [&](void*, const VQ::Serialize::ClassData*, const VQ::Serialize::ClassElement* element) {
                    fields.push_back(element ? element->m_name : "root");
                    // The root visit doesn't remove. The removal thus happens at hue, when the
                    // walk is already inside the record and brightness is still to come.
                    if (remove && element)
                    {
                        // Goes to the edit context directly and not through the serialize context,
                        // so the serialized class stays and can be walked again.
                        m_edit->RemoveClassData(lamp);
                    }
                    return true;
                },
                [] { return true; }, m_edit, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr);
            m_edit->EnumerateInstance(&callContext, &instance, VQ::VqTypeInfo<Lamp>::Uuid(), nullptr, nullptr);
            return fields;
        };
        // Brightness is missing because the walk takes no more elements from the removed record
        // after hue.
        EXPECT_EQ(walk(true), (std::vector<std::string>{ "root", "hue" }));
        EXPECT_EQ(lamp->m_editData, nullptr);
        int records = 0;
        VQ::Edit::TypeVisitor visitor;
        // The comma counts the record and then returns true, so the enumeration goes on to the
        // next.
        visitor.m_classVisitor = [&](const VQ::Edit::ClassData&) { return ++records, true; };
        m_edit->EnumerateAll(visitor);
        EXPECT_EQ(records, 0) << "the removed record is gone once the walk ended";
        // With no record the order is that of the serialized fields, brightness and then hue, the
        // reverse of the edit order used above.
        EXPECT_EQ(walk(false), (std::vector<std::string>{ "root", "brightness", "hue" })) << "without a record the fields are walked";
    }
} // namespace EditContextTests
