/*
 * Checks how AssetSelectionModel keeps its title, filters and preselection, and how its factory
 * functions turn asset types, type names and source patterns into filters. The first tests use the
 * record alone and pass it parts of its own content; the later ones match the filters against a
 * small entry tree built by the fixture. A type name is resolved by asking the handlers on the
 * asset type bus, so a test has to register its named types before it calls the factory.
 */
#include "AssetBrowser/EntryTreeLookup.h"

#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserEntry::AssetEntryType;

    // Gives an asset type a display name for as long as the object lives. The name is kept as a
    // bare pointer, so the text must outlive the object, and null is handed on unchanged to
    // whoever asks.
    class NamedAssetType : public VQ::AssetTypeInfoBus::Handler
    {
    public:
        NamedAssetType(const VQ::Uuid& type, const char* name) : m_type(type), m_name(name) { BusConnect(type); }
        ~NamedAssetType() override { BusDisconnect(); }
        VQ::Data::AssetType GetAssetType() const override { return m_type; }
        const char* GetAssetTypeDisplayName() const override { return m_name; }
        const char* GetGroup() const override { return "Test"; }
        void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}

    private:
        VQ::Uuid m_type;
        const char* m_name;
    };

    // Project holds mesh.fbx (a product of the mesh type), image.png (a product of the image type)
    // and notes.txt (no products).
    class AssetSelectionModelTest : public VqTest::EditorTest
    {
    protected:
        static inline const VQ::Uuid MeshType = VQ::Uuid::CreateName("mesh type");
        static inline const VQ::Uuid ImageType = VQ::Uuid::CreateName("image type");
        static inline const VQ::Uuid MeshGuid = VQ::Uuid::CreateName("mesh.fbx");
        static inline const VQ::Uuid ImageGuid = VQ::Uuid::CreateName("image.png");

        // Each call refers to what an earlier one created: file 10 lies in scan folder 1, source
        // 100 belongs to file 10, and MeshGuid ties the product to that source. File 12 gets no
        // product, which makes notes.txt the source that no type filter can match.
        AssetSelectionModelTest()
        {
            m_world.ScanFolder(1, "/engine/Project");
            m_world.File(10, 1, "mesh.fbx");
            m_world.File(11, 1, "image.png");
            m_world.File(12, 1, "notes.txt");
            m_world.Source(10, 100, MeshGuid);
            m_world.Source(11, 101, ImageGuid);
            m_world.Product(MeshGuid, 0, "pc/mesh.azmodel", MeshType);
            m_world.Product(ImageGuid, 0, "pc/image.streamingimage", ImageType);
        }

        // EXPECT is used because ASSERT needs a function that returns void. A missing entry is
        // reported by name, but null is still returned.
        const AssetBrowserEntry* Entry(const std::string& name, Type type)
        {
            const AssetBrowserEntry* entry = VqTest::FindEntry(*m_world.m_root, name, type);
            EXPECT_NE(entry, nullptr) << name;
            return entry;
        }
        const AssetBrowserEntry* Folder() { return Entry("Project", Type::Folder); }
        const AssetBrowserEntry* MeshSource() { return Entry("mesh.fbx", Type::Source); }
        const AssetBrowserEntry* MeshProduct() { return Entry("mesh.azmodel", Type::Product); }
        const AssetBrowserEntry* ImageProduct() { return Entry("image.streamingimage", Type::Product); }
        const AssetBrowserEntry* Notes() { return Entry("notes.txt", Type::Source); }

        VqTest::EntryTreeWorld m_world;
    };

    // Ids and file paths are alternative preselections, so setting one list empties the other. Two
    // ids followed by one path leave just the path; two paths followed by one id leave just the
    // id.
    TEST(AssetSelectionModel, ADefaultRecordPicksNothingAndThePreselectionsExcludeEachOther)
    {
        AssetSelectionModel selection;
        EXPECT_EQ(selection.GetTitle(), "Asset");
        EXPECT_EQ(selection.GetResult(), nullptr);
        EXPECT_FALSE(selection.IsValid());
        EXPECT_FALSE(selection.GetMultiselect());
        EXPECT_FALSE(selection.GetSelectionFilter());

        const VQ::Data::AssetId id(VQ::Uuid::CreateName("a"), 1);
        selection.SetSelectedAssetIds({ id, id });
        selection.SetSelectedFilePath("/p/a.txt");
        EXPECT_TRUE(selection.GetSelectedAssetIds().empty());
        EXPECT_EQ(selection.GetSelectedFilePaths(), VQStd::vector<VQStd::string>{ "/p/a.txt" });
        selection.SetSelectedFilePaths({ "/p/a.txt", "/p/b.txt" });
        selection.SetSelectedAssetId(id);
        EXPECT_TRUE(selection.GetSelectedFilePaths().empty());
        EXPECT_EQ(selection.GetSelectedAssetIds(), VQStd::vector<VQ::Data::AssetId>{ id });

        selection.SetDefaultDirectory("/p");
        EXPECT_EQ(selection.GetDefaultDirectory(), "/p");
        selection.SetTitle("Mesh");
        EXPECT_EQ(selection.GetTitle(), "Mesh");
    }

    TEST(AssetSelectionModel, ThePreselectionNarrowsToOneOfItsOwnEntries)
    {
        AssetSelectionModel selection;
        // At 52 characters the text is too long for a string's short buffer. The setter below may
        // be given a reference into the very list it replaces, so it must not destroy the old list
        // before it has taken the value.
        const VQStd::string first = "/project/assets/characters/hero/hero_body_albedo.png";
        selection.SetSelectedFilePaths({ first, "/project/assets/b.png" });
        selection.SetSelectedFilePath(selection.GetSelectedFilePaths().front());
        EXPECT_EQ(selection.GetSelectedFilePaths(), VQStd::vector<VQStd::string>{ first });

        const VQ::Data::AssetId id(VQ::Uuid::CreateName("a"), 1);
        selection.SetSelectedAssetIds({ id, VQ::Data::AssetId(VQ::Uuid::CreateName("b"), 2) });
        selection.SetSelectedAssetId(selection.GetSelectedAssetIds().front());
        EXPECT_EQ(selection.GetSelectedAssetIds(), VQStd::vector<VQ::Data::AssetId>{ id });
    }

    TEST(AssetSelectionModel, EverySetterTakesItsOwnRecordsValues)
    {
        // A caller narrows what the record already holds: the given value may lie inside the field it replaces.
        AssetSelectionModel selection;
        const VQStd::string folder = "/project/assets/characters/hero/textures/and/more/folders/beyond/the/short/buffer";
        selection.SetDefaultDirectory(folder);
        // Skips the nine characters of "/project/", so the argument may point into the middle of
        // the string being replaced. The next call passes the whole value back, which must change
        // nothing.
        selection.SetDefaultDirectory(selection.GetDefaultDirectory().substr(9));
        EXPECT_EQ(VQStd::string(selection.GetDefaultDirectory()), folder.substr(9));
        selection.SetDefaultDirectory(selection.GetDefaultDirectory());
        EXPECT_EQ(VQStd::string(selection.GetDefaultDirectory()), folder.substr(9));

        const VQStd::vector<VQStd::string> paths{ folder, "/project/assets/b.png" };
        selection.SetSelectedFilePaths(paths);
        // A setter that cleared its list before reading the argument would end up with no paths
        // here.
        selection.SetSelectedFilePaths(selection.GetSelectedFilePaths());
        EXPECT_EQ(selection.GetSelectedFilePaths(), paths);
        const VQStd::vector<VQ::Data::AssetId> ids{ VQ::Data::AssetId(VQ::Uuid::CreateName("a"), 1), VQ::Data::AssetId(VQ::Uuid::CreateName("b"), 2) };
        selection.SetSelectedAssetIds(ids);
        selection.SetSelectedAssetIds(selection.GetSelectedAssetIds());
        EXPECT_EQ(selection.GetSelectedAssetIds(), ids);
        EXPECT_TRUE(selection.GetSelectedFilePaths().empty());

        AssetSelectionModel titled = AssetSelectionModel::EverythingSelection(false);
        titled.SetDisplayFilter(titled.GetDisplayFilter());
        titled.SetSelectionFilter(titled.GetSelectionFilter());
        ASSERT_TRUE(titled.GetDisplayFilter());
        ASSERT_TRUE(titled.GetSelectionFilter());
        titled.SetTitle(titled.GetTitle());
        EXPECT_EQ(titled.GetTitle(), "Asset");
    }

    // Multiselect and sources are both switched on. mesh.fbx passes because it has a mesh product,
    // image.png fails because its product is of another type, and notes.txt has no product at all.
    // The folder holds a mesh further down but still cannot be picked, only shown.
    TEST_F(AssetSelectionModelTest, TypesWithSourcesLetSourcesOfThoseTypesThroughButNeverFolders)
    {
        const AssetSelectionModel selection = AssetSelectionModel::AssetTypeSelection(MeshType, true, true);
        EXPECT_TRUE(selection.GetMultiselect());
        const FilterConstType filter = selection.GetSelectionFilter();
        ASSERT_TRUE(filter);
        EXPECT_TRUE(filter->Match(MeshProduct()));
        EXPECT_TRUE(filter->Match(MeshSource()));
        EXPECT_FALSE(filter->Match(ImageProduct()));
        EXPECT_FALSE(filter->Match(Entry("image.png", Type::Source)));
        EXPECT_FALSE(filter->Match(Notes()));
        EXPECT_FALSE(filter->Match(Folder()));
        // The folder is shown, because a mesh lies below it.
        EXPECT_TRUE(selection.GetDisplayFilter()->Match(Folder()));

        const AssetSelectionModel productsOnly = AssetSelectionModel::AssetTypeSelection(MeshType);
        EXPECT_TRUE(productsOnly.GetSelectionFilter()->Match(MeshProduct()));
        EXPECT_FALSE(productsOnly.GetSelectionFilter()->Match(MeshSource()));
    }

    TEST_F(AssetSelectionModelTest, AnEmptyTypeListAcceptsEveryProductAndShowsEverything)
    {
        // An empty list means no restriction on the type, yet sources stay out because they are
        // not asked for. The vector type is spelled out because the function also takes a single
        // type or a name.
        const AssetSelectionModel selection = AssetSelectionModel::AssetTypeSelection(VQStd::vector<VQ::Data::AssetType>{}, false, false);
        EXPECT_TRUE(selection.GetSelectionFilter()->Match(MeshProduct()));
        EXPECT_TRUE(selection.GetSelectionFilter()->Match(ImageProduct()));
        EXPECT_FALSE(selection.GetSelectionFilter()->Match(MeshSource()));
        for (const AssetBrowserEntry* entry : { Folder(), MeshSource(), Notes(), ImageProduct() })
        {
            EXPECT_TRUE(selection.GetDisplayFilter()->Match(entry)) << entry->GetName().c_str();
        }
    }

    TEST_F(AssetSelectionModelTest, ATypeIsFoundByItsDisplayNameIgnoringCase)
    {
        NamedAssetType mesh(MeshType, "Mesh");
        NamedAssetType image(ImageType, "Image");
        // Both named types have to be on the bus at this point, because the name is looked up
        // there.
        const AssetSelectionModel selection = AssetSelectionModel::AssetTypeSelection("IMAGE", false, false);
        EXPECT_TRUE(selection.GetSelectionFilter()->Match(ImageProduct()));
        EXPECT_FALSE(selection.GetSelectionFilter()->Match(MeshProduct()));

        // An unknown or null name gives a filter that matches nothing, unlike the empty type list,
        // which accepts every product. The cast gives both list elements the same type, which the
        // loop needs.
        for (const char* unknown : { "Sound", static_cast<const char*>(nullptr) })
        {
            const AssetSelectionModel none = AssetSelectionModel::AssetTypeSelection(unknown, false, true);
            EXPECT_FALSE(none.GetSelectionFilter()->Match(ImageProduct()));
            EXPECT_FALSE(none.GetSelectionFilter()->Match(MeshProduct()));
            EXPECT_FALSE(none.GetSelectionFilter()->Match(MeshSource()));
        }
    }

    TEST_F(AssetSelectionModelTest, ATypeAskedForItsNameMayLeaveTheBusOrTakeAnotherTypeWithIt)
    {
        // The types are outside code: asked for a name, one may end its own or another's registration.
        struct LeavingType : NamedAssetType
        {
            using NamedAssetType::NamedAssetType;
            const char* GetAssetTypeDisplayName() const override
            {
                if (m_onAsked)
                {
                    // Empties the callback before running it, so it runs once even if the type is
                    // asked for its name again.
                    std::exchange(m_onAsked, {})();
                }
                return NamedAssetType::GetAssetTypeDisplayName();
            }
            mutable std::function<void()> m_onAsked;
        };
        for (const bool leavesItself : { true, false })
        {
            auto mesh = std::make_unique<LeavingType>(MeshType, "Mesh");
            auto image = std::make_unique<LeavingType>(ImageType, "Image");
            // Both types get a callback, so it does not matter which is asked first. If a type
            // leaves by itself, the walk over the handlers has to go on from one that is gone. If
            // it takes the other along, the next handler vanishes before its turn.
            for (LeavingType* asked : { mesh.get(), image.get() })
            {
                LeavingType* other = asked == mesh.get() ? image.get() : mesh.get();
                asked->m_onAsked = [asked, other, leavesItself] { (leavesItself ? asked : other)->BusDisconnect(); };
            }
            const AssetSelectionModel selection = AssetSelectionModel::AssetTypeSelection("image", false, false);
            // Only the mesh is checked, because the image type may have left the bus before it was
            // asked and then is not found.
            EXPECT_FALSE(selection.GetSelectionFilter()->Match(MeshProduct())) << leavesItself;
        }
    }

    TEST_F(AssetSelectionModelTest, NoNameAskedForNeverPicksATypeThatHasNoName)
    {
        // A type may be registered without a display name; asking for none must not land on it, wherever it stands.
        const struct
        {
            const char* m_name;
            const char* m_asked;
            const char* m_meshName;
        } rows[] = {
            { "null asked, type named null", nullptr, nullptr },
            { "null asked, type named empty", nullptr, "" },
            { "empty asked, type named null", "", nullptr },
            { "empty asked, type named empty", "", "" },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // Registered anew for each row and gone at its end, so no name carries over to the
            // next row. Sources are allowed below, and the image product is refused as well, so an
            // empty request is not taken as no restriction.
            NamedAssetType mesh(MeshType, row.m_meshName);
            NamedAssetType image(ImageType, "Image");
            const AssetSelectionModel selection = AssetSelectionModel::AssetTypeSelection(row.m_asked, false, true);
            EXPECT_FALSE(selection.GetSelectionFilter()->Match(MeshProduct()));
            EXPECT_FALSE(selection.GetSelectionFilter()->Match(MeshSource()));
            EXPECT_FALSE(selection.GetSelectionFilter()->Match(ImageProduct()));
        }
    }

    TEST_F(AssetSelectionModelTest, EverythingAndSourcePatternSelections)
    {
        const AssetSelectionModel everything = AssetSelectionModel::EverythingSelection(true);
        EXPECT_TRUE(everything.GetMultiselect());
        // The cast gives the root the same pointer type as the other elements of the list.
        for (const AssetBrowserEntry* entry : { static_cast<const AssetBrowserEntry*>(m_world.m_root.get()), Folder(), MeshSource(), MeshProduct() })
        {
            EXPECT_TRUE(everything.GetSelectionFilter()->Match(entry));
            EXPECT_TRUE(everything.GetDisplayFilter()->Match(entry));
        }

        const AssetSelectionModel sources = AssetSelectionModel::SourceAssetTypeSelection(QRegularExpression(".*\\.txt"));
        // One filter object serves for both showing and picking, so whatever is listed can also be
        // picked.
        EXPECT_EQ(sources.GetSelectionFilter(), sources.GetDisplayFilter());
        EXPECT_TRUE(sources.GetSelectionFilter()->Match(Notes()));
        EXPECT_FALSE(sources.GetSelectionFilter()->Match(MeshSource()));
        EXPECT_FALSE(sources.GetSelectionFilter()->Match(MeshProduct()));
        // With no title, the display filter's own name titles the picker.
        EXPECT_FALSE(sources.GetTitle().isEmpty());
    }
} // namespace
