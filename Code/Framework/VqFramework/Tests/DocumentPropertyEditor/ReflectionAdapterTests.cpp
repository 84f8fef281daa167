/*
 * Drives the reflection adapter the way a view does: it turns a reflected object into a document
 * of rows, and edits travel back through callbacks stored in the document's nodes. The helpers
 * find a row by its label and then its editor or buttons, and invoke those callbacks. DocumentView
 * holds the document and records patches and resets, so a test can compare the object, the
 * document and the notifications after an edit. Paths are positions and go stale when rows are
 * added or removed, so they are looked up again after such changes. Keys and subclasses for new
 * container elements need a second message from the view, which the tests send themselves.
 */
#include "DocumentPropertyEditor/DocumentTestSupport.h"
#include "ReflectionFixture.h"

#include <VqFramework/DocumentPropertyEditor/AdapterMessageMatch.h>
#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapterReflectionImpl.h>

#include <VqCore/DOM/DomUtils.h>

#include <VqCore/Component/ComponentApplication.h>
#include <VqCore/Console/ConsoleDataWrapper.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Component/SettingsShelf.h>

#include "Console/ConsoleFixture.h"

#include <algorithm>
#include <functional>
#include <optional>

// Read by name by the reflection adapter; the editor host that manages overrides owns the real one.
VQ_CVAR(bool, ed_enableInspectorOverrideManagement, false, nullptr, VQ::ConsoleFunctorFlags::Null, "Shows reflected values through their JSON form");

namespace ReflectionAdapterTests
{
    using namespace VqTest::Reflected;
    using VQ::Dom::Path;
    using VQ::Dom::Value;
    using VQ::DocumentPropertyEditor::ReflectionAdapter;
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
    using Action = Nodes::ContainerAction;

    // The kind is checked first, so the function can be asked about any value, including the plain
    // ones found among a node's children.
    bool IsNamed(const Value& value, std::string_view name)
    {
        return value.IsNode() && value.GetNodeName().GetStringView() == name;
    }

    // A label without a value, or with one that is not text, reads as empty text instead of
    // failing.
    std::string LabelText(const Value& label)
    {
        auto member = label.FindMember(VQ::Name("Value"));
        return member != label.MemberEnd() && member->second.IsString() ? std::string(member->second.GetString()) : std::string();
    }

    //! The path of the first row, depth first, whose first label reads the text.
    std::optional<Path> FindRow(const Value& node, std::string_view label, const Path& path = Path())
    {
        // Plain values end the recursion; only nodes have children to search.
        if (!node.IsNode())
        {
            return std::nullopt;
        }
        const auto& children = node.GetArray();
        if (IsNamed(node, "Row"))
        {
            for (const Value& child : children)
            {
                if (IsNamed(child, "Label"))
                {
                    if (LabelText(child) == label)
                    {
                        return path;
                    }
                    // Only the first label names a row. In a container's row a second label holds
                    // the element count, and "3 elements" must not be found as a row.
                    break;
                }
            }
        }
        // The search goes on below rows that did not match as well, because fields and elements
        // are rows nested in their parent's row.
        for (std::size_t index = 0; index < children.size(); ++index)
        {
            // The child's index extends the path, so the third child of the second row of the
            // adapter is reached as /1/2.
            if (std::optional<Path> found = FindRow(children[index], label, path / static_cast<VQ::u64>(index)))
            {
                return found;
            }
        }
        return std::nullopt;
    }

    //! The children of a row that are nodes of the type, with their paths.
    std::vector<std::pair<Path, Value>> Children(const Value& document, const Path& row, std::string_view type)
    {
        std::vector<std::pair<Path, Value>> found;
        const auto& children = document[row].GetArray();
        for (std::size_t index = 0; index < children.size(); ++index)
        {
            if (IsNamed(children[index], type))
            {
                // The index counts all children of the row, not only those of the wanted type, so
                // the path is valid in the document. The node is stored as a value of its own and
                // outlives later changes to the document.
                found.emplace_back(row / static_cast<VQ::u64>(index), children[index]);
            }
        }
        return found;
    }

    // For a container this gives its name followed by the element count, such as "List" and "3
    // elements".
    std::vector<std::string> Labels(const Value& document, const Path& row)
    {
        std::vector<std::string> texts;
        for (const auto& [path, label] : Children(document, row, "Label"))
        {
            texts.push_back(LabelText(label));
        }
        return texts;
    }

    //! "<action>" per button of the row, with "!" when it is disabled.
    std::vector<std::string> Buttons(const Value& document, const Path& row)
    {
        std::vector<std::string> buttons;
        for (const auto& [path, editor] : Children(document, row, "PropertyEditor"))
        {
            auto type = editor.FindMember(VQ::Name("Type"));
            // Plain value editors may have no Type at all, so its absence is tested before the
            // text is read.
            if (type == editor.MemberEnd() || type->second.GetString() != "ContainerActionButton")
            {
                continue;
            }
            std::string text = std::to_string(editor[VQ::Name("Action")].GetInt64());
            // Only the presence of the member counts here, not its value.
            if (editor.HasMember(VQ::Name("Disabled")))
            {
                text += "!";
            }
            buttons.push_back(text);
        }
        return buttons;
    }

    //! The value editor of a row (the first property editor that is not a button).
    std::pair<Path, Value> Editor(const Value& document, const Path& row)
    {
        for (auto& [path, editor] : Children(document, row, "PropertyEditor"))
        {
            auto type = editor.FindMember(VQ::Name("Type"));
            // An editor without a Type counts as a value editor, as the one for "Count" does.
            if (type == editor.MemberEnd() || type->second.GetString() != "ContainerActionButton")
            {
                return { path, editor };
            }
        }
        // Without an editor the result is an empty path and a default value, which the caller's
        // checks then fail on.
        return {};
    }

    // Finds the button by the number of its action and calls what is stored in it. A disabled
    // button is pressed all the same, which lets a test check that the action itself respects its
    // limits.
    void Press(const Value& document, const Path& row, Action action)
    {
        for (const auto& [path, editor] : Children(document, row, "PropertyEditor"))
        {
            // Value editors carry no Action, so its presence is checked before it is read.
            if (editor.HasMember(VQ::Name("Action")) && editor[VQ::Name("Action")].GetInt64() == static_cast<VQ::s64>(action))
            {
                // The callback may rebuild the very document it was found in. The editor is a
                // value held by the list that Children returned, so it stays valid during the
                // call.
                EXPECT_TRUE(Nodes::GenericButton::OnActivate.InvokeOnDomNode(editor).has_value());
                return;
            }
        }
        ADD_FAILURE() << "no button " << static_cast<int>(action);
    }

    // The members depend on each other in order: the adapter takes the address of the sample, and
    // the view is built on the adapter. Destruction runs the other way, so the change handler goes
    // before the list it writes to.
    class ReflectionAdapterTest : public ReflectionFixture
    {
    protected:
        ReflectionAdapterTest()
        {
            m_adapter.ConnectPropertyChangeHandler(m_changeHandler);
        }

        // Searches the view's present document on each call, so the result fits the rows as they
        // are now.
        Path Row(std::string_view label)
        {
            std::optional<Path> row = FindRow(m_view.m_document, label);
            EXPECT_TRUE(row.has_value()) << label;
            // A missing row has been reported already; the empty path that stands in for it
            // addresses the document's root.
            return row.value_or(Path());
        }

        // Sends the value as a finished edit, as a view does when the user is done. The check
        // covers only that the callback ran: a refused value passes it too, so tests look at the
        // object afterwards.
        void Edit(std::string_view label, Value value)
        {
            const Value editor = Editor(m_view.m_document, Row(label)).second;
            EXPECT_TRUE(Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(editor, value, Nodes::ValueChangeType::FinishedEdit).has_value());
        }

        Sample m_sample;
        ReflectionAdapter m_adapter{ &m_sample, VQ::VqTypeInfo<Sample>::Uuid() };
        VqTest::Dpe::DocumentView m_view{ m_adapter };
        std::vector<std::string> m_changes;
        // Records "path=value" per change. Values that are not numbers show as -1, so for text and
        // flags only the number of entries tells something.
        ReflectionAdapter::PropertyChangeEvent::Handler m_changeHandler{ [this](const ReflectionAdapter::PropertyChangeInfo& info)
            { m_changes.push_back(std::string(info.m_path.ToString().c_str()) + "=" + std::to_string(info.m_newValue.IsNumber() ? info.m_newValue.GetInt64() : -1)); } };
    };

    TEST(ReflectionAdapter, WithoutAnObjectTheDocumentIsAnAdapterWithItsSixMessages)
    {
        ReflectionAdapter adapter;
        const Value contents = adapter.GetContents();
        ASSERT_TRUE(IsNamed(contents, "Adapter"));
        std::vector<std::string> names;
        for (auto it = contents.MemberBegin(); it != contents.MemberEnd(); ++it)
        {
            names.emplace_back(std::string(it->first.GetStringView()));
        }
        // The comparison includes the order in which the adapter adds its messages.
        EXPECT_EQ(names, (std::vector<std::string>{ "QueryKey", "AddContainerKey", "RejectContainerKey", "SetDisabled", "QuerySubclass",
                             "AddContainerSubclass" }));
        // Without an object there are no rows, but the messages are there, so a view can be
        // attached before a value is set.
        EXPECT_EQ(contents.ArraySize(), 0u);

        // Rows of reflected objects are remembered by their labels.
        std::unique_ptr<VQ::DocumentPropertyEditor::ExpanderSettings> settings(adapter.CreateExpanderSettings(&adapter));
        EXPECT_NE(dynamic_cast<VQ::DocumentPropertyEditor::LabeledRowDPEExpanderSettings*>(settings.get()), nullptr);
    }

    // The sample holds a nested object with a count of 3, a list of 10, 20 and 30, a set and a
    // map, which together cover the kinds of rows the adapter makes.
    TEST_F(ReflectionAdapterTest, RowsCarryLabelsValuesAndCallbacks)
    {
        const Value& document = m_view.m_document;
        const auto [countPath, count] = Editor(document, Row("Count"));
        EXPECT_EQ(count[VQ::Name("Value")].GetInt64(), 3);
        EXPECT_TRUE(count.HasMember(VQ::Name("OnChanged")));
        EXPECT_TRUE(count.HasMember(VQ::Name("RequestTreeUpdate")));
        // No particular editor is asked for, so the choice is left to the view; Editor relies on
        // this case being allowed.
        EXPECT_FALSE(count.HasMember(VQ::Name("Type")));
        // The path of the field in the object's serialized form, which differs from the row's path
        // in the document.
        EXPECT_EQ(count[VQ::Name("SerializedPath")].GetString(), "/inner/count");
        EXPECT_EQ(Editor(document, Row("Name")).second[VQ::Name("Value")].GetString(), "box");
        EXPECT_TRUE(Editor(document, Row("Enabled")).second[VQ::Name("Value")].GetBool());
        // The object's own row is left out: its fields are the adapter's rows.
        EXPECT_FALSE(FindRow(document, "Sample").has_value());

        EXPECT_EQ(Labels(document, Row("List")), (std::vector<std::string>{ "List", "3 elements" }));
        // The numbers are ContainerAction values: the container's own row offers adding (1) and
        // removing everything (3).
        EXPECT_EQ(Buttons(document, Row("List")), (std::vector<std::string>{ "1", "3" }));
        // On elements 4 moves up, 5 moves down and 2 removes. The first element cannot move up, so
        // its 4 is disabled; for the last one, below, it is 5.
        EXPECT_EQ(Buttons(document, Row("[0]")), (std::vector<std::string>{ "4!", "5", "2" }));
        EXPECT_EQ(Buttons(document, Row("[2]")), (std::vector<std::string>{ "4", "5!", "2" }));
        // A set's elements cannot be reordered; a map's values have their key as label.
        EXPECT_EQ(Buttons(document, Row("Tags")), (std::vector<std::string>{ "1", "3" }));
        EXPECT_TRUE(FindRow(document, "alpha").has_value());
    }

    // An edit has three results: the stored field, a patch to the document, and a change event.
    // The counts below tell apart the edits that cause all three from those that only cause the
    // event.
    TEST_F(ReflectionAdapterTest, EditsAreWrittenBackPatchedAndAnnounced)
    {
        Edit("Count", Value(42));
        EXPECT_EQ(m_sample.m_inner.m_count, 42);
        EXPECT_EQ(Editor(m_view.m_document, Row("Count")).second[VQ::Name("Value")].GetInt64(), 42);
        // A single edited value costs one patch and does not rebuild the rows.
        EXPECT_EQ(m_view.m_patches.size(), 1u);

        // A value the byte cannot hold is refused, not cut to its low 8 bits (300 would become 44); the document and
        // the event show what is stored.
        Edit("Byte", Value(300));
        EXPECT_EQ(m_sample.m_byte, 1);
        EXPECT_EQ(Editor(m_view.m_document, Row("Byte")).second[VQ::Name("Value")].GetInt64(), 1);
        ASSERT_EQ(m_changes.size(), 2u);
        // The event for the refused 300 reports 1, the value still stored, and not the one that
        // was sent.
        EXPECT_NE(m_changes[1].find("=1"), std::string::npos) << m_changes[1];
        // The largest value the byte can hold is accepted, so the limit itself lies inside the
        // range.
        Edit("Byte", Value(255));
        EXPECT_EQ(m_sample.m_byte, 255);

        // A value the same as shown is announced without a patch.
        Edit("Count", Value(42));
        // Two patches, from Count 42 and Byte 255. The refused 300 and the repeated 42 changed
        // nothing in the document, yet all four edits were announced.
        EXPECT_EQ(m_view.m_patches.size(), 2u);
        EXPECT_EQ(m_changes.size(), 4u);

        Edit("Name", VqTest::Dpe::Text("crate"));
        EXPECT_EQ(m_sample.m_name, "crate");
        Edit("Enabled", Value(false));
        EXPECT_FALSE(m_sample.m_enabled);
    }

    TEST_F(ReflectionAdapterTest, AValueOfTheWrongKindIsRefused)
    {
        VqTest::RecordingTrace trace;
        Edit("Weight", VqTest::Dpe::Text("heavy"));
        // An exact comparison is fine: 1.5 has an exact float form and the field was not written
        // at all.
        EXPECT_EQ(m_sample.m_weight, 1.5f);
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("OnChanged failed, unable to extract value from DOM"), std::string::npos);
    }

    // The kinds are not converted into each other. Since the sent value may already stand in the
    // view, the document has to show the stored one again.
    TEST_F(ReflectionAdapterTest, ATextOrFlagOfTheWrongKindKeepsTheFieldAndTheDocumentShowsIt)
    {
        struct Case
        {
            const char* m_row;
            Value m_sent;
        };
        // The cases run on one and the same object. As each is refused, the expected values stay
        // the same throughout.
        const Case cases[] = {
            { "Name", Value(7) },
            { "Name", Value(true) },
            { "Enabled", VqTest::Dpe::Text("yes") },
            { "Enabled", Value(0) },
        };
        for (const Case& c : cases)
        {
            Edit(c.m_row, c.m_sent);
            EXPECT_EQ(m_sample.m_name, "box") << c.m_row;
            EXPECT_TRUE(m_sample.m_enabled) << c.m_row;
            const Value shown = Editor(m_view.m_document, Row(c.m_row)).second[VQ::Name("Value")];
            // Both the kind and the value are checked: Name has to be text and "box", Enabled has
            // to be a flag and true.
            EXPECT_TRUE(std::string_view(c.m_row) == "Name" ? shown.IsString() && shown.GetString() == "box" : shown.IsBool() && shown.GetBool())
                << c.m_row;
        }
    }

    TEST_F(ReflectionAdapterTest, ContainerButtonsEditTheContainerAndRebuildTheRows)
    {
        struct Case
        {
            const char* m_row;
            Action m_action;
            VQStd::vector<int> m_expected;
        };
        // The rows build on each other, starting from 10, 20, 30. Moving the first down gives 20,
        // 10, 30; removing [1] then takes out the 10; adding appends a default 0.
        const Case cases[] = {
            { "[0]", Action::MoveElementDown, { 20, 10, 30 } },
            { "[0]", Action::MoveElementUp, { 20, 10, 30 } }, // the first element stays first
            { "[1]", Action::RemoveElement, { 20, 30 } },
            { "List", Action::AddElement, { 20, 30, 0 } },
            { "List", Action::RemoveAllElements, {} },
        };
        for (const Case& c : cases)
        {
            // The row is searched again per step, because the step before has rebuilt the rows and
            // may have moved it.
            Press(m_view.m_document, Row(c.m_row), c.m_action);
            EXPECT_EQ(m_sample.m_list, c.m_expected) << c.m_row << " " << static_cast<int>(c.m_action);
        }
        EXPECT_EQ(Labels(m_view.m_document, Row("List")), (std::vector<std::string>{ "List", "0 elements" }));
        // With nothing left to remove, the button for removing everything stays in its row but is
        // disabled.
        EXPECT_EQ(Buttons(m_view.m_document, Row("List")), (std::vector<std::string>{ "1", "3!" }));
        EXPECT_FALSE(FindRow(m_view.m_document, "[0]").has_value());
        EXPECT_EQ(m_view.m_resets, 0); // every rebuild reached the view as a patch
    }

    // A listener sees the edit under the container's own editor, not under the element, whose row
    // no longer exists when the report arrives.
    TEST_F(ReflectionAdapterTest, AContainerEditIsReportedByTheContainersEditorAsAnEditInProgressThenAFinishedOne)
    {
        std::vector<std::pair<std::string, Nodes::ValueChangeType>> reports;
        ReflectionAdapter::PropertyChangeEvent::Handler handler{ [&reports](const ReflectionAdapter::PropertyChangeInfo& info)
            { reports.emplace_back(std::string(info.m_path.ToString().c_str()), info.m_changeType); } };
        // A second handler next to the fixture's, because that one does not record the kind of
        // change.
        m_adapter.ConnectPropertyChangeHandler(handler);
        const Path list = Row("List");
        // Taken before the button is pressed. The container's own row keeps its place while the
        // rows below it change, so the path still fits.
        const std::string editor(Editor(m_view.m_document, list).first.ToString().c_str());
        Press(m_view.m_document, Row("[1]"), Action::RemoveElement);
        EXPECT_EQ(reports, (std::vector<std::pair<std::string, Nodes::ValueChangeType>>{
                               { editor, Nodes::ValueChangeType::InProgressEdit }, { editor, Nodes::ValueChangeType::FinishedEdit } }));
        // Loading the reported container back into itself leaves it as edited.
        EXPECT_EQ(m_sample.m_list, (VQStd::vector<int>{ 10, 30 }));
    }

    // The listener destroys the adapter in the middle of its own action. After the first report
    // the action must not touch the adapter any more.
    TEST_F(ReflectionAdapterTest, AContainerEditMayLetGoOfTheAdapterWhileItIsReported)
    {
        // A listener that closes the editor on the report of the edit in progress.
        Sample sample;
        auto adapter = std::make_unique<ReflectionAdapter>(&sample, VQ::VqTypeInfo<Sample>::Uuid());
        // This copy keeps the nodes and their callbacks available to the test after the adapter is
        // gone.
        const Value document = adapter->GetContents();
        ReflectionAdapter::PropertyChangeEvent::Handler closing{ [&adapter](const ReflectionAdapter::PropertyChangeInfo&) { adapter.reset(); } };
        adapter->ConnectPropertyChangeHandler(closing);
        const std::optional<Path> element = FindRow(document, "[1]");
        ASSERT_TRUE(element.has_value());
        Press(document, *element, Action::RemoveElement);
        EXPECT_EQ(adapter, nullptr);
        // The element is taken out before the edit is reported, so the list is already correct
        // when the adapter disappears.
        EXPECT_EQ(sample.m_list, (VQStd::vector<int>{ 10, 30 }));
    }

    TEST_F(ReflectionAdapterTest, AValueEditMayLetGoOfTheAdapterWhileItsPatchIsReported)
    {
        // A view that closes the editor when the edited value reaches it: the edit stands, and nothing of the
        // adapter is used afterwards (its property change event went with it).
        Sample sample;
        auto adapter = std::make_unique<ReflectionAdapter>(&sample, VQ::VqTypeInfo<Sample>::Uuid());
        const Value document = adapter->GetContents();
        int announced = 0;
        ReflectionAdapter::PropertyChangeEvent::Handler changes{ [&announced](const ReflectionAdapter::PropertyChangeInfo&) { ++announced; } };
        adapter->ConnectPropertyChangeHandler(changes);
        // Closes at an earlier point than the test above: the patch goes out before the property
        // change event.
        VQ::DocumentPropertyEditor::DocumentAdapter::ChangedEvent::Handler closing{ [&adapter](const VQ::Dom::Patch&) { adapter.reset(); } };
        adapter->ConnectChangedHandler(closing);
        const std::optional<Path> count = FindRow(document, "Count");
        ASSERT_TRUE(count.has_value());
        const Value editor = Editor(document, *count).second;
        // The call still returns a result although the adapter that it ran on was destroyed
        // meanwhile.
        EXPECT_TRUE(Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(editor, Value(42), Nodes::ValueChangeType::FinishedEdit).has_value());
        EXPECT_EQ(adapter, nullptr);
        EXPECT_EQ(sample.m_inner.m_count, 42);
        // The handler was connected but not reached, because the event would have followed the
        // patch.
        EXPECT_EQ(announced, 0);
    }

    TEST_F(ReflectionAdapterTest, ObjectsShownWholeTakeACopiedObjectOrTheirJsonForm)
    {
        Inner other;
        other.m_count = 12;
        // The value only carries a typed pointer, so the object behind it has to live until the
        // edit has been taken over.
        Edit("Inner", VQ::Dom::Utils::MarshalTypedPointerToValue(&other, VQ::VqTypeInfo<Inner>::Uuid()));
        EXPECT_EQ(m_sample.m_inner.m_count, 12);

        // The second accepted form: an object with the field's serialized name as its member.
        Value json(VQ::Dom::Type::Object);
        json.AddMember(std::string_view("count"), Value(9));
        Edit("Inner", json);
        EXPECT_EQ(m_sample.m_inner.m_count, 9);

        // A value of another shape is the JSON load's to refuse; the object keeps what it held.
        Edit("Inner", VqTest::Dpe::Text("nine"));
        EXPECT_EQ(m_sample.m_inner.m_count, 9);
    }

    // In this mode the editor of an object holds its JSON form instead of a pointer to it. The
    // edit has to be visible both in the object and in the value shown afterwards.
    TEST_F(ReflectionAdapterTest, WithOverrideManagementObjectsShowTheirJsonFormAndWhatTheyStored)
    {
        // The adapter looks up the setting by name, which takes a registered console.
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        ed_enableInspectorOverrideManagement = true;
        // The rows were built before the switch was turned on; setting the same object again
        // builds them anew in the JSON form.
        m_adapter.SetValue(&m_sample, VQ::VqTypeInfo<Sample>::Uuid());
        const Value shown = Editor(m_view.m_document, Row("Inner")).second[VQ::Name("Value")];
        ASSERT_TRUE(shown.IsObject());
        EXPECT_EQ(shown[VQ::Name("count")].GetInt64(), 3);

        Value json(VQ::Dom::Type::Object);
        json.AddMember(std::string_view("count"), Value(5));
        Edit("Inner", json);
        EXPECT_EQ(m_sample.m_inner.m_count, 5);
        EXPECT_EQ(Editor(m_view.m_document, Row("Inner")).second[VQ::Name("Value")][VQ::Name("count")].GetInt64(), 5);

        // The switch is global and would otherwise change how later tests see their objects.
        ed_enableInspectorOverrideManagement = false;
        VqTests::DestroyRegisteredConsole(console);
    }

    // Adding to a map takes two steps. Pressing the button reserves an element and asks the view
    // for a key; the element enters the map when AddContainerKey brings the answer.
    TEST_F(ReflectionAdapterTest, MapElementsAreAddedWithTheKeyTheViewGives)
    {
        VqTest::RecordingTrace trace;
        VQ::DocumentPropertyEditor::DocumentAdapterPtr keyAdapter;
        Path buttonPath;
        // The listener plays the view. It must be connected before the button is pressed, because
        // the question is sent during the press.
        VQ::DocumentPropertyEditor::DocumentAdapter::MessageEvent::Handler listener{ [&](const VQ::DocumentPropertyEditor::AdapterMessage& message, Value& result)
            {
                message.MatchCallback(Nodes::Adapter::QueryKey, result,
                    [&](VQ::DocumentPropertyEditor::DocumentAdapterPtr* adapter, const Path& path)
                    {
                        // Keeps a share of the key adapter beyond the message. The path is kept as
                        // well, since the answer has to say which container it is for.
                        keyAdapter = *adapter;
                        buttonPath = path;
                    });
            } };
        m_adapter.ConnectMessageHandler(listener);

        Press(m_view.m_document, Row("Table"), Action::AddElement);
        ASSERT_TRUE(keyAdapter);
        // The key adapter shows the reserved key itself, so writing through its instance pointer
        // sets the key. The casts hold because the map's keys are strings.
        auto* key = static_cast<VQStd::string*>(static_cast<ReflectionAdapter*>(keyAdapter.get())->GetInstance());
        *key = "gamma";
        // A copy, since adding the element patches the document that the callback is stored in.
        const Value adapterNode = m_view.m_document;
        EXPECT_TRUE(Nodes::Adapter::AddContainerKey.InvokeOnDomNode(adapterNode, &keyAdapter, buttonPath).has_value());
        // The map starts with two entries, so the new one makes three.
        EXPECT_EQ(m_sample.m_table.size(), 3u);
        EXPECT_EQ(m_sample.m_table.count("gamma"), 1u);
        EXPECT_TRUE(FindRow(m_view.m_document, "gamma").has_value());

        // Nothing is reserved any more: a second answer or a rejection has nothing to act on.
        EXPECT_TRUE(Nodes::Adapter::RejectContainerKey.InvokeOnDomNode(m_view.m_document, buttonPath).has_value());
        // The store has used up the reservation, so this rejection raises an assert but still
        // counts as handled, and the map stays as it is.
        EXPECT_TRUE(trace.HasAssert("This BoundContainer has no reserved element to free"));
        EXPECT_EQ(m_sample.m_table.size(), 3u);
    }

    // A rejection is the other way to end a reservation. It leaves the map untouched and may
    // happen once per press.
    TEST_F(ReflectionAdapterTest, ARejectedKeyFreesTheReservedElementOnce)
    {
        VqTest::RecordingTrace trace;
        const Path table = Row("Table");
        Press(m_view.m_document, table, Action::AddElement);
        // No listener is connected here, so the path for the answer is taken from the table's row
        // instead of from the question.
        const Path button = Children(m_view.m_document, table, "PropertyEditor")[0].first;
        EXPECT_TRUE(Nodes::Adapter::RejectContainerKey.InvokeOnDomNode(m_view.m_document, button).has_value());
        EXPECT_EQ(m_sample.m_table.size(), 2u);
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(Nodes::Adapter::RejectContainerKey.InvokeOnDomNode(m_view.m_document, button).has_value());
        EXPECT_TRUE(trace.HasAssert("This BoundContainer has no reserved element to free"));
        // An empty key adapter is enough, because the missing reservation is noticed before a key
        // could be stored.
        VQStd::shared_ptr<VQ::DocumentPropertyEditor::DocumentAdapter> none;
        EXPECT_TRUE(Nodes::Adapter::AddContainerKey.InvokeOnDomNode(m_view.m_document, &none, button).has_value());
        EXPECT_TRUE(trace.HasAssert("This BoundContainer has no reserved element to store"));
        EXPECT_EQ(m_sample.m_table.size(), 2u);
    }

    //! A map value that counts the live copies of itself, so that an element lost between its reservation and its store shows.
    struct Counted
    {
        VQ_TYPE_INFO(Counted, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D20}")
        static inline int s_alive = 0;
        Counted() { ++s_alive; }
        // Counts copies too. Declaring this constructor also suppresses the implicit move, so an
        // element that is moved goes through here and stays counted.
        Counted(const Counted& other)
            : m_value(other.m_value)
        {
            ++s_alive;
        }
        // Assignment creates no object, so the count is left alone.
        Counted& operator=(const Counted&) = default;
        ~Counted() { --s_alive; }
        int m_value = 0;
    };

    // A map with plain integer keys, the smallest container whose elements have to wait for a key.
    struct Ledger
    {
        VQ_TYPE_INFO(Ledger, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D21}")
        VQStd::map<int, Counted> m_entries;
    };

    // Describes both types to the serializer, and the ledger to the editor as well, so that its
    // map gets a row named "Entries".
    class ReservedElementTest : public ReflectionFixture
    {
    protected:
        ReservedElementTest()
        {
            m_application.Serialize().Class<Counted>()->Field("value", &Counted::m_value);
            m_application.Serialize().Class<Ledger>()->Field("entries", &Ledger::m_entries);
            m_edit->Class<Ledger>("Ledger", "")->DataElement(0, &Ledger::m_entries, "Entries", "");
        }
    };

    // A reserved element belongs to no map yet, so nothing but the adapter or the key adapter can
    // free it. Each case ends the wait in another way and counts the live values to find leaks and
    // double frees.
    TEST_F(ReservedElementTest, AnElementWaitingForItsKeyIsFreedOnceNothingCanAnswerForIt)
    {
        struct Case
        {
            const char* name;
            // Tells whether the listener holds on to the key adapter, like a view with an open key
            // dialog, or lets it go at once.
            bool viewKeepsKeyAdapter;
            // What happens while the element is waiting. It gets the key adapter by reference, so
            // that it can drop it.
            std::function<void(ReflectionAdapter&, VQ::DocumentPropertyEditor::DocumentAdapterPtr&, const Path& button, Ledger& other)> then;
            int aliveAfter; // while the adapter lives
            std::size_t entriesAfter;
        };
        const auto press = [](ReflectionAdapter& adapter)
        {
            // Fetches the document anew, so the press also works after a rebuild.
            const Value document = adapter.GetContents();
            Press(document, FindRow(document, "Entries").value_or(Path()), Action::AddElement);
        };
        // The last two numbers are the live values and the map entries while the adapter exists.
        // Replacing gives 1 and 0: the first reserved element is freed and the second is waiting.
        const Case cases[] = {
            { "another add replaces it", false, [&](ReflectionAdapter& adapter, auto&, const Path&, Ledger&) { press(adapter); }, 1, 0 },
            { "the page is rebuilt", false, [](ReflectionAdapter& adapter, auto&, const Path&, Ledger&) { adapter.NotifyResetDocument(); }, 0, 0 },
            { "another object is shown", false,
                [](ReflectionAdapter& adapter, auto&, const Path&, Ledger& other) { adapter.SetValue(&other, VQ::VqTypeInfo<Ledger>::Uuid()); }, 0,
                0 },
            { "the adapter goes", false, [](ReflectionAdapter&, auto&, const Path&, Ledger&) {}, 1, 0 },
            { "the key is rejected", true,
                [](ReflectionAdapter& adapter, auto& key, const Path& button, Ledger&)
                {
                    EXPECT_TRUE(Nodes::Adapter::RejectContainerKey.InvokeOnDomNode(adapter.GetContents(), button).has_value());
                    // Releases the view's share before the count, because a key adapter that is
                    // still held can keep the element alive.
                    key.reset();
                },
                0, 0 },
            { "the key is given", true,
                [](ReflectionAdapter& adapter, auto& key, const Path& button, Ledger&)
                {
                    *static_cast<int*>(static_cast<ReflectionAdapter*>(key.get())->GetInstance()) = 5;
                    EXPECT_TRUE(Nodes::Adapter::AddContainerKey.InvokeOnDomNode(adapter.GetContents(), &key, button).has_value());
                    key.reset();
                },
                1, 1 },
            // The page may be rebuilt while the view edits the key (another edit, a refresh): the answer still adds the element.
            { "the key is given after the page is rebuilt", true,
                [](ReflectionAdapter& adapter, auto& key, const Path& button, Ledger&)
                {
                    adapter.NotifyResetDocument();
                    *static_cast<int*>(static_cast<ReflectionAdapter*>(key.get())->GetInstance()) = 5;
                    EXPECT_TRUE(Nodes::Adapter::AddContainerKey.InvokeOnDomNode(adapter.GetContents(), &key, button).has_value());
                    key.reset();
                },
                1, 1 },
            // A view still editing the key keeps the element it edits alive through a rebuild; it goes with the key adapter.
            { "the page is rebuilt while the view edits the key", true,
                [](ReflectionAdapter& adapter, auto& key, const Path&, Ledger&)
                {
                    adapter.NotifyResetDocument();
                    (void)adapter.GetContents();
                    // The rebuild alone does not free the element: the key adapter still refers to
                    // it, and the write below needs valid memory.
                    EXPECT_EQ(Counted::s_alive, 1);
                    *static_cast<int*>(static_cast<ReflectionAdapter*>(key.get())->GetInstance()) = 5;
                    key.reset();
                },
                0, 0 },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            // Starts each case at zero, so that a leak in one does not carry over into the next.
            Counted::s_alive = 0;
            // Both ledgers live outside the inner block and so outlast the adapter that points to
            // them.
            Ledger ledger;
            Ledger other;
            {
                VqTest::RecordingTrace trace;
                ReflectionAdapter adapter(&ledger, VQ::VqTypeInfo<Ledger>::Uuid());
                VqTest::Dpe::DocumentView view(adapter);
                VQ::DocumentPropertyEditor::DocumentAdapterPtr key;
                Path button;
                VQ::DocumentPropertyEditor::DocumentAdapter::MessageEvent::Handler listener{
                    [&](const VQ::DocumentPropertyEditor::AdapterMessage& message, Value& result)
                    {
                        message.MatchCallback(Nodes::Adapter::QueryKey, result,
                            [&](VQ::DocumentPropertyEditor::DocumentAdapterPtr* asked, const Path& path)
                            {
                                if (test.viewKeepsKeyAdapter)
                                {
                                    key = *asked;
                                }
                                button = path;
                            });
                    }
                };
                adapter.ConnectMessageHandler(listener);

                press(adapter);
                // Pressing the button has made exactly one value, although the map is still empty.
                EXPECT_EQ(Counted::s_alive, 1);
                test.then(adapter, key, button, other);
                EXPECT_EQ(Counted::s_alive, test.aliveAfter);
                EXPECT_EQ(ledger.m_entries.size(), test.entriesAfter);
                // An element freed twice or stored without a reservation would have raised an
                // assert.
                EXPECT_TRUE(trace.Asserts().empty());
            }
            // Checked after the adapter is gone. Only values that reached the map may be left, so
            // this is 1 where a key was given and 0 elsewhere, including the case that just lets
            // the adapter go.
            EXPECT_EQ(Counted::s_alive, static_cast<int>(ledger.m_entries.size()));
        }
    }

    // A container of base class pointers needs to know which class to create, so the adapter asks
    // with a list of candidates and waits for the choice.
    TEST_F(ReflectionAdapterTest, PointerElementsAreMadeOfTheClassTheViewChooses)
    {
        Drawing drawing;
        ReflectionAdapter adapter(&drawing, VQ::VqTypeInfo<Drawing>::Uuid());
        VqTest::Dpe::DocumentView view(adapter);
        std::vector<std::string> offered;
        Path button;
        VQ::DocumentPropertyEditor::DocumentAdapter::MessageEvent::Handler listener{ [&](const VQ::DocumentPropertyEditor::AdapterMessage& message, Value& result)
            {
                message.MatchCallback(Nodes::Adapter::QuerySubclass, result,
                    [&](VQStd::shared_ptr<VQStd::vector<const VQ::Serialize::ClassData*>>* classes, const Path& path)
                    {
                        // The list sits behind a pointer to a shared pointer, hence the double
                        // dereference. The names are copied out while the message is being
                        // handled.
                        for (const VQ::Serialize::ClassData* classData : **classes)
                        {
                            offered.emplace_back(classData->m_name);
                        }
                        button = path;
                    });
            } };
        adapter.ConnectMessageHandler(listener);

        const std::optional<Path> shapes = FindRow(view.m_document, "Shapes");
        ASSERT_TRUE(shapes.has_value());
        Press(view.m_document, *shapes, Action::AddElement);
        // Sorted, so that the test does not depend on the order in which the classes are offered.
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, (std::vector<std::string>{ "Circle", "Square" })); // the abstract base is not offered
        // The question alone adds nothing; the element is created when the answer arrives.
        EXPECT_TRUE(drawing.m_shapes.empty());

        const VQ::Serialize::ClassData* square = m_application.Serialize().FindClassData(VQ::VqTypeInfo<Square>::Uuid());
        EXPECT_TRUE(Nodes::Adapter::AddContainerSubclass.InvokeOnDomNode(view.m_document, square, button).has_value());
        ASSERT_EQ(drawing.m_shapes.size(), 1u);
        // Calls through the base class to prove that the chosen class was made.
        EXPECT_EQ(drawing.m_shapes[0]->Corners(), 4);
        // The count label has a singular form for one element.
        EXPECT_EQ(Labels(view.m_document, *FindRow(view.m_document, "Shapes")), (std::vector<std::string>{ "Shapes", "1 element" }));
    }

    // Here the holder itself names the type to create, so the element is added on the press alone,
    // with no listener connected and no answer sent.
    TEST_F(ReflectionAdapterTest, DynamicFieldsAreAddedOfTheTypeTheirHolderNames)
    {
        Bag bag;
        ReflectionAdapter adapter(&bag, VQ::VqTypeInfo<Bag>::Uuid());
        VqTest::Dpe::DocumentView view(adapter);
        const std::optional<Path> fields = FindRow(view.m_document, "Fields");
        ASSERT_TRUE(fields.has_value());
        Press(view.m_document, *fields, Action::AddElement);
        ASSERT_EQ(bag.m_fields.size(), 1u);
        EXPECT_EQ(bag.m_fields[0].m_typeId, VQ::VqTypeInfo<Inner>::Uuid());
        ASSERT_NE(bag.m_fields[0].m_data, nullptr);
        // The value is a default-made Inner, whose count is 3.
        EXPECT_EQ(static_cast<Inner*>(bag.m_fields[0].m_data)->m_count, 3);
        EXPECT_EQ(Labels(view.m_document, *FindRow(view.m_document, "Fields")), (std::vector<std::string>{ "Fields", "1 element" }));
    }

    // The settings' factory hands out the living application's own record: a dynamic field the user adds owns and
    // frees its value, so none is made through that factory. (No class derives from the settings, so they are never
    // offered as the class of a pointer element.)
    TEST_F(ReflectionAdapterTest, NoDynamicFieldIsAddedThroughAFactoryThatGivesOutALiveObject)
    {
        using Descriptor = VQ::ComponentApplication::Descriptor;
        auto application = std::make_unique<VQ::ComponentApplication>();
        VQ::SerializeContext& serialize = m_application.Serialize();
        const Descriptor& live = VqTest::ReflectSettingsShelf(serialize, *m_edit, *application);
        // Makes sure of the condition under test: this factory returns the living object itself
        // and not a new one.
        ASSERT_EQ(serialize.FindClassData(VQ::VqTypeInfo<Descriptor>::Uuid())->m_factory->Create("settings"), &live);

        VqTest::SettingsShelf shelf;
        ReflectionAdapter adapter(&shelf, VQ::VqTypeInfo<VqTest::SettingsShelf>::Uuid());
        VqTest::Dpe::DocumentView view(adapter);
        const std::optional<Path> fields = FindRow(view.m_document, "Fields");
        ASSERT_TRUE(fields.has_value());
        // Begins after the setup, so that only messages from the button press are counted.
        VqTest::RecordingTrace trace;
        Press(view.m_document, *fields, Action::AddElement);

        // A field holding that object would free it when the shelf is destroyed, while the
        // application still uses it. On failure the text tells whether this is what was stored.
        EXPECT_TRUE(shelf.m_fields.empty()) << (shelf.m_fields.size() == 1 && shelf.m_fields[0].m_data == &live ? "the application's record" : "");
        EXPECT_EQ(Labels(view.m_document, *FindRow(view.m_document, "Fields")), (std::vector<std::string>{ "Fields", "0 elements" }));
        // The refusal is reported once, not repeated for each step of the attempt.
        EXPECT_EQ(VqTest::CountLiveObjectRefusals(trace.Errors()), 1) << ::testing::PrintToString(trace.Errors());
    }

    TEST_F(ReflectionAdapterTest, HiddenValuesAndLockedContainersShowNoRowsOrButtons)
    {
        Tuned tuned;
        ReflectionAdapter adapter(&tuned, VQ::VqTypeInfo<Tuned>::Uuid());
        const Value document = adapter.GetContents();
        EXPECT_FALSE(FindRow(document, "Hidden").has_value());
        const std::optional<Path> fixed = FindRow(document, "Fixed");
        ASSERT_TRUE(fixed.has_value());
        EXPECT_EQ(Labels(document, *fixed), (std::vector<std::string>{ "Fixed", "2 elements" }));
        // A container of fixed size still shows its count but offers neither adding nor removing.
        EXPECT_TRUE(Buttons(document, *fixed).empty());
        // The lock covers the elements' rows too, since removing or moving one would change the
        // container just as much.
        EXPECT_TRUE(Buttons(document, *FindRow(document, "[1]")).empty());
        EXPECT_EQ(Buttons(document, *FindRow(document, "slot 1")), (std::vector<std::string>{ "2" })); // one element: nothing to move
        // A read-only value keeps its row and its editor, which is only marked as disabled.
        EXPECT_TRUE(Editor(document, *FindRow(document, "Locked")).second[VQ::Name("Disabled")].GetBool());
    }

    // ChangeNotify returns how much has to be refreshed. The test builds a bare node by hand, so
    // no adapter is needed to see what is passed on.
    TEST(ReflectionAdapterChangeNotify, OnlyARealRefreshLevelRequestsATreeUpdate)
    {
        const Nodes::PropertyRefreshLevel levels[] = { Nodes::PropertyRefreshLevel::Undefined, Nodes::PropertyRefreshLevel::RefreshNone,
            Nodes::PropertyRefreshLevel::RefreshValues };
        for (const Nodes::PropertyRefreshLevel level : levels)
        {
            std::vector<Nodes::PropertyRefreshLevel> requested;
            Value node = Value::CreateNode(std::string_view("PropertyEditor"));
            // The callback just returns the level of this round, standing in for the handler of a
            // reflected field.
            node[VQ::Name("ChangeNotify")] = Nodes::PropertyEditor::ChangeNotify.ValueToDom([level] { return level; });
            node[VQ::Name("RequestTreeUpdate")] =
                Nodes::PropertyEditor::RequestTreeUpdate.ValueToDom([&requested](Nodes::PropertyRefreshLevel asked) { requested.push_back(asked); });
            ReflectionAdapter::InvokeChangeNotify(node);
            const bool refresh = level == Nodes::PropertyRefreshLevel::RefreshValues;
            // Undefined and RefreshNone leave the list empty; RefreshValues arrives once and
            // unchanged.
            EXPECT_EQ(requested, refresh ? std::vector<Nodes::PropertyRefreshLevel>{ level } : std::vector<Nodes::PropertyRefreshLevel>{});
        }
        // A value without members to look for has to be passed over quietly.
        ReflectionAdapter::InvokeChangeNotify(VqTest::Dpe::Text("not a node"));
    }

    // Two marks are used: Disabled on the row's direct children, and AncestorDisabled on what lies
    // deeper. Being separate, they let a node's own state survive when the row is enabled again.
    TEST_F(ReflectionAdapterTest, DisablingARowMarksItsChildrenAndTheirDescendants)
    {
        const Path inner = Row("Inner");
        const Path count = Row("Count");
        const Value adapterNode = m_view.m_document;
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(adapterNode, true, inner).has_value());
        // A reference, so the checks below see the document as it stands after the patch.
        const Value& document = m_view.m_document;
        EXPECT_TRUE(Children(document, inner, "Label")[0].second[VQ::Name("Disabled")].GetBool());
        EXPECT_TRUE(Editor(document, inner).second[VQ::Name("Disabled")].GetBool());
        EXPECT_FALSE(document[count].HasMember(VQ::Name("AncestorDisabled"))); // rows are passed through
        EXPECT_TRUE(Editor(document, count).second[VQ::Name("AncestorDisabled")].GetBool());

        const std::size_t patches = m_view.m_patches.size();
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, true, inner).has_value());
        // Disabling a row twice changes nothing, so the view is not sent a second patch.
        EXPECT_EQ(m_view.m_patches.size(), patches);

        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, false, inner).has_value());
        EXPECT_FALSE(Editor(m_view.m_document, inner).second.HasMember(VQ::Name("Disabled")));
        EXPECT_FALSE(Editor(m_view.m_document, count).second.HasMember(VQ::Name("AncestorDisabled")));

        VqTest::RecordingTrace trace;
        // A path that leads nowhere is handled with a warning. A view may send one that was
        // overtaken by a rebuild.
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, true, Path("/0/99/3")).has_value());
        EXPECT_FALSE(trace.Warnings().empty());
    }

    TEST_F(ReflectionAdapterTest, EnablingANodeThatWasNeverDisabledKeepsTheOthersDisabled)
    {
        const Path inner = Row("Inner");
        const Path count = Row("Count");
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, true, inner).has_value());
        const Path countEditor = Editor(m_view.m_document, count).first;

        VqTest::RecordingTrace trace;
        // The count's editor is disabled only through its ancestor and has no mark of its own.
        // Enabling it has nothing to remove and must not touch the ancestor's mark either.
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, false, countEditor).has_value());
        EXPECT_TRUE(trace.Warnings().empty());
        // The disabled state lives in the document alone: a regenerated one would have lost it.
        const Value contents = m_adapter.GetContents();
        EXPECT_TRUE(Editor(contents, inner).second[VQ::Name("Disabled")].GetBool());
        EXPECT_TRUE(Editor(contents, count).second[VQ::Name("AncestorDisabled")].GetBool());
        EXPECT_FALSE(Editor(contents, count).second.HasMember(VQ::Name("Disabled")));
    }

    // Table > its first element's row > the "alpha" row: the element row enabled again while the table stays
    // disabled leaves what lies below it disabled through the table.
    TEST_F(ReflectionAdapterTest, EnablingARowUnderADisabledRowKeepsItsContentDisabled)
    {
        const Path table = Row("Table");
        const Path alpha = Row("alpha");
        // Dropping the last step of alpha's path gives its parent row; the check on the sizes
        // makes sure that this row lies directly below the table.
        Path element = alpha;
        element.Pop();
        ASSERT_EQ(element.Size(), table.Size() + 1);
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, true, table).has_value());
        ASSERT_TRUE(Editor(m_view.m_document, alpha).second[VQ::Name("AncestorDisabled")].GetBool());

        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, false, element).has_value());
        // AncestorDisabled does not say which ancestor set it, so before it is removed the rows
        // further up have to be examined.
        const Value kept = Editor(m_view.m_document, alpha).second;
        EXPECT_TRUE(kept.HasMember(VQ::Name("AncestorDisabled")) && kept[VQ::Name("AncestorDisabled")].GetBool())
            << "the alpha editor came back while its table is still disabled";

        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, false, table).has_value());
        // With the element row enabled before and the table now, no disabled ancestor is left and
        // the mark goes.
        EXPECT_FALSE(Editor(m_view.m_document, alpha).second.HasMember(VQ::Name("AncestorDisabled")));

        // The other way round: the element row disabled, the table disabled and enabled again.
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, true, element).has_value());
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, true, table).has_value());
        // The table's marks are taken back while the element row's own state stays, and that alone
        // is enough to keep alpha disabled.
        EXPECT_TRUE(Nodes::Adapter::SetNodeDisabled.InvokeOnDomNode(m_view.m_document, false, table).has_value());
        const Value still = Editor(m_view.m_document, alpha).second;
        EXPECT_TRUE(still.HasMember(VQ::Name("AncestorDisabled")) && still[VQ::Name("AncestorDisabled")].GetBool())
            << "the alpha editor came back while its element row is still disabled";
    }

    // Sets two ways of refreshing side by side: a tree update rebuilds the rows and sends the
    // difference, while a new object replaces the document.
    TEST_F(ReflectionAdapterTest, TreeUpdatesRegenerateAndNewValuesReset)
    {
        // Written past the adapter, so the document still shows the old value until an update is
        // requested.
        m_sample.m_inner.m_count = 8;
        const Value count = Editor(m_view.m_document, Row("Count")).second;
        // Invoked directly, the request rebuilds the rows even at this level. Leaving out needless
        // requests is up to the caller, as InvokeChangeNotify does.
        EXPECT_TRUE(Nodes::PropertyEditor::RequestTreeUpdate.InvokeOnDomNode(count, Nodes::PropertyRefreshLevel::RefreshNone).has_value());
        EXPECT_EQ(Editor(m_view.m_document, Row("Count")).second[VQ::Name("Value")].GetInt64(), 8);
        // The view got the new value as a patch and could keep its widgets.
        EXPECT_EQ(m_view.m_resets, 0);

        Sample other;
        other.m_inner.m_count = 11;
        m_adapter.SetValue(&other, VQ::VqTypeInfo<Sample>::Uuid());
        EXPECT_EQ(m_view.m_resets, 1);
        EXPECT_EQ(Editor(m_view.m_document, Row("Count")).second[VQ::Name("Value")].GetInt64(), 11);
    }

    TEST(ReflectionAdapterHash, HashesAreStableAndZeroForNoBytes)
    {
        const char bytes[] = "abc";
        // Zero is reserved for "no bytes", although the pointer is valid here.
        EXPECT_EQ(VQ::DocumentPropertyEditor::HashValueBytes(bytes, 0), 0u);
        const VQ::u64 hash = VQ::DocumentPropertyEditor::HashValueBytes(bytes, 3);
        EXPECT_EQ(hash, VQ::DocumentPropertyEditor::HashValueBytes(bytes, 3));
        // The length takes part in the hash: "ab" and "abc" from the same buffer differ.
        EXPECT_NE(hash, VQ::DocumentPropertyEditor::HashValueBytes(bytes, 2));
        // Shifting by 48 drops bytes 0 to 5, and the mask keeps the upper half of byte 6: 0x51 and
        // 0x5c both give 0x50.
        EXPECT_EQ((hash >> 48) & 0xf0, 0x50u); // byte 6 carries the name-based id's version
    }
} // namespace ReflectionAdapterTests
