// The template layer between the property rows and the handlers: which object a
// field's attributes are read against, which attributes reach the parent pass,
// and values that can be shown but not stored back.

#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TypedHandlerLayerTests
{
    using namespace VqToolsFramework;

    // The three ids differ so that a recorded call can be traced to the declaration its attribute
    // came from.
    constexpr VQ::u32 FieldTagId = 0x5a11f00d; // a serialize-element attribute of the inner field
    constexpr VQ::u32 OwnTagId = 0x5a11f00e; // an edit attribute of the inner field
    constexpr VQ::u32 HolderTagId = 0x5a11f00f; // an edit attribute of the field through which the outer object holds the inner one

    struct Inner
    {
        // Own is registered as an attribute by member pointer, so the number it yields is fetched
        // from an object when the attribute is read, unlike the constant stored under FieldTagId.
        VQ_TYPE_INFO(Inner, "{3E1F7A20-6C4B-4D8E-9F01-2A3B4C5D6E01}")
        int Own() const { return m_own; }
        int m_value = 0;
        int m_own = 11;
    };

    struct Outer
    {
        VQ_TYPE_INFO(Outer, "{3E1F7A20-6C4B-4D8E-9F01-2A3B4C5D6E02}")
        int Tag() const { return m_tag; }
        Inner m_inner;
        int m_tag = 22;
    };

    //! A value type only the test's handler edits, and a type that holds one without deriving from it.
    struct Meters
    {
        VQ_TYPE_INFO(Meters, "{3E1F7A20-6C4B-4D8E-9F01-2A3B4C5D6E03}")
        int m_amount = 0;
    };
    struct BoxedMeters
    {
        // The padding stands before m_meters, so the address of the box is not the address of the
        // Meters in it. Treating one as the other would read the padding's 0 instead of the
        // amount, which makes a skipped conversion visible.
        VQ_TYPE_INFO(BoxedMeters, "{3E1F7A20-6C4B-4D8E-9F01-2A3B4C5D6E04}")
        int m_padding = 0;
        Meters m_meters;
    };

    //! Lets a BoxedMeters be read as the Meters inside it.
    class UnboxMeters : public VQ::Serialize::IDataConverter
    {
    public:
        bool CanConvertFromType(const VQ::Uuid& typeId, const VQ::Serialize::ClassData&, VQ::SerializeContext&) override
        {
            return typeId == VQ::VqTypeInfo<BoxedMeters>::Uuid();
        }
        // Hands out a pointer into the box and copies nothing, so the result is valid only as long
        // as the box. For another type it returns false and leaves converted as it was.
        bool ConvertFromType(void*& converted, const VQ::Uuid& typeId, void* object, const VQ::Serialize::ClassData&, VQ::SerializeContext&) override
        {
            if (typeId != VQ::VqTypeInfo<BoxedMeters>::Uuid())
            {
                return false;
            }
            converted = &static_cast<BoxedMeters*>(object)->m_meters;
            return true;
        }
    };

    //! A node put together by hand, for shapes a built hierarchy does not produce.
    class HandMadeNode : public InstanceDataNode
    {
    public:
        using InstanceDataNode::m_classData;
        using InstanceDataNode::m_classElement;
        using InstanceDataNode::m_context;
        using InstanceDataNode::m_elementEditData;
        using InstanceDataNode::m_instances;
        using InstanceDataNode::m_parent;
    };

    // One attribute call as the handler received it. Tests compare whole vectors of these, so a
    // difference in pass, id, value, name or order fails.
    struct Consumed
    {
        bool m_parentPass;
        VQ::u32 m_id;
        int m_value; //!< -1 when the attribute did not read as a number
        // The name tells serialize attributes from edit attributes here: the field is "value" in
        // the serialize context and "Value" in the edit context.
        std::string m_debugName;

        bool operator==(const Consumed& other) const
        {
            return m_parentPass == other.m_parentPass && m_id == other.m_id && m_value == other.m_value && m_debugName == other.m_debugName;
        }
    };

    // GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace
    // of Consumed. The stream goes back to decimal after the id: the holder's attribute prints as
    // parent 5a11f00f=22 'Inner'.
    void PrintTo(const Consumed& c, std::ostream* out)
    {
        *out << (c.m_parentPass ? "parent " : "own ") << std::hex << c.m_id << std::dec << "=" << c.m_value << " '" << c.m_debugName << "'";
    }

    // Stands in for a real property handler: the tests call the base class's _Internal methods,
    // and the overrides here note what that layer passes on. The records pile up over calls until
    // a test clears them.
    template<class T>
    class RecordingHandler : public PropertyHandler<T, QLabel>
    {
    public:
        VQ::u32 GetHandlerName() const override { return 0x7e57ab1e; }
        QWidget* CreateGUI(QWidget* parent) override { return new QLabel(parent); }
        void ConsumeAttribute(QLabel*, VQ::u32 id, PropertyAttributeReader* reader, const char* debugName) override
        {
            Record(false, id, reader, debugName);
        }
        void ConsumeParentAttribute(QLabel*, VQ::u32 id, PropertyAttributeReader* reader, const char* debugName) override
        {
            Record(true, id, reader, debugName);
        }
        // Notes only the index and leaves the property untouched, so an empty m_writes shows that
        // the typed layer did not get as far as calling this.
        void WriteGUIValuesIntoProperty(std::size_t index, QLabel*, T&, InstanceDataNode*) override { m_writes.push_back(index); }
        bool ReadValuesIntoGUI(std::size_t index, QLabel* label, const T& value, InstanceDataNode*) override
        {
            // The branch is dropped at compile time for other types; with an ordinary if,
            // RecordingHandler<int> would not compile, since an int has no m_amount.
            if constexpr (std::is_same_v<T, Meters>)
            {
                // Each instance overwrites the text, so after several reads the label shows the
                // last one.
                label->setText(QString::number(value.m_amount));
            }
            m_reads.push_back(index);
            return true;
        }

        std::vector<Consumed> m_consumed;
        std::vector<std::size_t> m_reads;
        std::vector<std::size_t> m_writes;

    private:
        void Record(bool parentPass, VQ::u32 id, PropertyAttributeReader* reader, const char* debugName)
        {
            // The result of Read is not checked; a value still at -1 marks an attribute that could
            // not be read as an int. Values used in these tests must therefore not be -1.
            int value = -1;
            reader->Read(value);
            // A null name is stored as an empty string, because constructing a std::string from
            // null is undefined.
            m_consumed.push_back({ parentPass, id, value, debugName ? debugName : "" });
        }
    };

    class TypedHandlerLayerTest : public VqTest::EditorTest
    {
    protected:
        TypedHandlerLayerTest()
        {
            // Reflects the types into the stub application's context, which is new for each test
            // because the fixture is.
            VQ::SerializeContext& context = m_app.Serialize();
            context.Class<Inner>()->Field("value", &Inner::m_value)->Attribute(VQ::AttributeId(FieldTagId), 5);
            context.Class<Outer>()->Field("inner", &Outer::m_inner);
            context.CreateEditContext()
                ->Class<Inner>("Inner", "")
                ->DataElement(0, &Inner::m_value, "Value", "")
                ->Attribute(VQ::AttributeId(OwnTagId), &Inner::Own);
            // The edit context was created for Inner just above and is only fetched here, so both
            // classes end up in the same one.
            context.GetEditContext()
                ->Class<Outer>("Outer", "")
                ->DataElement(0, &Outer::m_inner, "Inner", "")
                ->Attribute(VQ::AttributeId(HolderTagId), &Outer::Tag);
            context.Class<Meters>()->Field("amount", &Meters::m_amount);
            // Only the padding is reflected. Nothing in the class data says that a Meters is
            // inside, which leaves the converter as the only way to reach it.
            context.Class<BoxedMeters>()->Field("padding", &BoxedMeters::m_padding);
        }

        // Looks among direct children only and returns the first match, or null if there is none.
        // The name is the one given to Field, such as "inner", not the edit label "Inner". Nodes
        // without element metadata are skipped because they have no name to compare.
        static InstanceDataNode* Child(InstanceDataNode& node, const char* name)
        {
            for (InstanceDataNode& child : node.GetChildren())
            {
                if (child.GetElementMetadata() && std::string(child.GetElementMetadata()->m_name) == name)
                {
                    return &child;
                }
            }
            return nullptr;
        }

        // Declared before m_app, so it is constructed first and destroyed last, and is in place
        // for the whole life of the application stub.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
    };

    TEST_F(TypedHandlerLayerTest, AFieldReadsItsAttributesOnItsObjectAndTheParentPassOnTheObjectHoldingIt)
    {
        Outer outer;
        InstanceDataHierarchy hierarchy;
        // The hierarchy is given the address of outer, so outer is declared first and outlives it.
        hierarchy.AddRootInstance(&outer, VQ::VqTypeInfo<Outer>::Uuid());
        hierarchy.Build(&m_app.Serialize(), 0);
        InstanceDataNode* inner = Child(hierarchy, "inner");
        ASSERT_NE(inner, nullptr);
        InstanceDataNode* value = Child(*inner, "value");
        ASSERT_NE(value, nullptr);

        RecordingHandler<int> handler;
        // A widget created without a parent has no Qt owner, so the test has to delete it.
        std::unique_ptr<QWidget> widget(handler.CreateGUI(nullptr));
        handler.ConsumeAttributes_Internal(widget.get(), value);

        // The own pass sees the field's attributes on the inner object; the parent pass sees the
        // same serialize-element attributes again and the holding field's edit attributes, on the outer object.
        const std::vector<Consumed> expected = {
            { false, FieldTagId, 5, "value" },
            { false, OwnTagId, outer.m_inner.m_own, "Value" },
            { true, FieldTagId, 5, "value" },
            { true, HolderTagId, outer.m_tag, "Inner" },
        };
        // Order counts in this comparison: the own pass comes before the parent pass, and within
        // each the serialize attribute comes before the edit attribute. The values are 5 and 11,
        // then 5 and 22.
        EXPECT_EQ(handler.m_consumed, expected);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(TypedHandlerLayerTest, ARootIsItsOwnOwnerAndANodeWithoutClassElementGetsNothing)
    {
        Inner inner;
        InstanceDataHierarchy hierarchy;
        hierarchy.AddRootInstance(&inner, VQ::VqTypeInfo<Inner>::Uuid());
        hierarchy.Build(&m_app.Serialize(), 0);
        InstanceDataNode* value = Child(hierarchy, "value");
        ASSERT_NE(value, nullptr);

        // A parentless node carrying the field's metadata: its own pass runs, its parent pass never does.
        HandMadeNode root;
        root.m_instances.push_back(&inner.m_value);
        // The metadata is borrowed from the node of a built hierarchy, so that the lack of a
        // parent is what sets this node apart. m_parent is not assigned.
        root.m_classData = value->GetClassMetadata();
        root.m_classElement = value->GetElementMetadata();
        root.m_elementEditData = value->GetElementEditMetadata();
        root.m_context = &m_app.Serialize();
        RecordingHandler<int> handler;
        std::unique_ptr<QWidget> widget(handler.CreateGUI(nullptr));
        handler.ConsumeAttributes_Internal(widget.get(), &root);
        // The two calls are the field's serialize attribute and its edit attribute. The size is
        // asserted because the next lines index into the vector.
        ASSERT_EQ(handler.m_consumed.size(), 2u);
        EXPECT_FALSE(handler.m_consumed[0].m_parentPass);
        EXPECT_FALSE(handler.m_consumed[1].m_parentPass);

        // Edit data alone is not enough: without a class element no attribute reaches the handler.
        handler.m_consumed.clear();
        // The edit data stays in place, so the class element is the one thing that changes between
        // this call and the one before.
        root.m_classElement = nullptr;
        handler.ConsumeAttributes_Internal(widget.get(), &root);
        EXPECT_TRUE(handler.m_consumed.empty());

        // An owner without instances is misuse: reported, and nothing is consumed.
        HandMadeNode empty;
        // The class element is set so that this node does not fall under the previous case; what
        // it lacks is an entry in m_instances.
        empty.m_classElement = value->GetElementMetadata();
        handler.ConsumeAttributes_Internal(widget.get(), &empty);
        EXPECT_TRUE(handler.m_consumed.empty());
        // The trace keeps the assert's text instead of letting it end the test, which is how
        // misuse can be checked here.
        EXPECT_TRUE(m_trace.HasAssert("No parent instance - there is no parent instance in the parent data node."));
    }

    TEST_F(TypedHandlerLayerTest, AValueThatOnlyConvertsIsShownButNeverWrittenBack)
    {
        UnboxMeters unbox;
        // The lookup returns const class data, and the cast allows the converter to be attached.
        // It goes on Meters, the type the handler wants, and not on BoxedMeters, the type the node
        // holds.
        auto* metersClass = const_cast<VQ::Serialize::ClassData*>(m_app.Serialize().FindClassData(VQ::VqTypeInfo<Meters>::Uuid()));
        ASSERT_NE(metersClass, nullptr);
        metersClass->m_dataConverter = &unbox;

        BoxedMeters first;
        BoxedMeters second;
        first.m_meters.m_amount = 4;
        second.m_meters.m_amount = 9;
        HandMadeNode node;
        // Two instances with different amounts show that each is converted on its own: reading
        // them in order leaves 9 in the label, not 4.
        node.m_instances = { &first, &second };
        // The node says BoxedMeters while the handler edits Meters. This mismatch is what sends
        // the read through the converter.
        node.m_classData = m_app.Serialize().FindClassData(VQ::VqTypeInfo<BoxedMeters>::Uuid());
        node.m_context = &m_app.Serialize();
        ASSERT_NE(node.m_classData, nullptr);

        RecordingHandler<Meters> handler;
        std::unique_ptr<QWidget> widget(handler.CreateGUI(nullptr));
        handler.ReadValuesIntoGUI_Internal(widget.get(), &node);
        EXPECT_EQ(handler.m_reads, (std::vector<std::size_t>{ 0, 1 }));
        EXPECT_EQ(static_cast<QLabel*>(widget.get())->text(), "9") << "each instance is shown through the conversion";
        EXPECT_TRUE(m_trace.Asserts().empty());

        // The trace was empty just before this call, so the asserts counted below come from
        // writing.
        handler.WriteGUIValuesIntoProperty_Internal(widget.get(), &node);
        EXPECT_TRUE(handler.m_writes.empty()) << "the write path has no conversion";
        const std::string castFailure = "Could not cast from the existing type ID to the actual typeid required by the editor.";
        std::size_t reported = 0;
        for (const std::string& message : m_trace.Asserts())
        {
            // Counts only messages containing the cast failure, so any other text in the trace
            // does not change the number. Two instances give 2.
            reported += message.find(castFailure) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(reported, 2u) << "one report per instance left unwritten";
        // The class data belongs to the application stub, which outlives this test body, while the
        // converter is a local. The pointer is cleared so that it does not dangle once unbox is
        // gone.
        metersClass->m_dataConverter = nullptr;
    }
} // namespace TypedHandlerLayerTests
