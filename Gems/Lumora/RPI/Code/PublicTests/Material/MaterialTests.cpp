/*
 * Checks how a runtime material carries property changes through to its shaders, and what it does
 * when things happen to it in the middle of an event or a walk. Tests build a shader, a material
 * type over it, a material asset and then a material; setting a property marks it dirty, and
 * Compile writes it to shader parameters, shader options, enabled flags and functors. Functors and
 * listeners record what reached them, and the fixture's trace holds the errors, warnings and
 * asserts to compare. Several tests depend on the order in which the standard type declares its
 * properties, and the lifetime tests depend on holding the last reference to their material.
 */
#include "BytesOf.h"
#include "MaterialTestFixture.h"

#include <Lumora/RPI.Public/ColorManagement/TransformColor.h>
#include <Lumora/RPI.Public/Shader/ShaderVariant.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>
#include <Lumora/RPI.Reflect/Material/MaterialVersionUpdate.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using DataType = MaterialPropertyDataType;
    using Value = MaterialPropertyValue;

    using MaterialTestBytes::BytesOf;

    //! Counts its runs; depends on the properties it is given.
    class CountingFunctor final : public MaterialFunctor
    {
    public:
        // Turns each index into a bit of the dependency set, where an index is a property's
        // position in the order the type declares them. For the standard type { 2 } means
        // "roughness". An empty list leaves the set empty, and such a functor is expected to run
        // on a Compile whichever property changed.
        explicit CountingFunctor(std::initializer_list<uint32_t> dependencies)
        {
            for (uint32_t index : dependencies)
            {
                m_materialPropertyDependencies.set(index);
            }
        }
        void Process(MaterialFunctorAPI::RuntimeContext& context) override
        {
            // Both members describe the past runs: the count tells whether a Compile reached the
            // functor, and the handling is overwritten each time, so it belongs to the latest run.
            // The tests read them through raw pointers.
            ++m_runs;
            m_psoHandling = context.GetMaterialPropertyPsoHandling();
        }
        int m_runs = 0;
        // Starts at Error, so a test that expects Allowed or Warning cannot pass unless Process
        // has run.
        MaterialPropertyPsoHandling m_psoHandling = MaterialPropertyPsoHandling::Error;
    };

    //! Counts its runs in a material pipeline; depends on internal property 0.
    class PipelineFunctor final : public MaterialFunctor
    {
    public:
        // Bit 0 counts within the pipeline's internal properties, not the material's own. It fits
        // only a type whose first internal property in that pipeline is a bool, since Process
        // reads index 0 as one.
        PipelineFunctor() { m_materialPropertyDependencies.set(0); }
        void Process(MaterialFunctorAPI::PipelineRuntimeContext& context) override
        {
            ++m_runs;
            // Read during the run, so it shows whether the internal property already had its new
            // value when the functor was called, rather than after Compile had returned.
            m_seen = context.GetMaterialPropertyValue(MaterialPropertyIndex(0)).GetValue<bool>();
        }
        int m_runs = 0;
        bool m_seen = false;
    };

    // Adds the standard material type and short lookups to the runtime fixture. Tests that only
    // use a material go through Create, which keeps it alive to the end; tests about lifetime call
    // Material::Create themselves so that no hidden reference remains.
    class MaterialTest : public RpiTest::MaterialRuntimeTest
    {
    protected:
        void TearDown() override
        {
            // The base class releases its shaders and then takes down the asset environment. This
            // extra reference has to go first, as a member would otherwise live until the fixture
            // is destroyed, after that environment has ended.
            m_shader.Reset();
            MaterialRuntimeTest::TearDown();
        }

        //! Properties "flag" (bool, into shader input "flag"), "tint" (colour, into "tint"), "roughness" (float, into
        //! "roughness"), "fog" (bool, into shader option "o_fog"), "visible" (bool, enables the shader) and "count" (int).
        Asset<MaterialTypeAsset> StandardType(const std::vector<VQStd::intrusive_ptr<MaterialFunctor>>& functors = {})
        {
            // Replaces the member on every call, so m_shader belongs to the type made last. Of the
            // two options "o_fog" is claimed by the material below, while "o_system" is left
            // unclaimed so that system and global values can reach it.
            m_shader = MaterialShader(Layout({ Bool("o_fog", 0, 0), Bool("o_system", 1, 1) }));
            return MaterialType(
                [&](MaterialTypeAssetCreator& c)
                {
                    c.AddShader(m_shader, ShaderVariantId(), VQ::Name("main"));
                    c.ClaimShaderOptionOwnership(VQ::Name("o_fog"));
                    // A connection applies to the property currently being declared, so connect
                    // has to run between the begin and the end call.
                    const auto property = [&c](const char* name, DataType type, const std::function<void()>& connect)
                    {
                        c.BeginMaterialProperty(VQ::Name(name), type);
                        connect();
                        c.EndMaterialProperty();
                    };
                    // The order of these declarations is part of the contract with the tests, as
                    // it gives the indices: flag 0, tint 1, roughness 2, fog 3, visible 4, count
                    // 5. A property inserted before "roughness" would make CountingFunctor({ 2 })
                    // depend on something else.
                    property("flag", DataType::Bool, [&] { c.ConnectMaterialPropertyToShaderParameter(VQ::Name("flag")); });
                    property("tint", DataType::Color, [&] { c.ConnectMaterialPropertyToShaderParameter(VQ::Name("tint")); });
                    property("roughness", DataType::Float, [&] { c.ConnectMaterialPropertyToShaderParameter(VQ::Name("roughness")); });
                    property("fog", DataType::Bool, [&] { c.ConnectMaterialPropertyToShaderOptions(VQ::Name("o_fog")); });
                    property("visible", DataType::Bool, [&] { c.ConnectMaterialPropertyToShaderEnabled(VQ::Name("main")); });
                    // Connected to nothing on purpose: changing it makes the material dirty
                    // without touching a parameter, an option or a shader, which leaves the
                    // functors as the only thing to observe.
                    property("count", DataType::Int, [] {});
                    // The shader is enabled through this property, so the default must be true for
                    // tests that expect an enabled shader without setting anything. The callback
                    // tests also read this value back to show that the material still works.
                    c.SetPropertyValue(VQ::Name("visible"), Value(true));
                    c.SetPropertyValue(VQ::Name("tint"), Value(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f)));
                    for (const auto& functor : functors)
                    {
                        // The type shares ownership of the functors and the fixture keeps the
                        // type, so raw pointers that a test holds to them stay valid until
                        // TearDown.
                        c.AddMaterialFunctor(functor);
                    }
                });
        }

        // The fixture's list holds a reference until TearDown, which empties it before the
        // material system goes. A material made here therefore never ends in the middle of a test,
        // even if the test drops its own reference.
        VQ::Data::Instance<Material> Create(const Asset<MaterialAsset>& asset) { return Keep(Material::Create(asset)); }

        static MaterialPropertyIndex IndexOf(const Material& material, const char* name)
        {
            return material.GetMaterialPropertiesLayout()->FindPropertyIndex(VQ::Name(name));
        }
        // Looks at the first item of the general collection, so the type needs at least one shader
        // added without a pipeline name. The standard type has exactly one, "main".
        static ShaderOptionValue OptionValue(const Material& material, const char* option)
        {
            return material.GetGeneralShaderCollection()[0].GetShaderOptions()->GetValue(VQ::Name(option));
        }

        // Reload events are addressed by this asset's id, so tests send them with m_shader.GetId()
        // after making the type whose material should hear them.
        Asset<ShaderAsset> m_shader;
    };

    // Compares a default-constructed material, which was never initialised, with one made from an
    // asset, whose initialisation already includes a compile.
    TEST_F(MaterialTest, ANewMaterialNeedsCompilingAndAnInitialisedOneHasCompiled)
    {
        EXPECT_TRUE(Material().NeedsCompile());

        const Asset<MaterialTypeAsset> type = StandardType();
        const VQ::Data::Instance<Material> material = Create(MaterialOf(type));
        ASSERT_TRUE(material);
        EXPECT_FALSE(material->NeedsCompile());
        // Only a lower bound, because this type has properties and defaults. The exact value is
        // checked on the bare type below, where nothing but the initialisation itself can move the
        // id.
        EXPECT_GE(material->GetCurrentChangeId(), 2u);
        EXPECT_TRUE(material->GetPropertyDirtyFlags().none()) << "Init compiles, which clears the dirty set";
        EXPECT_TRUE(material->CanCompile());

        // A type without properties still moves the change id once and compiles.
        const VQ::Data::Instance<Material> bare = Create(MaterialOf(MaterialType([](MaterialTypeAssetCreator&) {})));
        ASSERT_TRUE(bare);
        EXPECT_EQ(bare->GetCurrentChangeId(), 2u);
        EXPECT_FALSE(bare->NeedsCompile());
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    // Uses one asset for every material here, so a difference between two of them comes from the
    // call that made them and not from their data.
    TEST_F(MaterialTest, CreateMakesSeparateMaterialsAndFindOrCreateSharesOne)
    {
        const Asset<MaterialAsset> asset = MaterialOf(StandardType());
        const VQ::Data::Instance<Material> first = Create(asset);
        const VQ::Data::Instance<Material> second = Create(asset);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        const VQ::Data::Instance<Material> shared = Keep(Material::FindOrCreate(asset));
        ASSERT_TRUE(shared);
        EXPECT_EQ(Keep(Material::FindOrCreate(asset)).get(), shared.get());
        // A material made by Create is not handed out by FindOrCreate, although it was made
        // earlier from the same asset.
        EXPECT_NE(shared.get(), first.get());
        // The type id is shared by materials of one type, while the instance id is separate for
        // each material, even when they come from the same asset.
        EXPECT_EQ(first->GetMaterialTypeId(), shared->GetMaterialTypeId());
        EXPECT_NE(first->GetMaterialInstanceId(), shared->GetMaterialInstanceId());
    }

    TEST_F(MaterialTest, OnlyAcceptedChangesMoveTheChangeIdByOne)
    {
        const VQ::Data::Instance<Material> material = Create(MaterialOf(StandardType()));
        ASSERT_TRUE(material);
        const MaterialPropertyIndex roughness = IndexOf(*material, "roughness");
        // The tests compare with this start value because initialisation has already moved the id.
        // From here 0.25 gives start + 1, the three refused calls add nothing, and 0.5 gives start
        // + 2.
        const Material::ChangeId start = material->GetCurrentChangeId();

        EXPECT_TRUE(material->SetPropertyValue(roughness, 0.25f));
        EXPECT_EQ(material->GetCurrentChangeId(), start + 1);
        EXPECT_TRUE(material->NeedsCompile());
        EXPECT_FALSE(material->SetPropertyValue(roughness, 0.25f)) << "the same value";
        EXPECT_FALSE(material->SetPropertyValue(roughness, int32_t(3))) << "the wrong type";
        EXPECT_FALSE(material->SetPropertyValue(MaterialPropertyIndex(), 1.0f)) << "no property";
        EXPECT_EQ(material->GetCurrentChangeId(), start + 1);
        EXPECT_TRUE(material->SetPropertyValue(roughness, Value(0.5f)));
        EXPECT_EQ(material->GetCurrentChangeId(), start + 2);
        EXPECT_EQ(material->GetPropertyValue<float>(roughness), 0.5f);

        EXPECT_TRUE(material->Compile());
        EXPECT_FALSE(material->NeedsCompile());
        // A second Compile finds nothing dirty and still returns true, so callers need not ask
        // NeedsCompile first. Compiling does not move the change id either; only accepted values
        // do.
        EXPECT_TRUE(material->Compile()) << "nothing to do is success";
        EXPECT_EQ(material->GetCurrentChangeId(), start + 2);
    }

    // Follows one property of each kind of connection: shader parameter, shader option and enabled
    // flag. It looks once after initialisation and once after a batch of changes, with a check
    // between setting and compiling.
    TEST_F(MaterialTest, CompileWritesDirtyPropertiesThroughTheirConnections)
    {
        const Asset<MaterialTypeAsset> type = StandardType();
        const VQ::Data::Instance<Material> material = Create(MaterialOf(type, { { "flag", Value(true) }, { "fog", Value(true) } }));
        ASSERT_TRUE(material);
        ASSERT_TRUE(material->GetMaterialShaderParameter());
        // A bool is written as an unsigned 1 or 0; a colour in ACEScg.
        EXPECT_EQ(ParameterBytes(*material, *type.Get(), "flag"), BytesOf(1u));
        const VQ::Color aces = TransformColor(VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), ColorSpaceId::LinearSRGB, ColorSpaceId::ACEScg);
        const std::vector<uint8_t> tint = ParameterBytes(*material, *type.Get(), "tint");
        // The copy below reads three floats, 3 * 4 = 12 bytes, so a shorter or missing member must
        // end the test here. Whatever follows the colour's three channels is not compared.
        ASSERT_GE(tint.size(), 12u);
        float rgb[3];
        std::memcpy(rgb, tint.data(), sizeof(rgb));
        EXPECT_FLOAT_EQ(rgb[0], aces.GetR());
        EXPECT_FLOAT_EQ(rgb[1], aces.GetG());
        EXPECT_FLOAT_EQ(rgb[2], aces.GetB());
        // The value index of a bool option is 0 for false and 1 for true, so "fog" set to true
        // shows up as index 1.
        EXPECT_EQ(OptionValue(*material, "o_fog").GetIndex(), 1u);
        EXPECT_TRUE(material->GetGeneralShaderCollection()[0].IsEnabled());

        EXPECT_TRUE(material->SetPropertyValue(IndexOf(*material, "flag"), false));
        EXPECT_TRUE(material->SetPropertyValue(IndexOf(*material, "fog"), false));
        EXPECT_TRUE(material->SetPropertyValue(IndexOf(*material, "visible"), false));
        // Four properties are changed before a single Compile, which shows that the dirty ones are
        // collected and applied together.
        EXPECT_TRUE(material->SetPropertyValue(IndexOf(*material, "roughness"), 0.75f));
        EXPECT_EQ(ParameterBytes(*material, *type.Get(), "flag"), BytesOf(1u)) << "nothing is written before Compile";
        EXPECT_TRUE(material->Compile());
        EXPECT_EQ(ParameterBytes(*material, *type.Get(), "flag"), BytesOf(0u));
        EXPECT_EQ(ParameterBytes(*material, *type.Get(), "roughness"), BytesOf(0.75f));
        EXPECT_EQ(OptionValue(*material, "o_fog").GetIndex(), 0u);
        EXPECT_FALSE(material->GetGeneralShaderCollection()[0].IsEnabled());
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(MaterialTest, FunctorsWithDependenciesRunOnlyWhenOneOfThemIsDirty)
    {
        // Index 2 is "roughness" in the standard type. The second functor names no dependency, so
        // comparing the two counts separates runs caused by a dirty dependency from runs that come
        // with any compile.
        auto* onRoughness = new CountingFunctor({ 2 });
        auto* always = new CountingFunctor({});
        const Asset<MaterialTypeAsset> type =
            StandardType({ VQStd::intrusive_ptr<MaterialFunctor>(onRoughness), VQStd::intrusive_ptr<MaterialFunctor>(always) });
        m_trace.Clear();
        const VQ::Data::Instance<Material> material = Create(MaterialOf(type));
        ASSERT_TRUE(material);
        // Creating the material compiles it once with its properties dirty, so both functors have
        // run exactly once before the test changes anything.
        EXPECT_EQ(onRoughness->m_runs, 1);
        EXPECT_EQ(always->m_runs, 1);
        EXPECT_EQ(onRoughness->m_psoHandling, MaterialPropertyPsoHandling::Allowed) << "while initialising";
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());

        // "count" is index 5, so the set { 2 } does not match and that functor stays at one run,
        // while the one without dependencies goes to two.
        EXPECT_TRUE(material->SetPropertyValue(IndexOf(*material, "count"), int32_t(4)));
        EXPECT_TRUE(material->Compile());
        EXPECT_EQ(onRoughness->m_runs, 1) << "property 5 is none of its dependencies";
        EXPECT_EQ(always->m_runs, 2);
        EXPECT_EQ(always->m_psoHandling, MaterialPropertyPsoHandling::Warning) << "the override, after initialisation";

        // The override is what a functor sees on compiles after initialisation: Warning until it
        // is set here, then Error. Changing "roughness" makes the dependent functor run a second
        // time and record it.
        material->SetPsoHandlingOverride(MaterialPropertyPsoHandling::Error);
        EXPECT_TRUE(material->SetPropertyValue(IndexOf(*material, "roughness"), 0.1f));
        EXPECT_TRUE(material->Compile());
        EXPECT_EQ(onRoughness->m_runs, 2);
        EXPECT_EQ(onRoughness->m_psoHandling, MaterialPropertyPsoHandling::Error);
    }

    TEST_F(MaterialTest, SystemShaderOptionsReachOnlyOptionsTheMaterialDoesNotOwn)
    {
        const VQ::Data::Instance<Material> material = Create(MaterialOf(StandardType()));
        ASSERT_TRUE(material);
        EXPECT_TRUE(material->MaterialOwnsShaderOption(VQ::Name("o_fog")));
        EXPECT_FALSE(material->MaterialOwnsShaderOption(VQ::Name("o_system")));

        // An option that no shader has is not an error: the call succeeds and reports 0 options
        // set. The result therefore has to be read as success plus count, and success alone does
        // not mean that something changed.
        const auto absent = material->SetSystemShaderOption(VQ::Name("o_nowhere"), ShaderOptionValue(1));
        ASSERT_TRUE(absent.IsSuccess());
        EXPECT_EQ(absent.GetValue(), 0u);
        const auto system = material->SetSystemShaderOption(VQ::Name("o_system"), ShaderOptionValue(1));
        ASSERT_TRUE(system.IsSuccess());
        EXPECT_EQ(system.GetValue(), 1u);
        EXPECT_EQ(OptionValue(*material, "o_system").GetIndex(), 1u);
        // Taken before the refused call, so both later comparisons show that neither the system
        // value nor the global value got through, whatever the option held to begin with.
        const ShaderOptionValue fogBefore = OptionValue(*material, "o_fog");
        EXPECT_FALSE(material->SetSystemShaderOption(VQ::Name("o_fog"), ShaderOptionValue(1)).IsSuccess());
        EXPECT_EQ(OptionValue(*material, "o_fog"), fogBefore);

        m_shaderSystem->SetGlobalShaderOption(VQ::Name("o_fog"), ShaderOptionValue(1));
        // The opposite of the 1 set on the material above, so the option must visibly go from 1 to
        // 0 when the global values are applied.
        m_shaderSystem->SetGlobalShaderOption(VQ::Name("o_system"), ShaderOptionValue(0));
        // Cleared after the setup so that the comparison below sees only what applying the global
        // options reports. One warning is expected, for "o_fog"; "o_system" is applied silently.
        m_trace.Clear();
        material->ApplyGlobalShaderOptions();
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Material: Shader option 'o_fog' is owned by this material. Global value for this option was ignored." });
        EXPECT_EQ(OptionValue(*material, "o_system").GetIndex(), 0u);
        EXPECT_EQ(OptionValue(*material, "o_fog"), fogBefore);
    }

    TEST_F(MaterialTest, ShaderItemVisitsStopAtTheFirstFalseAndUnknownPipelinesHaveNoShaders)
    {
        const Asset<ShaderAsset> second = MaterialShader(Layout({ Bool("o_fog", 0, 0) }));
        const Asset<MaterialTypeAsset> type = MaterialType(
            [&](MaterialTypeAssetCreator& c)
            {
                c.AddShader(MaterialShader(Layout({ Bool("o_fog", 0, 0) })), ShaderVariantId(), VQ::Name("a"));
                c.AddShader(second, ShaderVariantId(), VQ::Name("b"));
            });
        const VQ::Data::Instance<Material> material = Create(MaterialOf(type));
        ASSERT_TRUE(material);
        int visits = 0;
        material->ForAllShaderItems(
            [&](const VQ::Name& pipeline, const ShaderCollection::Item&)
            {
                // Shaders added without a material pipeline are visited under an empty pipeline
                // name.
                EXPECT_TRUE(pipeline.IsEmpty());
                ++visits;
                return false;
            });
        EXPECT_EQ(visits, 1);
        visits = 0;
        // The limit of 5 is never reached: the callback returns true at visits 1 and 2, and the
        // walk ends because the two items run out. The first walk stopped after 1 because its
        // callback returned false.
        material->ForAllShaderItemsWriteable([&](ShaderCollection::Item&) { return ++visits < 5; });
        EXPECT_EQ(visits, 2);
        // An unknown pipeline name yields an empty collection, so callers can loop over the result
        // without testing the name first.
        EXPECT_EQ(material->GetShaderCollection(VQ::Name("nowhere")).size(), 0u);
    }

    // Runs four cases, both kinds of walk combined with both ways of disturbing it. The callback
    // acts on its first visit only and always asks to go on, so an early end is the walk's own
    // decision.
    TEST_F(MaterialTest, AWalkOverTheShaderItemsSurvivesACallbackThatReinitialisesOrLetsGoOfTheMaterial)
    {
        struct Case
        {
            const char* name;
            bool writeable;
            bool reinitialise; // else it lets go of the last reference
            // The type has two shaders, so 2 means that the walk reached its end and 1 that it
            // stopped after the disturbing callback.
            int visits;
        };
        // The items of a material initialised again are new ones: the walk ends with the callback that did it. One
        // let go of lives until the walk is done.
        const Case cases[] = {
            { "re-initialised from the walk", false, true, 1 },
            { "re-initialised from the writeable walk", true, true, 1 },
            { "let go of from the walk", false, false, 2 },
            { "let go of from the writeable walk", true, false, 2 },
        };
        const Asset<MaterialTypeAsset> type = MaterialType(
            [&](MaterialTypeAssetCreator& c)
            {
                c.AddShader(MaterialShader(Layout({ Bool("o_fog", 0, 0) })), ShaderVariantId(), VQ::Name("a"));
                c.AddShader(MaterialShader(Layout({ Bool("o_fog", 0, 0) })), ShaderVariantId(), VQ::Name("b"));
            });
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Not kept by the fixture: the test's reference is the last one.
            VQ::Data::Instance<Material> material = Material::Create(MaterialOf(type));
            ASSERT_TRUE(material);
            // The walk is started through a plain pointer because the reference is set to null
            // inside the callback. After the walk this pointer may dangle, so the checks below go
            // through the handler or the reference instead.
            Material* const walked = material.get();
            // Connected to an event of the material: it is let go of when the material ends.
            Material::OnMaterialShaderVariantReadyEvent::Handler lifetime([] {});
            walked->ConnectEvent(lifetime);
            int visits = 0;
            const auto visit = [&]
            {
                EXPECT_TRUE(lifetime.IsConnected()) << "the walk went on in a material already gone";
                if (++visits == 1)
                {
                    if (c.reinitialise)
                    {
                        // Initialising again replaces the very items being walked, so going on to
                        // the second item would use the old collection.
                        EXPECT_EQ(walked->Init(*walked->GetAsset().Get()), VQ::RHI::ResultCode::Success);
                    }
                    else
                    {
                        material = nullptr;
                    }
                }
                // Returning true even after the first visit keeps the callback's answer out of the
                // result: a count of 1 can then only come from the walk noticing the new items.
                return true;
            };
            if (c.writeable)
            {
                walked->ForAllShaderItemsWriteable([&](ShaderCollection::Item&) { return visit(); });
            }
            else
            {
                walked->ForAllShaderItems([&](const VQ::Name&, const ShaderCollection::Item&) { return visit(); });
            }
            EXPECT_EQ(visits, c.visits);
            EXPECT_EQ(lifetime.IsConnected(), c.reinitialise) << "a material let go of ends once the walk is done";
            // Set only in the cases that initialise again. The size must be 2, not 4, so the new
            // items replace the old ones and are not appended to them.
            if (material)
            {
                EXPECT_EQ(material->GetGeneralShaderCollection().size(), 2u);
            }
        }
    }

    TEST_F(MaterialTest, ARenamedPropertyIsFoundUnderItsNewNameWithAWarning)
    {
        const Asset<MaterialTypeAsset> type = MaterialType(
            [](MaterialTypeAssetCreator& c)
            {
                c.BeginMaterialProperty(VQ::Name("gloss"), DataType::Float);
                c.EndMaterialProperty();
                // The type's version matches the update's version, 2, and the update tells that
                // "shine" became "gloss" on the way there. Only "gloss" exists as a property, at
                // index 0.
                c.SetVersion(2);
                MaterialVersionUpdate update(2);
                update.AddAction(MaterialVersionUpdate::Action(
                    { { "op", Value(VQStd::string("rename")) }, { "from", Value(VQStd::string("shine")) }, { "to", Value(VQStd::string("gloss")) } }));
                c.AddVersionUpdate(update);
            });
        const VQ::Data::Instance<Material> material = Create(MaterialOf(type));
        ASSERT_TRUE(material);
        m_trace.Clear();
        // Starts as true so that the check shows the call writing false for a name that needed no
        // renaming, rather than leaving the flag alone.
        bool renamed = true;
        EXPECT_EQ(material->FindPropertyIndex(VQ::Name("gloss"), &renamed).GetIndex(), 0u);
        EXPECT_FALSE(renamed);
        VQ::Name newName;
        EXPECT_EQ(material->FindPropertyIndex(VQ::Name("shine"), &renamed, &newName).GetIndex(), 0u);
        EXPECT_TRUE(renamed);
        EXPECT_EQ(newName, VQ::Name("gloss"));
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Material: Material property 'shine' has been renamed to 'gloss'. Consider updating "
                                                                 "the corresponding source data." });
        // The flag is still true from the lookup before, so this also shows that it is reset when
        // the name is not found. The failure is told by an invalid index.
        EXPECT_FALSE(material->FindPropertyIndex(VQ::Name("unknown"), &renamed).IsValid());
        EXPECT_FALSE(renamed);
    }

    TEST_F(MaterialTest, AShaderReloadReinitialisesKeepingValuesAndOneRegistration)
    {
        const VQ::Data::Instance<Material> material = Create(MaterialOf(StandardType()));
        ASSERT_TRUE(material);
        const int32_t instance = material->GetMaterialInstanceId();
        // Set but not compiled, so the reload has to carry over a value that no shader parameter
        // has received yet.
        EXPECT_TRUE(material->SetPropertyValue(IndexOf(*material, "roughness"), 0.6f));
        const Material::ChangeId before = material->GetCurrentChangeId();

        // The bus is addressed by the shader asset's id, which is how a material hears only of the
        // shaders it uses.
        ShaderReloadNotificationBus::Event(m_shader.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, m_shader);
        EXPECT_EQ(material->GetPropertyValue<float>(IndexOf(*material, "roughness")), 0.6f);
        EXPECT_GT(material->GetCurrentChangeId(), before);
        EXPECT_FALSE(material->NeedsCompile());
        EXPECT_EQ(material->GetMaterialInstanceId(), instance) << "the old registration went first, so the slot is reused";
        const VQ::Data::Instance<Material> other = Create(MaterialOf(m_types.back()));
        ASSERT_TRUE(other);
        // With the first material still on its one slot, the next material gets the number after
        // it. A registration left behind by the reload would have taken that slot.
        EXPECT_EQ(other->GetMaterialInstanceId(), instance + 1) << "the material system holds one slot per live material";
    }

    TEST_F(MaterialTest, HandlersConnectedWhileTheVariantEventRunsAreKeptForTheNextSignal)
    {
        const VQ::Data::Instance<Material> material = Create(MaterialOf(StandardType()));
        ASSERT_TRUE(material);
        std::vector<std::string> calls;
        // Declared before the early handler because that one's callback captures it and connects
        // it from within the running event.
        Material::OnMaterialShaderVariantReadyEvent::Handler late([&] { calls.push_back("late"); });
        Material::OnMaterialShaderVariantReadyEvent::Handler early(
            [&]
            {
                calls.push_back("early");
                // The early handler runs on both signals; without this test it would connect the
                // late one a second time.
                if (!late.IsConnected())
                {
                    material->ConnectEvent(late);
                }
            });
        material->ConnectEvent(early);

        // The variant is only read for its name in the reload trace.
        const ShaderVariant variant;
        const auto signal = [&] { ShaderReloadNotificationBus::Event(m_shader.GetId(), &ShaderReloadNotifications::OnShaderVariantReinitialized, variant); };
        signal();
        // A handler connected during a signal is not called by that same signal. The first signal
        // therefore gives one call and the second gives two, in the order of connection.
        EXPECT_EQ(calls, std::vector<std::string>{ "early" });
        signal();
        EXPECT_EQ(calls, (std::vector<std::string>{ "early", "early", "late" }));
    }

    TEST_F(MaterialTest, AHandlerOfTheVariantEventMayLetGoOfTheLastReferenceToTheMaterial)
    {
        // Its owner, told that the variant is ready, drops the material: the material ends after the event, not in it.
        VQ::Data::Instance<Material> material = Material::Create(MaterialOf(StandardType()));
        ASSERT_TRUE(material);
        int calls = 0;
        Material::OnMaterialShaderVariantReadyEvent::Handler dropper(
            [&]
            {
                ++calls;
                material = nullptr;
            });
        material->ConnectEvent(dropper);
        const ShaderVariant variant;
        ShaderReloadNotificationBus::Event(m_shader.GetId(), &ShaderReloadNotifications::OnShaderVariantReinitialized, variant);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(material);
        // The event belongs to the material, so the handler being disconnected shows that the
        // material has really ended, and not merely that this test's reference is null.
        EXPECT_FALSE(dropper.IsConnected());
        // The material is gone from the bus too: another signal reaches nobody.
        ShaderReloadNotificationBus::Event(m_shader.GetId(), &ShaderReloadNotifications::OnShaderVariantReinitialized, variant);
        EXPECT_EQ(calls, 1);
    }

    //! The last reference to a material, and the shader whose reloads it follows.
    struct ReloadedMaterial
    {
        // Copies the reference into the subject; once the caller's temporary is gone, the subject
        // holds the only one. Resetting the subject thus ends the material.
        static std::unique_ptr<ReloadedMaterial> Of(const VQ::Data::Instance<Material>& material, const Asset<ShaderAsset>& shader)
        {
            auto subject = std::make_unique<ReloadedMaterial>();
            subject->m_material = material;
            // An ASSERT macro returns without a value and would not compile in a function that
            // returns one, so a failed creation is recorded here and the subject is still handed
            // back.
            EXPECT_TRUE(subject->m_material);
            subject->m_shader = shader;
            return subject;
        }

        VQ::Data::Instance<Material> m_material;
        Asset<ShaderAsset> m_shader;
    };

    // Supplies the four steps the callback matrix needs: make a subject, subscribe a callback,
    // trigger the event and ask the subject whether it still works. The callback matrix then
    // drives them through its own cases.
    TEST_F(MaterialTest, TheVariantReadyHandlersSurviveWhatTheOtherHandlersDo)
    {
        // The subject is the last reference to the material; the trigger holds nothing of it, as it may be gone.
        VqTest::CallbackCalls<ReloadedMaterial> calls;
        // StandardType replaces m_shader while the arguments are evaluated. This works in either
        // order because Of takes the shader by reference and reads it in its body, when the new
        // one is in place; a parameter taken by value could copy the previous shader.
        calls.make = [this] { return ReloadedMaterial::Of(Material::Create(MaterialOf(StandardType())), m_shader); };
        calls.subscribe = [](ReloadedMaterial& subject, std::function<void()> callback) -> VqTest::CallbackCalls<ReloadedMaterial>::Token
        {
            // The shared pointer is the subscription: as long as the token lives the handler does,
            // and releasing it destroys the handler, which ends the connection.
            auto handler = std::make_shared<Material::OnMaterialShaderVariantReadyEvent::Handler>(std::move(callback));
            subject.m_material->ConnectEvent(*handler);
            return handler;
        };
        calls.trigger = [](ReloadedMaterial& subject)
        {
            // Copied out before the event, as a handler may destroy the subject while the event
            // runs.
            const VQ::Data::AssetId shader = subject.m_shader.GetId();
            const ShaderVariant variant;
            ShaderReloadNotificationBus::Event(shader, &ShaderReloadNotifications::OnShaderVariantReinitialized, variant);
        };
        calls.ask = [this](ReloadedMaterial& subject)
        { EXPECT_EQ(subject.m_material->GetPropertyValue<bool>(IndexOf(*subject.m_material, "visible")), true); };
        VqTest::RunCallbackMatrix(calls);
    }

    //! Tells of one shader asset's reinitialisations; connected after the material, so it runs after its handler.
    class ShaderAssetListener : public ShaderReloadNotificationBus::Handler
    {
    public:
        ShaderAssetListener(const VQ::Data::AssetId& id, std::function<void()> onReinitialized)
            : m_onReinitialized(std::move(onReinitialized))
        {
            // Connects in the body, after the callback has been stored, so an event can never find
            // the listener without its callback.
            BusConnect(id);
        }
        // Disconnects before the members are destroyed, so no event reaches a listener whose
        // callback is already gone.
        ~ShaderAssetListener() override { BusDisconnect(); }
        void OnShaderAssetReinitialized(const Asset<ShaderAsset>&) override { m_onReinitialized(); }

    private:
        std::function<void()> m_onReinitialized;
    };

    TEST_F(MaterialTest, AShaderReloadReinitialisesTheMaterialOnceWhateverItsOtherHandlersDo)
    {
        VqTest::CallbackCalls<ReloadedMaterial> calls;
        calls.make = [this] { return ReloadedMaterial::Of(Material::Create(MaterialOf(StandardType())), m_shader); };
        calls.subscribe = [](ReloadedMaterial& subject, std::function<void()> callback) -> VqTest::CallbackCalls<ReloadedMaterial>::Token
        { return std::make_shared<ShaderAssetListener>(subject.m_shader.GetId(), std::move(callback)); };
        // The subject may be gone when the event returns: the trigger holds nothing of it.
        calls.trigger = [](ReloadedMaterial& subject)
        {
            // A copy of the asset reference, not a reference into the subject, because it is
            // passed to handlers that may run after another one has destroyed the subject.
            const Asset<ShaderAsset> shader = subject.m_shader;
            ShaderReloadNotificationBus::Event(shader.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, shader);
        };
        calls.ask = [this](ReloadedMaterial& subject)
        {
            EXPECT_FALSE(subject.m_material->NeedsCompile());
            EXPECT_EQ(subject.m_material->GetPropertyValue<bool>(IndexOf(*subject.m_material, "visible")), true);
        };
        VqTest::RunCallbackMatrix(calls);

        std::unique_ptr<ReloadedMaterial> subject = calls.make();
        const Asset<ShaderAsset> shader = subject->m_shader;
        const auto reload = [&shader] { ShaderReloadNotificationBus::Event(shader.GetId(), &ShaderReloadNotifications::OnShaderAssetReinitialized, shader); };
        Material::ChangeId before = subject->m_material->GetCurrentChangeId();
        reload();
        // Measures how far one reload moves the change id with no other listener on the bus. The
        // next reload must move it by the same amount; a material initialised twice in one walk
        // would move it further.
        const Material::ChangeId alone = subject->m_material->GetCurrentChangeId() - before;
        EXPECT_GT(alone, 0u);
        bool release = false;
        // Connected after the material, but the material's first reload with this listener present
        // moves it behind the listener. The flag stays false for that reload, so the same listener
        // can first be a bystander and then release the material.
        ShaderAssetListener releasing(shader.GetId(), [&] {
            if (release)
            {
                subject.reset();
            }
        });
        before = subject->m_material->GetCurrentChangeId();
        reload();
        EXPECT_EQ(subject->m_material->GetCurrentChangeId() - before, alone) << "the handler reconnects during the walk and must not be reached again";
        // Reconnected by its reload, the material now comes after the listener: released there, it is not reached.
        release = true;
        // The listener now comes first and destroys the subject. The walk must cope with a handler
        // that disappears before its turn, which the null subject and the empty assert list
        // confirm.
        reload();
        EXPECT_EQ(subject, nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(MaterialTest, InitReportsWhatStopsIt)
    {
        const Asset<MaterialAsset> asset = MaterialOf(StandardType());
        // The asset is made first, while the environment is complete; from here on only creating a
        // material lacks its system.
        m_materialSystem->Shutdown();
        m_trace.Clear();
        // Built directly instead of through Create, because the instance database is gone together
        // with the material system and Init could not be reached that way.
        Material orphan;
        EXPECT_EQ(orphan.Init(*asset.Get()), VQ::RHI::ResultCode::Fail);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Material: MaterialInstanceHandlerInterface is not registered" });
        // -1 marks a material that has no registration with the material system, as Init failed
        // before it could get one.
        EXPECT_EQ(orphan.GetMaterialTypeId(), -1);

        // Without the material system there is no database either: no material, and no crash.
        m_trace.Clear();
        EXPECT_FALSE(Material::Create(asset));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "InstanceDatabase<Material> has not been initialized yet." });
    }

    TEST_F(MaterialTest, MaterialPipelinesGetTheirOwnShadersInternalPropertiesAndFunctors)
    {
        const VQ::Name forward("forward");
        // The type takes ownership when the functor is added below; the raw pointer stays usable
        // because the fixture keeps the type.
        auto* functor = new PipelineFunctor();
        const Asset<MaterialTypeAsset> type = MaterialType(
            [&](MaterialTypeAssetCreator& c)
            {
                c.AddShader(MaterialShader(Layout({ Bool("o_fog", 0, 0) })), ShaderVariantId(), VQ::Name("shadow"),
                    ShaderCollection::Item::DrawItemType::Raster, forward);
                // The pipeline name makes this an internal property of "forward", indexed apart
                // from the material's own. As the first one there it has index 0, the index
                // PipelineFunctor depends on and reads.
                c.BeginMaterialProperty(VQ::Name("castShadows"), DataType::Bool, forward);
                c.ConnectMaterialPropertyToShaderEnabled(VQ::Name("shadow"));
                c.EndMaterialProperty();
                c.SetPropertyValue(VQ::Name("castShadows"), Value(true), forward);
                c.AddMaterialFunctor(VQStd::intrusive_ptr<MaterialFunctor>(functor), forward);
                c.BeginMaterialProperty(VQ::Name("shadows"), DataType::Bool);
                // Links by name from the material's property to the internal one. Users set
                // "shadows"; the pipeline's shader and functor see only "castShadows".
                c.ConnectMaterialPropertyToInternalProperty(VQ::Name("castShadows"));
                c.EndMaterialProperty();
                c.SetPropertyValue(VQ::Name("shadows"), Value(true));
            });
        const VQ::Data::Instance<Material> material = Create(MaterialOf(type));
        ASSERT_TRUE(material);
        ASSERT_EQ(material->GetShaderCollection(forward).size(), 1u);
        EXPECT_TRUE(material->GetShaderCollection(forward)[0].IsEnabled());
        EXPECT_EQ(functor->m_runs, 1);
        std::vector<std::string> visited;
        material->ForAllShaderItems(
            [&](const VQ::Name& pipeline, const ShaderCollection::Item& item)
            {
                visited.push_back(std::string(pipeline.GetStringView()) + ":" + std::string(item.GetShaderTag().GetStringView()));
                return true;
            });
        // The only shader was added for the pipeline, so the walk visits one item, under the
        // pipeline's name and with the tag given to AddShader.
        EXPECT_EQ(visited, std::vector<std::string>{ "forward:shadow" });

        // The material property writes the internal one, which the same Compile applies to the pipeline's shader.
        EXPECT_TRUE(material->SetPropertyValue(material->FindPropertyIndex(VQ::Name("shadows")), false));
        // Setting "shadows" to false makes this Compile write false to "castShadows", which
        // disables the shader tagged "shadow" and, as property 0 is now dirty, runs the functor a
        // second time with the new value.
        EXPECT_TRUE(material->Compile());
        EXPECT_FALSE(material->GetShaderCollection(forward)[0].IsEnabled());
        EXPECT_EQ(functor->m_runs, 2);
        EXPECT_FALSE(functor->m_seen);
        // Materials work on their own copy of the shader items. If the type's items changed here,
        // other materials of the type would start out with the shader disabled.
        EXPECT_TRUE(type->GetMaterialPipelinePayloads().at(forward).m_shaderCollection[0].IsEnabled()) << "the type's shaders stay as they are";
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(MaterialTest, AMaterialWhoseAssetIsNotReadyDoesNotInitialise)
    {
        const Asset<MaterialAsset> asset = MaterialOf(StandardType());
        // Wraps a bare asset object that no creator has finished, so it exists but is not ready.
        // Init takes the asset itself, which makes its state, not a null pointer, the thing under
        // test.
        const Asset<MaterialAsset> unready(new MaterialAsset(), VQ::Data::AssetLoadBehavior::Default);
        m_trace.Clear();
        Material material;
        EXPECT_EQ(material.Init(*unready.Get()), VQ::RHI::ResultCode::Fail);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // Finding the text at position 0 makes this a prefix comparison; the id that follows in
        // the message is left out of it.
        EXPECT_EQ(m_trace.Errors()[0].rfind("Material: Material::Init failed because shader asset is not ready. materialAsset uuid=", 0), 0u);
        EXPECT_FALSE(material.CanCompile());
        // After a failed Init the material refuses to compile and returns false, unlike a valid
        // material with nothing to do, where Compile returns true.
        EXPECT_FALSE(material.Compile());
        EXPECT_EQ(material.GetMaterialTypeId(), -1);
    }
} // namespace
