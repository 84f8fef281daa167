// First: the registry names a parameter "signals", which Qt defines as a macro.
#include <Support/ScopedSettingsRegistry.h>

#include "EntryTreeLookup.h"
#include "AssetDatabase/AssetDatabaseFixture.h"
#include "NamedAssetType.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserEntityInspectorWidget.h>
#include <VqToolsFramework/AssetBrowser/Views/DependentAssetTreeWidget.h>

#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Widgets/ExtendedLabel.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    //! Offers a scene-settings window and records what the panel asks of it.
    class SceneSettings : public AssetBrowserPreviewRequestBus::Handler
    {
    public:
        // The tests create this object ahead of the panel, so the window is on offer from the
        // panel's construction onward.
        SceneSettings() { BusConnect(); }
        ~SceneSettings() override { BusDisconnect(); }
        QMainWindow* GetSceneSettingsWindow() override { return m_window; }
        // Accepts every entry, so when the settings tab is hidden for a product, that is the
        // panel's decision and not this answer.
        bool SupportsSceneSettings(const AssetBrowserEntry*) override { return true; }
        // Keeps the bare pointers in the order of the requests. The tests compare them with
        // entries of the tree or count them, without reading through them.
        void ShowSceneSettingsFor(const AssetBrowserEntry* entry) override { m_shownFor.push_back(entry); }
        bool HasUnsavedSceneSettings() override { return m_unsaved; }

        QMainWindow* m_window = new QMainWindow(); // the panel takes it over
        std::vector<const AssetBrowserEntry*> m_shownFor;
        // Flipped by a test to stand for edits in the settings window; the panel is not notified
        // of the change and has to ask.
        bool m_unsaved = false;
    };

    // Records the paths that a dependency row asks the browser to show, as long as it lives.
    class ShownPaths : public AssetBrowserInteractionNotificationBus::Handler
    {
    public:
        ShownPaths() { BusConnect(); }
        ~ShownPaths() override { BusDisconnect(); }
        void ShowPathInAssetBrowser(QWidget* caller, const VQStd::string& path) override
        {
            EXPECT_EQ(caller, nullptr);
            // Copied into a std::string of its own, because the reference is good for the length
            // of the call only.
            m_paths.push_back(path.c_str());
        }
        std::vector<std::string> m_paths;
    };

    // Stands in for the desktop while it lives: file URLs go to its slot and no folder window
    // opens during the test.
    class OpenedUrls : public QObject
    {
        Q_OBJECT
    public:
        // Qt finds the slot by this name at run time, which is why the class is a Q_OBJECT and why
        // the string must equal the slot's name. The registration is process-wide per scheme, so
        // the destructor has to undo it before the object is gone.
        OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
        ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
        std::vector<QUrl> m_urls;
    public Q_SLOTS:
        void Open(const QUrl& url) { m_urls.push_back(url); }
    };

    // model.fbx (products 101, 102, 103) depends on other.png (201) twice over and on itself;
    // third.txt (301) depends on model.fbx; 103 stands alone; 301 also names a product that no
    // entry shows.
    class InspectorTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid Model = VQ::Uuid::CreateString("{BBBBBBBB-0000-0000-0000-000000000001}");
        static inline const VQ::Uuid Other = VQ::Uuid::CreateString("{BBBBBBBB-0000-0000-0000-000000000002}");
        static inline const VQ::Uuid Third = VQ::Uuid::CreateString("{BBBBBBBB-0000-0000-0000-000000000003}");
        // Has rows in the database but no entry in the tree, which lets the tests follow a
        // dependency that leads to nothing that can be shown.
        static inline const VQ::Uuid Unseen = VQ::Uuid::CreateString("{BBBBBBBB-0000-0000-0000-000000000004}");

        // Sets up the same small world three times: rows in the database for the links between
        // products, files on disk for sizes and metadata, and entries in the tree for what the
        // panel shows. The ids and GUIDs must agree among the three.
        InspectorTest()
        {
            m_database.Create();
            const auto B = &VqTest::AssetDatabaseFile::Blob;
            // Jobs and products are inserted with their keys alone, and an UPDATE then gives the
            // remaining columns one value for all rows. Product 102 depends on Other sub 0 and on
            // Model sub 0, for example, and 301 on Model sub 1 and on Unseen sub 0.
            m_database.Execute(
                "INSERT INTO ScanFolders VALUES(1, '" + m_files.Path().string() + "', 'Project', 'project', 0);"
                "INSERT INTO Sources VALUES(1, 1, 'model.fbx', " + B(Model) + ", ''), (2, 1, 'other.png', " + B(Other) +
                ", ''), (3, 1, 'third.txt', " + B(Third) + ", ''), (4, 1, 'unseen.txt', " + B(Unseen) + ", '');"
                "INSERT INTO Jobs(JobID, SourcePK) VALUES(11, 1), (12, 2), (13, 3), (14, 4);"
                "UPDATE Jobs SET JobKey = 'k', Fingerprint = 1, Platform = 'pc', BuilderGuid = " + B(VQ::Uuid()) +
                ", Status = 4, JobRunKey = JobID, FailureCauseSourcePK = -1, FailureCauseFingerprint = 0, FirstFailLogTime = 0,"
                "FirstFailLogFile = '', LastFailLogTime = 0, LastFailLogFile = '', LastLogTime = 0, LastLogFile = '', WarningCount = 0,"
                "ErrorCount = 0;"
                "INSERT INTO Products(ProductID, JobPK, SubID) VALUES(101, 11, 0), (102, 11, 1), (103, 11, 2), (201, 12, 0), (301, 13, 0),"
                "(401, 14, 0);"
                "UPDATE Products SET ProductName = 'pc/p', AssetType = " + B(VQ::Uuid()) + ", LegacyGuid = " + B(VQ::Uuid()) + ";"
                "INSERT INTO ProductDependencies(ProductPK, DependencySourceGuid, DependencySubID) VALUES"
                "(101, " + B(Other) + ", 0), (102, " + B(Other) + ", 0), (102, " + B(Model) + ", 0), (301, " + B(Model) +
                ", 1), (301, " + B(Unseen) + ", 0);");
            m_database.Close();

            // The metadata file written next lies below this folder, under the source's name. With
            // the key missing, the entry could not find its dimensions and vertices.
            m_registry->Set("/ZENO/Runtime/FilePaths/CacheRootFolder", (m_files.Path() / "cache").string().c_str());
            m_files.Write("cache/model.fbx.abdata.json", R"({"metadata": {"dimension": [1, 2.5, 30000000], "vertices": 8}})");
            // 2500 bytes are the 2.5 KB that the form shows, so a KB counts 1000 bytes here. The
            // empty third.txt below covers a size of 0.
            m_files.Write("model.fbx", std::string(2500, 'x'));
            m_files.Write("third.txt", "");
            m_world.ScanFolder(1, m_files.Path().c_str());
            // The files get the ids 10 to 14 in the order of the list: model.fbx 10, other.png 11,
            // third.txt 12, README 13 and .hidden 14. The Source calls below rely on that order.
            int fileId = 10;
            for (const char* name : { "model.fbx", "other.png", "third.txt", "README", ".hidden" })
            {
                m_world.File(fileId, 1, name);
                ++fileId;
            }
            m_world.Source(10, 1, Model);
            m_world.Source(11, 2, Other);
            m_world.Source(12, 3, Third);
            // README and .hidden become sources 5 and 6; 4 is left out because the database gives
            // it to unseen.txt. Their random GUIDs match no dependency row.
            m_world.Source(13, 5, VQ::Uuid::CreateRandom());
            m_world.Source(14, 6, VQ::Uuid::CreateRandom());
            // The tree's product names differ from the single name the database gives to all
            // products, so the names in the panel's lists must come from the entries, and only the
            // links from the database.
            AddProduct(Model, 101, 0, "model_0");
            AddProduct(Model, 102, 1, "model_1");
            AddProduct(Model, 103, 2, "model_2");
            AddProduct(Other, 201, 0, "pc/other", m_imageType.m_type);
            AddProduct(Third, 301, 0, "pc/third");
        }

        // Adds a product entry below its source. The ASSERT leaves this helper alone when it
        // fails; the caller goes on with the failure recorded.
        void AddProduct(const VQ::Uuid& source, VQ::s64 id, VQ::u32 subId, const char* name, const VQ::Uuid& type = {})
        {
            VqToolsFramework::AssetDatabase::ProductDatabaseEntry record;
            record.m_productID = id;
            // Derives the job from the id as the database has it: 101 / 100 + 10 is 11, 201 gives
            // 12 and 301 gives 13. Ids from 100 to 199 all belong to model.fbx.
            record.m_jobPK = id / 100 + 10;
            record.m_subID = subId;
            record.m_productName = name;
            record.m_assetType = type;
            ASSERT_TRUE(m_world.m_root->AddProduct({ source, record }));
        }

        // Looks the entry up afresh at each call, and tests compare the pointers. After an entry
        // has left the tree it is not to be asked for here and then used.
        const AssetBrowserEntry* Source(const VQ::Uuid& guid) { return SourceAssetBrowserEntry::GetSourceByUuid(guid); }
        const AssetBrowserEntry* Product(const VQ::Uuid& guid, VQ::u32 subId)
        {
            return ProductAssetBrowserEntry::GetProductByAssetId(VQ::Data::AssetId(guid, subId));
        }
        // Finds the sources with a random GUID, which the lookup above cannot reach.
        const AssetBrowserEntry* Named(const char* name) { return VqTest::FindEntry(*m_world.m_root, name, Type::Source); }

        //! The form as the user reads it: caption to value.
        static std::map<QString, QString> Form(AssetBrowserEntityInspectorWidget& panel)
        {
            // Keyed by caption, so a test can ask for a row by name or check with count() that the
            // row is missing.
            std::map<QString, QString> rows;
            auto* form = panel.findChild<QFormLayout*>();
            for (int row = 0; row < form->rowCount(); ++row)
            {
                auto* caption = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
                QWidget* field = form->itemAt(row, QFormLayout::FieldRole)->widget();
                auto* value = qobject_cast<VqQtComponents::ElidingLabel*>(field);
                // The location row wraps its label in a container together with a button, so the
                // label is searched for inside the field when the field is not one itself.
                if (!value)
                {
                    value = field->findChild<VqQtComponents::ElidingLabel*>();
                }
                // A question mark stands for a field without a label, which makes the comparison
                // fail visibly instead of dropping the row.
                rows[caption->text()] = value ? VqTest::ReadsAs(*value, value->text()) : QString("?");
            }
            return rows;
        }

        //! Each top-level row's text followed by its children's texts, as "Section: a, b".
        static std::vector<std::string> Tree(AssetBrowserEntityInspectorWidget& panel)
        {
            std::vector<std::string> lines;
            auto* tree = panel.findChild<DependentAssetTreeWidget*>();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
            {
                QTreeWidgetItem* section = tree->topLevelItem(i);
                std::string line = section->text(0).toStdString() + ":";
                for (int c = 0; c < section->childCount(); ++c)
                {
                    // The first child follows a space and the later ones a comma, so a section
                    // without children reads as its title and a colon.
                    line += (c ? ", " : " ") + section->child(c)->text(0).toStdString();
                }
                lines.push_back(line);
            }
            return lines;
        }

        //! The first child widget of the kind that the predicate accepts; null when there is none.
        template<class Widget, class Predicate>
        static Widget* Child(AssetBrowserEntityInspectorWidget& panel, Predicate accepts)
        {
            // The search goes through all levels and includes hidden widgets; a test that cares
            // about visibility asks for it separately.
            const auto children = panel.findChildren<Widget*>();
            const auto found = std::find_if(children.begin(), children.end(), accepts);
            return found == children.end() ? nullptr : *found;
        }

        // A label counts as visible only when its window is shown, so a test must call show() on
        // the panel before it relies on this answer.
        static bool ShowsEmptyPage(AssetBrowserEntityInspectorWidget& panel)
        {
            const auto* label = Child<QLabel>(
                panel, [](QLabel* each) { return each->text() == "Select an asset to view its properties in the inspector."; });
            return label && label->isVisible();
        }

        static VqQtComponents::Card* CardTitled(AssetBrowserEntityInspectorWidget& panel, const QString& title)
        {
            return Child<VqQtComponents::Card>(panel, [&title](VqQtComponents::Card* card) { return card->title() == title; });
        }

        static QPushButton* Button(AssetBrowserEntityInspectorWidget& panel, const QString& text)
        {
            return Child<QPushButton>(panel, [&text](QPushButton* button) { return button->text() == text; });
        }

        VqTest::RecordingTrace m_trace; // no engine root for the thumbnails' icons; asserted and carried on
        VqTest::AssetDatabaseFile m_database;
        VqTest::TempFolder m_files{ "vqinspector-" };
        VqTest::NamedAssetType m_imageType{ "Texture" };
        VqFrameworkTest::ScopedSettingsRegistry m_registry; // the cache root, where the entries' metadata lies
        // The last member and so the first to be destroyed: the entries go while the asset type,
        // the registry and the files they refer to still exist.
        VqTest::EntryTreeWorld m_world;
    };

    // Checks the whole panel for one source, form and tree together. The other tests take up
    // single deviations from this picture.
    TEST_F(InspectorTest, ASourceShowsItsDetailsAndTheSourcesOnBothSidesOfItsProducts)
    {
        AssetBrowserEntityInspectorWidget panel;
        panel.show();
        EXPECT_TRUE(ShowsEmptyPage(panel));

        // Sent over the bus, whereas most other tests call PreviewAsset directly; this shows that
        // the panel itself listens for the request.
        AssetBrowserPreviewRequestBus::Broadcast(&AssetBrowserPreviewRequest::PreviewAsset, Source(Model));
        EXPECT_FALSE(ShowsEmptyPage(panel));
        // The width is demanded only while an entry is shown; on the empty page it returns to 0.
        EXPECT_EQ(panel.minimumWidth(), 328);
        const auto form = Form(panel);
        EXPECT_EQ(form.at("<b>Name:</b>"), "model");
        // The location ends with a separator and uses the platform's own style, so the expected
        // text is built the same way.
        const QString folder = QDir::toNativeSeparators(QString::fromStdString(m_files.Path().string())) + QDir::separator();
        EXPECT_EQ(form.at("<b>Location:</b>"), folder);
        EXPECT_EQ(form.at("<b>File Type:</b>"), "fbx");
        EXPECT_EQ(form.at("<b>Asset Type:</b>"), "Source");
        EXPECT_EQ(form.at("<b>Disk Size (KB):</b>"), "2.5");
        // The numbers are written in a short general format: 2.5 keeps its fraction and 30000000
        // becomes 3e+07.
        EXPECT_EQ(form.at("<b>Dimensions:</b>"), "1 x 2.5 x 3e+07");
        EXPECT_EQ(form.at("<b>Vertices:</b>"), "8");
        // other.png is reached through two products and model.fbx's own products are left out.
        EXPECT_EQ(Tree(panel), (std::vector<std::string>{ "Outgoing Source Dependencies: other.png",
                                   "Incoming Source Dependencies: third.txt", "Product Assets: model_0, model_1, model_2" }));
        EXPECT_TRUE(CardTitled(panel, "Dependent Assets")->isVisible());
        EXPECT_FALSE(Button(panel, "Details")->isVisible()) << "no scene settings are offered";
        EXPECT_EQ(panel.findChild<VqQtComponents::ExtendedLabel*>()->text(), "No preview image avaialble.");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // For a product the dependencies are other products, not sources. The three previews cover
    // incoming links, outgoing links and none at all.
    TEST_F(InspectorTest, ProductsListProductsAndHideTheCardWithoutDependencies)
    {
        AssetBrowserEntityInspectorWidget panel;
        panel.show();
        panel.PreviewAsset(Product(Other, 0));
        auto form = Form(panel);
        EXPECT_EQ(form.at("<b>File Type:</b>"), "Texture");
        EXPECT_EQ(form.at("<b>Asset Type:</b>"), "Product");
        EXPECT_EQ(form.count("<b>Disk Size (KB):</b>"), 0u) << "a size of 0 adds no row";
        EXPECT_EQ(form.count("<b>Dimensions:</b>"), 0u) << "no dimensions are known";
        EXPECT_EQ(form.count("<b>Vertices:</b>"), 0u);
        // Products 101 and 102 both name Other sub 0 and appear as model_0 and model_1. Product
        // 201 has no dependency rows of its own, so there is no outgoing section at all.
        EXPECT_EQ(Tree(panel), (std::vector<std::string>{ "Incoming Product Dependencies: model_0, model_1" }));
        EXPECT_TRUE(panel.findChild<DependentAssetTreeWidget*>()->topLevelItem(0)->isExpanded());

        // The product that the tree does not hold leaves an empty place, not a row.
        panel.PreviewAsset(Product(Third, 0));
        // 301 names Model sub 1, shown as model_1, and Unseen sub 0, which has no entry and is
        // passed over.
        EXPECT_EQ(Tree(panel), (std::vector<std::string>{ "Outgoing Product Dependencies: model_1" }));

        // Product 103 has no dependency row in either direction, so the tree is empty and its card
        // is hidden with it.
        panel.PreviewAsset(Product(Model, 2));
        EXPECT_TRUE(Tree(panel).empty());
        EXPECT_FALSE(CardTitled(panel, "Dependent Assets")->isVisible());
        form = Form(panel);
        EXPECT_EQ(form.count("<b>File Type:</b>"), 0u) << "a type without group";
    }

    TEST_F(InspectorTest, NamesLoseTheirExtensionOnly)
    {
        AssetBrowserEntityInspectorWidget panel;
        // README has no dot and stays whole, while third.txt loses its last four characters. The
        // order matters: third.txt comes last, and the checks after the loop read the panel as
        // that entry left it.
        const std::pair<const char*, const char*> cases[] = { { "README", "README" }, { ".hidden", "" }, { "third.txt", "third" } };
        for (const auto& [file, shown] : cases)
        {
            panel.PreviewAsset(Named(file));
            EXPECT_EQ(Form(panel).at("<b>Name:</b>"), shown) << file;
        }
        EXPECT_EQ(Form(panel).count("<b>Disk Size (KB):</b>"), 0u) << "an empty file";
        // The product of third.txt depends on model_1, and the source list climbs from there to
        // model.fbx. The dependency on unseen.txt has no entry and adds nothing.
        EXPECT_EQ(Tree(panel), (std::vector<std::string>{ "Outgoing Source Dependencies: model.fbx", "Product Assets: third" }));
    }

    TEST_F(InspectorTest, NamesShowAsTheyAre)
    {
        AssetBrowserEntityInspectorWidget panel;
        // Starts above the ids 10 to 14 of the fixture's files, so that no entry is replaced.
        VQ::s64 id = 30;
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            // The added extension is the part the panel cuts off, so the whole hostile name must
            // remain, with any dots it contains.
            const std::string file = std::string(hostile) + ".txt";
            m_world.File(id, 1, file.c_str());
            m_world.Source(id, id, VQ::Uuid::CreateRandom());
            ++id;
            panel.PreviewAsset(Named(file.c_str()));
            EXPECT_EQ(Form(panel).at("<b>Name:</b>").toStdString(), hostile);
        }
    }

    // Gives model.fbx additional products with awkward names and reads the tool tip of every
    // dependency row the way a user would see it.
    TEST_F(InspectorTest, DependencyRowsShowTheirNamesAsTheyAreInTheirToolTips)
    {
        // Sub ids 0 to 2 are taken by the fixture. Starting at 10, the product ids begin at 110,
        // and AddProduct assigns them to job 11 like the first three.
        VQ::u32 subId = 10;
        for (const char* hostile : VqTest::HostileNames)
        {
            AddProduct(Model, 100 + subId, subId, hostile);
            ++subId;
        }
        // Well-formed markup as a name: a tool tip that took it for rich text would show a bold x
        // instead of the tags.
        AddProduct(Model, 100 + subId, subId, "<b>x</b>");
        AssetBrowserEntityInspectorWidget panel;
        panel.PreviewAsset(Source(Model));
        auto* tree = panel.findChild<DependentAssetTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        int checked = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
        {
            QTreeWidgetItem* section = tree->topLevelItem(i);
            for (int c = 0; c < section->childCount(); ++c)
            {
                const QTreeWidgetItem* row = section->child(c);
                SCOPED_TRACE(row->text(0).toStdString());
                EXPECT_EQ(VqTest::ToolTipShows(row->toolTip(0)).toStdString(), row->text(0).toStdString());
                ++checked;
            }
        }
        // Counts the rows seen, so the loop cannot pass by finding none: at least one per hostile
        // name and one for the markup name.
        EXPECT_GE(checked, static_cast<int>(std::size(VqTest::HostileNames)) + 1);
    }

    TEST_F(InspectorTest, TheFormIsRebuiltOnlyForAnotherEntry)
    {
        AssetBrowserEntityInspectorWidget panel;
        panel.show();
        panel.PreviewAsset(Source(Model));
        // The widget in the first row serves as the form's identity. If the same pointer comes
        // back after another preview, the form was kept.
        auto* nameLabel = panel.findChild<QFormLayout*>()->itemAt(0, QFormLayout::FieldRole)->widget();
        panel.PreviewAsset(Source(Model));
        EXPECT_EQ(panel.findChild<QFormLayout*>()->itemAt(0, QFormLayout::FieldRole)->widget(), nameLabel);

        // The parent of model.fbx is its folder, an entry the panel can be given but has no
        // details for.
        const AssetBrowserEntry* folder = Source(Model)->GetParent();
        panel.PreviewAsset(folder);
        EXPECT_TRUE(ShowsEmptyPage(panel)) << "a folder counts as no selection";
        EXPECT_EQ(panel.minimumWidth(), 0);
        panel.PreviewAsset(Source(Model));
        EXPECT_FALSE(ShowsEmptyPage(panel));
        // The empty page only covers the form; returning to the entry shown before finds its rows
        // still there.
        EXPECT_EQ(panel.findChild<QFormLayout*>()->itemAt(0, QFormLayout::FieldRole)->widget(), nameLabel) << "shown before: kept";

        AssetBrowserPreviewRequestBus::Broadcast(&AssetBrowserPreviewRequest::ClearPreview);
        EXPECT_TRUE(ShowsEmptyPage(panel));
        // Null is a valid argument and has the same effect as ClearPreview.
        panel.PreviewAsset(nullptr);
        EXPECT_TRUE(ShowsEmptyPage(panel));
    }

    TEST_F(InspectorTest, WithoutADatabaseLocationThePanelStaysEmpty)
    {
        // Takes the fixture's answer about the database location off the bus, so the panel gets no
        // path at all. That differs from a path that does not open, which the next test covers.
        m_database.BusDisconnect();
        AssetBrowserEntityInspectorWidget panel;
        panel.show();
        panel.PreviewAsset(Source(Model));
        EXPECT_TRUE(ShowsEmptyPage(panel));
        EXPECT_EQ(panel.findChild<QFormLayout*>()->rowCount(), 0);
    }

    // A named database that does not open answers no query: a panel that went on would show every entry as one
    // without dependencies.
    TEST_F(InspectorTest, ADatabaseThatDoesNotOpenLeavesThePanelEmpty)
    {
        const struct
        {
            const char* name;
            const char* contents; // null: the file is gone
        } cases[] = { { "missing", nullptr }, { "not a database", "not a database, only text that fills a page of it" } };
        for (const auto& each : cases)
        {
            SCOPED_TRACE(each.name);
            // Deletes the database the fixture made. When the file is already gone, remove returns
            // false and does not throw.
            std::filesystem::remove(m_database.Path());
            if (each.contents)
            {
                // The temporary stream is closed at the end of the statement, so the text is in
                // the file before the panel tries to open it.
                std::ofstream(m_database.Path()) << each.contents;
            }
            // A new panel for each case: one that had shown an entry earlier would still hold its
            // form.
            AssetBrowserEntityInspectorWidget panel;
            panel.show();
            panel.PreviewAsset(Source(Model));
            EXPECT_TRUE(ShowsEmptyPage(panel));
            EXPECT_EQ(panel.findChild<QFormLayout*>()->rowCount(), 0);
            EXPECT_FALSE(m_trace.Warnings().empty() && m_trace.Errors().empty()) << "the failed open is reported";
        }
    }

    TEST_F(InspectorTest, SceneSettingsGetATabNamedAfterTheFileType)
    {
        // Connected before the panel is constructed; without it the tabs stay hidden, as the first
        // test checks.
        SceneSettings settings;
        AssetBrowserEntityInspectorWidget panel;
        panel.resize(400, 600);
        panel.show();
        panel.PreviewAsset(Source(Model));
        QPushButton* details = Button(panel, "Details");
        // The caption is the file's extension in capitals followed by the word Settings, so fbx
        // becomes FBX Settings.
        QPushButton* scene = Button(panel, "FBX Settings");
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->isVisible());
        EXPECT_TRUE(details->isChecked());
        auto* content = panel.findChild<QStackedWidget*>();

        QTest::mouseClick(scene, Qt::LeftButton);
        EXPECT_EQ(settings.m_shownFor, std::vector<const AssetBrowserEntry*>{ Source(Model) });
        // The offered window becomes a page of the panel's stack, and page 0 holds the details.
        EXPECT_EQ(content->currentWidget(), settings.m_window);
        EXPECT_TRUE(scene->isChecked());
        EXPECT_FALSE(details->isChecked());
        QTest::mouseClick(details, Qt::LeftButton);
        EXPECT_EQ(content->currentIndex(), 0);

        // Goes back to the settings first, so that the preview of the same entry has something to
        // undo. The form is not rebuilt for it, but the details still have to come to the front.
        QTest::mouseClick(scene, Qt::LeftButton);
        panel.PreviewAsset(Source(Model));
        EXPECT_EQ(content->currentIndex(), 0) << "a preview brings the details back";
        EXPECT_TRUE(details->isChecked());

        EXPECT_FALSE(panel.HasUnsavedChanges());
        settings.m_unsaved = true;
        // The second answer differs without any notice to the panel, so the question is passed on
        // at each call and not remembered.
        EXPECT_TRUE(panel.HasUnsavedChanges());

        panel.PreviewAsset(Named("README"));
        // README has no extension to name the tab after, so the general word takes its place.
        EXPECT_EQ(scene->text(), "SCENE Settings");
        panel.PreviewAsset(Product(Model, 0));
        EXPECT_FALSE(scene->isVisible()) << "products have no scene settings";
    }

    // Uses real mouse events on the rows, which requires that the panel is shown, large enough and
    // laid out before the first click.
    TEST_F(InspectorTest, DependencyRowsBrowseToTheirSourceFile)
    {
        ShownPaths shown;
        AssetBrowserEntityInspectorWidget panel;
        panel.resize(400, 800);
        panel.show();
        panel.PreviewAsset(Source(Model));
        auto* tree = panel.findChild<DependentAssetTreeWidget*>();
        // A row below a collapsed section has no rectangle to click in, so every section is opened
        // first.
        tree->expandAll();
        // The sections come in the order outgoing, incoming, products. Index 2 is Product Assets,
        // and its child 1 is model_1.
        QTreeWidgetItem* productSection = tree->topLevelItem(2);
        QTreeWidgetItem* product = productSection->child(1);
        ASSERT_TRUE(VqTest::ShowExposed(panel));

        // Clicks in the middle of a row. The rectangle is in the viewport's coordinates, so the
        // events go to the viewport and not to the tree. The ASSERT ends the lambda alone, not the
        // test.
        auto doubleClick = [tree](QTreeWidgetItem* item)
        {
            const QRect rect = tree->visualItemRect(item);
            ASSERT_TRUE(rect.isValid());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        };
        doubleClick(product);
        ASSERT_EQ(shown.m_paths.size(), 1u);
        EXPECT_EQ(shown.m_paths[0], Source(Model)->GetFullPath().c_str()) << "a product is shown as its source file";
        doubleClick(productSection);
        EXPECT_EQ(shown.m_paths.size(), 1u) << "a section row shows nothing";

        // The context menu offers the same for the selected row.
        doubleClick(tree->topLevelItem(1)->child(0));
        // The double click above has also recorded a path while selecting the row; it is dropped
        // so that the menu's result stands by itself.
        shown.m_paths.clear();
        // Arranged before the signal is emitted, because the menu runs its own event loop inside
        // that call and would otherwise wait for an answer.
        VqTest::AnswerNextPopup(
            [](QWidget* popup)
            {
                auto* menu = qobject_cast<QMenu*>(popup);
                ASSERT_NE(menu, nullptr);
                ASSERT_EQ(menu->actions().size(), 1);
                EXPECT_EQ(menu->actions()[0]->text(), "Browse to asset");
                menu->actions()[0]->trigger();
                // Triggering an action from code does not close the menu, so it is closed here to
                // let its event loop end.
                menu->close();
            });
        emit tree->customContextMenuRequested(tree->visualItemRect(tree->topLevelItem(1)->child(0)).center());
        EXPECT_EQ(shown.m_paths, std::vector<std::string>{ Named("third.txt")->GetFullPath().c_str() });
    }

    // Destroys the panel from within the menu's event loop. When the loop returns, both the tree
    // and the menu are gone, and the handler has to stop there.
    TEST_F(InspectorTest, ThePanelMayCloseWhileADependencyRowsMenuIsOpen)
    {
        auto panel = std::make_unique<AssetBrowserEntityInspectorWidget>();
        panel->resize(400, 800);
        panel->show();
        panel->PreviewAsset(Source(Model));
        auto* tree = panel->findChild<DependentAssetTreeWidget*>();
        tree->expandAll();
        QTreeWidgetItem* row = tree->topLevelItem(1)->child(0);
        // The menu acts on the selected row, so one is selected without a click.
        tree->setCurrentItem(row);
        // Worked out while the tree still exists; the position is then passed with the signal.
        const QPoint at = tree->visualItemRect(row).center();
        QPointer<DependentAssetTreeWidget> watched = tree;
        bool answered = false;
        // As the browser closing from inside the menu's event loop: the menu is the tree's child.
        VqTest::AnswerNextPopup(
            [&](QWidget*)
            {
                answered = true;
                panel.reset();
            });
        emit tree->customContextMenuRequested(at);
        EXPECT_TRUE(answered);
        // Confirms that the tree went with the panel, so the handler really did return into a
        // destroyed widget.
        EXPECT_TRUE(watched.isNull());
    }

    TEST_F(InspectorTest, TheLocationButtonOpensTheFolder)
    {
        // In place before the click, so the request ends in the list instead of opening a folder
        // on the desktop.
        OpenedUrls opened;
        AssetBrowserEntityInspectorWidget panel;
        panel.show();
        panel.PreviewAsset(Source(Model));
        auto* form = panel.findChild<QFormLayout*>();
        // Row 1 is the location; its field is the container that holds the label and this button.
        auto* button = form->itemAt(1, QFormLayout::FieldRole)->widget()->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        // The row is built into the shown panel and appears once its layout has run: a click before that reaches
        // a button nobody can see.
        ASSERT_TRUE(VqTest::WaitForEvents([button] { return button->isVisible(); })) << "the location button never appeared";
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(opened.m_urls.size(), 1u);
        // Joining with an empty part adds a trailing separator to the path, the form in which the
        // panel hands over the folder.
        EXPECT_EQ(std::filesystem::path(opened.m_urls[0].toLocalFile().toStdString()), m_files.Path() / "");
    }

    // The panel and its tree hold on to entries they do not own, so they have to let go of them at
    // the moment an entry is removed.
    TEST_F(InspectorTest, AnEntryThatLeavesTheTreeIsForgotten)
    {
        AssetBrowserEntityInspectorWidget panel;
        panel.show();
        panel.PreviewAsset(Source(Model));
        auto* tree = panel.findChild<DependentAssetTreeWidget*>();

        // A dependency that goes loses its row.
        auto* other = const_cast<AssetBrowserEntry*>(Source(Other));
        other->GetParent()->RemoveChild(other);
        // The section row itself stays, now without children; only the row of the removed entry
        // goes.
        EXPECT_EQ(Tree(panel)[0], "Outgoing Source Dependencies:");

        // The shown entry that goes empties the panel; whatever comes next is built afresh.
        auto* model = const_cast<AssetBrowserEntry*>(Source(Model));
        model->GetParent()->RemoveChild(model);
        EXPECT_TRUE(ShowsEmptyPage(panel));
        // Not just covered by the empty page: the dependency rows are cleared too, since they
        // belong to an entry that has left the tree.
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        panel.PreviewAsset(Named("third.txt"));
        EXPECT_EQ(Form(panel).at("<b>Name:</b>"), "third");
    }
} // namespace

#include "AssetBrowserEntityInspectorWidgetTests.moc"

namespace
{
    //! A scene-settings owner that acts on the panel while it is asked to show an entry's settings.
    class ActingSceneSettings : public SceneSettings
    {
    public:
        // Records the request first and acts afterwards, because the action may destroy the panel
        // that is waiting for this call to return. Nothing is touched after it.
        void ShowSceneSettingsFor(const AssetBrowserEntry* entry) override
        {
            SceneSettings::ShowSceneSettingsFor(entry);
            if (m_act)
            {
                m_act();
            }
        }
        // Empty by default, in which case the class behaves like its base; calling an empty
        // function would throw, hence the check before the call.
        std::function<void()> m_act;
    };

    TEST_F(InspectorTest, ThePanelMayCloseWhileItsSceneSettingsAreAskedFor)
    {
        ActingSceneSettings settings;
        // Allocated with new because the action deletes it in the middle of the click; a panel on
        // the stack would be destroyed a second time at the end of the test. The QPointer notices
        // the deletion.
        QPointer<AssetBrowserEntityInspectorWidget> panel = new AssetBrowserEntityInspectorWidget();
        panel->resize(400, 600);
        panel->show();
        panel->PreviewAsset(Source(Model));
        QPushButton* scene = Button(*panel, "FBX Settings");
        ASSERT_NE(scene, nullptr);
        // Runs inside the button's own click handling, so the button, the panel and the settings
        // window it has taken over all disappear while their code is still on the call stack.
        settings.m_act = [&panel]() { delete panel.data(); };
        QTest::mouseClick(scene, Qt::LeftButton);
        EXPECT_TRUE(panel.isNull());
        // The request was recorded once, before the deletion: the click did reach the settings
        // owner.
        EXPECT_EQ(settings.m_shownFor.size(), 1u);
    }

    // Changes the shown entry while the panel is between asking for the settings and bringing them
    // to the front. The later preview must win over the switch that was under way.
    TEST_F(InspectorTest, AnotherEntryPreviewedWhileSceneSettingsAreAskedForKeepsItsDetails)
    {
        ActingSceneSettings settings;
        AssetBrowserEntityInspectorWidget panel;
        panel.resize(400, 600);
        panel.show();
        panel.PreviewAsset(Source(Model));
        QPushButton* scene = Button(panel, "FBX Settings");
        QPushButton* details = Button(panel, "Details");
        ASSERT_NE(scene, nullptr);
        auto* content = panel.findChild<QStackedWidget*>();
        // A product has no settings tab, so a panel that finished the switch regardless would
        // leave the user on a page without a button to get back.
        settings.m_act = [&panel, this]() { panel.PreviewAsset(Product(Model, 0)); };
        QTest::mouseClick(scene, Qt::LeftButton);
        EXPECT_FALSE(scene->isVisible()) << "products have no scene settings";
        EXPECT_EQ(content->currentIndex(), 0) << "the product's details stay in front, with no tab to reach them by";
        EXPECT_TRUE(details->isChecked());
    }
} // namespace
