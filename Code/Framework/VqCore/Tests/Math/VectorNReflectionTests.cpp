/*
 * Checks VectorN through three kinds of reflection: serialization, the property editor and the
 * script binding. A VectorN keeps an element count beside blocks of four floats, and the tests
 * require the blocks to fit the count again after a load or an edit. The serialization tests save
 * to each type in AllStreams and load the result into another vector. The editor and script tests
 * look up the reflected callback or constructor and run it on a real object, so they cover the
 * binding as well as the code behind it.
 */
#include "Behavior/BehaviorCallTestUtils.h"
#include "MathReflectionTestUtils.h"

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/VectorN.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace VqMathReflectionTest;
    using VQ::VectorN;
    namespace E = VQ::Internal::MathEdit;

    // Gives four floats per block, not one per element: five elements yield eight lanes. A
    // comparison therefore also fails on a missing block, an extra block or a spare lane that is
    // not zero.
    std::vector<float> Lanes(const VectorN& v)
    {
        std::vector<float> lanes;
        for (const VQ::Vector4& block : v.m_values)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                lanes.push_back(block.GetElement(lane));
            }
        }
        return lanes;
    }

    TEST(VectorNReflection, CountAndBlocksRoundTripAtVersionOne)
    {
        VQ::SerializeContext context;
        // The counts sit at the edges of a block: none, one element, a full block, one more than
        // that, and two full blocks plus one.
        for (const VQ::u64 count : { 0u, 1u, 4u, 5u, 9u })
        {
            VectorN original(count);
            for (VQ::u64 i = 0; i < count; ++i)
            {
                // Element i lives in block i / 4, lane i % 4. The values run from -1.5 in steps of
                // 0.5, so each element differs and each is exact in binary, which lets the text
                // streams be compared without a tolerance.
                original.m_values[i / 4].SetElement(static_cast<int>(i % 4), 0.5f * static_cast<float>(i + 1) - 2.0f);
            }
            for (const auto type : AllStreams)
            {
                const std::string stream = Save(context, type, original);
                // Starts with another count and other values, so the load has to replace the
                // contents; for a count of 0 it has to empty the vector.
                VectorN loaded(3, 7.0f);
                ASSERT_TRUE(LoadInPlace(context, stream, loaded)) << StreamName(type);
                EXPECT_EQ(loaded.m_numElements, count) << StreamName(type);
                EXPECT_EQ(Lanes(loaded), Lanes(original)) << StreamName(type) << " count " << count;
            }
        }
        const std::string xml = Save(context, VQ::DataStream::StreamXml, VectorN(2, 1.0f));
        // The names and version in the stream are checked by themselves, because a rename would
        // still round trip above.
        EXPECT_NE(xml.find("name=\"VectorN\" version=\"1\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("field=\"NumElements\" value=\"2\""), std::string::npos) << xml;
    }

    // Stored data need not keep the vector's shape: a file may hold fewer blocks than its count needs, more, or
    // spare lanes that are not zero. The loaded vector has its shape again, so products see its elements only.
    TEST(VectorNReflection, ALoadedVectorHasTheShapeOfItsCount)
    {
        VQ::SerializeContext context;
        // NaN is equal to nothing, so one left in a spare lane fails the comparison. It would not
        // vanish in a product either, as NaN times zero is NaN.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct Case
        {
            const char* m_name;
            VQ::u64 m_count;
            std::vector<VQ::Vector4> m_blocks;
            std::vector<float> m_expected;
        };
        // A count of 5 needs two blocks, so the missing one comes back as zeros. A count of 1
        // needs one, so the second is dropped. A count of 2 keeps lanes 0 and 1 and clears the NaN
        // and the 9.
        const std::vector<Case> cases = {
            { "too few blocks", 5, { VQ::Vector4(1.0f, 2.0f, 3.0f, 4.0f) }, { 1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
            { "too many blocks", 1, { VQ::Vector4(1.0f, 0.0f, 0.0f, 0.0f), VQ::Vector4(5.0f) }, { 1.0f, 0.0f, 0.0f, 0.0f } },
            { "spare lanes set", 2, { VQ::Vector4(1.0f, 2.0f, nan, 9.0f) }, { 1.0f, 2.0f, 0.0f, 0.0f } },
        };
        for (const Case& c : cases)
        {
            VectorN stored;
            // The members are set directly, since the filling constructor or ApplyElementCount
            // would give the vector its proper shape before it is saved.
            stored.m_numElements = c.m_count;
            stored.m_values.assign(c.m_blocks.begin(), c.m_blocks.end());
            for (const auto type : AllStreams)
            {
                const std::string stream = Save(context, type, stored);
                VectorN loaded;
                ASSERT_TRUE(LoadInPlace(context, stream, loaded)) << StreamName(type);
                EXPECT_EQ(loaded.m_numElements, c.m_count) << c.m_name << " " << StreamName(type);
                EXPECT_EQ(Lanes(loaded), c.m_expected) << c.m_name << " " << StreamName(type);
            }
        }
    }

    TEST(VectorNReflection, TheEditorsElementCountReshapesTheBlocks)
    {
        // The context reflects the math types before it makes its editor: reflect VectorN once more.
        VQ::SerializeContext context;
        context.CreateEditContext();
        // The removal has to come first, or the second Reflect would meet a class that is already
        // registered. The null lookup below proves that it is gone.
        context.EnableRemoveReflection();
        VectorN::Reflect(&context);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.FindClassData(VQ::VqTypeInfo<VectorN>::Uuid()), nullptr);
        VectorN::Reflect(&context);
        const VQ::Edit::ClassData* edit = EditClass<VectorN>(context);
        ASSERT_NE(edit, nullptr);
        EXPECT_STREQ(edit->m_name, "N-Dimensional Vector");
        EXPECT_STREQ(edit->m_description, "");
        // Order matters: entry 0 is the class-wide editor data and entry 1 the element count,
        // which is picked by that index below. The blocks have no entry, so only the count can be
        // edited.
        const std::vector<EditEntry> expected = {
            { E::EditorData, "", "", {} },
            { E::DefaultHandler, "Total Elements", "The total number of elements in the vector", { E::ChangeNotify } },
        };
        EXPECT_EQ(EditEntries(*edit), expected);

        // Taken from the edit data, so the test runs the same callback that a change in the editor
        // triggers.
        auto* apply = EditAttribute<VQ::AttributeFunction<void()>>(EditElement(*edit, 1), E::ChangeNotify);
        ASSERT_NE(apply, nullptr);
        struct Case
        {
            VQ::u64 m_count;
            std::vector<float> m_lanes;
        };
        // Each case starts from five elements of 2 in two blocks. A count of 8 keeps both blocks
        // and the new elements read 0; 4 drops the second block; 2 clears lanes 2 and 3; 0 leaves
        // no blocks.
        const Case cases[] = {
            { 8, { 2, 2, 2, 2, 2, 0, 0, 0 } },
            { 4, { 2, 2, 2, 2 } },
            { 2, { 2, 2, 0, 0 } },
            { 0, {} },
        };
        for (const Case& c : cases)
        {
            VectorN v(5, 2.0f);
            v.m_numElements = c.m_count; // the property grid writes the count, then notifies
            apply->Invoke(&v);
            EXPECT_EQ(Lanes(v), c.m_lanes) << c.m_count;
        }
    }

    TEST(VectorNReflection, ScriptsSeeTheClassAndItsTwoConstructorsOnly)
    {
        namespace Attr = VQ::Script::Attributes;
        VQ::BehaviorContext behavior;
        VectorN::Reflect(&behavior);
        VQ::BehaviorClass* behaviorClass = behavior.FindClassByReflectedName("VectorN");
        ASSERT_NE(behaviorClass, nullptr);
        // This variable and the ones read below start with a value other than the expected one, so
        // a read that reports success without writing still fails.
        Attr::ScopeFlags scope = Attr::ScopeFlags::Launcher;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass->FindAttribute(Attr::Scope), scope));
        EXPECT_EQ(scope, Attr::ScopeFlags::Common);
        const char* module = nullptr;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass->FindAttribute(Attr::Module), module));
        EXPECT_STREQ(module, "math");
        Attr::ExcludeFlags exclude = Attr::ExcludeFlags::List;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass->FindAttribute(Attr::ExcludeFrom), exclude));
        EXPECT_EQ(exclude, Attr::ExcludeFlags::All);
        Attr::StorageType storage = Attr::StorageType::RuntimeOwn;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(behaviorClass->FindAttribute(Attr::Storage), storage));
        EXPECT_EQ(storage, Attr::StorageType::Value);
        EXPECT_EQ(behaviorClass->m_constructors.size(), 2u);
        EXPECT_TRUE(behaviorClass->m_methods.empty());
        EXPECT_TRUE(behaviorClass->m_properties.empty());

        // The constructors in reflection order: (count), then (count, value).
        struct Case
        {
            std::size_t m_constructor;
            std::vector<float> m_lanes;
        };
        // Both constructors get a count of 5 and make two blocks. The first leaves them zero; the
        // second fills five lanes with 2 and keeps the three spare lanes at zero.
        const Case cases[] = { { 0, { 0, 0, 0, 0, 0, 0, 0, 0 } }, { 1, { 2, 2, 2, 2, 2, 0, 0, 0 } } };
        for (const Case& c : cases)
        {
            // Raw memory with the size and alignment of a VectorN, because the reflected
            // constructor builds its object at the address it is given.
            alignas(VectorN) unsigned char storage[sizeof(VectorN)];
            VectorN* address = reinterpret_cast<VectorN*>(storage);
            VQ::u64 count = 5;
            float value = 2.0f;
            const VQ::BehaviorMethod* constructor = behaviorClass->m_constructors[c.m_constructor];
            const bool called = c.m_constructor == 0 ? VqBehaviorTest::CallWithoutResult(constructor, address, count)
                                                     : VqBehaviorTest::CallWithoutResult(constructor, address, count, value);
            // Leaves the test before the memory is read or destroyed if no object was built in it.
            ASSERT_TRUE(called) << c.m_constructor;
            EXPECT_EQ(address->m_numElements, 5u);
            EXPECT_EQ(Lanes(*address), c.m_lanes) << c.m_constructor;
            // The storage is plain bytes, so no destructor runs by itself, and the vector's blocks
            // would leak without this call.
            address->~VectorN();
        }
    }
} // namespace
