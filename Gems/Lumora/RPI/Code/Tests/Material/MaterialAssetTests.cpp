/*
 * Tests how a material is built from named values, checked against its type's layout, upgraded
 * from older versions of the type, and saved and loaded again. Values go into a creator between
 * `Begin` and `End`; `End` turns the list of names into one value per layout property and hands
 * over the asset, or returns false and leaves the output empty. The fixture keeps one version 1
 * type for the tests, while the upgrade tests make their own with `MakeType`. Many checks compare
 * complete lists of messages from `m_trace`, so it has to be cleared before each case whose
 * messages are compared. The load tests work on the bytes of `SavedMaterial` or of a material
 * saved on the spot, and follow the asset's connection to `AssetInitBus`.
 */
#include <Tests/RPI/MaterialProductFixture.h>

#include <Lumora/RPI.Reflect/Asset/AssetInitBus.h>
#include <Lumora/RPI.Reflect/Material/MaterialAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialAssetCreator.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOptionGroupLayout.h>

#include <VqCore/Asset/AssetManagerBus.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using Calls = std::vector<std::string>;
    using Action = MaterialVersionUpdate::Action;

    // Wraps a C string as a string property value. The same form serves as the operation and name
    // arguments of an update action, as an enum value's name and as an image path.
    MaterialPropertyValue Text(const char* text)
    {
        return MaterialPropertyValue(VQStd::string(text));
    }

    // An action that moves a value stored under `from` to the name `to`. Neither name is checked
    // here, so `from` may be one the current layout no longer has.
    Action Rename(const char* from, const char* to)
    {
        return Action({ { "op", Text("rename") }, { "from", Text(from) }, { "to", Text(to) } });
    }

    // An action that gives a property a value. Unlike a rename, it runs only for a material with a
    // known version older than the update that holds it.
    Action SetValue(const char* name, const MaterialPropertyValue& value)
    {
        return Action({ { "op", Text("setValue") }, { "name", Text(name) }, { "value", value } });
    }

    //! Lets a test see the material under construction, as the creator does.
    class OpenCreator : public MaterialAssetCreator
    {
    public:
        // Dereferences without a check, so call it only after a `Begin` that succeeded and before
        // `End`. A reference taken in that time stays good after a successful `End` as long as the
        // result is held, since `End` hands over this same object.
        MaterialAsset& Building() { return *m_asset.Get(); }
    };

    // Gives each test a fresh type without version updates, plus the builders for other types,
    // saved materials and update steps.
    class MaterialAssetTest : public RpiTest::MaterialProductTest
    {
    protected:
        void SetUp() override
        {
            // The base comes first because `MakeType` builds assets and reads `m_trace`. The clear
            // at the end drops whatever building the type reported, so a test starts with empty
            // message lists.
            MaterialProductTest::SetUp();
            m_type = MakeType(1, {});
            m_trace.Clear();
        }
        void TearDown() override
        {
            // Goes in the reverse order of `SetUp`: the type reference is released while the base
            // fixture is still up.
            m_type.Reset();
            MaterialProductTest::TearDown();
        }

        //! Properties "f" (float, 0.5), "e" (enum Low/High, High), "img" (image) and "c" (colour), at `version` with `updates`.
        Asset<MaterialTypeAsset> MakeType(uint32_t version, const std::vector<MaterialVersionUpdate>& updates)
        {
            MaterialTypeAssetCreator creator;
            // A random id keeps the types of one test apart, such as the fixture's own and the
            // ones an upgrade test adds.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            RpiTest::AddBasicMaterialProperties(creator);
            creator.SetVersion(version);
            for (const MaterialVersionUpdate& update : updates)
            {
                creator.AddVersionUpdate(update);
            }
            Asset<MaterialTypeAsset> type;
            // An `ASSERT_` macro cannot be used in a function that returns a value, so a failed
            // build is recorded and the empty reference is still returned. A caller that goes on
            // to dereference the type can test it first.
            EXPECT_TRUE(creator.End(type)) << ::testing::PrintToString(m_trace.Errors());
            return type;
        }

        //! A material of the fixture's type with no value set, in its handler's save form; empty, and a failed test, when
        //! it cannot be built.
        std::vector<VQ::u8> SavedMaterial()
        {
            MaterialAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
            Asset<MaterialAsset> built;
            // The failure is recorded by hand and an empty vector returned, again because
            // `ASSERT_` needs a void function. Callers assert that the bytes are not empty before
            // they search or cut them.
            if (!creator.End(built))
            {
                ADD_FAILURE() << ::testing::PrintToString(m_trace.Errors());
                return {};
            }
            return Save(HandlerOf<MaterialAsset>(), *built.Get());
        }

        // Builds one update step for the type's `version`. The actions are added in the order of
        // the list.
        static MaterialVersionUpdate Update(uint32_t version, std::initializer_list<Action> actions)
        {
            MaterialVersionUpdate update(version);
            for (const Action& action : actions)
            {
                update.AddAction(action);
            }
            return update;
        }

        //! The final value of one property of a built material.
        static const MaterialPropertyValue& ValueOf(const MaterialAsset& material, const char* name)
        {
            // Nothing is checked here: the material must have its layout and `name` must be in it,
            // because the index found is used directly. The result refers into the material's own
            // values, so the material has to outlive it.
            const MaterialPropertiesLayout* layout = material.GetMaterialPropertiesLayout();
            return material.GetPropertyValues()[layout->FindPropertyIndex(VQ::Name(name)).GetIndex()];
        }

        // Version 1 with no updates. Holding it here keeps the type's data alive for as long as
        // the test runs.
        Asset<MaterialTypeAsset> m_type;
    };

    // Runs each case through a full build and checks the final value, the warnings and the
    // asserts. Nothing in this table makes the build fail: a bad name or an unresolved path is
    // reported and the property ends on its default or on an empty image.
    TEST_F(MaterialAssetTest, EndResolvesEachNamedValueAgainstTheLayout)
    {
        // A reference with an id, a type and a hint but no data, which is enough for an image
        // property; the build does not need the image loaded.
        Asset<StreamingImageAsset> streaming(VQ::Data::AssetId(VQ::Uuid::CreateName("streaming"), 3), VQ::VqTypeInfo<StreamingImageAsset>::Uuid());
        streaming.SetHint("wood.png");
        struct Case
        {
            const char* m_name;
            // Makes the setter calls of the case, between `Begin` and `End`.
            std::function<void(MaterialAssetCreator&)> m_set;
            const char* m_property;
            MaterialPropertyValue m_expected;
            Calls m_warnings;
            Calls m_asserts;
        };
        // The image value expected for an empty path and for a path nobody resolved: no id, but
        // the reference is still typed as `ImageAsset`.
        const MaterialPropertyValue emptyImage = [] {
            Asset<ImageAsset> none;
            none.SetType(VQ::VqTypeInfo<ImageAsset>::Uuid());
            return MaterialPropertyValue(none);
        }();
        // The value of "f" shows the conversions: 0.3 then 0.7 leaves 0.7, and the integer 2 is
        // stored as 2.0. For "e" the name "Low" becomes 0, while the unknown "Medium" gives a
        // warning and leaves the default 1. A non-empty image path raises an assert and no
        // warning.
        const std::vector<Case> cases = {
            { "later value wins", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("f"), 0.3f); c.SetPropertyValue(VQ::Name("f"), 0.7f); },
                "f", MaterialPropertyValue(0.7f), {}, {} },
            { "int cast to float", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("f"), int32_t(2)); }, "f", MaterialPropertyValue(2.0f), {}, {} },
            { "unknown name", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("missing"), 1.0f); }, "f", MaterialPropertyValue(0.5f),
                { "MaterialAsset: Material property name \"missing\" is not found in the material properties layout and will not be used." }, {} },
            { "enum by name", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("e"), Text("Low")); }, "e", MaterialPropertyValue(0u), {}, {} },
            { "enum by bad name", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("e"), Text("Medium")); }, "e", MaterialPropertyValue(1u),
                { "MaterialAsset: Material property name \"e\" has invalid enum value \"Medium\"." }, {} },
            { "enum by number", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("e"), 0u); }, "e", MaterialPropertyValue(0u), {}, {} },
            { "image by empty path", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("img"), Text("")); }, "img", emptyImage, {}, {} },
            { "image by path", [](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("img"), Text("a/b.png")); }, "img", emptyImage, {},
                { "Material property 'img' references in image 'a/b.png'. Image file paths must be resolved by the material asset builder." } },
            { "streaming image", [&](MaterialAssetCreator& c) { c.SetPropertyValue(VQ::Name("img"), streaming); }, "img",
                MaterialPropertyValue(Asset<ImageAsset>(streaming.GetId(), VQ::VqTypeInfo<StreamingImageAsset>::Uuid())), {}, {} },
        };
        for (const Case& c : cases)
        {
            // The message lists are compared whole, so those of the case before must go first.
            m_trace.Clear();
            MaterialAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
            c.m_set(creator);
            Asset<MaterialAsset> material;
            ASSERT_TRUE(creator.End(material)) << c.m_name << ::testing::PrintToString(m_trace.Errors());
            EXPECT_EQ(ValueOf(*material.Get(), c.m_property), c.m_expected) << c.m_name;
            // The creator's own count has to agree with the warnings traced. For the unresolved
            // image path that count is 0, since an assert is not a warning.
            EXPECT_EQ(creator.GetWarningCount(), static_cast<int>(c.m_warnings.size())) << c.m_name;
            EXPECT_EQ(m_trace.Warnings(), c.m_warnings) << c.m_name;
            EXPECT_EQ(m_trace.Asserts(), c.m_asserts) << c.m_name;
            // Every other property keeps its type's default.
            EXPECT_EQ(material->GetPropertyValues().size(), 4u);
            if (std::string(c.m_property) != "c")
            {
                // Index 3 is the place of "c" in the layout of four properties, after "f", "e" and
                // "img". No case sets "c", so its value must equal the type's default.
                EXPECT_EQ(ValueOf(*material.Get(), "c"), m_type->GetDefaultPropertyValues()[3]) << c.m_name;
            }
        }
        // The streaming image keeps its own asset type inside the image reference.
        MaterialAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
        creator.SetPropertyValue(VQ::Name("img"), streaming);
        Asset<MaterialAsset> material;
        ASSERT_TRUE(creator.End(material));
        // Refers into the material's values and is valid only while `material` is held.
        const auto& image = ValueOf(*material.Get(), "img").GetValue<Asset<ImageAsset>>();
        EXPECT_EQ(image.GetType(), VQ::VqTypeInfo<StreamingImageAsset>::Uuid());
        EXPECT_EQ(image.GetHint(), "wood.png");
    }

    // A type mismatch is an error where an unknown name is only a warning. The build reports the
    // mismatch, then adds a closing message with the count; that count stays at 1, so the closing
    // message is not counted itself.
    TEST_F(MaterialAssetTest, AValueThatDoesNotFitIsACountedErrorAndFailsTheBuild)
    {
        // Text is accepted for an enum, where it names a value, but not for a float. The mismatch
        // message calls the type of a string value "Invalid". A float for an enum is refused
        // outright instead of being rounded to a number.
        for (const auto& [name, value, error] : std::vector<std::tuple<const char*, MaterialPropertyValue, std::string>>{
                 { "e", MaterialPropertyValue(1.5f), "Material property 'e' is a Enum type, can only accept UInt value, input value is Float" },
                 { "f", Text("soft"), "Material property 'f': Type mismatch. Expected Float but was Invalid" },
             })
        {
            m_trace.Clear();
            MaterialAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
            creator.SetPropertyValue(VQ::Name(name), value);
            Asset<MaterialAsset> material;
            EXPECT_FALSE(creator.End(material)) << name;
            // The output reference stays empty, so a caller cannot pick up a half-built material.
            EXPECT_EQ(material.Get(), nullptr);
            EXPECT_EQ(m_trace.Errors(), (Calls{ "MaterialAsset: " + error, "MaterialAsset: Failed to build MaterialAsset because 1 error(s) reported" }));
        }
    }

    // One creator is used twice. A failed `End` must close its build, or the next `Begin` would
    // meet a build still open.
    TEST_F(MaterialAssetTest, ACreatorWhoseBuildFailedAtBeginBuildsTheNextMaterialWhole)
    {
        MaterialAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), Asset<MaterialTypeAsset>());
        Asset<MaterialAsset> failed;
        EXPECT_FALSE(creator.End(failed));
        EXPECT_EQ(failed.Get(), nullptr);

        // Drops the messages of the failed build, so the assert check below speaks for the second
        // build alone.
        m_trace.Clear();
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
        Asset<MaterialAsset> material;
        EXPECT_TRUE(creator.End(material)) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(m_trace.Asserts(), Calls{}) << "the failed build was over";
        EXPECT_NE(material.Get(), nullptr);
    }

    // Setting a name again removes its old entry and appends the new one. The list goes A, then A
    // B, then B A, then B A C, and ends as B C A with A at 5. The order matters because version
    // updates work on this list of names before it is matched with the layout.
    TEST_F(MaterialAssetTest, TheCreatorKeepsOneEntryPerNameInTheOrderOfTheirLastSetting)
    {
        OpenCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
        creator.SetPropertyValue(VQ::Name("A"), 1.0f);
        creator.SetPropertyValue(VQ::Name("B"), 2.0f);
        creator.SetPropertyValue(VQ::Name("A"), 3.0f);
        creator.SetPropertyValue(VQ::Name("C"), 4.0f);
        creator.SetPropertyValue(VQ::Name("A"), 5.0f);
        const MaterialAsset::NamedPropertyValues expected = {
            { VQ::Name("B"), MaterialPropertyValue(2.0f) }, { VQ::Name("C"), MaterialPropertyValue(4.0f) }, { VQ::Name("A"), MaterialPropertyValue(5.0f) }
        };
        EXPECT_EQ(creator.Building().GetRawPropertyValues(), expected);
        // Taken before `End`, because afterwards the creator no longer has the asset under
        // construction. The address is compared below to show that the material is handed over,
        // not copied.
        MaterialAsset& building = creator.Building();
        Asset<MaterialAsset> material;
        ASSERT_TRUE(creator.End(material));
        EXPECT_EQ(&building, material.Get());
        // Finalizing has consumed the named list; from here on only the values in layout order
        // remain.
        EXPECT_TRUE(material->GetRawPropertyValues().empty());
        EXPECT_EQ(material->GetStatus(), VQ::Data::AssetStatus::Ready);
        EXPECT_EQ(material->GetMaterialTypeAsset().GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::PreLoad);
        // A, B and C are not in the layout, so there is one warning for each remaining entry:
        // three, not five for the five calls.
        EXPECT_EQ(creator.GetWarningCount(), 3);

        // A second End has nothing begun.
        EXPECT_FALSE(creator.End(material));
        // The list covers the whole test, so it also shows that the first `End` raised no assert.
        EXPECT_EQ(m_trace.Asserts(), Calls{ "Begin() was not called" });
    }

    // The type reference has an id but no data. The setter calls after the refused `Begin` must be
    // harmless: the error list holds the missing type and the closing message, and nothing about
    // the value or the version.
    TEST_F(MaterialAssetTest, AMaterialTypeWithoutDataRefusesTheWholeBuild)
    {
        Asset<MaterialTypeAsset> unloaded(m_type.GetId(), VQ::VqTypeInfo<MaterialTypeAsset>::Uuid());
        MaterialAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), unloaded);
        creator.SetPropertyValue(VQ::Name("f"), 1.0f);
        creator.SetMaterialTypeVersion(2);
        Asset<MaterialAsset> material;
        EXPECT_FALSE(creator.End(material));
        EXPECT_EQ(material.Get(), nullptr);
        EXPECT_EQ(m_trace.Errors(), (Calls{ "MaterialAsset: MaterialTypeAsset is null, the MaterialAsset cannot be finalized",
                                        "MaterialAsset: Cannot continue building MaterialAsset because 1 error(s) reported" }));
    }

    // Here the reference does hold an object, so a null check alone would let it through. Without
    // a layout no name could be matched and "f" would be lost with just a warning, so the build
    // has to fail with an error of its own.
    TEST_F(MaterialAssetTest, AMaterialTypeNotLoadedYetFailsTheBuildInsteadOfDroppingItsValues)
    {
        // The reference holds the type's data, but nothing has been loaded into it: it has no layout.
        Asset<MaterialTypeAsset> loading(m_type.GetId(), new MaterialTypeAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        MaterialAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), loading);
        creator.SetPropertyValue(VQ::Name("f"), 1.0f);
        Asset<MaterialAsset> material;
        EXPECT_FALSE(creator.End(material));
        EXPECT_EQ(material.Get(), nullptr);
        EXPECT_EQ(m_trace.Errors(), (Calls{ "MaterialAsset: MaterialTypeAsset is not loaded, the MaterialAsset cannot be finalized",
                                        "MaterialAsset: Failed to build MaterialAsset because 1 error(s) reported" }));
    }

    TEST_F(MaterialAssetTest, WarningsFailTheBuildOnlyWhenTreatedAsErrors)
    {
        // The same unknown name is set both times and counted as one warning both times; only the
        // result of `End` and the closing error differ. The closing error then speaks of warnings,
        // not errors.
        for (bool strict : { false, true })
        {
            m_trace.Clear();
            MaterialAssetCreator creator;
            creator.SetWarningsAsErrors(strict);
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
            creator.SetPropertyValue(VQ::Name("missing"), 1.0f);
            Asset<MaterialAsset> material;
            EXPECT_EQ(creator.End(material), !strict);
            EXPECT_EQ(creator.GetWarningCount(), 1);
            EXPECT_EQ(m_trace.Errors(), strict ? Calls{ "MaterialAsset: Failed to build MaterialAsset because 1 warning(s) reported" } : Calls{});
        }
    }

    // Checks the upgrade as part of a whole build: the final values of "f" and "c", the version
    // reached, and the text of each warning.
    TEST_F(MaterialAssetTest, FinalizingUpgradesValuesFromOlderVersionsOfTheType)
    {
        // Version 2 renamed "old" to "f"; version 3 sets "f" to 0.9 and renames "tint" to "c".
        const Asset<MaterialTypeAsset> type = MakeType(
            3, { Update(2, { Rename("old", "f") }), Update(3, { SetValue("f", MaterialPropertyValue(0.9f)), Rename("tint", "c") }) });
        const MaterialPropertyValue red(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f));
        struct Case
        {
            const char* m_name;
            // The version the material claims to be based on, which decides the updates whose
            // values are set.
            uint32_t m_version;
            std::vector<std::pair<const char*, MaterialPropertyValue>> m_values;
            // Expected final values of "f" and "c"; a case that leaves one of them alone expects
            // the type's default.
            MaterialPropertyValue m_f;
            MaterialPropertyValue m_c;
            Calls m_warnings;
        };
        // Copied into a string of its own because the text from `ToString` is a temporary that
        // ends with this statement. The warnings name the type by this text.
        const std::string typeText = type.ToString().c_str();
        // From version 1, "old" = 0.1 becomes "f", and version 3 then overwrites it with 0.9,
        // which gives the extra warning. From version 2 there is no earlier "f" to overwrite. With
        // no version given, the renames run but the 0.9 is skipped, so 0.1 stays. At version 3
        // nothing runs, so "old" is an unknown name and "f" keeps its default 0.5.
        const std::vector<Case> cases = {
            { "version 1: renames and values", 1, { { "old", MaterialPropertyValue(0.1f) }, { "tint", red } }, MaterialPropertyValue(0.9f), red,
                { "MaterialVersionUpdate: SetValue operation of update to version 3 has detected (and overwritten) a previous value for 'f'.",
                    "MaterialAsset: This material is based on version '1' of " + typeText +
                    ", and the material type is now at version '3'. Automatic updates have been applied. Consider updating the .material source file for " } },
            { "version 2: the value of version 3", 2, {}, MaterialPropertyValue(0.9f), type->GetDefaultPropertyValues()[3],
                { "MaterialAsset: This material is based on version '2' of " + typeText +
                    ", and the material type is now at version '3'. Automatic updates have been applied. Consider updating the .material source file for " } },
            { "unspecified: renames only", MaterialAsset::UnspecifiedMaterialTypeVersion, { { "old", MaterialPropertyValue(0.1f) } },
                MaterialPropertyValue(0.1f), type->GetDefaultPropertyValues()[3],
                { "MaterialAsset: This material is based on version <Unspecified> of " + typeText +
                    ", and the material type is now at version '3'. Automatic updates have been applied. Consider updating the .material source file for " } },
            { "unspecified with nothing to rename", MaterialAsset::UnspecifiedMaterialTypeVersion, { { "f", MaterialPropertyValue(0.2f) } },
                MaterialPropertyValue(0.2f), type->GetDefaultPropertyValues()[3], {} },
            { "current version: nothing runs", 3, { { "old", MaterialPropertyValue(0.1f) } }, MaterialPropertyValue(0.5f),
                type->GetDefaultPropertyValues()[3], { "MaterialAsset: Material property name \"old\" is not found in the material properties layout and will not be used." } },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            const VQ::Data::AssetId id(VQ::Uuid::CreateRandom(), 0);
            // Only the version 2 case is entered in the catalog, so that both forms of the message
            // are covered. This must happen before `End`, where the message is written.
            if (c.m_version == 2)
            {
                m_catalog->AddAt(id, "wood.vqmaterial", "wood.vqmaterial", VQ::VqTypeInfo<MaterialAsset>::Uuid());
            }
            MaterialAssetCreator creator;
            creator.Begin(id, type);
            creator.SetMaterialTypeVersion(c.m_version);
            for (const auto& [name, value] : c.m_values)
            {
                creator.SetPropertyValue(VQ::Name(name), value);
            }
            Asset<MaterialAsset> material;
            ASSERT_TRUE(creator.End(material)) << c.m_name << ::testing::PrintToString(m_trace.Errors());
            // All cases end on the type's version, including the one with no version given and
            // nothing to rename.
            EXPECT_EQ(material->GetMaterialTypeVersion(), 3u) << c.m_name;
            EXPECT_EQ(ValueOf(*material.Get(), "f"), c.m_f) << c.m_name;
            EXPECT_EQ(ValueOf(*material.Get(), "c"), c.m_c) << c.m_name;
            Calls warnings = m_trace.Warnings();
            // Stops the test when the counts differ, since the loop below uses one index for both
            // lists.
            ASSERT_EQ(warnings.size(), c.m_warnings.size()) << c.m_name << ::testing::PrintToString(warnings);
            for (std::size_t i = 0; i < warnings.size(); ++i)
            {
                // The message ends with the material's own id.
                EXPECT_EQ(warnings[i].substr(0, c.m_warnings[i].size()), c.m_warnings[i]) << c.m_name;
                // Only the upgrade warning goes on after the expected text, with the material's
                // id, which is random and so cannot stand in the table. What is left must be the
                // id and a full stop, with " (wood.vqmaterial)" between them for the version 2
                // case.
                if (c.m_warnings[i].find("Automatic") != std::string::npos)
                {
                    // With the catalog's product path where the catalog knows the material.
                    const std::string self = std::string(id.ToFixedString().c_str()) + (c.m_version == 2 ? " (wood.vqmaterial)" : "");
                    EXPECT_EQ(warnings[i].substr(c.m_warnings[i].size()), self + ".") << c.m_name;
                }
            }
        }
    }

    // Applies the updates directly to a material under construction, so the named list can be read
    // before finalizing empties it.
    TEST_F(MaterialAssetTest, AnUpgradeRenamesThroughEveryUpdateAndSetsOnlyNewerValues)
    {
        // The names form a chain through all three updates: "a" to "b", "b" to "old", "old" to
        // "f". Each update also sets a value, which shows which of them count as newer than the
        // material.
        const Asset<MaterialTypeAsset> type = MakeType(3,
            { Update(1, { Rename("a", "b"), SetValue("c", MaterialPropertyValue(VQ::Color(0.1f, 0.1f, 0.1f, 1.0f))) }),
                Update(2, { Rename("b", "old"), SetValue("e", MaterialPropertyValue(0u)) }),
                Update(3, { Rename("old", "f"), SetValue("c", MaterialPropertyValue(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f))) }) });
        const MaterialVersionUpdates& updates = type->GetMaterialVersionUpdates();
        for (const uint32_t version : { 2u, MaterialAsset::UnspecifiedMaterialTypeVersion })
        {
            OpenCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), type);
            creator.SetMaterialTypeVersion(version);
            // The name "a" was already gone by version 1, yet it has to reach "f" even for a
            // material that says version 2. Renames therefore run from the first update on,
            // whatever version the material gives.
            creator.SetPropertyValue(VQ::Name("a"), MaterialPropertyValue(0.25f));
            MaterialAsset& material = creator.Building();
            std::vector<std::string> errors;
            EXPECT_TRUE(updates.ApplyVersionUpdates(material, [&](const char* message) { errors.emplace_back(message); }));
            EXPECT_EQ(errors, Calls{});
            EXPECT_EQ(material.GetMaterialTypeVersion(), 3u);
            MaterialAsset::NamedPropertyValues expected = { { VQ::Name("f"), MaterialPropertyValue(0.25f) } };
            // For version 2 only the value of update 3 is newer, so red is appended for "c" after
            // the renamed "f", and "e" from update 2 stays unset. With no version given, no value
            // is set at all.
            if (version == 2u)
            {
                expected.emplace_back(VQ::Name("c"), MaterialPropertyValue(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f)));
            }
            EXPECT_EQ(material.GetRawPropertyValues(), expected) << version;
        }

        // An empty list changes nothing, the version included.
        OpenCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
        // Deliberately not the version of the type: a list with no updates must leave 7 as it is
        // and not move it to some other number.
        creator.SetMaterialTypeVersion(7);
        creator.SetPropertyValue(VQ::Name("a"), MaterialPropertyValue(0.25f));
        EXPECT_FALSE(MaterialVersionUpdates().ApplyVersionUpdates(creator.Building(), {}));
        EXPECT_EQ(creator.Building().GetMaterialTypeVersion(), 7u);
        EXPECT_EQ(creator.Building().GetRawPropertyValues().front().first, VQ::Name("a"));
    }

    // The result of `ApplyVersionUpdates` says whether the material changed, not whether an action
    // ran. The build uses the difference to decide whether to warn about automatic updates.
    TEST_F(MaterialAssetTest, AnUpgradeThatLeavesEveryNameAsItWasReportsNoChange)
    {
        // Both actions match the material's property and count as renames, yet neither changes its name.
        const std::vector<std::pair<const char*, Action>> cases = {
            { "rename to itself", Rename("f", "f") },
            { "empty prefix", Action({ { "op", Text("renamePrefix") }, { "from", Text("") }, { "to", Text("x_") } }) },
        };
        for (const auto& [label, action] : cases)
        {
            m_trace.Clear();
            const Asset<MaterialTypeAsset> type = MakeType(2, { Update(2, { action }) });
            // `MakeType` can only record a failure, so the test stops here before an empty type is
            // dereferenced.
            ASSERT_TRUE(type.Get()) << label;
            OpenCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), type);
            creator.SetMaterialTypeVersion(1);
            creator.SetPropertyValue(VQ::Name("f"), MaterialPropertyValue(0.2f));
            // False although the update ran: the version still moves from 1 to 2. With the empty
            // prefix, "f" must stay "f" and not turn into "x_f", which the build below confirms by
            // finding 0.2 under "f".
            EXPECT_FALSE(type->GetMaterialVersionUpdates().ApplyVersionUpdates(creator.Building(), {})) << label;
            EXPECT_EQ(creator.Building().GetMaterialTypeVersion(), 2u) << label;

            // Built whole, the material is not told that automatic updates were applied to it.
            MaterialAssetCreator builder;
            // A second creator, because the first one's material has already been upgraded by hand
            // and would have nothing left to run.
            builder.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), type);
            builder.SetMaterialTypeVersion(1);
            builder.SetPropertyValue(VQ::Name("f"), MaterialPropertyValue(0.2f));
            Asset<MaterialAsset> material;
            ASSERT_TRUE(builder.End(material)) << label << ::testing::PrintToString(m_trace.Errors());
            EXPECT_EQ(ValueOf(*material.Get(), "f"), MaterialPropertyValue(0.2f)) << label;
            EXPECT_EQ(m_trace.Warnings(), Calls{}) << label;
        }
    }

    // Saves a finished material, loads it into a new object and follows it up to the init
    // broadcast, where the load is completed.
    TEST_F(MaterialAssetTest, AStoredMaterialLoadsItsValuesAndFinishesOnTheInitTick)
    {
        MaterialAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_type);
        creator.SetMaterialTypeVersion(1);
        creator.SetPropertyValue(VQ::Name("f"), 0.25f);
        // Set by name, but stored as the number 0 it was resolved to, which is what the loaded
        // material is checked for.
        creator.SetPropertyValue(VQ::Name("e"), Text("Low"));
        Asset<MaterialAsset> built;
        ASSERT_TRUE(creator.End(built));

        VQ::Data::AssetHandler& handler = HandlerOf<MaterialAsset>();
        const std::vector<VQ::u8> bytes = Save(handler, *built.Get());
        // The save form is readable text, so its fields can be looked up by name.
        const std::string text(bytes.begin(), bytes.end());
        for (const char* field : { "\"materialTypeAsset\"", "\"materialTypeVersion\"", "\"propertyValues\"" })
        {
            EXPECT_NE(text.find(field), std::string::npos) << field;
        }
        // The named list exists only while a material is being built; the product holds the
        // resolved values alone.
        EXPECT_EQ(text.find("namedPropertyValues"), std::string::npos);

        // The reference takes over the new, empty material, and the handler fills that object in
        // place.
        VQ::Data::Asset<VQ::Data::AssetData> loaded(new MaterialAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(handler, *loaded.GetData(), bytes), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        auto& material = *static_cast<MaterialAsset*>(loaded.GetData());
        EXPECT_EQ(material.GetMaterialTypeAsset().GetId(), m_type.GetId());
        EXPECT_EQ(material.GetMaterialTypeVersion(), 1u);
        // A loaded material stays connected to the bus until the init broadcast. Its type and
        // values can already be read before that, as the checks up to the broadcast show.
        EXPECT_TRUE(material.AssetInitBus::Handler::BusIsConnected());
        ASSERT_NE(material.GetMaterialTypeAsset().Get(), nullptr);
        EXPECT_EQ(material.GetPropertyValues(), built->GetPropertyValues());
        EXPECT_EQ(ValueOf(material, "e"), MaterialPropertyValue(0u));

        // Runs `PostLoadInit` on the connected material, which then leaves the bus. Calling it
        // again by hand must succeed without an assert.
        AssetInitBus::Broadcast(&AssetInitEvents::PostLoadInit);
        EXPECT_FALSE(material.AssetInitBus::Handler::BusIsConnected());
        EXPECT_TRUE(material.PostLoadInit());
        EXPECT_TRUE(material.InitializeNonSerializedData());
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    // A refused load must also leave the material off `AssetInitBus`, or the next broadcast would
    // reach an object that was never filled.
    TEST_F(MaterialAssetTest, UnreadableProductsAreRefusedAndNeverWaitForTheInitTick)
    {
        VQ::Data::AssetHandler& handler = HandlerOf<MaterialAsset>();
        const std::vector<VQ::u8> good = SavedMaterial();
        ASSERT_FALSE(good.empty());
        const std::string text(good.begin(), good.end());
        // Changes one digit in the first occurrence of the material's type id; 9 is the length of
        // the brace and eight digits. The replacement is made on a copy, so `text` is still whole
        // when it is cut in half below. If the id were not in the text, `replace` would throw.
        const std::string wrongType = std::string(text).replace(text.find("{522C7BE0"), 9, "{622C7BE0");
        for (const std::string& bytes : { std::string(), std::string("not an object stream"), text.substr(0, text.size() / 2), wrongType })
        {
            Asset<VQ::Data::AssetData> loaded(new MaterialAsset(), VQ::Data::AssetLoadBehavior::Default);
            EXPECT_EQ(Load(handler, *loaded.GetData(), std::vector<VQ::u8>(bytes.begin(), bytes.end())), VQ::Data::AssetHandler::LoadResult::Error)
                << bytes.size();
            EXPECT_FALSE(static_cast<MaterialAsset*>(loaded.GetData())->AssetInitBus::Handler::BusIsConnected());
        }
    }

    // A product with too few values still loads. The mismatch shows when the values are read, and
    // it is reported at each read, not just the first.
    TEST_F(MaterialAssetTest, AStoredValueListThatDoesNotMatchTheLayoutIsReportedOnEveryRead)
    {
        VQ::Data::AssetHandler& handler = HandlerOf<MaterialAsset>();
        std::vector<VQ::u8> bytes = SavedMaterial();
        ASSERT_FALSE(bytes.empty());
        std::string text(bytes.begin(), bytes.end());
        // Drop the last stored value element.
        const std::size_t last = text.rfind("<Class name=\"VQ::RPI::MaterialPropertyValue\"");
        ASSERT_NE(last, std::string::npos) << text;
        // The value element has another element inside it, so the first closing tag after `last`
        // ends the inner one and the second ends the element itself. The 8 added below is the
        // length of that closing tag, so it is erased as well.
        const std::size_t end = text.find("</Class>", text.find("</Class>", last) + 1);
        text.erase(last, end + 8 - last);
        bytes.assign(text.begin(), text.end());

        VQ::Data::Asset<VQ::Data::AssetData> loaded(new MaterialAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_EQ(Load(handler, *loaded.GetData(), bytes), VQ::Data::AssetHandler::LoadResult::LoadComplete) << text;
        auto& material = *static_cast<MaterialAsset*>(loaded.GetData());
        // Leaves only the messages of the two reads below.
        m_trace.Clear();
        // Four values less the erased one. The short list is returned as it is, so code that
        // indexes it by layout position cannot count on four entries.
        EXPECT_EQ(material.GetPropertyValues().size(), 3u);
        EXPECT_EQ(material.GetPropertyValues().size(), 3u);
        // Two copies of the message, one for each of the two reads.
        EXPECT_EQ(m_trace.Asserts(), Calls(2, "MaterialAsset should be finalized but does not have the right number of property values."));
    }

    // A material that was never given a type must answer its getters with null, empty or
    // unspecified values instead of failing. Its init may be tried more than once.
    TEST_F(MaterialAssetTest, AMaterialWithoutItsTypeAnswersEmptyAndCanBeRetried)
    {
        MaterialAsset material;
        // Connected by hand, as no handler has loaded this material. `PostLoadInit` must take it
        // off the bus even though it fails.
        material.AssetInitBus::Handler::BusConnect();
        EXPECT_FALSE(material.PostLoadInit());
        EXPECT_FALSE(material.AssetInitBus::Handler::BusIsConnected());
        EXPECT_FALSE(material.InitializeNonSerializedData());
        EXPECT_EQ(material.GetMaterialPropertiesLayout(), nullptr);
        EXPECT_EQ(material.GetGeneralShaderCollection().size(), 0u);
        EXPECT_EQ(material.GetMaterialTypeVersion(), MaterialAsset::UnspecifiedMaterialTypeVersion);
        EXPECT_EQ(material.GetMaterialTypeAsset().GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::PreLoad);
        const Calls asserts = m_trace.Asserts();
        // Exactly two asserts over the whole test. The size is asserted first because the next
        // line reads element 0.
        ASSERT_EQ(asserts.size(), 2u);
        EXPECT_NE(asserts[0].find("is not loaded"), std::string::npos) << asserts[0];
    }

    // Needs no fixture, since it reads only static type information. The ids are part of the
    // stored data: a product whose material type id differs in one digit is refused on load, so
    // changing an id here makes existing products unreadable.
    TEST(MaterialAssetIdentity, TypeIdsAndHandlerIdentityAreTheStoredOnes)
    {
        EXPECT_EQ(MaterialAsset::RTTI_Type(), VQ::Uuid::CreateString("{522C7BE0-501D-463E-92C6-15184A2B7AD8}"));
        EXPECT_STREQ(MaterialAsset::RTTI_TypeName(), "MaterialAsset");
        // The material must also answer to the id of a type it derives from, not just to its own.
        EXPECT_TRUE(MaterialAsset::RTTI_IsContainType(VQ::Uuid::CreateString("{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}")));
        const VQ::Uuid handlerId = VQ::Uuid::CreateString("{949DFEF5-6E19-4C81-8CF0-C764F474CCDD}");
        EXPECT_EQ(MaterialAssetHandler::RTTI_Type(), handlerId);
        EXPECT_STREQ(MaterialAssetHandler::RTTI_TypeName(), "MaterialAssetHandler");
        // The handler's type information does not list `AssetHandler`, so a cast that goes by
        // these ids cannot get from the handler to that base. The same holds for the material
        // type's handler below.
        EXPECT_FALSE(MaterialAssetHandler::RTTI_IsContainType(VQ::VqTypeInfo<VQ::Data::AssetHandler>::Uuid()));
        const VQ::Uuid typeHandlerId = VQ::Uuid::CreateString("{08568C59-CB7A-4F8F-AFCD-0B69F645B43F}");
        EXPECT_EQ(MaterialTypeAssetHandler::RTTI_Type(), typeHandlerId);
        EXPECT_STREQ(MaterialTypeAssetHandler::RTTI_TypeName(), "MaterialTypeAssetHandler");
        EXPECT_FALSE(MaterialTypeAssetHandler::RTTI_IsContainType(VQ::VqTypeInfo<VQ::Data::AssetHandler>::Uuid()));
    }
} // namespace
