// Before any Qt header: the settings registry uses names that Qt defines as macros.
#include <Support/ScopedSettingsRegistry.h>

#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>
#include <Settings/SettingsTempFolder.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetSerializer.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace AssetPropertyHandlerTests
{
    using namespace VqToolsFramework;
    using VQ::Data::AssetId;
    using VqTest::ValueAttribute;

    // The catalog stub below knows a path for Moss but none for Stone. A test that selects Stone
    // therefore covers an asset whose name cannot be looked up.
    const AssetId Stone(VQ::Uuid::CreateString("{13131313-2424-3535-4646-575757575757}"), 2);
    const AssetId Moss(VQ::Uuid::CreateString("{68686868-7979-8080-9191-020202020202}"), 0);

    // Holds a plain id and a typed asset reference. The fixture reflects them as "id" and "asset",
    // and the tests find their nodes by these names, so a renamed field must change in both
    // places.
    struct Level
    {
        VQ_TYPE_INFO(Level, "{5B7D9F13-2A4C-4E68-8A01-6C7D8E9F0A12}")
        AssetId m_id;
        VQ::Data::Asset<VQ::Data::AssetData> m_asset;
    };

    // Supplies the member functions that the callback attributes point to. Clearing is counted so
    // that a test can tell one call from none or two.
    struct Picked
    {
        VQ_TYPE_INFO(Picked, "{5B7D9F13-2A4C-4E68-8A01-6C7D8E9F0A13}")
        int m_cleared = 0;
        void Cleared() { ++m_cleared; }
        // The body is empty because the tests need just a member with this signature for an
        // attribute to hold. None of them clicks the edit button while it is set.
        void Edit(const AssetId&, const VQ::Data::AssetType&) {}
    };

    // A concrete reference for the simple asset handler, which works with a path instead of an id.
    // The base class leaves the asset type and the file filter to the derived class.
    class TextureReference : public VqFramework::SimpleAssetReferenceBase
    {
    public:
        VQ::Data::AssetType GetAssetType() const override { return VQ::Uuid::CreateString("{A1A1A1A1-B2B2-C3C3-D4D4-E5E5E5E5E5E5}"); }
        const char* GetFileFilter() const override { return "*.dds"; }
    };

    // Answers catalog lookups for a single asset in both directions, between the Moss id and
    // "textures/moss.dds". It is connected for exactly as long as the object lives.
    class CatalogStub : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        CatalogStub() { BusConnect(); }
        ~CatalogStub() override { BusDisconnect(); }
        // Stone, like any id other than Moss, gives an empty path.
        VQStd::string GetAssetPathById(const AssetId& id) override { return id == Moss ? "textures/moss.dds" : VQStd::string(); }
        AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool) override
        {
            // The path becomes a string first, so that characters are compared and not pointers.
            // Type and flag are ignored, and any other path, including an empty one, gives an
            // invalid id.
            return VQStd::string(path) == "textures/moss.dds" ? Moss : AssetId();
        }
    };

    // Sets up the reflection and the catalog that the handlers look things up in. The members are
    // ready before the constructor body runs, which is why the body can already reflect into the
    // application stub.
    class AssetHandlerTest : public VqTest::EditorTest
    {
    protected:
        AssetHandlerTest()
        {
            VQ::Data::AssetId::Reflect(&m_app.Serialize());
            VQ::ReflectAssetReference<VQ::Data::AssetData>(m_app.Serialize());
            // AssetId and the asset reference are reflected above, before the class whose fields
            // have these types.
            m_app.Serialize().Class<Level>()->Field("id", &Level::m_id)->Field("asset", &Level::m_asset);
        }

        // The control is created without a parent, so the returned pointer is its sole owner. The
        // cast is unchecked: pass only handlers whose CreateGUI makes a PropertyAssetCtrl. Declare
        // the handler before the result, so that the control is destroyed first.
        template<class Handler>
        std::unique_ptr<PropertyAssetCtrl> Make(Handler& handler)
        {
            return std::unique_ptr<PropertyAssetCtrl>(static_cast<PropertyAssetCtrl*>(handler.CreateGUI(nullptr)));
        }

        // Members are destroyed in reverse order, so the catalog disconnects before the
        // application stub goes, and the trace recorder goes last.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        CatalogStub m_catalog;
    };

    // Edits two objects through one control. The first has Stone and the second an unset id, so
    // the control showing Stone proves that the first object is the one displayed.
    TEST_F(AssetHandlerTest, AnAssetIdShowsTheFirstObjectAndAChoiceIsWrittenIntoAll)
    {
        AssetIdPropertyHandlerDefault handler;
        EXPECT_EQ(handler.GetHandlerName(), 0x2289CF4Du);
        EXPECT_TRUE(handler.IsDefaultHandler());
        auto control = Make(handler);
        Level first;
        Level second;
        first.m_id = Stone;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Level*>{ &first, &second });
        InstanceDataNode* id = tree.Field("id");
        ASSERT_NE(id, nullptr);
        // The editor is attached before the value is read, so a write made while showing it would
        // be counted.
        VqTest::HandlerOwningEditor editor(handler, control.get(), id);
        handler.ReadValuesIntoGUI_Internal(control.get(), id);
        EXPECT_EQ(control->GetSelectedAssetID(), Stone);
        EXPECT_EQ(editor.m_writes, 0) << "showing a value writes nothing";

        // Choosing an asset in code takes the same route as a user's choice: the control reports
        // it, and the editor writes it to both objects and ends the edit once.
        control->SetSelectedAssetID(Moss);
        EXPECT_EQ(first.m_id, Moss);
        EXPECT_EQ(second.m_id, Moss);
        EXPECT_EQ(editor.m_finished, 1);
        control->OnClearButtonClicked();
        EXPECT_FALSE(first.m_id.IsValid());
        EXPECT_EQ(handler.GetLastInTabOrder_Internal(control.get()), control->GetEditButton());
    }

    // Runs two ways of clearing, two moments of destruction and two ways of delivering the delete,
    // eight runs in all. Each must write the cleared id once and keep the control alive until its
    // own event handler has returned.
    TEST_F(AssetHandlerTest, AControlItsEditorDestroysWhenTheAssetIsClearedGoesOnlyAfterTheInputIsHandled)
    {
        // Declared first and so destroyed last, which keeps it in force through all eight runs and
        // the destruction of their locals.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            // The last input sent here may bring about the end of the control, so the function
            // must not touch it afterwards.
            std::function<void(PropertyAssetCtrl&)> m_clear;
        };
        const Case cases[] = {
            { "clear button",
                [](PropertyAssetCtrl& control)
                {
                    QToolButton* clear = VqQtComponents::LineEdit::getClearButton(control.GetBrowseEdit()->lineEdit());
                    // A failed ASSERT leaves just this lambda. The test goes on, and its later
                    // checks then fail as well.
                    ASSERT_NE(clear, nullptr);
                    // The button of a read-only field is shown by the library's style, which these tests do not run.
                    clear->show();
                    // A disabled button ignores mouse clicks, so showing it is not enough.
                    clear->setEnabled(true);
                    QTest::mouseClick(clear, Qt::LeftButton);
                } },
            { "Return on an emptied field",
                [](PropertyAssetCtrl& control)
                {
                    QLineEdit* line = control.GetBrowseEdit()->lineEdit();
                    line->setFocus();
                    // With everything selected, one Backspace empties the field however long the
                    // shown name is. Return then commits the empty text, and the two keys together
                    // must cause a single write.
                    line->selectAll();
                    QTest::keyClick(line, Qt::Key_Backspace);
                    QTest::keyClick(line, Qt::Key_Return);
                } },
        };
        for (const Case& c : cases)
        for (const bool whenWritten : { false, true })
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_what);
            SCOPED_TRACE(whenWritten ? "destroyed as the asset is written" : "destroyed as the edit ends");
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            AssetIdPropertyHandlerDefault handler;
            Level level;
            level.m_id = Moss;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Level*>{ &level });
            InstanceDataNode* id = tree.Field("id");
            QWidget host;
            // A QPointer turns null when its widget is destroyed, so the test can watch the
            // control without reading freed memory.
            QPointer<QWidget> control = VqTest::ShownControl(handler, host, id, 300);
            ASSERT_TRUE(control);
            VqTest::HandlerOwningEditor editor(handler, control, id);
            // Exactly one of the two destroy flags is set in each run: the control goes either
            // during the write or when the edit ends.
            editor.m_destroyWhenFinished = !whenWritten;
            editor.m_destroyWhenWritten = whenWritten;
            editor.m_deletesDeliveredInside = deliveredInside;
            // The control goes on with the click or key after it has told of the cleared asset.
            c.m_clear(*static_cast<PropertyAssetCtrl*>(control.data()));
            EXPECT_FALSE(level.m_id.IsValid());
            EXPECT_EQ(editor.m_writes, 1);
            // A control given up during the write is no longer the one editing and must not report
            // the end, hence 0. Otherwise the end is reported once, and that report is what
            // destroys it.
            EXPECT_EQ(editor.m_finished, whenWritten ? 0 : 1) << "an edit is ended only by the control still editing";
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            // A line edit that was detached from its control and never deleted would be left as a
            // window of its own and be counted here.
            EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the line of a control deleted during its input outlived it";
        }
    }

    // Gives up the control from inside the message box that its edit button opened. The control
    // may go at once, but the button has to last until its click has returned, because the click
    // is still running in it.
    TEST_F(AssetHandlerTest, AControlItsEditorGivesUpWhileTheEditButtonsMessageIsOpenGoesOnlyAfterTheClick)
    {
        // With no edit callback and no editor for the type, the edit button says so in a message box, inside
        // its own click. The box runs the event loop, in which the inspector may rebuild and give the control
        // up: deferred deletes posted there run there too.
        const VqTest::ScopedFreedMemoryPoison poison;
        AssetIdPropertyHandlerDefault handler;
        Level level;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Level*>{ &level });
        InstanceDataNode* id = tree.Field("id");
        QWidget host;
        QPointer<QWidget> control = VqTest::ShownControl(handler, host, id, 300);
        ASSERT_TRUE(control);
        auto* asset = static_cast<PropertyAssetCtrl*>(control.data());
        // An int cannot be read as an icon path, yet the attribute still makes the button appear,
        // which the click below needs.
        handler.ConsumeAttribute(asset, 0x898C35DC, ValueAttribute<int>(5).Reader(), "Id");
        // The button gets its own guarded pointer because it is expected to outlive the control:
        // the control is null right after the click, the button only after the next round of
        // deletes.
        QPointer<QToolButton> button = asset->GetEditButton();
        ASSERT_TRUE(button->isVisible());
        QString said;
        // The answer must be arranged before the click, since the click does not return until the
        // box has closed.
        const VqTest::AnswerCount answered = VqTest::AnswerNextModal(
            [&](QWidget* window)
            {
                // The box may be deleted together with the control, so it is watched through a
                // guarded pointer and closed only if it still exists. Its title is read first for
                // the same reason.
                const QPointer<QWidget> box = window;
                said = window->windowTitle();
                handler.DestroyGUI(control);
                // Asking for deferred deletes by type makes Qt deliver those posted at the current
                // loop level, which ordinary event processing holds back until a later return to
                // the loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (box)
                {
                    box->close();
                }
            });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(*answered, 1);
        EXPECT_EQ(said, "Unable to Edit Asset");
        EXPECT_TRUE(control.isNull());
        // Deleted inside its own click otherwise: valgrind shows its release reading it freed.
        ASSERT_FALSE(button.isNull()) << "the edit button went with its control while its click was running";
        // The surviving button must not be seen while it waits for its delete. The next delivery,
        // made when the click is over, removes it.
        EXPECT_FALSE(button->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(button.isNull());
    }

    // Covers the handler for typed asset references: the type comes from the field's declaration,
    // the name from the hint, and a write changes the reference without loading anything.
    TEST_F(AssetHandlerTest, AnAssetReferenceTakesItsTypeFromTheFieldAndIsWrittenWithoutData)
    {
        AssetPropertyHandlerDefault handler;
        EXPECT_EQ(handler.GetHandledType(), VQ::GetAssetClassId());
        auto control = Make(handler);
        Level level;
        // The value carries an empty asset type on purpose. The type expected of the control below
        // can then come only from the field.
        level.m_asset = VQ::Data::Asset<VQ::Data::AssetData>(Stone, VQ::Data::AssetType(), "rocks/stone.azmodel");
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Level*>{ &level });
        InstanceDataNode* asset = tree.Field("asset");
        ASSERT_NE(asset, nullptr);
        handler.ReadValuesIntoGUI_Internal(control.get(), asset);
        EXPECT_EQ(control->GetSelectedAssetID(), Stone);
        EXPECT_EQ(control->GetCurrentAssetType(), VQ::VqTypeInfo<VQ::Data::AssetData>::Uuid());
        // The catalog has no path for Stone, so the name is taken from the hint without folder and
        // extension: "rocks/stone.azmodel" shows as "stone".
        EXPECT_EQ(control->GetBrowseEdit()->text(), "stone");

        VqTest::HandlerOwningEditor editor(handler, control.get(), asset);
        // The hint is set before the id, because selecting the id triggers the write and the hint
        // has to be in place by then.
        control->SetCurrentAssetHint("moss/moss.azmodel");
        control->SetSelectedAssetID(Moss);
        EXPECT_EQ(level.m_asset.GetId(), Moss);
        // The hint given to the control wins over the catalog's path for Moss, which is
        // "textures/moss.dds".
        EXPECT_EQ(level.m_asset.GetHint(), "moss/moss.azmodel");
        EXPECT_EQ(level.m_asset.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);
        EXPECT_EQ(level.m_asset.Get(), nullptr);
        // The node of the id field is passed with a pointer to that id. The handler must refuse
        // the mismatch with null instead of treating the memory as an asset reference.
        EXPECT_EQ(handler.CastTo(&level.m_id, tree.Field("id"), VQ::Uuid(), VQ::Uuid()), nullptr) << "an asset id is no asset reference";
    }

    // Feeds attributes to the control one at a time and checks the effect of each. Later steps
    // build on the state left by earlier ones, so their order matters.
    TEST_F(AssetHandlerTest, AttributesConfigureTheControl)
    {
        AssetIdPropertyHandlerDefault handler;
        auto control = Make(handler);
        Picked owner;
        VQ::AttributeMemberFunction<void (Picked::*)()> clear(&Picked::Cleared);
        VQ::AttributeMemberFunction<void (Picked::*)(const AssetId&, const VQ::Data::AssetType&)> edit(&Picked::Edit);
        handler.ConsumeAttribute(control.get(), 0x1A7B1141, ValueAttribute<AssetId>(Moss).Reader(), "Id");
        // The default asset appears as placeholder text, named through the catalog:
        // "textures/moss.dds" becomes "moss (default)".
        EXPECT_EQ(control->GetBrowseEdit()->placeholderText(), "moss (default)");
        PropertyAttributeReader editReader(&owner, &edit);
        handler.ConsumeAttribute(control.get(), 0xB74F2EE1, &editReader, "Id");
        // The control is never shown in this test, so isVisible would be false. Visibility is
        // asked relative to the control instead.
        EXPECT_TRUE(control->GetEditButton()->isVisibleTo(control.get()));
        PropertyAttributeReader clearReader(&owner, &clear);
        handler.ConsumeAttribute(control.get(), 0x88914C8C, &clearReader, "Id");
        control->SetEditNotifyTarget(&owner);
        // An asset is selected first so that the clear button has something to clear and the
        // callback a reason to run.
        control->SetSelectedAssetID(Stone);
        control->OnClearButtonClicked();
        EXPECT_EQ(owner.m_cleared, 1);

        // False takes away clearing, so HandleFieldClear leaves Stone selected. The int that
        // follows is no bool and brings clearing back, and the same call then empties the
        // selection.
        handler.ConsumeAttribute(control.get(), 0x24827182, ValueAttribute<bool>(false).Reader(), "Id");
        control->SetSelectedAssetID(Stone);
        control->HandleFieldClear();
        EXPECT_EQ(control->GetSelectedAssetID(), Stone) << "without the clear button the asset is kept";
        handler.ConsumeAttribute(control.get(), 0x24827182, ValueAttribute<int>(3).Reader(), "Id");
        control->HandleFieldClear();
        EXPECT_FALSE(control->GetSelectedAssetID().IsValid()) << "an unreadable clear setting allows empty values";
    }

    // Follows a simple reference both ways: its path is looked up as an id for the control, and
    // the control's id is turned back into a path.
    TEST_F(AssetHandlerTest, ASimpleReferenceTravelsAsItsPath)
    {
        SimpleAssetPropertyHandlerDefault handler;
        auto control = Make(handler);
        TextureReference texture;
        texture.SetAssetPath("textures/moss.dds");
        // The static functions work on the value directly, so no object tree is needed and the
        // node may be null.
        SimpleAssetPropertyHandlerDefault::ReadValuesIntoGUIInternal(0, control.get(), texture, nullptr);
        EXPECT_EQ(control->GetSelectedAssetID(), Moss);
        EXPECT_EQ(control->GetBrowseEdit()->text(), "moss");
        control->SetSelectedAssetID(AssetId());
        // No editor is attached, so the new selection is written back by hand.
        SimpleAssetPropertyHandlerDefault::WriteGUIValuesIntoPropertyInternal(0, control.get(), texture, nullptr);
        EXPECT_EQ(texture.GetAssetPath(), "") << "clearing stores an empty path";
    }
    // Gives each attribute a usable value and then one of another type or an empty one, and checks
    // that the fallback touches just the setting concerned.
    TEST_F(AssetHandlerTest, AttributesOfAnotherKindFallBackWithoutUndoingEarlierOnes)
    {
        AssetIdPropertyHandlerDefault handler;
        auto control = Make(handler);
        Picked owner;
        VQ::AttributeMemberFunction<void (Picked::*)(const AssetId&, const VQ::Data::AssetType&)> edit(&Picked::Edit);
        PropertyAttributeReader editReader(&owner, &edit);

        handler.ConsumeAttribute(control.get(), 0xC35726E6, ValueAttribute<bool>(true).Reader(), "Id");
        // The callback is what brings the drop-down arrow. The int passed next cannot be read as a
        // callback, so the arrow goes while the thumbnail switched on above stays.
        handler.ConsumeAttribute(control.get(), 0x2F15FE22, &editReader, "Id");
        EXPECT_TRUE(control->GetShowThumbnailDropDownButton());
        handler.ConsumeAttribute(control.get(), 0x2F15FE22, ValueAttribute<int>(1).Reader(), "Id");
        EXPECT_FALSE(control->GetShowThumbnailDropDownButton()) << "a thumbnail callback of another kind removes the arrow";
        EXPECT_TRUE(control->GetShowThumbnail()) << "but not the thumbnail";

        // The cache key identifies the icon's contents, so an equal key afterwards means the icon
        // was not replaced.
        const qint64 icon = control->GetEditButton()->icon().cacheKey();
        handler.ConsumeAttribute(control.get(), 0x898C35DC, ValueAttribute<int>(5).Reader(), "Id");
        EXPECT_TRUE(control->GetEditButton()->isVisibleTo(control.get())) << "an edit button without an icon path still shows";
        EXPECT_EQ(control->GetEditButton()->icon().cacheKey(), icon);

        handler.ConsumeAttribute(control.get(), 0x7E988650, ValueAttribute<bool>(true).Reader(), "Id");
        EXPECT_TRUE(control->GetDisableEditButtonWhenNoAssetSelected());
        handler.ConsumeAttribute(control.get(), 0x7E988650, ValueAttribute<const char*>("yes").Reader(), "Id");
        EXPECT_FALSE(control->GetDisableEditButtonWhenNoAssetSelected()) << "an unreadable value clears the rule";

        handler.ConsumeAttribute(control.get(), 0x9B52634A, ValueAttribute<const char*>("Open the level").Reader(), "Id");
        EXPECT_EQ(control->GetEditButton()->toolTip(), "Open the level");
        // An empty string is still a readable value, so it is applied and not ignored.
        handler.ConsumeAttribute(control.get(), 0x9B52634A, ValueAttribute<const char*>("").Reader(), "Id");
        EXPECT_EQ(control->GetEditButton()->toolTip(), "") << "an empty tooltip clears the earlier one";
    }

    // Shows a reference with a path and then the same one without. The earlier asset must
    // disappear, and the default must appear as a placeholder and not as the selection.
    TEST_F(AssetHandlerTest, ASimpleReferenceWithoutAPathShowsTheDefaultAsset)
    {
        CatalogStub catalog;
        SimpleAssetPropertyHandlerDefault handler;
        auto control = Make(handler);
        handler.ConsumeAttribute(control.get(), 0x1A7B1141, ValueAttribute<AssetId>(Moss).Reader(), "Texture");
        TextureReference texture;
        texture.SetAssetPath("textures/moss.dds");
        SimpleAssetPropertyHandlerDefault::ReadValuesIntoGUIInternal(0, control.get(), texture, nullptr);
        ASSERT_EQ(control->GetSelectedAssetID(), Moss);

        texture.SetAssetPath("");
        SimpleAssetPropertyHandlerDefault::ReadValuesIntoGUIInternal(0, control.get(), texture, nullptr);
        // The default is display only: the selected id stays invalid, so it is not mistaken for a
        // chosen asset.
        EXPECT_FALSE(control->GetSelectedAssetID().IsValid());
        EXPECT_EQ(control->GetBrowseEdit()->text(), "");
        EXPECT_EQ(control->GetBrowseEdit()->placeholderText(), "moss (default)");
    }
    TEST_F(AssetHandlerTest, AnEditButtonIconIsTakenAsGivenOrFromUnderTheEngineRoot)
    {
        VqTest::SettingsTempFolder engine;
        // QImage::save creates no folders, so a small file is written first to bring the Icons
        // folder into being.
        engine.Write("Icons/.keep", "");
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(engine.Path("Icons/edit.png"))));
        // Declared after the temporary folder, so the registry that names the folder is gone
        // before the folder is.
        VqFrameworkTest::ScopedSettingsRegistry registry;
        registry->Set("/ZENO/Runtime/FilePaths/EngineRootFolder", engine.Path().c_str());
        // If the current folder were the engine root, the relative path would be found as given
        // and the second lookup would go untested.
        ASSERT_NE(QDir::currentPath(), QString::fromStdString(engine.Path()));

        struct Case
        {
            std::string m_path;
            bool m_found;
        };
        const Case cases[] = {
            { engine.Path("Icons/edit.png"), true }, // exists as given
            { "Icons/edit.png", true }, // not under the current folder, so under the engine root
            { "Icons/missing.png", false },
        };
        AssetIdPropertyHandlerDefault handler;
        for (const Case& c : cases)
        {
            // Each case gets a new control, so an icon loaded for an earlier case cannot make a
            // later one pass.
            auto control = Make(handler);
            handler.ConsumeAttribute(control.get(), 0x898C35DC, ValueAttribute<VQStd::string>(c.m_path.c_str()).Reader(), "Id");
            EXPECT_TRUE(control->GetEditButton()->isVisibleTo(control.get())) << c.m_path;
            // An icon made from a missing file need not be null itself, so the test asks for a
            // pixmap, which is null when there is nothing to draw.
            EXPECT_EQ(!control->GetEditButton()->icon().pixmap(8, 8).isNull(), c.m_found) << c.m_path << ": the icon draws only from a found file";
        }
    }
} // namespace AssetPropertyHandlerTests
