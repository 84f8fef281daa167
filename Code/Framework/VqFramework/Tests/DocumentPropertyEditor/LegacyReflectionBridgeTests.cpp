/*
 * Runs VisitLegacyInMemoryInstance over small in-memory objects and checks which calls a visitor
 * receives, in what order and with which attributes. In most tests a RecordingVisitor turns the
 * calls into text lines, which are compared as one list, and keeps attributes by path for single
 * lookups. Other visitors write through the walk, start a second walk from inside a callback, or
 * check that begins and ends pair up. The walk is driven by class registrations, so tests with
 * types of their own register the serialize fields first, then the edit data, and walk last.
 */
#include "ReflectionFixture.h"

#include <VqFramework/DocumentPropertyEditor/Reflection/InstanceVisitor.h>

#include <VqCore/DOM/DomUtils.h>

#include <Tests/Common/RecordingTrace.h>

namespace
{
    using namespace VqTest::Reflected;
    using VQ::Reflection::VisitLegacyInMemoryInstance;
    using Strings = std::vector<std::string>;

    class LegacyReflectionBridge : public ReflectionFixture
    {
    };

    // The lists are compared whole, so an extra, missing or moved call fails just as a wrong value
    // does. Paths are built from field names and element positions: the first table entry is
    // /table/0 and its value /table/0/1, the pair's second member. The key gets no line of its
    // own; its text "alpha" serves as the value's label.
    TEST_F(LegacyReflectionBridge, WalksFieldsDepthFirstWithPathsAndLabels)
    {
        // A map's pairs are labelled by their class; their values take the key's text.
        const std::string kPairName = m_application.Serialize().FindClassData(
            VQ::VqTypeInfo<VQStd::pair<VQStd::string, int>>::Uuid())->m_name;
        Sample sample;
        RecordingVisitor visitor;
        VisitLegacyInMemoryInstance(&visitor, &sample, VQ::VqTypeInfo<Sample>::Uuid(), &m_application.Serialize());
        EXPECT_EQ(visitor.m_lines, (Strings{
                                       "begin  Sample",
                                       "begin  Base", // a base class shares its object's path
                                       "float /weight Weight = 1.500000",
                                       "end ",
                                       "bool /enabled Enabled = 1",
                                       "begin /inner Inner",
                                       "int /inner/count Count = 3",
                                       "end /inner",
                                       "begin /list List",
                                       "int /list/0 [0] = 10",
                                       "int /list/1 [1] = 20",
                                       "int /list/2 [2] = 30",
                                       "end /list",
                                       "begin /table Table",
                                       "begin /table/0 " + kPairName,
                                       "int /table/0/1 alpha = 1",
                                       "end /table/0",
                                       "begin /table/1 " + kPairName,
                                       "int /table/1/1 beta = 2",
                                       "end /table/1",
                                       "end /table",
                                       "begin /tags Tags",
                                       "int /tags/0 - = 7",
                                       "end /tags",
                                       "begin /name Name", // strings are objects to the walk
                                       "end /name",
                                       "end ",
                                   }));
    }

    // Attributes are looked up by path, so objects that report the same path share one entry here.
    // Sample and its Base both report the empty path.
    TEST_F(LegacyReflectionBridge, DescribesEachValuesPlace)
    {
        using Descriptor = VQ::Reflection::DescriptorAttributes;
        Sample sample;
        RecordingVisitor visitor;
        VisitLegacyInMemoryInstance(&visitor, &sample, VQ::VqTypeInfo<Sample>::Uuid(), &m_application.Serialize());
        auto& attributes = visitor.m_attributes;
        // The attribute is read as a 64-bit number and narrowed, to match the 32-bit constants it
        // is compared with.
        auto visibility = [&attributes](const std::string& path)
        { return static_cast<VQ::u32>(attributes[path].at("Visibility").GetUint64()); };

        EXPECT_EQ(visibility(""), 0xef428f20u); // the object's own row is left out, its fields show
        EXPECT_EQ(visibility("/enabled"), 0xa43c82ddu);
        EXPECT_EQ(attributes["/weight"].at("Description").GetString(), "How heavy");
        // The list holds 10, 20 and 30, so the last element has index 2, the same number that ends
        // its path.
        EXPECT_EQ(attributes["/list/2"].at("ContainerIndex").GetUint64(), 2u);
        // An element refers to the container that holds it, while the container's own row carries
        // Container. The list is a plain field of Sample, not an element of something else, so it
        // has no ParentContainer.
        EXPECT_TRUE(attributes["/list/2"].contains("ParentContainer"));
        EXPECT_FALSE(attributes["/list"].contains("ParentContainer"));
        EXPECT_TRUE(attributes["/list"].contains("Container"));
        // Elements of maps and sets have no index; set elements are read-only and unlabelled.
        EXPECT_FALSE(attributes["/table/0"].contains("ContainerIndex"));
        // The key is not visited, so the row of its value is where KeyValue is found.
        EXPECT_TRUE(attributes["/table/0/1"].contains("KeyValue"));
        EXPECT_TRUE(attributes["/tags/0"].at("Disabled").GetBool());
        EXPECT_FALSE(attributes["/tags/0"].contains("Label"));
        // The field is absent from the walk altogether, not merely marked hidden. The check uses
        // contains because indexing would create the entry it looks for.
        EXPECT_FALSE(attributes.contains("/unshown"));
        // The recorder's keys are strings, so the descriptor's name is converted before the
        // lookup.
        const VQ::Dom::Value& parent = attributes["/inner/count"].at(std::string(Descriptor::ParentInstance.GetStringView()));
        // The parent travels as an opaque value holding a PointerObject; any_cast throws if it
        // holds another type. The address has to be that of the member inside sample, which shows
        // that the walk hands out the live object and not a copy.
        EXPECT_EQ(std::any_cast<VQ::PointerObject>(parent.GetOpaqueValue()).m_address, &sample.m_inner);
    }

    TEST_F(LegacyReflectionBridge, AReadWriteVisitorChangesTheObjectAndAReaderSeesTheSameWalk)
    {
        // Overrides the int overload alone; values of other types go to whatever the interface
        // does by default. The parameter is a reference into the walked object, so the assignment
        // changes the object itself.
        struct Doubler : VQ::Reflection::IReadWrite
        {
            void Visit(int& value, const VQ::Reflection::IAttributes&) override { value *= 2; }
        };
        Sample sample;
        // Recorded before the write, so that the shape of the walk can be compared with the one
        // made afterwards.
        RecordingVisitor before;
        VisitLegacyInMemoryInstance(&before, &sample, VQ::VqTypeInfo<Sample>::Uuid(), &m_application.Serialize());
        Doubler doubler;
        VisitLegacyInMemoryInstance(&doubler, &sample, VQ::VqTypeInfo<Sample>::Uuid(), &m_application.Serialize());
        // Each int that the walk reaches is doubled once: the list goes from 10, 20, 30 to 20, 40,
        // 60 and the count from 3 to 6. A second visit to the same value would show up as a factor
        // of four.
        EXPECT_EQ(sample.m_list, (VQStd::vector<int>{ 20, 40, 60 }));
        EXPECT_EQ(sample.m_inner.m_count, 6);
        // The walk does not reach this field, so the writer must leave it at 9.
        EXPECT_EQ(sample.m_unshown, 9);
        // Indexing inserts a zero when the key is missing, so a lost entry fails here as 0 against
        // 4.
        EXPECT_EQ(sample.m_table["beta"], 4);

        RecordingVisitor after;
        VisitLegacyInMemoryInstance(&after, &sample, VQ::VqTypeInfo<Sample>::Uuid(), nullptr); // the application's context
        // The number of lines is compared and not their text, because the doubled values print
        // differently: "Count = 3" has become "Count = 6".
        ASSERT_EQ(after.m_lines.size(), before.m_lines.size());
        EXPECT_NE(std::find(after.m_lines.begin(), after.m_lines.end(), "int /inner/count Count = 6"), after.m_lines.end());
    }

    // Fields outside the groups come first, then each group with its own fields. A group is
    // reported as an object at its owner's path, here the empty one, and does not lengthen the
    // paths inside it: c stays /c, not /G/c.
    TEST_F(LegacyReflectionBridge, GroupsFollowTheirObjectAndUiElementsFollowTheirField)
    {
        Grouped grouped;
        RecordingVisitor visitor;
        VisitLegacyInMemoryInstance(&visitor, &grouped, VQ::VqTypeInfo<Grouped>::Uuid(), &m_application.Serialize());
        EXPECT_EQ(visitor.m_lines, (Strings{
                                       "begin  Grouped",
                                       "int /a A = 1",
                                       "begin  Grouped", // the UI element, labelled by its class
                                       "end ",
                                       "int /b B = 2",
                                       "begin  G",
                                       "int /c C = 3",
                                       "int /d D = 4",
                                       "end ",
                                       "begin  _GROUP[1]",
                                       "int /e E = 5",
                                       "end ",
                                       "end ",
                                   }));
    }

    // The bool gets no line of its own; the begin labelled Switch takes its place, and x is nested
    // inside it. Object and header both report the empty path, so the attribute check depends on
    // the recorder keeping the later of the two.
    TEST_F(LegacyReflectionBridge, AGroupBoundToAFieldIsThatFieldAndHoldsTheOthers)
    {
        Toggled toggled;
        RecordingVisitor visitor;
        VisitLegacyInMemoryInstance(&visitor, &toggled, VQ::VqTypeInfo<Toggled>::Uuid(), &m_application.Serialize());
        EXPECT_EQ(visitor.m_lines, (Strings{ "begin  Toggled", "begin  Switch", "int /x X = 5", "end ", "end " }));
        EXPECT_EQ(visitor.m_attributes[""].at("ValueType"), VQ::Dom::Utils::TypeIdToDomValue(VQ::VqTypeInfo<bool>::Uuid()))
            << "the last value at the empty path is the header, which stands for the bool";
    }

    //! Values the edit context does not describe: their owner's class hands out edit data for them.
    struct Undescribed
    {
        VQ_TYPE_INFO(Undescribed, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D21}")
        int m_speed = 4;
        int m_unknown = 1;
    };
    // Owner side of the lookup: its field m_values names EditDataOf in an attribute, and the walk
    // asks that function about the values inside.
    struct Provider
    {
        VQ_TYPE_INFO(Provider, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D22}")
        Undescribed m_values;
        // Borrowed, not owned. What it points to must stay alive for as long as the object is
        // walked; null means that the speed has no edit data either.
        const VQ::Edit::ElementData* m_speedEditData = nullptr;
        //! Only the speed has edit data, and only as an int.
        static const VQ::Edit::ElementData* EditDataOf(const void* owner, const void* element, const VQ::Uuid& type)
        {
            // The cast from void is unchecked, so the owner passed in has to be the address of a
            // Provider.
            const auto* provider = static_cast<const Provider*>(owner);
            // The value is recognised by its address within the live owner, so a copy of it would
            // not match. The type is compared as well because m_speed is the first member of
            // m_values and the two can share an address; only the type tells the int from the
            // struct around it.
            return element == &provider->m_values.m_speed && type == VQ::VqTypeInfo<int>::Uuid() ? provider->m_speedEditData : nullptr;
        }
    };

    TEST_F(LegacyReflectionBridge, AValueWithoutEditDataTakesTheOneItsOwnersClassHandsOut)
    {
        VQ::SerializeContext& serialize = m_application.Serialize();
        // Undescribed is registered for serialization only. Its two fields are therefore known to
        // the walk but have no edit data of their own.
        serialize.Class<Undescribed>()->Field("speed", &Undescribed::m_speed)->Field("unknown", &Undescribed::m_unknown);
        serialize.Class<Provider>()->Field("values", &Provider::m_values);
        m_edit->Class<Provider>("Provider", "")
            ->DataElement(0, &Provider::m_values, "Values", "")
            ->Attribute("DynamicEditDataProvider", &Provider::EditDataOf);

        VQ::Edit::ElementData speed;
        speed.m_name = "Speed";
        speed.m_description = "How fast";
        speed.m_attributes.emplace_back(VQ::AttributeId(VQ::Serialize::NameCrc("Min")), new VQ::AttributeData<int>(3));
        Provider provider;
        // Has to be set before the walk, as EditDataOf returns this pointer while the walk is
        // running.
        provider.m_speedEditData = &speed;
        RecordingVisitor visitor;
        VisitLegacyInMemoryInstance(&visitor, &provider, VQ::VqTypeInfo<Provider>::Uuid(), &serialize);
        // Comes after the walk, which still reads Min through the provider's pointer. The checks
        // below use what the visitor recorded, not this list.
        speed.ClearAttributes();

        EXPECT_EQ(visitor.m_lines, (Strings{ "begin  Provider", "begin /values Values", "int /values/speed Speed = 4", "end /values", "end " }))
            << "a value the provider does not know stays hidden";
        EXPECT_EQ(visitor.m_attributes["/values/speed"].at("Description").GetString(), "How fast");
        EXPECT_EQ(visitor.m_attributes["/values/speed"].at("Min").GetInt64(), 3) << "the provided element's attributes reach the value";
    }

    // Kind makes two distinct types with the same fields and different ids, so both can be
    // registered in one context with different edit data. Kind 0 has a plain group, Kind 1 a group
    // switched by m_on.
    template<int Kind>
    struct GroupedUi
    {
        VQ_TYPE_INFO(GroupedUi, Kind == 0 ? "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D31}" : "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D32}")
        bool m_on = true;
        int m_c = 3;
        int m_d = 4;
    };

    // A UI element declared inside a group is shown there, right after the group's header or after the field it
    // follows; a group switched by a field is no different.
    TEST_F(LegacyReflectionBridge, UiElementsInsideAGroupFollowTheirFieldThere)
    {
        VQ::SerializeContext& serialize = m_application.Serialize();
        // Registers one Holder type, walks it and returns the recorded lines. Kind is deduced from
        // the integral_constant argument, which spares the caller from naming the lambda's
        // template parameter. Each Kind is walked once, since a call also registers the class.
        auto walk = [&]<int Kind>(std::integral_constant<int, Kind>)
        {
            using Holder = GroupedUi<Kind>;
            serialize.Class<Holder>()->Field("on", &Holder::m_on)->Field("c", &Holder::m_c)->Field("d", &Holder::m_d);
            // Order matters in this chain: what follows the group element belongs to the group.
            // AtTop comes before the first field and so follows the header, while AfterC follows
            // c.
            m_edit->Class<Holder>("Holder", "")
                ->ClassElement(GroupId, "G")
                ->ClassElement(UiElementId, "AtTop")
                ->DataElement(0, &Holder::m_on, "On", "")
                ->DataElement(0, &Holder::m_c, "C", "")
                ->ClassElement(UiElementId, "AfterC")
                ->DataElement(0, &Holder::m_d, "D", "");
            if (Kind == 1)
            {
                // Switched by its first field, which the header then stands for.
                const VQ::Serialize::ClassData* holder = serialize.FindClassData(VQ::VqTypeInfo<Holder>::Uuid());
                // Relies on position: front() is the group because it is declared first, and
                // m_elements[0] is "on" because it is the first registered field. Reordering
                // either chain would bind something else. The cast is needed because the class
                // data is found as const, while the edit element keeps a non-const pointer.
                holder->m_editData->m_elements.front().m_serializeClassElement = const_cast<VQ::Serialize::ClassElement*>(&holder->m_elements[0]);
            }
            Holder holder;
            RecordingVisitor visitor;
            VisitLegacyInMemoryInstance(&visitor, &holder, VQ::VqTypeInfo<Holder>::Uuid(), &serialize);
            return visitor.m_lines;
        };
        // UI elements carry the class label Holder, not "AtTop" or "AfterC", so their position
        // alone tells them apart.
        EXPECT_EQ(walk(std::integral_constant<int, 0>()),
            (Strings{ "begin  Holder", "begin  G", "begin  Holder", "end ", "bool /on On = 1", "int /c C = 3", "begin  Holder", "end ",
                "int /d D = 4", "end ", "end " }));
        // Differs from the plain group by one line: "bool /on On = 1" is gone, since the header
        // stands for that field. Both UI elements keep their places.
        EXPECT_EQ(walk(std::integral_constant<int, 1>()),
            (Strings{ "begin  Holder", "begin  G", "begin  Holder", "end ", "int /c C = 3", "begin  Holder", "end ", "int /d D = 4", "end ",
                "end " }))
            << "switched by a field";
    }

    TEST_F(LegacyReflectionBridge, WithoutAnEditContextNothingIsVisited)
    {
        // Must exist before the walk starts, or the assert raised during it would not be recorded.
        VqTest::RecordingTrace trace;
        // A context of the test's own, given no edit context. The walk has to assert and return
        // without a single call, not even a begin and end for the root.
        VQ::SerializeContext bare;
        Inner inner;
        RecordingVisitor visitor;
        VisitLegacyInMemoryInstance(&visitor, &inner, VQ::VqTypeInfo<Inner>::Uuid(), &bare);
        EXPECT_TRUE(visitor.m_lines.empty());
        EXPECT_TRUE(trace.HasAssert("LegacyReflectionBridge relies on EditContext"));
    }

    struct GroupedKey
    {
        VQ_TYPE_INFO(GroupedKey, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D41}")
        bool m_on = true;
        int m_id = 0;
        // The map orders its keys with this, so keys with equal ids count as the same key whatever
        // m_on holds.
        bool operator<(const GroupedKey& other) const { return m_id < other.m_id; }
    };
    struct KeyedByGroups
    {
        VQ_TYPE_INFO(KeyedByGroups, "{51C0E6A2-3B7D-4E10-8C21-0D9A1B2C3D42}")
        VQStd::map<GroupedKey, int> m_byKey{ { GroupedKey{ true, 7 }, 70 } };
    };

    // A key is never visited: the groups and UI elements of its class are not either, or a group switched by one
    // of the key's fields would appear inside the pair as that field, editable.
    TEST_F(LegacyReflectionBridge, AMapKeyShowsNothingItDeclares)
    {
        VQ::SerializeContext& serialize = m_application.Serialize();
        serialize.Class<GroupedKey>()->Field("on", &GroupedKey::m_on)->Field("id", &GroupedKey::m_id);
        serialize.Class<KeyedByGroups>()->Field("byKey", &KeyedByGroups::m_byKey);
        m_edit->Class<GroupedKey>("GroupedKey", "")
            ->ClassElement(GroupId, "KG")
            ->DataElement(0, &GroupedKey::m_on, "On", "")
            ->DataElement(0, &GroupedKey::m_id, "Id", "")
            ->ClassElement(UiElementId, "KeyUi");
        m_edit->Class<KeyedByGroups>("KeyedByGroups", "")->DataElement(0, &KeyedByGroups::m_byKey, "ByKey", "");
        const VQ::Serialize::ClassData* key = serialize.FindClassData(VQ::VqTypeInfo<GroupedKey>::Uuid());
        // Binds the key's group to its "on" field, again by position. This is the case that would
        // put an editable bool inside the pair if the walk entered the key.
        key->m_editData->m_elements.front().m_serializeClassElement = const_cast<VQ::Serialize::ClassElement*>(&key->m_elements[0]);
        KeyedByGroups holder;
        RecordingVisitor visitor;
        VisitLegacyInMemoryInstance(&visitor, &holder, VQ::VqTypeInfo<KeyedByGroups>::Uuid(), &serialize);
        // Neither KG, KeyUi nor a field of the key appears. The value is labelled "int" after its
        // type, whereas a string key lends its text, as "alpha" does in the Sample walk.
        EXPECT_EQ(visitor.m_lines,
            (Strings{ "begin  KeyedByGroups", "begin /byKey ByKey", "begin /byKey/0 VQStd::pair<GroupedKey, int>", "int /byKey/0/1 int = 70",
                "end /byKey/0", "end /byKey", "end " }));
        // The root is the one object at the empty path here, so the type recorded there must still
        // be that of the holder.
        EXPECT_EQ(visitor.m_attributes[""].at("ValueType"), VQ::Dom::Utils::TypeIdToDomValue(VQ::VqTypeInfo<KeyedByGroups>::Uuid()));
    }
} // namespace

namespace
{
    using namespace VqTest::Reflected;

    class LegacyReflectionBridgeReentry : public ReflectionFixture
    {
    };

    //! From inside every call it asks the walker all it answers, and walks the same object again from inside the
    //! first object begin and the first value.
    class ReenteringVisitor : public RecordingVisitor
    {
    public:
        // Both pointers are borrowed and must outlive the visitor's walks. The object has to be a
        // Sample, because Reenter walks it under that type id whatever was passed.
        ReenteringVisitor(void* object, VQ::SerializeContext* context)
            : m_object(object)
            , m_context(context)
        {
        }
        void VisitObjectBegin(const VQ::Reflection::IObjectAccess& access, const VQ::Reflection::IAttributes& attributes) override
        {
            Ask(access, attributes);
            RecordingVisitor::VisitObjectBegin(access, attributes);
            // Runs after the begin has been recorded, so the outer list is already up to date when
            // the nested walk starts.
            Reenter();
        }
        void VisitObjectEnd(const VQ::Reflection::IObjectAccess& access, const VQ::Reflection::IAttributes& attributes) override
        {
            Ask(access, attributes);
            RecordingVisitor::VisitObjectEnd(access, attributes);
        }
        void Visit(int value, const VQ::Reflection::IAttributes& attributes) override
        {
            RecordingVisitor::Visit(value, attributes);
            Reenter();
        }

        // Gets one entry for each begin and each end, since Ask runs in both.
        std::vector<std::string> m_types;
        // One recorded walk per re-entry, in the order they were started.
        std::vector<std::vector<std::string>> m_inner;

    private:
        void Ask(const VQ::Reflection::IObjectAccess& access, const VQ::Reflection::IAttributes& attributes)
        {
            m_types.push_back(std::string(access.GetTypeName()) + (access.Get() ? "" : " (no address)"));
            int listed = 0;
            attributes.ListAttributes([&listed, &attributes](VQ::Name group, VQ::Name name, const VQ::Dom::Value& value)
                {
                    ++listed;
                    // Compares addresses, not contents: a lookup by group and name must return the
                    // very value that the listing passes to the callback.
                    EXPECT_EQ(attributes.Find(group, name), &value) << name.GetStringView().data();
                });
            // The two must agree: an empty type id goes with the placeholder name, and a real id
            // with another name.
            EXPECT_EQ(access.GetType() == VQ::Uuid(), access.GetTypeName() == "<unregistered type>");
        }
        void Reenter()
        {
            // Limits the nested walks to two; later calls return at once. In a Sample walk the
            // first two calls to get here are the begins of Sample and of its Base, which both
            // come before the first int.
            if (m_inner.size() >= 2)
            {
                return;
            }
            RecordingVisitor inner;
            // The slot is added before the walk so that the check above already counts it. The
            // nested walk uses a plain RecordingVisitor, which adds nothing to m_inner, so back()
            // is still this slot afterwards.
            m_inner.emplace_back();
            VQ::Reflection::VisitLegacyInMemoryInstance(&inner, m_object, VQ::VqTypeInfo<Sample>::Uuid(), m_context);
            m_inner.back() = inner.m_lines;
        }
        void* m_object;
        VQ::SerializeContext* m_context;
    };

    TEST_F(LegacyReflectionBridgeReentry, AVisitorMayAskAnythingAndWalkTheSameObjectAgainFromInside)
    {
        Sample sample;
        RecordingVisitor plain;
        VQ::Reflection::VisitLegacyInMemoryInstance(&plain, &sample, VQ::VqTypeInfo<Sample>::Uuid(), &m_application.Serialize());
        // Without this, three empty lists would compare equal below and the test would pass
        // without having walked anything.
        ASSERT_FALSE(plain.m_lines.empty());

        ReenteringVisitor reentering(&sample, &m_application.Serialize());
        VQ::Reflection::VisitLegacyInMemoryInstance(&reentering, &sample, VQ::VqTypeInfo<Sample>::Uuid(), &m_application.Serialize());
        // The outer walk must be undisturbed by the nested ones, and each nested walk complete in
        // itself. Walk state shared between them would show as lost, repeated or misplaced lines.
        EXPECT_EQ(reentering.m_lines, plain.m_lines);
        // Stops the test here if the count is wrong, as the next two lines index both entries.
        ASSERT_EQ(reentering.m_inner.size(), 2u);
        EXPECT_EQ(reentering.m_inner[0], plain.m_lines);
        EXPECT_EQ(reentering.m_inner[1], plain.m_lines);
        EXPECT_EQ(reentering.m_types.front(), "Sample");
    }
} // namespace

namespace
{
    using namespace VqTest::Reflected;

    class LegacyReflectionBridgeBalance : public ReflectionFixture
    {
    };

    //! Checks that each end closes the object the latest open begin opened, and that every value is visited
    //! inside an open object.
    class BalanceVisitor : public VQ::Reflection::IRead
    {
    public:
        // Used as a stack of "path@address" keys. The path alone would not do, as a base or a
        // group reports the same path as its object.
        std::vector<std::string> m_open;
        int m_begins = 0;
        int m_values = 0;
        // Faults are gathered instead of asserted on the spot, so the test can report them with
        // the label of the case that was walked.
        std::vector<std::string> m_faults;

        void VisitObjectBegin(const VQ::Reflection::IObjectAccess& access, const VQ::Reflection::IAttributes& attributes) override
        {
            ++m_begins;
            m_open.push_back(Path(attributes) + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(access.Get())));
        }
        void VisitObjectEnd(const VQ::Reflection::IObjectAccess& access, const VQ::Reflection::IAttributes& attributes) override
        {
            const std::string closing = Path(attributes) + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(access.Get()));
            // The emptiness test comes first because back() may not be called on an empty vector.
            if (m_open.empty() || m_open.back() != closing)
            {
                m_faults.push_back("end of " + closing + " closes " + (m_open.empty() ? std::string("nothing") : m_open.back()));
            }
            // Pops even after a mismatch, so that the stack keeps its depth and one wrong end does
            // not turn the later ones into faults too.
            if (!m_open.empty())
            {
                m_open.pop_back();
            }
        }
        // Each overload forwards to one check, as the value itself does not matter here. A type
        // without an override would go to the interface's default and escape the check.
        void Visit(bool, const VQ::Reflection::IAttributes&) override { Value(); }
        void Visit(int, const VQ::Reflection::IAttributes&) override { Value(); }
        void Visit(float, const VQ::Reflection::IAttributes&) override { Value(); }
        void Visit(unsigned char, const VQ::Reflection::IAttributes&) override { Value(); }
        void Visit(long long, const VQ::Reflection::IEnumAccess&, const VQ::Reflection::IAttributes&) override { Value(); }

    private:
        void Value()
        {
            ++m_values;
            if (m_open.empty())
            {
                m_faults.push_back("a value outside every object");
            }
        }
        static std::string Path(const VQ::Reflection::IAttributes& attributes)
        {
            // Find returns null for an absent attribute. The path then becomes "?", and begin and
            // end are matched by address alone.
            const VQ::Dom::Value* path = attributes.Find(VQ::Reflection::DescriptorAttributes::SerializedPath);
            return path && path->IsString() ? std::string(path->GetString()) : std::string("?");
        }
    };

    TEST_F(LegacyReflectionBridgeBalance, EveryShapeOfObjectIsWalkedWithBalancedBeginsAndEnds)
    {
        // Same type as full but with list and table emptied, so containers are walked both with
        // and without elements.
        Sample sample;
        sample.m_list.clear();
        sample.m_table.clear();
        Sample full;
        Grouped grouped;
        Tuned tuned;
        tuned.m_fixed.clear();
        Drawing drawing;
        // Nulls stand between the real pointers and at the end, so the walk has to stay balanced
        // when it meets one and carry on to the next element.
        drawing.m_shapes = { new Circle(), nullptr, new Square(), nullptr };
        Drawing empty;
        Toggled toggled;
        struct Case
        {
            const char* m_label;
            void* m_object;
            // The object is passed as void*, so this id is all the walk knows of its type. It has
            // to match the object, except in the last case, where no class is registered under the
            // id.
            VQ::Uuid m_type;
        };
        const Case cases[] = {
            { "empty containers", &sample, VQ::VqTypeInfo<Sample>::Uuid() },
            { "sample", &full, VQ::VqTypeInfo<Sample>::Uuid() },
            { "groups", &grouped, VQ::VqTypeInfo<Grouped>::Uuid() },
            { "attributes", &tuned, VQ::VqTypeInfo<Tuned>::Uuid() },
            { "null and real pointers", &drawing, VQ::VqTypeInfo<Drawing>::Uuid() },
            { "no pointers", &empty, VQ::VqTypeInfo<Drawing>::Uuid() },
            { "group bound to a field", &toggled, VQ::VqTypeInfo<Toggled>::Uuid() },
            { "unregistered type", &toggled, VQ::Uuid::CreateName("nobody") },
        };
        for (const Case& c : cases)
        {
            BalanceVisitor visitor;
            VQ::Reflection::VisitLegacyInMemoryInstance(&visitor, c.m_object, c.m_type, &m_application.Serialize());
            EXPECT_TRUE(visitor.m_faults.empty()) << c.m_label << ": " << (visitor.m_faults.empty() ? "" : visitor.m_faults.front());
            EXPECT_TRUE(visitor.m_open.empty()) << c.m_label << ": " << visitor.m_open.size() << " objects left open";
            // Guards against a walk that is balanced only because nothing happened: every case
            // must open at least one object, except the unregistered type, which must open none.
            // The exception is found by its label, so the text here and in the table must stay the
            // same.
            EXPECT_EQ(visitor.m_begins == 0, std::string(c.m_label) == "unregistered type") << c.m_label;
        }
    }
} // namespace
