/*
 * Builds instance trees over small reflected objects and checks the nodes against the objects' own
 * addresses, names and labels. The fixture registers Panel and Other with a serialize context for
 * their fields and an edit context for groups, dividers and attributes; a test adds root objects,
 * builds, then walks the children by name. Nodes refer to the live objects, so these must stay in
 * place while the tree is read. Cases with several roots check what survives when objects are
 * shown together, and others cover pointer loops, misuse, rebuilding and memory use. Tests that
 * expect a report create a recording trace before the call that causes it.
 */
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <Tests/Support/HeapBytes.h>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::InstanceDataHierarchy;
    using VqToolsFramework::InstanceDataNode;

    // The main subject. Positive depends on m_first, so a test can change an attribute's answer by
    // changing the data, without building again.
    struct Panel
    {
        VQ_TYPE_INFO(Panel, "{0B6D3C1E-6F0A-4B57-9D6A-3E1A5C2B7D01}")
        int m_first = 1;
        VQStd::vector<int> m_values;
        float m_second = 2.0f;
        int m_shared = 3;
        bool Positive() const { return m_first > 0; }
    };

    // An attribute id of these tests' own; the fixture ties it to Panel::Positive.
    constexpr VQ::u32 PositiveId = 0x5E1F0C2A;

    // Has an int field registered as "first", just as Panel has, so a tree that matched fields by
    // name alone would mix the two types. Its containers serve the label tests: a list with a
    // label override, and maps keyed by text and by float.
    struct Other
    {
        VQ_TYPE_INFO(Other, "{0B6D3C1E-6F0A-4B57-9D6A-3E1A5C2B7D02}")
        int m_first = 9;
        VQStd::vector<int> m_list;
        VQStd::map<VQStd::string, int> m_table;
        VQStd::map<float, int> m_scaled;
    };

    // Lists the direct children in tree order, with "?" for a node without element metadata, so a
    // missing name shows up in the comparison instead of crashing the test.
    std::vector<std::string> ChildNames(const InstanceDataNode& node)
    {
        std::vector<std::string> names;
        for (const InstanceDataNode& child : node.GetChildren())
        {
            names.emplace_back(child.GetElementMetadata() ? child.GetElementMetadata()->m_name : "?");
        }
        return names;
    }

    // Looks at direct children only and gives null when none has the name. The pointer leads into
    // the tree and is stale once that tree is built again.
    const InstanceDataNode* Child(const InstanceDataNode& node, const std::string& name)
    {
        for (const InstanceDataNode& child : node.GetChildren())
        {
            if (child.GetElementMetadata() && name == child.GetElementMetadata()->m_name)
            {
                return &child;
            }
        }
        return nullptr;
    }

    class InstanceDataHierarchyTest : public ::testing::Test
    {
    protected:
        InstanceDataHierarchyTest()
        {
            // The order of these fields is the order in which the tests expect the nodes.
            m_serialize.Class<Panel>()
                ->Field("first", &Panel::m_first)
                ->Field("values", &Panel::m_values)
                ->Field("second", &Panel::m_second)
                ->Field("shared", &Panel::m_shared);
            m_serialize.Class<Other>()
                ->Field("first", &Other::m_first)
                ->Field("list", &Other::m_list)
                ->Field("table", &Other::m_table)
                ->Field("scaled", &Other::m_scaled);
            // In the chains below an Attribute belongs to the element named just before it, so
            // moving a line can hand the attribute to another field.
            VQ::EditContext* edit = m_serialize.CreateEditContext();
            edit->Class<Other>("Other", "")
                ->DataElement(0, &Other::m_list, "List", "")
                ->Attribute(VQ::AttributeId(InstanceDataHierarchy::ChildLabelOverrideId), "Entry")
                ->DataElement(0, &Other::m_table, "Table", "")
                ->DataElement(0, &Other::m_scaled, "Scaled", "");
            // The order matters here. The divider stands between first and values, and the group
            // named "Numbers" takes in the fields after it until the marker with an empty name, so
            // shared belongs to no group. The false attribute applies to second alone.
            edit->Class<Panel>("Panel", "")
                ->DataElement(0, &Panel::m_first, "First", "")
                ->Attribute(VQ::AttributeId(PositiveId), &Panel::Positive)
                ->ClassElement(InstanceDataHierarchy::UIElementId, "Divider")
                ->ClassElement(InstanceDataHierarchy::GroupId, "Numbers")
                ->DataElement(0, &Panel::m_values, "Values", "")
                ->DataElement(0, &Panel::m_second, "Second", "")
                ->Attribute(VQ::AttributeId(InstanceDataHierarchy::MultiEditAllowedId), false)
                ->ClassElement(InstanceDataHierarchy::GroupId, "")
                ->DataElement(0, &Panel::m_shared, "Shared", "");
        }

        // Adds the panels to whatever roots the tree already has, so a second call would extend
        // the selection. Tests that only want to rebuild call the hierarchy's own Build. A panel's
        // place in the list becomes its instance index.
        void Build(std::vector<Panel*> panels)
        {
            for (Panel* panel : panels)
            {
                m_hierarchy.AddRootInstance(panel, VQ::VqTypeInfo<Panel>::Uuid());
            }
            m_hierarchy.Build(&m_serialize, 0);
        }

        // Declared before the hierarchy and so destroyed after it; the nodes give out metadata
        // that comes from this context.
        VQ::SerializeContext m_serialize;
        InstanceDataHierarchy m_hierarchy;
    };

    TEST_F(InstanceDataHierarchyTest, OneInstanceGivesEveryFieldWithTheUiElementBetween)
    {
        Panel panel;
        panel.m_values = { 4, 5 };
        Build({ &panel });

        EXPECT_EQ(ChildNames(m_hierarchy), (std::vector<std::string>{ "first", "Divider", "values", "second", "shared" }));
        // The second child. A divider has no data field, so it has no class metadata, yet it still
        // counts one instance, and that instance is the panel it belongs to.
        const InstanceDataNode* divider = &*std::next(m_hierarchy.GetChildren().begin());
        EXPECT_EQ(divider->GetClassMetadata(), nullptr);
        EXPECT_EQ(divider->GetNumInstances(), 1u);
        EXPECT_EQ(divider->GetInstance(0), &panel);

        const InstanceDataNode* values = Child(m_hierarchy, "values");
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->GetChildren().size(), 2u);
        // The address is compared, not the value: the node must lead to the vector's own element,
        // or edits made through it would miss the panel.
        EXPECT_EQ(values->GetChildren().back().GetInstance(0), &panel.m_values[1]);
        EXPECT_EQ(*static_cast<int*>(Child(m_hierarchy, "first")->GetInstance(0)), 1);
        EXPECT_TRUE(m_hierarchy.ContainsRootInstance(&panel));
    }

    TEST_F(InstanceDataHierarchyTest, GroupsFollowTheEditOrderUntilAnEmptyMarker)
    {
        Panel panel;
        Build({ &panel });
        struct Case
        {
            const char* m_field;
            const char* m_group;
        };
        for (const Case& c : { Case{ "first", nullptr }, Case{ "values", "Numbers" }, Case{ "second", "Numbers" },
                 Case{ "shared", nullptr } })
        {
            const InstanceDataNode* node = Child(m_hierarchy, c.m_field);
            ASSERT_NE(node, nullptr) << c.m_field;
            const VQ::Edit::ElementData* group = node->GetGroupElementMetadata();
            // Both a missing group and an expected null turn into the empty string, so one
            // comparison serves grouped and ungrouped fields. The group's name is found in the
            // description, where the marker's text went.
            EXPECT_EQ(group ? std::string(group->m_description) : std::string(), c.m_group ? c.m_group : "") << c.m_field;
        }
    }

    TEST_F(InstanceDataHierarchyTest, SeveralInstancesKeepOnlySharedElementsAndAllowedFields)
    {
        Panel a, b;
        // The lists differ in length and share no value, so elements can be paired by position
        // only: three and two leave two common nodes, and the third element of a has none.
        a.m_values = { 1, 2, 3 };
        b.m_values = { 7, 8 };
        Build({ &a, &b });

        // With two panels the divider is gone, and so is second, whose attribute forbids editing
        // several objects at once.
        EXPECT_EQ(ChildNames(m_hierarchy), (std::vector<std::string>{ "first", "values", "shared" }));
        const InstanceDataNode* values = Child(m_hierarchy, "values");
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->GetNumInstances(), 2u);
        ASSERT_EQ(values->GetChildren().size(), 2u);
        // Instance 1 is b, the panel added second.
        EXPECT_EQ(values->GetChildren().front().GetInstance(1), &b.m_values[0]);
        EXPECT_EQ(Child(m_hierarchy, "shared")->GetInstance(1), &b.m_shared);
    }

    // Its answer differs from object to object, so whether it may be edited with others is known
    // only by asking each selected instance.
    struct Gate
    {
        VQ_TYPE_INFO(Gate, "{0B6D3C1E-6F0A-4B57-9D6A-3E1A5C2B7D03}")
        bool m_open = true;
        bool Open() const { return m_open; }
    };

    struct Gated
    {
        VQ_TYPE_INFO(Gated, "{0B6D3C1E-6F0A-4B57-9D6A-3E1A5C2B7D04}")
        Gate m_gate;
        int m_plain = 0;
    };

    TEST(InstanceDataHierarchyMultiEdit, AnObjectThatForbidsEditingWithOthersLeavesTheTreeWhereverItIsSelected)
    {
        VQ::SerializeContext serialize;
        serialize.Class<Gate>()->Field("open", &Gate::m_open);
        serialize.Class<Gated>()->Field("gate", &Gated::m_gate)->Field("plain", &Gated::m_plain);
        // The attribute sits on the class itself, not on a field, so it governs Gate wherever it
        // is a member, here inside Gated.
        serialize.CreateEditContext()
            ->Class<Gate>("Gate", "")
            ->ClassElement(InstanceDataHierarchy::ClassEditDataId, "")
            ->Attribute(VQ::AttributeId(InstanceDataHierarchy::MultiEditAllowedId), &Gate::Open);
        // The selection order must not matter: the closed gate may be any of the selected objects.
        for (const std::vector<bool>& open : { std::vector<bool>{ false, true, true }, std::vector<bool>{ true, false, true },
                 std::vector<bool>{ true, true, false } })
        {
            // Sized in full before any address is taken; growing the vector later would move the
            // objects and leave the roots pointing at the old places.
            std::vector<Gated> objects(open.size());
            InstanceDataHierarchy hierarchy;
            for (std::size_t i = 0; i < objects.size(); ++i)
            {
                objects[i].m_gate.m_open = open[i];
                hierarchy.AddRootInstance(&objects[i], VQ::VqTypeInfo<Gated>::Uuid());
            }
            hierarchy.Build(&serialize, 0);
            // One closed gate is enough to remove the gate's node for all three objects, while the
            // plain field beside it stays.
            EXPECT_EQ(ChildNames(hierarchy), (std::vector<std::string>{ "plain" })) << open[0] << open[1] << open[2];
        }
    }

    TEST_F(InstanceDataHierarchyTest, AnInstanceOfAnotherTypeIsLeftOut)
    {
        Panel panel;
        Other other;
        // Created before the roots are added, so an assert from adding or from building would be
        // seen. Leaving out the odd object is expected to be silent.
        VqTest::RecordingTrace trace;
        m_hierarchy.AddRootInstance(&panel, VQ::VqTypeInfo<Panel>::Uuid());
        m_hierarchy.AddRootInstance(&other, VQ::VqTypeInfo<Other>::Uuid());
        m_hierarchy.Build(&m_serialize, 0);
        EXPECT_EQ(m_hierarchy.GetNumInstances(), 1u);
        // Both types register an int called "first", so a count of 2 here would mean that the
        // other type's field had been taken in.
        EXPECT_EQ(Child(m_hierarchy, "first")->GetNumInstances(), 1u);
        EXPECT_EQ(Child(m_hierarchy, "shared")->GetInstance(0), &panel.m_shared);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    // Points to its own type, so objects can form a ring that a walk without a stop would follow
    // for ever.
    struct Link
    {
        VQ_TYPE_INFO(Link, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D10}")
        int m_value = 0;
        Link* m_next = nullptr;
    };

    //! Objects that point at each other in a ring give a tree that does not go round: the reflection walk
    //! reports the pointer that leads back and leaves it out.
    TEST(InstanceDataHierarchyLoops, APointerBackIntoTheWalkShowsThePointerWithoutGoingRound)
    {
        VQ::SerializeContext serialize;
        serialize.Class<Link>()->Field("value", &Link::m_value)->Field("next", &Link::m_next);
        Link first;
        Link second;
        first.m_next = &second;
        second.m_next = &first;
        // The loop variable merely picks the case: &first stands for the ring of two objects,
        // &second for an object that points to itself.
        for (Link* ring : { &first, &second })
        {
            Link self;
            self.m_next = &self;
            InstanceDataHierarchy hierarchy;
            hierarchy.AddRootInstance(ring == &second ? &self : ring, VQ::VqTypeInfo<Link>::Uuid());
            // The same object is added twice, so the loop is also met with two instances in each
            // node.
            hierarchy.AddRootInstance(ring == &second ? &self : ring, VQ::VqTypeInfo<Link>::Uuid());
            hierarchy.Build(&serialize, 0);
            std::vector<std::string> names;
            // Goes down through the "next" nodes and ends at a level without one, noting all the
            // names on each level.
            for (const InstanceDataNode* node = &hierarchy; node;)
            {
                const InstanceDataNode* next = nullptr;
                for (const InstanceDataNode& child : node->GetChildren())
                {
                    names.push_back(child.GetElementMetadata()->m_name);
                    if (names.back() == "next")
                    {
                        next = &child;
                    }
                }
                node = next;
            }
            // In the ring, first gives "value" and "next", and second below it gives "value"; its
            // own pointer leads back to first and gets no node. An object that points to itself
            // loses the pointer on the first level.
            const std::vector<std::string> expected = ring == &second
                ? std::vector<std::string>{ "value" } // a pointer to itself
                : std::vector<std::string>{ "value", "next", "value" }; // two objects in a ring
            EXPECT_EQ(names, expected);
        }
    }

    TEST_F(InstanceDataHierarchyTest, ElementAddressesFollowPositionAndFindTheirNode)
    {
        Panel a, b;
        a.m_values = { 1, 2 };
        b.m_values = { 3, 4 };
        Build({ &a });
        // Taken as a value, so it can be compared with an address from another tree.
        const InstanceDataNode::Address first = Child(m_hierarchy, "values")->GetChildren().back().ComputeAddress();

        InstanceDataHierarchy other;
        other.AddRootInstance(&b, VQ::VqTypeInfo<Panel>::Uuid());
        other.Build(&m_serialize, 0);
        const InstanceDataNode::Address second = Child(other, "values")->GetChildren().back().ComputeAddress();

        // The parts run from the node up to the root: the element, then the field "values", then
        // the root.
        ASSERT_EQ(first.size(), 3u);
        // The two panels hold different numbers, so equal addresses show that an element is known
        // by its position and not by its content.
        EXPECT_EQ(first, second);
        EXPECT_EQ(first[1], VQ::u64(VQ::Serialize::NameCrc("values")));
        // Within one list the element part must differ, or two elements would share an address.
        EXPECT_NE(first[0], Child(m_hierarchy, "values")->GetChildren().front().ComputeAddress()[0]);
        EXPECT_TRUE(m_hierarchy.ChildMatchesAddress(first));
        EXPECT_FALSE(m_hierarchy.ChildMatchesAddress({}));
        // Has the right length but matches no node, so length alone does not count as a match.
        EXPECT_FALSE(m_hierarchy.ChildMatchesAddress({ 1, 2, 3 }));
    }

    TEST_F(InstanceDataHierarchyTest, ReadAttributeNeedsAgreementAndMisuseAsserts)
    {
        Panel a, b;
        Build({ &a, &b });
        const InstanceDataNode* first = Child(m_hierarchy, "first");
        bool value = false;
        // Both panels start with m_first = 1, so the attribute gives true for each and the read
        // succeeds.
        EXPECT_TRUE(first->ReadAttribute(VQ::AttributeId(PositiveId), value));
        EXPECT_TRUE(value);
        b.m_first = -1;
        // With b at -1 the answers are true and false, so the read fails. The variable is set
        // beforehand to show that b's false is not written into it.
        value = true;
        EXPECT_FALSE(first->ReadAttribute(VQ::AttributeId(PositiveId), value));
        EXPECT_TRUE(value);
        a.m_first = -1;
        // Both panels now answer false. The read itself succeeds again, because agreement counts
        // and not the answer, and no new build was needed to see the change.
        EXPECT_TRUE(first->ReadAttribute(VQ::AttributeId(PositiveId), value));
        EXPECT_FALSE(value);
        EXPECT_FALSE(first->ReadAttribute(VQ::AttributeId(PositiveId), value, true));

        // The three misuses are asking an int node for a pointer's address, building without
        // roots, and ending a node that was never begun. The messages are repeated here word for
        // word, so rewording one means changing both places.
        VqTest::RecordingTrace trace;
        Child(m_hierarchy, "first")->GetInstanceAddress(0);
        EXPECT_TRUE(trace.Saw("You can not call GetInstanceAddress() on a node that is not of a pointer type!"));
        InstanceDataHierarchy empty;
        empty.Build(&m_serialize, 0);
        EXPECT_TRUE(trace.Saw("No root instances have been added to this hierarchy!"));
        empty.EndNode();
        EXPECT_TRUE(trace.Saw("EndEnum called without a matching BeginNode call!"));
    }

    // Reads the label a row would show, from the edit metadata, which is separate from the
    // element's serialized name. Gives "?" where there is no label.
    std::vector<std::string> ElementLabels(const InstanceDataNode* container)
    {
        std::vector<std::string> labels;
        for (const InstanceDataNode& element : container->GetChildren())
        {
            const VQ::Edit::ElementData* edit = element.GetElementEditMetadata();
            labels.emplace_back(edit && edit->m_name ? edit->m_name : "?");
        }
        return labels;
    }

    TEST_F(InstanceDataHierarchyTest, ContainerElementsGetIndexLabelsUnlessTheirContainerNamesThem)
    {
        Panel panel;
        panel.m_values = { 4, 5 };
        Build({ &panel });
        EXPECT_EQ(ElementLabels(Child(m_hierarchy, "values")), (std::vector<std::string>{ "[0]", "[1]" }));

        Other other;
        other.m_list = { 1, 2 };
        InstanceDataHierarchy named;
        named.AddRootInstance(&other, VQ::VqTypeInfo<Other>::Uuid());
        named.Build(&m_serialize, 0);
        // The override set on the list gives every element the same label, without an index to
        // tell them apart.
        EXPECT_EQ(ElementLabels(Child(named, "list")), (std::vector<std::string>{ "Entry", "Entry" }));
    }

    TEST_F(InstanceDataHierarchyTest, MapElementsAreLabelledByTheirKeysAndCarryEveryInstance)
    {
        Other a, b;
        // The key is the same in both objects, so they share one pair node although its values, 1
        // and 2, differ.
        a.m_table = { { "alpha", 1 } };
        b.m_table = { { "alpha", 2 } };
        a.m_scaled = { { 1.5f, 1 } };
        b.m_scaled = { { 1.5f, 1 } };
        struct Case
        {
            VQ::u8 m_flags;
            std::vector<std::string> m_table;
        };
        // With no flags the pair is labelled by its key. With NoKeyValueLabels it falls back to
        // its index, and the pair's address attribute is absent too.
        for (const Case& c : { Case{ 0, { "alpha" } }, Case{ InstanceDataHierarchy::NoKeyValueLabels, { "[0]" } } })
        {
            InstanceDataHierarchy hierarchy;
            hierarchy.AddRootInstance(&a, VQ::VqTypeInfo<Other>::Uuid());
            hierarchy.AddRootInstance(&b, VQ::VqTypeInfo<Other>::Uuid());
            // Set before Build, as the labels are made while the tree is built.
            hierarchy.SetBuildFlags(c.m_flags);
            hierarchy.Build(&m_serialize, 0);
            const InstanceDataNode* table = Child(hierarchy, "table");
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(ElementLabels(table), c.m_table) << int(c.m_flags);
            const InstanceDataNode& pair = table->GetChildren().front();
            VQStd::vector<void*> addresses;
            const bool paired = pair.ReadAttribute(VQ::AttributeId(InstanceDataHierarchy::PairInstanceAddressesId), addresses);
            EXPECT_EQ(paired, c.m_flags == 0);
            if (paired)
            {
                // One address for each object, in the order in which the roots were added.
                EXPECT_EQ(addresses, (VQStd::vector<void*>{ pair.GetInstance(0), pair.GetInstance(1) }));
                // The identifier comes from the key's text, whose five characters are the length
                // passed here, and not from the pair's position.
                EXPECT_EQ(pair.GetIdentifier(), VQ::u64(VQ::Crc32("alpha", 5, true)));
                // A search from position 0 backwards can match at the start only, so this asks
                // whether the label begins with "1.5" and leaves open how many digits follow.
                EXPECT_EQ(ElementLabels(Child(hierarchy, "scaled")).front().rfind("1.5", 0), 0u);
            }
        }
    }

    //! The tree as text: each node's name, instance count and children.
    std::string TreeText(const InstanceDataNode& node)
    {
        std::string text = std::string(node.GetElementMetadata() ? node.GetElementMetadata()->m_name : "root") + "*" +
            std::to_string(node.GetNumInstances()) + "(";
        for (const InstanceDataNode& child : node.GetChildren())
        {
            text += TreeText(child) + " ";
        }
        return text + ")";
    }

    TEST_F(InstanceDataHierarchyTest, BuildingAgainAfterAFailureOrFromInsideItsOwnWalkGivesTheTreeOfOneBuild)
    {
        Panel first;
        Panel second;
        first.m_values = { 4, 5 };
        second.m_values = { 6, 7 };
        m_hierarchy.AddRootInstance(&first, VQ::VqTypeInfo<Panel>::Uuid());
        m_hierarchy.AddRootInstance(&second, VQ::VqTypeInfo<Panel>::Uuid());
        m_hierarchy.Build(&m_serialize, 0);
        const std::string once = TreeText(m_hierarchy);
        // Makes sure the reference holds real content; otherwise two empty trees would compare as
        // equal below.
        ASSERT_NE(once.find("values*2("), std::string::npos) << once;

        struct Row
        {
            const char* m_what;
            std::function<void(InstanceDataHierarchy&)> m_build;
            // An exact count, so a report that goes missing fails the row just as an extra one
            // does.
            size_t m_asserts;
        };
        VQ::SerializeContext* const serialize = &m_serialize;
        const Row rows[] = {
            { "built twice", [serialize](InstanceDataHierarchy& h) { h.Build(serialize, 0); h.Build(serialize, 0); }, 0 },
            { "a failed build, then a build",
                [serialize](InstanceDataHierarchy& h)
                {
                    // Building without a context must fail with one assert, and must leave the
                    // hierarchy fit for the build that follows.
                    h.Build(nullptr, 0);
                    h.Build(serialize, 0);
                },
                1 },
            { "built again from inside its own walk",
                [serialize](InstanceDataHierarchy& h)
                {
                    int calls = 0;
                    h.Build(serialize, 0,
                        [&h, &calls, serialize](const void*, const VQ::Serialize::ClassData*) -> const VQ::Edit::ElementData*
                        {
                            // The third call comes while the walk is under way. The inner build
                            // has to be refused with one assert, and the outer one must still
                            // finish. Should the walk make fewer than three calls, the expected
                            // assert would be missing and the row would fail.
                            if (++calls == 3)
                            {
                                h.Build(serialize, 0); // the walk's parent nodes are the tree it would clear
                            }
                            // Supplies no edit data of its own, so the tree should equal one built
                            // without a callback.
                            return nullptr;
                        });
                },
                1 },
        };
        // The rows share the fixture's hierarchy, so each one also starts from the tree the row
        // before it left. The trace is new for each row, which keeps the counts apart.
        for (const Row& row : rows)
        {
            VqTest::RecordingTrace trace;
            row.m_build(m_hierarchy);
            EXPECT_EQ(TreeText(m_hierarchy), once) << row.m_what;
            EXPECT_EQ(trace.Asserts().size(), row.m_asserts) << row.m_what << ": " << ::testing::PrintToString(trace.Asserts());
        }
    }

    TEST_F(InstanceDataHierarchyTest, RebuildingAgainAndAgainHoldsNoMoreMemoryThanOneBuild)
    {
        // Where the heap is replaced, the test is skipped with the stated reason instead of
        // measuring.
        if (VqTest::HeapIsReplaced)
        {
            GTEST_SKIP() << VqTest::HeapIsReplacedReason;
        }
        // Signed, so that a heap that has shrunk gives a negative difference and not a huge
        // positive one.
        const auto bytesInUse = [] { return static_cast<long long>(VqTest::HeapBytesInUse()); };
        Panel panel; // its Divider is a row without a data field, which the hierarchy describes with edit data of its own
        Build({ &panel });
        // Lets allocations that happen once or settle early take place before the starting point
        // is measured.
        for (int i = 0; i < 200; ++i)
        {
            m_hierarchy.Build(&m_serialize, 0);
        }
        const long long before = bytesInUse();
        for (int i = 0; i < 5000; ++i)
        {
            m_hierarchy.Build(&m_serialize, 0); // a property editor rebuilds on every refresh
        }
        // The limit is 65536 bytes over 5000 builds, about 13 bytes each. Keeping even 14 bytes
        // per build would add up to 70000 and fail, while a little noise in the heap passes.
        EXPECT_LT(bytesInUse() - before, 64 * 1024) << "each build kept what it made for the rows of the one before";
        // Shows that the low memory use does not come from rows being dropped, the divider above
        // all.
        EXPECT_EQ(ChildNames(m_hierarchy), (std::vector<std::string>{ "first", "Divider", "values", "second", "shared" }));
    }


    //! A key without a text form, of a type whose name is longer than most.
    struct GridCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinate
    {
        VQ_TYPE_INFO(GridCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinate, "{0B6D3C1E-6F0A-4B57-9D6A-3E1A5C2B7D0A}")
        int m_row = 0;
        // The map needs an order for its keys; the row alone decides it, so two keys with the same
        // row are the same key.
        bool operator<(const GridCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinate& other) const { return m_row < other.m_row; }
    };

    struct Atlas
    {
        VQ_TYPE_INFO(Atlas, "{0B6D3C1E-6F0A-4B57-9D6A-3E1A5C2B7D0B}")
        VQStd::map<GridCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinate, int> m_cells;
    };

    TEST_F(InstanceDataHierarchyTest, APairWhoseKeyHasNoTextNamesBothHalvesByTheirWholeClassNames)
    {
        using Key = GridCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinateCoordinate;
        // These classes are used by this test alone, so they are registered here, before the
        // build. The fixture has already created the edit context, so it is fetched and extended.
        m_serialize.Class<Key>()->Field("row", &Key::m_row);
        m_serialize.Class<Atlas>()->Field("cells", &Atlas::m_cells);
        m_serialize.GetEditContext()->Class<Atlas>("Atlas", "")->DataElement(0, &Atlas::m_cells, "Cells", "");
        m_serialize.GetEditContext()->Class<Key>("Key", "")->DataElement(0, &Key::m_row, "Row", "");
        Atlas atlas;
        atlas.m_cells[Key{}] = 4;
        InstanceDataHierarchy hierarchy;
        hierarchy.AddRootInstance(&atlas, VQ::VqTypeInfo<Atlas>::Uuid());
        hierarchy.Build(&m_serialize, 0);
        const InstanceDataNode* cells = Child(hierarchy, "cells");
        ASSERT_NE(cells, nullptr);
        ASSERT_FALSE(cells->GetChildren().empty());
        // The labels checked are those of the pair's two children, the key and the value. The
        // expected text is made from the type's full registered name, so a label that was cut off
        // at some length would not match.
        EXPECT_EQ(ElementLabels(&cells->GetChildren().front()),
            (std::vector<std::string>{ std::string("Key<") + VQ::VqTypeInfo<Key>::Name() + ">", "Value<int>" }));
    }
} // namespace
