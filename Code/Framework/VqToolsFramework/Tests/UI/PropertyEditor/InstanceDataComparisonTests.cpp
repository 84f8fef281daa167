/*
 * Checks how an InstanceDataHierarchy compares an edited object with reference objects, finds
 * nodes by address, and copies data from one tree to another. The fixture reflects small sample
 * types into a serialize context, and tests that need further types add them to it. A tree gets
 * its root instance, and its comparison instances if it has any, before Build;
 * RefreshComparisonData then marks nodes as new, removed or different. The copy tests build a
 * source and a target tree and judge CopyInstanceData by its result and by what became of the
 * target. Trees point into the sample objects, so those are declared first and outlive them.
 */
#include <VqToolsFramework/UI/PropertyEditor/ComponentOverrideListener.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Component/Entity.h>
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

    // The tests fill parts with brace lists such as { 2, 2.0f }, so the order of the members
    // matters and a constructor would break them.
    struct Part
    {
        VQ_TYPE_INFO(Part, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D01}")
        int m_size = 0;
        float m_weight = 1.0f;
    };

    // Gives a tree the three shapes the tests need: a plain leaf, a container of leaves and a
    // container of objects with fields of their own. The defaults matter too: an untouched
    // Assembly serves as a reference with count 0 and empty containers.
    struct Assembly
    {
        VQ_TYPE_INFO(Assembly, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D02}")
        int m_count = 0;
        VQStd::vector<int> m_values;
        VQStd::vector<Part> m_parts;
    };

    struct Drawer
    {
        VQ_TYPE_INFO(Drawer, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D11}")
        VQStd::vector<int> m_slots;
    };

    // A container inside a container, so that a node can be missing against one reference while
    // its parent is new against another.
    struct Cabinet
    {
        VQ_TYPE_INFO(Cabinet, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D12}")
        VQStd::vector<Drawer> m_drawers;
    };

    //! Keeps what the instance tree last reported.
    class OverrideRecorder : public VqToolsFramework::ComponentOverrideListener
    {
    public:
        // Only the last report is kept; earlier ones are overwritten.
        void SetComponentOverridden(bool overridden) override { m_overridden = overridden; }
        bool IsComponentOverridden() const { return m_overridden; }

    private:
        // Starts as not overridden, so a listener that was never called looks the same as one told
        // false. A test that must tell the two apart sets it to true first.
        bool m_overridden = false;
    };

    // GoogleTest makes a new fixture object for each test, so types that one test reflects into
    // m_serialize are not there for the next.
    class InstanceDataComparisonTest : public ::testing::Test
    {
    protected:
        InstanceDataComparisonTest()
        {
            // These serialized names, in lower case, are the ones Field() looks up; the display
            // names given to the edit context below play no part in that.
            m_serialize.Class<Part>()->Field("size", &Part::m_size)->Field("weight", &Part::m_weight);
            m_serialize.Class<Assembly>()
                ->Field("count", &Assembly::m_count)
                ->Field("values", &Assembly::m_values)
                ->Field("parts", &Assembly::m_parts);
            m_serialize.Class<Drawer>()->Field("slots", &Drawer::m_slots);
            m_serialize.Class<Cabinet>()->Field("drawers", &Cabinet::m_drawers);
            // Created once here; tests that show further types reach the same context through
            // GetEditContext().
            VQ::EditContext* edit = m_serialize.CreateEditContext();
            edit->Class<Part>("Part", "")->DataElement(0, &Part::m_size, "Size", "")->DataElement(0, &Part::m_weight, "Weight", "");
            edit->Class<Assembly>("Assembly", "")
                ->DataElement(0, &Assembly::m_count, "Count", "")
                ->DataElement(0, &Assembly::m_values, "Values", "")
                ->DataElement(0, &Assembly::m_parts, "Parts", "");
        }

        //! Builds `target` compared against `reference`; the result of the comparison.
        bool Compare(InstanceDataHierarchy& hierarchy, Assembly& target, Assembly& reference, OverrideRecorder* editor = nullptr)
        {
            // Both instances have to be in place before Build, which makes the nodes from them.
            // The hierarchy keeps working on the caller's objects, so these must outlive it.
            hierarchy.AddRootInstance(&target, VQ::VqTypeInfo<Assembly>::Uuid());
            hierarchy.AddComparisonInstance(&reference, VQ::VqTypeInfo<Assembly>::Uuid());
            hierarchy.Build(&m_serialize, 0, {}, editor);
            // True means that no difference was found, an element that is only new included: it
            // counts as a change for the root when descendants are asked for.
            const bool same = hierarchy.RefreshComparisonData(0, {});
            if (editor)
            {
                // Checked in every comparison that has an editor: overridden is the exact opposite
                // of the result, so a count of 7 against 0 gives false here and true in the
                // recorder.
                EXPECT_EQ(same, !editor->IsComponentOverridden()) << "the editor hears what the build found";
            }
            return same;
        }

        // Finds a direct child by its serialized name, without descending further. A hierarchy can
        // be passed as the node, in which case the fields of its root object are searched. Returns
        // null when no child has the name.
        static InstanceDataNode* Field(InstanceDataNode& node, const char* name)
        {
            for (InstanceDataNode& child : node.GetChildren())
            {
                // The metadata is tested first because a node without it has no name to read.
                // Wrapping the name in std::string compares the text instead of the pointers.
                if (child.GetElementMetadata() && std::string(child.GetElementMetadata()->m_name) == name)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        // Collects pointers to the children in order, so that tests can index them. The nodes
        // still belong to the tree, and a refresh replaces removed placeholders, so the list has
        // to be taken again after one.
        static std::vector<InstanceDataNode*> Elements(InstanceDataNode& container)
        {
            std::vector<InstanceDataNode*> elements;
            for (InstanceDataNode& child : container.GetChildren())
            {
                elements.push_back(&child);
            }
            return elements;
        }

        // Declared before the context, so it is constructed first and destroyed last and is there
        // for the context's whole life.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_serialize;
    };

    TEST_F(InstanceDataComparisonTest, AnExtraTargetElementIsNewWithItsWholeSubtreeAndNothingDiffers)
    {
        Assembly target;
        // The first two parts equal those of the reference, so only the third, { 3, 3.0f }, has no
        // counterpart.
        target.m_parts = { { 1, 1.0f }, { 2, 2.0f }, { 3, 3.0f } };
        Assembly reference;
        reference.m_parts = { { 1, 1.0f }, { 2, 2.0f } };
        InstanceDataHierarchy hierarchy;
        Compare(hierarchy, target, reference);

        InstanceDataNode* parts = Field(hierarchy, "parts");
        ASSERT_NE(parts, nullptr);
        std::vector<InstanceDataNode*> elements = Elements(*parts);
        ASSERT_EQ(elements.size(), 3u);
        EXPECT_FALSE(elements[0]->HasChangesVersusComparison(true));
        EXPECT_FALSE(elements[1]->HasChangesVersusComparison(true));
        EXPECT_TRUE(elements[2]->IsNewVersusComparison());
        // The mark has to reach the fields as well: size and weight of the third part have nothing
        // to be compared with either.
        for (InstanceDataNode& field : elements[2]->GetChildren())
        {
            EXPECT_TRUE(field.IsNewVersusComparison());
        }
        // An added element does not make its container, or the root, different. This is not
        // symmetrical: a missing element does, as the next test shows.
        EXPECT_FALSE(parts->IsDifferentVersusComparison());
        EXPECT_FALSE(hierarchy.IsDifferentVersusComparison());
        // The argument decides whether descendants count. The root itself is unchanged, so false
        // finds nothing, while true finds the new part two levels down.
        EXPECT_TRUE(hierarchy.HasChangesVersusComparison(true));
        EXPECT_FALSE(hierarchy.HasChangesVersusComparison(false));
    }

    TEST_F(InstanceDataComparisonTest, AMissingTargetElementLeavesARemovedPlaceholderThatTheNextRefreshReplaces)
    {
        Assembly target;
        target.m_values = { 4, 5 };
        Assembly reference;
        reference.m_values = { 4, 5, 6 };
        InstanceDataHierarchy hierarchy;
        Compare(hierarchy, target, reference);

        InstanceDataNode* values = Field(hierarchy, "values");
        ASSERT_NE(values, nullptr);
        std::vector<InstanceDataNode*> elements = Elements(*values);
        // Two nodes for the edited values 4 and 5, and a third that stands for the reference's 6,
        // although the edited vector still holds two elements.
        ASSERT_EQ(elements.size(), 3u);
        EXPECT_TRUE(values->IsDifferentVersusComparison());
        EXPECT_TRUE(elements[2]->IsRemovedVersusComparison());
        ASSERT_NE(elements[2]->GetComparisonNode(), nullptr);
        // The placeholder has no data in the edited object, so it borrows the instances of its
        // comparison node. Its pointer leads into the reference's vector: writing through it would
        // change the reference, not the target.
        EXPECT_EQ(elements[2]->GetNumInstances(), elements[2]->GetComparisonNode()->GetNumInstances());
        EXPECT_EQ(elements[2]->GetNumInstances() > 0 ? elements[2]->GetInstance(0) : nullptr,
            elements[2]->GetComparisonNode()->GetNumInstances() > 0 ? elements[2]->GetComparisonNode()->GetInstance(0) : nullptr);
        EXPECT_GT(elements[2]->GetNumInstances(), 0u) << "the placeholder shows the missing value";
        EXPECT_TRUE(elements[2]->GetChildren().empty());
        EXPECT_FALSE(elements[0]->HasChangesVersusComparison(true));

        // The tree is refreshed without a new Build, as happens while an editor stays open.
        // Placeholders left over from the first pass would make the count grow from 3 to 4.
        EXPECT_FALSE(hierarchy.RefreshComparisonData(0, {}));
        EXPECT_EQ(Elements(*values).size(), 3u) << "the placeholder of the first refresh must not stay beside a new one";
    }

    TEST_F(InstanceDataComparisonTest, APlaceholderOfOneReferenceIsNeverTakenForAnEditedValueByTheNext)
    {
        // The first reference has a slot the edited drawer lacks; the second has no drawer at all, so the edited drawer
        // is new against it with everything below it, the first reference's placeholder included.
        Cabinet target;
        target.m_drawers = { Drawer{ { 1 } } };
        Cabinet first;
        first.m_drawers = { Drawer{ { 1, 2 } } };
        Cabinet second;
        InstanceDataHierarchy hierarchy;
        hierarchy.AddRootInstance(&target, VQ::VqTypeInfo<Cabinet>::Uuid());
        hierarchy.AddComparisonInstance(&first, VQ::VqTypeInfo<Cabinet>::Uuid());
        hierarchy.AddComparisonInstance(&second, VQ::VqTypeInfo<Cabinet>::Uuid());
        // Built once with both references; the refreshes below work on this one tree.
        hierarchy.Build(&m_serialize, 0, {});

        // The address of the edited slot identifies it beyond doubt, since the first reference
        // also holds a slot with the value 1.
        const int* const edited = target.m_drawers[0].m_slots.data();
        // The second round starts from a tree that already contains a placeholder, which the first
        // round did not.
        for (int refresh = 0; refresh < 2; ++refresh)
        {
            EXPECT_FALSE(hierarchy.RefreshComparisonData(0, {}));
            InstanceDataNode* drawers = Field(hierarchy, "drawers");
            ASSERT_NE(drawers, nullptr);
            ASSERT_EQ(drawers->GetChildren().size(), 1u);
            InstanceDataNode* places = Field(drawers->GetChildren().front(), "slots");
            ASSERT_NE(places, nullptr);
            std::vector<InstanceDataNode*> values;
            std::vector<InstanceDataNode*> placeholders;
            // Sorted by the removed mark alone. If the second reference turned the placeholder's
            // mark into new, it would land among the values and give two of them where one is
            // expected.
            for (InstanceDataNode* place : Elements(*places))
            {
                (place->IsRemovedVersusComparison() ? placeholders : values).push_back(place);
            }
            ASSERT_EQ(values.size(), 1u) << "refresh " << refresh << ": only the edited slot is a value of the edited object";
            ASSERT_GT(values[0]->GetNumInstances(), 0u);
            EXPECT_EQ(values[0]->GetInstance(0), edited) << "refresh " << refresh;
            // Slot 1 equals its counterpart in the first reference, so the new mark can only come
            // from the second, which has no drawer to hold it.
            EXPECT_TRUE(values[0]->IsNewVersusComparison()) << "refresh " << refresh;
            ASSERT_EQ(placeholders.size(), 1u) << "refresh " << refresh << ": the missing slot still shows as missing";
            ASSERT_GT(placeholders[0]->GetNumInstances(), 0u);
            // The placeholder must still point at the 2 in the first reference, the slot it was
            // made for.
            EXPECT_EQ(placeholders[0]->GetInstance(0), &first.m_drawers[0].m_slots[1]) << "refresh " << refresh;
        }
    }

    TEST_F(InstanceDataComparisonTest, ALeafValueThatDiffersIsMarkedWithItsSource)
    {
        Assembly target;
        // The only difference: 7 here against the default 0 in the reference.
        target.m_count = 7;
        Assembly reference;
        InstanceDataHierarchy hierarchy;
        OverrideRecorder editor;
        EXPECT_FALSE(Compare(hierarchy, target, reference, &editor));

        InstanceDataNode* count = Field(hierarchy, "count");
        ASSERT_NE(count, nullptr);
        EXPECT_TRUE(count->IsDifferentVersusComparison());
        ASSERT_NE(count->GetComparisonNode(), nullptr);
        // The comparison node gives access to the reference's value, so the original 0 can be read
        // from the node that now differs.
        EXPECT_EQ(*static_cast<const int*>(count->GetComparisonNode()->GetInstance(0)), 0);
    }

    TEST_F(InstanceDataComparisonTest, EqualObjectsCompareTheSameAndWithoutReferenceTheEditorIsOverridden)
    {
        Assembly target;
        target.m_values = { 1, 2 };
        Assembly reference = target;
        InstanceDataHierarchy compared;
        OverrideRecorder editor;
        // Set to the opposite of the expected report. With the default of false, the check in
        // Compare would pass even if the editor were never told anything.
        editor.SetComponentOverridden(true);
        EXPECT_TRUE(Compare(compared, target, reference, &editor));
        EXPECT_FALSE(compared.HasChangesVersusComparison(true));
        // Refreshing an unchanged tree again must not bring up differences.
        EXPECT_TRUE(compared.RefreshComparisonData(0, {}));

        InstanceDataHierarchy alone;
        alone.AddRootInstance(&target, VQ::VqTypeInfo<Assembly>::Uuid());
        alone.Build(&m_serialize, 0, {}, &editor);
        // Compare left the recorder at false, so the true seen here was reported by this Build,
        // which had no comparison instance.
        EXPECT_TRUE(editor.IsComponentOverridden());
        // With nothing to compare against, the result is false: the object is not reported as
        // equal to a reference that does not exist.
        EXPECT_FALSE(alone.RefreshComparisonData(0, {}));
    }

    struct Catalog
    {
        VQ_TYPE_INFO(Catalog, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D03}")
        VQStd::map<VQStd::string, int> m_table;
    };

    //! A map element's identifier comes from its key's text; keys that differ only in letter case are
    //! different keys, so their elements must not share an identifier and be matched with each other.
    TEST_F(InstanceDataComparisonTest, MapKeysThatDifferOnlyInCaseStayApart)
    {
        m_serialize.Class<Catalog>()->Field("table", &Catalog::m_table);
        m_serialize.GetEditContext()->Class<Catalog>("Catalog", "")->DataElement(0, &Catalog::m_table, "Table", "");
        Catalog target;
        // The values differ as well as the case of the keys. If \"A\" were matched with \"a\", 1
        // would be compared with 2 and the equal maps would seem to differ.
        target.m_table = { { "A", 1 }, { "a", 2 } };
        Catalog reference = target;
        InstanceDataHierarchy hierarchy;
        hierarchy.AddRootInstance(&target, VQ::VqTypeInfo<Catalog>::Uuid());
        hierarchy.AddComparisonInstance(&reference, VQ::VqTypeInfo<Catalog>::Uuid());
        hierarchy.Build(&m_serialize, 0);
        EXPECT_TRUE(hierarchy.RefreshComparisonData(0, {}));
        EXPECT_FALSE(hierarchy.HasChangesVersusComparison(true));

        InstanceDataNode* table = Field(hierarchy, "table");
        ASSERT_NE(table, nullptr);
        const std::vector<InstanceDataNode*> elements = Elements(*table);
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_NE(elements[0]->GetIdentifier(), elements[1]->GetIdentifier());
        // With a shared identifier both elements would have the same address, and the search could
        // stop at the first one.
        EXPECT_EQ(hierarchy.FindNodeByAddress(elements[1]->ComputeAddress()), elements[1]);
    }

    TEST_F(InstanceDataComparisonTest, AddressesFindTheirNodesWholeOrInPart)
    {
        Assembly target;
        target.m_parts = { { 1, 1.0f }, { 2, 2.0f } };
        InstanceDataHierarchy hierarchy;
        hierarchy.AddRootInstance(&target, VQ::VqTypeInfo<Assembly>::Uuid());
        hierarchy.Build(&m_serialize, 0);

        // The second part is chosen on purpose: its weight has the same identifier as the first
        // part's, so only the full path tells them apart.
        InstanceDataNode* second = Elements(*Field(hierarchy, "parts"))[1];
        InstanceDataNode* weight = Field(*second, "weight");
        ASSERT_NE(weight, nullptr);
        const InstanceDataNode::Address address = weight->ComputeAddress();
        EXPECT_EQ(hierarchy.FindNodeByAddress(address), weight);

        InstanceDataNode::Address foreignRoot = address;
        // An address runs from the node up to the root, so the last entry is the root's. Flipping
        // one bit there leaves the rest of the path valid, and the search must still refuse it.
        foreignRoot.back() ^= 1;
        EXPECT_EQ(hierarchy.FindNodeByAddress(foreignRoot), nullptr);
        // An empty address names no node; it does not stand for the root.
        EXPECT_EQ(hierarchy.FindNodeByAddress({}), nullptr);

        // Only the leaf's identifier: the first node with it in breadth-first order, the first part's weight.
        InstanceDataNode* firstWeight = Field(*Elements(*Field(hierarchy, "parts"))[0], "weight");
        EXPECT_EQ(hierarchy.FindNodeByPartialAddress({ weight->GetIdentifier() }), firstWeight);
        // The element's identifier narrows it to the second part.
        EXPECT_EQ(hierarchy.FindNodeByPartialAddress({ weight->GetIdentifier(), second->GetIdentifier() }), weight);
        // An identifier that no node carries gives null instead of a nearest match.
        EXPECT_EQ(hierarchy.FindNodeByPartialAddress({ 12345u }), nullptr);
    }

    TEST_F(InstanceDataComparisonTest, CopyMakesTheTargetEqualToTheSource)
    {
        Assembly source;
        source.m_count = 3;
        source.m_values = { 9, 8 };
        source.m_parts = { { 5, 0.5f } };
        Assembly target;
        // One value more than the source has, and no parts at all, so that one copy has to
        // overwrite, remove and create.
        target.m_values = { 1, 2, 3 };
        InstanceDataHierarchy from;
        from.AddRootInstance(&source, VQ::VqTypeInfo<Assembly>::Uuid());
        from.Build(&m_serialize, 0);
        InstanceDataHierarchy to;
        to.AddRootInstance(&target, VQ::VqTypeInfo<Assembly>::Uuid());
        to.Build(&m_serialize, 0);

        int removed = 0;
        int created = 0;
        // The source comes first and the target second. Both callbacks only count here.
        EXPECT_TRUE(InstanceDataHierarchy::CopyInstanceData(&from, &to, &m_serialize, [&removed](const InstanceDataNode*) { ++removed; },
            [&created](const InstanceDataNode*, InstanceDataNode*) { ++created; }));
        EXPECT_EQ(target.m_count, 3);
        EXPECT_EQ(target.m_values, (VQStd::vector<int>{ 9, 8 }));
        ASSERT_EQ(target.m_parts.size(), 1u);
        EXPECT_EQ(target.m_parts[0].m_size, 5);
        EXPECT_FLOAT_EQ(target.m_parts[0].m_weight, 0.5f);
        // Of the three target values, two are overwritten with 9 and 8 and the third is removed.
        EXPECT_EQ(removed, 1);
        // The new part is announced once, as an element; its size and weight are not counted
        // separately.
        EXPECT_EQ(created, 1);
    }

    TEST_F(InstanceDataComparisonTest, CopyWithAFilterChangesOnlyTheAddressedElement)
    {
        Assembly source;
        source.m_values = { 7 };
        Assembly target;
        target.m_values = { 1, 2, 3 };
        InstanceDataHierarchy from;
        from.AddRootInstance(&source, VQ::VqTypeInfo<Assembly>::Uuid());
        from.Build(&m_serialize, 0);
        InstanceDataHierarchy to;
        to.AddRootInstance(&target, VQ::VqTypeInfo<Assembly>::Uuid());
        to.Build(&m_serialize, 0);

        InstanceDataNode* targetValues = Field(to, "values");
        // The address is taken from the target tree before the copy, while the element it names
        // still has a node.
        const InstanceDataNode::Address third = Elements(*targetValues)[2]->ComputeAddress();
        // Unfiltered, this copy would turn { 1, 2, 3 } into { 7 }. The filter lets through only
        // the third element, which has no counterpart in the source and is therefore removed,
        // while the first stays 1 instead of becoming 7.
        EXPECT_TRUE(InstanceDataHierarchy::CopyInstanceData(Field(from, "values"), targetValues, &m_serialize, {}, {}, third));
        EXPECT_EQ(target.m_values, (VQStd::vector<int>{ 1, 2 })) << "only the addressed element goes; the first keeps its own value";
    }

    class MeterComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(MeterComponent, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D03}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        int m_reading = 0;
    };

    TEST_F(InstanceDataComparisonTest, CopyOntoAnEntityWithAComponentMoreDestroysOnlyThatComponent)
    {
        VQ::Entity::Reflect(&m_serialize);
        m_serialize.Class<MeterComponent, VQ::Component>()->Field("reading", &MeterComponent::m_reading);
        // Each reading is ten times the id, so component 3 must read 30. Data that ends up on the
        // wrong component can then be recognized without keeping a table of expected values.
        auto fill = [](VQ::Entity& entity, std::initializer_list<VQ::u64> ids)
        {
            for (VQ::u64 id : ids)
            {
                auto* gauge = new MeterComponent();
                gauge->SetId(id);
                gauge->m_reading = static_cast<int>(id) * 10;
                entity.AddComponent(gauge);
            }
        };
        // A component was removed since the older copy was made, in the middle and at the end.
        struct Case
        {
            // The arrays behind these lists live as long as the Case objects they initialize
            // directly, here the whole of `cases`. A list assigned later would not keep its array
            // alive.
            std::initializer_list<VQ::u64> m_source;
            std::initializer_list<VQ::u64> m_target;
        };
        // The target always starts with 1, 2 and 3. The source lacks the last one, then the middle
        // one, then both the first and the last.
        const Case cases[] = { { { 1, 2 }, { 1, 2, 3 } }, { { 1, 3 }, { 1, 2, 3 } }, { { 2 }, { 1, 2, 3 } } };
        for (const Case& c : cases)
        {
            VQ::Entity source(VQ::EntityId(1), "current");
            fill(source, c.m_source);
            VQ::Entity target(VQ::EntityId(1), "older");
            fill(target, c.m_target);
            InstanceDataHierarchy from;
            from.AddRootInstance(&source, VQ::VqTypeInfo<VQ::Entity>::Uuid());
            from.Build(&m_serialize, 0);
            InstanceDataHierarchy to;
            to.AddRootInstance(&target, VQ::VqTypeInfo<VQ::Entity>::Uuid());
            to.Build(&m_serialize, 0);

            EXPECT_TRUE(InstanceDataHierarchy::CopyInstanceData(&from, &to, &m_serialize));
            std::vector<VQ::u64> kept;
            for (const VQ::Component* component : target.GetComponents())
            {
                kept.push_back(component->GetId());
                // The cast relies on fill, which adds no other type of component.
                EXPECT_EQ(static_cast<const MeterComponent*>(component)->m_reading, static_cast<int>(component->GetId()) * 10);
                // A survivor must still belong to the target entity and not to the source it was
                // copied from.
                EXPECT_EQ(component->GetEntity(), &target);
            }
            EXPECT_EQ(kept, std::vector<VQ::u64>(c.m_source)) << "the survivors keep their place and their values";
        }
    }

    // The types of the two roots are compared even though both trees are valid by themselves; a
    // Part has no place in an Assembly, so the copy reports failure.
    TEST_F(InstanceDataComparisonTest, CopyBetweenDifferentTypesIsRefused)
    {
        Assembly assembly;
        Part part;
        InstanceDataHierarchy from;
        from.AddRootInstance(&part, VQ::VqTypeInfo<Part>::Uuid());
        from.Build(&m_serialize, 0);
        InstanceDataHierarchy to;
        to.AddRootInstance(&assembly, VQ::VqTypeInfo<Assembly>::Uuid());
        to.Build(&m_serialize, 0);
        EXPECT_FALSE(InstanceDataHierarchy::CopyInstanceData(&from, &to, &m_serialize));
    }

    //! A list of start-up settings by pointer.
    struct SettingsList
    {
        VQ_TYPE_INFO(SettingsList, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D1F}")
        VQStd::vector<VQ::ComponentApplication::Descriptor*> m_settings;
    };

    // The settings' factory hands out the living application's own record: an element copied into a container is
    // the container's to own and free, and the source's data loads into it, so none is made through that factory.
    TEST_F(InstanceDataComparisonTest, NoElementIsCopiedThroughAFactoryThatGivesOutALiveObject)
    {
        using Descriptor = VQ::ComponentApplication::Descriptor;
        auto application = std::make_unique<VQ::ComponentApplication>();
        Descriptor::Reflect(&m_serialize, application.get());
        m_serialize.Class<SettingsList>()->Field("settings", &SettingsList::m_settings);
        m_serialize.GetEditContext()->Class<SettingsList>("Settings", "")->DataElement(0, &SettingsList::m_settings, "Settings", "");
        const Descriptor& live = application->GetDescriptor();
        // Kept by value, because `live` is a reference and would show a changed size on both sides
        // of the later comparison.
        const VQ::u64 blockSize = live.m_blockSize;
        Descriptor hostile;
        hostile.m_blockSize = 4096;
        SettingsList source;
        // The list may hold the address of a local object because SettingsList has no destructor
        // that deletes its pointers.
        source.m_settings.push_back(&hostile);
        SettingsList target;
        InstanceDataHierarchy from;
        from.AddRootInstance(&source, VQ::VqTypeInfo<SettingsList>::Uuid());
        from.Build(&m_serialize, 0);
        InstanceDataHierarchy to;
        to.AddRootInstance(&target, VQ::VqTypeInfo<SettingsList>::Uuid());
        to.Build(&m_serialize, 0);
        VqTest::RecordingTrace trace;

        // Leaving the element out means the target does not match the source, so the call must not
        // report success.
        EXPECT_FALSE(InstanceDataHierarchy::CopyInstanceData(&from, &to, &m_serialize)) << "the copy is not what the source holds";
        EXPECT_EQ(live.m_blockSize, blockSize) << "the application's settings are untouched";
        // If the list is not empty, the message tells whether the element is the application's own
        // record, the case that would let the container free a living object.
        EXPECT_TRUE(target.m_settings.empty()) << (target.m_settings.size() == 1 && target.m_settings[0] == &live ? "the application's record" : "");
        const std::vector<std::string> errors = trace.Errors();
        // Searches for a part of the text and expects it exactly once; other errors do not affect
        // the count and are printed if the check fails.
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                      [](const std::string& error) { return error.find("its factory gives out an object that lives elsewhere") != std::string::npos; }),
            1)
            << ::testing::PrintToString(errors);
    }

    // A second component type, needed so that one id can stand for different types in two
    // entities.
    class DialComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(DialComponent, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D04}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        int m_angle = 0;
    };

    // Two components with the same id but of different types cannot be copied one onto the other: the
    // refusal comes after the siblings before them were matched, and must find them all as they were.
    TEST_F(InstanceDataComparisonTest, ACopyRefusedForAMismatchDeepInsideChangesNothing)
    {
        VQ::Entity::Reflect(&m_serialize);
        m_serialize.Class<MeterComponent, VQ::Component>()->Field("reading", &MeterComponent::m_reading);
        m_serialize.Class<DialComponent, VQ::Component>()->Field("angle", &DialComponent::m_angle);
        auto add = [](VQ::Entity& entity, VQ::Component* component, VQ::u64 id)
        {
            component->SetId(id);
            entity.AddComponent(component);
        };
        VQ::Entity source(VQ::EntityId(1), "current");
        auto* newer = new MeterComponent();
        newer->m_reading = 10;
        add(source, newer, 1);
        add(source, new DialComponent(), 2);
        VQ::Entity target(VQ::EntityId(1), "older");
        // The pointer is kept to read the component after the copy. That works because a refused
        // copy must leave it alive.
        auto* older = new MeterComponent();
        add(target, older, 1);
        add(target, new MeterComponent(), 2);
        // Component 1 can be copied, component 2 is a dial in the source but a meter here, and
        // component 3 is missing from the source. Work done too early would show as a reading of
        // 10 on the first or as the removal of the third.
        add(target, new MeterComponent(), 3);
        InstanceDataHierarchy from;
        from.AddRootInstance(&source, VQ::VqTypeInfo<VQ::Entity>::Uuid());
        from.Build(&m_serialize, 0);
        InstanceDataHierarchy to;
        to.AddRootInstance(&target, VQ::VqTypeInfo<VQ::Entity>::Uuid());
        to.Build(&m_serialize, 0);
        // Counts the root and everything below it with an explicit stack instead of recursion.
        const auto countNodes = [](const InstanceDataNode& root)
        {
            std::size_t count = 0;
            std::vector<const InstanceDataNode*> open{ &root };
            while (!open.empty())
            {
                const InstanceDataNode* node = open.back();
                open.pop_back();
                ++count;
                for (const InstanceDataNode& child : node->GetChildren())
                {
                    open.push_back(&child);
                }
            }
            return count;
        };
        // The tree is counted as well as the data, since nodes could be dropped while the
        // components they describe remain.
        const std::size_t nodesBefore = countNodes(to);

        int removed = 0;
        EXPECT_FALSE(InstanceDataHierarchy::CopyInstanceData(&from, &to, &m_serialize, [&removed](const InstanceDataNode*) { ++removed; }));
        EXPECT_EQ(older->m_reading, 0) << "an earlier sibling was copied before the refusal";
        // The entity's own name differs between the two, so a copied name would also give away a
        // partial copy.
        EXPECT_EQ(target.GetName(), "older");
        EXPECT_EQ(target.GetComponents().size(), 3u);
        EXPECT_EQ(removed, 0) << "a removal was announced for a copy that was refused";
        EXPECT_EQ(countNodes(to), nodesBefore) << "the target tree lost nodes whose data is still there";
    }

    TEST_F(InstanceDataComparisonTest, ACustomValueComparisonDecidesWhatDiffers)
    {
        Assembly target;
        target.m_count = 1;
        Assembly reference;
        InstanceDataHierarchy hierarchy;
        // Returning true means that the two values are equal. With this function even 1 against 0
        // counts as the same.
        hierarchy.SetValueComparisonFunction([](const InstanceDataNode*, const InstanceDataNode*) { return true; });
        EXPECT_TRUE(Compare(hierarchy, target, reference));
        EXPECT_FALSE(hierarchy.HasChangesVersusComparison(true));

        // An empty function brings back the built-in comparison. The next refresh uses it without
        // a new Build and finds the count that was hidden before.
        hierarchy.SetValueComparisonFunction({});
        EXPECT_FALSE(hierarchy.RefreshComparisonData(0, {}));
        EXPECT_TRUE(Field(hierarchy, "count")->IsDifferentVersusComparison());
    }

    struct Knob
    {
        VQ_TYPE_INFO(Knob, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D05}")
        int m_turns = 0;
    };

    //! A factory that cannot make an object, as when memory or a resource runs out.
    class RefusingKnobFactory : public VQ::SerializeContext::IObjectFactory
    {
    public:
        // Fails on every call, so any element that needs an object from this factory cannot be
        // made.
        void* Create(const char*) override { return nullptr; }
        void Destroy(void* instance) override { delete static_cast<Knob*>(instance); }
    };

    struct KnobPanel
    {
        VQ_TYPE_INFO(KnobPanel, "{7A1C0E52-44B9-4E0B-8C1D-2F3A4B5C6D06}")
        ~KnobPanel()
        {
            // The panel owns its knobs, unlike SettingsList, so a knob stored in two panels would
            // be deleted twice.
            for (Knob* knob : m_knobs)
            {
                delete knob;
            }
        }
        VQStd::vector<Knob*> m_knobs;
    };

    // An element the target cannot be given an object for is refused: neither a null element in the
    // container nor a copy reported as done.
    TEST_F(InstanceDataComparisonTest, AnElementWhoseObjectCannotBeMadeIsNotStoredAndTheCopyFails)
    {
        RefusingKnobFactory factory;
        m_serialize.Class<Knob>(&factory)->Field("turns", &Knob::m_turns);
        m_serialize.Class<KnobPanel>()->Field("knobs", &KnobPanel::m_knobs);
        m_serialize.GetEditContext()->Class<KnobPanel>("KnobPanel", "")->DataElement(0, &KnobPanel::m_knobs, "Knobs", "");
        KnobPanel source;
        // Made with new and not through the factory, so the source can hold a knob while the copy
        // into the target has to ask the factory and gets null.
        source.m_knobs.push_back(new Knob{ 4 });
        KnobPanel target;
        InstanceDataHierarchy from;
        from.AddRootInstance(&source, VQ::VqTypeInfo<KnobPanel>::Uuid());
        from.Build(&m_serialize, 0);
        InstanceDataHierarchy to;
        to.AddRootInstance(&target, VQ::VqTypeInfo<KnobPanel>::Uuid());
        to.Build(&m_serialize, 0);

        EXPECT_FALSE(InstanceDataHierarchy::CopyInstanceData(&from, &to, &m_serialize));
        // An empty list shows that the element was not added, or was taken out again, once no
        // object could be had for it.
        EXPECT_TRUE(target.m_knobs.empty()) << "a null element was stored as if copied";
        EXPECT_TRUE(m_trace.HasAssert("Can't cast container element")) << "the refusal is reported";
    }
} // namespace
