/*
 * Checks what a user meets in PropertyAssetCtrl: choosing, typing and clearing an asset, the
 * placeholder for a default, the tool tip and the tab order, plus the list of slots that can be
 * invoked by name. The fixture answers path lookups from a small catalog and notes each change
 * signal in m_changes, which lets a test tell a real change from a mere refresh. Tests that type
 * or move the focus call Show first, because that needs an active window; the others use the
 * control without one.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AssetPropertyCtrlTests
{
    using namespace VqToolsFramework;
    using VQ::Data::AssetId;

    const AssetId Rock(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"), 1);
    const AssetId Grass(VQ::Uuid::CreateString("{66666666-7777-8888-9999-000000000000}"), 0);
    // Has a display name only while a MeshTypeInfo is alive, and that decides whether the user may
    // type in the field.
    const VQ::Data::AssetType MeshType = VQ::Uuid::CreateString("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

    class CatalogStub : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        CatalogStub() { BusConnect(); }
        ~CatalogStub() override { BusDisconnect(); }
        // An unknown id yields an empty path, which is how the placeholder test arrives at "
        // (default)" with no name in front.
        VQStd::string GetAssetPathById(const AssetId& id) override
        {
            for (const auto& [known, path] : m_paths)
            {
                if (known == id)
                {
                    return path;
                }
            }
            return {};
        }
        std::vector<std::pair<AssetId, VQStd::string>> m_paths;
    };

    class MeshTypeInfo : public VQ::AssetTypeInfoBus::Handler
    {
    public:
        // Connects at the address of this one type, so a query for another type finds no name
        // here.
        MeshTypeInfo() { BusConnect(MeshType); }
        ~MeshTypeInfo() override { BusDisconnect(); }
        VQ::Data::AssetType GetAssetType() const override { return MeshType; }
        const char* GetAssetTypeDisplayName() const override { return "Mesh"; }
        const char* GetGroup() const override { return "Geometry"; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}
    };

    struct ClearOwner
    {
        VQ_TYPE_INFO(ClearOwner, "{2D4F6A81-9B3C-4E57-8A10-5B6C7D8E9F02}")
        int m_cleared = 0;
        // Counts calls instead of setting a flag, so a callback run twice would show up as 2.
        void Cleared() { ++m_cleared; }
    };

    class AssetCtrlTest : public VqTest::EditorTest
    {
    protected:
        AssetCtrlTest()
        {
            // Filled before the control is created, so both ids have a path from its first lookup
            // on.
            m_catalog.m_paths = { { Rock, "objects/rocks/rock_a.azmodel" }, { Grass, "objects/grass.azmodel" } };
            m_control = std::make_unique<PropertyAssetCtrl>();
            // The signal passes an id even when the field is cleared, so a clear is recorded as an
            // invalid entry.
            QObject::connect(m_control.get(), &PropertyAssetCtrl::OnAssetIDChanged, [this](VQ::Data::AssetId id) { m_changes.push_back(id); });
        }

        QLineEdit* Line() const { return m_control->GetBrowseEdit()->lineEdit(); }

        // Returns void because ASSERT_TRUE requires it.
        void Show()
        {
            m_host.resize(260, 60);
            // setParent hides a widget, so both children are moved into the host before it is
            // shown. The second field sits at height 30, below the control, and gives the focus
            // somewhere to go.
            m_control->setParent(&m_host);
            m_other.setParent(&m_host);
            m_other.move(0, 30);
            ASSERT_TRUE(VqTest::ShowActive(m_host));
        }

        VqTest::RecordingTrace m_trace;
        CatalogStub m_catalog;
        // Declared before m_other and m_control, so it is destroyed after them. Both remove
        // themselves from their parent as they go; in the other order the host would delete
        // children it does not own.
        QWidget m_host;
        QLineEdit m_other;
        std::unique_ptr<PropertyAssetCtrl> m_control;
        std::vector<AssetId> m_changes;
    };

    TEST_F(AssetCtrlTest, SelectingShowsTheFileNameAndWatchesTheAssetOnlyWhileOneIsSelected)
    {
        m_control->SetCurrentAssetHint("objects/rocks/rock_a.azmodel");
        m_control->SetSelectedAssetID(Rock);
        EXPECT_EQ(m_control->GetBrowseEdit()->text(), "rock_a");
        EXPECT_EQ(m_control->toolTip(), "objects/rocks/rock_a.azmodel");
        // The bus is spelled out because the control handles several buses, each with its own
        // BusIsConnected.
        EXPECT_TRUE(m_control->VqFramework::AssetCatalogEventBus::Handler::BusIsConnected());
        m_control->SetSelectedAssetID(Rock);
        EXPECT_EQ(m_changes, (std::vector<AssetId>{ Rock })) << "the same asset refreshes without a signal";

        m_control->SetSelectedAssetID(AssetId());
        EXPECT_FALSE(m_control->VqFramework::AssetCatalogEventBus::Handler::BusIsConnected());
        EXPECT_EQ(m_control->GetBrowseEdit()->text(), "");
        // The two entries are Rock and the invalid id of the clear.
        EXPECT_EQ(m_changes.size(), 2u);

        // Two calls add one entry, bringing the count from 2 to 3: the first changes the asset,
        // the second finds both asset and type already set.
        m_control->SetSelectedAssetID(Grass, MeshType);
        m_control->SetSelectedAssetID(Grass, MeshType);
        EXPECT_EQ(m_changes.size(), 3u) << "the same asset and type change nothing";
    }

    // The hint is an asset's path, outside text: one that looks like mark-up is still shown as it is.
    TEST_F(AssetCtrlTest, TheToolTipShowsAnyPathAsItIs)
    {
        m_control->SetSelectedAssetID(Rock);
        for (const char* hostile : VqTest::HostileNames)
        {
            // The hostile text takes the place of the file name, so the field, which drops folder
            // and extension, has to give back exactly that text.
            const std::string hint = std::string("objects/") + hostile + ".azmodel";
            m_control->SetCurrentAssetHint(hint.c_str());
            m_control->UpdateAssetDisplay();
            // Qt renders a tool tip that looks like rich text as mark-up, so the comparison is
            // with what the reader would see and not with the raw string.
            EXPECT_EQ(VqTest::ToolTipShows(m_control->toolTip()).toStdString(), hint);
            EXPECT_EQ(m_control->GetBrowseEdit()->text().toStdString(), std::string(hostile));
        }
    }

    TEST_F(AssetCtrlTest, TheDefaultAssetNamesThePlaceholder)
    {
        m_control->SetDefaultAssetID(Grass);
        EXPECT_EQ(m_control->GetBrowseEdit()->placeholderText(), "grass (default)");
        // The current asset falls back to the default while nothing is selected. The default is no
        // selection, though, and sends no change signal, as the last check confirms.
        EXPECT_EQ(m_control->GetCurrentAssetID(), Grass);
        m_control->SetDefaultAssetID(AssetId(VQ::Uuid::CreateString("{12121212-3434-5656-7878-909090909090}"), 0));
        EXPECT_EQ(m_control->GetBrowseEdit()->placeholderText(), " (default)") << "an unknown default shows the suffix alone";
        EXPECT_TRUE(m_changes.empty());
    }

    TEST_F(AssetCtrlTest, ReturnWithoutAChoiceClearsOrRestoresByTheClearSetting)
    {
        Show();
        m_control->SetSelectedAssetID(Rock);
        Line()->setFocus();
        // Typed text that names no chosen asset counts as incomplete until Return or a loss of
        // focus settles it.
        QTest::keyClicks(Line(), "xy");
        EXPECT_TRUE(m_control->IsTextIncomplete());
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid()) << "with empty values allowed Return clears";

        // Hiding the clear button also takes away the permission to leave the field empty, so the
        // same keys now have the opposite result. Rock is selected again because the first half
        // cleared it.
        m_control->SetClearButtonVisible(false);
        m_control->SetSelectedAssetID(Rock);
        Line()->setFocus();
        QTest::keyClicks(Line(), "xy");
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_EQ(m_control->GetSelectedAssetID(), Rock) << "without the clear button Return restores the asset";
    }

    TEST_F(AssetCtrlTest, LeavingTypedTextRestoresTheDisplayAndMakesTheDefaultExplicit)
    {
        // Connected before the type is set, so the type already has its name when the control
        // decides whether the field can be typed in.
        MeshTypeInfo meshes;
        m_control->SetCurrentAssetType(MeshType);
        EXPECT_FALSE(m_control->GetBrowseEdit()->isLineEditReadOnly()) << "a named asset type can be typed";
        m_control->SetDefaultAssetID(Grass);
        Show();
        Line()->setFocus();
        QTest::keyClicks(Line(), "gr");
        // Moving the focus away ends the editing. Nothing was selected, so the default Grass
        // becomes the actual selection, with exactly one change signal.
        m_other.setFocus();
        EXPECT_FALSE(m_control->IsTextIncomplete());
        EXPECT_EQ(m_control->GetSelectedAssetID(), Grass);
        EXPECT_EQ(m_changes, (std::vector<AssetId>{ Grass }));
        m_control->SetCurrentAssetType(VQ::Uuid::CreateString("{BBBBBBBB-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));
        EXPECT_TRUE(m_control->GetBrowseEdit()->isLineEditReadOnly()) << "an unnamed type cannot be typed";
    }

    TEST_F(AssetCtrlTest, ClearingRunsTheClearCallbackAndReportsAMissingTarget)
    {
        ClearOwner owner;
        VQ::AttributeMemberFunction<void (ClearOwner::*)()> callback(&ClearOwner::Cleared);
        m_control->SetSelectedAssetID(Rock);
        // The attribute is asked by type id for its address as a ClearCallbackType, and the cast
        // only gives that untyped pointer its type back.
        m_control->SetClearNotifyCallback(reinterpret_cast<PropertyAssetCtrl::ClearCallbackType*>(
            callback.RTTI_AddressOf(PropertyAssetCtrl::ClearCallbackType::TYPEINFO_Uuid())));
        // The target travels as a void pointer, so it must really be a ClearOwner, the class whose
        // member function the callback holds.
        m_control->SetEditNotifyTarget(&owner);
        m_control->OnClearButtonClicked();
        EXPECT_EQ(owner.m_cleared, 1);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetCtrlTest, TheMetaObjectListsTheSignalThenTheSlotsInTheirOrder)
    {
        const QMetaObject* meta = m_control->metaObject();
        EXPECT_STREQ(meta->className(), "VqToolsFramework::PropertyAssetCtrl");
        std::vector<std::string> methods;
        // Starting at methodOffset leaves out the methods inherited from QWidget and QObject.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        {
            methods.push_back(meta->method(i).methodSignature().toStdString());
        }
        // The comparison covers names, parameter types and order, so adding, renaming or moving a
        // slot in the control has to be matched here. SetSelectedAssetID appears twice, once for
        // each overload.
        const std::vector<std::string> expected = { "OnAssetIDChanged(VQ::Data::AssetId)", "SetTitle(QString)", "SetEditNotifyTarget(void*)",
            "SetEditNotifyCallback(EditCallbackType*)", "SetClearNotifyCallback(ClearCallbackType*)",
            "SetDefaultDirectoryCallback(DefaultDirectoryCallbackType*)", "SetEditButtonEnabled(bool)", "SetEditButtonVisible(bool)",
            "SetEditButtonIcon(QIcon)", "SetEditButtonTooltip(QString)", "SetComponentId(VQ::Uuid)", "SetBrowseButtonIcon(QIcon)",
            "SetBrowseButtonEnabled(bool)", "SetBrowseButtonVisible(bool)", "SetClearButtonEnabled(bool)", "SetClearButtonVisible(bool)",
            "SetShowProductAssetName(bool)", "GetShowProductAssetName()", "SetHideProductFilesInAssetPicker(bool)",
            "GetHideProductFilesInAssetPicker()", "SetDisableEditButtonWhenNoAssetSelected(bool)",
            "GetDisableEditButtonWhenNoAssetSelected()", "SetShowThumbnail(bool)", "GetShowThumbnail()", "SetShowThumbnailDropDownButton(bool)",
            "GetShowThumbnailDropDownButton()", "SetThumbnailCallback(EditCallbackType*)", "SetCustomThumbnailEnabled(bool)",
            "SetCustomThumbnailPixmap(QPixmap)", "SetSupportedAssetTypes(VQStd::vector<VQ::Data::AssetType>)", "GetSupportedAssetTypes()",
            "GetSelectableAssetTypes()", "SetSelectedAssetID(VQ::Data::AssetId)", "SetCurrentAssetType(VQ::Data::AssetType)",
            "SetSelectedAssetID(VQ::Data::AssetId,VQ::Data::AssetType)", "SetCurrentAssetHint(VQStd::string)", "SetDefaultAssetID(VQ::Data::AssetId)",
            "PopupAssetPicker()", "PickAssetSelectionFromDialog(AssetSelectionModel&,QWidget*)", "OnClearButtonClicked()", "UpdateAssetDisplay()",
            "OnLineEditFocus(bool)", "OnEditButtonClicked()", "OnThumbnailClicked()", "OnCompletionModelReset()", "OnAutocomplete(QModelIndex)",
            "OnTextChange(QString)", "OnReturnPressed()", "ShowContextMenu(QPoint)" };
        EXPECT_EQ(methods, expected);

        // A slot invoked by name does what the direct call does.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_control.get(), "SetSelectedAssetID", Q_ARG(VQ::Data::AssetId, Rock)));
        // Invoking by name matches the method name and the type name given to Q_ARG as text
        // against the signatures above, which here picks the overload with one argument.
        EXPECT_EQ(m_control->GetSelectedAssetID(), Rock);
    }

    TEST_F(AssetCtrlTest, TabbingLeadsFromTheFieldToTheEditButton)
    {
        Show();
        // A hidden button cannot take the focus, so it is shown before the tab order is updated
        // and Tab is pressed.
        m_control->SetEditButtonVisible(true);
        m_control->UpdateTabOrder();
        Line()->setFocus();
        QTest::keyClick(Line(), Qt::Key_Tab);
        EXPECT_TRUE(m_control->GetEditButton()->hasFocus());
    }
} // namespace AssetPropertyCtrlTests
