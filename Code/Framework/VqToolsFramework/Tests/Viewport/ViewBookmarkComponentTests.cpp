/*
 * Checks the two components that hold viewport bookmarks: the shared one with a list edited by
 * index, and the local one with a file name. The first tests add, change and remove entries and
 * read the list back, with bad indices and non-finite values among the input. The reflection tests
 * then register both components in a serialize context, look at the stored field names and
 * versions, and take the components out again in either order, because they share the bookmark
 * record.
 */
#include <VqToolsFramework/Viewport/LocalViewBookmarkComponent.h>
#include <VqToolsFramework/Viewport/SharedViewBookmarkComponent.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ViewBookmarkComponentTests
{
    using namespace VqToolsFramework;

    // Builds a bookmark that is told apart by its x position alone. The rotation keeps its
    // default, which a later test expects to be zero.
    ViewBookmark At(float x)
    {
        ViewBookmark bookmark;
        bookmark.m_position = VQ::Vector3(x, 0.0f, 0.0f);
        return bookmark;
    }

    TEST(EditorViewBookmarks, LabelsCountFromZero)
    {
        EditorViewBookmarks bookmarks;
        EXPECT_EQ(bookmarks.GetBookmarkLabel(0), "View Bookmark 0");
        EXPECT_EQ(bookmarks.GetBookmarkLabel(11), "View Bookmark 11");
    }

    TEST(SharedViewBookmarkComponent, IndicesOutsideTheListAreRefusedAndChangeNothing)
    {
        SharedViewBookmarkComponent shared;
        for (float x : { 0.0f, 1.0f, 2.0f })
        {
            shared.AddBookmark(At(x));
        }
        // Removal closes the gap: {0, 1, 2} becomes {0, 2}, so index 1 now yields the bookmark
        // with x 2.
        EXPECT_TRUE(shared.RemoveBookmarkAtIndex(1));
        ASSERT_TRUE(shared.GetBookmarkAtIndex(1).has_value());
        EXPECT_EQ(shared.GetBookmarkAtIndex(1)->m_position, VQ::Vector3(2.0f, 0.0f, 0.0f));

        // With two entries left, index 2 equals the size and is the first one past the end.
        // Indices are signed, so -1 has to be refused as well and must not wrap to a large
        // unsigned value.
        EXPECT_FALSE(shared.RemoveBookmarkAtIndex(2));
        EXPECT_FALSE(shared.RemoveBookmarkAtIndex(-1));
        EXPECT_FALSE(shared.ModifyBookmarkAtIndex(-1, At(9.0f)));
        EXPECT_FALSE(shared.ModifyBookmarkAtIndex(2, At(9.0f)));
        EXPECT_FALSE(shared.GetBookmarkAtIndex(2).has_value());
        // Entry 0 still has its first position, so the refused calls with x 9 did not land on it.
        EXPECT_EQ(shared.GetBookmarkAtIndex(0)->m_position, VQ::Vector3::CreateZero());

        // A valid change replaces the one entry in place; its neighbour keeps x 2.
        EXPECT_TRUE(shared.ModifyBookmarkAtIndex(0, At(7.0f)));
        EXPECT_EQ(shared.GetBookmarkAtIndex(0)->m_position, VQ::Vector3(7.0f, 0.0f, 0.0f));
        EXPECT_EQ(shared.GetBookmarkAtIndex(1)->m_position, VQ::Vector3(2.0f, 0.0f, 0.0f));
    }

    TEST(SharedViewBookmarkComponent, ABookmarkOfNoFiniteNumberIsRefusedAndTheListKeepsWhatItHeld)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        struct Case
        {
            VQ::Vector3 position;
            VQ::Vector3 rotation;
        };
        // NaN and both signs of infinity are spread over different axes of position and rotation,
        // so a check that looks at one vector or one axis would let a case through.
        const Case cases[] = {
            { VQ::Vector3(nan, 0.0f, 0.0f), VQ::Vector3::CreateZero() },
            { VQ::Vector3(0.0f, 0.0f, -inf), VQ::Vector3::CreateZero() },
            { VQ::Vector3::CreateZero(), VQ::Vector3(0.0f, inf, 0.0f) },
            { VQ::Vector3::CreateZero(), VQ::Vector3(0.0f, 0.0f, nan) },
        };
        for (const Case& c : cases)
        {
            // Names the six numbers of the current case in any failure message below.
            SCOPED_TRACE(::testing::PrintToString(std::vector<float>{ c.position.GetX(), c.position.GetY(), c.position.GetZ(),
                                                                        c.rotation.GetX(), c.rotation.GetY(), c.rotation.GetZ() }));
            ViewBookmark bad;
            bad.m_position = c.position;
            bad.m_rotation = c.rotation;
            SharedViewBookmarkComponent shared;
            shared.AddBookmark(At(7.0f));
            // The result of adding is not looked at here; the refusal shows in index 1 staying
            // empty. The good bookmark at index 0 then serves as the target of the refused change.
            shared.AddBookmark(bad);
            EXPECT_FALSE(shared.GetBookmarkAtIndex(1).has_value());
            EXPECT_FALSE(shared.ModifyBookmarkAtIndex(0, bad));
            ASSERT_TRUE(shared.GetBookmarkAtIndex(0).has_value());
            EXPECT_EQ(shared.GetBookmarkAtIndex(0)->m_position, VQ::Vector3(7.0f, 0.0f, 0.0f));
            EXPECT_EQ(shared.GetBookmarkAtIndex(0)->m_rotation, VQ::Vector3::CreateZero());
        }
        // Large values are still finite and must be accepted. Squaring 1e30 overflows a float to
        // infinity, so a check by way of the squared length would wrongly refuse this bookmark.
        SharedViewBookmarkComponent shared;
        shared.AddBookmark(At(1e30f));
        EXPECT_TRUE(shared.ModifyBookmarkAtIndex(0, At(-1e30f)));
        EXPECT_EQ(shared.GetBookmarkAtIndex(0)->m_position, VQ::Vector3(-1e30f, 0.0f, 0.0f));
    }

    // The same question is asked before and after the first component is added. The answer turns
    // from true to false, so it is the component already held that blocks a second one.
    TEST(SharedViewBookmarkComponent, AnEntityHoldsAtMostOne)
    {
        VqTest::ReflectionApplicationStub app;
        VQ::ComponentDescriptor* descriptor = SharedViewBookmarkComponent::CreateDescriptor();
        VQ::Entity entity(VQ::EntityId(3), "level");
        EXPECT_TRUE(entity.IsComponentReadyToAdd(SharedViewBookmarkComponent::RTTI_Type()));
        entity.AddComponent(new SharedViewBookmarkComponent());
        EXPECT_FALSE(entity.IsComponentReadyToAdd(SharedViewBookmarkComponent::RTTI_Type()));
        descriptor->ReleaseDescriptor();
    }

    // Returns the element names in stored order, which lets callers compare order as well as
    // content. The pointer is read without a check, so callers assert that it is not null first.
    std::vector<std::string> FieldNames(const VQ::Serialize::ClassData* data)
    {
        std::vector<std::string> names;
        for (const auto& element : data->m_elements)
        {
            names.emplace_back(element.m_name);
        }
        return names;
    }

    TEST(ViewBookmarkReflection, RecordsAndComponentsAreStoredUnderTheirNames)
    {
        VQ::SerializeContext serialize;
        LocalViewBookmarkComponent::Reflect(&serialize);
        SharedViewBookmarkComponent::Reflect(&serialize);
        const VQ::Serialize::ClassData* bookmark = serialize.FindClassData(VQ::VqTypeInfo<ViewBookmark>::Uuid());
        ASSERT_NE(bookmark, nullptr);
        EXPECT_EQ(FieldNames(bookmark), (std::vector<std::string>{ "Position", "Rotation" }));
        EXPECT_EQ(bookmark->m_version, 0u);

        const VQ::Serialize::ClassData* local = serialize.FindClassData(LocalViewBookmarkComponent::RTTI_Type());
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->m_version, 1u);
        // The last name alone is compared, so elements stored ahead of it do not affect the check.
        EXPECT_EQ(FieldNames(local).back(), "LocalBookmarkFileName");

        const VQ::Serialize::ClassData* shared = serialize.FindClassData(SharedViewBookmarkComponent::RTTI_Type());
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(FieldNames(shared).back(), "ViewBookmarks");
        // Reflecting the components must also register the types nested in them, here the bookmark
        // holder and the list of bookmarks.
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<EditorViewBookmarks>::Uuid()), nullptr);
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VQStd::vector<ViewBookmark>>::Uuid()), nullptr);
    }

    // Both components store the bookmark record: taking one of them out of a context must leave the
    // record to the other, and taking out the last one must leave nothing behind.
    TEST(ViewBookmarkReflection, TheRecordStaysForAsLongAsOneComponentThatStoresItIsReflected)
    {
        using ReflectFn = void (*)(VQ::ReflectContext*);
        // Each pair gives the order of removal. Both orders are run, since either component may be
        // the one that goes first.
        const std::pair<ReflectFn, ReflectFn> orders[] = {
            { &SharedViewBookmarkComponent::Reflect, &LocalViewBookmarkComponent::Reflect },
            { &LocalViewBookmarkComponent::Reflect, &SharedViewBookmarkComponent::Reflect },
        };
        const VQ::Uuid bookmark = VQ::VqTypeInfo<ViewBookmark>::Uuid();
        const VQ::Uuid bookmarkList = VQ::VqTypeInfo<VQStd::vector<ViewBookmark>>::Uuid();
        for (const auto& [first, second] : orders)
        {
            // A fresh context for each order, so that nothing left from the first round can hide a
            // failure in the second.
            VQ::SerializeContext serialize;
            LocalViewBookmarkComponent::Reflect(&serialize);
            SharedViewBookmarkComponent::Reflect(&serialize);

            // While removal is enabled, the same Reflect function unregisters what it registered
            // before. The mode has to be switched off again before the context is used normally.
            serialize.EnableRemoveReflection();
            first(&serialize);
            serialize.DisableRemoveReflection();
            // One component still stores the record, so both the record with its two fields and
            // the list type must survive the first removal.
            const VQ::Serialize::ClassData* kept = serialize.FindClassData(bookmark);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(FieldNames(kept), (std::vector<std::string>{ "Position", "Rotation" }));
            EXPECT_NE(serialize.FindClassData(bookmarkList), nullptr);

            serialize.EnableRemoveReflection();
            second(&serialize);
            serialize.DisableRemoveReflection();
            // With the last user gone, the shared types must disappear along with both components.
            // A record that outlives this point would mean that its uses were not counted evenly.
            EXPECT_EQ(serialize.FindClassData(bookmark), nullptr);
            EXPECT_EQ(serialize.FindClassData(bookmarkList), nullptr);
            EXPECT_EQ(serialize.FindClassData(LocalViewBookmarkComponent::RTTI_Type()), nullptr);
            EXPECT_EQ(serialize.FindClassData(SharedViewBookmarkComponent::RTTI_Type()), nullptr);
            EXPECT_EQ(serialize.FindClassData(VQ::VqTypeInfo<EditorViewBookmarks>::Uuid()), nullptr);
        }
    }

    // The name starts out empty and is returned exactly as it was set.
    TEST(LocalViewBookmarkComponent, CarriesTheBookmarkFileName)
    {
        LocalViewBookmarkComponent local;
        EXPECT_TRUE(local.GetLocalBookmarksFileName().empty());
        local.SetLocalBookmarksFileName("level_bookmarks.setreg");
        EXPECT_EQ(local.GetLocalBookmarksFileName(), "level_bookmarks.setreg");
    }
} // namespace ViewBookmarkComponentTests
