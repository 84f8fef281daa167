#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/valueTypeNames.h>

#include <gtest/gtest.h>

#include <string>

namespace SdfSpecTests
{
    using namespace pxr;

    // A property knows its path through its prim; held after the prim let go
    // of it or after the prim spec is gone, it keeps the path and layer it had.
    TEST(SdfPropertySpec, KeepsItsPathAndLayerWhenItsPrimLetsGoOrGoes)
    {
        SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
        SdfPrimSpecHandle world = SdfPrimSpec::New(layer->GetPseudoRoot(), "World", SdfSpecifierDef, "Xform");
        SdfPrimSpecHandle body = SdfPrimSpec::New(world, "body", SdfSpecifierDef, "Xform");
        SdfAttributeSpecHandle mass = SdfAttributeSpec::New(body, "physics:mass", SdfValueTypeNames->Float);
        SdfRelationshipSpecHandle binding = SdfRelationshipSpec::New(body, "material:binding");
        SdfAttributeSpecHandle removed = SdfAttributeSpec::New(body, "old", SdfValueTypeNames->Int);
        ASSERT_TRUE(mass && binding && removed);
        EXPECT_EQ(mass->GetPath(), SdfPath("/World/body.physics:mass"));
        EXPECT_EQ(binding->GetPath(), SdfPath("/World/body.material:binding"));
        EXPECT_EQ(mass->GetNameToken(), TfToken("physics:mass"));
        EXPECT_EQ(mass->GetLayer(), layer);
        EXPECT_TRUE(mass->IsAtPath(SdfPath("/World/body.physics:mass")));
        for (const char* other : { "/World/body.physics:mas", "/World/bod.physics:mass", "/World/body", "/World/body.x:mass",
                                   "/World/bodyXphysics:mass", "" })
        {
            EXPECT_FALSE(mass->IsAtPath(SdfPath(other))) << other;
        }
        EXPECT_EQ(layer->GetAttributeAtPath(SdfPath("/World/body.physics:mass")), mass);
        EXPECT_EQ(layer->GetRelationshipAtPath(SdfPath("/World/body.material:binding")), binding);

        ASSERT_TRUE(body->RemoveProperty(TfToken("old")));
        EXPECT_FALSE(body->GetProperty(TfToken("old")));
        EXPECT_EQ(removed->GetPath(), SdfPath("/World/body.old"));
        EXPECT_EQ(removed->GetLayer(), layer);

        // The prim spec goes with its parent's child list; the held
        // properties keep what it gave them.
        body.reset();
        ASSERT_TRUE(world->RemoveNameChild(TfToken("body")));
        EXPECT_EQ(mass->GetPath(), SdfPath("/World/body.physics:mass"));
        EXPECT_EQ(binding->GetPath(), SdfPath("/World/body.material:binding"));
        EXPECT_TRUE(mass->IsAtPath(SdfPath("/World/body.physics:mass")));
        EXPECT_EQ(mass->GetLayer(), layer);
        EXPECT_TRUE(mass->SetDefaultValue(VtValue(2.0f)));
        EXPECT_EQ(mass->GetDefaultValue().Get<float>(), 2.0f);
        EXPECT_FALSE(layer->GetAttributeAtPath(SdfPath("/World/body.physics:mass")));
    }

    // Children and properties are found by name whether the list is short
    // (searched) or long (indexed), before and after removals, in order.
    TEST(SdfPrimSpec, FindsChildrenAndPropertiesByNameInListsOfAnyLength)
    {
        for (const int count : { 1, 3, 48, 49, 50, 300 })
        {
            SCOPED_TRACE(count);
            SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
            SdfPrimSpecHandle prim = SdfPrimSpec::New(layer->GetPseudoRoot(), "P", SdfSpecifierDef);
            for (int i = 0; i < count; ++i)
            {
                const std::string name = "n" + std::to_string(i);
                ASSERT_TRUE(SdfPrimSpec::New(prim, name, SdfSpecifierDef));
                ASSERT_TRUE(SdfAttributeSpec::New(prim, name, SdfValueTypeNames->Int));
                // A name that is taken is refused and changes nothing.
                EXPECT_FALSE(SdfPrimSpec::New(prim, name, SdfSpecifierOver));
                EXPECT_FALSE(SdfRelationshipSpec::New(prim, name));
            }
            ASSERT_EQ(prim->GetNameChildren().size(), static_cast<std::size_t>(count));
            ASSERT_EQ(prim->GetProperties().size(), static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
            {
                const TfToken name("n" + std::to_string(i));
                ASSERT_TRUE(prim->GetChild(name));
                EXPECT_EQ(prim->GetChild(name)->GetPath(), SdfPath("/P/n" + std::to_string(i)));
                EXPECT_EQ(prim->GetChild(name)->GetSpecifier(), SdfSpecifierDef);
                ASSERT_TRUE(prim->GetAttribute(name));
                EXPECT_EQ(prim->GetAttribute(name)->GetNameToken(), name);
                EXPECT_FALSE(prim->GetRelationship(name));
            }
            EXPECT_FALSE(prim->GetChild(TfToken("missing")));
            EXPECT_FALSE(prim->GetProperty(TfToken("missing")));

            // Remove every other one from the front: the rest keep their order
            // and are still found; the removed names can be used again.
            for (int i = 0; i < count; i += 2)
            {
                const TfToken name("n" + std::to_string(i));
                ASSERT_TRUE(prim->RemoveNameChild(name));
                ASSERT_TRUE(prim->RemoveProperty(name));
                EXPECT_FALSE(prim->RemoveProperty(name));
            }
            const std::size_t left = static_cast<std::size_t>(count / 2);
            ASSERT_EQ(prim->GetNameChildren().size(), left);
            ASSERT_EQ(prim->GetProperties().size(), left);
            for (std::size_t k = 0; k < left; ++k)
            {
                const TfToken name("n" + std::to_string(2 * k + 1));
                EXPECT_EQ(prim->GetNameChildren()[k]->GetNameToken(), name);
                EXPECT_EQ(prim->GetProperties()[k]->GetNameToken(), name);
                EXPECT_EQ(prim->GetChild(name), prim->GetNameChildren()[k]);
                EXPECT_EQ(prim->GetProperty(name), prim->GetProperties()[k]);
                EXPECT_FALSE(prim->GetChild(TfToken("n" + std::to_string(2 * k))));
            }
            EXPECT_TRUE(SdfRelationshipSpec::New(prim, "n0"));
            EXPECT_TRUE(prim->GetRelationship(TfToken("n0")));
        }
    }
} // namespace SdfSpecTests
