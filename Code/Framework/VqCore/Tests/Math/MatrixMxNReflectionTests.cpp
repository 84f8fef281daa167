#include "MathReflectionTestUtils.h"

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/MatrixMxN.h>

#include <gtest/gtest.h>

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
            std::size_t m_element;
            VQ::u64 MatrixMxN::*m_count;
            VQ::u64 m_value;
            VQ::u64 m_rowGroups;
            VQ::u64 m_colGroups;
        };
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
            MatrixMxN m(8, 4);
            m.SetElement(7, 3, 2.0f);
            m.*c.m_count = c.m_value;
            notify->Invoke(&m);
            EXPECT_EQ(m.GetRowGroups(), c.m_rowGroups) << c.m_value;
            EXPECT_EQ(m.GetColumnGroups(), c.m_colGroups) << c.m_value;
            EXPECT_EQ(m.m_values.size(), c.m_rowGroups * c.m_colGroups) << c.m_value;
        }
    }
} // namespace
