/*
 * Checks how ExportProductList stores products and their nested dependencies, first through the
 * C++ calls and then through the reflected script members. The ScriptHostFixture base supplies the
 * serialize and behavior contexts as m_host and records reports in m_trace. Products are appended
 * even when their values are reported as bad, and dependencies are found by name and stored as
 * independent copies. The script test reaches the same list through CallMember, which packs raw
 * pointers into behavior arguments.
 */
#include "ScriptHostFixture.h"

#include <SceneCore/Components/ExportingComponent.h>
#include <SceneCore/Events/ExportProductList.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::SceneAPI::Events;

    // The id and the asset type differ, so a mix-up of the two parameters shows in the comparisons
    // below.
    const VQ::Uuid Id = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
    const VQ::Uuid Type = VQ::Uuid::CreateString("{66666666-7777-8888-9999-AAAAAAAAAAAA}");

    class ExportProductListTest : public SceneCoreTest::ScriptHostTest
    {
    };

    TEST_F(ExportProductListTest, BadRegistrationsAreReportedInOrderAndStillAppended)
    {
        // One registration with the asserts it must raise, in the order in which they are raised;
        // an empty list means that the values are accepted.
        struct Case
        {
            std::string filename;
            VQ::Uuid id;
            // nullopt means that the product has no lod, which is valid and differs from lod 0.
            std::optional<VQ::u8> lod;
            std::vector<std::string> reports;
        };
        const std::string noName = "A filename is required to register a product.";
        const std::string noId = "Provided guid is not valid";
        const std::string badLod = "Lod value has to be between 0 and 15 or disabled.";
        // Both ends of the lod range are covered: 0 and 15 pass, 16 and 255 are reported. The last
        // case breaks all three rules at once, which fixes the order of the checks as name, id,
        // lod.
        const Case cases[] = {
            { "a.mesh", Id, std::nullopt, {} },
            { "a.mesh", Id, 0, {} },
            { "a.mesh", Id, 15, {} },
            { "a.mesh", Id, 16, { badLod } },
            { "a.mesh", Id, 255, { badLod } },
            { "", Id, std::nullopt, { noName } },
            { "a.mesh", VQ::Uuid(), std::nullopt, { noId } },
            { "", VQ::Uuid(), 200, { noName, noId, badLod } },
        };
        for (const Case& c : cases)
        {
            // Each case compares the whole list of asserts, so those of the case before must be
            // gone.
            m_trace.Clear();
            ExportProductList list;
            ExportProduct& added = list.AddProduct(VQStd::string(c.filename.c_str()), c.id, Type, c.lod, 7u);
            // The optional is printed as a number, with -1 for a lod that is not set, since no u8
            // can have that value.
            EXPECT_EQ(m_trace.Asserts(), c.reports) << c.filename << " lod " << (c.lod ? int(*c.lod) : -1);
            ASSERT_EQ(list.GetProducts().size(), 1u);
            // The returned reference is the stored element itself and not a copy, so a caller can
            // go on filling in the product through it.
            EXPECT_EQ(&added, &list.GetProducts().back());
            EXPECT_EQ(added.m_filename, c.filename.c_str());
            EXPECT_EQ(added.m_id, c.id);
            // A lod that was reported is stored unchanged: 16 stays 16 and is neither clamped to
            // 15 nor reset.
            EXPECT_EQ(added.m_lod, c.lod);
            EXPECT_EQ(added.m_subId, VQStd::optional<VQ::u32>(7u));
            EXPECT_EQ(added.m_assetType, Type);
        }
    }

    TEST_F(ExportProductListTest, ProductsKeepTheirValuesAndOrder)
    {
        ExportProductList list;
        VQ::Data::ProductDependencyFlags flags;
        flags.set(1);
        const VQStd::string name = "first";
        // The first product sets every optional value and passes its name as a named string; the
        // second leaves them out and passes a temporary.
        list.AddProduct(name, Id, Type, VQ::u8(3), 7u, flags);
        list.AddProduct(VQStd::string("second"), Id, Type, std::nullopt, std::nullopt);
        const auto& products = list.GetProducts();
        ASSERT_EQ(products.size(), 2u);
        EXPECT_EQ(products[0].m_filename, "first");
        EXPECT_EQ(*products[0].m_lod, 3);
        EXPECT_EQ(*products[0].m_subId, 7u);
        EXPECT_EQ(products[0].m_dependencyFlags, flags);
        EXPECT_FALSE(products[1].m_lod.has_value());
        EXPECT_FALSE(products[1].m_subId.has_value());
        // Flags that are not passed default to none set.
        EXPECT_TRUE(products[1].m_dependencyFlags.none());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Two products share the name "twin", so the test can tell whether the first match or every
    // match receives the dependency.
    TEST_F(ExportProductListTest, ADependencyGoesToTheFirstExactNameOnlyAsADeepCopy)
    {
        ExportProductList list;
        list.AddProduct(VQStd::string("twin"), Id, Type, std::nullopt, std::nullopt);
        list.AddProduct(VQStd::string("twin"), Id, Type, std::nullopt, std::nullopt);
        // Builds three levels, "dep" holding "nested" holding one default product, so that a copy
        // which stops after the first or second level is noticed.
        ExportProduct dependency(VQStd::string("dep"), Id, Type, std::nullopt, std::nullopt, {});
        dependency.m_productDependencies.emplace_back(VQStd::string("nested"), Id, Type, std::nullopt, std::nullopt, VQ::Data::ProductDependencyFlags{});
        dependency.m_productDependencies[0].m_productDependencies.emplace_back();

        list.AddDependencyToProduct("twin", dependency);
        // Both levels are changed after the call; a stored product that shared anything with this
        // one would show "changed" below.
        dependency.m_filename = "changed";
        dependency.m_productDependencies[0].m_filename = "changed";

        const auto& products = list.GetProducts();
        ASSERT_EQ(products[0].m_productDependencies.size(), 1u);
        EXPECT_TRUE(products[1].m_productDependencies.empty());
        const ExportProduct& stored = products[0].m_productDependencies[0];
        EXPECT_EQ(stored.m_filename, "dep");
        ASSERT_EQ(stored.m_productDependencies.size(), 1u);
        EXPECT_EQ(stored.m_productDependencies[0].m_filename, "nested");
        EXPECT_EQ(stored.m_productDependencies[0].m_productDependencies.size(), 1u);

        // None of these may match: the first differs in case, "dep" exists only as a dependency
        // and not as a product, the third has a trailing space, and the last is empty.
        for (const char* name : { "TWIN", "dep", "twin ", "" })
        {
            list.AddDependencyToProduct(name, dependency);
        }
        EXPECT_EQ(products[0].m_productDependencies.size(), 1u);
        EXPECT_TRUE(products[1].m_productDependencies.empty());
        ExportProductList empty;
        empty.AddDependencyToProduct("twin", dependency);
        EXPECT_TRUE(empty.GetProducts().empty());
        // A name that is not found is ignored silently, also in an empty list, so callers get no
        // sign that the dependency was dropped.
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(ExportProductListTest, ACopiedListSharesNothingWithItsSource)
    {
        ExportProductList source;
        source.AddProduct(VQStd::string("p"), Id, Type, std::nullopt, std::nullopt);
        ExportProduct dependency;
        dependency.m_productDependencies.emplace_back();
        dependency.m_productDependencies[0].m_filename = "deep";
        source.AddDependencyToProduct("p", dependency);

        ExportProductList copy = source;
        // GetProducts gives read-only access, so the cast is needed to edit the copy. The edit
        // goes to the deepest level, because a shallow copy would share its storage exactly there.
        const_cast<ExportProduct&>(copy.GetProducts()[0]).m_productDependencies[0].m_productDependencies[0].m_filename = "edited";
        EXPECT_EQ(source.GetProducts()[0].m_productDependencies[0].m_productDependencies[0].m_filename, "deep");
    }

    TEST_F(ExportProductListTest, SerializingCarriesNoFields)
    {
        ExportProductList::Reflect(&m_host.Serialize());
        for (const VQ::Uuid& type : { ExportProduct::TYPEINFO_Uuid(), ExportProductList::TYPEINFO_Uuid() })
        {
            const VQ::SerializeContext::ClassData* data = m_host.Serialize().FindClassData(type);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->m_version, 1u);
            // Both types are known to the serializer but list no elements, so writing one out
            // would store none of its names, ids or dependencies.
            EXPECT_TRUE(data->m_elements.empty());
        }
    }

    // Calls a script member (getter, setter or method) on an object.
    template<class T>
    bool CallMember(const VQ::BehaviorMethod& method, T* object, std::vector<void*> values, void* result = nullptr)
    {
        // Slot 0 is for the object, so values[i] goes to slot i + 1.
        std::vector<VQ::BehaviorArgument> arguments(values.size() + 1);
        // The object parameter is a pointer, so the argument holds the address of a pointer
        // variable. That variable has to outlive the call below.
        void* self = object;
        arguments[0].Set(*method.GetArgument(0));
        arguments[0].m_value = &self;
        for (size_t i = 0; i < values.size(); ++i)
        {
            arguments[i + 1].Set(*method.GetArgument(i + 1));
            arguments[i + 1].m_value = values[i];
        }
        VQ::BehaviorArgument resultArgument;
        // Without a result pointer the call gets a null result, as for setters and void methods;
        // GetResult is then not touched.
        if (result)
        {
            resultArgument.Set(*method.GetResult());
            resultArgument.m_value = result;
        }
        return method.Call(arguments.data(), static_cast<VQ::u32>(arguments.size()), result ? &resultArgument : nullptr);
    }

    TEST_F(ExportProductListTest, ScriptsSeeTheProductFieldsAndAddProductsWithoutTheirDependencies)
    {
        // Reflecting the component is enough to register both script classes that are looked up
        // next.
        VQ::SceneAPI::SceneCore::ExportingComponent::Reflect(&m_host.Behavior());
        const VQ::BehaviorClass* productClass = m_host.Behavior().FindClassByReflectedName("ExportProduct");
        const VQ::BehaviorClass* listClass = m_host.Behavior().FindClassByReflectedName("ExportProductList");
        ASSERT_NE(productClass, nullptr);
        ASSERT_NE(listClass, nullptr);
        for (const char* name : { "filename", "sourceId", "assetType", "productDependencies", "subId" })
        {
            const VQ::BehaviorProperty* property = productClass->FindPropertyByReflectedName(name);
            ASSERT_NE(property, nullptr) << name;
            EXPECT_NE(property->m_getter, nullptr) << name;
            EXPECT_NE(property->m_setter, nullptr) << name;
        }
        for (const char* name : { "AddProduct", "GetProducts", "AddDependencyToProduct" })
        {
            EXPECT_NE(listClass->FindMethodByReflectedName(name), nullptr) << name;
        }

        const VQ::BehaviorProperty* subId = productClass->FindPropertyByReflectedName("subId");
        ExportProduct product(VQStd::string("p"), Id, Type, std::nullopt, std::nullopt, {});
        // Starts at 99 so that a getter that writes nothing cannot pass for one that answers 0.
        VQ::u32 read = 99;
        ASSERT_TRUE(CallMember(*subId->m_getter, &product, {}, &read));
        // Scripts read a sub id that is not set as 0 and so cannot tell it from a real 0.
        EXPECT_EQ(read, 0u);
        VQ::u32 zero = 0;
        // Writing 0 does make the sub id present; reading it and writing it back therefore turns
        // an unset value into 0.
        ASSERT_TRUE(CallMember(*subId->m_setter, &product, { &zero }));
        ASSERT_TRUE(product.m_subId.has_value());
        EXPECT_EQ(*product.m_subId, 0u);

        // Gives the product a dependency, so that the empty list at the end shows that the script
        // call dropped it.
        product.m_productDependencies.emplace_back();
        ExportProductList list;
        // The script version takes a whole product instead of separate values. Dependencies have
        // to be added to the list afterwards through AddDependencyToProduct.
        ASSERT_TRUE(CallMember(*listClass->FindMethodByReflectedName("AddProduct"), &list, { &product }));
        ASSERT_EQ(list.GetProducts().size(), 1u);
        EXPECT_EQ(list.GetProducts()[0].m_filename, "p");
        EXPECT_EQ(list.GetProducts()[0].m_subId, VQStd::optional<VQ::u32>(0u));
        EXPECT_TRUE(list.GetProducts()[0].m_productDependencies.empty());
    }
} // namespace
