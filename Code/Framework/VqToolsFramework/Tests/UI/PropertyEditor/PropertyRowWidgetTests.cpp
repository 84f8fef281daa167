/*
 * Exercises a property row by reflecting small structs, building an instance hierarchy over live
 * objects and checking the row made for a chosen node. The fixture's constructor registers the
 * types, Build or BuildInto turns objects into nodes, Child finds a node by display name, and Row
 * creates, initializes and links a row for it. The tests then click, resize, clear or notify the
 * row and look at its labels, buttons, signals and return values. Two things are shared between
 * steps: the static validation counter, which a test sets before it relies on a refusal, and the
 * recorded trace, which is cleared where an assert must come from the very next call.
 */
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyStringLineEditCtrl.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/HostileNames.h>
#include <Support/ReadBesideFifo.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PropertyRowWidgetTests
{
    using namespace VqToolsFramework;

    // The first five are attribute ids, wrapped in VQ::AttributeId when the fixture registers
    // them. The two Refresh values at the end are not ids but what a change notification returns
    // to say how much must be refreshed.
    constexpr VQ::u32 ChangeNotifyId = 0xf793bc19;
    constexpr VQ::u32 ChangeValidateId = 0xc65d7180;
    constexpr VQ::u32 ForceAutoExpandId = 0x1a5c79d2;
    constexpr VQ::u32 ReadOnlyId = 0x3c5ecbf8;
    constexpr VQ::u32 RowAppearanceId = 0xe503b236;
    constexpr VQ::u32 RefreshValuesCrc = 0x28e720d4;
    constexpr VQ::u32 RefreshEntireTreeCrc = 0xefbc823c;

    // Innermost of three nested levels. Its value is registered with a notification that is a
    // member of Owner, so notifying from here has to climb past Middle to find the right object.
    struct Leaf
    {
        VQ_TYPE_INFO(Leaf, "{6A0E3C51-2B4D-4E6F-9A81-0C1D2E3F4A01}")
        float m_value = 0.0f;
    };

    struct Middle
    {
        VQ_TYPE_INFO(Middle, "{6A0E3C51-2B4D-4E6F-9A81-0C1D2E3F4A02}")
        Leaf m_leaf;
        int m_notified = 0;
        // Registered on m_leaf. It gives the weaker of the two refresh answers, so a test can tell
        // whether a stronger one from a row further up takes over.
        VQ::u32 Refresh() { return RefreshValuesCrc; }
    };

    struct Owner
    {
        VQ_TYPE_INFO(Owner, "{6A0E3C51-2B4D-4E6F-9A81-0C1D2E3F4A03}")
        Middle m_middle;
        // Three elements by default. A second Owner left untouched therefore differs in size from
        // one whose list was set to two.
        VQStd::vector<float> m_list{ 1.0f, 2.0f, 3.0f };
        std::array<float, 2> m_fixed{ 1.0f, 2.0f };
        // Null unless a test fills it, which is what gives the "(empty)" form of the pointer row's
        // label.
        std::shared_ptr<Leaf> m_pointer;
        VQStd::string m_text;
        float m_locked = 0.0f;
        float m_plain = 0.0f;
        // Not registered as a field, so it gets no node. It only counts how often OnChanged ran on
        // this particular object.
        int m_notified = 0;
        // Returns nothing, so it adds no refresh request of its own. Any refresh level seen after
        // it ran comes from a notification on a row above.
        void OnChanged() { ++m_notified; }
        VQ::u32 RefreshAll() { return RefreshEntireTreeCrc; }
    };

    // Element type of Shelf's list. The fixture does not register it; the test that uses it does
    // so itself.
    struct Item
    {
        VQ_TYPE_INFO(Item, "{6A0E3C51-2B4D-4E6F-9A81-0C1D2E3F4A04}")
        VQStd::string m_name;
        float m_weight = 0.0f;
        // Must be called on an Item. It is registered on the shelf's list but marked as owned by
        // the element class, and that mark decides which object it is invoked on.
        VQStd::string Name() const { return m_name; }
    };

    struct Shelf
    {
        VQ_TYPE_INFO(Shelf, "{6A0E3C51-2B4D-4E6F-9A81-0C1D2E3F4A05}")
        VQStd::vector<Item> m_items;
        int m_changes = 0;
        // The counterpart of Item::Name: an attribute for the elements whose function belongs to
        // the container's owner, so it has to run on the Shelf.
        void OnItemChanged() { ++m_changes; }
    };

    //! Accepts the first value it is asked about after a reset and refuses every later one.
    int s_validations = 0;
    // Ignores the value and its type; the answer depends on the shared counter alone. Starting
    // from 0, the first object is accepted and the second refused; starting from 1, the first
    // object is refused at once.
    VQ::Outcome<void, VQStd::string> AcceptOnce(void*, const VQ::Uuid&)
    {
        // The old count is compared and then raised, so a call that finds 0 succeeds and leaves 1
        // for the next one. The counter is static and carries over from one test to another unless
        // it is set again.
        if (s_validations++ > 0)
        {
            return VQ::Outcome<void, VQStd::string>::Failure("refused <b>4</b> & R&amp;D"); // a text that reads as mark-up
        }
        return VQ::Outcome<void, VQStd::string>::Success();
    }

    //! The handler registry, answering with one handler for strings.
    class Registry : public PropertyTypeRegistrationMessageBus::Handler
    {
    public:
        // The registry answers only while it is connected, so a test creates it before it
        // initializes the row that should find a handler. Declaring it before the row also keeps
        // m_strings alive until the row is destroyed.
        Registry() { BusConnect(); }
        ~Registry() override { BusDisconnect(); }
        void RegisterPropertyType(PropertyHandlerBase*) override {}
        void UnregisterPropertyType(PropertyHandlerBase*) override {}
        PropertyHandlerBase* ResolvePropertyHandler(VQ::u32, const VQ::Uuid& type) override
        {
            // The requested handler id is ignored and the type alone decides. A float row resolves
            // to nullptr here and so gets no handler, while a string row gets m_strings.
            return type == VQ::VqTypeInfo<VQStd::string>::Uuid() ? &m_strings : nullptr;
        }
        StringPropertyLineEditHandler m_strings;
    };

    // Owns the reflection, one hierarchy and the rows that tests make through Row. Tests that need
    // a second hierarchy, or one per loop pass, keep it local and pass it to BuildInto.
    class PropertyRowWidgetTest : public VqTest::EditorTest
    {
    protected:
        PropertyRowWidgetTest()
        {
            // Fields come first and the edit context second: serialization decides which members
            // become nodes, and the edit data then adds names and attributes to those members.
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<Leaf>()->Field("value", &Leaf::m_value);
            serialize.Class<Middle>()->Field("leaf", &Middle::m_leaf);
            serialize.Class<Owner>()
                ->Field("middle", &Owner::m_middle)
                ->Field("list", &Owner::m_list)
                ->Field("fixed", &Owner::m_fixed)
                ->Field("pointer", &Owner::m_pointer)
                ->Field("text", &Owner::m_text)
                ->Field("locked", &Owner::m_locked)
                ->Field("plain", &Owner::m_plain);
            VQ::EditContext* edit = serialize.CreateEditContext();
            // The display name differs from the type's name on purpose of the checks: a label
            // reading "Leaf Thing" can only have come from the edit data.
            edit->Class<Leaf>("Leaf Thing", "")
                ->DataElement(0, &Leaf::m_value, "Value", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Owner::OnChanged);
            // Gives the Leaf row forced expansion and a notification at once. The test that reuses
            // a row starts from this node, so that there is something to forget.
            edit->Class<Middle>("Middle", "")
                ->DataElement(0, &Middle::m_leaf, "Leaf", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Middle::Refresh)
                ->Attribute(VQ::AttributeId(ForceAutoExpandId), true);
            // Each element serves a different check. Middle asks for the strongest refresh, Locked
            // is read-only with an appearance that is not a divider, Plain has both a notification
            // and a validator, and Text has no attributes, which makes it the node for checking
            // that nothing is left over.
            edit->Class<Owner>("Owner", "")
                ->DataElement(0, &Owner::m_middle, "Middle", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Owner::RefreshAll)
                ->DataElement(0, &Owner::m_list, "List", "")
                ->DataElement(0, &Owner::m_fixed, "Fixed", "")
                ->DataElement(0, &Owner::m_pointer, "Pointer", "")
                ->DataElement(0, &Owner::m_text, "Text", "")
                ->DataElement(0, &Owner::m_locked, "Locked", "")
                ->Attribute(VQ::AttributeId(ReadOnlyId), true)
                ->Attribute(VQ::AttributeId(RowAppearanceId), "plain")
                ->DataElement(0, &Owner::m_plain, "Plain", "")
                ->Attribute(VQ::AttributeId(ChangeNotifyId), &Owner::OnChanged)
                ->Attribute(VQ::AttributeId(ChangeValidateId), &AcceptOnce);
        }

        ~PropertyRowWidgetTest() override
        {
            // Destroys the rows while the hierarchy, the application stub and the trace are all
            // still alive.
            m_rows.clear();
        }

        // Several objects become several roots of one hierarchy, so one node stands for the same
        // member in all of them, as when several things are edited together.
        void Build(std::vector<Owner*> objects) { BuildInto(m_hierarchy, objects); }
        void BuildInto(InstanceDataHierarchy& hierarchy, std::vector<Owner*> objects)
        {
            for (Owner* object : objects)
            {
                // The hierarchy works on the caller's own objects through these pointers. That is
                // why a test can read m_notified on its local Owner after notifying a row.
                hierarchy.AddRootInstance(object, VQ::VqTypeInfo<Owner>::Uuid());
            }
            // Roots are added before this call, since it is what creates the nodes that Child
            // searches.
            hierarchy.Build(&m_app.Serialize(), 0);
        }

        //! The nodes a row's signal carried, in order.
        template<class Signal>
        static std::shared_ptr<std::vector<InstanceDataNode*>> Record(PropertyRowWidget* row, Signal signal)
        {
            // Shared between the test and the connected lambda. The connection may live longer
            // than the test's own pointer, and the list then stays valid until the row is gone.
            auto nodes = std::make_shared<std::vector<InstanceDataNode*>>();
            QObject::connect(row, signal, [nodes](InstanceDataNode* node) { nodes->push_back(node); });
            return nodes;
        }

        // Looks at direct children only and returns the first match, or nullptr if there is none.
        // The name is the one shown in the editor, so "Middle" finds the member that is serialized
        // as "middle".
        InstanceDataNode* Child(InstanceDataNode* parent, const char* name)
        {
            for (InstanceDataNode& child : parent->GetChildren())
            {
                if (GetNodeDisplayName(child) == name)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        // Makes a row the way the tree would and keeps it in m_rows, so the returned pointer stays
        // valid while later rows are added, until m_rows is cleared. Both parent and node may be
        // null: a null node gives a bare row, which is enough for the expansion and selection
        // tests.
        PropertyRowWidget* Row(PropertyRowWidget* parent, InstanceDataNode* node, int depth = 0)
        {
            m_rows.push_back(std::make_unique<PropertyRowWidget>(nullptr));
            PropertyRowWidget* row = m_rows.back().get();
            row->Initialize(parent, node, depth, 100);
            if (parent)
            {
                // Initializing tells the child about its parent; this tells the parent about its
                // child. Expanding a whole subtree and showing an expander depend on the parent
                // knowing its children.
                parent->AddedChild(row);
            }
            return row;
        }

        // Declared first, so it is constructed before the other members and destroyed after them,
        // and can record what they report in between.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        InstanceDataHierarchy m_hierarchy;
        // Creation order is kept, and one test relies on that by taking the last entry as the
        // deepest row.
        std::vector<std::unique_ptr<PropertyRowWidget>> m_rows;
    };

    TEST_F(PropertyRowWidgetTest, TheIdentifierIgnoresCaseAndAnEmptyNameHidesTheLabel)
    {
        PropertyRowWidget row(nullptr);
        row.Initialize("Speed", nullptr, 0, 100);
        const VQ::u32 upper = row.GetIdentifier();
        // The row was given "Speed", but the identifier equals the checksum of "speed", so the
        // later change to lower case must leave it as it was.
        EXPECT_EQ(upper, VQ::u32(VQ::Crc32("speed")));
        EXPECT_FALSE(row.GetNameLabel()->isHidden());
        auto* layout = static_cast<QHBoxLayout*>(row.layout());
        // Item 0 of the layout is the name and item 1 the value, sharing the width 2 to 3. With
        // the name hidden both factors drop to 0, so an empty name column no longer claims two
        // fifths of the row.
        EXPECT_EQ(layout->stretch(0), 2);
        EXPECT_EQ(layout->stretch(1), 3);

        row.SetNameLabel("speed");
        EXPECT_EQ(row.GetIdentifier(), upper);
        row.SetNameLabel("");
        EXPECT_EQ(row.GetIdentifier(), 0u);
        EXPECT_TRUE(row.GetNameLabel()->isHidden());
        EXPECT_EQ(layout->stretch(0), 0);
        EXPECT_EQ(layout->stretch(1), 0);
    }

    TEST_F(PropertyRowWidgetTest, ANameThatReadsAsMarkupShowsItsOwnCharacters)
    {
        // Display names come from data, map keys among them. The row's label read them as mark-up: an image
        // naming a FIFO made it open the FIFO, and the GUI thread waited for a writer that never came.
        VqTest::TempFolder folder;
        const std::filesystem::path fifo = folder.Path() / "pipe.png";
        // One name per kind of mark-up: an image whose source is the FIFO, bold text and a link.
        // Read as rich text, the first would open the FIFO and the other two would lose their
        // tags.
        const std::string names[] = { "<img src=\"" + fifo.string() + "\">", "<b>x</b>", "<a href=\"x\">link</a>" };
        VqTest::ReadBesideFifoOnThisThread(fifo,
            [&]
            {
                for (const std::string& name : names)
                {
                    SCOPED_TRACE(name);
                    PropertyRowWidget row(nullptr);
                    row.Initialize(name.c_str(), nullptr, 0, 100);
                    // The description is the editor's own text and may use mark-up, unlike the
                    // name. The tool tip is therefore expected to read without its tags.
                    row.SetDescription(QStringLiteral("The editor's own <b>help</b>"));
                    row.resize(400, 30);
                    EXPECT_TRUE(VqTest::ShowExposed(row));
                    // Forces a real paint. A label that loads an image only when it is drawn would
                    // otherwise get through without touching the FIFO.
                    row.grab();
                    const VqQtComponents::ElidingLabel* label = row.GetNameLabel();
                    EXPECT_EQ(label->textFormat(), Qt::PlainText);
                    EXPECT_EQ(VqTest::ReadsAs(*label, label->text()).toStdString(), name);
                    // The name column is narrow: what it shows is the name's own start, cut with an ellipsis.
                    QString shown = VqTest::LabelShows(*label);
                    if (shown.endsWith(QChar(0x2026)))
                    {
                        // Only the ellipsis is cut off; what is left must be a literal prefix of
                        // the name. A label that dropped the tag in "<b>x</b>" would show "x",
                        // which is not how that name starts.
                        shown.chop(1);
                    }
                    // Every string starts with the empty string, so without this check a label
                    // showing nothing would pass the next one.
                    EXPECT_FALSE(shown.isEmpty());
                    EXPECT_TRUE(QString::fromStdString(name).startsWith(shown)) << shown.toStdString();
                    EXPECT_EQ(VqTest::ToolTipShows(row.toolTip()).toStdString(), "The editor's own help");
                }
                return 0;
            });
    }

    TEST_F(PropertyRowWidgetTest, ContainerRowsSummariseTheirSizeAndAskForEdits)
    {
        struct Case
        {
            std::size_t m_size;
            const char* m_label;
            bool m_clearEnabled;
        };
        // The label stays singular for 0 as well as for 1 and turns plural above that. Clearing is
        // offered only when there is something to clear, so 0 elements leave the button disabled.
        for (const Case& c : { Case{ 0, "0 element", false }, Case{ 1, "1 element", true }, Case{ 3, "3 elements", true } })
        {
            Owner owner;
            owner.m_list.resize(c.m_size, 1.0f);
            InstanceDataHierarchy hierarchy;
            BuildInto(hierarchy, { &owner });
            PropertyRowWidget* list = Row(nullptr, Child(&hierarchy, "List"));
            EXPECT_EQ(list->GetDefaultLabel()->text(), c.m_label);
            EXPECT_FALSE(list->GetDefaultLabel()->isHidden());
            ASSERT_TRUE(list->GetAddButton() && list->GetClearButton());
            EXPECT_FALSE(list->GetAddButton()->isHidden());
            EXPECT_EQ(list->GetClearButton()->isEnabled(), c.m_clearEnabled) << c.m_size;
            // The hierarchy is local to this pass of the loop. The rows that point to its nodes go
            // first.
            m_rows.clear();
        }

        Owner owner;
        Build({ &owner });
        InstanceDataNode* listNode = Child(&m_hierarchy, "List");
        PropertyRowWidget* list = Row(nullptr, listNode);
        // Being an element of an editable container is what gives a row its remove button, so this
        // row is linked to the list's row and stands for one of the list's nodes.
        PropertyRowWidget* element = Row(list, &listNode->GetChildren().front(), 1);
        ASSERT_NE(element->GetRemoveElementButton(), nullptr);
        EXPECT_FALSE(element->GetRemoveElementButton()->isHidden());

        auto add = Record(list, &PropertyRowWidget::onRequestedContainerAdd);
        auto clear = Record(list, &PropertyRowWidget::onRequestedContainerClear);
        auto remove = Record(element, &PropertyRowWidget::onRequestedContainerElementRemove);
        QTest::mouseClick(list->GetAddButton(), Qt::LeftButton);
        QTest::mouseClick(list->GetClearButton(), Qt::LeftButton);
        QTest::mouseClick(element->GetRemoveElementButton(), Qt::LeftButton);
        // Adding and clearing name the container's node, while removing names the element's own.
        // One entry in each list also shows that a click asks once. The row only asks: nothing
        // here carries the request out, so the element node compared below still exists.
        EXPECT_EQ(*add, (std::vector<InstanceDataNode*>{ listNode }));
        EXPECT_EQ(*clear, (std::vector<InstanceDataNode*>{ listNode }));
        EXPECT_EQ(*remove, (std::vector<InstanceDataNode*>{ &listNode->GetChildren().front() }));
    }

    TEST_F(PropertyRowWidgetTest, ContainersOfDifferingSizesCannotBeEditedOrExpanded)
    {
        Owner first;
        Owner second;
        // Two elements against the default three in the second object. There is no common set of
        // elements to show, so the row refuses expansion and editing.
        first.m_list = { 1.0f, 2.0f };
        Build({ &first, &second });
        InstanceDataNode* listNode = Child(&m_hierarchy, "List");
        PropertyRowWidget* list = Row(nullptr, listNode);
        EXPECT_EQ(list->GetDefaultLabel()->text(), "(DIFFERING SIZES)");
        EXPECT_TRUE(list->IsForbidExpansion());
        EXPECT_FALSE(list->IsExpanded());
        EXPECT_FALSE(list->IsContainerEditable());
        EXPECT_EQ(list->GetContainerSize(), 2);
        // The buttons are not created at all, rather than hidden. Code that reaches for them has
        // to check for null.
        EXPECT_EQ(list->GetAddButton(), nullptr);
        EXPECT_EQ(list->GetClearButton(), nullptr);
        // Whether a list of differing sizes has element nodes is left open. If it has, their rows
        // must not offer removal either.
        if (!listNode->GetChildren().empty())
        {
            EXPECT_EQ(Row(list, &listNode->GetChildren().front(), 1)->GetRemoveElementButton(), nullptr);
        }
    }

    TEST_F(PropertyRowWidgetTest, FixedArraysAndSmartPointersShowTheirOwnLabelsAndButtons)
    {
        Owner owner;
        Build({ &owner });
        InstanceDataNode* fixedNode = Child(&m_hierarchy, "Fixed");
        PropertyRowWidget* fixed = Row(nullptr, fixedNode);
        // A fixed array cannot change its size, so neither it nor its elements get buttons that
        // would do so.
        EXPECT_EQ(fixed->GetAddButton(), nullptr);
        EXPECT_EQ(fixed->GetClearButton(), nullptr);
        ASSERT_FALSE(fixedNode->GetChildren().empty());
        EXPECT_EQ(Row(fixed, &fixedNode->GetChildren().front(), 1)->GetRemoveElementButton(), nullptr);

        PropertyRowWidget* empty = Row(nullptr, Child(&m_hierarchy, "Pointer"));
        EXPECT_EQ(empty->GetDefaultLabel()->text(), "Leaf Thing (empty)");
        // Unlike the fixed array, a pointer row does have both buttons; the one for adding is
        // merely hidden. The null check comes first because the next line dereferences it.
        ASSERT_TRUE(empty->GetAddButton() && empty->GetClearButton());
        EXPECT_TRUE(empty->GetAddButton()->isHidden()) << "a pointer is filled another way than by adding";

        Owner filled;
        filled.m_pointer = std::make_shared<Leaf>();
        InstanceDataHierarchy other;
        BuildInto(other, { &filled });
        // The same edit name without the suffix, now that the pointer holds something.
        EXPECT_EQ(Row(nullptr, Child(&other, "Pointer"))->GetDefaultLabel()->text(), "Leaf Thing");
        // These rows include one on a node of the local hierarchy, which is destroyed when the
        // test returns, before the fixture clears its rows.
        m_rows.clear();
    }

    TEST_F(PropertyRowWidgetTest, ForcedExpansionShowsNoExpanderAndIndentsLikeALeaf)
    {
        Owner owner;
        Build({ &owner });
        InstanceDataNode* middleNode = Child(&m_hierarchy, "Middle");
        PropertyRowWidget* middle = Row(nullptr, middleNode);
        PropertyRowWidget* leaf = Row(middle, Child(middleNode, "Leaf"), 1);
        leaf->AddedChild(Row(leaf, &Child(middleNode, "Leaf")->GetChildren().front(), 2));
        // The arrow reflects the children known at the time of the call, so both updates come
        // after the rows have been linked.
        leaf->UpdateDropDownArrow();
        middle->UpdateDropDownArrow();
        EXPECT_TRUE(leaf->ForceAutoExpand());
        EXPECT_TRUE(!leaf->GetExpander() || leaf->GetExpander()->isHidden());
        // The row is at depth 1, so 14 * 1 + 16 gives 30. The row above, at depth 0 and with a
        // visible expander, gets 0: the extra 16 goes to a row that shows no expander.
        EXPECT_EQ(leaf->GetIndentationWidth(), 14 * 1 + 16);
        ASSERT_NE(middle->GetExpander(), nullptr);
        EXPECT_FALSE(middle->GetExpander()->isHidden());
        EXPECT_EQ(middle->GetIndentationWidth(), 0);
    }

    TEST_F(PropertyRowWidgetTest, CtrlClickExpandsTheWholeSubtreeAndEachRowReportsOnce)
    {
        // A chain of four rows without nodes: expansion depends on the links between rows, not on
        // any data behind them.
        PropertyRowWidget* top = Row(nullptr, nullptr);
        PropertyRowWidget* second = Row(top, nullptr, 1);
        PropertyRowWidget* third = Row(second, nullptr, 2);
        Row(third, nullptr, 3);
        for (PropertyRowWidget* row : { top, second, third })
        {
            // The three rows that have children need their expanders made before one can be
            // clicked. The fourth has no child and is left out.
            row->UpdateDropDownArrow();
        }
        std::vector<PropertyRowWidget*> reported;
        // Captured by reference, so the same connections can expect contraction once the test
        // flips it.
        bool expanding = true;
        for (auto& row : m_rows)
        {
            PropertyRowWidget* sender = row.get();
            QObject::connect(sender, &PropertyRowWidget::onUserExpandedOrContracted,
                [&reported, &expanding, sender](InstanceDataNode*, bool expanded)
                {
                    EXPECT_EQ(expanded, expanding);
                    reported.push_back(sender);
                });
        }
        top->resize(300, 24);
        ASSERT_TRUE(VqTest::ShowExposed(*top));
        QTest::mouseClick(top->GetExpander(), Qt::LeftButton, Qt::ControlModifier);
        // Parents report before their children, and the childless last row reports too. A
        // duplicate or a change of order would fail the comparison.
        EXPECT_EQ(reported, (std::vector<PropertyRowWidget*>{ top, second, third, m_rows.back().get() }));
        EXPECT_TRUE(third->IsExpanded());

        expanding = false;
        top->DoExpandOrContract(false, true);
        // Contracting with the second argument true walks the subtree again: four reports from the
        // click and four from this call make 8.
        EXPECT_EQ(reported.size(), 8u);
        reported.clear();
        expanding = true;
        QTest::mouseClick(top->GetExpander(), Qt::LeftButton);
        EXPECT_EQ(reported, (std::vector<PropertyRowWidget*>{ top }));
        // Without Ctrl only the clicked row opens. The second row was closed by the contraction
        // above, so it would be open here only if the click had spread downwards.
        EXPECT_FALSE(second->IsExpanded());
    }

    TEST_F(PropertyRowWidgetTest, OnlyAShortStillClickSelects)
    {
        PropertyRowWidget* row = Row(nullptr, nullptr);
        row->SetSelectionEnabled(true);
        row->resize(200, 24);
        ASSERT_TRUE(VqTest::ShowExposed(*row));
        auto selected = Record(row, &PropertyRowWidget::onRequestedSelection);

        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 10));
        // One pixel of movement still counts as a click and two do not. The count stays at 1
        // through the next two attempts, as the list is never emptied.
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(21, 10));
        EXPECT_EQ(selected->size(), 1);

        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 10));
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(22, 10));
        EXPECT_EQ(selected->size(), 1) << "moved two pixels";

        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, 10));
        // The limit scales with the platform's double-click time. For an interval of 400 ms this
        // waits 400 / 2 + 20 = 220 ms, just past half of it.
        QTest::qWait(QApplication::doubleClickInterval() / 2 + 20);
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_EQ(selected->size(), 1) << "held too long";

        row->SetSelected(true);
        EXPECT_TRUE(row->GetNameLabel()->property("selected").toBool());
        // Turning selection off also drops the current selection, so a row that cannot be selected
        // is not left looking selected.
        row->SetSelectionEnabled(false);
        EXPECT_FALSE(row->GetSelected());
        // Makes sure that the assert found below was raised by the following call and not earlier.
        m_trace.Clear();
        row->SetSelected(true);
        EXPECT_TRUE(m_trace.HasAssert("Property is not selectable"));
    }

    TEST_F(PropertyRowWidgetTest, ReinitializingAssertsAndAClearedRowForgetsItsNode)
    {
        Owner owner;
        Build({ &owner });
        InstanceDataNode* plain = Child(&m_hierarchy, "Plain");
        InstanceDataNode* middleNode = Child(&m_hierarchy, "Middle");
        PropertyRowWidget row(nullptr);
        row.Initialize(nullptr, Child(middleNode, "Leaf"), 0, 100);
        EXPECT_TRUE(row.ForceAutoExpand());
        // The row asserts but still takes the new node, so the caller ends up with a working row
        // for Plain rather than a stale one for Leaf.
        row.Initialize(nullptr, plain, 0, 100);
        EXPECT_TRUE(m_trace.HasAssert("Cannot re-initialize a Property row without uninitializing it."));
        EXPECT_EQ(row.GetNode(), plain);

        // The first Clear is legitimate, as the row is initialized. The trace is emptied after it,
        // and the second Clear is the one that must assert.
        row.Clear();
        m_trace.Clear();
        row.Clear();
        EXPECT_TRUE(m_trace.HasAssert("Cannot clear a property row unless it is initialized"));
        row.GetIdentifier();
        EXPECT_TRUE(m_trace.HasAssert("You may not call GetIdentifier on uninitialized rows."));

        // Text has no notification, no validator and no forced expansion. Whatever the checks
        // below still found would be left over from Leaf or Plain; Plain's OnChanged, for
        // instance, would raise m_notified to 1.
        row.Initialize(nullptr, Child(&m_hierarchy, "Text"), 0, 100);
        EXPECT_FALSE(row.ForceAutoExpand());
        EXPECT_EQ(row.DoPropertyNotify(), RefreshNone);
        EXPECT_EQ(owner.m_notified, 0) << "the notification of the earlier node is gone";
        EXPECT_FALSE(row.ShouldPreValidatePropertyChange());
    }

    TEST_F(PropertyRowWidgetTest, NotificationsRunOnTheirOwnersAndTheDeepestRefreshWins)
    {
        Owner objects[3];
        // Three roots, so one notification on the shared row has to reach three separate owners.
        Build({ &objects[0], &objects[1], &objects[2] });
        InstanceDataNode* middleNode = Child(&m_hierarchy, "Middle");
        InstanceDataNode* leafNode = Child(middleNode, "Leaf");
        PropertyRowWidget* middle = Row(nullptr, middleNode);
        PropertyRowWidget* leaf = Row(middle, leafNode, 1);
        PropertyRowWidget* value = Row(leaf, &leafNode->GetChildren().front(), 2);

        // Value's handler belongs to Owner, two levels above; Leaf's answers RefreshValues, Middle's RefreshEntireTree.
        EXPECT_EQ(value->DoPropertyNotify(), RefreshEntireTree);
        for (const Owner& owner : objects)
        {
            // Exactly one call per object: neither the first object alone nor three calls on the
            // same one.
            EXPECT_EQ(owner.m_notified, 1);
        }
        // Leaf's own answer is the weaker one, yet the result is the stronger one from the row
        // above it. This holds because the rows were linked, which lets the notification climb.
        EXPECT_EQ(leaf->DoPropertyNotify(), RefreshEntireTree);
    }

    TEST_F(PropertyRowWidgetTest, ReadOnlyByAttributeOutweighsTheQueryAndOtherAppearancesChangeNothing)
    {
        Owner owner;
        Build({ &owner });
        PropertyRowWidget row(nullptr);
        // Set before Initialize, so it is already in place when the row first works out whether it
        // is read-only. It answers that the row may be edited, and the attribute must win all the
        // same.
        row.SetReadOnlyQueryFunction([](const InstanceDataNode*) { return false; });
        row.Initialize(nullptr, Child(&m_hierarchy, "Locked"), 0, 100);
        EXPECT_TRUE(row.IsReadOnly());
        // Reading the attributes again must not let the query's answer replace the attribute.
        row.RefreshAttributesFromNode(false);
        EXPECT_TRUE(row.IsReadOnly());
        EXPECT_FALSE(row.HasDividerLook());
        EXPECT_TRUE(row.styleSheet().isEmpty());

        PropertyRowWidget queried(nullptr);
        // The other direction: Plain has no read-only attribute, so the query alone is enough.
        // Either source can lock a row, and neither can unlock what the other has locked.
        queried.SetReadOnlyQueryFunction([](const InstanceDataNode*) { return true; });
        queried.Initialize(nullptr, Child(&m_hierarchy, "Plain"), 0, 100);
        EXPECT_TRUE(queried.IsReadOnly());
    }

    TEST_F(PropertyRowWidgetTest, ARefusedValueIsShownOnceAndStopsTheCheck)
    {
        Owner first;
        Owner second;
        Build({ &first, &second });
        PropertyRowWidget* row = Row(nullptr, Child(&m_hierarchy, "Plain"));
        ASSERT_TRUE(row->ShouldPreValidatePropertyChange());
        float proposed = 4.0f;
        // Text has no validator, so any value passes, without a box and without touching the
        // counter.
        EXPECT_TRUE(Row(nullptr, Child(&m_hierarchy, "Text"))->ValidatePropertyChange(&proposed, VQ::VqTypeInfo<float>::Uuid()));

        // Two objects are asked in turn: the first finds 0 and accepts, the second finds 1 and
        // refuses. A single refusal is enough to reject the value for both.
        s_validations = 0;
        int boxes = 0;
        QString shown;
        // Set up before the check, because the box is modal and ValidatePropertyChange does not
        // return until it has been answered.
        VqTest::AnswerNextModal([&](QWidget* window)
        {
            if (auto* box = qobject_cast<QMessageBox*>(window))
            {
                ++boxes;
                shown = box->windowTitle() + ": " + VqTest::MessageBoxShows(*box);
                box->accept();
            }
        });
        EXPECT_FALSE(row->ValidatePropertyChange(&proposed, VQ::VqTypeInfo<float>::Uuid()));
        EXPECT_EQ(boxes, 1);
        // The box shows the refusal character for character: the tags stay visible and "&amp;" is
        // not turned into "&".
        EXPECT_EQ(shown.toStdString(), "Invalid Assignment: refused <b>4</b> & R&amp;D");
    }

    TEST_F(PropertyRowWidgetTest, TheRefusalBoxSitsOnTheActiveWindowElseOnTheEditorsMainWindow)
    {
        //! Answers with its main window only.
        struct EditorHost : EditorRequestBus::Handler
        {
            // The bus finds this host only during its lifetime, so the inner block further down
            // decides when an editor exists.
            EditorHost() { BusConnect(); }
            ~EditorHost() override { BusDisconnect(); }
            void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
            void OpenLuaEditor(const char*) override {}
            VQStd::string GetDefaultEntityIcon() override { return {}; }
            VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
            QWidget* GetMainWindow() override { return &m_mainWindow; }
            QWidget m_mainWindow;
        };

        Owner first;
        Owner second;
        Build({ &first, &second });
        PropertyRowWidget* row = Row(nullptr, Child(&m_hierarchy, "Plain"));
        float proposed = 4.0f;
        //! The parent of the refusal box, answered as a user would.
        auto refusalParent = [&]() -> QWidget*
        {
            // Starting at 1 makes the very first object refuse. The check stops there, which
            // matters because only one box is answered: a second one would be left waiting.
            s_validations = 1;
            QWidget* parent = nullptr;
            VqTest::AnswerNextModal([&](QWidget* window)
            {
                if (auto* box = qobject_cast<QMessageBox*>(window))
                {
                    // Read while the box is still open; the key press on the next line dismisses
                    // it.
                    parent = box->parentWidget();
                    QTest::keyClick(box, Qt::Key_Return);
                }
            });
            EXPECT_FALSE(row->ValidatePropertyChange(&proposed, VQ::VqTypeInfo<float>::Uuid()));
            return parent;
        };

        // An active window takes precedence, so a leftover one would make the next expectation
        // meaningless.
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        EXPECT_EQ(refusalParent(), nullptr) << "without an editor the box stands alone";
        {
            // The host's main window is never shown and so is not the active one. The box can only
            // have found it by asking the editor.
            EditorHost host;
            EXPECT_EQ(refusalParent(), &host.m_mainWindow);

            QWidget active;
            ASSERT_TRUE(VqTest::ShowActive(active));
            EXPECT_EQ(refusalParent(), &active) << "the window the user works in comes first";
        }
    }

    TEST_F(PropertyRowWidgetTest, AHandlerWidgetReplacesTheDefaultLabelAndFollowsReadOnly)
    {
        Registry registry;
        Owner owner;
        Build({ &owner });
        PropertyRowWidget row(nullptr);
        row.Initialize(nullptr, Child(&m_hierarchy, "Text"), 0, 100);
        ASSERT_EQ(row.GetHandler(), &registry.m_strings);
        // Finding a handler is enough to hide the default label, even before the handler's widget
        // has been handed over.
        EXPECT_TRUE(row.GetDefaultLabel()->isHidden());
        QWidget* widget = registry.m_strings.CreateGUI(&row);
        // Creating the widget and giving it to the row are separate steps; the row counts it as
        // its own only after this one.
        row.ConsumeChildWidget(widget);
        EXPECT_TRUE(row.HasChildWidgetAlready());
        EXPECT_NE(row.GetFirstTabWidget(), nullptr);
        row.SetReadOnlyQueryFunction([](const InstanceDataNode*) { return true; });
        // Setting the query has no effect on the widget by itself in this sequence; refreshing the
        // attributes is the step after which the widget is expected to be disabled.
        row.RefreshAttributesFromNode(false);
        EXPECT_FALSE(widget->isEnabled());
        row.Clear();
        EXPECT_FALSE(row.HasChildWidgetAlready());
    }

    TEST_F(PropertyRowWidgetTest, ElementAttributesAreReadAgainstTheOwnerOrTheElementAsTheyAsk)
    {
        constexpr VQ::u32 NameLabelOverrideId = 0x9ff79cab;
        VQ::SerializeContext& serialize = m_app.Serialize();
        serialize.Class<Item>()->Field("name", &Item::m_name)->Field("weight", &Item::m_weight);
        serialize.Class<Shelf>()->Field("items", &Shelf::m_items);
        // Adds to the edit context the fixture has already created, so Shelf is described next to
        // Owner.
        serialize.GetEditContext()
            ->Class<Shelf>("Shelf", "")
            ->DataElement(0, &Shelf::m_items, "Items", "")
            ->ElementAttribute(VQ::AttributeId(ChangeNotifyId), &Shelf::OnItemChanged);
        // A member of the element class: read against the shelf it would read foreign memory.
        VQ::Attribute* elementName = VQ::Internal::CreateAttribute(&Item::Name);
        // The two flags answer different questions. The first says the attribute is meant for the
        // elements' rows and not for the list's own; the second says the function is to be called
        // on the element and not on the shelf.
        elementName->SetDescribesChildren(true);
        elementName->SetChildClassOwned(true);
        VQ::Edit::ClassData* shelfEdit = serialize.FindClassData(VQ::VqTypeInfo<Shelf>::Uuid())->m_editData;
        // Items is the last element declared for Shelf, so back() is its edit data.
        shelfEdit->m_elements.back().m_attributes.emplace_back(VQ::AttributeId(NameLabelOverrideId), elementName);

        Shelf shelf;
        shelf.m_items = { Item{ "Apples", 1.0f }, Item{ "Pears", 2.0f } };
        InstanceDataHierarchy hierarchy;
        // Built by hand because BuildInto takes Owner objects only.
        hierarchy.AddRootInstance(&shelf, VQ::VqTypeInfo<Shelf>::Uuid());
        hierarchy.Build(&serialize, 0);
        InstanceDataNode* items = Child(&hierarchy, "Items");
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->GetChildren().size(), 2u);
        PropertyRowWidget* container = Row(nullptr, items);
        std::vector<PropertyRowWidget*> rows;
        for (InstanceDataNode& element : items->GetChildren())
        {
            rows.push_back(Row(container, &element, 1));
        }

        EXPECT_EQ(rows[0]->label(), "Apples");
        // A different name on each row shows that the function is called on that row's own
        // element. Two rows reading "Apples" would mean that the first element was used for both.
        EXPECT_EQ(rows[1]->label(), "Pears");
        EXPECT_EQ(rows[1]->GetNameLabel()->text(), "Pears") << "the label shows the element's own name";
        // If the flag for children were ignored, the list's row would try to take its name from an
        // element's function.
        EXPECT_EQ(container->label(), "Items") << "an attribute for the elements leaves the container's row alone";

        rows[1]->DoPropertyNotify(1);
        EXPECT_EQ(shelf.m_changes, 1) << "the shelf's notification runs on the shelf, not on the element";
    }

    TEST_F(PropertyRowWidgetTest, TheDragImageIsTheRowOnItsBackgroundInsideABorder)
    {
        QWidget holder;
        holder.resize(304, 200);
        auto* frame = new QFrame(&holder);
        // The row and its frame are allocated with parents, so Qt deletes them together with the
        // holder on the stack.
        auto* row = new PropertyRowWidget(frame);
        row->Initialize("Group", nullptr, 0, 100);
        row->setGeometry(0, 0, 300, 24);
        ASSERT_TRUE(VqTest::ShowExposed(holder));

        const QPixmap image = row->createDragImage(QColor("#8E863E"), QColor("#EAECAA"), 0.5f, PropertyRowWidget::DragImageType::RowOnly);
        // A pixmap counts device pixels. On a screen with ratio 2 the image is 600 wide, and 600 /
        // 2 gives the row's 300 again.
        const qreal ratio = image.devicePixelRatio();
        EXPECT_EQ(static_cast<int>(image.width() / ratio), 300);
        EXPECT_EQ(static_cast<int>(image.height() / ratio), 24);
        const QImage pixels = image.toImage();
        // The corner belongs to the border and is expected in the second colour at full strength,
        // while the middle of the row needs only to be not fully transparent.
        EXPECT_EQ(pixels.pixelColor(0, 0).rgb(), QColor("#EAECAA").rgb());
        EXPECT_GT(pixels.pixelColor(150, 12).alpha(), 0);
    }

    //! A value widget that asks its row for a new layout whenever it is resized, as a wrapping text does.
    //! Makes a value widget ask its row for a new layout whenever it is resized, as a wrapping text does.
    class Restless : public QObject
    {
    public:
        int m_resizes = 0;

    protected:
        // Each resize immediately asks for another layout. A row that answers every such request
        // by placing the value anew with another size would never come to rest, and m_resizes
        // would keep growing.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
            {
                ++m_resizes;
                static_cast<QWidget*>(watched)->updateGeometry();
            }
            // The event is only observed, so the widget still handles its own resize.
            return false;
        }
    };

    TEST_F(PropertyRowWidgetTest, AValueTooWideToShareTheRowGoesUnderItsNameAndComesBackWhenThereIsRoom)
    {
        Registry registry;
        Owner owner;
        Build({ &owner });
        Restless restless;
        PropertyRowWidget row(nullptr);
        // The handler's value widget, as wide as its fields need at least.
        const auto give = [&row, &registry, this](int least, QObject* filter = nullptr) {
            row.Initialize(nullptr, Child(&m_hierarchy, "Text"), 0, 100);
            QWidget* value = registry.m_strings.CreateGUI(&row);
            // Set before the row receives the widget, so the first layout already knows the
            // minimum width. The filter goes on before that too, so that the first placement is
            // counted.
            value->setMinimumSize(least, 20);
            if (filter)
            {
                value->installEventFilter(filter);
            }
            row.ConsumeChildWidget(value);
        };
        const auto fitTo = [&row](int width) {
            // Keeps the current height, since the row may have grown to hold two lines. Processing
            // events lets a layout that was posted for later take place before anyone looks.
            row.resize(width, row.height());
            QApplication::processEvents();
        };
        // Before margins, 240 - 220 leaves 20 pixels for the name, too few to share the line. At
        // 400 there are 180 left, and a value of 40 leaves 200 even at a width of 240.
        give(220);
        row.resize(240, 30);
        ASSERT_TRUE(VqTest::ShowActive(row));
        // Where a person sees the two: the value on the name's line, or on a line of its own beneath it.
        const auto placement = [&row]() -> std::string {
            const QWidget* name = row.GetNameLabel();
            const QWidget* value = row.GetChildWidget();
            // A value widget given to a shown row shows a moment later.
            if (!QTest::qWaitFor([value] { return value->isVisible(); }))
            {
                return "never shown";
            }
            QApplication::processEvents();
            // Both rectangles are mapped to the row's coordinates, so they can be compared
            // whatever widget each one is nested in.
            const QRect nameRect(name->mapTo(&row, QPoint(0, 0)), name->size());
            const QRect valueRect(value->mapTo(&row, QPoint(0, 0)), value->size());
            // Checked first, because a value sticking out of the row is wrong wherever the name
            // happens to be.
            if (!row.rect().contains(valueRect))
            {
                return "past the row's edge";
            }
            if (name->isHidden())
            {
                return "alone";
            }
            // QRect::bottom() is the last row of pixels inside the rectangle. A name at top 0 and
            // 20 high has bottom 19, so a value starting at 20 counts as beneath it and one
            // starting at 19 does not.
            if (valueRect.top() > nameRect.bottom())
            {
                // Having a line to itself, the name should get its full preferred width; being cut
                // there is reported as a separate outcome.
                return name->width() >= name->sizeHint().width() ? "under" : "under a cut name";
            }
            return valueRect.left() > nameRect.right() ? "beside" : "over the name";
        };
        struct Step
        {
            const char* what;
            std::function<void()> act;
            const char* expected;
        };
        // The steps run in order on one row, each from the state the last one left. Moving or
        // removing one changes what the following ones test: the 240 pixel width, for example, is
        // kept from the third step on.
        const Step steps[] = {
            { "a value too wide to share 240 px", [] {}, "under" },
            { "widened to 400 px", [&] { fitTo(400); }, "beside" },
            { "narrowed to 240 px again", [&] { fitTo(240); }, "under" },
            { "resized to the same width twice", [&] { fitTo(240); fitTo(240); }, "under" },
            // Back from the editor's pool (cleared, which hides it) for another property, at the same width.
            { "the pooled row given a narrow value", [&] { row.Clear(); give(40); row.show(); }, "beside" },
            { "given the wide value again", [&] { row.Clear(); give(220); row.show(); }, "under" },
            { "hidden and shown again", [&] { row.hide(); row.show(); }, "under" },
            { "its name emptied", [&] { row.SetNameLabel(""); }, "alone" },
            { "given a name again", [&] { row.SetNameLabel("Text"); }, "under" },
            { "a value that asks for a new layout at every resize", [&] { row.Clear(); give(220, &restless); row.show(); }, "under" },
        };
        for (const Step& step : steps)
        {
            step.act();
            EXPECT_EQ(placement(), step.expected) << step.what;
        }
        // Settled, the row places the value no more.
        const int resizes = restless.m_resizes;
        // Runs the event loop for a while, so that any pending layout gets its chance to resize
        // the value again.
        QTest::qWait(100);
        // Without a single resize the comparison below would hold as 0 == 0 and prove nothing.
        EXPECT_GT(resizes, 0) << "the value was never placed";
        EXPECT_EQ(restless.m_resizes, resizes) << "the row keeps rearranging itself";
    }

    TEST_F(PropertyRowWidgetTest, ARowBackFromThePoolIsNotMarkedAsOverridden)
    {
        Owner owner;
        Build({ &owner });
        PropertyRowWidget row(nullptr);
        row.Initialize(nullptr, Child(&m_hierarchy, "Text"), 0, 100);
        // The mark is published as a dynamic property on the row, which outlives a change of node
        // unless it is reset.
        row.SetOverridden(true);
        ASSERT_TRUE(row.property("IsOverridden").toBool());
        row.Clear();
        row.Initialize(nullptr, Child(&m_hierarchy, "Plain"), 0, 100);
        // Initializing asks whether the new property differs from its slice.
        EXPECT_FALSE(row.property("IsOverridden").toBool()) << "the new property carries the old one's mark";
        // Clearing twice, and marking the same twice, change nothing more.
        row.Clear();
        row.Clear();
        EXPECT_FALSE(row.property("IsOverridden").toBool());
    }
} // namespace PropertyRowWidgetTests
