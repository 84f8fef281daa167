/*
 * Tests how the inspector labels the rows of a component whose entity belongs to a prefab
 * instance: bold text and an orange icon for an overridden value, plain text and an empty icon
 * otherwise. The fixture reflects a two-field component, puts it on entity 1 and registers that
 * entity with a prefab instance. Each test then shows the panel, collects the row labels by their
 * text and checks fonts, icon pixels, menu entries or undo steps. A recording service holds the
 * set of overridden paths and logs what the rows ask of it and revert through it, so a path must
 * be inserted before the panel is shown.
 */
#include "InspectorTestWorld.h"

#include <Editor/AnswerModal.h>
#include <Prefab/RecordingOverrideService.h>

#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelHandler.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapper.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapper.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace EntityPropertyEditorOverrideLabelTests
{
    using namespace VqToolsFramework;
    using Prefab::PrefabOverrideLabelHandler;

    //! An editor component, so that it keeps the alias it has in its prefab.
    class ShadeComponent : public Components::EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(ShadeComponent, "{6E2A41B7-3C58-4D90-A1F2-8B7C6D5E4F30}", Components::EditorComponentBase);
        // Empty because the fixture's constructor reflects the fields itself, into both the
        // serialize and the edit context.
        static void Reflect(VQ::ReflectContext*) {}
        double m_opacity = 0.5;
        double m_width = 2.0;
    };

    //! How many pixels of the image are the override icon's orange.
    int OrangePixels(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = 0; x < image.width(); ++x)
            {
                const QColor pixel = image.pixelColor(x, y);
                // Each channel may differ by up to 23, so red passes from 217 to 255, green from
                // 137 to 183 and blue from 25 to 71. This admits slightly blended pixels but not
                // the grey ones of plain text or background, whose channels are equal.
                if (std::abs(pixel.red() - 0xF0) < 24 && std::abs(pixel.green() - 0xA0) < 24 && std::abs(pixel.blue() - 0x30) < 24)
                {
                    ++count;
                }
            }
        }
        return count;
    }

    class EntityPropertyEditorOverrideLabelTest : public VqTest::DocumentInspectorTest
    {
    protected:
        EntityPropertyEditorOverrideLabelTest()
        {
            // Both switches are set before any panel exists, so the first editors are already
            // built with override labels.
            m_console->PerformCommand("ed_enableDPEInspector true");
            m_console->PerformCommand("ed_enableInspectorOverrideManagement true");
            VQ::SerializeContext& serialize = m_app.Serialize();
            // The serialized names are lower case and end the override paths, as in
            // "/Components/Shade/opacity". The capitalised names in the edit context below are the
            // label texts that the tests look up.
            serialize.Class<ShadeComponent, Components::EditorComponentBase>()->Field("opacity", &ShadeComponent::m_opacity)->Field("width", &ShadeComponent::m_width);
            serialize.CreateEditContext()
                ->Class<ShadeComponent>("Shade", "")
                ->DataElement(0, &ShadeComponent::m_opacity, "Opacity", "")
                ->DataElement(0, &ShadeComponent::m_width, "Width", "");
            m_descriptor.reset(ShadeComponent::CreateDescriptor());

            m_shade = new ShadeComponent();
            // This identifier is the middle part of the override paths. Changing it means changing
            // every "/Components/Shade/..." string in the tests.
            m_shade->SetSerializedIdentifier("Shade");
            // The fixture keeps only a plain pointer to the component and never deletes it. The id
            // 1 must agree with the registration, the selection and the "1 " prefix in the
            // recorded calls.
            m_app.AddActiveEntity(1, "Window", { m_shade });
            m_instance = std::make_unique<Prefab::Instance>();
            m_instance->RegisterEntity(VQ::EntityId(1), "Entity_[1]");
            m_tools.m_selection = { VQ::EntityId(1) };
        }
        ~EntityPropertyEditorOverrideLabelTest() override
        {
            // The panel has to close here, since the members of this class, such as the override
            // service, are destroyed before the base class destructor runs.
            ClosePanel();
            m_instance.reset();
        }

        //! The override labels of the editor's rows, by their text, once the rows show.
        static std::map<std::string, PrefabOverrideLabelHandler*> Labels(const ComponentEditor& editor)
        {
            std::map<std::string, PrefabOverrideLabelHandler*> labels;
            (void)QTest::qWaitFor(
                [&editor, &labels]()
                {
                    // The condition is evaluated repeatedly while events are processed, so each
                    // pass starts afresh and keeps no pointer to a widget that has gone since.
                    labels.clear();
                    // The handler has no meta-object of its own, so qobject_cast cannot tell it from other widgets.
                    for (QWidget* widget : editor.findChildren<QWidget*>())
                    {
                        auto* label = dynamic_cast<PrefabOverrideLabelHandler*>(widget);
                        if (label && label->isVisible())
                        {
                            labels[label->GetTextLabel()->text().toStdString()] = label;
                        }
                    }
                    // Two is the number of fields the component reflects. On a timeout the result
                    // is discarded and the map may hold fewer labels, which is why callers assert
                    // on it before using at().
                    return labels.size() >= 2;
                },
                5000);
            return labels;
        }

        //! The spin box in the same row as the label.
        static QAbstractSpinBox* SpinBoxBeside(PrefabOverrideLabelHandler& label)
        {
            // Searches all descendants of the label's parent and returns the first spin box, or
            // null if there is no parent or no match.
            return label.parentWidget() ? label.parentWidget()->findChild<QAbstractSpinBox*>() : nullptr;
        }

        std::unique_ptr<VQ::ComponentDescriptor> m_descriptor;
        // Tests fill m_overridden as input and read m_asked and m_reverted as output.
        VqTest::RecordingOverrideService m_overrides;
        Prefab::InstanceEntityMapper m_entityMapper;
        Prefab::TemplateInstanceMapper m_templateMapper;
        //! Owns the entity as an instance of a prefab nested below the focused one.
        std::unique_ptr<Prefab::Instance> m_instance;
        ShadeComponent* m_shade = nullptr;
    };

    TEST_F(EntityPropertyEditorOverrideLabelTest, EveryRowOfAPrefabEntityIsLabelledWithItsOverrideAndTheOverriddenOneShowsTheIcon)
    {
        m_overrides.m_overridden.insert("/Components/Shade/opacity");
        ComponentEditor& editor = ShowPanel();
        const auto labels = Labels(editor);
        ASSERT_EQ(labels.count("Opacity"), 1u);
        ASSERT_EQ(labels.count("Width"), 1u);
        PrefabOverrideLabelHandler& opacity = *labels.at("Opacity");
        PrefabOverrideLabelHandler& width = *labels.at("Width");
        // A recorded request is the entity id, a space and the path. Width is checked because it
        // is not overridden, showing that plain rows ask too.
        EXPECT_NE(std::find(m_overrides.m_asked.begin(), m_overrides.m_asked.end(), "1 /Components/Shade/width"), m_overrides.m_asked.end())
            << "each row asks for its own path below the entity: " << ::testing::PrintToString(m_overrides.m_asked);

        EXPECT_TRUE(opacity.GetTextLabel()->font().bold());
        EXPECT_FALSE(width.GetTextLabel()->font().bold());
        EXPECT_EQ(opacity.GetIconButton()->iconSize(), QSize(6, 6));
        // At 6 by 6 the icon covers 36 pixels at normal scale, so at least 10 orange ones are
        // required, leaving room for a shape that does not fill its square.
        EXPECT_GT(OrangePixels(opacity.GetIconButton()->grab().toImage()), 9) << "the override icon is drawn beside an overridden label";
        EXPECT_EQ(OrangePixels(width.GetIconButton()->grab().toImage()), 0) << "a plain label has an empty icon";
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(EntityPropertyEditorOverrideLabelTest, OnlyAnOverriddenLabelOffersRevertOverrideWhichRevertsItsPath)
    {
        m_overrides.m_overridden.insert("/Components/Shade/opacity");
        ComponentEditor& editor = ShowPanel();
        const auto labels = Labels(editor);
        ASSERT_EQ(labels.size(), 2u);

        for (const char* text : { "Width", "Opacity" })
        {
            PrefabOverrideLabelHandler& label = *labels.at(text);
            // Shared with the callback by value, because no popup opens for Width and the callback
            // may then outlive this pass of the loop.
            auto menuEntries = std::make_shared<QStringList>();
            // Installed before the event is sent, since a menu that runs its own event loop would
            // hold up sendEvent until something closes it.
            VqTest::AnswerNextPopup(
                [menuEntries](QWidget* popup)
                {
                    auto* menu = qobject_cast<QMenu*>(popup);
                    for (QAction* action : menu ? menu->actions() : QList<QAction*>())
                    {
                        menuEntries->push_back(action->text());
                    }
                    // Down selects the first entry and Return triggers it, which is what leads to
                    // the recorded revert.
                    QTest::keyClick(popup, Qt::Key_Down);
                    QTest::keyClick(popup, Qt::Key_Return);
                },
                20);
            const QPoint at = label.GetTextLabel()->geometry().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, label.mapToGlobal(at));
            QApplication::sendEvent(&label, &event);
            QTest::qWait(0);
            if (std::string(text) == "Width")
            {
                EXPECT_TRUE(menuEntries->isEmpty()) << "a label that is not overridden has no menu";
            }
            else
            {
                EXPECT_EQ(*menuEntries, QStringList{ QStringLiteral("Revert override") });
            }
        }
        // Compared after both passes, so the single entry also proves that the Width pass reverted
        // nothing.
        EXPECT_EQ(m_overrides.m_reverted, std::vector<std::string>{ "1 /Components/Shade/opacity" });
    }

    TEST_F(EntityPropertyEditorOverrideLabelTest, TypingANestedInstancesValueBoldsItsLabelAtOnceInOneUndoStepAndHoldsPropagationBack)
    {
        ComponentEditor& editor = ShowPanel();
        const auto labels = Labels(editor);
        ASSERT_EQ(labels.count("Width"), 1u);
        PrefabOverrideLabelHandler& width = *labels.at("Width");
        ASSERT_FALSE(width.GetTextLabel()->font().bold());
        QAbstractSpinBox* spin = SpinBoxBeside(width);
        ASSERT_NE(spin, nullptr);

        // Drops the calls recorded while the panel was being shown, leaving only those caused by
        // the edit.
        m_services.m_pauseCalls.clear();
        spin->setFocus();
        // With the old text selected, the typed 7 replaces it instead of being inserted into it.
        // Return then commits the value, taking m_width from 2 to 7.
        spin->selectAll();
        QTest::keyClicks(spin, "7");
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(m_shade->m_width, 7.0);
        // The override service learns of the override only once the prefab is regenerated; the row shows it before that.
        EXPECT_TRUE(width.GetTextLabel()->font().bold()) << "the label turns bold with the edit, before the prefab is regenerated";
        EXPECT_GT(OrangePixels(width.GetIconButton()->grab().toImage()), 9);
        EXPECT_EQ(m_services.m_pauseCalls, (std::vector<bool>{ true, false })) << "propagation waits for the edit and runs after it";

        ASSERT_EQ(m_tools.m_stack.GetRootCount(), 1u) << "one undo step for the edit";
        std::vector<std::string> names;
        // Follows the first child from the top undo step down to one without children, so the
        // names are listed from the outermost batch inwards.
        for (const UndoSystem::URSequencePoint* point = m_tools.m_stack.GetTop(); point;
             point = point->GetChildren().empty() ? nullptr : point->GetChildren().front())
        {
            names.emplace_back(point->GetName().c_str());
        }
        // The property handler's own batch holds the inspector's; the adapter opened none of its own.
        EXPECT_EQ(names, (std::vector<std::string>{ "Modify Property", "Modify Entity Property" }));
        // Without this check the loop below would pass on an empty set.
        EXPECT_FALSE(m_tools.m_dirty.empty());
        for (const VQ::EntityId& dirty : m_tools.m_dirty)
        {
            EXPECT_EQ(dirty, VQ::EntityId(1)) << "only the edited entity is dirty";
        }
        for (const std::string& warning : m_trace.Warnings())
        {
            // Searching backwards from position 0 can match only at the start, so the result is 0
            // exactly when the warning begins with "Prefab:".
            EXPECT_NE(warning.rfind("Prefab:", 0), 0u) << warning;
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(EntityPropertyEditorOverrideLabelTest, OverrideLabelsSwitchedOnWhileTheEditorRunsStillShowEveryRowsLabel)
    {
        m_overrides.m_overridden.insert("/Components/Shade/opacity");
        m_console->PerformCommand("ed_enableInspectorOverrideManagement false");
        // The returned editor is not kept, because the rebuild below replaces it. The labels are
        // therefore collected from the panel's new editor.
        ShowPanel();

        m_console->PerformCommand("ed_enableInspectorOverrideManagement true");
        m_console->PerformCommand("ed_enableDPEInspector true"); // rebuilds every editor of the panel
        ASSERT_EQ(m_panel->GetComponentEditors().size(), 1u);
        const auto labels = Labels(*m_panel->GetComponentEditors().at(0));
        ASSERT_EQ(labels.size(), 2u) << "the rows keep their labels";
        EXPECT_TRUE(labels.at("Opacity")->GetTextLabel()->font().bold());
        EXPECT_FALSE(labels.at("Width")->GetTextLabel()->font().bold());
    }
} // namespace EntityPropertyEditorOverrideLabelTests
