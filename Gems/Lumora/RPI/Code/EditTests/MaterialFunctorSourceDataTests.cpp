/*
 * Checks how a JSON entry with a "type" name and "args" becomes a functor source object, and how
 * that object creates a runtime functor. The registry maps names to type ids and back; a holder
 * uses it with the serialize context to make the object on load and to find the name on store. The
 * fixture reflects the classes, starts one registry and registers the "Scale" kind, on which the
 * tests build. Besides the plain path they cover refused entries, registries that start and stop
 * beside each other, names changed by a context, and holders that share an object.
 */
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>

#include <MaterialJsonFixture.h>
#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    namespace JSR = VQ::JsonSerializationResult;

    //! A functor kind as a host would offer one: it reads the property it names and writes one parameter.
    class ScaleFunctorSourceData : public MaterialFunctorSourceData
    {
    public:
        // This id joins the two registrations: the registry leads from "Scale" to the id, and the
        // serialize context from the id to the class.
        VQ_RTTI(ScaleFunctorSourceData, "{6A0C5E3B-0E0F-4D1B-9F4B-2F8D1C7A5E61}", MaterialFunctorSourceData);
        VQ_CLASS_ALLOCATOR(ScaleFunctorSourceData, VQ::SystemAllocator);

        // The field names are the keys read from "args" and written back on store. Naming the base
        // class here records that the object may be held as a functor source.
        static void Reflect(VQ::SerializeContext* serialize)
        {
            serialize->Class<ScaleFunctorSourceData, MaterialFunctorSourceData>()
                ->Version(1)
                ->Field("property", &ScaleFunctorSourceData::m_property)
                ->Field("factor", &ScaleFunctorSourceData::m_factor);
        }

        // Resolves m_property through the context, so a name context may turn "roughness" into
        // "base.roughness" before the layout is searched. Success carries a functor that depends
        // on that property and lists the shader parameters under their contextual names.
        FunctorResult CreateFunctor(const RuntimeContext& context) const override
        {
            VQStd::intrusive_ptr<MaterialFunctor> functor(new MaterialFunctor);
            const MaterialPropertyIndex index = context.FindMaterialPropertyIndex(VQ::Name(std::string_view(m_property)));
            // The lookup has already reported the unknown name, so this adds no message. The new
            // functor is freed with its pointer.
            if (!index.IsValid())
            {
                return FunctorResult::Failure();
            }
            AddMaterialPropertyDependency(functor, index);
            SetFunctorShaderParameter(functor, GetMaterialShaderParameters(context.GetNameContext()));
            return FunctorResult::Success(functor);
        }

        VQStd::string m_property;
        // The tests use 1 to tell a default from a value that was read, such as 2.5.
        float m_factor = 1.0f;
    };

    //! Reflected, but never registered as a functor kind.
    class UnregisteredFunctorSourceData : public MaterialFunctorSourceData
    {
    public:
        VQ_RTTI(UnregisteredFunctorSourceData, "{0D5B3F8E-8C21-4B70-A1E2-9E6F4C3B2A10}", MaterialFunctorSourceData);
        VQ_CLASS_ALLOCATOR(UnregisteredFunctorSourceData, VQ::SystemAllocator);
    };

    class MaterialFunctorSourceDataTest : public RpiEditTest::MaterialJsonTest
    {
    protected:
        MaterialFunctorSourceDataTest()
        {
            MaterialFunctor::Reflect(&m_serialize);
            MaterialFunctorSourceData::Reflect(&m_serialize);
            ScaleFunctorSourceData::Reflect(&m_serialize);
            // Reflected without fields, so what sets this class apart is that the registry has no
            // name for it.
            m_serialize.Class<UnregisteredFunctorSourceData, MaterialFunctorSourceData>();
            // Init makes this registry the one that Get() answers, which is how the holder's load
            // and store come to use it.
            m_registry.Init();
            m_registry.RegisterMaterialFunctor("Scale", VQ::VqTypeInfo<ScaleFunctorSourceData>::Uuid());
        }
        ~MaterialFunctorSourceDataTest() override
        {
            // Ends the registration before the member is destroyed, so the next test's registry
            // can take its place.
            m_registry.Shutdown();
        }

        struct Loaded
        {
            MaterialFunctorSourceDataHolder m_holder;
            // A starting value, overwritten by the result of the load.
            JSR::ResultCode m_result{ JSR::Tasks::ReadField };
            std::vector<std::string> m_messages;
        };
        Loaded LoadHolder(const char* json)
        {
            Loaded loaded;
            loaded.m_result = Load(loaded.m_holder, json, &loaded.m_messages);
            return loaded;
        }

        MaterialFunctorSourceDataRegistration m_registry;
    };

    TEST_F(MaterialFunctorSourceDataTest, AnEntryBecomesAnObjectOfItsRegisteredKind)
    {
        const Loaded full = LoadHolder(R"({"type": "Scale", "args": {"property": "roughness", "factor": 2.5}})");
        // The cast gives null for an object of another kind, so the assertion below checks the
        // kind as well as the presence of an object.
        const auto* scale = VQ::RttiCast<const ScaleFunctorSourceData>(full.m_holder.GetActualSourceData().get());
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->m_property, "roughness");
        EXPECT_EQ(scale->m_factor, 2.5f);
        EXPECT_EQ(full.m_result.GetProcessing(), JSR::Processing::Completed);
        EXPECT_EQ(full.m_messages.back(), "Successfully processed MaterialFunctorSourceData.");

        // Without "args" the object keeps its defaults.
        const Loaded bare = LoadHolder(R"({"type": "Scale"})");
        const auto* defaults = VQ::RttiCast<const ScaleFunctorSourceData>(bare.m_holder.GetActualSourceData().get());
        ASSERT_NE(defaults, nullptr);
        EXPECT_EQ(defaults->m_factor, 1.0f);
        EXPECT_TRUE(defaults->m_property.empty());

        // The entry is written back under its registered name.
        const std::string stored = Store(full.m_holder);
        // Searches for fragments so that the order of the keys does not matter. They have no
        // blanks because the stored text is compact.
        EXPECT_NE(stored.find(R"("type":"Scale")"), std::string::npos) << stored;
        EXPECT_NE(stored.find(R"("factor":2.5)"), std::string::npos) << stored;
        EXPECT_NE(stored.find(R"("property":"roughness")"), std::string::npos) << stored;
    }

    TEST_F(MaterialFunctorSourceDataTest, BadEntriesAreReportedAndLeaveTheHolderAsItWas)
    {
        const struct
        {
            const char* m_json;
            const char* m_message;
            JSR::Outcomes m_outcome;
        } cases[] = {
            { R"({})", "Functor type name is not specified.", JSR::Outcomes::Missing },
            { R"("Scale")", "Material functor data must be a JSON object.", JSR::Outcomes::Unsupported },
            { R"([1, 2])", "Material functor data must be a JSON object.", JSR::Outcomes::Unsupported },
            { R"({"type": "Blur"})", "Functor type name is not registered.", JSR::Outcomes::Unsupported },
        };
        for (const auto& c : cases)
        {
            Loaded loaded;
            // An object put in beforehand shows whether a refused entry touches the holder: the
            // same pointer must still be there afterwards.
            const VQStd::intrusive_ptr<MaterialFunctorSourceData> before(new ScaleFunctorSourceData);
            loaded.m_holder = MaterialFunctorSourceDataHolder(before);
            loaded.m_result = Load(loaded.m_holder, c.m_json, &loaded.m_messages);
            // Asserted because back() on an empty vector is undefined.
            ASSERT_FALSE(loaded.m_messages.empty()) << c.m_json;
            EXPECT_EQ(loaded.m_messages.back(), c.m_message) << c.m_json;
            EXPECT_EQ(loaded.m_result.GetOutcome(), c.m_outcome) << c.m_json;
            EXPECT_EQ(loaded.m_holder.GetActualSourceData(), before) << c.m_json;
        }
        // The list covers the whole loop and holds a single warning. Just "Blur" gets as far as a
        // lookup that warns; the other entries are refused without one.
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Material Functor: Material functor name \"Blur\" was NOT registered!" });

        // A registered name whose class the serialize context does not know.
        m_registry.RegisterMaterialFunctor("Ghost", VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"));
        // The name is found this time and the search for its class fails, so the message differs
        // from the one for "Blur".
        EXPECT_EQ(LoadHolder(R"({"type": "Ghost"})").m_messages.back(), "Class data is not registered in the SerializeContext.");
    }

    TEST_F(MaterialFunctorSourceDataTest, HostileTypesAndArgumentsNeverPutAForeignObjectInTheHolder)
    {
        // A name registered for a reflected class that is no functor source: its object cannot be held as one.
        m_registry.RegisterMaterialFunctor("Parameter", VQ::VqTypeInfo<MaterialFunctorShaderParameter>::Uuid());
        // A number, an array and null in place of the type name are answered like an unknown name.
        // "Parameter" gets further, as its name and class are both known, and is refused for not
        // deriving from the functor source class.
        const struct
        {
            const char* m_json;
            const char* m_message;
        } refused[] = {
            { R"({"type": 7})", "Functor type name is not registered." },
            { R"({"type": ["Scale"]})", "Functor type name is not registered." },
            { R"({"type": null, "args": {"factor": 3}})", "Functor type name is not registered." },
            { R"({"type": "Parameter", "args": {"name": "m_x"}})", "Functor type is not a material functor source." },
        };
        for (const auto& c : refused)
        {
            Loaded loaded;
            const VQStd::intrusive_ptr<MaterialFunctorSourceData> before(new ScaleFunctorSourceData);
            loaded.m_holder = MaterialFunctorSourceDataHolder(before);
            loaded.m_result = Load(loaded.m_holder, c.m_json, &loaded.m_messages);
            ASSERT_FALSE(loaded.m_messages.empty()) << c.m_json;
            EXPECT_EQ(loaded.m_messages.back(), c.m_message) << c.m_json;
            // The result has to show the refusal too, for callers that look at the code and not at
            // the messages.
            EXPECT_NE(loaded.m_result.GetProcessing(), JSR::Processing::Completed) << c.m_json;
            EXPECT_EQ(loaded.m_holder.GetActualSourceData(), before) << c.m_json;
        }

        // Arguments of the wrong shape do not stop the load: the object of the named kind is taken with its
        // defaults, and the result tells that not all was read.
        for (const char* json : { R"({"type": "Scale", "args": "text"})", R"({"type": "Scale", "args": [1, 2]})",
                 R"({"type": "Scale", "args": {"factor": "big", "property": 5}})" })
        {
            // A fresh holder starts empty, so the object found in it was made by this load.
            const Loaded loaded = LoadHolder(json);
            const auto* scale = VQ::RttiCast<const ScaleFunctorSourceData>(loaded.m_holder.GetActualSourceData().get());
            ASSERT_NE(scale, nullptr) << json;
            // In the last entry "big" is no number and the factor stays 1. In the first two "args"
            // is no object, so there is no member to read.
            EXPECT_EQ(scale->m_factor, 1.0f) << json;
            EXPECT_NE(loaded.m_result.GetProcessing(), JSR::Processing::Completed) << json;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(MaterialFunctorSourceDataTest, StoringAnUnregisteredOrEmptyHolderWritesAnEmptyObject)
    {
        std::vector<std::string> messages;
        const MaterialFunctorSourceDataHolder unregistered(VQStd::intrusive_ptr<MaterialFunctorSourceData>(new UnregisteredFunctorSourceData));
        // Without a registered name there is no "type" to write, and "args" alone could not be
        // loaded again, so the result is an empty object with the reason in the messages.
        EXPECT_EQ(Store(unregistered, &messages), "{}");
        EXPECT_EQ(messages.back(), "Functor name is not registered.");

        messages.clear();
        // A holder without an object gives the same text as an unregistered one, and the message
        // tells the two apart.
        EXPECT_EQ(Store(MaterialFunctorSourceDataHolder(), &messages), "{}");
        EXPECT_EQ(messages.back(), "No actual functor source data lives in this holder.");
    }

    TEST_F(MaterialFunctorSourceDataTest, ARegisteredNameKeepsItsFirstTypeId)
    {
        const VQ::Uuid scale = VQ::VqTypeInfo<ScaleFunctorSourceData>::Uuid();
        const VQ::Uuid other = VQ::VqTypeInfo<UnregisteredFunctorSourceData>::Uuid();
        // The same name with the same type id changes nothing, so it is reported as a warning.
        m_registry.RegisterMaterialFunctor("Scale", scale);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Material Functor: Material functor name \"Scale\" was already registered!" });
        // The same name with another id is a conflict and is reported as an error. The first id
        // stays, so entries named "Scale" keep their meaning.
        m_registry.RegisterMaterialFunctor("Scale", other);
        EXPECT_EQ(m_trace.Errors(),
            std::vector<std::string>{ "Material Functor: Material functor name \"Scale\" was already registered with a different type Id!" });
        EXPECT_EQ(m_registry.FindMaterialFunctorTypeIdByName("Scale"), scale);
        EXPECT_EQ(m_registry.FindMaterialFunctorNameByTypeId(scale), "Scale");
        // The refused registration must not leave a trace in the reverse direction either: the
        // other id has no name, and asking for it warns.
        EXPECT_EQ(m_registry.FindMaterialFunctorNameByTypeId(other), "");
        EXPECT_EQ(m_trace.Warnings().back(), "Material Functor: Material functor type \"" + other.ToString<std::string>() + "\" was NOT registered!");
        EXPECT_EQ(MaterialFunctorSourceDataRegistration::Get(), &m_registry);
    }

    // The fixture's registry is the registered one throughout; other registries come and go beside it.
    TEST_F(MaterialFunctorSourceDataTest, RegistriesStartedTwiceStoppedUnstartedOrDestroyedLeaveOneValidRegistration)
    {
        struct Case
        {
            const char* m_label;
            // The lambdas capture nothing, so they convert to this plain function pointer and
            // receive the fixture's registry as an argument.
            void (*m_run)(MaterialFunctorSourceDataRegistration& fixture);
            bool m_reportsAnError;
        };
        const Case cases[] = {
            { "the registered one started again", [](MaterialFunctorSourceDataRegistration& fixture) { fixture.Init(); }, false },
            { "a second one started", [](MaterialFunctorSourceDataRegistration&)
                {
                    // Init reports an error because the fixture's registry is in place. The
                    // Shutdown that follows belongs to a registry that was not accepted and must
                    // not remove the one that was.
                    MaterialFunctorSourceDataRegistration second;
                    second.Init();
                    second.Shutdown();
                },
                true },
            { "a second one stopped without a start", [](MaterialFunctorSourceDataRegistration&)
                {
                    MaterialFunctorSourceDataRegistration second;
                    second.Shutdown();
                },
                false },
            { "a second one started and destroyed", [](MaterialFunctorSourceDataRegistration&)
                {
                    // Left without a Shutdown, so here the destructor is what must leave the
                    // fixture's registration alone.
                    MaterialFunctorSourceDataRegistration second;
                    second.Init();
                },
                true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            m_trace.Clear();
            c.m_run(m_registry);
            EXPECT_EQ(MaterialFunctorSourceDataRegistration::Get(), &m_registry);
            EXPECT_EQ(m_trace.Errors().size(), c.m_reportsAnError ? 1u : 0u);
            // Finding "Scale" shows that the names survive too: starting the registered one again
            // does not empty it.
            EXPECT_EQ(m_registry.FindMaterialFunctorTypeIdByName("Scale"), VQ::VqTypeInfo<ScaleFunctorSourceData>::Uuid());
        }

        // Destroyed while registered, a registry must not stay findable: the next load would read freed maps.
        m_registry.Shutdown();
        {
            // The block ends without a Shutdown, which leaves it to the destructor to take the
            // registration back.
            MaterialFunctorSourceDataRegistration alone;
            alone.Init();
            // Without this the null expected after the block would prove nothing, since a registry
            // that did not register would give null as well.
            ASSERT_EQ(MaterialFunctorSourceDataRegistration::Get(), &alone);
        }
        EXPECT_EQ(MaterialFunctorSourceDataRegistration::Get(), nullptr);
        // Started again so that the fixture's destructor finds the registry running, as in the
        // other tests.
        m_registry.Init();
        EXPECT_EQ(MaterialFunctorSourceDataRegistration::Get(), &m_registry);
    }

    TEST_F(MaterialFunctorSourceDataTest, CreatedFunctorsDependOnTheirPropertiesWithContextualNames)
    {
        // The order matters: "base.color" has index 0 and "base.roughness" index 1, which is the
        // bit expected in the dependency flags.
        const auto layout = MaterialPropertiesLayoutTester::Make(
            { MakeDescriptor("base.color", MaterialPropertyDataType::Color), MakeDescriptor("base.roughness", MaterialPropertyDataType::Float) });
        MaterialNameContext nameContext;
        // With this context the source's "roughness" is looked up as "base.roughness", and its
        // parameter "scaled" is handed to the functor as "m_base_scaled".
        nameContext.ExtendPropertyIdContext("base", true);
        nameContext.ExtendSrgInputContext("m_base_");

        ScaleFunctorSourceData source;
        source.m_property = "roughness";
        source.m_shaderParameters = { MaterialFunctorShaderParameter("scaled", "float", 4) };
        const auto created = source.CreateFunctor(MaterialFunctorSourceData::RuntimeContext("a.materialtype", layout.get(), &nameContext));
        ASSERT_TRUE(created.IsSuccess());
        const MaterialFunctor& functor = *created.GetValue();
        // Dependencies are a set of bits by property index. Bit 1 alone means that the functor
        // depends on the roughness and not on the colour.
        EXPECT_EQ(functor.GetMaterialPropertyDependencies(), MaterialPropertyFlags().set(1));
        ASSERT_EQ(functor.GetMaterialFunctorShaderParameters().size(), 1u);
        EXPECT_EQ(functor.GetMaterialFunctorShaderParameters()[0].m_name, "m_base_scaled");
        EXPECT_EQ(functor.GetMaterialFunctorShaderParameters()[0].m_typeName, "float");
        // The context is applied to what the functor receives. The source keeps the plain name, so
        // it can create functors under other contexts without prefixes piling up.
        EXPECT_EQ(source.GetMaterialShaderParameters()[0].m_name, "scaled");

        source.m_property = "metallic";
        EXPECT_FALSE(source.CreateFunctor(MaterialFunctorSourceData::RuntimeContext("a.materialtype", layout.get(), &nameContext)).IsSuccess());
        // The message names the property after the context was applied, which is the name that was
        // searched for.
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "MaterialFunctorSourceData: Could not find property 'base.metallic'." });
        m_trace.Clear();
        // Without a name context the name is searched as it stands, and "roughness" alone does not
        // match "base.roughness".
        MaterialFunctorSourceData::EditorContext editor("a.materialtype", layout.get(), nullptr);
        EXPECT_FALSE(editor.FindMaterialPropertyIndex(VQ::Name("roughness")).IsValid());
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "MaterialFunctorSourceData: Could not find property 'roughness'" });

        // An empty holder fails; the base kind succeeds with nothing to add; a dependency past 511 is refused.
        EXPECT_FALSE(MaterialFunctorSourceDataHolder().CreateFunctor(MaterialFunctorSourceData::RuntimeContext("", layout.get(), nullptr)).IsSuccess());
        const auto base = MaterialFunctorSourceData().CreateFunctor(MaterialFunctorSourceData::RuntimeContext("", layout.get(), nullptr));
        ASSERT_TRUE(base.IsSuccess());
        // Success with a null functor means that there is nothing to add, so callers have to check
        // the value as well as the result.
        EXPECT_EQ(base.GetValue(), nullptr);
        VQStd::intrusive_ptr<MaterialFunctor> target(new MaterialFunctor);
        // The flags hold 512 positions, 0 to 511. Index 512 is the first one outside, so it raises
        // an assert and sets no bit.
        source.AddMaterialPropertyDependency(target, MaterialPropertyIndex(512));
        EXPECT_TRUE(target->GetMaterialPropertyDependencies().none());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Invalid position 512 (512)" });
    }
} // namespace

namespace
{
    // Holders share their source objects. Loading into a holder again gives it a new object and leaves the one it
    // shared, and every other holder of it, as they were; loading the same entry twice keeps only the last object.
    TEST_F(MaterialFunctorSourceDataTest, LoadingIntoAHolderAgainLeavesTheObjectItSharedAlone)
    {
        const VQStd::intrusive_ptr<MaterialFunctorSourceData> shared(new ScaleFunctorSourceData);
        // Marks the shared object, so a load that wrote into it instead of replacing it would
        // show.
        static_cast<ScaleFunctorSourceData*>(shared.get())->m_property = "shared";
        MaterialFunctorSourceDataHolder first(shared);
        MaterialFunctorSourceDataHolder second(shared);
        std::vector<std::string> messages;
        Load(first, R"({"type": "Scale", "args": {"property": "roughness"}})", &messages);
        // A handle of the test's own, so the object can still be looked at after the holder has
        // moved on to another.
        const VQStd::intrusive_ptr<MaterialFunctorSourceData> loadedOnce = first.GetActualSourceData();
        ASSERT_NE(loadedOnce, shared);
        EXPECT_EQ(second.GetActualSourceData(), shared);
        EXPECT_EQ(static_cast<const ScaleFunctorSourceData*>(shared.get())->m_property, "shared");
        EXPECT_EQ(static_cast<const ScaleFunctorSourceData*>(loadedOnce.get())->m_property, "roughness");

        // A load that stops part-way inside "args" still takes a new object, as a load does: never the shared one.
        Load(second, R"({"type": "Scale", "args": {"property": 5, "factor": "x"}})", &messages);
        // Neither argument can be read here, yet the holder takes the new object, as "Scale"
        // itself was found. The shared one keeps its property.
        ASSERT_NE(second.GetActualSourceData(), shared);
        EXPECT_EQ(static_cast<const ScaleFunctorSourceData*>(shared.get())->m_property, "shared");

        Load(first, R"({"type": "Scale", "args": {"property": "metal"}})", &messages);
        EXPECT_NE(first.GetActualSourceData(), loadedOnce);
        // The holder gave up its reference when it loaded "metal", which leaves the test's handle
        // as the one owner.
        EXPECT_EQ(loadedOnce->use_count(), 1u) << "the first loaded object is held by this test only";
        // Both holders have let go by now, the first at its first load and the second at its own,
        // so the count falls from 3 to 1.
        EXPECT_EQ(shared->use_count(), 1u);
    }
} // namespace
