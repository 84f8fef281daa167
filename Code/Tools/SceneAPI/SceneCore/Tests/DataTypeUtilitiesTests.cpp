/*
 * These tests pin how free names are found for groups in a scene manifest and how stable ids are
 * derived from a scene. The name tests build a small manifest for each check, pass it to the name
 * functions together with the mesh group interface type, and compare the answer with a table of
 * expected strings. Every such manifest also carries an animation group and a nameless object, so
 * the type filter is exercised in each case. The id test rebuilds both id forms by hand from the
 * same inputs and compares them.
 */
#include <SceneCore/Containers/Scene.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>
#include <SceneCore/Utilities/DataTypeUtilities.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::SceneAPI;
    using namespace VQ::SceneAPI::DataTypes::Utilities;

    class MeshGroup : public DataTypes::IMeshGroup
    {
    public:
        VQ_RTTI(MeshGroup, "{0F1E2D3C-4B5A-4697-8879-6A5B4C3D2E1F}", DataTypes::IMeshGroup);
        explicit MeshGroup(VQStd::string name)
            : m_name(std::move(name))
        {
        }
        const VQStd::string& GetName() const override { return m_name; }
        VQStd::string m_name;
    };

    // Its fixed name is the one most cases ask for, so a lookup that ignored the type would report
    // a clash in nearly every table.
    class AnimationGroup : public DataTypes::IAnimationGroup
    {
    public:
        VQ_RTTI(AnimationGroup, "{1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5E}", DataTypes::IAnimationGroup);
        const VQStd::string& GetName() const override { return m_name; }
        VQStd::string m_name = "Mesh";
    };

    // Derives from the manifest object interface and not from a group, so it has no name; a scan
    // over the manifest has to pass over it.
    class Note : public DataTypes::IManifestObject
    {
    public:
        VQ_RTTI(Note, "{2B3C4D5E-6F7A-4B8C-9D0E-1F2A3B4C5D6F}", DataTypes::IManifestObject);
    };

    // Returns a new manifest with the animation group and the note ahead of the mesh groups.
    // Groups({}) is therefore not an empty manifest: it only has no mesh group.
    Containers::SceneManifest Groups(const std::vector<std::string>& meshNames)
    {
        Containers::SceneManifest manifest;
        manifest.AddEntry(VQStd::make_shared<AnimationGroup>());
        manifest.AddEntry(VQStd::make_shared<Note>());
        for (const std::string& name : meshNames)
        {
            manifest.AddEntry(VQStd::make_shared<MeshGroup>(name.c_str()));
        }
        return manifest;
    }

    // This is the id of the interface, not of the test class above, so groups are matched by what
    // they derive from.
    const VQ::Uuid MeshType = DataTypes::IMeshGroup::RTTI_Type();

    TEST(DataTypeUtilities, NamesAreTakenOnlyByGroupsOfTheType)
    {
        EXPECT_TRUE(IsNameAvailable("Mesh", Groups({}), MeshType));
        // Names that differ only in case clash, as they would on a file system that ignores case.
        EXPECT_FALSE(IsNameAvailable("mesh", Groups({ "Mesh" }), MeshType));
        EXPECT_TRUE(IsNameAvailable("Mesh", Groups({ "Meshes" }), MeshType));
        // The same manifest gives the opposite answer to the first check: asked for the base group
        // type, the animation group counts too and its name is taken.
        EXPECT_FALSE(IsNameAvailable("Mesh", Groups({}), DataTypes::IGroup::RTTI_Type()));
    }

    TEST(DataTypeUtilities, UniqueNamesCountPastTheHighestSuffix)
    {
        struct Case
        {
            std::vector<std::string> groups;
            const char* base;
            const char* expected;
        };
        // The number after the last dash counts only if it is all digits directly after the base:
        // Mesh-4 leads to Mesh-5, even when plain Mesh is free, while Mesh-x2, Mesh--3 and Meshes
        // are unrelated names. Gaps are not filled, so Mesh with Mesh-4 gives 5 and not 1. The
        // result keeps the case of the requested base, as MESH-1 shows. In the last row nine
        // characters after the q each become one underscore.
        const Case cases[] = {
            { {}, "Mesh", "Mesh" },
            { { "Mesh" }, "Mesh", "Mesh-1" },
            { { "Mesh" }, "MESH", "MESH-1" },
            { { "Mesh", "Mesh-4" }, "Mesh", "Mesh-5" },
            { { "Mesh-4" }, "Mesh", "Mesh-5" },
            { { "Meshes" }, "Mesh", "Mesh" },
            { { "Mesh-x2" }, "Mesh", "Mesh" },
            { { "Mesh--3" }, "Mesh", "Mesh" },
            { { "Mesh--3", "Mesh" }, "Mesh", "Mesh-1" },
            { {}, "a:b/c", "a_b_c" },
            { { "a:b" }, "a:b", "a_b-1" },
            { { "" }, "", "-1" },
            { { "Mesh" }, "", "" },
            { {}, "q*\"<>?|\\\r\n", "q_________" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(CreateUniqueName(c.base, Groups(c.groups), MeshType), c.expected) << c.base;
        }
        // The two name parts are joined with an underscore first, and the suffix search then runs
        // on the joined name.
        EXPECT_EQ(CreateUniqueName("Mesh", "lod", Groups({ "Mesh_lod" }), MeshType), "Mesh_lod-1");
        // The animation group named Mesh is of another type.
        EXPECT_EQ(CreateUniqueName("Mesh", Groups({}), MeshType), "Mesh");
    }

    // The result is a file name: a base and a group that differ only in characters a file
    // name cannot hold are the same name, and the result is never a name already in use.
    TEST(DataTypeUtilities, UniqueNamesAreComparedAsTheFileNamesTheyBecome)
    {
        struct Case
        {
            std::vector<std::string> groups;
            const char* base;
            const char* expected;
        };
        // Both sides are cleaned before they are compared. With x_y and x?y-2 in use, the second
        // reads as x_y-2, so x?y becomes x_y-3. A|B-7 reads as A_B-7, which matches a_b without
        // regard to case and gives a_b-8.
        const Case cases[] = {
            { { "a_b" }, "a:b", "a_b-1" },
            { { "arm_lod" }, "arm/lod", "arm_lod-1" },
            { { "x_y", "x?y-2" }, "x?y", "x_y-3" },
            { { "a:b" }, "a_b", "a_b-1" },
            { { "A|B-7" }, "a<b", "a_b-8" },
        };
        for (const Case& c : cases)
        {
            const VQStd::string name = CreateUniqueName(c.base, Groups(c.groups), MeshType);
            EXPECT_EQ(name, c.expected) << c.base;
            // Feeds the answer back into the availability check, so the two functions have to
            // agree on what counts as taken.
            EXPECT_TRUE(IsNameAvailable(name, Groups(c.groups), MeshType)) << c.base << " gave " << name.c_str();
        }
        EXPECT_EQ(CreateUniqueName("arm", "lod?", Groups({ "arm_lod_" }), MeshType), "arm_lod_-1");
    }

    // A suffix at or past the top of the 64-bit range still gives a name above every one in use.
    TEST(DataTypeUtilities, UniqueNamesCountPastTheTopOfTheSixtyFourBitRange)
    {
        struct Case
        {
            std::vector<std::string> groups;
            const char* expected;
        };
        // The suffix has to be counted as a decimal text or a wider number: twenty nines plus one
        // is a one with twenty zeros, which no 64-bit integer holds. Mesh--9223372036854775808 is
        // no negative suffix, just another name. Leading zeros are dropped, so 0099 is followed by
        // 100.
        const Case cases[] = {
            { { "Mesh-9223372036854775807" }, "Mesh-9223372036854775808" },
            { { "Mesh-9223372036854775807", "Mesh--9223372036854775808" }, "Mesh-9223372036854775808" },
            { { "Mesh-18446744073709551615" }, "Mesh-18446744073709551616" },
            { { "Mesh-99999999999999999999", "Mesh-5" }, "Mesh-100000000000000000000" },
            { { "Mesh-0099" }, "Mesh-100" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(CreateUniqueName("Mesh", Groups(c.groups), MeshType), c.expected) << c.groups.front();
        }
    }

    TEST(DataTypeUtilities, StableIdsDependOnEveryInput)
    {
        // The two scenes share their name and source file and differ only in the source id, so a
        // difference in the result can come from nothing else.
        Containers::Scene scene("robot");
        scene.SetSource("robot.xml", VQ::Uuid::CreateString("{DA66AE07-9ECF-4108-9CCC-9BFF618DD4AD}"));
        Containers::Scene other("robot");
        other.SetSource("robot.xml", VQ::Uuid::CreateString("{480FE393-A6BE-4AB9-AF91-11468AAFDB36}"));

        const VQ::Uuid raw = CreateStableUuid(scene, MeshType);
        EXPECT_EQ(raw, CreateStableUuid(scene, MeshType));
        EXPECT_NE(raw, CreateStableUuid(other, MeshType));
        EXPECT_NE(raw, CreateStableUuid(scene, DataTypes::IGroup::RTTI_Type()));
        EXPECT_NE(raw, CreateStableUuid(scene, MeshType, ""));
        EXPECT_EQ(CreateStableUuid(scene, MeshType, "lod"), CreateStableUuid(scene, MeshType, VQStd::string("lod")));
        EXPECT_NE(CreateStableUuid(scene, MeshType, "lod"), CreateStableUuid(scene, MeshType, "lod1"));

        // The raw form is the name-based id of the two ids' bytes, the text form that of their texts.
        unsigned char bytes[32];
        // The source id fills the first 16 bytes and the type id the last 16. Swapping them would
        // hash other data and give another id.
        std::memcpy(bytes, scene.GetSourceGuid().m_data, 16);
        std::memcpy(bytes + 16, MeshType.m_data, 16);
        EXPECT_EQ(raw, VQ::Uuid::CreateData(bytes, sizeof(bytes)));
        // The text is the source id in braces and upper case, then the type id, then the extra
        // text, with no separator. The literal has to stay equal to the id given to the scene
        // above.
        const std::string text = "{DA66AE07-9ECF-4108-9CCC-9BFF618DD4AD}" + MeshType.ToString<std::string>() + "lod";
        EXPECT_EQ(CreateStableUuid(scene, MeshType, "lod"), VQ::Uuid::CreateName(text));

        for (const VQ::Uuid& id : { raw, CreateStableUuid(scene, MeshType, "lod") })
        {
            // In the braced form, index 15 is the version digit and index 20 the variant digit. A
            // name-based SHA-1 id has version 5 and a variant of 8, 9, A or B.
            const std::string written = id.ToString<std::string>();
            EXPECT_EQ(written[15], '5') << written;
            EXPECT_NE(std::string("89AB").find(written[20]), std::string::npos) << written;
        }
    }
} // namespace
