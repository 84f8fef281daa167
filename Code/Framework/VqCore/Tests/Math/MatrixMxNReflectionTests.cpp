/*
 * Checks what MatrixMxN::Reflect registers, first in a SerializeContext for the property grid and
 * then in a BehaviorContext for scripts. The first test goes further than names: it writes a count
 * through a member pointer, invokes the reflected change handler on the matrix and compares the
 * resulting block grid. The second compares the class attributes, the constructor and the methods
 * with fixed expectations. Each test builds its own context, so neither depends on the other.
 */
#include "MathReflectionTestUtils.h"

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/MatrixMxN.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
    using namespace VqMathReflectionTest;
    using VQ::MatrixMxN;
    namespace E = VQ::Internal::MathEdit;

    TEST(MatrixMxNReflection, TheEditorsCountsResizeTheBlockGrid)
    {
        // The context reflects the math types before it makes its editor: reflect the matrix once more.
        VQ::SerializeContext context;
        context.CreateEditContext();
        // While removal is enabled, Reflect takes the matrix's registration out. The second call
        // then registers it anew, now with an edit context present to receive the names and
        // attributes.
        context.EnableRemoveReflection();
        MatrixMxN::Reflect(&context);
        context.DisableRemoveReflection();
        MatrixMxN::Reflect(&context);
        const VQ::Edit::ClassData* edit = EditClass<MatrixMxN>(context);
        ASSERT_NE(edit, nullptr);
        EXPECT_STREQ(edit->m_name, "MxN-Dimensional Matrix");
        EXPECT_STREQ(edit->m_description, "");
        const std::vector<EditEntry> expected = {
            { E::EditorData, "", "", {} },
            { E::DefaultHandler, "Total Rows", "The total number of rows in the matrix", { E::ChangeNotify } },
            { E::DefaultHandler, "Total Columns", "The total number of columns in the matrix", { E::ChangeNotify } },
        };
        EXPECT_EQ(EditEntries(*edit), expected);

        // The property grid writes the count, then notifies.
        struct Case
        {
            // Index into the edit elements: 0 is the EditorData entry, so the rows are at 1 and
            // the columns at 2.
            std::size_t m_element;
            VQ::u64 MatrixMxN::*m_count;
            VQ::u64 m_value;
            VQ::u64 m_rowGroups;
            VQ::u64 m_colGroups;
        };
        // Counts round up to groups of four: 9 rows give (9 + 3) / 4 = 3 row groups, 5 columns
        // give 2 column groups, and 0 columns give none, so no blocks remain.
        const Case cases[] = {
            { 1, &MatrixMxN::m_rowCount, 9, 3, 1 },
            { 2, &MatrixMxN::m_colCount, 5, 2, 2 },
            { 2, &MatrixMxN::m_colCount, 0, 2, 0 },
        };
        for (const Case& c : cases)
        {
            const VQ::Edit::ElementData& element = EditElement(*edit, c.m_element);
            ASSERT_NE(element.m_serializeClassElement, nullptr);
            EXPECT_STREQ(element.m_serializeClassElement->m_name, c.m_element == 1 ? "RowCount" : "ColCount");
            auto* notify = EditAttribute<VQ::AttributeFunction<void()>>(element, E::ChangeNotify);
            ASSERT_NE(notify, nullptr);
            // Each case starts from a fresh 8 x 4 matrix with 2 x 1 blocks, so the count that is
            // not edited keeps its 2 row groups or 1 column group.
            MatrixMxN m(8, 4);
            m.SetElement(7, 3, 2.0f);
            m.*c.m_count = c.m_value;
            notify->Invoke(&m);
            EXPECT_EQ(m.GetRowGroups(), c.m_rowGroups) << c.m_value;
            EXPECT_EQ(m.GetColumnGroups(), c.m_colGroups) << c.m_value;
            EXPECT_EQ(m.m_values.size(), c.m_rowGroups * c.m_colGroups) << c.m_value;
        }
    }

    TEST(MatrixMxNReflection, ScriptsSeeTheSizedConstructorAndTheSeventeenMethods)
    {
        namespace Attr = VQ::Script::Attributes;
        VQ::BehaviorContext behavior;
        MatrixMxN::Reflect(&behavior);
        VQ::BehaviorClass* matrix = behavior.FindClassByReflectedName("MatrixMxN");
        ASSERT_NE(matrix, nullptr);
        // Starts at a value other than the expected one, as storage and module do below, so a read
        // that left it alone would not pass.
        Attr::ExcludeFlags exclude = Attr::ExcludeFlags::List;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(matrix->FindAttribute(Attr::ExcludeFrom), exclude));
        EXPECT_EQ(exclude, Attr::ExcludeFlags::All);
        Attr::StorageType storage = Attr::StorageType::RuntimeOwn;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(matrix->FindAttribute(Attr::Storage), storage));
        EXPECT_EQ(storage, Attr::StorageType::Value);
        const char* module = nullptr;
        ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(matrix->FindAttribute(Attr::Module), module));
        EXPECT_STREQ(module, "math");
        ASSERT_EQ(matrix->m_constructors.size(), 1u);
        EXPECT_EQ(matrix->m_constructors[0]->GetNumArguments(), 3u) << "the object, rows and columns";
        const char* names[] = { "CreateZero", "CreateRandom", "GetElement", "SetElement", "GetTranspose", "GetFloor", "GetCeil",
            "GetRound", "GetMin", "GetMax", "GetClamp", "GetAbs", "GetSquare", "OuterProduct", "VectorMatrixMultiply",
            "VectorMatrixMultiplyLeft", "MatrixMatrixMultiply" };
        // The equal count together with a successful lookup of each name means the class has these
        // methods and no others.
        EXPECT_EQ(matrix->m_methods.size(), std::size(names));
        for (const char* name : names)
        {
            const VQ::BehaviorMethod* method = matrix->FindMethodByReflectedName(name);
            ASSERT_NE(method, nullptr) << name;
            EXPECT_TRUE(method->m_attributes.empty()) << name << ": no operators or exclusions";
        }
    }
} // namespace
