/*
 * Checks what the views show for an entry and what they let the user do with it: the thumbnail
 * path, the item flags, the highlighted name and the question asked on a drop. Two small bus
 * handlers supply icons only while they are in scope, so the order of fallbacks can be followed by
 * connecting them one after the other. The drop test answers real message boxes and depends on a
 * choice kept in QSettings from one call to the next.
 */
#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>

#include <Common/RecordingTrace.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace AssetBrowserEntryPresentationTests
{
    using namespace VqToolsFramework::AssetBrowser;
    using Utils = AssetBrowserViewUtils;

    // Supplies a browser icon for one asset type, from construction to destruction. The other
    // answers are empty.
    class TypeIcon : public VQ::AssetTypeInfoBus::Handler
    {
    public:
        TypeIcon(const VQ::Uuid& type, const char* icon) : m_icon(icon) { BusConnect(type); }
        ~TypeIcon() override { BusDisconnect(); }
        VQ::Data::AssetType GetAssetType() const override { return {}; }
        const char* GetAssetTypeDisplayName() const override { return ""; }
        const char* GetGroup() const override { return ""; }
        const char* GetBrowserIcon() const override { return m_icon; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}
        // Borrowed, not copied: the string must outlive the handler, as the literal passed in the
        // test does.
        const char* m_icon;
    };

    // Gives the same icon path for whatever source file is asked about, so a test can tell that
    // this bus was the one that answered.
    class SourceIcon : public AssetBrowserInteractionNotificationBus::Handler
    {
    public:
        SourceIcon() { BusConnect(); }
        ~SourceIcon() override { BusDisconnect(); }
        SourceFileDetails GetSourceFileDetails(const char*) override { return SourceFileDetails("/abs/Lua_80.svg"); }
    };

    class PresentationTest : public VqTest::EditorTest
    {
    protected:
        PresentationTest()
        {
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "dir/a.lua");
            m_world.Source(10, 1, m_guid);
            // The product carries m_type, so that a TypeIcon connected to that id answers for it.
            m_world.Product(m_guid, 1, "pc/dir/a.lua.luac", m_type);
            m_source = SourceAssetBrowserEntry::GetSourceByUuid(m_guid);
            m_product = m_source->GetChild(0);
            m_folder = m_source->GetParent();
        }
        std::string Path(const QVariant& v) { return v.toString().toStdString(); }
        const VQ::Uuid m_guid = VQ::Uuid::CreateRandom();
        const VQ::Uuid m_type = VQ::Uuid::CreateRandom();
        // Declared before m_world, so it is already recording while the world is built and still
        // recording while it is destroyed.
        VqTest::RecordingTrace m_trace; // an unset engine root is asserted; the work goes on
        VqTest::EntryTreeWorld m_world;
        const AssetBrowserEntry* m_source = nullptr;
        const AssetBrowserEntry* m_product = nullptr;
        const AssetBrowserEntry* m_folder = nullptr;
    };

    TEST_F(PresentationTest, FoldersGetTheirIconPathByKindAndFavourite)
    {
        // Only the end of the path is compared, because what precedes it depends on the engine
        // root.
        EXPECT_TRUE(std::string_view(Path(Utils::GetThumbnail(m_folder))).ends_with("Assets/Editor/Icons/AssetBrowser/Folder_80.svg"));
        EXPECT_EQ(Path(Utils::GetThumbnail(m_folder, false, true)), ":/Gallery/Favorite_Folder.svg");
        auto* folder = const_cast<AssetBrowserEntry*>(m_folder);
        folder->SetIconPath(VQ::IO::Path(":/mine.svg"));
        // An icon path set on the folder itself wins over the favourite icon.
        EXPECT_EQ(Path(Utils::GetThumbnail(m_folder, false, true)), ":/mine.svg");
    }

    TEST_F(PresentationTest, ProductsAndSourcesFallBackFromTypeIconToSourceDetailsToTheDefault)
    {
        // With neither handler connected, the product ends at the default icon.
        EXPECT_TRUE(std::string_view(Path(Utils::GetThumbnail(m_product, true))).ends_with("Assets/Editor/Icons/AssetBrowser/Default_16.svg"));
        {
            // The handlers join one by one and both stay connected, so the second answer shows
            // that the type icon outranks the source details. The source entry keeps the source
            // details even then. The closing brace disconnects both.
            SourceIcon details;
            EXPECT_EQ(Path(Utils::GetThumbnail(m_product, true)), "/abs/Lua_80.svg");
            TypeIcon icon(m_type, ":/type.svg");
            EXPECT_EQ(Path(Utils::GetThumbnail(m_product, true)), ":/type.svg");
            EXPECT_EQ(Path(Utils::GetThumbnail(m_source, true)), "/abs/Lua_80.svg");
        }
        EXPECT_EQ(Utils::GetThumbnail(m_source, false).type(), QVariant::String) << "no previewer: no pixmap";
    }

    TEST_F(PresentationTest, FlagsAddDragAndForFoldersDrop)
    {
        const Qt::ItemFlags defaults = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The root and a null entry get the given flags back unchanged, so neither can be dragged
        // or dropped onto.
        EXPECT_EQ(Utils::GetAssetBrowserEntryCommonItemFlags(m_world.m_root.get(), defaults), defaults);
        EXPECT_EQ(Utils::GetAssetBrowserEntryCommonItemFlags(nullptr, defaults), defaults);
        EXPECT_EQ(Utils::GetAssetBrowserEntryCommonItemFlags(m_folder, defaults), defaults | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        EXPECT_EQ(Utils::GetAssetBrowserEntryCommonItemFlags(m_source, defaults), defaults | Qt::ItemIsDragEnabled);
        EXPECT_EQ(Utils::GetAssetBrowserEntryCommonItemFlags(m_product, defaults), defaults | Qt::ItemIsDragEnabled);
    }

    TEST_F(PresentationTest, NamesAreHighlightedWhereTheTextOccurs)
    {
        EXPECT_EQ(Utils::GetAssetBrowserEntryNameWithHighlighting(m_source, ""), "a.lua");
        EXPECT_EQ(Utils::GetAssetBrowserEntryNameWithHighlighting(nullptr, "a"), "");
        // Matching ignores case: "A" occurs in "a.lua" at the first and the last letter, and each
        // match brings one colour.
        EXPECT_EQ(Utils::GetAssetBrowserEntryNameWithHighlighting(m_source, "A").count("#707070"), 2);
    }

    TEST_F(PresentationTest, DropsOntoTheirOwnFolderAreIgnoredAndTheChoiceIsRemembered)
    {
        // The product lies in m_folder by way of its source, so the drop would change nothing. No
        // answer is prepared here, since no box may appear.
        EXPECT_EQ(Utils::SelectDropActionForEntries(m_folder, { m_product }), Qt::IgnoreAction) << "no question is shown";
        // Forgets a choice stored earlier, so that the remembered default comes from the clicks
        // below.
        QSettings().remove("AssetBrowserDropAction");
        struct Case { const char* click; Qt::DropAction action; const char* nextDefault; };
        // The order matters: Cancel follows Move and must leave Move as the default, and only Copy
        // then changes it.
        for (const Case& c : { Case{ "Move", Qt::MoveAction, "Move" }, Case{ "Cancel", Qt::IgnoreAction, "Move" }, Case{ "Copy", Qt::CopyAction, "Copy" } })
        {
            QString defaultText;
            // The answer has to be in place before the call, which shows the box and waits for it.
            VqTest::AnswerNextModal([&](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                for (QAbstractButton* button : box->buttons())
                {
                    if (button->text() == c.click)
                    {
                        button->click();
                    }
                }
            });
            EXPECT_EQ(Utils::SelectDropActionForEntries(m_world.m_root.get(), { m_source }), c.action) << c.click;
            // The second box is only read and then cancelled, which leaves the remembered choice
            // as it was for the next case.
            VqTest::AnswerNextModal([&](QWidget* window) {
                auto* box = qobject_cast<QMessageBox*>(window);
                // Without a default button the text stays empty, so the comparison below fails
                // rather than a null pointer being used.
                defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
                box->button(QMessageBox::Cancel)->click();
            });
            Utils::SelectDropActionForEntries(m_world.m_root.get(), { m_source, m_product });
            EXPECT_EQ(defaultText, c.nextDefault) << "after " << c.click;
        }
    }
} // namespace AssetBrowserEntryPresentationTests
