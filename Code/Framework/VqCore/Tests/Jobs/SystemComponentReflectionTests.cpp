// What the job manager, task graph and logger components store and show in the
// editor: stored versions and fields, a stored job manager read back, and the
// property-grid entries with their limits.
#include "Math/MathReflectionTestUtils.h"

#include <VqCore/Component/ComponentReflection.h>
#include <VqCore/Console/LoggerSystemComponent.h>
#include <VqCore/Jobs/JobManagerComponent.h>
#include <VqCore/Task/TaskGraphSystemComponent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqMathReflectionTest;
    namespace E = VQ::ComponentEdit;

    // Each row is checked on its own: the class must be found by its type id, be stored as version
    // 1 and hold exactly the listed fields. A change to a component's stored layout has to be
    // matched here.
    TEST(SystemComponentReflection, StoredVersionsAndOwnFields)
    {
        struct Case
        {
            const char* m_name;
            void (*m_reflect)(VQ::ReflectContext*);
            VQ::Uuid m_type;
            // Compared as a whole vector, so names, order and count all matter; an empty list
            // states that the class adds no fields of its own.
            std::vector<std::string> m_fields;
        };
        const Case cases[] = {
            { "JobManagerComponent", &VQ::JobManagerComponent::Reflect, VQ::VqTypeInfo<VQ::JobManagerComponent>::Uuid(),
                { "NumberOfWorkerThreads", "FirstThreadCPUID" } },
            { "TaskGraphSystemComponent", &VQ::TaskGraphSystemComponent::Reflect,
                VQ::VqTypeInfo<VQ::TaskGraphSystemComponent>::Uuid(), {} },
            { "LoggerSystemComponent", &VQ::LoggerSystemComponent::Reflect, VQ::VqTypeInfo<VQ::LoggerSystemComponent>::Uuid(), {} },
        };
        for (const Case& c : cases)
        {
            // A fresh context per row keeps classes registered by one row from satisfying the
            // lookup of the next.
            VQ::SerializeContext context;
            VQ::Component::ReflectComponent(&context);
            c.m_reflect(&context);
            const VQ::Serialize::ClassData* classData = context.FindClassData(c.m_type);
            // Fatal, because the next line dereferences classData; a failure here also ends the
            // loop, so later rows go unchecked.
            ASSERT_NE(classData, nullptr) << c.m_name;
            EXPECT_EQ(classData->m_version, 1u) << c.m_name;
            EXPECT_EQ(OwnFieldNames(context, c.m_type), c.m_fields) << c.m_name;
        }
    }

    TEST(SystemComponentReflection, JobManagerSettingsSurviveEveryStreamForm)
    {
        VQ::SerializeContext context;
        VQ::Component::ReflectComponent(&context);
        VQ::JobManagerComponent::Reflect(&context);
        VQ::JobManagerComponent stored;
        stored.SetNumberOfWorkerThreads(5);
        // The two numbers differ, so fields swapped while saving or loading would fail the checks
        // below.
        stored.SetFirstThreadCpuId(3);
        for (VQ::DataStream::StreamType type : AllStreams)
        {
            const std::string stream = Save(context, type, stored);
            // A new object each round, so values loaded from one stream form cannot pass for those
            // of the next.
            VQ::JobManagerComponent loaded;
            ASSERT_TRUE(LoadInPlace(context, stream, loaded)) << StreamName(type);
            EXPECT_EQ(loaded.GetNumberOfWorkerThreads(), 5) << StreamName(type);
            EXPECT_EQ(loaded.GetFirstThreadCpuId(), 3) << StreamName(type);
        }
    }

    TEST(SystemComponentReflection, JobManagerPropertyGrid)
    {
        VQ::SerializeContext context(true, true);
        VQ::Component::ReflectComponent(&context);
        VQ::JobManagerComponent::Reflect(&context);
        const VQ::Edit::ClassData* edit = EditClass<VQ::JobManagerComponent>(context);
        ASSERT_NE(edit, nullptr);
        EXPECT_STREQ(edit->m_name, "Job Manager");
        EXPECT_STREQ(edit->m_description, "Provides fine grained job system and worker threads");
        // The order matters to the indices used below: 0 is the entry of the class itself, 1 the
        // worker count and 2 the CPU id.
        const std::vector<EditEntry> expected = {
            { E::EditorData, "", "", { E::Category } },
            { E::SpinBox, "Worker threads", "Number of worked threads for this job manager.", { E::Min, E::Max } },
            { E::SpinBox, "CPU ID",
                "First CPU ID for a worker thread, each consecutive thread will use the next CPU ID. -1 Will not assign CPU Ids",
                { E::Min, E::Max } },
        };
        EXPECT_EQ(EditEntries(*edit), expected);
        EXPECT_STREQ(EditValue<const char*>(EditElement(*edit, 0), E::Category), "Engine");
        EXPECT_EQ(EditValue<int>(EditElement(*edit, 1), E::Min), 0);
        EXPECT_EQ(EditValue<int>(EditElement(*edit, 1), E::Max), 16);
        // The range starts one below zero because -1 is a setting of its own here, while the
        // worker count stops at 0.
        EXPECT_EQ(EditValue<int>(EditElement(*edit, 2), E::Min), -1);
        EXPECT_EQ(EditValue<int>(EditElement(*edit, 2), E::Max), 16);
        // Each entry edits its own field.
        EXPECT_EQ(EditElement(*edit, 1).m_serializeClassElement->m_name, std::string("NumberOfWorkerThreads"));
        // The literal is a std::string so that contents are compared; with two const char pointers
        // EXPECT_EQ would compare addresses. The label and the stored name differ: "CPU ID" edits
        // FirstThreadCPUID.
        EXPECT_EQ(EditElement(*edit, 2).m_serializeClassElement->m_name, std::string("FirstThreadCPUID"));
    }

    TEST(SystemComponentReflection, TaskGraphPropertyGrid)
    {
        VQ::SerializeContext context(true, true);
        VQ::Component::ReflectComponent(&context);
        VQ::TaskGraphSystemComponent::Reflect(&context);
        const VQ::Edit::ClassData* edit = EditClass<VQ::TaskGraphSystemComponent>(context);
        ASSERT_NE(edit, nullptr);
        EXPECT_STREQ(edit->m_name, "TaskGraph");
        EXPECT_STREQ(edit->m_description, "System component to create the default executor");
        // A single entry for the class and none for a field, in line with the empty field list in
        // the first test.
        const std::vector<EditEntry> expected = { { E::EditorData, "", "", { E::Category } } };
        EXPECT_EQ(EditEntries(*edit), expected);
        EXPECT_STREQ(EditValue<const char*>(EditElement(*edit, 0), E::Category), "Engine");
    }

    TEST(SystemComponentReflection, EditorIdsAreTheHashesOfTheirWords)
    {
        // The grid tests name these ids only through the constants, so a constant that drifted
        // from its word is caught here, against a hash computed from the word.
        EXPECT_EQ(E::EditorData, static_cast<VQ::u32>(VQ::Crc32("EditorData")));
        EXPECT_EQ(E::Category, static_cast<VQ::u32>(VQ::Crc32("Category")));
        EXPECT_EQ(E::SpinBox, static_cast<VQ::u32>(VQ::Crc32("SpinBox")));
        EXPECT_EQ(E::Min, static_cast<VQ::u32>(VQ::Crc32("Min")));
        EXPECT_EQ(E::Max, static_cast<VQ::u32>(VQ::Crc32("Max")));
    }
} // namespace
