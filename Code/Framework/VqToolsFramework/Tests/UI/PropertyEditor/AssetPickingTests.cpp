/*
 * Checks the ways an asset gets into the control other than typing, namely drag and drop, paste
 * and the picker, along with its copy, edit, clear and thumbnail actions. The base fixture offers
 * a shown control and drops; one derived fixture adds a browser whose picker answers from a preset
 * entry, another opens the real picker dialog. Menus and dialogs hold up the call that opens them,
 * so a test queues its answer first. Several tests destroy the control from inside a call it is
 * making, which is why it is held by a resettable pointer and watched by a QPointer.
 */
#include "HandlerTestSupport.h"

#include "AssetControlTestWorld.h"
#include "AssetBrowser/NamedAssetType.h"
#include "AssetBrowser/PickerTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetPicker/AssetPickerDialog.h>

#include <VqToolsFramework/API/AssetEditorBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntryUtils.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/ToolsComponents/EditorAssetMimeDataContainer.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VQ::Data::AssetId;

    // These ids and types do not occur in the fake browser's project, so a test that selects one
    // of them relies on the dropped or pasted data alone.
    const AssetId Barrel(VQ::Uuid::CreateString("{31313131-4242-5353-6464-757575757575}"), 1);
    const AssetId Sound(VQ::Uuid::CreateString("{86868686-9797-0808-1919-202020202020}"), 0);
    const VQ::Data::AssetType ModelType = VQ::Uuid::CreateString("{C1C1C1C1-D2D2-E3E3-F4F4-050505050505}");
    const VQ::Data::AssetType AudioType = VQ::Uuid::CreateString("{C2C2C2C2-D2D2-E3E3-F4F4-050505050505}");

    // Receives the control's edit and thumbnail callbacks. The ids are kept in the order of the
    // calls, so a test can count them as well as compare them.
    struct Owner
    {
        VQ_TYPE_INFO(Owner, "{6C8EA024-3B5D-4F79-9B12-7D8E9FA0B123}")
        std::vector<AssetId> m_edited;
        void Edit(const AssetId& id, const VQ::Data::AssetType&) { m_edited.push_back(id); }
    };

    // The caller owns the result. Tests hold it in a unique_ptr for a drop, or hand it to the
    // clipboard, which takes it over.
    QMimeData* AssetsData(std::vector<std::pair<AssetId, VQ::Data::AssetType>> assets)
    {
        auto* data = new QMimeData();
        EditorAssetMimeDataContainer container;
        for (const auto& [id, type] : assets)
        {
            container.AddEditorAsset(id, type);
        }
        container.AddToMimeData(data);
        return data;
    }

    //! Chooses the menu entry with the text once the context menu is open.
    void ChooseFromMenu(const QString& text, bool* enabled = nullptr)
    {
        // This only queues the answer, so it has to be called before the menu is opened. The text
        // is copied into the lambda, but enabled is a bare pointer and has to stay valid until the
        // menu has been answered.
        VqTest::AnswerNextPopup([text, enabled](QWidget* window)
            {
                auto* menu = qobject_cast<QMenu*>(window);
                if (!menu)
                {
                    return;
                }
                for (QAction* action : menu->actions())
                {
                    if (action->text() == text)
                    {
                        // Noted before the entry is chosen, so the caller also learns about a
                        // disabled one. If no entry has the text, the variable keeps its old
                        // value; callers therefore preset it to the opposite of what they expect.
                        if (enabled)
                        {
                            *enabled = action->isEnabled();
                        }
                        if (action->isEnabled())
                        {
                            menu->setActiveAction(action);
                            QTest::keyClick(menu, Qt::Key_Return);
                            return;
                        }
                    }
                }
                // Reached when the entry is missing or disabled. The menu still has to close, or
                // the call that opened it would go on waiting for a choice.
                menu->close();
            });
    }

    class AssetPickingTest : public VqTest::EditorTest
    {
    protected:
        AssetPickingTest()
        {
            // Asset references travel through the mime data in serialized form, so both types have
            // to be reflected before a test writes or reads them.
            VQ::Data::AssetId::Reflect(&m_app.Serialize());
            EditorAssetMimeDataContainer::Reflect(&m_app.Serialize());
            m_control = std::make_unique<PropertyAssetCtrl>();
            m_control->SetCurrentAssetType(ModelType);
            m_control->resize(240, 24);
            m_control->show();
        }

        // Sends the drag enter and then the drop, as a real drag would. Both are delivered at
        // once, so the control has finished with them on return. After the drop only the local
        // event is read, which lets a test destroy the control from within it.
        bool Drop(QMimeData* data)
        {
            const QPoint at(100, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_control.get(), &enter);
            QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_control.get(), &drop);
            return drop.isAccepted();
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        // Held by pointer so that a callback can destroy the control in the middle of its own
        // work. As the last member it goes before the application stub and the trace, but after
        // the members of a derived fixture, such as its browser.
        std::unique_ptr<PropertyAssetCtrl> m_control;
    };

    TEST_F(AssetPickingTest, ADropSelectsTheFirstAcceptableAsset)
    {
        std::unique_ptr<QMimeData> wrong(AssetsData({ { Sound, AudioType } }));
        EXPECT_FALSE(Drop(wrong.get()));
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());
        // The sound comes first and has the wrong type. It is passed over and does not spoil the
        // drop, so the barrel behind it is selected.
        std::unique_ptr<QMimeData> mixed(AssetsData({ { Sound, AudioType }, { Barrel, ModelType } }));
        EXPECT_TRUE(Drop(mixed.get()));
        EXPECT_EQ(m_control->GetSelectedAssetID(), Barrel);
        // Acceptance needs a valid id as well as an accepted type: the right type with a null id
        // is refused, and so is the right id with a null type.
        EXPECT_FALSE(m_control->CanAcceptAsset(AssetId(), ModelType));
        EXPECT_FALSE(m_control->CanAcceptAsset(Barrel, VQ::Uuid()));
    }

    TEST_F(AssetPickingTest, TheControlMayGoWhenADropChangesItsAsset)
    {
        // The inspector answers a new value by rebuilding its rows, the control among them.
        QObject::connect(m_control.get(), &PropertyAssetCtrl::OnAssetIDChanged, [this] { m_control.reset(); });
        std::unique_ptr<QMimeData> data(AssetsData({ { Barrel, ModelType } }));
        // The slot above deletes the control while its own drop handling is still running, so
        // after the signal that code may not touch its members any more. The QPointer turns null
        // with the deletion and lets the test check it without reaching for the dead object.
        QPointer<PropertyAssetCtrl> control = m_control.get();
        EXPECT_TRUE(Drop(data.get()));
        EXPECT_TRUE(control.isNull());
    }

    TEST_F(AssetPickingTest, TheAcceptedTypesAreTheCurrentTypeAndTheSupportedOnes)
    {
        struct Case
        {
            const char* m_what;
            VQ::Data::AssetType m_current;
            VQStd::vector<VQ::Data::AssetType> m_supported;
            bool m_model;
            bool m_audio;
        };
        // A null current type adds nothing to the accepted types and does not stand for all of
        // them. With no type at all the control refuses everything, whereas an empty filter makes
        // the completer's model list every product.
        const Case cases[] = {
            { "current and supported", ModelType, { AudioType }, true, true },
            { "no current type", VQ::Data::AssetType(), { AudioType }, false, true },
            { "neither", VQ::Data::AssetType(), {}, false, false },
        };
        for (const Case& c : cases)
        {
            PropertyAssetCtrl control;
            control.SetCurrentAssetType(c.m_current);
            control.SetSupportedAssetTypes(c.m_supported);
            EXPECT_EQ(control.CanAcceptAsset(Barrel, ModelType), c.m_model) << c.m_what;
            EXPECT_EQ(control.CanAcceptAsset(Sound, AudioType), c.m_audio) << c.m_what;
            EXPECT_FALSE(control.CanAcceptAsset(Sound, VQ::Data::AssetType())) << c.m_what << ": the null type never";
        }
    }

    TEST_F(AssetPickingTest, TheContextMenuCopiesAndPastesAssetReferences)
    {
        // Starts as true, so the false expected below can only have been written by the menu's
        // answer.
        bool copyEnabled = true;
        ChooseFromMenu("Copy asset reference", &copyEnabled);
        m_control->ShowContextMenu(QPoint(5, 5));
        EXPECT_FALSE(copyEnabled) << "nothing to copy without an asset";

        m_control->SetSelectedAssetID(Barrel);
        ChooseFromMenu("Copy asset reference");
        m_control->ShowContextMenu(QPoint(5, 5));
        AssetId copied;
        // The clipboard is read by the check that drops go through as well. Besides its verdict it
        // hands out the id it found.
        ASSERT_TRUE(m_control->IsCorrectMimeData(QApplication::clipboard()->mimeData(), &copied));
        EXPECT_EQ(copied, Barrel);

        // A second control with an empty selection, so the id it holds afterwards can only come
        // from the clipboard.
        PropertyAssetCtrl other;
        other.SetCurrentAssetType(ModelType);
        ChooseFromMenu("Paste asset reference");
        other.ShowContextMenu(QPoint(5, 5));
        EXPECT_EQ(other.GetSelectedAssetID(), Barrel);
    }

    TEST_F(AssetPickingTest, TheControlMayGoWhileItsContextMenuIsOpen)
    {
        m_control->SetSelectedAssetID(Barrel);
        // The call below goes through this pointer, as m_control is emptied while ShowContextMenu
        // is still running on the object.
        QPointer<PropertyAssetCtrl> control = m_control.get();
        bool answered = false;
        // The inspector rebuilds its rows while the menu is up; then the user still picks an entry.
        VqTest::AnswerNextPopup(
            [&](QWidget* window)
            {
                answered = true;
                // From here on the control is gone, yet its menu has to survive and take a choice.
                // The chosen entry then has no control left to act on, and the call that opened
                // the menu has to notice that when it resumes.
                m_control.reset();
                auto* menu = qobject_cast<QMenu*>(window);
                ASSERT_NE(menu, nullptr);
                menu->setActiveAction(menu->actions().front());
                QTest::keyClick(menu, Qt::Key_Return);
            });
        control->ShowContextMenu(QPoint(5, 5));
        EXPECT_TRUE(answered);
        EXPECT_TRUE(control.isNull());
    }

    TEST_F(AssetPickingTest, TheControlMayGoWhileItsPickerIsOpen)
    {
        //! A picker during which the inspector rebuilds its rows; the user still picks the rock.
        struct RebuildingPicker : VqTest::AssetControlBrowserWorld
        {
            void PickAssets(VqToolsFramework::AssetBrowser::AssetSelectionModel& selection, QWidget*) override
            {
                // The control goes first and the result is written afterwards, so the selection
                // object has to outlive the control that asked.
                m_during();
                // File 13 is rock.fbx. It has a product of the accepted mesh type, so the control
                // would have something to select if it were still there.
                selection.GetResults().push_back(m_world.Cache().m_fileIdMap[13]);
            }
            std::function<void()> m_during;
        } picker;
        auto control = std::make_unique<PropertyAssetCtrl>();
        control->SetCurrentAssetType(VqTest::AssetControlBrowserWorld::MeshType);
        QPointer<PropertyAssetCtrl> watched = control.get();
        picker.m_during = [&control] { control.reset(); };
        watched->PopupAssetPicker();
        EXPECT_TRUE(watched.isNull());
    }

    TEST_F(AssetPickingTest, CopyTakesTheDefaultWithoutASelectionAndPasteRefusesOtherTypes)
    {
        // Copying falls back on the default when nothing is selected, and the reference is written
        // with the control's current type.
        m_control->SetDefaultAssetID(Barrel);
        ChooseFromMenu("Copy asset reference");
        m_control->ShowContextMenu(QPoint(5, 5));
        EditorAssetMimeDataContainer copied;
        ASSERT_TRUE(copied.FromMimeData(QApplication::clipboard()->mimeData()));
        ASSERT_EQ(copied.m_assets.size(), 1u);
        EXPECT_EQ(copied.m_assets[0].m_assetId, Barrel);
        EXPECT_EQ(copied.m_assets[0].m_assetType, ModelType);

        // The clipboard takes ownership of the data, so it is not held by a unique_ptr here. The
        // control accepts models only, and the entry has to be disabled for a sound.
        QApplication::clipboard()->setMimeData(AssetsData({ { Sound, AudioType } }));
        bool pasteEnabled = true;
        ChooseFromMenu("Paste asset reference", &pasteEnabled);
        m_control->ShowContextMenu(QPoint(5, 5));
        EXPECT_FALSE(pasteEnabled);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());
    }

    TEST_F(AssetPickingTest, ADisabledFieldRefusesPastesAsItRefusesDrops)
    {
        QApplication::clipboard()->setMimeData(AssetsData({ { Barrel, ModelType } }));
        m_control->SetBrowseButtonEnabled(false);
        bool pasteEnabled = true;
        ChooseFromMenu("Paste asset reference", &pasteEnabled);
        m_control->ShowContextMenu(QPoint(5, 5));
        EXPECT_FALSE(pasteEnabled);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());

        // Hidden, the disabled field no longer stands in the way, as for a drop.
        m_control->SetBrowseButtonVisible(false);
        // The variable still holds the false of the refused paste, so a true can only come from
        // this second menu.
        ChooseFromMenu("Paste asset reference", &pasteEnabled);
        m_control->ShowContextMenu(QPoint(5, 5));
        EXPECT_TRUE(pasteEnabled);
        EXPECT_EQ(m_control->GetSelectedAssetID(), Barrel);
    }

    TEST_F(AssetPickingTest, TheEditButtonRunsItsCallbackOrExplainsThatNothingCanEdit)
    {
        Owner owner;
        // The control is handed the addresses of owner and of this wrapper, not copies, so both
        // have to live until the last click. RTTI_AddressOf is asked for the wrapper's part of the
        // callback type, which is what the cast relies on.
        VQ::AttributeMemberFunction<void (Owner::*)(const AssetId&, const VQ::Data::AssetType&)> edit(&Owner::Edit);
        m_control->SetSelectedAssetID(Barrel);
        m_control->SetEditButtonVisible(true);
        m_control->SetEditNotifyTarget(&owner);
        m_control->SetEditNotifyCallback(
            static_cast<PropertyAssetCtrl::EditCallbackType*>(edit.RTTI_AddressOf(PropertyAssetCtrl::EditCallbackType::TYPEINFO_Uuid())));
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(owner.m_edited, (std::vector<AssetId>{ Barrel }));

        m_control->SetEditNotifyCallback(nullptr);
        QString title;
        // Queued before the click, because the message box holds the click up until it is closed.
        // If no message box came, the title would stay empty and the check below would fail.
        VqTest::AnswerNextModal([&title](QWidget* window)
            {
                if (auto* box = qobject_cast<QMessageBox*>(window))
                {
                    title = box->windowTitle();
                    box->accept();
                }
            });
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(title, "Unable to Edit Asset");

        m_control->SetThumbnailCallback(
            static_cast<PropertyAssetCtrl::EditCallbackType*>(edit.RTTI_AddressOf(PropertyAssetCtrl::EditCallbackType::TYPEINFO_Uuid())));
        // The signal is emitted by hand, so the thumbnail need not be visible.
        emit m_control->GetThumbnail()->clicked();
        // One call from the edit button and one from the thumbnail; the click that led to the
        // message box added none.
        EXPECT_EQ(owner.m_edited.size(), 2u) << "a thumbnail click runs the thumbnail callback";
    }

    //! The explanation waits under the active window, which may close with the control meanwhile.
    TEST_F(AssetPickingTest, TheWindowMayCloseWhileTheEditButtonExplainsThatNothingCanEdit)
    {
        // The window owns the control, so deleting the window takes both. The QPointer shows that
        // this has happened.
        QPointer<QWidget> window = new QWidget();
        auto* control = new PropertyAssetCtrl(window);
        control->SetCurrentAssetType(VqTest::AssetControlBrowserWorld::MeshType);
        control->SetSelectedAssetID(Barrel);
        control->SetEditButtonVisible(true);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        bool explained = false;
        VqTest::AnswerNextModal([&](QWidget* box)
            {
                // The box is judged before the window is deleted, because it may go along with the
                // window. At this point the click on the edit button below has not returned, so
                // the control vanishes underneath its own handler.
                explained = qobject_cast<QMessageBox*>(box) != nullptr && box->windowTitle() == "Unable to Edit Asset";
                delete window.data();
            });
        QTest::mouseClick(control->GetEditButton(), Qt::LeftButton);
        EXPECT_TRUE(explained);
        EXPECT_TRUE(window.isNull());
        // Runs what is still queued, so a late call meant for the deleted control would come up
        // within this test.
        QApplication::processEvents();
    }

    using World = VqTest::AssetControlBrowserWorld;
    using EntryType = AssetBrowser::AssetBrowserEntry::AssetEntryType;

    //! The browser's picker as the control reaches it: it records the request and picks what the test chose.
    class PickingWorld : public World
    {
    public:
        // Notes what the control asked for and answers at once, without a window. The title, the
        // ids and the directory are stored in members, so a test can look at them after the
        // control's selection object has gone. With no pick the results stay empty, which is what
        // a cancelled picker looks like.
        void PickAssets(AssetBrowser::AssetSelectionModel& selection, QWidget* parent) override
        {
            ++m_picks;
            m_parent = parent;
            m_title = selection.GetTitle();
            m_preselected = selection.GetSelectedAssetIds();
            m_directory = VQStd::string(selection.GetDefaultDirectory());
            m_selectionFilter = selection.GetSelectionFilter();
            m_displayFilter = selection.GetDisplayFilter();
            // The list is emptied before the pick goes in, so the control sees nothing but what
            // the test chose.
            selection.GetResults().clear();
            if (m_pick)
            {
                selection.GetResults().push_back(m_pick);
            }
        }

        // The entry belongs to this world's tree and may be used only as long as the world exists.
        const AssetBrowser::AssetBrowserEntry* Entry(const char* name, EntryType type) { return VqTest::FindEntry(*m_world.m_root, name, type); }

        const AssetBrowser::AssetBrowserEntry* m_pick = nullptr;
        // Lets a test tell a picker that was not asked for from one in which nothing was picked.
        int m_picks = 0;
        QWidget* m_parent = nullptr;
        QString m_title;
        VQStd::vector<AssetId> m_preselected;
        VQStd::string m_directory;
        AssetBrowser::FilterConstType m_selectionFilter;
        AssetBrowser::FilterConstType m_displayFilter;
    };

    //! A control whose value may be a folder, as a subclass makes it.
    class FolderAssetCtrl : public PropertyAssetCtrl
    {
    public:
        using PropertyAssetCtrl::PropertyAssetCtrl;
        // Both hooks work on the same member, so a path that the control stores through one is
        // what it reads back through the other.
        VQStd::string GetPickedFolderPath() const override { return m_folder; }
        void SetPickedFolderPath(const VQStd::string& path) override { m_folder = path; }
        VQStd::string m_folder;
    };

    // Supplies the picker's starting folder. The hook returns nothing and writes into the string
    // it is given instead.
    struct FolderOwner
    {
        VQ_TYPE_INFO(FolderOwner, "{5E2D7C11-4B3A-4F19-8E6D-2C1B0A9F8E77}")
        void StartIn(VQStd::string& folder) { folder = "Project/plants"; }
    };

    // Writes the entries in the asset browser's own format, in contrast to AssetsData, which
    // writes editor references. The caller owns the result here too.
    QMimeData* EntriesData(const VQStd::vector<const AssetBrowser::AssetBrowserEntry*>& entries)
    {
        auto* data = new QMimeData();
        AssetBrowser::Utils::ToMimeData(data, entries);
        return data;
    }

    class AssetEntryPickingTest : public AssetPickingTest
    {
    protected:
        // The base fixture has already made and shown the control when the browser joins the bus,
        // so the control cannot count on a browser at its own construction.
        AssetEntryPickingTest() { m_control->SetCurrentAssetType(World::SoundType); }

        bool DropStyle(const char* styleClass) const
        {
            return VqQtComponents::Style::hasClass(m_control->GetBrowseEdit(), QString::fromLatin1(styleClass));
        }
        //! Drags the data over the control, notes the drop-target style it shows, then drops it.
        bool DragAndDrop(QMimeData* data, bool* shownValid = nullptr)
        {
            const QPoint at(100, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_control.get(), &enter);
            // A drag whose enter event is refused gets no drop event in Qt, and no style could be
            // shown for it. Acceptance of the enter therefore says nothing about the data; the
            // drop's own state does, and that is what is returned.
            EXPECT_TRUE(enter.isAccepted()) << "the drag is kept either way";
            // Unequal means that exactly one of the two styles is set, so neither both nor none
            // will pass.
            EXPECT_NE(DropStyle("ValidDropTarget"), DropStyle("InvalidDropTarget"));
            if (shownValid)
            {
                *shownValid = DropStyle("ValidDropTarget");
            }
            QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_control.get(), &drop);
            EXPECT_FALSE(DropStyle("ValidDropTarget") || DropStyle("InvalidDropTarget")) << "the style goes with the drop";
            return drop.isAccepted();
        }

        PickingWorld m_browser;
    };

    TEST_F(AssetEntryPickingTest, DroppedEntriesOfferTheFirstAcceptableProductOfASourceOrAProduct)
    {
        struct Case
        {
            const char* what;
            VQStd::vector<const AssetBrowser::AssetBrowserEntry*> entries;
            VQ::Data::AssetType type;
            AssetId selected;
        };
        const auto* rock = m_browser.Entry("rock.fbx", EntryType::Source);
        const auto* leaf = m_browser.Entry("GrassLeaf.fbx", EntryType::Source);
        const auto* leafMesh = m_browser.Entry("GrassLeaf.mesh", EntryType::Product);
        const auto* plants = m_browser.Entry("plants", EntryType::Folder);
        // Checked before the table is built, as a missing entry would otherwise put a null pointer
        // into the drag data.
        ASSERT_TRUE(rock && leaf && leafMesh && plants);
        // The control's type decides which product a source gives: rock.fbx stands for its sound
        // in the first case and for its mesh in the third. GrassLeaf.fbx has a mesh and a
        // material, so a control for sounds finds nothing there.
        const Case cases[] = {
            { "a source: its acceptable product", { rock }, World::SoundType, World::RockSound },
            { "a product", { leafMesh }, World::MeshType, World::LeafMesh },
            { "a folder gives nothing, the next entry does", { plants, rock }, World::MeshType, World::RockMesh },
            { "only a folder", { plants }, World::MeshType, AssetId() },
            { "no acceptable product", { leaf }, World::SoundType, AssetId() },
        };
        for (const Case& c : cases)
        {
            // Empties the selection and sets the type for the case, so no case can pass with the
            // asset left by the one before.
            m_control->SetSelectedAssetID(AssetId(), c.type);
            std::unique_ptr<QMimeData> data(EntriesData(c.entries));
            bool shownValid = false;
            EXPECT_EQ(DragAndDrop(data.get(), &shownValid), c.selected.IsValid()) << c.what;
            EXPECT_EQ(shownValid, c.selected.IsValid()) << c.what;
            EXPECT_EQ(m_control->GetSelectedAssetID(), c.selected) << c.what;
        }
    }

    TEST_F(AssetEntryPickingTest, EditorReferencesAreJudgedAloneWhenBothFormatsArrive)
    {
        std::unique_ptr<QMimeData> both(AssetsData({ { Barrel, ModelType } }));
        // Adds the second format to the same data. Dropped alone, this entry would give the
        // control the rock's sound, so the refusal shows that the entries are left unread once
        // references are present.
        AssetBrowser::Utils::ToMimeData(both.get(), { m_browser.Entry("rock.fbx", EntryType::Source) });
        EXPECT_FALSE(DragAndDrop(both.get())) << "the model reference is refused, the sound below the entry is not consulted";
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());
    }

    TEST_F(AssetEntryPickingTest, UnreadableDragDataSelectsNothing)
    {
        // Starting from a valid asset reveals a failed read that clears the field as well as one
        // that selects something wrong.
        m_control->SetSelectedAssetID(World::RockSound);
        const QString entryFormat = AssetBrowser::AssetBrowserEntry::GetMimeType();
        struct Case
        {
            const char* what;
            QString format;
            QByteArray payload;
        };
        // The length 9 is given because the first byte is zero, and a plain C string would end
        // there. The two malformed entry lines each have one wrong part: the first has an unknown
        // kind with the uuid of a real source, the second a proper kind with a uuid nobody has.
        const Case cases[] = {
            { "reference bytes that are no object stream", EditorAssetMimeDataContainer::GetMimeType(), QByteArray("\x00\x01garbage", 9) },
            { "an empty reference payload", EditorAssetMimeDataContainer::GetMimeType(), QByteArray() },
            { "entry lines of no known kind", entryFormat, QByteArray("Banana|{0E5A1003-0000-4000-8000-000000000003}//x\n") },
            { "an entry that does not exist", entryFormat, QByteArray("Source|{0E5A1003-0000-4000-8000-00000000FFFF}//x\n") },
            { "binary entry bytes", entryFormat, QByteArray(4096, '\xff') },
            { "plain text only", "text/plain", QByteArray("rock.snd") },
        };
        for (const Case& c : cases)
        {
            QMimeData data;
            data.setData(c.format, c.payload);
            // Asked without the id and type pointers, which are optional.
            EXPECT_FALSE(m_control->IsCorrectMimeData(&data)) << c.what;
            EXPECT_FALSE(DragAndDrop(&data)) << c.what;
            EXPECT_EQ(m_control->GetSelectedAssetID(), World::RockSound) << c.what;
        }
        QMimeData remote;
        // The address ends in the name of a known product, so a lookup by file name alone would be
        // noticed; the empty address beside it must do no harm either.
        remote.setUrls({ QUrl("https://example.com/rock.snd"), QUrl() });
        EXPECT_FALSE(m_control->IsCorrectMimeData(&remote)) << "only local files are looked up";
        EXPECT_FALSE(m_control->IsCorrectMimeData(nullptr));
    }

    //! Product and source files as the catalog and the asset processor know them.
    class FilesWorld
        : public VQ::Data::AssetCatalogRequestBus::Handler
        , public AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        FilesWorld()
        {
            // Two handler bases each bring a BusConnect, so the calls have to name the base they
            // mean.
            VQ::Data::AssetCatalogRequestBus::Handler::BusConnect();
            AssetSystem::AssetSystemRequestBus::Handler::BusConnect();
        }
        ~FilesWorld() override
        {
            VQ::Data::AssetCatalogRequestBus::Handler::BusDisconnect();
            AssetSystem::AssetSystemRequestBus::Handler::BusDisconnect();
        }
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool autoRegister) override
        {
            EXPECT_FALSE(autoRegister) << "a drop registers nothing";
            for (const VQ::Data::AssetInfo& product : m_products)
            {
                // The whole path has to match: the folder "/cache/pc/" and "rock.snd" make
                // "/cache/pc/rock.snd", while the same file name in another folder gives an empty
                // id.
                if (m_productFolder + product.m_relativePath == path)
                {
                    return product.m_assetId;
                }
            }
            return {};
        }
        VQ::Data::AssetInfo GetAssetInfoById(const AssetId& id) override
        {
            for (const VQ::Data::AssetInfo& product : m_products)
            {
                if (product.m_assetId == id)
                {
                    return product;
                }
            }
            return {};
        }
        bool GetSourceInfoBySourcePath(const char* path, VQ::Data::AssetInfo& info, VQStd::string& watchFolder) override
        {
            if (VQStd::string(path) != "/project/rock.fbx")
            {
                return false;
            }
            // Only the guid counts here. The products are asked for separately and found by this
            // guid.
            info.m_assetId = AssetId(World::RockSource, 0);
            watchFolder = "/project";
            return true;
        }
        bool GetAssetsProducedBySourceUUID(const VQ::Uuid& source, VQStd::vector<VQ::Data::AssetInfo>& products) override
        {
            for (const VQ::Data::AssetInfo& product : m_products)
            {
                if (product.m_assetId.m_guid == source)
                {
                    products.push_back(product);
                }
            }
            // The request succeeds even when the list stays empty, so a source without products is
            // not the same as a failed request.
            return true;
        }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }

        static VQ::Data::AssetInfo Info(const AssetId& id, const VQ::Data::AssetType& type, const char* path)
        {
            VQ::Data::AssetInfo info;
            info.m_assetId = id;
            info.m_assetType = type;
            info.m_relativePath = path;
            return info;
        }

        VQStd::string m_productFolder = "/cache/pc/";
        // The order matters for the cases below. The mesh comes first and has to be passed over
        // for its type; rock.snd stands before rock_echo.ogg, so it is the one taken when no
        // extensions are given.
        VQStd::vector<VQ::Data::AssetInfo> m_products = { Info(World::RockMesh, World::MeshType, "rock.mesh"),
            Info(World::RockSound, World::SoundType, "rock.snd"), Info(AssetId(World::RockSource, 3), World::SoundType, "rock_echo.ogg") };
    };

    TEST_F(AssetEntryPickingTest, DroppedFilesAreFoundAsProductsOrThroughTheirSource)
    {
        FilesWorld files;
        struct Case
        {
            const char* what;
            const char* file;
            QString extensions;
            AssetId selected;
        };
        // With ".ogg;.wav" the first sound, rock.snd, is ruled out and sub id 3 is found instead.
        // The lists show that semicolons as well as commas with a space separate the entries, and
        // that an entry has to match as a whole: .sndx does not let .snd through.
        const Case cases[] = {
            { "a product file", "/cache/pc/rock_echo.ogg", "", AssetId(World::RockSource, 3) },
            { "a source file: its first acceptable product", "/project/rock.fbx", "", World::RockSound },
            { "the product's extension decides", "/project/rock.fbx", ".ogg;.wav", AssetId(World::RockSource, 3) },
            { "no product of the extensions", "/project/rock.fbx", ".wav", AssetId() },
            { "a product file of another extension", "/cache/pc/rock.snd", ".ogg", AssetId() },
            { "an extension that only begins an allowed one", "/cache/pc/rock.snd", ".sndx;.wav", AssetId() },
            { "an allowed one among others", "/cache/pc/rock.snd", ".wav, .snd", World::RockSound },
            { "a file nobody knows", "/elsewhere/rock.snd", "", AssetId() },
        };
        for (const Case& c : cases)
        {
            // The extensions are passed to the constructor, so each case needs a control of its
            // own.
            PropertyAssetCtrl control(nullptr, c.extensions);
            control.SetCurrentAssetType(World::SoundType);
            QMimeData data;
            data.setUrls({ QUrl::fromLocalFile(c.file) });
            // Both start out empty and have to stay so when the data is refused; a caller must not
            // be left with an id or type from a product that was turned down.
            AssetId found;
            VQ::Data::AssetType type;
            EXPECT_EQ(control.IsCorrectMimeData(&data, &found, &type), c.selected.IsValid()) << c.what;
            EXPECT_EQ(found, c.selected) << c.what;
            EXPECT_EQ(type, c.selected.IsValid() ? World::SoundType : VQ::Data::AssetType()) << c.what;
        }
    }

    TEST_F(AssetEntryPickingTest, ADisabledFieldRefusesDropsWhileAHiddenOneDoesNot)
    {
        std::unique_ptr<QMimeData> data(EntriesData({ m_browser.Entry("rock.fbx", EntryType::Source) }));
        m_control->SetBrowseButtonEnabled(false);
        EXPECT_FALSE(DragAndDrop(data.get()));
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());
        m_control->SetBrowseButtonEnabled(true);
        m_control->SetBrowseButtonVisible(false);
        // Disabled once more after hiding, so the drop that now succeeds is due to the field being
        // hidden and not to its being enabled.
        m_control->SetBrowseButtonEnabled(false);
        EXPECT_TRUE(DragAndDrop(data.get()));
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::RockSound);
    }

    TEST_F(AssetEntryPickingTest, AnEmptyTitleAttributeKeepsThePickersTitle)
    {
        AssetIdPropertyHandlerDefault handler;
        VQ::AttributeData<const char*> title("Pick a level");
        VQ::AttributeData<const char*> empty("");
        PropertyAttributeReader titleReader(nullptr, &title);
        PropertyAttributeReader emptyReader(nullptr, &empty);
        // Both readers arrive under the same attribute number. If the empty text counted as a
        // value, it would replace the title set just before it.
        handler.ConsumeAttribute(m_control.get(), 0x87E29EF5, &titleReader, "Id");
        handler.ConsumeAttribute(m_control.get(), 0x87E29EF5, &emptyReader, "Id");
        auto* browse = m_control->GetBrowseEdit()->findChild<QPushButton*>();
        ASSERT_NE(browse, nullptr);
        QTest::mouseClick(browse, Qt::LeftButton);
        ASSERT_EQ(m_browser.m_picks, 1);
        EXPECT_EQ(m_browser.m_title, "Pick a level");
    }

    TEST_F(AssetEntryPickingTest, TheBrowseButtonAsksThePickerAndSelectsWhatWasPicked)
    {
        QWidget row;
        // Changing the parent hides a widget, and row.show() brings it back. The row is also the
        // parent that the picker request has to name later on.
        m_control->setParent(&row);
        FolderOwner owner;
        VQ::AttributeMemberFunction<void (FolderOwner::*)(VQStd::string&)> startIn(&FolderOwner::StartIn);
        m_control->SetEditNotifyTarget(&owner);
        m_control->SetDefaultDirectoryCallback(static_cast<PropertyAssetCtrl::DefaultDirectoryCallbackType*>(
            startIn.RTTI_AddressOf(PropertyAssetCtrl::DefaultDirectoryCallbackType::TYPEINFO_Uuid())));
        m_control->SetTitle("Pick a sound");
        // The default is an asset other than the selection, which is empty, so the ids noted by
        // the picker show which of the two was passed.
        m_control->SetDefaultAssetID(World::RockMesh);
        m_control->SetBrowseButtonIcon(QIcon(QPixmap(8, 8)));
        row.show();
        auto* browse = m_control->GetBrowseEdit()->findChild<QPushButton*>();
        ASSERT_NE(browse, nullptr);

        // A source is not an asset itself. The control looks through its products, skips the mesh
        // and takes the sound.
        m_browser.m_pick = m_browser.Entry("rock.fbx", EntryType::Source);
        QTest::mouseClick(browse, Qt::LeftButton);
        ASSERT_EQ(m_browser.m_picks, 1);
        EXPECT_EQ(m_browser.m_title, "Pick a sound");
        EXPECT_EQ(m_browser.m_parent, &row);
        EXPECT_EQ(m_browser.m_preselected, (VQStd::vector<AssetId>{ AssetId() })) << "the selection, not the default";
        EXPECT_EQ(m_browser.m_directory, "Project/plants");
        ASSERT_TRUE(m_browser.m_selectionFilter);
        // The selection filter follows the control's type: of the two products of the same source,
        // the sound may be chosen and the mesh may not.
        EXPECT_TRUE(m_browser.m_selectionFilter->Match(m_browser.Entry("rock.snd", EntryType::Product)));
        EXPECT_FALSE(m_browser.m_selectionFilter->Match(m_browser.Entry("rock.mesh", EntryType::Product)));
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::RockSound) << "the picked source's sound";

        // An empty answer stands for cancelling. The request still carries the sound selected a
        // moment ago, so each request reads the selection anew.
        m_browser.m_pick = nullptr;
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(m_browser.m_preselected, (VQStd::vector<AssetId>{ World::RockSound }));
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::RockSound) << "a cancelled picker changes nothing";
        m_browser.m_pick = m_browser.Entry("GrassLeaf.fbx", EntryType::Source);
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::RockSound) << "nothing acceptable was picked";
        // The control belongs to the fixture's pointer. It has to leave the row before the row is
        // destroyed, or the row would delete its child and the fixture would delete it a second
        // time.
        m_control->setParent(nullptr);
    }

    TEST_F(AssetEntryPickingTest, PickingAFolderHandsItsPathToTheFolderHookAndClearsTheSelection)
    {
        FolderAssetCtrl control;
        control.SetCurrentAssetType(World::SoundType);
        control.SetSelectedAssetID(World::RockSound);
        // A folder has no asset id. Its path goes to the folder hook, and the sound selected
        // before gives way to an empty id, which is signalled exactly once.
        m_browser.m_pick = m_browser.Entry("plants", EntryType::Folder);
        std::vector<AssetId> changes;
        QObject::connect(&control, &PropertyAssetCtrl::OnAssetIDChanged, [&changes](VQ::Data::AssetId id) { changes.push_back(id); });
        control.PopupAssetPicker();
        EXPECT_EQ(control.m_folder, m_browser.m_pick->GetFullPath().c_str());
        EXPECT_FALSE(control.GetSelectedAssetID().IsValid());
        EXPECT_EQ(changes, (std::vector<AssetId>{ AssetId() }));
        EXPECT_EQ(control.GetCurrentAssetHint(), control.m_folder) << "the folder stands for the value";
    }

    TEST_F(AssetEntryPickingTest, HidingProductFilesKeepsThemOutOfThePickersDisplay)
    {
        const auto* product = m_browser.Entry("rock.snd", EntryType::Product);
        const auto* source = m_browser.Entry("rock.fbx", EntryType::Source);
        // The first request is for comparison: without the option the product passes the display
        // filter. Each request overwrites the filter that the fake picker has noted, so the checks
        // after the second one look at the new filter.
        m_control->PopupAssetPicker();
        ASSERT_TRUE(m_browser.m_displayFilter);
        EXPECT_TRUE(m_browser.m_displayFilter->Match(product));
        m_control->SetHideProductFilesInAssetPicker(true);
        m_control->PopupAssetPicker();
        ASSERT_TRUE(m_browser.m_displayFilter);
        // Hiding concerns products only. The source has to stay visible, or there would be nothing
        // left from which to pick the asset.
        EXPECT_FALSE(m_browser.m_displayFilter->Match(product));
        EXPECT_TRUE(m_browser.m_displayFilter->Match(source));
    }

    //! The editors that open and create assets.
    class AssetEditors
        : public AssetEditor::AssetEditorRequestsBus::Handler
        , public AssetBrowser::AssetBrowserInteractionNotificationBus::Handler
    {
    public:
        AssetEditors()
        {
            AssetEditor::AssetEditorRequestsBus::Handler::BusConnect();
            AssetBrowser::AssetBrowserInteractionNotificationBus::Handler::BusConnect();
        }
        ~AssetEditors() override
        {
            AssetEditor::AssetEditorRequestsBus::Handler::BusDisconnect();
            AssetBrowser::AssetBrowserInteractionNotificationBus::Handler::BusDisconnect();
        }
        void CreateNewAsset(const VQ::Data::AssetType& type, const VQ::Uuid& observer) override { m_created.push_back({ type, observer }); }
        void OpenAssetEditorById(const AssetId) override {}
        void OpenAssetWithEditor(const AssetId& id, bool& handled) override
        {
            // The flag is passed by reference and has to arrive as false, meaning that nobody has
            // dealt with the asset so far.
            EXPECT_FALSE(handled);
            m_opened.push_back(id);
        }
        std::vector<std::pair<VQ::Data::AssetType, VQ::Uuid>> m_created;
        std::vector<AssetId> m_opened;
    };

    // Carries the same uuid as the world's sound type. Reflecting this struct therefore describes
    // that very type, and the test asserts the match before relying on it.
    struct EditableSound
    {
        VQ_TYPE_INFO(EditableSound, "{0E5A0003-0000-4000-8000-00000000CCCC}")
    };

    TEST_F(AssetEntryPickingTest, TheEditButtonOpensTheAssetOrAsksForANewOneOfItsType)
    {
        ASSERT_EQ(VQ::VqTypeInfo<EditableSound>::Uuid(), World::SoundType);
        // The edit context has to exist before the reflection below, which uses the pointer
        // without checking it.
        if (!m_app.Serialize().GetEditContext())
        {
            m_app.Serialize().CreateEditContext();
        }
        m_app.Serialize().Class<EditableSound>();
        m_app.Serialize().GetEditContext()->Class<EditableSound>("Sound", "");
        AssetEditors editors;
        const VQ::Uuid component = VQ::Uuid::CreateRandom();
        m_control->SetComponentId(component);
        m_control->SetEditButtonVisible(true);

        // There is neither a selection nor a default, so the click asks for a new asset of the
        // control's type and passes the component's id as the observer.
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(editors.m_created, (std::vector<std::pair<VQ::Data::AssetType, VQ::Uuid>>{ { World::SoundType, component } }));
        // With a default there is something to open. The same button now leads to the other
        // request, and the count of created assets stays at 1.
        m_control->SetDefaultAssetID(World::RockSound);
        QTest::mouseClick(m_control->GetEditButton(), Qt::LeftButton);
        EXPECT_EQ(editors.m_opened, (std::vector<AssetId>{ World::RockSound })) << "the default counts as the asset to open";
        EXPECT_EQ(editors.m_created.size(), 1u);
    }

    //! The asset browser's picker request answered with the modal picker dialog, as the editor's asset browser does.
    class DialogWorld : public World
    {
    public:
        DialogWorld()
        {
            // Both settings stores are active for as long as this world lives, so they are there
            // whenever the dialog runs; the destructor takes them down in the opposite order.
            m_local.Activate(VQ::UserSettings::CT_LOCAL);
            m_global.Activate(VQ::UserSettings::CT_GLOBAL);
        }
        ~DialogWorld() override
        {
            m_global.Deactivate();
            m_local.Deactivate();
        }
        void PickAssets(AssetBrowser::AssetSelectionModel& selection, QWidget* parent) override
        {
            AssetBrowser::AssetPickerDialog dialog(selection, parent);
            // Returns once the dialog is closed. The dialog lives on the stack, so what was picked
            // reaches the control through the selection object alone.
            dialog.exec();
        }

        VQ::UserSettingsProvider m_local;
        VQ::UserSettingsProvider m_global;
        VqTest::NamedAssetType m_meshName{ World::MeshType, "Mesh", "Geometry" };
        VqTest::NamedAssetType m_soundName{ World::SoundType, "Sound", "Audio" };
    };

    class AssetPickerDialogPathTest : public AssetPickingTest
    {
    protected:
        AssetPickerDialogPathTest()
        {
            m_control->SetCurrentAssetType(World::MeshType);
            m_control->SetTitle("Mesh");
            m_control->SetBrowseButtonIcon(QIcon(QPixmap(8, 8)));
        }
        // Searches anew on each call, and takes the first push button inside the browse edit for
        // the browse button.
        QPushButton* Browse() const { return m_control->GetBrowseEdit()->findChild<QPushButton*>(); }

        //! Answers the next picker as a user would: after the picker's own first queued call (which settles its
        //! selection), as no user's click can come earlier.
        static void AnswerPicker(std::function<void(QWidget*)> answer)
        {
            // Works in two steps: the first lambda gets the dialog, and the zero timer puts the
            // answer behind the calls that are already queued. The picker is the timer's context,
            // so the answer is dropped if the dialog goes first. The inner lambda holds its own
            // copy of the answer, as the outer one may be gone by then.
            VqTest::AnswerNextModal(
                [answer = std::move(answer)](QWidget* picker)
                { QTimer::singleShot(0, picker, [answer, picker]() { answer(picker); }); });
        }
        //! In the next picker: clicks the entry's row, then the button.
        static void AnswerPicker(const char* name, EntryType type, QDialogButtonBox::StandardButton button)
        {
            // The name is kept as a bare pointer until the dialog opens, so callers should pass
            // string literals.
            AnswerPicker(
                [name, type, button](QWidget* picker)
                {
                    VqTest::ClickPickerRow(picker, name, type);
                    QTest::mouseClick(VqTest::PickerButton(picker, button), Qt::LeftButton);
                });
        }
        //! Whether the picker's tree, opened all the way, lists the entry.
        static bool Lists(QWidget* picker, const char* name, EntryType type)
        {
            // The search runs on the model that the tree itself shows, so an entry that the picker
            // keeps out of its list is not found.
            auto* tree = VqTest::PickerTree(picker);
            tree->expandAll();
            return VqTest::FindRow(*tree->model(), name, type).isValid();
        }

        DialogWorld m_browser;
    };

    TEST_F(AssetPickerDialogPathTest, ThePickerShowsTheSelectedAssetAndAPickedSourceGivesItsMesh)
    {
        m_control->SetSelectedAssetID(World::RockMesh);
        std::vector<std::string> preselected;
        QString title;
        AnswerPicker(
            [&](QWidget* picker)
            {
                // Title and selection are read in here because the dialog no longer exists once
                // the click on the browse button has returned.
                title = picker->windowTitle();
                for (const AssetBrowser::AssetBrowserEntry* entry : VqTest::PickerTree(picker)->GetSelectedAssets(true))
                {
                    preselected.push_back(entry->GetName().c_str());
                }
                // Replaces the preselected rock.mesh by a source. Grassland.fbx has a single
                // product, the mesh the control ends up with.
                VqTest::ClickPickerRow(picker, "Grassland.fbx", EntryType::Source);
                QTest::mouseClick(VqTest::PickerButton(picker, QDialogButtonBox::Ok), Qt::LeftButton);
            });
        // The click comes back only when the dialog has been closed, so the outcome can be checked
        // right after it.
        QTest::mouseClick(Browse(), Qt::LeftButton);
        EXPECT_EQ(title, "Pick Mesh");
        EXPECT_EQ(preselected, std::vector<std::string>{ "rock.mesh" });
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::LandMesh);

        AnswerPicker("GrassLeaf.mesh", EntryType::Product, QDialogButtonBox::Cancel);
        QTest::mouseClick(Browse(), Qt::LeftButton);
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::LandMesh) << "cancelling changes nothing";
        AnswerPicker("GrassLeaf.mesh", EntryType::Product, QDialogButtonBox::Ok);
        QTest::mouseClick(Browse(), Qt::LeftButton);
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::LeafMesh);
    }

    TEST_F(AssetPickerDialogPathTest, ThePickerListsOnlyTheControlsTypesAndCanHideProductFiles)
    {
        // The starting values are the opposite of what the first look has to find, so a picker
        // that did not open cannot pass.
        struct Seen
        {
            bool mesh = false;
            bool sound = true;
            bool material = true;
            bool source = false;
        } seen;
        auto look = [&seen](QWidget* picker)
        {
            seen = { Lists(picker, "rock.mesh", EntryType::Product), Lists(picker, "rock.snd", EntryType::Product),
                Lists(picker, "GrassLeaf.mat", EntryType::Product), Lists(picker, "rock.fbx", EntryType::Source) };
        };
        AnswerPicker(
            [&look](QWidget* picker)
            {
                look(picker);
                // Closes the dialog without picking, as this first visit is just for looking.
                static_cast<QDialog*>(picker)->reject();
            });
        QTest::mouseClick(Browse(), Qt::LeftButton);
        EXPECT_TRUE(seen.mesh);
        EXPECT_TRUE(seen.source);
        EXPECT_FALSE(seen.sound) << "products of other types are not listed";
        EXPECT_FALSE(seen.material);

        m_control->SetHideProductFilesInAssetPicker(true);
        AnswerPicker(
            [&look](QWidget* picker)
            {
                look(picker);
                // The mesh is out of the list, but that affects the display alone: the control
                // still goes from the source to its products and finds the mesh.
                VqTest::ClickPickerRow(picker, "rock.fbx", EntryType::Source);
                QTest::mouseClick(VqTest::PickerButton(picker, QDialogButtonBox::Ok), Qt::LeftButton);
            });
        QTest::mouseClick(Browse(), Qt::LeftButton);
        EXPECT_FALSE(seen.mesh) << "only sources are listed";
        EXPECT_TRUE(seen.source);
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::RockMesh) << "the picked source still gives its mesh";
    }
} // namespace
namespace
{
    //! An edited object whose folder hook has the inspector rebuild its rows, the asking control among them.
    struct RebuildingFolderOwner
    {
        VQ_TYPE_INFO(RebuildingFolderOwner, "{0D0D0D0D-1E1E-4F2F-8A3A-4B4B4B4B4B4B}")
        void StartIn(VQStd::string& folder)
        {
            // The folder is written before the reset, as the reset destroys the control that is
            // waiting for this very call to return.
            folder = "Project/plants";
            m_control->reset();
        }
        // Points to the fixture's pointer and not to the control, so the reset leaves null there,
        // which the tests then check.
        std::unique_ptr<PropertyAssetCtrl>* m_control = nullptr;
    };

    TEST_F(AssetEntryPickingTest, TheControlMayGoWhileItsFolderHookRuns)
    {
        RebuildingFolderOwner owner;
        owner.m_control = &m_control;
        VQ::AttributeMemberFunction<void (RebuildingFolderOwner::*)(VQStd::string&)> startIn(&RebuildingFolderOwner::StartIn);
        m_control->SetEditNotifyTarget(&owner);
        m_control->SetHideProductFilesInAssetPicker(true);
        m_control->SetDefaultDirectoryCallback(static_cast<PropertyAssetCtrl::DefaultDirectoryCallbackType*>(
            startIn.RTTI_AddressOf(PropertyAssetCtrl::DefaultDirectoryCallbackType::TYPEINFO_Uuid())));
        // A pick is ready, so a picker that opened in spite of everything would have an asset to
        // return. The count of 0 below shows that the request was not even made after the hook had
        // destroyed the control.
        m_browser.m_pick = m_browser.Entry("rock.fbx", EntryType::Source);
        auto* browse = m_control->GetBrowseEdit()->findChild<QPushButton*>();
        ASSERT_NE(browse, nullptr);
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(m_control, nullptr);
        EXPECT_EQ(m_browser.m_picks, 0) << "no picker for a control that is gone";
    }

    //! An edited object whose clear hook has the inspector rebuild its rows, the clearing control among them.
    struct RebuildingClearOwner
    {
        VQ_TYPE_INFO(RebuildingClearOwner, "{0D0D0D0D-1E1E-4F2F-8A3A-5C5C5C5C5C5C}")
        void Cleared()
        {
            // The count lives in the owner, which outlives the control, so it can still be read
            // after the reset.
            ++m_cleared;
            m_control->reset();
        }
        std::unique_ptr<PropertyAssetCtrl>* m_control = nullptr;
        int m_cleared = 0;
    };

    TEST_F(AssetEntryPickingTest, TheControlMayGoWhileItsClearHookRuns)
    {
        // Lives until the end of the test, so it covers each control that is made and destroyed in
        // the loop.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            std::function<void()> m_clear;
        };
        // Two ways to the same clear hook. The lambdas reach m_control through the fixture at the
        // time of the call, so they act on the control made for the current case and not on the
        // one there is now.
        const Case cases[] = {
            { "a folder picked", [this]
                {
                    m_browser.m_pick = m_browser.Entry("plants", EntryType::Folder);
                    m_control->PopupAssetPicker();
                } },
            { "the clear button", [this] { m_control->OnClearButtonClicked(); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // The hook of the case before has left this pointer empty, so each case starts with a
            // new control, which is set up as the fixtures do it.
            m_control = std::make_unique<PropertyAssetCtrl>();
            m_control->SetCurrentAssetType(World::SoundType);
            m_control->resize(240, 24);
            m_control->show();
            RebuildingClearOwner owner;
            owner.m_control = &m_control;
            VQ::AttributeMemberFunction<void (RebuildingClearOwner::*)()> cleared(&RebuildingClearOwner::Cleared);
            m_control->SetEditNotifyTarget(&owner);
            m_control->SetClearNotifyCallback(
                static_cast<PropertyAssetCtrl::ClearCallbackType*>(cleared.RTTI_AddressOf(PropertyAssetCtrl::ClearCallbackType::TYPEINFO_Uuid())));
            // There has to be an asset before the clearing starts; the assertion below makes sure
            // that the hook is not tried on an empty field.
            m_control->SetSelectedAssetID(World::RockSound);
            ASSERT_TRUE(m_control->GetSelectedAssetID().IsValid());
            c.m_clear();
            EXPECT_EQ(owner.m_cleared, 1);
            EXPECT_EQ(m_control, nullptr);
            // Queued calls run while the owner and the callback wrapper of this case still exist.
            QApplication::processEvents();
        }
    }

    //! An edited object whose thumbnail hook has the inspector rebuild its rows, the clicked control among them.
    struct RebuildingThumbnailOwner
    {
        VQ_TYPE_INFO(RebuildingThumbnailOwner, "{0D0D0D0D-1E1E-4F2F-8A3A-6D6D6D6D6D6D}")
        void Clicked(const AssetId&, const VQ::Data::AssetType&)
        {
            // The control is in the middle of handling the press when this resets it, so nothing
            // that runs after the hook may use the control or its thumbnail.
            ++m_clicked;
            m_control->reset();
        }
        std::unique_ptr<PropertyAssetCtrl>* m_control = nullptr;
        int m_clicked = 0;
    };

    TEST_F(AssetEntryPickingTest, TheControlMayGoWhileItsThumbnailHookRuns)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        RebuildingThumbnailOwner owner;
        owner.m_control = &m_control;
        VQ::AttributeMemberFunction<void (RebuildingThumbnailOwner::*)(const AssetId&, const VQ::Data::AssetType&)> clicked(
            &RebuildingThumbnailOwner::Clicked);
        m_control->SetEditNotifyTarget(&owner);
        m_control->SetThumbnailCallback(
            static_cast<PropertyAssetCtrl::EditCallbackType*>(clicked.RTTI_AddressOf(PropertyAssetCtrl::EditCallbackType::TYPEINFO_Uuid())));
        // The thumbnail has to be visible for a real mouse press, unlike in the test that emits
        // its signal by hand; that is asserted before pressing.
        m_control->SetShowThumbnail(true);
        m_control->UpdateThumbnail();
        QWidget* thumbnail = m_control->GetThumbnail();
        ASSERT_TRUE(thumbnail->isVisible());
        // The press alone: it is what the thumbnail answers, and the control it belongs to is gone by the release.
        QTest::mousePress(thumbnail, Qt::LeftButton);
        EXPECT_EQ(owner.m_clicked, 1);
        EXPECT_EQ(m_control, nullptr);
        QApplication::processEvents();
    }
} // namespace
