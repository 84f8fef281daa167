/*
 * Checks the registry that maps node and attribute names of the property editor document to their
 * definitions, and the schema's placement rules. A test builds its own PropertyEditorSystem, whose
 * constructor already registers the built-in nodes, so lookups work without any setup. Nodes hang
 * in a parent chain, and attribute lookup and the property editor test both follow it. The system
 * is handed raw pointers to attribute definitions, so tests that add some own them in a vector.
 * Misuse is reported through the trace rather than by a return value, so RecordingTrace stands in
 * for the log where errors and warnings matter.
 */
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Interface/Interface.h>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"
#include "Console/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PropertyEditorSystemTests
{
    using namespace VQ::DocumentPropertyEditor;

    // Node type names are interned into statics once, so the dictionary lives as long as the program.
    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    // The last argument asks for case folding, the form in which the system keys its CRC table.
    // The callers below pass text that is lower case already and get "Row" back for "row".
    VQ::Crc32 LowerCaseCrc(std::string_view text)
    {
        return VQ::Crc32(text.data(), text.size(), true);
    }

    // The built-in names fall into two groups: those that derive from PropertyEditor, which
    // FindPropertyEditor answers for, and plain nodes, which FindNode alone answers for.
    TEST(PropertyEditorSystem, KnowsWhichBuiltInNodesArePropertyEditors)
    {
        // No registration call follows: what the lookups find was put there by the constructor.
        PropertyEditorSystem system;
        // The numeric editors are registered once per value type under a composed name, so the
        // type in angle brackets is part of the key and has to match exactly.
        for (const char* name : { "PropertyEditor", "UIElement", "NumericEditor<double>", "NumericEditor<long>",
                 "NumericEditor<unsigned long>", "NumericEditor<Value>", "Slider", "SpinBox", "Button", "GenericButton",
                 "ContainerActionButton", "CheckBox", "Color", "ComboBox", "RadioButton", "EntityId", "LayoutPadding", "LineEdit",
                 "MultiLineEdit", "Quaternion", "Crc", "Vector2", "Vector3", "Vector4", "FilePath", "Asset", "AudioControl" })
        {
            EXPECT_NE(system.FindPropertyEditor(VQ::Name(std::string_view(name))), nullptr) << name;
        }
        for (const char* name : { "NodeWithVisiblityControl", "Adapter", "Row", "Label" })
        {
            // Both lookups get the same name, so a null from the second one means "known, but no
            // property editor" and not "unknown".
            const VQ::Name nodeName{ std::string_view(name) };
            EXPECT_NE(system.FindNode(nodeName), nullptr) << name;
            EXPECT_EQ(system.FindPropertyEditor(nodeName), nullptr) << name;
        }
        // Name lookup is case sensitive, unlike the CRC lookup tested further down: "Row" is
        // registered, "row" is not found.
        EXPECT_EQ(system.FindNode(VQ::Name(std::string_view("row"))), nullptr);
    }

    // An attribute is looked for on the node itself and then on its ancestors. Comparing addresses
    // proves which definition was found, not merely one of the same name.
    TEST(PropertyEditorSystem, FindsAttributesThroughTheParentChain)
    {
        PropertyEditorSystem system;
        struct Case
        {
            const char* m_attribute;
            const char* m_node;
            // Null means that neither the node nor an ancestor has the attribute.
            const AttributeDefinitionInterface* m_expected;
        };
        // The rows mix inherited attributes (Visibility on Slider comes from the node with
        // visibility control) with a node's own (Value on Label). Value therefore resolves
        // differently for Label and CheckBox, and Min on Row is null although other nodes define
        // it.
        const Case cases[] = {
            { "Visibility", "Slider", &Nodes::NodeWithVisiblityControl::Visibility },
            { "ReadOnly", "Slider", &Nodes::NodeWithVisiblityControl::ReadOnly },
            { "Min", "Slider", &Nodes::NumericEditor<>::Min },
            { "Min", "NumericEditor<long>", &Nodes::NumericEditor<VQ::s64>::Min },
            { "AddNotify", "Vector3", &Nodes::Container::AddNotify },
            { "Value", "Label", &Nodes::Label::Value },
            { "Value", "CheckBox", &Nodes::PropertyEditor::Value },
            { "OnActivate", "ContainerActionButton", &Nodes::GenericButton::OnActivate },
            { "Handler", "UIElement", &Nodes::UIElement::Handler },
            { "Min", "Row", nullptr },
            { "NoSuchAttribute", "Row", nullptr },
        };
        for (const Case& c : cases)
        {
            const NodeMetadata* node = system.FindNode(VQ::Name(std::string_view(c.m_node)));
            // The check has to be fatal: a null node also makes FindNodeAttribute return null, so
            // a misspelt node name would pass the rows that expect null.
            ASSERT_NE(node, nullptr) << c.m_node;
            EXPECT_EQ(system.FindNodeAttribute(VQ::Name(std::string_view(c.m_attribute)), node), c.m_expected)
                << c.m_attribute << " on " << c.m_node;
        }
        // A null node is accepted and has no attributes, even for a name that is registered
        // elsewhere.
        EXPECT_EQ(system.FindNodeAttribute(VQ::Name(std::string_view("Visibility")), nullptr), nullptr);
        // The default numeric editor has no fixed number type, so its limits are typed as a DOM
        // value.
        EXPECT_EQ(Nodes::NumericEditor<>::Min.GetTypeId(), VQ::VqTypeInfo<VQ::Dom::Value>::Uuid());
    }

    // The 64-bit integer types appear under the names "long" and "unsigned long", whatever alias
    // the code uses for them. Documents refer to editors by this text, so a changed spelling would
    // leave them without a match.
    TEST(PropertyEditorSystem, NodeNamesAreInternedOnceAndComposedForNumericEditors)
    {
        EXPECT_EQ(Nodes::NumericEditor<>::Name, "NumericEditor<Value>");
        EXPECT_EQ(Nodes::NumericEditor<double>::Name, "NumericEditor<double>");
        EXPECT_EQ(Nodes::NumericEditor<VQ::s64>::Name, "NumericEditor<long>");
        EXPECT_EQ(Nodes::NumericEditor<VQ::u64>::Name, "NumericEditor<unsigned long>");
        EXPECT_EQ(Nodes::Slider<>::Name, "Slider");
        // One name per node type: the same one each call, and another type's is another.
        EXPECT_EQ(GetNodeTypeName<Nodes::Row>(), GetNodeTypeName<Nodes::Row>());
        EXPECT_NE(GetNodeTypeName<Nodes::Label>(), GetNodeTypeName<Nodes::Row>());
        // The interned name equals one built from text at run time, which lets names from a
        // document be compared with those of the node types.
        EXPECT_EQ(GetNodeTypeName<Nodes::Row>(), VQ::Name(std::string_view("Row")));
    }

    // Enumeration goes by attribute name over the whole system, without a node, and calls the
    // visitor once per registration.
    TEST(PropertyEditorSystem, EnumeratesEveryDefinitionOfAnAttributeName)
    {
        PropertyEditorSystem system;
        std::vector<const AttributeDefinitionInterface*> visited;
        const auto collect = [&visited](const AttributeDefinitionInterface& definition) { visited.push_back(&definition); };

        system.EnumerateRegisteredAttributes(VQ::Name(std::string_view("OnActivate")), collect);
        // The same definition is expected twice, because it is registered for two node types.
        // Enumeration does not drop duplicates, so a visitor that needs distinct definitions has
        // to filter them itself.
        EXPECT_EQ(visited, (std::vector<const AttributeDefinitionInterface*>{ &Nodes::GenericButton::OnActivate,
                               &Nodes::GenericButton::OnActivate }));

        visited.clear();
        system.EnumerateRegisteredAttributes(VQ::Name(std::string_view("PlaceholderText")), collect);
        ASSERT_EQ(visited.size(), 2u);
        // Here the two visits are two separate definitions that merely share a name, in contrast
        // to OnActivate above.
        EXPECT_NE(visited[0], visited[1]);

        visited.clear();
        system.EnumerateRegisteredAttributes(VQ::Name(std::string_view("NeverRegistered")), collect);
        // An unknown name is no error; the visitor is just not called.
        EXPECT_TRUE(visited.empty());
    }

    // The visitor adds 200 definitions on its first call. An enumeration that held references into
    // the tables would be left with dangling ones once they grow.
    TEST(PropertyEditorSystem, AVisitorMayRegisterAttributesWhileTheEnumerationRuns)
    {
        // The definitions registered from inside wait for the next enumeration; enough of them to grow the tables.
        using Definitions = std::vector<std::unique_ptr<AttributeDefinition<bool>>>;
        const struct
        {
            const char* name;
            // Null stands for a fresh name per definition, "Added0" to "Added199", which grows the
            // table of names. A given name puts them all under the attribute being enumerated,
            // which grows that attribute's own list.
            const char* registered;
        } rows[] = {
            { "the name enumerated", "OnActivate" },
            { "other names", nullptr },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name);
            PropertyEditorSystem system;
            const VQ::Name onActivate{ std::string_view("OnActivate") };
            const NodeMetadata* node = system.FindNode(VQ::Name(std::string_view("Row")));
            ASSERT_NE(node, nullptr);
            // The system gets raw pointers, and this vector owns what they point to. Holding
            // unique_ptr keeps the definitions at their addresses when the vector itself
            // reallocates.
            Definitions added;
            std::vector<const AttributeDefinitionInterface*> before;
            system.EnumerateRegisteredAttributes(onActivate, [&](const AttributeDefinitionInterface& d) { before.push_back(&d); });
            // Two visits are needed for the test to mean anything: the first one registers, the
            // second one runs on tables that have grown in between.
            ASSERT_EQ(before.size(), 2u);

            std::vector<const AttributeDefinitionInterface*> visited;
            system.EnumerateRegisteredAttributes(onActivate,
                [&](const AttributeDefinitionInterface& definition)
                {
                    visited.push_back(&definition);
                    // Registers on the first visit only. Without this the second visit would add
                    // another 200 and the total below would be 402.
                    if (!added.empty())
                    {
                        return;
                    }
                    for (int i = 0; i < 200; ++i)
                    {
                        const std::string name = row.registered ? row.registered : "Added" + std::to_string(i);
                        added.push_back(std::make_unique<AttributeDefinition<bool>>(name));
                        system.RegisterNodeAttribute(node, added.back().get());
                    }
                });
            // Same definitions in the same order as before, so the additions neither show up early
            // nor push out the second visit.
            EXPECT_EQ(visited, before);

            std::size_t total = 0;
            system.EnumerateRegisteredAttributes(onActivate, [&](const AttributeDefinitionInterface&) { ++total; });
            // With the enumerated name the count is 2 + 200 = 202; under other names it stays at
            // 2.
            EXPECT_EQ(total, row.registered ? 202u : 2u) << "the next enumeration sees what was registered";
        }
    }

    TEST(PropertyEditorSystem, TheFirstDefinitionOfANodeTypeWinsOverLaterOnes)
    {
        // Later definitions for the same attribute and node type are accepted, but the lookup keeps answering
        // with the first, also after the tables have grown.
        PropertyEditorSystem system;
        const NodeMetadata* row = system.FindNode(VQ::Name(std::string_view("Row")));
        ASSERT_NE(row, nullptr);
        const VQ::Name extra{ std::string_view("Extra") };
        std::vector<std::unique_ptr<AttributeDefinition<bool>>> definitions;
        for (int i = 0; i < 3; ++i)
        {
            // Each definition is a new object with the same name, so this is not the
            // re-registration of one object that draws a warning.
            definitions.push_back(std::make_unique<AttributeDefinition<bool>>("Extra"));
            system.RegisterNodeAttribute(row, definitions.back().get());
            // The check runs after each addition, because a lookup that answered with the latest
            // would already differ at the second one.
            EXPECT_EQ(system.FindNodeAttribute(extra, row), definitions.front().get()) << "after " << i + 1 << " definitions";
        }
        for (int i = 0; i < 300; ++i)
        {
            definitions.push_back(std::make_unique<AttributeDefinition<bool>>("Extra"));
            // Even numbers go to Slider and odd ones to Label, 150 each, so the entry for "Extra"
            // grows while Row's share of it stays at three.
            system.RegisterNodeAttribute(system.FindNode(VQ::Name(std::string_view(i % 2 ? "Label" : "Slider"))), definitions.back().get());
        }
        EXPECT_EQ(system.FindNodeAttribute(extra, row), definitions.front().get());
        std::vector<const AttributeDefinitionInterface*> onRow;
        system.EnumerateRegisteredAttributes(extra,
            [&](const AttributeDefinitionInterface& definition)
            {
                // Drops the 300 definitions of the other two node types, leaving those registered
                // for Row.
                if (&definition == definitions[0].get() || &definition == definitions[1].get() || &definition == definitions[2].get())
                {
                    onRow.push_back(&definition);
                }
            });
        // Definitions of one node type are visited in the order they were registered, though only
        // the first answers a lookup.
        EXPECT_EQ(onRow, (std::vector<const AttributeDefinitionInterface*>{ definitions[0].get(), definitions[1].get(), definitions[2].get() }));
    }

    // The table works backwards from a CRC to the name as it was registered, so the answer has the
    // original capitals. Node names and attribute names share the one table.
    TEST(PropertyEditorSystem, TurnsCrcsBackIntoRegisteredNames)
    {
        PropertyEditorSystem system;
        EXPECT_EQ(system.LookupNameFromId(LowerCaseCrc("row")).GetStringView(), "Row");
        EXPECT_EQ(system.LookupNameFromId(LowerCaseCrc("placeholdertext")).GetStringView(), "PlaceholderText");
        EXPECT_EQ(system.LookupNameFromId(LowerCaseCrc("numericeditor<value>")).GetStringView(), "NumericEditor<Value>");

        // Names differing only in case share a CRC; the last one added wins.
        system.AddNameToCrcTable(VQ::Name(std::string_view("ROW")));
        EXPECT_EQ(system.LookupNameFromId(LowerCaseCrc("row")).GetStringView(), "ROW");
    }

    // Supplies the console through which the debug switch is set by command.
    class PropertyEditorSystemConsole : public VqTests::ConsoleFixture
    {
    };

    // An unknown CRC still yields a usable name, its decimal text, in either mode. Debug mode only
    // adds the warning.
    TEST_F(PropertyEditorSystemConsole, UnknownCrcFallsBackToItsDecimalTextAndWarnsOnlyInDebugMode)
    {
        // Starts recording before the system is built, so warnings from its construction would
        // count as well.
        VqTest::RecordingTrace trace;
        PropertyEditorSystem system;
        EXPECT_FALSE(PropertyEditorSystem::DPEDebugEnabled());
        EXPECT_EQ(system.LookupNameFromId(VQ::Crc32(17u)).GetStringView(), "17");
        EXPECT_TRUE(trace.Warnings().empty());

        m_console->PerformCommand("ed_DebugDPE true");
        EXPECT_TRUE(PropertyEditorSystem::DPEDebugEnabled());
        EXPECT_EQ(system.LookupNameFromId(VQ::Crc32(18u)).GetStringView(), "18");
        // The repeated lookup gives the same name but no second warning: the list below holds a
        // single entry for 18. A CRC that cannot be resolved is thus reported once instead of on
        // each lookup.
        EXPECT_EQ(system.LookupNameFromId(VQ::Crc32(18u)).GetStringView(), "18");
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "DPE: No name found for CRC, falling back to CRC value: 18" }));
        // Restores the mode the test found at its start, since the switch is read through a static
        // function and not per system.
        m_console->PerformCommand("ed_DebugDPE false");
    }

    // The least a type needs to be registered as a node: a Name. It has no link to PropertyEditor,
    // which is what the tests below provoke errors with.
    struct Orphan
    {
        static constexpr std::string_view Name = "OrphanEditor";
    };

    TEST(PropertyEditorSystem, ReportsMisusedRegistrationsAndKeepsGoing)
    {
        VqTest::RecordingTrace trace;
        PropertyEditorSystem system;

        system.RegisterNodeAttribute(nullptr, &Nodes::Row::AutoExpand);
        // Without a node there is nothing to attach the attribute to, so the call reports an error
        // naming the attribute and returns.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "PropertyEditorSystem: Failed to register attribute, no parent Node specified: AutoExpand" }));

        // The constructor has registered this definition for Row already, so the second time is a
        // warning and not an error.
        system.RegisterNodeAttribute<Nodes::Row>(Nodes::Row::AutoExpand);
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{
                                        "PropertyEditorSystem: Detected attempt to re-register a registered attribute definition interface for attribute AutoExpand" }));

        system.RegisterPropertyEditor(NodeMetadata::FromType<Orphan>(nullptr));
        EXPECT_TRUE(trace.Saw("DPE RegisterPropertyEditor: Attempted to register a node (\"OrphanEditor\") that is not derived from PropertyEditor as a property editor"));
        // The node itself is registered in spite of the message; it is only kept out of the
        // property editors. Code that needs an editor therefore has to ask FindPropertyEditor.
        EXPECT_NE(system.FindNode(VQ::Name(std::string_view("OrphanEditor"))), nullptr);
        EXPECT_EQ(system.FindPropertyEditor(VQ::Name(std::string_view("OrphanEditor"))), nullptr);

        // Empties the record, so that the message found next can only come from the call that
        // follows.
        trace.Clear();
        // Row is a known node but no property editor, and so cannot serve as the parent of one.
        system.RegisterPropertyEditor<Orphan, Nodes::Row>();
        EXPECT_TRUE(trace.Saw("DPE RegisterNode: No property editor definiton found for parent \"Row\""));
    }

    // Callers keep NodeMetadata pointers, and child nodes point to their parent the same way, so
    // registering a name again has to overwrite the entry and not move it.
    TEST(PropertyEditorSystem, ReRegisteringANodeKeepsItsEntryInPlace)
    {
        PropertyEditorSystem system;
        const NodeMetadata* row = system.FindNode(GetNodeTypeName<Nodes::Row>());
        const NodeMetadata* label = system.FindNode(GetNodeTypeName<Nodes::Label>());
        system.RegisterNode(NodeMetadata::FromType<Nodes::Row>(label));
        EXPECT_EQ(system.FindNode(GetNodeTypeName<Nodes::Row>()), row);
        // Read through the pointer fetched before the call: it sees the new parent.
        EXPECT_EQ(row->m_parent, label);
    }

    // Accepting such a parent would close the chain into a ring, and a walk up the ancestors would
    // have no end.
    TEST(PropertyEditorSystem, ANodeReRegisteredBelowItsOwnDescendantIsRefused)
    {
        PropertyEditorSystem system;
        const NodeMetadata* editor = system.FindNode(GetNodeTypeName<Nodes::PropertyEditor>());
        const NodeMetadata* spinBox = system.FindNode(VQ::Name(std::string_view("SpinBox")));
        ASSERT_NE(spinBox, nullptr);
        const NodeMetadata* before = editor->m_parent;
        VqTest::RecordingTrace trace;
        // Covers the longer ring, PropertyEditor below SpinBox which derives from it, and the
        // shortest one, a node as its own parent.
        for (const NodeMetadata* parent : { spinBox, editor })
        {
            system.RegisterNode(NodeMetadata::FromType<Nodes::PropertyEditor>(parent));
            // A refusal leaves the old parent in force rather than clearing it.
            EXPECT_EQ(editor->m_parent, before);
        }
        EXPECT_EQ(trace.Errors().size(), 2u);
        // No ancestor has this name, so the search cannot stop early and has to reach the end of
        // the chain to answer no.
        EXPECT_FALSE(spinBox->InheritsFrom(VQ::Name(std::string_view("Nothing"))));
        EXPECT_EQ(system.FindPropertyEditor(VQ::Name(std::string_view("SpinBox"))), spinBox);
    }

    // The global interface belongs to the first living system. Later ones work as local objects
    // without replacing it.
    TEST(PropertyEditorSystem, PublishesTheFirstInstanceOnly)
    {
        // Holds only if no earlier test has left a system alive, hence the fatal check.
        ASSERT_EQ(VQ::Interface<PropertyEditorSystemInterface>::Get(), nullptr);
        {
            PropertyEditorSystem first;
            EXPECT_EQ(VQ::Interface<PropertyEditorSystemInterface>::Get(), &first);
            {
                PropertyEditorSystem second;
                EXPECT_EQ(VQ::Interface<PropertyEditorSystemInterface>::Get(), &first);
            }
            // The second system is gone by now; its destructor must not withdraw an interface that
            // it did not publish.
            EXPECT_EQ(VQ::Interface<PropertyEditorSystemInterface>::Get(), &first);
            EXPECT_NE(VQ::RttiCast<PropertyEditorSystem>(VQ::Interface<PropertyEditorSystemInterface>::Get()), nullptr);
        }
        EXPECT_EQ(VQ::Interface<PropertyEditorSystemInterface>::Get(), nullptr);
    }

    // Two predicates are involved: whether a node accepts a value as a child, and whether it may
    // be placed in a given parent. They are separate functions, so one can refuse what the other
    // would let pass.
    TEST(DocumentSchema, PlacementPredicatesOfAdapterAndRow)
    {
        PropertyEditorSystem system;
        const VQ::Dom::Value row = VQ::Dom::Value::CreateNode(std::string_view("Row"));
        const VQ::Dom::Value adapter = VQ::Dom::Value::CreateNode(std::string_view("Adapter"));
        const VQ::Dom::Value label = VQ::Dom::Value::CreateNode(std::string_view("Label"));
        const VQ::Dom::Value editor = VQ::Dom::Value::CreateNode(std::string_view("PropertyEditor"));
        const VQ::Dom::Value lowerRow = VQ::Dom::Value::CreateNode(std::string_view("row"));

        const NodeMetadata* adapterNode = system.FindNode(GetNodeTypeName<Nodes::Adapter>());
        EXPECT_TRUE(adapterNode->m_canBeParentToValue(row));
        EXPECT_FALSE(adapterNode->m_canBeParentToValue(label));
        // The predicates compare node names exactly, so "row" is no Row.
        EXPECT_FALSE(adapterNode->m_canBeParentToValue(lowerRow));
        EXPECT_FALSE(adapterNode->m_canBeParentToValue(VQ::Dom::Value(3)));
        EXPECT_FALSE(adapterNode->m_canBeParentToValue(VQ::Dom::Value(VQ::Dom::Type::Object)));
        // An adapter is the root of a document and goes into neither a row nor another adapter.
        EXPECT_FALSE(adapterNode->m_canAddToParentNode(row));
        EXPECT_FALSE(adapterNode->m_canAddToParentNode(adapter));

        const NodeMetadata* rowNode = system.FindNode(GetNodeTypeName<Nodes::Row>());
        EXPECT_TRUE(rowNode->m_canAddToParentNode(adapter));
        // Rows nest, which is how fields of nested objects are shown.
        EXPECT_TRUE(rowNode->m_canAddToParentNode(row));
        EXPECT_FALSE(rowNode->m_canAddToParentNode(editor));
        EXPECT_FALSE(rowNode->m_canAddToParentNode(label));
        EXPECT_TRUE(rowNode->m_canBeParentToValue(label));
        // A row takes nodes only, so bare text has to be wrapped in a Label first. A label, in
        // contrast, accepts a bare number, as checked below.
        EXPECT_FALSE(rowNode->m_canBeParentToValue(VQ::Dom::Value(std::string_view("text"), true)));

        const NodeMetadata* labelNode = system.FindNode(GetNodeTypeName<Nodes::Label>());
        EXPECT_TRUE(labelNode->m_canAddToParentNode(label));
        EXPECT_TRUE(labelNode->m_canBeParentToValue(VQ::Dom::Value(3)));

        // A parent that is no node at all (a number, an object) is no row and no adapter either: a plain no.
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(rowNode->m_canAddToParentNode(VQ::Dom::Value(3)));
        EXPECT_FALSE(rowNode->m_canAddToParentNode(VQ::Dom::Value(VQ::Dom::Type::Object)));
        // Asking such a value for its node name could raise an assert, so the kind has to be
        // checked before the name.
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }
} // namespace PropertyEditorSystemTests
