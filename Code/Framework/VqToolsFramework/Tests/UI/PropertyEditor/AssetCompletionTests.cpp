/*
 * Drives the asset control's completion with key and mouse events in a shown, active window. The
 * control makes its completer when typing starts, attaches it to the line edit from the third
 * character on and takes it off again below that; Return or a click in the popup then turns an
 * offered name into a selected asset id. Changes of the id are collected through the control's
 * signal, so a test can tell a new value from a restored one. The accepted types are fixed when
 * the completer is made, while the list of assets is read again when the field gains focus.
 */
#include "AssetControlTestWorld.h"

#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterListView.h>
#include <VqToolsFramework/UI/PropertyEditor/Model/AssetCompleterModel.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include "AssetBrowser/NamedAssetType.h"

#include <QApplication>
#include <QCompleter>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using World = VqTest::AssetControlBrowserWorld;
    using VQ::Data::AssetId;

    // The host window owns the control and the second field and deletes them. Browser and trace
    // are declared before the host, so they outlive both widgets.
    class AssetCompletionTest : public VqTest::EditorTest
    {
    protected:
        AssetCompletionTest()
        {
            m_control = new PropertyAssetCtrl(&m_host);
            m_other = new QLineEdit(&m_host);
            m_other->move(0, 30);
            m_control->resize(260, 24);
            m_control->SetCurrentAssetType(World::MeshType);
            QObject::connect(m_control, &PropertyAssetCtrl::OnAssetIDChanged, [this](VQ::Data::AssetId id) { m_changes.push_back(id); });
            m_host.resize(300, 60);
            // Typing and focus changes need an active window. The check is an EXPECT because the
            // ASSERT macros return from the function, which does not work in a constructor.
            EXPECT_TRUE(VqTest::ShowActive(m_host));
        }
        // This body runs before the members are destroyed, so the line edit lets go of a completer
        // that may still be attached while control, browser and trace all exist.
        ~AssetCompletionTest() override { m_control->GetBrowseEdit()->lineEdit()->setCompleter(nullptr); }

        QLineEdit* Line() const { return m_control->GetBrowseEdit()->lineEdit(); }
        //! Escape closes the popup, which holds on to the field's focus while it is open; then focus moves on.
        void Leave()
        {
            // Without a popup, or with a hidden one, moving the focus is enough.
            if (AssetCompleterListView* popup = m_control->GetCompleterPopup(); popup && popup->isVisible())
            {
                QTest::keyClick(popup, Qt::Key_Escape);
            }
            m_other->setFocus();
        }
        // Continues the text that is already there: Type("gr") followed by Type("a") gives gra. A
        // test that wants to start afresh has to leave the field first.
        void Type(const char* text)
        {
            Line()->setFocus();
            QTest::keyClicks(Line(), text);
        }

        VqTest::RecordingTrace m_trace;
        World m_browser;
        VqTest::NamedAssetType m_meshName{ World::MeshType, "Mesh", "Geometry" };
        QWidget m_host;
        PropertyAssetCtrl* m_control = nullptr;
        QLineEdit* m_other = nullptr;
        std::vector<AssetId> m_changes;
    };

    TEST_F(AssetCompletionTest, TheCompleterJoinsTheFieldAtTheThirdCharacterAndLeavesItBelow)
    {
        EXPECT_EQ(m_control->GetCompleter(), nullptr) << "nothing is created before the first typed character";
        Type("gr");
        ASSERT_NE(m_control->GetCompleter(), nullptr);
        EXPECT_EQ(Line()->completer(), nullptr);
        Type("a");
        EXPECT_EQ(Line()->completer(), m_control->GetCompleter());
        EXPECT_EQ(Line()->text(), "gra");
        const QAbstractItemModel* completions = m_control->GetCompleter()->completionModel();
        // The search ignores case, so gra is found in both mesh names. GrassLeaf.mat begins the
        // same way but is not of the control's mesh type.
        EXPECT_EQ(completions->rowCount(), 2) << "GrassLeaf.mesh and Grassland.mesh, not the material";
        EXPECT_EQ(completions->index(0, 1).data().toString(),
            "<span style=\"color: #fff;\"><span style=\"background-color: #498FE1\">gra</span>ssLeaf.mesh</span>");
        QTest::keyClick(Line(), Qt::Key_Backspace);
        EXPECT_EQ(Line()->completer(), nullptr);
        EXPECT_TRUE(m_control->IsTextIncomplete());
        EXPECT_TRUE(m_changes.empty()) << "typing alone selects nothing";
    }

    TEST_F(AssetCompletionTest, ReturnCommitsTheFirstOfferedName)
    {
        // The capitals stand for letters in the middle of Grassland.mesh, so neither case nor
        // position matters. It is the only one of the three meshes with this text and thus the
        // first one offered.
        Type("LAND");
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::LandMesh);
        EXPECT_EQ(m_changes, (std::vector<AssetId>{ World::LandMesh }));
        EXPECT_FALSE(m_control->IsTextIncomplete());
        EXPECT_FALSE(Line()->hasFocus());
    }

    TEST_F(AssetCompletionTest, ReturnWithoutAnOfferedNameClearsOrRestoresByTheClearSetting)
    {
        m_control->SetSelectedAssetID(World::RockMesh);
        // Drops whatever setting the asset reported, so that the list holds just what Return
        // causes.
        m_changes.clear();
        Type("xyz");
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_EQ(m_changes, (std::vector<AssetId>{ AssetId() })) << "empty values allowed: the field is cleared";

        // Without the clear button the field may not become empty, so a text with no match brings
        // the old asset back, and no change is signalled.
        m_control->SetClearButtonEnabled(false);
        m_control->SetSelectedAssetID(World::RockMesh);
        m_changes.clear();
        Type("xyz");
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::RockMesh);
        EXPECT_TRUE(m_changes.empty()) << "the asset is restored, not changed";
    }

    TEST_F(AssetCompletionTest, ClickingAnOfferedNameSelectsItsAssetAndThePopupMarksTheTypedText)
    {
        Type("grass");
        AssetCompleterListView* popup = m_control->GetCompleterPopup();
        // The popup is waited for, since its rows and their places on the screen are used below.
        ASSERT_TRUE(QTest::qWaitFor([popup]() { return popup->isVisible(); }, 2000));
        ASSERT_EQ(popup->model()->rowCount(), 2);
        EXPECT_GE(popup->minimumWidth(), QFontMetrics(popup->font()).boundingRect("GrassLeaf.mesh").width())
            << "the widest name fits";

        // The scroll area paints its items only when grabbed as a whole.
        const QImage shown = popup->grab().toImage();
        int marked = 0;
        for (int y = 0; y < shown.height(); ++y)
        {
            for (int x = 0; x < shown.width(); ++x)
            {
                const QColor pixel(shown.pixel(x, y));
                // Adds up the distances of red, green and blue from the marking colour 498FE1. A
                // sum of 2 + 3 + 2 = 7 still counts as marked, 3 + 3 + 2 = 8 does not. The sum is
                // compared before the conditional is applied, so each pixel adds 1 or 0.
                marked += std::abs(pixel.red() - 0x49) + std::abs(pixel.green() - 0x8F) + std::abs(pixel.blue() - 0xE1) < 8 ? 1 : 0;
            }
        }
        EXPECT_GT(marked, 20) << "the typed text shows on the marking colour";

        // The popup shows column 1, and visualRect answers in viewport coordinates, so the click
        // has to go to the viewport. Row 1 is Grassland.mesh, behind GrassLeaf.mesh.
        const QRect second = popup->visualRect(popup->model()->index(1, 1));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        EXPECT_EQ(m_control->GetSelectedAssetID(), World::LandMesh);
    }

    TEST_F(AssetCompletionTest, TheAcceptedTypesAreFixedWhenTheCompleterIsMade)
    {
        Type("roc");
        ASSERT_EQ(m_control->GetCompleter()->completionModel()->rowCount(), 1);
        // The new type comes after the completer was made for meshes. Leaving the field and typing
        // again reads the assets anew but keeps the old types, so rock.mesh remains the single
        // offer.
        m_control->SetSupportedAssetTypes({ World::SoundType });
        Leave();
        Type("roc");
        EXPECT_EQ(m_control->GetCompleter()->completionModel()->rowCount(), 1) << "rock.snd is still not offered";
    }

    TEST_F(AssetCompletionTest, GainingFocusOffersAssetsThatAppearedMeanwhile)
    {
        Type("roc");
        Leave();
        EXPECT_EQ(Line()->text(), "") << "leaving throws the typed text away";
        // Added while the field has no focus; the next Type gives it the focus, and the list is
        // read again. As leaving emptied the field, the text is roc once more and fits rock.mesh
        // and rock_lod.mesh.
        m_browser.m_world.Product(World::RockSource, 3, "pc/rock_lod.mesh", World::MeshType);
        Type("roc");
        EXPECT_EQ(m_control->GetCompleter()->completionModel()->rowCount(), 2);
    }

    TEST_F(AssetCompletionTest, MarkUpAndLongTextsAreTypedLikeAnyOther)
    {
        Type("<b>&amp;");
        EXPECT_EQ(m_control->GetCompleter()->completionModel()->rowCount(), 0);
        EXPECT_EQ(Line()->text(), "<b>&amp;");
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_FALSE(m_control->GetSelectedAssetID().IsValid());

        const QString longText(5000, 'g');
        Line()->setFocus();
        // Text put in by setText does not count as edited in a line edit, so the last character
        // comes from a real key press.
        Line()->setText(longText.left(4999));
        QTest::keyClick(Line(), Qt::Key_G);
        EXPECT_EQ(Line()->text().size(), 5000);
        EXPECT_EQ(m_control->GetCompleter()->completionModel()->rowCount(), 0);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetCompletionTest, WithoutAnAssetBrowserTypingStillWorksAndOffersNothing)
    {
        // This has to happen before the first key, which is when the completer and its model are
        // made and the browser is asked for.
        m_browser.BusDisconnect();
        Type("gra");
        EXPECT_EQ(m_control->GetCompleter()->completionModel()->rowCount(), 0);
        EXPECT_EQ(m_trace.Errors().size(), 1u) << "the missing browser is reported once";
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_EQ(m_changes, (std::vector<AssetId>{})) << "nothing was selected, so clearing changes nothing";
    }
    TEST_F(AssetCompletionTest, ANameWithNonAsciiLettersIsOfferedForWhatIsTyped)
    {
        const VQ::Uuid source = VQ::Uuid::CreateString("{0E5A1004-0000-4000-8000-000000000004}");
        m_browser.m_world.File(14, 1, "Gr\xC3\xBCn.fbx");
        m_browser.m_world.Source(14, 104, source);
        m_browser.m_world.Product(source, 1, "pc/Gr\xC3\xBCn.mesh", World::MeshType);
        Type("gr");
        // QTest spells keys in ASCII; a keyboard with the letter sends it as the event's text.
        QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QString::fromUtf8("\xC3\xBC"));
        // sendEvent delivers at once, so the text can be checked on the next line. GrassLeaf and
        // Grassland fit the first two letters but drop out at the third, which leaves Return a
        // single name to take.
        QApplication::sendEvent(Line(), &umlaut);
        ASSERT_EQ(Line()->text(), QString::fromUtf8("gr\xC3\xBC"));
        QTest::keyClick(Line(), Qt::Key_Return);
        EXPECT_EQ(m_control->GetSelectedAssetID(), AssetId(source, 1));
    }
} // namespace
