/*
 * Exercises MaterialTypeSourceData as an editable tree, without building an asset. Groups and
 * properties are added, found, sorted and walked by ids such as "a.b.c", where the leading parts
 * name nested groups and the last names the entry. Other tests load JSON, upgrade the older layout
 * into that tree, and store a source and load it again to see that nothing is lost. Adding through
 * the methods refuses duplicate names with an error while loading accepts them, so lookups have to
 * cope with trees that the add methods would not produce.
 */
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>
#include <Lumora/RPI.Edit/Material/MaterialTypeSourceData.h>

#include <MaterialJsonFixture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace JSR = VQ::JsonSerializationResult;
    using namespace VQ::RPI;
    using Source = MaterialTypeSourceData;

    class MaterialTypeSourceDataTest : public RpiEditTest::MaterialJsonTest
    {
    protected:
        // Turns views into owning strings so that they compare with and print as plain vectors.
        // The views refer to the text of the id, so that text has to outlive the call; the
        // literals used here do.
        static std::vector<std::string> Pieces(const VQStd::vector<std::string_view>& pieces)
        {
            return std::vector<std::string>(pieces.begin(), pieces.end());
        }
        // Lists the names in stored order, which lets one comparison check both content and order.
        static std::vector<std::string> Names(const Source::PropertyGroup::GroupList& groups)
        {
            std::vector<std::string> names;
            for (const auto& group : groups)
            {
                names.emplace_back(group->GetName().c_str());
            }
            return names;
        }
        static std::vector<std::string> Names(const Source::PropertyGroup::PropertyList& properties)
        {
            std::vector<std::string> names;
            for (const auto& property : properties)
            {
                names.emplace_back(property->GetName().c_str());
            }
            return names;
        }
    };

    TEST_F(MaterialTypeSourceDataTest, IdsSplitAndTokenize)
    {
        using V = std::vector<std::string>;
        // SplitId cuts at the last dot, giving the parent id and the entry name. Without a dot
        // there is one piece and no parent.
        EXPECT_EQ(Pieces(Source::SplitId("a.b.c")), (V{ "a.b", "c" }));
        EXPECT_EQ(Pieces(Source::SplitId("abc")), (V{ "abc" }));
        // A dot at either end still yields two pieces, one of them empty, so the number of pieces
        // tells whether there was a dot.
        EXPECT_EQ(Pieces(Source::SplitId("a.")), (V{ "a", "" }));
        EXPECT_EQ(Pieces(Source::SplitId(".a")), (V{ "", "a" }));
        // TokenizeId cuts at each separator and accepts both '.' and '/'.
        EXPECT_EQ(Pieces(Source::TokenizeId("a/b.c")), (V{ "a", "b", "c" }));
        // An empty part between two separators is kept, but an empty text gives no tokens at all,
        // not one empty token.
        EXPECT_EQ(Pieces(Source::TokenizeId("a..b")), (V{ "a", "", "b" }));
        EXPECT_TRUE(Source::TokenizeId("").empty());
    }

    TEST_F(MaterialTypeSourceDataTest, GroupsAndPropertiesAreAddedAndFoundById)
    {
        Source source;
        // Parents have to be added first; adding "a.b" does not create "a", as the "x.y" cases
        // below show.
        ASSERT_TRUE(source.AddPropertyGroup("a"));
        ASSERT_TRUE(source.AddPropertyGroup("a.b"));
        MaterialPropertySourceData* property = source.AddProperty("a.b.c");
        ASSERT_TRUE(property);
        EXPECT_EQ(source.FindProperty("a.b.c"), property);
        EXPECT_EQ(source.FindProperty("a/b/c"), property);
        // "a.b" exists, but as a group, so a property lookup does not return it.
        EXPECT_EQ(source.FindProperty("a.b"), nullptr);
        EXPECT_EQ(source.FindPropertyGroup("a/b"), source.FindPropertyGroup("a")->GetPropertyGroups()[0].get());
        EXPECT_EQ(source.FindPropertyGroup(""), nullptr);
        // The two lookups above that found nothing did so silently: a failed find returns null and
        // reports no message.
        EXPECT_TRUE(m_trace.Reports().empty());

        // The cases run in turn on the one source built above, which holds "a", "a.b" and the
        // property "a.b.c". A refused add must leave the tree unchanged for the later cases to
        // hold.
        const struct
        {
            // Chooses the method: AddPropertyGroup when true, AddProperty when false.
            bool m_group;
            const char* m_id;
            const char* m_error;
        } failures[] = {
            { false, "color", "MaterialTypeSourceData: Property id 'color' is invalid. Properties must be added to a PropertyGroup (i.e. \"general.color\")." },
            { true, "x.y", "MaterialTypeSourceData: PropertyGroup 'x' does not exists" },
            { false, "x.y", "MaterialTypeSourceData: PropertyGroup 'x' does not exists" },
            { true, "a", "MaterialTypeSourceData: PropertyGroup named 'a' already exists" },
            { false, "a.b", "MaterialTypeSourceData: Property name 'b' collides with a PropertyGroup of the same name" },
            { false, "a.b.c", "MaterialTypeSourceData: PropertyGroup 'b' already contains a property named 'c'" },
            { true, "a.b.c", "MaterialTypeSourceData: PropertyGroup name 'c' collides with a Property of the same name" },
            { true, "a.2nd", "MaterialUtils: Group name '2nd' is not a valid identifier" },
            { false, "a.b.bad name", "MaterialUtils: Property name 'bad name' is not a valid identifier" },
        };
        for (const auto& c : failures)
        {
            m_trace.Clear();
            // The two methods return pointers to different types, and the conditional operator
            // needs one common type, hence the casts to void*.
            EXPECT_EQ(c.m_group ? static_cast<void*>(source.AddPropertyGroup(c.m_id)) : static_cast<void*>(source.AddProperty(c.m_id)), nullptr)
                << c.m_id;
            // Comparing the complete list shows that a refused add reports one error and no
            // follow-up errors.
            EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ c.m_error }));
        }
    }

    TEST_F(MaterialTypeSourceDataTest, LoadedSiblingsOfOneNameAreSearchedInOrder)
    {
        Source source;
        // Loading keeps both groups called "g", although AddPropertyGroup would refuse the second.
        Load(source, R"({"propertyLayout": {"propertyGroups": [
            {"name": "g", "properties": [{"name": "q", "type": "Bool"}]},
            {"name": "g", "properties": [{"name": "p", "type": "Float"}]}]}})");
        // The first "g" holds just "q", so the search has to go on to the next sibling of that
        // name. Stopping at the first match would return null.
        const MaterialPropertySourceData* p = source.FindProperty("g.p");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->m_dataType, MaterialPropertyDataType::Float);
    }

    TEST_F(MaterialTypeSourceDataTest, SortingPutsGeneralLast)
    {
        Source source;
        // "GENERAL" tests that the special name is recognised in other letter cases, and
        // "GENERAL2" that a longer name is not taken for it.
        for (const char* group : { "general", "Zeta", "alpha", "GENERAL2", "GENERAL" })
        {
            ASSERT_TRUE(source.AddPropertyGroup(group)) << group;
        }
        for (const char* property : { "b", "B", "a", "ab" })
        {
            source.AddProperty(std::string("alpha.") + property);
        }
        // A nested "general" shows that the sort goes down into the groups and applies the same
        // rule there.
        source.AddPropertyGroup("alpha.general");
        source.AddPropertyGroup("alpha.beta");
        source.SortProperties();
        const auto& groups = source.GetPropertyLayout().m_propertyGroups;
        const std::vector<std::string> top = Names(groups);
        ASSERT_EQ(top.size(), 5u);
        // Names compare by character code, so capitals come before small letters: 'G' is 71, 'Z'
        // is 90 and 'a' is 97.
        EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 3), (std::vector<std::string>{ "GENERAL2", "Zeta", "alpha" }));
        // Both spellings count as the general group and go last, but their order between
        // themselves is left open, so either is accepted.
        EXPECT_TRUE((top[3] == "general" && top[4] == "GENERAL") || (top[3] == "GENERAL" && top[4] == "general"));
        const Source::PropertyGroup* alpha = source.FindPropertyGroup("alpha");
        // By character code again: "B" (66) comes before "a" (97), and "a" before the longer "ab".
        EXPECT_EQ(Names(alpha->GetProperties()), (std::vector<std::string>{ "B", "a", "ab", "b" }));
        EXPECT_EQ(Names(alpha->GetPropertyGroups()), (std::vector<std::string>{ "beta", "general" }));
    }

    TEST_F(MaterialTypeSourceDataTest, EnumerationsWalkDepthFirstWithNameContexts)
    {
        Source source;
        // "layer1" sets a prefix for shader inputs and one for options, the nested "baseColor"
        // sets just an input prefix, and "general" sets none. This shows which prefixes add up on
        // the way down.
        Load(source, R"({"propertyLayout": {"propertyGroups": [
            {"name": "layer1", "shaderInputsPrefix": "m_layer1_", "shaderOptionsPrefix": "o_layer1_",
             "properties": [{"name": "enable", "type": "Bool"}],
             "propertyGroups": [{"name": "baseColor", "shaderInputsPrefix": "m_baseColor_",
                                 "properties": [{"name": "factor", "type": "Float"}]}]},
            {"name": "general", "properties": [{"name": "mode", "type": "UInt"}]}]}})");
        std::vector<std::string> seen;
        EXPECT_TRUE(source.EnumerateProperties(
            [&seen](const MaterialPropertySourceData* property, const MaterialNameContext& context)
            {
                // Records the full property id together with what the context makes of an input
                // "x" and an option "y".
                seen.push_back(context.GetContextualizedProperty(property->GetName()).c_str() + std::string(" ") +
                    context.GetContextualizedSrgInput(VQStd::string("x")).c_str() + " " + context.GetContextualizedShaderOption(VQStd::string("y")).c_str());
                return true;
            }));
        // Input prefixes join from the outside in, so "x" becomes "m_layer1_m_baseColor_x".
        // "baseColor" has no option prefix and keeps the one of its parent, and nothing of
        // "layer1" leaks into its sibling "general". A group's own properties come before those of
        // its nested groups.
        EXPECT_EQ(seen, (std::vector<std::string>{ "layer1.enable m_layer1_x o_layer1_y", "layer1.baseColor.factor m_layer1_m_baseColor_x o_layer1_y",
                            "general.mode x y" }));

        std::vector<std::size_t> chains;
        EXPECT_TRUE(source.EnumeratePropertyGroups(
            [&chains](const Source::PropertyGroupChain& chain)
            {
                chains.push_back(chain.size());
                return true;
            }));
        // The chain runs from the outermost group to the current one, so its length is the depth:
        // 1 for "layer1", 2 for "baseColor" and 1 for "general".
        EXPECT_EQ(chains, (std::vector<std::size_t>{ 1, 2, 1 }));
        // The groups have to be passed from the outermost inwards, since the names are joined in
        // that order.
        const MaterialNameContext context = Source::MakeMaterialNameContext(
            { source.FindPropertyGroup("layer1"), source.FindPropertyGroup("layer1.baseColor") });
        EXPECT_EQ(context.GetContextualizedProperty(VQStd::string("factor")), "layer1.baseColor.factor");

        int calls = 0;
        // The first call makes the counter 1, and 1 < 1 is false, so the callback asks to stop at
        // once. The walk returns false and leaves the other two properties unvisited.
        EXPECT_FALSE(source.EnumerateProperties([&calls](const MaterialPropertySourceData*, const MaterialNameContext&) { return ++calls < 1; }));
        EXPECT_EQ(calls, 1);
        // An empty callback is turned down with false; calling an empty function object would be
        // an error in itself.
        EXPECT_FALSE(source.EnumerateProperties({}));
        EXPECT_FALSE(source.EnumeratePropertyGroups({}));
    }

    TEST_F(MaterialTypeSourceDataTest, AWalkWhoseCallbackGrowsTheListBeingWalkedVisitsEveryEntryOnce)
    {
        Source source;
        ASSERT_NE(source.AddPropertyGroup("first"), nullptr);
        ASSERT_NE(source.AddProperty("first.a"), nullptr);
        // The callback adds siblings of the entry it is given, past the list's storage.
        std::vector<std::string> groups;
        EXPECT_TRUE(source.EnumeratePropertyGroups(
            [&](const Source::PropertyGroupChain& chain)
            {
                // The name is copied before anything is added, so the record does not depend on
                // the list staying in place.
                groups.emplace_back(chain.back()->GetName().c_str());
                // The size is 1 during the first visit alone, so the sixteen groups are added
                // once. Without that condition each new group would add more and the walk would
                // keep growing.
                for (int i = 0; groups.size() == 1 && i < 16; ++i)
                {
                    source.AddPropertyGroup("added" + std::to_string(i));
                }
                return true;
            }));
        // One original group and sixteen added ones make 17, so the walk sees entries appended
        // while it runs and visits none twice. The assertion stops the test before front and back
        // could be used on an empty vector.
        ASSERT_EQ(groups.size(), 17u);
        EXPECT_EQ(groups.front(), "first");
        EXPECT_EQ(groups.back(), "added15");

        std::vector<std::string> properties;
        EXPECT_TRUE(source.EnumerateProperties(
            [&](const MaterialPropertySourceData* property, const MaterialNameContext&)
            {
                properties.emplace_back(property->GetName().c_str());
                // The same pattern for properties: "first.a" is visited first and adds p0 to p15
                // beside it. The groups added earlier hold no properties and contribute nothing to
                // the count.
                for (int i = 0; properties.size() == 1 && i < 16; ++i)
                {
                    source.AddProperty("first.p" + std::to_string(i));
                }
                return true;
            }));
        ASSERT_EQ(properties.size(), 17u);
        EXPECT_EQ(properties.back(), "p15");
    }

    TEST_F(MaterialTypeSourceDataTest, LegacyLayoutUpgradesInDisplayOrder)
    {
        Source source;
        // The older layout keeps group definitions and properties apart, joined by the group name.
        // Here "b" is defined twice, "empty" has no properties, "c" has properties but no
        // definition, and "a" uses the older key "id" for its name.
        const JSR::ResultCode result = Load(source, R"({"propertyLayout": {
            "groups": [{"name": "b", "displayName": "B"}, {"id": "a", "displayName": "A"}, {"name": "b", "displayName": "again"},
                       {"name": "empty"}],
            "properties": {"a": [{"name": "x", "type": "Float"}],
                           "b": [{"name": "y", "type": "Bool"}, {"name": "y", "type": "Int"}],
                           "c": [{"name": "z", "type": "Color"}]}}})");
        EXPECT_EQ(result.GetProcessing(), JSR::Processing::Completed);
        // Drops messages from loading, so the lists compared below come from the upgrade alone.
        m_trace.Clear();
        EXPECT_TRUE(source.UpgradeLegacyFormat());
        const auto& groups = source.GetPropertyLayout().m_propertyGroups;
        // Defined groups come first in the order of their definitions, which gives "b" before "a";
        // "c", known just from its properties, follows.
        EXPECT_EQ(Names(groups), (std::vector<std::string>{ "b", "a", "c" })) << "a group without properties makes none";
        EXPECT_EQ(groups[0]->GetDisplayName(), "B") << "the first definition wins";
        // Without a definition there is no display name to take over, so it stays empty.
        EXPECT_EQ(groups[2]->GetDisplayName(), "");
        // The second "y", an Int, is refused with the same error that AddProperty gives, and the
        // first, a Bool, stays.
        EXPECT_EQ(Names(groups[0]->GetProperties()), (std::vector<std::string>{ "y" }));
        EXPECT_EQ(groups[0]->GetProperties()[0]->m_dataType, MaterialPropertyDataType::Bool);
        // The document gives "z" no default value; a Color then holds opaque white.
        EXPECT_EQ(source.FindProperty("c.z")->m_value, MaterialPropertyValue(VQ::Color(1.0f, 1.0f, 1.0f, 1.0f)));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "MaterialTypeSourceData: Duplicate group 'b' found." }));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialTypeSourceData: PropertyGroup 'b' already contains a property named 'y'" }));
        // The old lists are emptied once moved. That is what makes a second upgrade harmless: it
        // finds nothing to add and so reports no duplicates.
        EXPECT_TRUE(source.GetPropertyLayout().m_groupsOld.empty());
        EXPECT_TRUE(source.GetPropertyLayout().m_propertiesOld.empty());

        m_trace.Clear();
        source.UpgradeLegacyFormat();
        EXPECT_EQ(groups.size(), 3u);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(MaterialTypeSourceDataTest, LegacyNamesTheFindCannotResolveStillMakeOneGroup)
    {
        Source source;
        // As ids these names do not lead back to their groups: "a.b" would be read as "b" inside
        // "a", and "" has no tokens. The upgrade must therefore keep hold of the group it made;
        // looking it up again for the second property would fail and could create another one.
        Load(source, R"({"propertyLayout": {"properties": {
            "a.b": [{"name": "x", "type": "Float"}, {"name": "y", "type": "Float"}],
            "": [{"name": "z", "type": "Bool"}, {"name": "w", "type": "Bool"}]}}})");
        source.UpgradeLegacyFormat();
        const auto& groups = source.GetPropertyLayout().m_propertyGroups;
        ASSERT_EQ(groups.size(), 2u);
        // Groups without a definition come in the order of their names, not of the document, so ""
        // stands before "a.b".
        EXPECT_EQ(Names(groups), (std::vector<std::string>{ "", "a.b" }));
        EXPECT_EQ(Names(groups[0]->GetProperties()), (std::vector<std::string>{ "z", "w" }));
        EXPECT_EQ(Names(groups[1]->GetProperties()), (std::vector<std::string>{ "x", "y" }));
    }

    TEST_F(MaterialTypeSourceDataTest, UvEnumsTakeTheUvNamesInInputOrder)
    {
        Source source;
        // The map lists UV1 before UV0 so that the result can show the order comes from the input
        // and not from the text. "map" is marked as a UV enum and "mode" is not.
        Load(source, R"({"uvNameMap": {"UV1": "Detail", "UV0": "Tiled"}, "propertyLayout": {"propertyGroups": [{"name": "uv",
            "properties": [{"name": "map", "type": "Enum", "enumIsUv": true, "enumValues": ["old"]},
                           {"name": "mode", "type": "Enum", "enumValues": ["Off", "On"]}]}]}})");
        source.ResolveUvEnums();
        // The old entry is replaced, not extended: UV0 gives "Tiled" and UV1 gives "Detail".
        EXPECT_EQ(source.FindProperty("uv.map")->m_enumValues, (VQStd::vector<VQStd::string>{ "Tiled", "Detail" }));
        EXPECT_EQ(source.FindProperty("uv.mode")->m_enumValues, (VQStd::vector<VQStd::string>{ "Off", "On" }));
        source.m_uvNameMap.clear();
        source.ResolveUvEnums();
        // With no UV names left the enum becomes empty; values from the previous call do not
        // linger.
        EXPECT_TRUE(source.FindProperty("uv.map")->m_enumValues.empty());
    }

    TEST_F(MaterialTypeSourceDataTest, DocumentMembersAndGroupDefinitionsRoundTrip)
    {
        Source source;
        Load(source, R"({"description": "Standard", "version": 3, "lightingModel": "Standard",
            "versionUpdates": [{"toVersion": 2, "actions": [{"op": "rename", "from": "a.b", "to": "a.c"}]}],
            "propertyLayout": {"propertyGroups": [{"name": "a", "displayName": "A", "properties": [{"name": "c", "type": "Float"}]}]}})");
        EXPECT_EQ(source.m_description, "Standard");
        EXPECT_EQ(source.m_version, 3u);
        EXPECT_EQ(source.m_lightingModel, "Standard");
        ASSERT_EQ(source.m_versionUpdates.size(), 1u);
        EXPECT_EQ(source.m_versionUpdates[0].m_toVersion, 2u);
        ASSERT_EQ(source.m_versionUpdates[0].m_actions.size(), 1u);
        // An action is kept as a map from key to value, and its operation is an entry like the
        // others, under "op".
        EXPECT_EQ(source.m_versionUpdates[0].m_actions[0].at("op"), MaterialPropertyValue(VQStd::string("rename")));

        const std::string json = Store(source, nullptr, false);
        Source back;
        // Checking for a completed result ensures that the writer produces no member the reader
        // does not recognise.
        EXPECT_EQ(Load(back, json.c_str()).GetProcessing(), JSR::Processing::Completed) << json;
        EXPECT_EQ(back.m_version, 3u);
        ASSERT_TRUE(back.FindProperty("a.c"));
        EXPECT_EQ(back.FindPropertyGroup("a")->GetDisplayName(), "A");

        Source::GroupDefinition group;
        std::vector<std::string> messages;
        // Covers the definition type on its own: "id" is accepted for "name", and the unknown
        // "extra" is skipped with one message while the rest still loads.
        Load(group, R"({"id": "old", "displayName": "Old", "extra": 1})", &messages);
        EXPECT_EQ(group.m_name, "old");
        EXPECT_EQ(group.m_displayName, "Old");
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "Skipping unrecognized field"), 1);
        // The older key is accepted for reading but not written back: the name is stored under
        // "name".
        EXPECT_EQ(Store(group, nullptr, false), R"({"name":"old","displayName":"Old"})");
        messages.clear();
        // A value that is not an object cannot be read as a definition, and the last message gives
        // the reason.
        Load(group, "[1]", &messages);
        EXPECT_EQ(messages.back(), "Property group must be a JSON object.");
    }

    TEST_F(MaterialTypeSourceDataTest, ShadersFunctorsAndMaterialPipelinesRoundTrip)
    {
        // The functor types have to be reflected and the name "Plain" registered before the load,
        // since that is how a "type" in the document is turned into an object. The base class
        // itself serves as the functor data here.
        MaterialFunctor::Reflect(&m_serialize);
        MaterialFunctorSourceData::Reflect(&m_serialize);
        MaterialFunctorSourceDataRegistration registry;
        registry.Init();
        registry.RegisterMaterialFunctor("Plain", VQ::VqTypeInfo<MaterialFunctorSourceData>::Uuid());

        Source source;
        const JSR::ResultCode result = Load(source, R"({
            "shaders": [{"file": "Forward.shader", "tag": "forward", "options": {"o_fog": "true"}},
                        {"file": "Shadow.shader", "type": "Dispatch"}],
            "functors": [{"type": "Plain", "args": {"shaderParameters": [{"name": "m_scale", "type": "float", "size": 4}]}}],
            "propertyLayout": {"propertyGroups": [{"name": "a", "functors": [{"type": "Plain"}], "properties": [{"name": "c", "type": "Float"}]}]},
            "materialPipelines": {"deferred": {"properties": [{"name": "castShadows", "type": "Bool"}],
                                               "shaders": [{"file": "Depth.shader", "tag": "depth"}],
                                               "functors": [{"type": "Plain"}]}}})");
        EXPECT_EQ(result.GetProcessing(), JSR::Processing::Completed);
        ASSERT_EQ(source.m_shaderCollection.size(), 2u);
        EXPECT_EQ(source.m_shaderCollection[0].m_shaderFilePath, "Forward.shader");
        EXPECT_EQ(source.m_shaderCollection[0].m_shaderTag, VQ::Name("forward"));
        // No shader is opened while loading, so the option value stays the text of the document
        // and is not checked.
        EXPECT_EQ(source.m_shaderCollection[0].m_shaderOptionValues.at(VQ::Name("o_fog")), VQ::Name("true"));
        // Without a "type" the item is drawn as Raster; the second shader asks for Dispatch.
        EXPECT_EQ(source.m_shaderCollection[0].m_drawItemType, ShaderCollection::Item::DrawItemType::Raster);
        EXPECT_EQ(source.m_shaderCollection[1].m_drawItemType, ShaderCollection::Item::DrawItemType::Dispatch);
        ASSERT_EQ(source.m_materialFunctorSourceData.size(), 1u);
        // The list holds wrappers around the registered type. The actual data is checked first
        // because the next line dereferences it.
        ASSERT_TRUE(source.m_materialFunctorSourceData[0]->GetActualSourceData());
        // The "args" object fills the fields of the actual functor data, not those of the wrapper.
        EXPECT_EQ(source.m_materialFunctorSourceData[0]->GetActualSourceData()->m_shaderParameters[0].m_name, "m_scale");
        // Functors can stand at three levels, the document, a group and a pipeline, and each keeps
        // its own list.
        EXPECT_EQ(source.FindPropertyGroup("a")->GetFunctors().size(), 1u);
        // A pipeline holds its properties in a flat list without groups, so the name has no group
        // part.
        const Source::MaterialPipelineState& deferred = source.m_pipelineData.at(VQ::Name("deferred"));
        ASSERT_EQ(deferred.m_materialTypeProperties.size(), 1u);
        EXPECT_EQ(deferred.m_materialTypeProperties[0].GetName(), "castShadows");
        EXPECT_EQ(deferred.m_shaderCollection[0].m_shaderTag, VQ::Name("depth"));
        EXPECT_EQ(deferred.m_materialFunctorSourceData.size(), 1u);

        const std::string json = Store(source, nullptr, false);
        Source back;
        EXPECT_EQ(Load(back, json.c_str()).GetProcessing(), JSR::Processing::Completed) << json;
        EXPECT_EQ(back.m_shaderCollection.size(), 2u);
        // Dispatch is not the default, so it has to be written out to survive the round trip.
        EXPECT_EQ(back.m_shaderCollection[1].m_drawItemType, ShaderCollection::Item::DrawItemType::Dispatch);
        ASSERT_EQ(back.m_materialFunctorSourceData.size(), 1u);
        // The functor arguments have to be stored with the wrapper; otherwise the reloaded functor
        // would have no shader parameter.
        EXPECT_EQ(back.m_materialFunctorSourceData[0]->GetActualSourceData()->m_shaderParameters.size(), 1u);
        EXPECT_EQ(back.FindPropertyGroup("a")->GetFunctors().size(), 1u);
        EXPECT_EQ(back.m_pipelineData.at(VQ::Name("deferred")).m_shaderCollection[0].m_shaderFilePath, "Depth.shader");
        registry.Shutdown();
    }
} // namespace
