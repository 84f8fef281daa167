/*
 * Pins the type ids and names of the math types against literals, so that an accidental change of
 * either fails here. Plain value types are checked through a table; the vertex container is a
 * template, so its id is checked against the one derived from the template id and its argument.
 */
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Math/VectorN.h>
#include <VqCore/Math/VertexContainer.h>
#include <VqCore/RTTI/TypeInfo.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VQ;

    TEST(MathTypeInfo, ValueTypesCarryTheirStoredIdsAndNames)
    {
        struct Case
        {
            // The id and name are taken from the type itself, the two expected fields are the
            // fixed literals they must match.
            Uuid id;
            std::string name;
            const char* expectedId;
            const char* expectedName;
        };
        const Case cases[] = {
            { VqTypeInfo<Vector2>::Uuid(), VqTypeInfo<Vector2>::Name(), "{3D80F623-C85C-4741-90D0-E4E66164E6BF}", "Vector2" },
            { VqTypeInfo<Vector3>::Uuid(), VqTypeInfo<Vector3>::Name(), "{8379EB7D-01FA-4538-B64B-A6543B4BE73D}", "Vector3" },
            { VqTypeInfo<Vector4>::Uuid(), VqTypeInfo<Vector4>::Name(), "{0CE9FA36-1E3A-4C06-9254-B7C73A732053}", "Vector4" },
            { VqTypeInfo<Quaternion>::Uuid(), VqTypeInfo<Quaternion>::Name(), "{73103120-3DD3-4873-BAB3-9713FA2804FB}", "Quaternion" },
            { VqTypeInfo<VectorN>::Uuid(), VqTypeInfo<VectorN>::Name(), "{3C5A461A-3412-4D97-9CBC-856EE737B6DB}", "VectorN" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.id, Uuid::CreateString(c.expectedId)) << c.expectedName;
            EXPECT_EQ(c.name, c.expectedName);
        }
    }

    TEST(MathTypeInfo, VertexContainerInstancesDeriveFromTheTemplateAndTheVertexType)
    {
        const Uuid templateId = Uuid::CreateString("{39A06CC2-D2C4-4803-A2D1-0E674A61EF4E}");
        EXPECT_EQ(VqTypeInfo<VertexContainer<Vector2>>::GetTemplateId(), templateId);
        EXPECT_EQ(std::string(VqTypeInfo<VertexContainer<Vector2>>::Name()), "VertexContainer<Vector2>");
        EXPECT_EQ(std::string(VqTypeInfo<VertexContainer<Vector3>>::Name()), "VertexContainer<Vector3>");
        const Uuid id2 = VqTypeInfo<VertexContainer<Vector2>>::Uuid();
        const Uuid id3 = VqTypeInfo<VertexContainer<Vector3>>::Uuid();
        // Each instance needs an id of its own, distinct from its siblings and from the template,
        // or lookups by id would confuse them.
        EXPECT_NE(id2, id3);
        EXPECT_NE(id2, templateId);
        // The derivation takes the template id and the list of argument ids, so changing the id of
        // Vector2 also changes that of its container.
        EXPECT_EQ(id2, Internal::TemplateInstanceTypeId(templateId, { VqTypeInfo<Vector2>::Uuid() }));
    }
} // namespace
