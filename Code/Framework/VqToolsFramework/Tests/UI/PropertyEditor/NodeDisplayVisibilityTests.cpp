/*
 * Checks how the property editor decides whether a node of a reflected object is shown, what label
 * it gets and which filter text it matches. The fixture reflects small sample types for
 * serialization and editing, builds an instance hierarchy over a test's object and finds rows in
 * it by name; the tests then put those nodes to free functions, with no widget involved.
 * Reflection has to be finished before a tree is built, and the objects must outlive the nodes,
 * since the tree is given their addresses. The last test stands apart and checks that change
 * notices reach the listeners of one entity.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace NodeDisplayVisibilityTests
{
    using namespace VqToolsFramework;
    constexpr VQ::u32 EditorData = InstanceDataHierarchy::ClassEditDataId;
    constexpr VQ::AttributeId VisibilityId{ Visibility::AttributeId };

    struct Leaf
    {
        VQ_TYPE_INFO(Leaf, "{0E5A3C21-7B4D-4F68-9A12-3C4D5E6F7A01}")
        int m_value = 0;
    };

    // Each field carries a different visibility case: the numbers 0, 1 and 7, a member function, a
    // hide Crc and no attribute. m_plain is reflected for serialization but gets no DataElement,
    // so it is the one field without edit data.
    struct Panel
    {
        VQ_TYPE_INFO(Panel, "{0E5A3C21-7B4D-4F68-9A12-3C4D5E6F7A02}")
        int m_zero = 0;
        int m_one = 0;
        int m_seven = 0;
        int m_flag = 0;
        int m_plain = 0;
        Leaf m_hidden;
        // Starts with one element so that the list node has a child whose label can be checked.
        VQStd::vector<int> m_list{ 4 };
        bool IsShown() const { return false; }
    };

    // Its hide attribute sits on the class and not on the field, which lets a test tell the two
    // levels apart.
    class Lamp : public VQ::Component
    {
    public:
        VQ_COMPONENT(Lamp, "{0E5A3C21-7B4D-4F68-9A12-3C4D5E6F7A03}", VQ::Component)
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        int m_brightness = 0;
    };

    class NodeDisplayVisibilityTest : public ::testing::Test
    {
    protected:
        // An Attribute call applies to the DataElement or ClassElement just before it, so the
        // order within each chain decides which field gets which value. Moving one line moves the
        // attribute to another field.
        NodeDisplayVisibilityTest()
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<Leaf>()->Field("value", &Leaf::m_value);
            serialize.Class<Panel>()
                ->Field("zero", &Panel::m_zero)
                ->Field("one", &Panel::m_one)
                ->Field("seven", &Panel::m_seven)
                ->Field("flag", &Panel::m_flag)
                ->Field("plain", &Panel::m_plain)
                ->Field("hidden", &Panel::m_hidden)
                ->Field("list", &Panel::m_list);
            serialize.Class<Lamp>()->Field("brightness", &Lamp::m_brightness);
            serialize.Class<Components::GenericComponentWrapper>();
            VQ::EditContext* edit = serialize.CreateEditContext();
            edit->Class<Leaf>("Leaf", "")->DataElement(0, &Leaf::m_value, "Value", "");
            // The field reflected as "hidden" is labelled "Position", so label and filter tests
            // can tell the edit name from the serialized one.
            edit->Class<Panel>("Panel", "")
                ->DataElement(0, &Panel::m_zero, "Zero", "")
                ->Attribute(VisibilityId, 0)
                ->DataElement(0, &Panel::m_one, "One", "")
                ->Attribute(VisibilityId, 1)
                ->DataElement(0, &Panel::m_seven, "Seven", "")
                ->Attribute(VisibilityId, 7)
                ->DataElement(0, &Panel::m_flag, "Flag", "")
                ->Attribute(VisibilityId, &Panel::IsShown)
                ->DataElement(0, &Panel::m_hidden, "Position", "")
                ->Attribute(VisibilityId, VQ::Crc32(Visibility::Hide))
                ->DataElement(0, &Panel::m_list, "List", "");
            edit->Class<Lamp>("Lamp", "")
                ->ClassElement(VQ::Crc32(EditorData), "")
                ->Attribute(VisibilityId, Visibility::Hide)
                ->DataElement(0, &Lamp::m_brightness, "Brightness", "");
        }

        // Call it once per test: the root is added to m_tree without clearing what is already
        // there.
        template<class T>
        InstanceDataHierarchy& Tree(T* object)
        {
            m_tree.AddRootInstance(object, VQ::VqTypeInfo<T>::Uuid());
            m_tree.Build(&m_app.Serialize(), 0);
            return m_tree;
        }

        // Looks at direct children only and returns null when none matches. The display name or
        // the serialized name will do, so "Position" and "hidden" find the same node.
        InstanceDataNode* Child(InstanceDataNode& parent, const char* name)
        {
            for (InstanceDataNode& child : parent.GetChildren())
            {
                if (GetNodeDisplayName(child) == name || (child.GetElementMetadata() && std::string(child.GetElementMetadata()->m_name) == name))
                {
                    return &child;
                }
            }
            return nullptr;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        // Declared after the application so that it is destroyed first, as it was built from that
        // application's serialize context.
        InstanceDataHierarchy m_tree;
    };

    // Visibility comes from instance state, so two objects of this class can disagree about the
    // same field.
    struct Toggle
    {
        VQ_TYPE_INFO(Toggle, "{0E5A3C21-7B4D-4F68-9A12-3C4D5E6F7A04}")
        bool Shown() const { return m_shown; }
        int m_value = 0;
        bool m_shown = false;
    };

    // Swapping the answers between the two objects shows that the first one decides. Either case
    // alone would also fit another rule: hidden then shown fits "all must show", shown then hidden
    // fits "one is enough".
    TEST_F(NodeDisplayVisibilityTest, WithSeveralObjectsTheFirstDecides)
    {
        m_app.Serialize().Class<Toggle>()->Field("value", &Toggle::m_value);
        m_app.Serialize().GetEditContext()->Class<Toggle>("Toggle", "")->DataElement(0, &Toggle::m_value, "Value", "")->Attribute(
            VisibilityId, &Toggle::Shown);
        struct Case
        {
            bool m_firstShown;
            bool m_secondShown;
            NodeDisplayVisibility m_expected;
        };
        const Case cases[] = {
            { false, true, NodeDisplayVisibility::NotVisible },
            { true, false, NodeDisplayVisibility::Visible },
        };
        for (const Case& c : cases)
        {
            Toggle first;
            Toggle second;
            first.m_shown = c.m_firstShown;
            second.m_shown = c.m_secondShown;
            // A local tree for each case, since roots added to the shared m_tree would pile up
            // from one case to the next.
            InstanceDataHierarchy tree;
            tree.AddRootInstance(&first, VQ::VqTypeInfo<Toggle>::Uuid());
            tree.AddRootInstance(&second, VQ::VqTypeInfo<Toggle>::Uuid());
            tree.Build(&m_app.Serialize(), 0);
            InstanceDataNode* value = Child(tree, "Value");
            ASSERT_NE(value, nullptr);
            // Confirms that both objects share this node; with one instance the check below would
            // not tell whose answer counts.
            ASSERT_EQ(value->GetNumInstances(), 2u);
            EXPECT_EQ(CalculateNodeDisplayVisibility(*value, false), c.m_expected) << c.m_firstShown;
        }
    }

    TEST_F(NodeDisplayVisibilityTest, AttributeValuesMapToVisibilities)
    {
        Panel panel;
        InstanceDataHierarchy& root = Tree(&panel);
        struct Case
        {
            const char* m_field;
            NodeDisplayVisibility m_expected;
        };
        const Case cases[] = {
            { "Zero", NodeDisplayVisibility::NotVisible }, // the number 0 hides
            { "One", NodeDisplayVisibility::Visible },
            { "Seven", NodeDisplayVisibility::Visible }, // not one of the four values
            { "Flag", NodeDisplayVisibility::NotVisible }, // a function answering false, called on the panel
            { "Position", NodeDisplayVisibility::NotVisible },
            { "plain", NodeDisplayVisibility::NotVisible }, // no edit data below a plain object
            { "List", NodeDisplayVisibility::Visible },
        };
        for (const Case& c : cases)
        {
            InstanceDataNode* node = Child(root, c.m_field);
            ASSERT_NE(node, nullptr) << c.m_field;
            EXPECT_EQ(CalculateNodeDisplayVisibility(*node, false), c.m_expected) << c.m_field;
        }
        EXPECT_EQ(CalculateNodeDisplayVisibility(root, false), NodeDisplayVisibility::Visible) << "a root with class edit data shows";
        // Position is hidden by its own attribute, but the Value row of its Leaf has none and
        // stays visible. One is an int without children, so the next check gives false.
        EXPECT_TRUE(HasAnyVisibleChildren(*Child(root, "Position"), false)) << "a hidden row's visible children still count";
        EXPECT_FALSE(HasAnyVisibleChildren(*Child(root, "One"), false));
    }

    // The root takes Hide from its class element. Passing true makes the root visible while
    // ResolveVisibilityAttribute still returns Hide, so the flag overrides the outcome and not the
    // attribute.
    TEST_F(NodeDisplayVisibilityTest, ClassAttributesDecideForRootsAndTheSlicePushViewShowsEveryComponent)
    {
        Lamp lamp;
        InstanceDataHierarchy& root = Tree(&lamp);
        EXPECT_EQ(CalculateNodeDisplayVisibility(root, false), NodeDisplayVisibility::NotVisible);
        EXPECT_EQ(CalculateNodeDisplayVisibility(root, true), NodeDisplayVisibility::Visible);
        EXPECT_EQ(VQ::u32(ResolveVisibilityAttribute(root)), Visibility::Hide);
        // The class attribute of Lamp is not read as the visibility of its first field.
        EXPECT_EQ(CalculateNodeDisplayVisibility(*Child(root, "Brightness"), false), NodeDisplayVisibility::Visible);
    }

    // An int has no class edit data, unlike Panel, whose root is shown under the same call.
    TEST_F(NodeDisplayVisibilityTest, ARootWithoutEditDataIsNotShown)
    {
        int plain = 3;
        InstanceDataHierarchy& root = Tree(&plain);
        EXPECT_EQ(CalculateNodeDisplayVisibility(root, false), NodeDisplayVisibility::NotVisible);
        EXPECT_EQ(GetNodeDisplayName(root), "int") << "a node without edit names is labelled by its class";
    }

    TEST_F(NodeDisplayVisibilityTest, LabelsFallBackFromEditNamesToClassNamesButNeverToElement)
    {
        Panel panel;
        InstanceDataHierarchy& root = Tree(&panel);
        EXPECT_EQ(GetNodeDisplayName(root), "Panel");
        InstanceDataNode* list = Child(root, "List");
        // Guards the front() call below, which is undefined on an empty list.
        ASSERT_FALSE(list->GetChildren().empty());
        // The text is copied within this statement, so it stays valid even if the returned name is
        // a temporary. The checks leave the wording open and rule out just "element" and an empty
        // label.
        const std::string element = GetNodeDisplayName(list->GetChildren().front()).c_str();
        EXPECT_NE(element, "element");
        EXPECT_FALSE(element.empty());
        EXPECT_EQ(GetNodeDisplayName(*Child(root, "plain")), "plain");
    }

    // The wrapper is given no component, so its label is a fixed placeholder and not a class name.
    TEST_F(NodeDisplayVisibilityTest, AnEmptyComponentWrapperSaysSo)
    {
        Components::GenericComponentWrapper wrapper;
        EXPECT_EQ(GetNodeDisplayName(Tree(&wrapper)), "<empty component>");
    }

    // "POS" and "tion" both match Position, so neither case nor place in the text matters. An
    // empty filter matches even plain, yet the text "plain" does not match that node, although
    // Child found it by that very name.
    TEST_F(NodeDisplayVisibilityTest, FiltersMatchAnywhereIgnoringCase)
    {
        Panel panel;
        InstanceDataHierarchy& root = Tree(&panel);
        InstanceDataNode* position = Child(root, "Position");
        InstanceDataNode* plain = Child(root, "plain");
        struct Case
        {
            InstanceDataNode* m_node;
            const char* m_filter;
            bool m_matches;
        };
        const Case cases[] = {
            { position, "POS", true },
            { position, "tion", true },
            { position, "x", false },
            { position, nullptr, true },
            { plain, "", true },
            { plain, "plain", false }, // without edit data there is no display name to match
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(NodeMatchesFilter(*c.m_node, c.m_filter), c.m_matches) << (c.m_filter ? c.m_filter : "null");
        }
        // A null group filter passes, while "Pos" fails here even though it would match the row's
        // own name.
        EXPECT_TRUE(NodeGroupMatchesFilter(*position, nullptr));
        EXPECT_FALSE(NodeGroupMatchesFilter(*position, "Pos")) << "an element outside a group matches no group filter";
    }

    // Connected at one entity's address for its whole life; it keeps the component ids in order of
    // arrival.
    class ChangeListener : public PropertyEditorEntityChangeNotificationBus::Handler
    {
    public:
        explicit ChangeListener(VQ::EntityId id) { BusConnect(id); }
        ~ChangeListener() override { BusDisconnect(); }
        void OnEntityComponentPropertyChanged(VQ::ComponentId id) override { m_changed.push_back(id); }
        std::vector<VQ::ComponentId> m_changed;
    };

    // Both overloads are used, one with separate ids and one with a pair, and must arrive as 3 and
    // then 4. The listener on entity 8 would catch a notice sent to every address.
    TEST(EntityComponentPropertyChange, ReachesTheListenersOfThatEntityOnly)
    {
        ChangeListener mine(VQ::EntityId(7));
        ChangeListener other(VQ::EntityId(8));
        OnEntityComponentPropertyChanged(VQ::EntityId(7), VQ::ComponentId(3));
        OnEntityComponentPropertyChanged(VQ::EntityComponentIdPair(VQ::EntityId(7), VQ::ComponentId(4)));
        EXPECT_EQ(mine.m_changed, (std::vector<VQ::ComponentId>{ 3, 4 }));
        EXPECT_TRUE(other.m_changed.empty());
    }
} // namespace NodeDisplayVisibilityTests
