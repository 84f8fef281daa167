/*
 * Drives a real ComponentPaletteWidget against a stub application and checks what it lists, how
 * its search filters, and what a click adds. The fixture reflects a few component classes with
 * their editor data, makes three entities and builds the widget last. A test calls Populate to
 * hand the widget the serialize context and the entity ids, then reads the outcome back from the
 * widget's model through Rows or Find. Adds are read from m_model, which records the entity ids
 * and component types of a request. A class reflected inside a test has to be in the context
 * before that test calls Populate.
 */
#include <UI/PropertyEditor/InspectorTestWorld.h>

#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteUtil.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteWidget.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Support/CallbackMatrix.h>

#include <VqFramework/Components/DeprecatedComponentsBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>

#include <QCoreApplication>
#include <QImage>
#include <QProxyStyle>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

// Stamps out a distinct component type with its own Uuid, the key that the icon table and the
// deprecation list use below. Reflect stays empty because the fixture reflects the classes itself,
// which keeps their names and attributes in one place.
#define PALETTE_COMPONENT(Name, Uuid)                           \
    class Name : public VQ::Component                           \
    {                                                           \
    public:                                                     \
        VQ_COMPONENT(Name, Uuid, VQ::Component);                \
        static void Reflect(VQ::ReflectContext*) {}             \
        void Activate() override {}                             \
        void Deactivate() override {}                           \
    }

    // The one type the fixture's entities own, so the one whose row can carry a count.
    PALETTE_COMPONENT(MeshComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849501}");
    // Its display name "Shaper" has no "mesh" in it, but its category "Meshes/Tools" does. That
    // lets the search test tell a match on the category path from a match on the name.
    PALETTE_COMPONENT(ShaperComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849502}");
    PALETTE_COMPONENT(NoteComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849503}");
    PALETTE_COMPONENT(HiddenComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849504}");
    // This type and the next are reflected like ordinary addable ones; what sets them apart comes
    // from Deprecations alone.
    PALETTE_COMPONENT(OldComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849505}");
    PALETTE_COMPONENT(GoneComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849506}");
    // Left out of the fixture's reflection, so the row lists expected by the other tests do not
    // contain it. The search test that needs it reflects it itself.
    PALETTE_COMPONENT(ScriptComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849507}");
#undef PALETTE_COMPONENT

    //! Gives its palette rules as data members of its own, which only an instance holds.
    class MemberRulesComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(MemberRulesComponent, "{9E1F0A21-1B2C-4D3E-8F40-516273849508}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        void Activate() override {}
        void Deactivate() override {}
        // If this value were read, the type would be hidden, so finding its row shows that the
        // member was not used.
        bool m_addable = false;
        // If this value were read, the row would stand under "Members" instead of the default
        // category.
        const char* m_category = "Members/Only";
    };

    class PaletteApplication : public VqTest::ReflectionApplicationStub
    {
    public:
        // Looks the id up by a linear walk and returns a pointer the caller does not own; an
        // unknown id gives null.
        VQ::Entity* FindEntity(const VQ::EntityId& id) override
        {
            for (auto& entity : m_entities)
            {
                if (entity->GetId() == id)
                {
                    return entity.get();
                }
            }
            return nullptr;
        }
        // Owns the entities, so pointers handed out by FindEntity are good for as long as the
        // application holds them here.
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    //! Answers the deprecation query: one type marked, one hidden.
    class Deprecations : public VqFramework::Components::DeprecatedComponentsRequestBus::Handler
    {
    public:
        // The handler is connected for exactly its own lifetime, so as a fixture member it answers
        // during the whole test.
        Deprecations() { BusConnect(); }
        ~Deprecations() override { BusDisconnect(); }
        void CollectDeprecatedComponents(VqFramework::Components::DeprecatedComponentsList& list) override
        {
            // The flag says whether the type is hidden, and the text is appended to its name as it
            // stands. The leading blank belongs to the text: "Old" becomes "Old [deprecated]".
            list[VQ::VqTypeInfo<OldComponent>::Uuid()] = { false, " [deprecated]" };
            list[VQ::VqTypeInfo<GoneComponent>::Uuid()] = { true, "" };
        }
    };

    class ComponentPaletteTest : public VqTest::EditorTest
    {
    protected:
        // Fills the contexts, descriptors and entities first and builds the palette at the end, so
        // the widget never sees a half-prepared application.
        ComponentPaletteTest()
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            serialize.Class<VQ::Component>();
            serialize.Class<MeshComponent, VQ::Component>();
            serialize.Class<ShaperComponent, VQ::Component>();
            serialize.Class<NoteComponent, VQ::Component>();
            serialize.Class<HiddenComponent, VQ::Component>();
            serialize.Class<OldComponent, VQ::Component>();
            serialize.Class<GoneComponent, VQ::Component>();
            VQ::EditContext* edit = serialize.CreateEditContext();
            const VQ::Crc32 editorData("EditorData");
            // A category is a path split at the slash: "Rendering/Geometry" gives a "Rendering"
            // row with a "Geometry" row inside it, and the type below that.
            edit->Class<MeshComponent>("Mesh", "Draws a mesh")->ClassElement(editorData, "")->Attribute("Category", "Rendering/Geometry");
            edit->Class<ShaperComponent>("Shaper", "")->ClassElement(editorData, "")->Attribute("Category", "Meshes/Tools");
            // Without a Category attribute the type is expected under "Miscellaneous".
            edit->Class<NoteComponent>("Note", "")->ClassElement(editorData, "");
            edit->Class<HiddenComponent>("Hidden", "")->ClassElement(editorData, "")->Attribute("AddableByUser", false);
            edit->Class<OldComponent>("Old", "")->ClassElement(editorData, "");
            edit->Class<GoneComponent>("Gone", "")->ClassElement(editorData, "");
            for (VQ::ComponentDescriptor* descriptor : { MeshComponent::CreateDescriptor(), ShaperComponent::CreateDescriptor(),
                     NoteComponent::CreateDescriptor(), HiddenComponent::CreateDescriptor(), OldComponent::CreateDescriptor(),
                     GoneComponent::CreateDescriptor() })
            {
                // The unique_ptr takes over the raw descriptor, which is then released together
                // with the fixture.
                m_descriptors.emplace_back(descriptor);
            }
            for (VQ::u64 id : { 1, 2, 3 })
            {
                auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(id), "E");
                // Entities 1 and 2 get a mesh and entity 3 gets none, so a count over all three
                // must come to 2.
                if (id != 3)
                {
                    entity->AddComponent(new MeshComponent());
                }
                m_app.m_entities.push_back(std::move(entity));
            }
            // The second argument asks for the search frame; with false the search box exists but
            // is hidden, as a later test relies on.
            m_palette = std::make_unique<ComponentPaletteWidget>(nullptr, true);
        }

        // Rebuilds the rows for the given entities. The filter accepts every class, so a type
        // missing from the rows was left out by the palette's own rules and not by the caller.
        void Populate(const EntityIdList& entities)
        {
            m_palette->Populate(&m_app.Serialize(), entities, [](const VQ::Serialize::ClassData&) { return true; }, {}, {});
        }

        //! Every row as "parent/text", depth first.
        std::vector<std::string> Rows() const
        {
            std::vector<std::string> rows;
            // Held in a std::function because the lambda has to call itself by name. The prefix
            // grows on the way down: "Meshes" is recorded, its children are walked with "Meshes/",
            // and "Tools" is then recorded as "Meshes/Tools".
            const std::function<void(const QModelIndex&, const std::string&)> walk = [&](const QModelIndex& parent, const std::string& prefix)
            {
                for (int row = 0; row < m_palette->GetModel()->rowCount(parent); ++row)
                {
                    const QModelIndex index = m_palette->GetModel()->index(row, 0, parent);
                    const std::string path = prefix + index.data().toString().toStdString();
                    rows.push_back(path);
                    walk(index, path + "/");
                }
            };
            walk(QModelIndex(), "");
            return rows;
        }

        // Returns the first row at any depth whose whole text equals the argument. Counts are part
        // of the text, so a mesh row is found as "Mesh" after Populate({}) but as "Mesh (2)" when
        // two of the given entities own one.
        QModelIndex Find(const QString& text) const
        {
            const QModelIndexList found = m_palette->GetModel()->match(m_palette->GetModel()->index(0, 0), Qt::DisplayRole, text, 1,
                                                                       Qt::MatchRecursive | Qt::MatchExactly);
            // An invalid index yields empty data instead of crashing, so a missing row shows up as
            // a failed comparison in the caller.
            return found.isEmpty() ? QModelIndex() : found.front();
        }

        // Members are destroyed from the last to the first: the palette goes before the
        // descriptors, and the application with its contexts outlives both.
        VqTest::RecordingTrace m_trace;
        PaletteApplication m_app;
        VqTest::FakeEntityComposition m_model;
        Deprecations m_deprecations;
        std::vector<std::unique_ptr<VQ::ComponentDescriptor>> m_descriptors;
        std::unique_ptr<ComponentPaletteWidget> m_palette;
    };

    TEST_F(ComponentPaletteTest, TypesAreListedByCategoryWithCountsAndDeprecationSuffixes)
    {
        // Entity 1 is passed twice on purpose. Counting per id passed would give "Mesh (3)", while
        // counting distinct entities gives "Mesh (2)".
        Populate({ VQ::EntityId(1), VQ::EntityId(2), VQ::EntityId(3), VQ::EntityId(1) });
        EXPECT_EQ(Rows(), (std::vector<std::string>{ "Meshes", "Meshes/Tools", "Meshes/Tools/Shaper", "Miscellaneous",
                                                     "Miscellaneous/Note", "Miscellaneous/Old [deprecated]", "Rendering",
                                                     "Rendering/Geometry", "Rendering/Geometry/Mesh (2)" }))
            << "two of three entities have a mesh; the repeated entity counts once; hidden and not addable types are left out";
        EXPECT_EQ(Find(QStringLiteral("Mesh (2)")).data(Qt::ToolTipRole).toString(), QStringLiteral("Draws a mesh"));
        // A category row stands for no class. A role without data converts to 0 as well, so the
        // check holds whether a zero or nothing is stored.
        EXPECT_EQ(Find(QStringLiteral("Rendering")).data(ComponentPaletteWidget::ClassDataRole).value<VQ::u64>(), 0u);
    }

    TEST_F(ComponentPaletteTest, EachTypeShowsTheIconTheEditorHostNamesForIt)
    {
        // The icon is a real file on disk, in a folder that is removed when this object goes out
        // of scope at the end of the test.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString iconFile = folder.filePath(QStringLiteral("mesh.png"));
        QImage red(16, 16, QImage::Format_ARGB32);
        // One solid colour lets a single pixel from the middle identify the image.
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(iconFile));
        VqTest::FakeEditorHost host;
        host.m_typeIcons[VQ::VqTypeInfo<MeshComponent>::Uuid()] = iconFile.toUtf8().constData();
        // Another type's icon under the component-icon request must not leak into the palette.
        host.m_typeIcons[VQ::Uuid::CreateString("{00000000-0000-0000-0000-000000000001}")] = "unused.png";

        // The icons are registered by now, before the rows read below are built. With no entities
        // the mesh row has no count and is found as plain "Mesh".
        Populate({});
        const QIcon meshIcon = Find(QStringLiteral("Mesh")).data(Qt::DecorationRole).value<QIcon>();
        ASSERT_FALSE(meshIcon.pixmap(16, 16).isNull());
        EXPECT_EQ(meshIcon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 0, 0));
        EXPECT_TRUE(Find(QStringLiteral("Note")).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).isNull())
            << "a type the host knows no icon for shows none";
        EXPECT_TRUE(Find(QStringLiteral("Rendering")).data(Qt::DecorationRole).isNull()) << "categories carry no icon";
    }

    // Typing "MESH" has to keep "Mesh" for its name and "Shaper" for its category "Meshes/Tools".
    // Parents of a match stay so that the match can be reached, and "Miscellaneous" goes because
    // neither of its types matches.
    TEST_F(ComponentPaletteTest, TheSearchMatchesNamesAndCategoryPathsInAnyCase)
    {
        Populate({});
        m_palette->show();
        QTest::keyClicks(m_palette->GetSearchText(), "MESH");
        // The filter follows the typing on the event loop: wait for it, not for a fixed time.
        const std::vector<std::string> matching{ "Meshes", "Meshes/Tools", "Meshes/Tools/Shaper", "Rendering", "Rendering/Geometry",
                                                 "Rendering/Geometry/Mesh" };
        // qWaitFor runs the event loop until the rows match or five seconds pass. The comparison
        // after it repeats the check so that a failure prints the rows that were really there.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return Rows() == matching; }, 5000));
        EXPECT_EQ(Rows(), matching);
        // As a regular expression a lone "(" is malformed. The expected result is an empty list,
        // not an unfiltered one, since no row text contains the character when no counts are
        // shown.
        m_palette->GetSearchText()->setText(QStringLiteral("("));
        EXPECT_TRUE(QTest::qWaitFor([&]() { return Rows().empty(); }, 5000));
        EXPECT_TRUE(Rows().empty()) << "no name holds a '('";
    }

    // The palette asks a class, not a component, so rules given as data members have nothing to be read from: they
    // count as absent (addable, in the default category) instead of being read through a null instance.
    TEST_F(ComponentPaletteTest, RulesGivenAsDataMembersCountAsAbsent)
    {
        // This class is not among the fixture's, so it is reflected here, ahead of the Populate
        // call that reads the context.
        m_app.Serialize().Class<MemberRulesComponent, VQ::Component>();
        m_app.Serialize().GetEditContext()->Class<MemberRulesComponent>("Member rules", "")
            ->ClassElement(VQ::Crc32("EditorData"), "")
            ->Attribute("AddableByUser", &MemberRulesComponent::m_addable)
            ->Attribute("Category", &MemberRulesComponent::m_category);
        m_descriptors.emplace_back(MemberRulesComponent::CreateDescriptor());
        Populate({});
        EXPECT_TRUE(Find(QStringLiteral("Member rules")).isValid());
        EXPECT_EQ(Find(QStringLiteral("Member rules")).parent().data().toString(), QStringLiteral("Miscellaneous"));
    }

    TEST_F(ComponentPaletteTest, TheSearchFindsTheTextAsTyped)
    {
        // Characters that mean something to a pattern stand for themselves in what a user types.
        m_app.Serialize().Class<ScriptComponent, VQ::Component>();
        // The name holds a plus sign and brackets, which have a meaning in regular expressions, so
        // that literal searches for them have something to find.
        m_app.Serialize().GetEditContext()->Class<ScriptComponent>("C++ Script (v2)", "")
            ->ClassElement(VQ::Crc32("EditorData"), "")
            ->Attribute("Category", "Scripting");
        m_descriptors.emplace_back(ScriptComponent::CreateDescriptor());
        Populate({});
        m_palette->show();
        struct Case
        {
            const char* typed;
            // The complete list of rows expected while the text is in the box; empty means nothing
            // matches.
            std::vector<std::string> rows;
        };
        const std::vector<std::string> script{ "Scripting", "Scripting/C++ Script (v2)" };
        // Each case's rows differ from the one before, so waiting for them waits for its own search.
        const Case cases[] = {
            { "c++", script }, { "N.te", {} }, { "(v2", script }, { "Mesh|Note", {} }, { "t (V2)", script }, { "[a-z]", {} },
        };
        // Read as patterns, "N.te" would find "Note", "Mesh|Note" would find two types and "[a-z]"
        // nearly everything, so their empty lists show that the text is taken literally. "t (V2)"
        // runs across a blank and differs in case from the name, and still has to match.
        for (const Case& c : cases)
        {
            m_palette->GetSearchText()->setText(QString::fromUtf8(c.typed));
            EXPECT_TRUE(QTest::qWaitFor([&]() { return Rows() == c.rows; }, 2000)) << c.typed;
            EXPECT_EQ(Rows(), c.rows) << c.typed;
        }
    }

    TEST_F(ComponentPaletteTest, ActivatingATypeAddsItToEveryEntityAndClosesThePalette)
    {
        Populate({ VQ::EntityId(1), VQ::EntityId(3) });
        // The spy has to be connected before the click, because it counts just the signals sent
        // after its creation.
        QSignalSpy ends(m_palette.get(), &ComponentPaletteWidget::OnAddComponentEnd);
        // Nothing in this test calls show, so the palette must have become visible through
        // Populate.
        ASSERT_TRUE(m_palette->isVisible());
        QTreeView* tree = m_palette->GetTree();
        // A row inside a collapsed parent has an empty visual rectangle, and a click at its centre
        // would miss it.
        tree->expandAll();
        // Item views receive mouse input on their viewport, and visualRect is given in viewport
        // coordinates, so the two go together.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(Find(QStringLiteral("Note"))).center());
        // One request carries both entities; adding entity by entity would leave two entries here.
        ASSERT_EQ(m_model.m_added.size(), 1u);
        EXPECT_EQ(m_model.m_added[0].first, (EntityIdList{ VQ::EntityId(1), VQ::EntityId(3) }));
        EXPECT_EQ(m_model.m_added[0].second, VQ::ComponentTypeList{ VQ::VqTypeInfo<NoteComponent>::Uuid() });
        EXPECT_EQ(ends.count(), 1);
        EXPECT_FALSE(m_palette->isVisible());

        // The palette was closed by the add above and is filled again for the second half. The
        // recorded list is not reset, so it must still hold the one entry.
        Populate({});
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(Find(QStringLiteral("Rendering"))).center());
        EXPECT_EQ(m_model.m_added.size(), 1u) << "a category row adds nothing";
    }

    // With such a style Qt sends both the clicked and the activated signal for one click. A
    // palette that acted on both would record two adds.
    TEST_F(ComponentPaletteTest, OneClickAddsOneComponentWhereTheStyleActivatesOnASingleClick)
    {
        class SingleClickStyle : public QProxyStyle
        {
        public:
            // Overrides the one hint that matters and leaves the others to the base style.
            int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
            {
                return hint == QStyle::SH_ItemView_ActivateItemOnSingleClick ? 1 : QProxyStyle::styleHint(hint, option, widget, data);
            }
        } style;
        Populate({ VQ::EntityId(1) });
        QTreeView* tree = m_palette->GetTree();
        // setStyle does not take ownership, so the style object has to outlive its use by the
        // tree.
        tree->setStyle(&style);
        tree->expandAll();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(Find(QStringLiteral("Note"))).center());
        EXPECT_EQ(m_model.m_added.size(), 1u);
        EXPECT_FALSE(m_palette->isVisible());
        // The tree lives on in the fixture while the style is a local, so the tree must let go of
        // it before the scope ends. The checks above are EXPECTs, which do not return early and so
        // cannot skip this line.
        tree->setStyle(nullptr);
    }

    TEST_F(ComponentPaletteTest, WhoeverHearsAnAddBeginMayAddAgainAskRebuildOrCloseThePalette)
    {
        using HostedPalette = VqTest::HostedWidget<ComponentPaletteWidget>;
        // The palette can go away in two ways, by itself or along with the window that hosts it,
        // and the whole matrix is run for both.
        for (const VqTest::Closing closing : { VqTest::Closing::TheWidget, VqTest::Closing::ItsWindow })
        {
            SCOPED_TRACE(VqTest::ToString(closing));
            VqTest::CallbackCalls<HostedPalette> calls;
            calls.make = [closing]
            { return std::make_unique<HostedPalette>(closing, [](QWidget* inspector) { return new ComponentPaletteWidget(inspector, true); }); };
            // The returned token holds the context object of the connection. Once the last copy is
            // dropped, the object is deleted and Qt cuts the connection with it.
            calls.subscribe = [](HostedPalette& hosted, std::function<void()> callback) -> VqTest::CallbackCalls<HostedPalette>::Token
            {
                auto* context = new QObject;
                QObject::connect(&hosted.Widget(), &ComponentPaletteWidget::OnAddComponentBegin, context, [callback] { callback(); });
                return std::shared_ptr<QObject>(context);
            };
            // Fills the hosted palette, not the fixture's m_palette, and clicks its "Note" row to
            // start an add. Find cannot be used because it searches the fixture's model, so the
            // lookup is repeated here.
            calls.trigger = [this](HostedPalette& hosted)
            {
                ComponentPaletteWidget& palette = hosted.Widget();
                palette.Populate(&m_app.Serialize(), { VQ::EntityId(1) }, [](const VQ::Serialize::ClassData&) { return true; }, {}, {});
                QTreeView* tree = palette.GetTree();
                tree->expandAll();
                const QModelIndexList note = palette.GetModel()->match(
                    palette.GetModel()->index(0, 0), Qt::DisplayRole, QStringLiteral("Note"), 1, Qt::MatchRecursive | Qt::MatchExactly);
                ASSERT_EQ(note.size(), 1);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(note.front()).center());
            };
            calls.ask = [](HostedPalette& hosted) { EXPECT_GT(hosted.Widget().GetModel()->rowCount(), 0); };
            // Emptying the model stands for a rebuild: the rows, including the clicked one, are
            // gone when the callback returns.
            calls.clear = [](HostedPalette& hosted) { hosted.Widget().GetModel()->clear(); };
            VqTest::RunCallbackMatrix(calls);
            QCoreApplication::processEvents();
            // processEvents does not carry out deleteLater requests, so they are flushed
            // explicitly. Otherwise widgets merely waiting for deletion would still exist when the
            // windows are counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(VqTest::OpenWindowsOf<ComponentPaletteWidget>(), 1) << "only the fixture's palette is left";
            EXPECT_EQ(VqTest::OpenWindowsOf<QTreeView>(), 0) << "the tree of a palette closed during an add outlived it";
        }
    }

    TEST_F(ComponentPaletteTest, ACollapsedCategoryStaysCollapsedAcrossRebuilds)
    {
        Populate({});
        QTreeView* tree = m_palette->GetTree();
        // "Rendering" alone is collapsed; "Meshes" is the control that shows the rebuild does not
        // simply collapse everything.
        tree->collapse(Find(QStringLiteral("Rendering")));
        m_palette->UpdateContent();
        // The rows are looked up afresh after UpdateContent, because an index taken before a
        // rebuild may no longer refer to a row.
        EXPECT_FALSE(tree->isExpanded(Find(QStringLiteral("Rendering"))));
        EXPECT_TRUE(tree->isExpanded(Find(QStringLiteral("Meshes"))));
    }

    TEST_F(ComponentPaletteTest, UpOnTheFirstRowGoesBackToTheSearchBox)
    {
        Populate({});
        QTreeView* tree = m_palette->GetTree();
        // Down moves from the search box past "Meshes" and "Tools" to "Shaper", the first row that
        // stands for a type.
        QTest::keyClick(m_palette->GetSearchText(), Qt::Key_Down);
        ASSERT_TRUE(tree->hasFocus()) << "down enters the tree";
        EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("Shaper")) << "at the first leaf";
        // Two category rows stand above this one, yet Up is expected to leave the tree for the
        // search box instead of climbing onto them.
        tree->selectionModel()->select(tree->currentIndex(), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(tree, Qt::Key_Up);
        EXPECT_TRUE(m_palette->GetSearchText()->hasFocus());
    }

    TEST_F(ComponentPaletteTest, WithoutASearchFrameThePaletteOpensAtTheFirstLeaf)
    {
        // Replaces the fixture's palette with one that has no search frame.
        m_palette = std::make_unique<ComponentPaletteWidget>(nullptr, false);
        Populate({});
        QTreeView* tree = m_palette->GetTree();
        // isVisibleTo asks whether the box would show if the palette did, so the answer does not
        // depend on the palette being on screen.
        ASSERT_FALSE(m_palette->GetSearchText()->isVisibleTo(m_palette.get()));
        // A widget has the keyboard focus only while its window is the active one, so the window
        // is activated before the focus is checked.
        QApplication::setActiveWindow(m_palette.get());
        ASSERT_TRUE(tree->hasFocus()) << "presenting puts the focus in the tree";
        EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("Shaper")) << "at the first leaf";

        // The Find shortcut typed in the tree keeps the palette open with the focus where it is.
        tree->setCurrentIndex(Find(QStringLiteral("Note")));
        // The current row was moved to "Note" first, so a palette that jumped back to its first
        // leaf would be noticed below.
        QTest::keySequence(tree, QKeySequence::Find);
        EXPECT_TRUE(m_palette->isVisible());
        EXPECT_TRUE(tree->hasFocus());
        EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("Note"));
    }

    TEST_F(ComponentPaletteTest, AddableTypesDecideWhetherAnythingCanBeAdded)
    {
        // Makes a filter that accepts the one class with the given display name. It reads
        // m_editData without a check, so it may be asked only about classes that have edit data.
        const auto only = [](const char* name)
        { return ComponentFilter([name](const VQ::Serialize::ClassData& classData) { return std::string(classData.m_editData->m_name) == name; }); };
        EXPECT_TRUE(ComponentPaletteUtil::ContainsEditableComponents(&m_app.Serialize(), only("Note"), {}));
        EXPECT_FALSE(ComponentPaletteUtil::ContainsEditableComponents(&m_app.Serialize(), only("Hidden"), {})) << "not addable by the user";
    }

    TEST(ComponentPaletteFilterTest, CriteriaBecomeOneExpression)
    {
        struct Case
        {
            // Where a criterion has a prefix and a colon, the text after the colon is what counts:
            // "x:b" contributes just "b".
            QStringList criteria;
            FilterOperatorType filterOperator;
            QString pattern;
        };
        const Case cases[] = {
            { { QStringLiteral("a"), QStringLiteral("x:b") }, FilterOperatorType::And, QStringLiteral("(?=.*a)(?=.*b)") },
            { { QStringLiteral("a"), QStringLiteral("x:b") }, FilterOperatorType::Or, QStringLiteral("a|b") },
            { {}, FilterOperatorType::And, QString() },
            // Criteria are typed texts: each character stands for itself.
            { { QStringLiteral("c++"), QStringLiteral("x:(v2") }, FilterOperatorType::Or, QStringLiteral("c\\+\\+|\\(v2") },
            { { QStringLiteral("a.b") }, FilterOperatorType::And, QStringLiteral("(?=.*a\\.b)") },
        };
        for (Case c : cases)
        {
            // And turns each text into a lookahead, which tests without consuming, so
            // "(?=.*a)(?=.*b)" accepts both "ab" and "ba". Or joins the texts with a bar. Special
            // characters get a backslash in both forms, as in "c\+\+".
            const QRegularExpression expression = ComponentPaletteUtil::BuildFilterRegExp(c.criteria, c.filterOperator);
            EXPECT_EQ(expression.pattern(), c.pattern);
            EXPECT_TRUE(expression.patternOptions() & QRegularExpression::CaseInsensitiveOption);
        }
    }
} // namespace
