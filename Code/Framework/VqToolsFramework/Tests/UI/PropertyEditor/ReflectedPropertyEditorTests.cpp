/*
 * Drives ReflectedPropertyEditor the way a host does and checks the rows, refreshes, selection
 * notices and remembered expansion that come out. The fixture reflects a few small structs with
 * edit data and keeps the editors in m_editors; a test adds an instance, calls InvalidateAll to
 * build the rows, then compares the Outline or a row found with RowNamed. Queued refreshes wait
 * until the test pumps the Qt event loop or forces them. Several tests let the owner rebuild or
 * destroy the editor from inside one of the editor's own calls, and a QPointer then tells whether
 * it is still alive.
 */
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyBoolCheckBoxCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    constexpr VQ::u32 DisplayOrderId = 0x23660EC2;
    constexpr VQ::u32 AutoExpandId = 0x306ff5c0;

    // Each class carries its display order in its class edit data.
    struct First
    {
        VQ_TYPE_INFO(First, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B01}")
        float m_x = 0.0f;
    };
    // Gets no display order in its edit data, so it sorts as if it had 0: after Third with -1 and
    // before First with 5.
    struct Second
    {
        VQ_TYPE_INFO(Second, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B02}")
        float m_x = 0.0f;
    };
    struct Third
    {
        VQ_TYPE_INFO(Third, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B03}")
        float m_x = 0.0f;
    };

    struct Transform
    {
        VQ_TYPE_INFO(Transform, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B04}")
        float m_position = 0.0f;
        float m_scale = 1.0f;
    };

    // The object most tests show. The same Transform type appears three times under different
    // visibility, and two members share the class with display order 5, so ties in the sort are
    // covered as well.
    struct Shown
    {
        VQ_TYPE_INFO(Shown, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B05}")
        Transform m_transform;
        Transform m_flattened;
        Transform m_closed;
        First m_five;
        Second m_none;
        First m_otherFive;
        Third m_minusOne;
        float m_mass = 1.0f;
        float m_friction = 0.5f;
        float m_name = 0.0f;
    };

    //! Two groups, each switched on and off by a bool of its own.
    struct Lamp
    {
        VQ_TYPE_INFO(Lamp, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B06}")
        bool m_lights = false;
        float m_intensity = 1.0f;
        bool m_shadows = false;
        float m_softness = 0.5f;
    };

    // Stands in for the owner of an editor. Selection notices are recorded in the order they
    // arrive; the other notifications are overridden with empty bodies because these tests do not
    // look at them.
    class RecordingNotify : public IPropertyEditorNotify
    {
    public:
        void BeforePropertyModified(InstanceDataNode*) override {}
        void AfterPropertyModified(InstanceDataNode*) override {}
        void SetPropertyEditingActive(InstanceDataNode*) override {}
        void SetPropertyEditingComplete(InstanceDataNode*) override {}
        void SealUndoStack() override {}
        void SetPropertySelected(InstanceDataNode* node, bool selected) override
        {
            // The notice is stored before the reaction runs, so a reaction can count the notices
            // so far, its own included, and the record holds even if the reaction destroys the
            // editor.
            m_selections.emplace_back(node, selected);
            if (m_onSelected)
            {
                m_onSelected();
            }
        }
        std::vector<std::pair<InstanceDataNode*, bool>> m_selections;
        //! Runs when the owner is told of a selection, as an owner's reactions do.
        std::function<void()> m_onSelected;
    };

    class ReflectedPropertyEditorTest : public VqTest::EditorTest
    {
    protected:
        // Activates the settings provider and reflects the test types, first their fields and then
        // the edit data that refers to the same members. Tests that need further types add them to
        // the same contexts.
        ReflectedPropertyEditorTest()
        {
            m_provider.Activate(SavedExpansion::ProviderId);
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<First>()->Field("x", &First::m_x);
            serialize.Class<Second>()->Field("x", &Second::m_x);
            serialize.Class<Third>()->Field("x", &Third::m_x);
            serialize.Class<Transform>()->Field("position", &Transform::m_position)->Field("scale", &Transform::m_scale);
            serialize.Class<Shown>()
                ->Field("transform", &Shown::m_transform)
                ->Field("flattened", &Shown::m_flattened)
                ->Field("closed", &Shown::m_closed)
                ->Field("five", &Shown::m_five)
                ->Field("none", &Shown::m_none)
                ->Field("otherFive", &Shown::m_otherFive)
                ->Field("minusOne", &Shown::m_minusOne)
                ->Field("mass", &Shown::m_mass)
                ->Field("friction", &Shown::m_friction)
                ->Field("name", &Shown::m_name);
            serialize.Class<Lamp>()
                ->Field("lights", &Lamp::m_lights)
                ->Field("intensity", &Lamp::m_intensity)
                ->Field("shadows", &Lamp::m_shadows)
                ->Field("softness", &Lamp::m_softness);
            VQ::EditContext* edit = serialize.CreateEditContext();
            // A group element that names a bool makes that bool the switch of the group, and the
            // elements after it fall under the group until the next one starts: Intensity belongs
            // to Lights, Softness to Shadows.
            edit->Class<Lamp>("Lamp", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::ClassEditDataId), "")
                ->Attribute(VQ::AttributeId(Visibility::AttributeId), Visibility::ShowChildrenOnly)
                ->DataElement(VQ::Crc32(InstanceDataHierarchy::GroupId), &Lamp::m_lights, "Lights", "Lights")
                ->DataElement(0, &Lamp::m_intensity, "Intensity", "")
                ->DataElement(VQ::Crc32(InstanceDataHierarchy::GroupId), &Lamp::m_shadows, "Shadows", "Shadows")
                ->DataElement(0, &Lamp::m_softness, "Softness", "");
            edit->Class<First>("First", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::ClassEditDataId), "")
                ->Attribute(VQ::AttributeId(DisplayOrderId), 5)
                ->DataElement(0, &First::m_x, "X", "");
            edit->Class<Second>("Second", "")->DataElement(0, &Second::m_x, "X", "");
            edit->Class<Third>("Third", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::ClassEditDataId), "")
                ->Attribute(VQ::AttributeId(DisplayOrderId), -1)
                ->DataElement(0, &Third::m_x, "X", "");
            edit->Class<Transform>("Transform", "")
                ->DataElement(0, &Transform::m_position, "Position", "")
                ->DataElement(0, &Transform::m_scale, "Scale", "");
            // The Physics group is opened, ended by a group with an empty name, and opened again
            // after Name. Mass and Friction are therefore apart in the edit data and have to be
            // brought together under one row.
            edit->Class<Shown>("Shown", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::ClassEditDataId), "")
                ->Attribute(VQ::AttributeId(Visibility::AttributeId), Visibility::ShowChildrenOnly)
                ->DataElement(0, &Shown::m_transform, "Transform", "")
                ->DataElement(0, &Shown::m_flattened, "Flattened", "")
                ->Attribute(VQ::AttributeId(Visibility::AttributeId), Visibility::ShowChildrenOnly)
                ->DataElement(0, &Shown::m_closed, "Closed", "")
                ->Attribute(VQ::AttributeId(Visibility::AttributeId), Visibility::HideChildren)
                ->DataElement(0, &Shown::m_five, "Five", "")
                ->DataElement(0, &Shown::m_none, "None", "")
                ->DataElement(0, &Shown::m_otherFive, "OtherFive", "")
                ->DataElement(0, &Shown::m_minusOne, "MinusOne", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::GroupId), "Physics")
                ->DataElement(0, &Shown::m_mass, "Mass", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::GroupId), "")
                ->DataElement(0, &Shown::m_name, "Name", "")
                ->ClassElement(VQ::Crc32(InstanceDataHierarchy::GroupId), "Physics")
                ->DataElement(0, &Shown::m_friction, "Friction", "");
        }

        // Members are destroyed after this body has run, so without the clear the editors would
        // still exist when the provider is deactivated.
        ~ReflectedPropertyEditorTest() override
        {
            m_editors.clear();
            m_provider.Deactivate();
        }

        // Makes an editor and gives it the object, but builds no rows: the caller calls
        // InvalidateAll, often after changing a setting first. The reference stays valid while
        // more editors are added, because the vector holds pointers, and ends when m_editors is
        // cleared.
        template<class T>
        ReflectedPropertyEditor& Editor(T& object)
        {
            m_editors.push_back(std::make_unique<ReflectedPropertyEditor>(nullptr));
            ReflectedPropertyEditor& editor = *m_editors.back();
            editor.Setup(&m_app.Serialize(), &m_notify, false);
            editor.AddInstance(&object, VQ::VqTypeInfo<T>::Uuid());
            return editor;
        }

        //! A fresh editor of the object, rows built and selectable, with no owner reaction to selections yet.
        template<class T>
        ReflectedPropertyEditor& SelectableEditor(T& object)
        {
            // Destroys every editor made so far, so references and row pointers from before this
            // call must not be used again.
            m_editors.clear();
            m_notify.m_onSelected = nullptr;
            ReflectedPropertyEditor& editor = Editor(object);
            editor.SetSelectionEnabled(true);
            editor.InvalidateAll();
            return editor;
        }

        //! Row labels top to bottom, indented by two blanks per parent row.
        static std::vector<std::string> Outline(const ReflectedPropertyEditor& editor)
        {
            std::vector<std::string> lines;
            for (const PropertyRowWidget* row : editor.GetWidgetsInDisplayOrder())
            {
                // A top row has level 0 and gets no blanks; a row two levels down, such as Speed
                // under Values under Provider, gets four.
                lines.push_back(std::string(2 * row->GetLevel(), ' ') + row->label().toStdString());
            }
            return lines;
        }

        // Returns the first row with this label from the top, or null. Labels can repeat: in the
        // full outline "Scale" gives the row under Transform, not the one the flattened member
        // contributes. Tests look a row up again after a rebuild instead of keeping the old
        // pointer.
        static PropertyRowWidget* RowNamed(const ReflectedPropertyEditor& editor, const char* name)
        {
            for (PropertyRowWidget* row : editor.GetWidgetsInDisplayOrder())
            {
                if (row->label() == name)
                {
                    return row;
                }
            }
            return nullptr;
        }

        // Declared first, so it is constructed before the other members and destroyed after them.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQ::UserSettingsProvider m_provider;
        RecordingNotify m_notify;
        Shown m_object;
        // Declared last, so any editors left here would be destroyed before the object, the notify
        // and the contexts they were given.
        std::vector<std::unique_ptr<ReflectedPropertyEditor>> m_editors;
    };

    TEST_F(ReflectedPropertyEditorTest, RowsFollowVisibilityGroupsAndDisplayOrder)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        editor.InvalidateAll();
        // The root object shows only its children; the stable sort by display order puts -1 first and the 5s last.
        const std::vector<std::string> expected = {
            "MinusOne",
            "  X",
            "Transform",
            "  Position",
            "  Scale",
            "Position", // the children of a pass-through node take its place
            "Scale",
            "Closed", // shown without its children
            "None",
            "  X",
            "Physics", // both members of the group sit under one group row, in member order
            "  Mass",
            "  Friction",
            "Name",
            "Five",
            "  X",
            "OtherFive",
            "  X",
        };
        // Counts 18 rows, the number later tests compare with to see that a full build shows each
        // row once. Five stays above OtherFive because both have order 5 and the sort keeps member
        // order for equals.
        EXPECT_EQ(Outline(editor), expected);
        EXPECT_TRUE(editor.HasVisibleNodes());
        EXPECT_FALSE(editor.HasFilteredOutNodes());
        EXPECT_TRUE(RowNamed(editor, "Transform")->property("Root").toBool());
        EXPECT_FALSE(RowNamed(editor, "Name")->property("Root").toBool()) << "a root row has child rows";
    }

    TEST_F(ReflectedPropertyEditorTest, AHostDrivesTheEditorThroughItsEditorIndependentFace)
    {
        ReflectedPropertyEditor editor(nullptr);
        editor.Setup(&m_app.Serialize(), &m_notify, false);
        // The cast goes through Qt's interface lookup and yields the address of the
        // IPropertyEditor part. The comparison with static_cast shows that it is the same part,
        // which matters because the class has more than one base.
        IPropertyEditor* face = qobject_cast<IPropertyEditor*>(&editor);
        ASSERT_EQ(face, static_cast<IPropertyEditor*>(&editor)) << "Qt finds the face by its name";
        EXPECT_EQ(VQ::RttiCast<IPropertyEditor>(&editor), face);
        EXPECT_EQ(VQ::VqTypeInfo<IPropertyEditor>::Uuid(), VQ::Uuid::CreateString("{78E75216-0559-43B9-93FE-33FD6EBF3B9C}"));
        EXPECT_FALSE(face->HasVisibleNodes());

        ASSERT_TRUE(face->AddInstance(&m_object, VQ::VqTypeInfo<Shown>::Uuid()));
        //! The labels of the top-level rows, sorted, each checked to be a top row of its own node.
        auto topLabels = [&]()
        {
            std::vector<std::string> labels;
            for (PropertyRowWidget* row : face->GetTopLevelWidgets())
            {
                EXPECT_EQ(row->GetParentRow(), nullptr);
                labels.push_back(row->label().toStdString());
                if (labels.back() != "Physics") // a group row stands for no node of its own
                {
                    EXPECT_EQ(face->GetWidgetFromNode(row->GetNode()), row);
                }
            }
            // Sorted so that the comparison does not depend on the order in which
            // GetTopLevelWidgets returns the rows; display order is checked through Outline
            // elsewhere.
            std::sort(labels.begin(), labels.end());
            return labels;
        };
        face->InvalidateAll("pos");
        EXPECT_TRUE(face->HasFilteredOutNodes());
        // Transform stays because of the Position below it, the Position listed here comes from
        // the flattened member, and Closed stays for a match among the children it hides.
        EXPECT_EQ(topLabels(), (std::vector<std::string>{ "Closed", "Position", "Transform" }));
        face->InvalidateAll();
        EXPECT_EQ(topLabels(), (std::vector<std::string>{ "Closed", "Five", "MinusOne", "Name", "None", "OtherFive", "Physics", "Position", "Scale",
                                   "Transform" }))
            << "a group row counts, the rows under it do not";

        face->ClearInstances();
        EXPECT_FALSE(face->HasVisibleNodes());
        EXPECT_TRUE(face->GetTopLevelWidgets().isEmpty());
    }

    TEST_F(ReflectedPropertyEditorTest, AFilterKeepsMatchesWithTheirAncestorsAndReportsWhatItHid)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        // The filter matches part of a name without regard to case: "pos" finds Position, while
        // Scale, Mass and the rest drop out.
        editor.InvalidateAll("pos");
        // Closed hides its children, but one of them matches, so the row itself stays.
        const std::vector<std::string> expected = { "Transform", "  Position", "Position", "Closed" };
        EXPECT_EQ(Outline(editor), expected);
        EXPECT_TRUE(editor.HasFilteredOutNodes());

        // A null filter lifts the earlier one, so all 18 rows return and nothing counts as
        // filtered out.
        editor.InvalidateAll(nullptr);
        EXPECT_FALSE(editor.HasFilteredOutNodes());
        EXPECT_EQ(Outline(editor).size(), 18u);
    }

    TEST_F(ReflectedPropertyEditorTest, HiddenRootPropertiesShowOnlyTheirContent)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        editor.SetHideRootProperties(true);
        editor.InvalidateAll();
        // Transform is a top row with children, so its name label is hidden. It has to be expanded
        // as well, or its content would be out of reach.
        PropertyRowWidget* root = RowNamed(editor, "Transform");
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->IsExpanded());
        EXPECT_TRUE(root->GetNameLabel()->isHidden());
        EXPECT_EQ(root->GetDepth(), 0);
        // This is the Scale under Transform, the first row of that label; under a visible parent
        // it would be indented by one step.
        EXPECT_EQ(RowNamed(editor, "Scale")->GetDepth(), 0) << "children of a hidden root row are not indented";
        EXPECT_FALSE(RowNamed(editor, "Name")->GetNameLabel()->isHidden()) << "a top row without children keeps its content";
    }

    TEST_F(ReflectedPropertyEditorTest, QueuedRefreshesCoalesceIntoTheDeepestOne)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        editor.InvalidateAll();
        int rebuilds = 0;
        // A full rebuild raises this signal once, which lets the test count rebuilds without
        // looking inside the editor.
        QObject::connect(&editor, &ReflectedPropertyEditor::OnExpansionContractionDone, [&rebuilds]() { ++rebuilds; });
        editor.QueueInvalidation(RefreshValues);
        editor.QueueInvalidation(RefreshValues);
        editor.QueueInvalidation(RefreshEntireTree);
        // The requests do not pile up: the two for values and the one for the whole tree leave a
        // single queued level, the deepest of the three.
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshEntireTree);
        QApplication::processEvents();
        EXPECT_EQ(rebuilds, 1);
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshNone);

        editor.QueueInvalidation(RefreshEntireTree);
        // The queued level is dropped but the event loop is still pumped, so that a timer already
        // started has its chance to fire and find nothing to do.
        editor.CancelQueuedRefresh();
        QApplication::processEvents();
        EXPECT_EQ(rebuilds, 1) << "a cancelled refresh does nothing when its timer fires";
    }

    //! The owner's query runs inside a lighter refresh; a deeper refresh it asks for there is still done once
    //! the running one ends, not wiped with it.
    TEST_F(ReflectedPropertyEditorTest, ADeeperRefreshAskedForDuringARefreshIsStillDone)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        editor.InvalidateAll();
        int rebuilds = 0;
        QObject::connect(&editor, &ReflectedPropertyEditor::OnExpansionContractionDone, [&rebuilds]() { ++rebuilds; });
        bool asked = false;
        editor.SetIndicatorQueryFunction(
            [&editor, &asked](const InstanceDataNode*) -> const char*
            {
                // Asks once. The query runs for many nodes and again during the rebuild it
                // requested, so without the flag it would keep queueing new rebuilds.
                if (!asked)
                {
                    asked = true;
                    editor.QueueInvalidation(RefreshEntireTree);
                }
                return "";
            });
        // Lighter than a rebuild, so this refresh by itself does not raise the signal being
        // counted.
        editor.QueueInvalidation(RefreshAttributesAndValues);
        QApplication::processEvents();
        ASSERT_TRUE(asked);
        // The first call runs the lighter refresh, inside which the deeper one is queued; this
        // second call gives that one time to run if it has not yet.
        QApplication::processEvents();
        EXPECT_EQ(rebuilds, 1) << "the deeper refresh asked for inside the lighter one";
        EXPECT_EQ(editor.GetQueuedRefreshLevel(), RefreshNone);
    }

    //! Values the edit context does not describe: their owner's class hands out edit data for them.
    struct Undescribed
    {
        VQ_TYPE_INFO(Undescribed, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B21}")
        float m_speed = 4.0f;
        float m_unknown = 1.0f;
    };
    struct Provider
    {
        VQ_TYPE_INFO(Provider, "{7B1F4D62-3C5E-4F70-8B92-1D2E3F4A5B22}")
        Undescribed m_values;
        // Not owned. The test points it at an element of its own and drops the editor before that
        // element's attributes are cleared.
        const VQ::Edit::ElementData* m_speedEditData = nullptr;
        //! Only the speed has edit data, and only as a float.
        static const VQ::Edit::ElementData* EditDataOf(const void* owner, const void* element, const VQ::Uuid& type)
        {
            const auto* provider = static_cast<const Provider*>(owner);
            // The type has to be compared along with the address: m_speed is the first member of
            // m_values, so the struct and the float begin at the same address, and without the
            // type test the struct would be given the speed's edit data too.
            return element == &provider->m_values.m_speed && type == VQ::VqTypeInfo<float>::Uuid() ? provider->m_speedEditData : nullptr;
        }
    };

    TEST_F(ReflectedPropertyEditorTest, AValueTakesTheEditDataItsOwnersClassHandsOut)
    {
        VQ::SerializeContext& serialize = m_app.Serialize();
        // Undescribed gets serialized fields but no edit data of its own, so a row for one of its
        // members can only come from the provider.
        serialize.Class<Undescribed>()->Field("speed", &Undescribed::m_speed)->Field("unknown", &Undescribed::m_unknown);
        serialize.Class<Provider>()->Field("values", &Provider::m_values);
        serialize.CreateEditContext()
            ->Class<Provider>("Provider", "")
            ->DataElement(0, &Provider::m_values, "Values", "")
            ->Attribute("DynamicEditDataProvider", &Provider::EditDataOf);

        VQ::Edit::ElementData speed;
        speed.m_name = "Speed";
        speed.m_description = "How fast";
        speed.m_attributes.emplace_back(VQ::AttributeId(VQ::Serialize::NameCrc("Min")), new VQ::AttributeData<float>(3.0f));
        Provider provider;
        provider.m_speedEditData = &speed;
        ReflectedPropertyEditor& editor = Editor(provider);
        editor.InvalidateAll();

        EXPECT_EQ(Outline(editor), (std::vector<std::string>{ "Provider", "  Values", "    Speed" }))
            << "a value the provider does not know stays hidden";
        const PropertyRowWidget* row = RowNamed(editor, "Speed");
        ASSERT_NE(row, nullptr);
        // Starts at a value other than the 3 stored in the attribute, so that a read that changes
        // nothing would show.
        float minimum = 0.0f;
        EXPECT_TRUE(row->GetNode()->ReadAttribute(VQ::AttributeId(VQ::Serialize::NameCrc("Min")), minimum));
        EXPECT_EQ(minimum, 3.0f) << "the provided element's attributes reach the value";
        // The editor goes first, because its nodes refer to the provided element whose attributes
        // are cleared next.
        m_editors.clear();
        speed.ClearAttributes();
    }

    TEST_F(ReflectedPropertyEditorTest, PreventedDataAccessHoldsARefreshUntilItIsForced)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        editor.InvalidateAll();
        int rebuilds = 0;
        QObject::connect(&editor, &ReflectedPropertyEditor::OnExpansionContractionDone, [&rebuilds]() { ++rebuilds; });

        // Queued before access is prevented, so the timer is already running and fires while the
        // editor may not touch its data.
        editor.QueueInvalidation(RefreshEntireTree);
        editor.PreventDataAccess(true);
        EXPECT_FALSE(editor.isEnabled());
        QApplication::processEvents();
        EXPECT_EQ(rebuilds, 0);
        // A direct call is held back in the same way as the timer.
        editor.DoRefresh();
        EXPECT_EQ(rebuilds, 0);

        // The count goes from 1 to 2 and back to 1 here, so the prevention from above is still in
        // force.
        editor.PreventDataAccess(true);
        editor.PreventDataAccess(false);
        EXPECT_FALSE(editor.isEnabled()) << "one prevention still holds";
        editor.QueueInvalidation(RefreshEntireTree);
        // Forcing skips the wait for the timer but not the prevention: with one caller still
        // holding on, nothing is rebuilt.
        editor.ForceQueuedInvalidation();
        EXPECT_EQ(rebuilds, 0);
        editor.PreventDataAccess(false);
        EXPECT_TRUE(editor.isEnabled());
        // The whole-tree level has stayed queued since the held attempts. Asking for the same
        // level again changes nothing and starts no timer, which is why pumping events has no
        // effect.
        editor.QueueInvalidation(RefreshEntireTree);
        QApplication::processEvents();
        EXPECT_EQ(rebuilds, 0) << "the level was still queued, so no new timer started";
        // Runs the waiting level at once, now that no prevention is left. This is the first
        // rebuild since counting began.
        editor.ForceQueuedInvalidation();
        EXPECT_EQ(rebuilds, 1);
    }

    //! Preventions nest: the editor comes back when every caller that prevented access has let go,
    //! and then in the enabled state it had before the first one.
    TEST_F(ReflectedPropertyEditorTest, PreventingDataAccessIsCountedAndEndsWhenBalanced)
    {
        // One run: the enabled state set beforehand, the arguments given to PreventDataAccess in
        // order, and the enabled state expected afterwards.
        struct Case
        {
            const char* m_what;
            bool m_enabledBefore;
            std::vector<bool> m_calls;
            bool m_enabledAfter;
        };
        // Letting go at a count of 0 leaves it at 0. In the case with more let go than prevented
        // the count runs 1, 0, 0, 1 and the editor ends up disabled; if it could drop to -1, the
        // last call would bring it to 0 and the editor would come out enabled.
        const std::vector<Case> cases = {
            { "once", true, { true, false }, true },
            { "nested, one let go", true, { true, true, false }, false },
            { "nested, both let go", true, { true, true, false, false }, true },
            { "nested, balanced again later", true, { true, true, false, false, true, false }, true },
            { "let go without a prevention", true, { false, true, false }, true },
            { "more let go than prevented", true, { true, false, false, true }, false },
            { "disabled by its owner", false, { true, true, false, false }, false },
        };
        for (const Case& c : cases)
        {
            ReflectedPropertyEditor& editor = Editor(m_object);
            // Set before the first prevention, since that is the state the editor returns to: the
            // one disabled by its owner stays disabled after its two preventions are balanced.
            editor.setEnabled(c.m_enabledBefore);
            for (const bool prevent : c.m_calls)
            {
                editor.PreventDataAccess(prevent);
            }
            EXPECT_EQ(editor.isEnabled(), c.m_enabledAfter) << c.m_what;
            m_editors.clear();
        }
        // Nested preventions are ordinary use, so none of the cases may have raised this assert.
        EXPECT_FALSE(m_trace.HasAssert("PreventRefresh set to 'true' twice."));
    }

    TEST_F(ReflectedPropertyEditorTest, AnEditorShowingTheSameObjectRefreshesTooAndOthersDoNot)
    {
        Shown other;
        ReflectedPropertyEditor& first = Editor(m_object);
        ReflectedPropertyEditor& second = Editor(m_object);
        ReflectedPropertyEditor& unrelated = Editor(other);
        for (ReflectedPropertyEditor* editor : { &first, &second, &unrelated })
        {
            editor->InvalidateAll();
        }
        // Editors match by the object they show: the first two hold the address of m_object, while
        // the third holds another object of the same type and is left alone.
        first.QueueInvalidationForAllMatchingReflectedPropertyEditors(RefreshAttributesAndValues);
        EXPECT_EQ(first.GetQueuedRefreshLevel(), RefreshAttributesAndValues);
        EXPECT_EQ(second.GetQueuedRefreshLevel(), RefreshAttributesAndValues);
        EXPECT_EQ(unrelated.GetQueuedRefreshLevel(), RefreshNone);
        QApplication::processEvents();
    }

    TEST_F(ReflectedPropertyEditorTest, ARefreshAlreadyQueuedForItselfStillReachesTheOthers)
    {
        ReflectedPropertyEditor& first = Editor(m_object);
        ReflectedPropertyEditor& second = Editor(m_object);
        first.InvalidateAll();
        second.InvalidateAll();
        // A refresh of the first editor alone (its owner's, or a refused edit's) is waiting when a change to the
        // shared object is announced.
        first.QueueInvalidation(RefreshAttributesAndValues);
        // The first editor already has a deeper level queued, so the request adds nothing for
        // itself. It must still be passed on, or the second editor would go on showing old values.
        first.QueueInvalidationForAllMatchingReflectedPropertyEditors(RefreshValues);
        // The lighter request does not lower the level that was already waiting.
        EXPECT_EQ(first.GetQueuedRefreshLevel(), RefreshAttributesAndValues);
        EXPECT_EQ(second.GetQueuedRefreshLevel(), RefreshValues);
        QApplication::processEvents();
    }

    TEST_F(ReflectedPropertyEditorTest, SelectingTheSelectedRowDeselectsItAndTellsTheOwner)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        editor.SetSelectionEnabled(true);
        editor.InvalidateAll();
        InstanceDataNode* mass = RowNamed(editor, "Mass")->GetNode();
        InstanceDataNode* name = RowNamed(editor, "Name")->GetNode();
        // Three calls give four notices: selecting mass gives one, moving to name gives two with
        // the loss reported first, and selecting name again takes its selection away.
        editor.SelectInstance(mass);
        editor.SelectInstance(name);
        editor.SelectInstance(name);
        using Told = std::vector<std::pair<InstanceDataNode*, bool>>;
        EXPECT_EQ(m_notify.m_selections, (Told{ { mass, true }, { mass, false }, { name, true }, { name, false } }));
        EXPECT_EQ(editor.GetSelectedInstance(), nullptr);

        editor.SelectInstance(mass);
        // Emptied after the new selection, so that the record would show just what switching
        // selection off reports, which is nothing: the row is deselected silently.
        m_notify.m_selections.clear();
        editor.SetSelectionEnabled(false);
        EXPECT_EQ(editor.GetSelectedInstance(), nullptr);
        EXPECT_TRUE(m_notify.m_selections.empty());
    }

    //! A rebuild takes the selection away and tells the owner, who may rebuild the editor again or close it then.
    TEST_F(ReflectedPropertyEditorTest, AnOwnerThatRebuildsOrClosesTheEditorWhenARebuildDeselectsIsToldOnce)
    {
        // The owner's reaction to the deselection is to rebuild in the first pass and to destroy
        // the editor in the second.
        for (const bool closes : { false, true })
        {
            ReflectedPropertyEditor& editor = SelectableEditor(m_object);
            editor.SelectInstance(RowNamed(editor, "Mass")->GetNode());
            m_notify.m_selections.clear();
            const QPointer<ReflectedPropertyEditor> alive(&editor);
            m_notify.m_onSelected = [this, &editor, closes]()
            {
                if (closes)
                {
                    m_editors.clear();
                }
                else if (m_notify.m_selections.size() < 4) // bounded: a loop shows as four notices, not a crash
                {
                    editor.InvalidateAll();
                }
            };
            // Created before the call under test and kept to the end of the pass, so it covers the
            // editor being destroyed while its own InvalidateAll is still running.
            const VqTest::ScopedFreedMemoryPoison poison;
            editor.InvalidateAll();
            // The reaction holds a reference to this pass's editor, so it is taken off before that
            // reference goes out of scope.
            m_notify.m_onSelected = nullptr;
            // One notice even when the owner rebuilds inside it: the selection must already be
            // gone by then, or the inner rebuild would report it again.
            EXPECT_EQ(m_notify.m_selections.size(), 1u) << "closes: " << closes;
            ASSERT_FALSE(m_notify.m_selections.empty());
            EXPECT_FALSE(m_notify.m_selections.front().second);
            EXPECT_EQ(alive.isNull(), closes);
            // After a closing pass the editor reference dangles, so it may be used in the other
            // case alone.
            if (!closes)
            {
                EXPECT_EQ(editor.GetSelectedInstance(), nullptr);
                EXPECT_EQ(Outline(editor).size(), 18u) << "the rows are there once";
            }
        }
    }

    TEST_F(ReflectedPropertyEditorTest, AHandExpandedRowStaysExpandedAcrossRebuilds)
    {
        ReflectedPropertyEditor& editor = Editor(m_object);
        editor.InvalidateAll();
        PropertyRowWidget* transform = RowNamed(editor, "Transform");
        ASSERT_NE(transform, nullptr);
        ASSERT_NE(transform->GetExpander(), nullptr);
        // The test does not assume how the row starts out; it checks that the click turns the
        // state over and that the new state holds.
        const bool before = transform->IsExpanded();
        // The editor is given a size and shown first, because the click below goes to a real
        // widget.
        editor.resize(400, 600);
        ASSERT_TRUE(VqTest::ShowExposed(editor));
        QTest::mouseClick(transform->GetExpander(), Qt::LeftButton);
        EXPECT_NE(RowNamed(editor, "Transform")->IsExpanded(), before);
        // The second round shows that the rebuild itself does not overwrite or lose the remembered
        // state.
        for (int i = 0; i < 2; ++i)
        {
            editor.InvalidateAll();
            EXPECT_NE(RowNamed(editor, "Transform")->IsExpanded(), before) << "rebuild " << i;
        }
        // If Transform was open before, the click closed it and Scale is hidden, so both sides are
        // true; if it was closed, both are false.
        EXPECT_EQ(RowNamed(editor, "Scale")->isHidden(), before) << "children follow their row's expansion";
    }

    //! An owner may close the editor once an expansion is done (the inspector dropping a component it no longer
    //! shows): a click on the expander or a double click on the row, with or without the row's descendants.
    TEST_F(ReflectedPropertyEditorTest, AnOwnerThatClosesTheEditorWhenAnExpansionIsDoneLeavesNothingBehind)
    {
        struct Case
        {
            bool m_doubleClickRow;
            Qt::KeyboardModifiers m_modifiers;
        };
        // Covers both ways to expand, each with and without Control, the modifier that extends the
        // action to the row's descendants.
        for (const Case& c : { Case{ false, Qt::NoModifier }, Case{ false, Qt::ControlModifier }, Case{ true, Qt::NoModifier },
                 Case{ true, Qt::ControlModifier } })
        {
            m_editors.clear();
            ReflectedPropertyEditor& editor = Editor(m_object);
            editor.InvalidateAll();
            editor.resize(400, 600);
            ASSERT_TRUE(VqTest::ShowExposed(editor));
            PropertyRowWidget* transform = RowNamed(editor, "Transform");
            ASSERT_NE(transform, nullptr);
            ASSERT_NE(transform->GetExpander(), nullptr);
            const QPointer<ReflectedPropertyEditor> alive(&editor);
            int done = 0;
            // Destroys the editor from inside its own signal, so the code that raised it must not
            // touch the editor or its rows once the slot returns.
            QObject::connect(&editor, &ReflectedPropertyEditor::OnExpansionContractionDone, [this, &done]() {
                ++done;
                m_editors.clear();
            });
            const VqTest::ScopedFreedMemoryPoison poison;
            if (c.m_doubleClickRow)
            {
                // The event is sent to the row widget itself and not to its expander, near the
                // right edge at half the height.
                QTest::mouseDClick(transform, Qt::LeftButton, c.m_modifiers, QPoint(transform->width() - 4, transform->height() / 2));
            }
            else
            {
                QTest::mouseClick(transform->GetExpander(), Qt::LeftButton, c.m_modifiers);
            }
            EXPECT_TRUE(alive.isNull()) << "double click: " << c.m_doubleClickRow;
            // Toggling a row together with its descendants still announces one completed
            // expansion, not one for each row.
            EXPECT_EQ(done, 1) << "double click: " << c.m_doubleClickRow;
        }
    }

    //! The owner is told of the row that loses the selection first, then of the one that gains it: it may close
    //! the editor at either.
    TEST_F(ReflectedPropertyEditorTest, AnOwnerThatClosesTheEditorWhenARowIsSelectedLeavesNothingBehind)
    {
        // In the first pass the single notice is that Mass gained the selection. In the second it
        // is that Name lost it; the editor is closed at that point, so the notice for Mass does
        // not follow.
        for (const bool anotherWasSelected : { false, true })
        {
            ReflectedPropertyEditor& editor = SelectableEditor(m_object);
            editor.resize(400, 600);
            ASSERT_TRUE(VqTest::ShowExposed(editor));
            if (anotherWasSelected)
            {
                editor.SelectInstance(RowNamed(editor, "Name")->GetNode());
            }
            // Drops the notice from preselecting Name, so that the count at the end covers the
            // click alone.
            m_notify.m_selections.clear();
            PropertyRowWidget* mass = RowNamed(editor, "Mass");
            ASSERT_NE(mass, nullptr);
            const QPointer<ReflectedPropertyEditor> alive(&editor);
            // Installed after the preselection, which would otherwise already close the editor.
            m_notify.m_onSelected = [this]() { m_editors.clear(); };
            const VqTest::ScopedFreedMemoryPoison poison;
            QTest::mouseClick(mass, Qt::LeftButton, Qt::NoModifier, QPoint(1, mass->height() / 2));
            EXPECT_TRUE(alive.isNull()) << "another was selected: " << anotherWasSelected;
            EXPECT_EQ(m_notify.m_selections.size(), 1u) << "another was selected: " << anotherWasSelected;
        }
    }

    //! An editor whose owner sets no key finds the remembered expansion of its type by the class: already on
    //! the first showing of a new editor, and also when the editor was rebuilt before it had anything to show.
    TEST_F(ReflectedPropertyEditorTest, ANewEditorShowsTheRememberedExpansionOfItsType)
    {
        for (const bool builtEmptyFirst : { false, true })
        {
            m_editors.clear();
            // The provider is restarted so that the second pass does not begin with the expansion
            // recorded in the first.
            m_provider.Deactivate();
            m_provider.Activate(SavedExpansion::ProviderId);
            // Built by hand because Editor adds the instance at once, while this test may need a
            // rebuild before that.
            m_editors.push_back(std::make_unique<ReflectedPropertyEditor>(nullptr));
            ReflectedPropertyEditor& first = *m_editors.back();
            first.Setup(&m_app.Serialize(), &m_notify, false);
            if (builtEmptyFirst)
            {
                // With no instance there is no class to find a remembered state by. This rebuild
                // must not settle the matter, or the expansion made later would not be kept for
                // the type.
                first.InvalidateAll();
            }
            first.AddInstance(&m_object, VQ::VqTypeInfo<Shown>::Uuid());
            first.InvalidateAll();
            PropertyRowWidget* transform = RowNamed(first, "Transform");
            ASSERT_NE(transform, nullptr);
            ASSERT_NE(transform->GetExpander(), nullptr);
            const bool before = transform->IsExpanded();
            first.resize(400, 600);
            ASSERT_TRUE(VqTest::ShowExposed(first));
            QTest::mouseClick(transform->GetExpander(), Qt::LeftButton);
            ASSERT_NE(RowNamed(first, "Transform")->IsExpanded(), before);

            // The first editor is still open beside this one, and nobody has touched the new one,
            // so a changed Transform row can come only from the remembered state.
            ReflectedPropertyEditor& second = Editor(m_object);
            second.InvalidateAll();
            ASSERT_NE(RowNamed(second, "Transform"), nullptr);
            EXPECT_NE(RowNamed(second, "Transform")->IsExpanded(), before) << "built empty first: " << builtEmptyFirst;
        }
    }

    TEST_F(ReflectedPropertyEditorTest, AutoSizedLabelsNeverGoBelowTenAndMisuseIsReported)
    {
        ReflectedPropertyEditor editor(nullptr);
        editor.Setup(&m_app.Serialize(), nullptr, true);
        editor.SetAutoResizeLabels(true);
        editor.InvalidateAll();
        // With no instance there are no labels to measure, which leaves the lower limit of 10.
        EXPECT_EQ(editor.GetPropertyLabelWidth(), 10);
        EXPECT_FALSE(editor.HasVisibleNodes());

        // The last argument names an aggregate that the instance should join. None has been added
        // yet, so the call is refused and the plain one below starts the first hierarchy.
        EXPECT_FALSE(editor.AddInstance(&m_object, VQ::VqTypeInfo<Shown>::Uuid(), &m_object)) << "no hierarchy holds the aggregate";
        EXPECT_TRUE(editor.AddInstance(&m_object, VQ::VqTypeInfo<Shown>::Uuid()));
        // The indentation has to be set before instances are added; calling it now is deliberate
        // and leaves an assert in the trace.
        editor.SetTreeIndentation(10);
        EXPECT_TRUE(m_trace.HasAssert("This method should not be called after instances were added."));
        editor.InvalidateAll();
        // The width follows the widest label plus a margin of 10: a widest label of 80 would need
        // at least 90.
        EXPECT_GE(editor.GetPropertyLabelWidth(), editor.GetMaxLabelWidth() + 10);
        editor.ClearInstances();
        EXPECT_FALSE(editor.HasVisibleNodes());
    }

    //! A group is switched by its own bool only. When that bool has no row (hidden, or filtered out), the
    //! group row has no switch: neither the bool of a group met earlier nor one of a tree already rebuilt.
    TEST_F(ReflectedPropertyEditorTest, AGroupWhoseSwitchHasNoRowBorrowsNoOtherSwitch)
    {
        // The property system and the manager are set up before an editor builds rows, and taken
        // down in reverse order once the last editor is gone.
        VQ::DocumentPropertyEditor::PropertyEditorSystem system;
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&system);
        Components::PropertyManagerComponent manager;
        manager.Activate();
        // Makes a query that is true for the node whose metadata carries this name. Nodes may have
        // no metadata or no name, so both are checked before the string is built.
        auto named = [](const char* name)
        {
            return [name](const InstanceDataNode* node)
            {
                return node->GetElementMetadata() && node->GetElementMetadata()->m_name && std::string(node->GetElementMetadata()->m_name) == name;
            };
        };
        // One way for a group's bool to end up without a row: through the hidden query or through
        // the filter text, whichever is set.
        struct Case
        {
            const char* m_name;
            std::function<bool(const InstanceDataNode*)> m_hidden;
            const char* m_filter;
            const char* m_switchless; //!< the group row that must come without a switch
        };
        // In the first case Lights is built before Shadows, so its switch is the one that could be
        // picked up by mistake. In the second, "intens" keeps Intensity and its group but not the
        // bool, and the switch at risk is the one from the earlier full build.
        const Case cases[] = {
            { "the second group's bool is hidden", named("shadows"), nullptr, "Shadows" },
            { "the first group's bool is filtered out after a full build", nullptr, "intens", "Lights" },
        };
        for (const Case& c : cases)
        {
            m_editors.clear();
            Lamp lamp;
            ReflectedPropertyEditor& editor = Editor(lamp);
            // A full build with nothing hidden comes first. It proves that the group normally has
            // its switch, and it leaves an old tree behind for the rebuild below to replace.
            editor.InvalidateAll();
            PropertyRowWidget* lights = RowNamed(editor, "Lights");
            ASSERT_NE(lights, nullptr) << c.m_name;
            auto* lightsSwitch = qobject_cast<PropertyCheckBoxCtrl*>(lights->GetToggleSwitch());
            ASSERT_NE(lightsSwitch, nullptr) << c.m_name << ": a group shown with its bool has its switch";
            if (c.m_hidden)
            {
                editor.SetHiddenQueryFunction(c.m_hidden);
            }
            // In place before the rebuild, so that it covers the rows and switches the first build
            // made and the rebuild throws away.
            const VqTest::ScopedFreedMemoryPoison poison;
            editor.InvalidateAll(c.m_filter);
            editor.resize(400, 300);
            ASSERT_TRUE(VqTest::ShowExposed(editor));
            PropertyRowWidget* group = RowNamed(editor, c.m_switchless);
            ASSERT_NE(group, nullptr) << c.m_name;
            EXPECT_EQ(group->GetToggleSwitch(), nullptr) << c.m_name;
            // Reached with a switch only if the check above has failed. Pressing Space then works
            // that switch, and the check of m_lights shows whether it belonged to the other group.
            if (auto* borrowed = qobject_cast<PropertyCheckBoxCtrl*>(group->GetToggleSwitch()))
            {
                borrowed->GetCheckBox()->setFocus();
                QTest::keyClick(borrowed->GetCheckBox(), Qt::Key_Space);
            }
            EXPECT_FALSE(lamp.m_lights) << c.m_name << ": the switch of another group was worked";
            // The lamp lives for one pass, so the editor that shows it is destroyed while the lamp
            // still exists.
            m_editors.clear();
        }
        manager.Deactivate();
        (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&system);
    }
} // namespace
