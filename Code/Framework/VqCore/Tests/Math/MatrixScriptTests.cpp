/*
 * Runs Lua scripts against the reflected matrix and transform classes and compares the globals
 * they leave behind with values computed natively or by hand. In the value tests one long script
 * fills the globals, and Object or Global reads them back. Short scripts that misuse a method then
 * go through ExpectReports, which checks the reported text. The trace collects reports across the
 * scripts of a test, so the points where it is cleared and the order of the runs matter. The last
 * test runs no script and reads the reflected data of Matrix3x4 directly.
 */
#include "MathScriptTestFixture.h"

#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/MatrixMxN.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>

#include <iterator>
#include <string>

using VqMathScriptTest::MathScriptTest;

namespace
{
    // Bound as a script function in the MxN test, so that a script can obtain a VectorN of count
    // elements, each holding value, as an operand or an output.
    VQ::VectorN SizedVectorN(VQ::u64 count, float value)
    {
        return VQ::VectorN(count, value);
    }

    //! A script and the trace error it must report (null: none).
    struct ReportCase
    {
        const char* m_script;
        // May be just the beginning of the report: the same SetRow refusal appears below once with
        // its longer text and once shortened.
        const char* m_error;
    };
} // namespace

class MatrixScriptTest : public MathScriptTest
{
protected:
    // Reads the global as a pointer to T and returns the object behind it. On null the test is
    // marked as failed and a shared default T is returned, so the remaining checks still run
    // instead of dereferencing null. T therefore needs a default constructor.
    template<class T>
    const T& Object(const char* name)
    {
        static const T none{};
        const T* value = Global<const T*>(name);
        // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which
        // does not compile in a function that returns a reference.
        EXPECT_NE(value, nullptr) << name;
        return value ? *value : none;
    }

    // Clears the trace before each script, so a report can satisfy only its own case. After the
    // loop the trace still holds the last case's report, so callers clear it before they look for
    // something else. A global keeps the value from the last script that set it.
    void ExpectReports(const std::vector<ReportCase>& cases)
    {
        for (const ReportCase& c : cases)
        {
            m_trace.Clear();
            Run(c.m_script);
            EXPECT_TRUE(ReportedError(c.m_error)) << c.m_script;
        }
    }
};

TEST_F(MatrixScriptTest, Matrix3x3ConstructionOperatorsRowsAndPolarDecomposition)
{
    Run(R"(
        identity = Matrix3x3()
        rotation = Matrix3x3(Quaternion.CreateRotationZ(1.5707964))
        copy = Matrix3x3(rotation)
        numeric = Matrix3x3.ConstructFromValuesNumeric(1, 2, 3, 4, 5, 6, 7, 8, 9)
        rows = Matrix3x3.ConstructFromValues(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9))
        scaled = numeric * 2
        halved = numeric / 2
        summed = numeric + numeric
        negated = -numeric
        product = rotation * Vector3(1, 0, 0)
        square = numeric * numeric
        equal = rows == numeric
        row = numeric:GetRow(1)
        basisX = numeric.basisX
        set = Matrix3x3()
        set:SetRow(1, 4, 5, 6, 7)
        set:SetColumn(0, Vector3(8, 8, 8))
        r0, r1, r2 = numeric:GetRows()
        u, s = Matrix3x3.CreateDiagonal(Vector3(2, 3, 4)):GetPolarDecomposition()
        text = tostring(Matrix3x3.CreateIdentity())
    )");
    EXPECT_TRUE(Object<VQ::Matrix3x3>("identity").IsClose(VQ::Matrix3x3::CreateIdentity()));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("rotation").IsClose(VQ::Matrix3x3::CreateRotationZ(1.5707964f)));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("copy").IsClose(Object<VQ::Matrix3x3>("rotation")));
    const VQ::Matrix3x3 numeric = VQ::Matrix3x3::CreateFromRows(VQ::Vector3(1, 2, 3), VQ::Vector3(4, 5, 6), VQ::Vector3(7, 8, 9));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("numeric").IsClose(numeric));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("scaled").IsClose(numeric * 2.0f));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("halved").IsClose(numeric / 2.0f));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("summed").IsClose(numeric + numeric));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("negated").IsClose(-numeric));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("square").IsClose(numeric * numeric));
    // A quarter turn about Z carries (1, 0, 0) to (0, 1, 0). The transposed matrix would give (0,
    // -1, 0), so this also settles that the vector is a column on the right.
    EXPECT_TRUE(Object<VQ::Vector3>("product").IsClose(VQ::Vector3(0, 1, 0)));
    EXPECT_TRUE(Global<bool>("equal"));
    EXPECT_TRUE(Object<VQ::Vector3>("row").IsClose(VQ::Vector3(4, 5, 6)));
    // Basis vectors are columns: 1, 4 and 7 are the first numbers of the three rows.
    EXPECT_TRUE(Object<VQ::Vector3>("basisX").IsClose(VQ::Vector3(1, 4, 7)));
    const VQ::Matrix3x3& set = Object<VQ::Matrix3x3>("set");
    EXPECT_TRUE(set.GetRow(1).IsClose(VQ::Vector3(8, 5, 6))) << "row 1 from four numbers, the fifth ignored, then column 0";
    EXPECT_TRUE(set.GetColumn(0).IsClose(VQ::Vector3(8, 8, 8)));
    EXPECT_TRUE(Object<VQ::Vector3>("r2").IsClose(VQ::Vector3(7, 8, 9)));
    // A diagonal matrix with positive entries contains no rotation, so the decomposition gives the
    // identity as its first result and the matrix itself as its second.
    EXPECT_TRUE(Object<VQ::Matrix3x3>("u").IsClose(VQ::Matrix3x3::CreateIdentity()));
    EXPECT_TRUE(Object<VQ::Matrix3x3>("s").IsClose(VQ::Matrix3x3::CreateDiagonal(VQ::Vector3(2, 3, 4))));
    const char* text = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_script, "text", text));
    EXPECT_STREQ(text, "(x=1.0000000,y=0.0000000,z=0.0000000),(x=0.0000000,y=1.0000000,z=0.0000000),(x=0.0000000,y=0.0000000,z=1.0000000)");
    // The streamed text is evaluated only when the check fails, and then Errors() has an entry, so
    // front() is not reached on an empty list. The check has to come before the refused calls
    // below, which add errors on purpose.
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

    ExpectReports({
        { "m = Matrix3x3() * 'x'", "Script: Matrix3x3 multiply should have only 1 argument - Matrix3x3, Vector3 or a Float/Number!" },
        { "m = Matrix3x3() / Matrix3x3()", "Script: Matrix3x3 divide should have only 1 argument - a Float/Number!" },
        { "m = Matrix3x3(); r = m:SetRow(1)", "Script: Matrix3x3 SetRow should have two signatures SetRow(index,Vector3) or SetRaw(index,x,y,z)!" },
        { "m = Matrix3x3(); m:SetColumn('a', 1)", "Script: Matrix3x3 SetColumn should have two signatures" },
        // An index no integer holds is refused, not converted into whatever the processor makes of it.
        { "m = Matrix3x3(); m:SetRow(0/0, 1, 2, 3)", "Script: Matrix3x3 SetRow should have two signatures" },
        { "m = Matrix3x3(); m:SetColumn(1e30, 1, 2, 3)", "Script: Matrix3x3 SetColumn should have two signatures" },
    });
    // r was set by the third script above; the others assign only m, so it still holds what the
    // refused SetRow returned.
    EXPECT_TRUE(Object<VQ::Matrix3x3>("r").IsClose(VQ::Matrix3x3::CreateIdentity())) << "a refused SetRow hands back the identity";
    m_trace.Clear();
    Run("m = Matrix3x3('a')");
    // A constructor that cannot use its argument gives a warning and not an error, hence Warned
    // instead of ReportedError.
    EXPECT_TRUE(Warned("Script: Matrix3x3 constructor needs one Matrix3x3, or Quaternion to be constructed"));
}

TEST_F(MatrixScriptTest, Matrix4x4OperatorsRowsAndTranslation)
{
    Run(R"(
        translation = Matrix4x4.CreateTranslation(Vector3(1, 2, 3))
        point = translation * Vector3(1, 1, 1)
        four = translation * Vector4(1, 1, 1, 1)
        product = translation * translation
        numeric = Matrix4x4.ConstructFromValuesNumeric(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)
        rowTimes = Vector4(1, 0, 0, 0) * numeric
        set = Matrix4x4.CreateIdentity()
        set:SetRow(0, 1, 2, 3, 4)
        set:SetRow(1, Vector3(5, 6, 7), 8)
        set:SetRow(2, Vector4(9, 10, 11, 12))
        set:SetColumn(3, 0, 0, 0, 1)
        set:SetTranslation(4, 5, 6)
        c0, c1, c2, c3 = numeric:GetColumns()
        moved = translation.translation
    )");
    EXPECT_TRUE(Object<VQ::Vector3>("point").IsClose(VQ::Vector3(2, 3, 4)));
    EXPECT_TRUE(Object<VQ::Vector4>("four").IsClose(VQ::Vector4(2, 3, 4, 1)));
    EXPECT_TRUE(Object<VQ::Matrix4x4>("product").GetTranslation().IsClose(VQ::Vector3(2, 4, 6)));
    EXPECT_TRUE(Object<VQ::Vector4>("rowTimes").IsClose(VQ::Vector4(1, 2, 3, 4))) << "a row vector times the matrix is its first row";
    // The script's writes overlap and the last one wins. The rows put 4, 8 and 12 into column 3,
    // SetColumn replaces that column with (0, 0, 0, 1), and SetTranslation then writes 4, 5, 6
    // into its upper three elements. Row 1 therefore ends as (5, 6, 7, 5).
    const VQ::Matrix4x4& set = Object<VQ::Matrix4x4>("set");
    EXPECT_TRUE(set.GetRow(0).IsClose(VQ::Vector4(1, 2, 3, 4)));
    EXPECT_TRUE(set.GetRow(1).IsClose(VQ::Vector4(5, 6, 7, 5)));
    EXPECT_TRUE(set.GetRow(2).IsClose(VQ::Vector4(9, 10, 11, 6)));
    EXPECT_TRUE(set.GetRow(3).IsClose(VQ::Vector4(0, 0, 0, 1)));
    EXPECT_TRUE(set.GetTranslation().IsClose(VQ::Vector3(4, 5, 6)));
    EXPECT_TRUE(Object<VQ::Vector4>("c3").IsClose(VQ::Vector4(4, 8, 12, 16)));
    EXPECT_TRUE(Object<VQ::Vector3>("moved").IsClose(VQ::Vector3(1, 2, 3)));
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

    // A column needs four numbers, so SetColumn with two after the index is refused, as are a
    // string in place of a vector and a plain number as a factor.
    ExpectReports({
        { "m = Matrix4x4.CreateIdentity() * 2", "Script: Matrix4x4 multiply should have only 1 argument - Matrix4x4, Vector3 or Vector4!" },
        { "m = Matrix4x4.CreateIdentity(); m:SetRow(0, 'a')", "Script: Matrix4x4 SetRow only supports the following signatures" },
        { "m = Matrix4x4.CreateIdentity(); m:SetColumn(0, 1, 2)", "Script: Matrix4x4 SetColumn only supports the following signatures" },
        { "m = Matrix4x4.CreateIdentity(); m:SetTranslation('a')", "Script: Matrix4x4 SetTranslation only supports the following signatures" },
    });
}

TEST_F(MatrixScriptTest, TransformMultiplySetTranslationAndLookAt)
{
    Run(R"(
        t = Transform.CreateFromQuaternionAndTranslation(Quaternion.CreateIdentity(), Vector3(1, 2, 3))
        t:MultiplyByUniformScale(2)
        point = t * Vector3(1, 1, 1)
        composed = t * Transform.CreateTranslation(Vector3(1, 0, 0))
        scale = t:GetUniformScale()
        t:SetTranslation(4, 5, 6)
        moved = t.translation
        bx, by, bz, bt = t:GetBasisAndTranslation()
        fromNumbers = Transform.ConstructFromValuesNumeric(1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9)
        badAxis = Transform.CreateLookAt(Vector3(0, 0, 0), Vector3(0, 1, 0), 9)
        text = tostring(Transform.CreateIdentity())
    )");
    // The scale applies before the translation: 2 x 1 + 1 = 3, 2 x 1 + 2 = 4, 2 x 1 + 3 = 5. The
    // script computes this before SetTranslation changes t, so the order of its lines matters.
    EXPECT_TRUE(Object<VQ::Vector3>("point").IsClose(VQ::Vector3(3, 4, 5)));
    // The right-hand translation is scaled by t: (1, 0, 0) becomes (2, 0, 0), and adding (1, 2, 3)
    // gives (3, 2, 3).
    EXPECT_TRUE(Object<VQ::Transform>("composed").GetTranslation().IsClose(VQ::Vector3(3, 2, 3)));
    EXPECT_FLOAT_EQ(Global<float>("scale"), 2.0f);
    EXPECT_TRUE(Object<VQ::Vector3>("moved").IsClose(VQ::Vector3(4, 5, 6)));
    // The X basis still has length 2, so SetTranslation replaced the translation and kept the
    // scale.
    EXPECT_TRUE(Object<VQ::Vector3>("bx").IsClose(VQ::Vector3(2, 0, 0)));
    EXPECT_TRUE(Object<VQ::Vector3>("bt").IsClose(VQ::Vector3(4, 5, 6)));
    // The twelve numbers are read row by row, so the fourth of each row, 7, 8 and 9, form the
    // translation.
    EXPECT_TRUE(Object<VQ::Transform>("fromNumbers").GetTranslation().IsClose(VQ::Vector3(7, 8, 9)));
    // An axis outside 0 to 5 is refused with an error and the identity comes back. As that error
    // is expected, this test does not ask for an empty trace and clears it before going on.
    EXPECT_TRUE(Object<VQ::Transform>("badAxis").IsClose(VQ::Transform::CreateIdentity()));
    EXPECT_TRUE(ReportedError("Script: Transform.CreateLookAt: the forward axis 9 is not one of 0 to 5"));
    m_trace.Clear();

    ExpectReports({
        { "r = Transform.CreateIdentity() * 2", "Script: ScriptTransform multiply should have only 1 argument - Matrix4x4, Vector3 or a Vector4!" },
        { "t = Transform.CreateIdentity(); t:SetTranslation('a')", "Script: Transform SetTranslation only supports the following signatures" },
    });
    EXPECT_TRUE(Object<VQ::Transform>("r").IsClose(VQ::Transform::CreateIdentity()));
    EXPECT_TRUE(Object<VQ::Transform>("t").GetTranslation().IsClose(VQ::Vector3(0, 0, 0))) << "a refused SetTranslation changes nothing";
}

TEST_F(MatrixScriptTest, Matrix3x4ProductsLinesAndDegrees)
{
    Run(R"(
        t = Matrix3x4.CreateTranslation(Vector3(1, 2, 3))
        point = t * Vector3(1, 1, 1)
        four = t * Vector4(1, 1, 1, 0)
        product = t * t
        equal = t == Matrix3x4.CreateTranslation(Vector3(1, 2, 3))
        rotation = Matrix3x4.CreateRotationZ(90)
        clampedRow = t:GetRow(7)
        clampedRow3 = t:GetRowAsVector3(-2)
        clampedColumn = t:GetColumn(9)
        set = Matrix3x4.CreateIdentity()
        set:SetRow(0, 1, 2, 3, 4)
        set:SetRow(1, Vector3(5, 6, 7), 8)
        set:SetRow(2, Vector4(9, 10, 11, 12), 99, 98)
        set:SetColumn(1, Vector3(-1, -2, -3))
        set:SetColumn(2, 7, 7, 7, 7)
        moved = Matrix3x4.CreateIdentity()
        moved:SetTranslation(4, 5, 6)
        moved.basisX = Vector3(2, 0, 0)
        r0, r1, r2 = set:GetRows()
        c0, c1, c2, c3 = set:GetColumns()
        bx, by, bz, bt = moved:GetBasisAndTranslation()
        close = Matrix3x4.CreateIdentity():IsClose(Matrix3x4.CreateScale(Vector3(1.0005, 1, 1)))
        orthogonal = rotation:IsOrthogonal()
        element = set:GetElement(1, 3)
        text = tostring(Matrix3x4.CreateTranslation(Vector3(1, 2, 3)))
    )");
    EXPECT_TRUE(Object<VQ::Vector3>("point").IsClose(VQ::Vector3(2, 3, 4)));
    EXPECT_TRUE(Object<VQ::Vector4>("four").IsClose(VQ::Vector4(1, 1, 1, 0))) << "w = 0 carries no translation";
    EXPECT_TRUE(Object<VQ::Matrix3x4>("product").GetTranslation().IsClose(VQ::Vector3(2, 4, 6)));
    EXPECT_TRUE(Global<bool>("equal"));
    // The script passes 90 where the native function takes 1.5707964, so the binding converts
    // degrees to radians. Quaternion.CreateRotationZ in the Matrix3x3 test is given radians by its
    // script, so the two must not be mixed up.
    EXPECT_TRUE(Object<VQ::Matrix3x4>("rotation").IsClose(VQ::Matrix3x4::CreateRotationZ(1.5707964f), 1e-6f)) << "scripts give degrees";
    // The getters clamp an index into range: row 7 becomes row 2, row -2 becomes row 0 and column
    // 9 becomes column 3, the translation. The setters refuse such an index, as the cases further
    // down show.
    EXPECT_TRUE(Object<VQ::Vector4>("clampedRow").IsClose(VQ::Vector4(0, 0, 1, 3)));
    EXPECT_TRUE(Object<VQ::Vector3>("clampedRow3").IsClose(VQ::Vector3(1, 0, 0)));
    EXPECT_TRUE(Object<VQ::Vector3>("clampedColumn").IsClose(VQ::Vector3(1, 2, 3)));
    // The rows are written first as (1, 2, 3, 4), (5, 6, 7, 8) and (9, 10, 11, 12), with the 99
    // and 98 after the Vector4 ignored. Then column 1 becomes (-1, -2, -3) and column 2 all 7,
    // where the fourth 7 has no row to go to.
    const VQ::Matrix3x4& set = Object<VQ::Matrix3x4>("set");
    EXPECT_TRUE(set.GetRow(0).IsClose(VQ::Vector4(1, -1, 7, 4)));
    EXPECT_TRUE(set.GetRow(1).IsClose(VQ::Vector4(5, -2, 7, 8)));
    EXPECT_TRUE(set.GetRow(2).IsClose(VQ::Vector4(9, -3, 7, 12)));
    EXPECT_TRUE(Object<VQ::Vector4>("r1").IsClose(VQ::Vector4(5, -2, 7, 8)));
    EXPECT_TRUE(Object<VQ::Vector3>("c3").IsClose(VQ::Vector3(4, 8, 12)));
    // basisX can be assigned like a field, and doing so leaves the translation that was set before
    // it in place.
    EXPECT_TRUE(Object<VQ::Vector3>("bx").IsClose(VQ::Vector3(2, 0, 0)));
    EXPECT_TRUE(Object<VQ::Vector3>("bt").IsClose(VQ::Vector3(4, 5, 6)));
    EXPECT_TRUE(Global<bool>("close")) << "the default tolerance is 0.001";
    EXPECT_TRUE(Global<bool>("orthogonal"));
    EXPECT_FLOAT_EQ(Global<float>("element"), 8.0f);
    const char* text = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(m_script, "text", text));
    // The text lists the four columns with three numbers each, so the translation comes last.
    EXPECT_STREQ(text, "(x=1.0000000,y=0.0000000,z=0.0000000),(x=0.0000000,y=1.0000000,z=0.0000000),(x=0.0000000,y=0.0000000,z=1.0000000),"
                       "(x=1.0000000,y=2.0000000,z=3.0000000)");
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();

    // Refused calls report and leave the matrix as it was; the refused product hands back the identity.
    const VQ::Matrix3x4 start = VQ::Matrix3x4::CreateTranslation(VQ::Vector3(1, 2, 3));
    // Row 3, column -1 and element column 4 are out of range and refused, not clamped. A single
    // number after a Vector4 is refused as well, while the two numbers in the script above were
    // accepted.
    ExpectReports({
        { "r = Matrix3x4.CreateIdentity() * 2", "Script: Matrix3x4 Multiply should have only 1 argument - Matrix3x4, Vector3 or a Vector4." },
        { "m = Matrix3x4.CreateTranslation(Vector3(1, 2, 3)); m:SetRow(0, 'a')", "Script: Matrix3x4 SetRow only supports the following signatures" },
        { "m = Matrix3x4.CreateTranslation(Vector3(1, 2, 3)); m:SetRow(0, Vector4(1, 1, 1, 1), 2)", "Script: Matrix3x4 SetRow only supports" },
        { "m = Matrix3x4.CreateTranslation(Vector3(1, 2, 3)); m:SetRow(3, Vector4(1, 1, 1, 1))", "Script: Matrix3x4 SetRow only supports" },
        { "m = Matrix3x4.CreateTranslation(Vector3(1, 2, 3)); m:SetColumn(0, 1, 2)", "Script: Matrix3x4 SetColumn only supports the following signatures" },
        { "m = Matrix3x4.CreateTranslation(Vector3(1, 2, 3)); m:SetColumn(-1, Vector3(5, 5, 5))", "Script: Matrix3x4 SetColumn only supports" },
        { "m = Matrix3x4.CreateTranslation(Vector3(1, 2, 3)); m:SetTranslation(1, 2)", "Script: Matrix3x4 SetTranslation only supports the following signatures" },
        { "m = Matrix3x4.CreateTranslation(Vector3(1, 2, 3)); m:SetElement(0, 4, 9)", "Script: Matrix3x4 SetElement: element (0, 4) is outside" },
    });
    EXPECT_TRUE(Object<VQ::Matrix3x4>("r").IsClose(VQ::Matrix3x4::CreateIdentity()));
    // Each script after the first builds its own m, so this global is the one from the last case
    // and shows that the refused SetElement changed nothing. The comparison is exact, without a
    // tolerance.
    EXPECT_TRUE(Object<VQ::Matrix3x4>("m") == start);
    m_trace.Clear();
    // The matrix is filled with 5, so a result of 0 can only be the value returned for a refused
    // read and not an element.
    Run("e = Matrix3x4.CreateFromValue(5):GetElement(3, 0)");
    EXPECT_EQ(Global<float>("e"), 0.0f);
    EXPECT_TRUE(ReportedError("Script: Matrix3x4 GetElement: element (3, 0) is outside the 3 rows and 4 columns"));
}

TEST_F(MatrixScriptTest, MatrixMxNElementsElementWiseOperationsAndProducts)
{
    // Calling the class constructs by default, as for every class whose constructors take no script
    // data context: scripts size matrices with CreateZero, and take sized vectors from native code.
    m_behavior.Method("SizedVectorN", &SizedVectorN);
    // SizedVectorN has to be bound before this script calls it. The outputs enter with other sizes
    // and contents, out with 1 element and left with 8, so the checks below also show that the
    // products resize them and drop the old 9s.
    Run(R"(
        unsized = MatrixMxN(5, 3)
        m = MatrixMxN.CreateZero(5, 3)
        m:SetElement(4, 2, 7)
        m:SetElement(0, 0, 1)
        element = m:GetElement(4, 2)
        t = m:GetTranspose()
        r = MatrixMxN.CreateZero(1, 2)
        r:SetElement(0, 0, 2.5)
        r:SetElement(0, 1, -3.5)
        round = r:GetRound()
        floor = r:GetFloor()
        square = r:GetSquare()
        lo = MatrixMxN.CreateZero(1, 2)
        hi = MatrixMxN.CreateZero(1, 2)
        hi:SetElement(0, 0, 1)
        hi:SetElement(0, 1, 1)
        clamp = r:GetClamp(lo, hi)
        out = SizedVectorN(1, 9)
        MatrixMxN.VectorMatrixMultiply(m, SizedVectorN(3, 1), out)
        left = SizedVectorN(8, 9)
        MatrixMxN.VectorMatrixMultiplyLeft(SizedVectorN(5, 2), m, left)
        outer = MatrixMxN()
        MatrixMxN.OuterProduct(SizedVectorN(2, 2), SizedVectorN(3, 3), outer)
        product = MatrixMxN()
        MatrixMxN.MatrixMatrixMultiply(m, t, product)
        random = MatrixMxN.CreateRandom(3, 6)
    )");
    // The 5 and 3 given in the script have no effect, so the matrix has no rows.
    EXPECT_EQ(Object<VQ::MatrixMxN>("unsized").GetRowCount(), 0u);
    EXPECT_FLOAT_EQ(Global<float>("element"), 7.0f);
    const VQ::MatrixMxN& t = Object<VQ::MatrixMxN>("t");
    EXPECT_EQ(t.GetRowCount(), 3u);
    EXPECT_EQ(t.GetElement(2, 4), 7.0f);
    struct ElementCase
    {
        const char* m_global;
        float m_first;
        float m_second;
    };
    // The source row is (2.5, -3.5). The squares are 6.25 and 12.25; the clamp range is 0 to 1, so
    // 2.5 is cut to 1 and -3.5 is raised to 0.
    const ElementCase elementWise[] = {
        { "round", 2.0f, -4.0f }, // ties to even
        { "floor", 2.0f, -4.0f },
        { "square", 6.25f, 12.25f },
        { "clamp", 1.0f, 0.0f },
    };
    for (const ElementCase& c : elementWise)
    {
        const VQ::MatrixMxN& result = Object<VQ::MatrixMxN>(c.m_global);
        EXPECT_EQ(result.GetElement(0, 0), c.m_first) << c.m_global;
        EXPECT_EQ(result.GetElement(0, 1), c.m_second) << c.m_global;
    }
    // The products write into the script's own output objects.
    const VQ::VectorN& out = Object<VQ::VectorN>("out");
    ASSERT_EQ(out.m_numElements, 5u);
    // m holds 1 at (0, 0), 7 at (4, 2) and zeros elsewhere. Times a vector of ones, each row gives
    // its sum: 1 for row 0 and 7 for row 4, which is lane 0 of the second group.
    EXPECT_EQ(out.m_values[0].GetElement(0), 1.0f);
    EXPECT_EQ(out.m_values[1].GetElement(0), 7.0f);
    const VQ::VectorN& left = Object<VQ::VectorN>("left");
    ASSERT_EQ(left.m_numElements, 3u);
    // Five 2s times the columns of m: column 0 gives 2 x 1 = 2 and column 2 gives 2 x 7 = 14.
    EXPECT_EQ(left.m_values[0].GetElement(0), 2.0f);
    EXPECT_EQ(left.m_values[0].GetElement(2), 14.0f);
    const VQ::MatrixMxN& outer = Object<VQ::MatrixMxN>("outer");
    EXPECT_EQ(outer.GetRowCount(), 2u);
    EXPECT_EQ(outer.GetColumnCount(), 3u);
    EXPECT_EQ(outer.GetElement(1, 2), 6.0f);
    const VQ::MatrixMxN& product = Object<VQ::MatrixMxN>("product");
    EXPECT_EQ(product.GetRowCount(), 5u);
    // m times its transpose holds the dot products of the rows of m: row 4 with itself is 7 x 7 =
    // 49, while rows 0 and 4 have no nonzero column in common and give 0.
    EXPECT_EQ(product.GetElement(4, 4), 49.0f);
    EXPECT_EQ(product.GetElement(0, 4), 0.0f);
    const VQ::MatrixMxN& random = Object<VQ::MatrixMxN>("random");
    EXPECT_EQ(random.GetColumnCount(), 6u);
    for (VQ::u64 row = 0; row < 3; ++row)
    {
        for (VQ::u64 col = 0; col < 6; ++col)
        {
            EXPECT_GE(random.GetElement(row, col), 0.0f);
            EXPECT_LT(random.GetElement(row, col), 1.0f);
        }
    }
    EXPECT_TRUE(m_trace.Errors().empty()) << m_trace.Errors().front();
}

TEST_F(MatrixScriptTest, Matrix3x4ClassListsItsMethodsWithTheirExclusionsAndGenerics)
{
    namespace Attr = VQ::Script::Attributes;
    VQ::BehaviorClass* matrix = m_behavior.FindClassByReflectedName("Matrix3x4");
    ASSERT_NE(matrix, nullptr);
    const char* category = nullptr;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(matrix->FindAttribute(Attr::Category), category));
    EXPECT_STREQ(category, "Math");
    EXPECT_EQ(matrix->FindAttribute(Attr::ExcludeFrom), nullptr) << "the class itself is listed";
    auto* construct = VQ::RttiCast<VQ::AttributeFunction<void(VQ::Matrix3x4*)>>(matrix->FindAttribute(Attr::GenericConstructorOverride));
    ASSERT_NE(construct, nullptr);
    // Raw bytes with the size and alignment of the type, since the function behind the attribute
    // constructs the matrix in place. The null passed to Invoke stands where a member function
    // would get its object.
    alignas(VQ::Matrix3x4) unsigned char storage[sizeof(VQ::Matrix3x4)];
    construct->Invoke(nullptr, reinterpret_cast<VQ::Matrix3x4*>(storage));
    EXPECT_TRUE(*reinterpret_cast<VQ::Matrix3x4*>(storage) == VQ::Matrix3x4::CreateIdentity());
    EXPECT_EQ(matrix->m_properties.size(), 4u);

    // Name, ExcludeFrom 3, bound to a generic in Lua.
    struct Case
    {
        const char* m_name;
        bool m_excluded;
        bool m_generic;
    };
    // The seven generic entries are the ones the scripts reach through the * operator, with
    // several signatures or for several results, such as SetRow and GetRows. All seven are
    // excluded as well.
    const Case cases[] = {
        { "ToString", false, false }, { "MultiplyVector3", false, false }, { "MultiplyVector4", false, false },
        { "MultiplyMatrix3x4", true, true }, { "Equal", true, false }, { "Clone", true, false }, { "GetElement", false, false },
        { "SetElement", true, false }, { "GetRow", false, false }, { "GetRows", true, true }, { "GetRowAsVector3", false, false },
        { "SetRow", true, true }, { "SetRows", true, false }, { "GetColumn", false, false }, { "GetColumns", true, true },
        { "SetColumn", true, true }, { "SetColumns", true, false }, { "GetTranslation", false, false },
        { "SetBasisAndTranslation", true, false }, { "GetBasisAndTranslation", true, true }, { "Multiply3x3", true, false },
        { "GetTranspose3x3", true, false }, { "Transpose3x3", true, false }, { "SetTranslation", true, true },
        { "GetTranspose", false, false }, { "Transpose", true, false }, { "GetInverseFull", false, false }, { "InvertFull", true, false },
        { "GetInverseFast", true, false }, { "InvertFast", true, false }, { "RetrieveScale", false, false }, { "ExtractScale", true, false },
        { "GetMultipliedByScale", false, false }, { "IsOrthogonal", false, false }, { "GetOrthogonalized", false, false },
        { "Orthogonalize", true, false }, { "IsClose", false, false }, { "SetRotationPartFromQuaternion", true, false },
        { "GetDeterminant3x3", true, false }, { "IsFinite", false, false }, { "CreateIdentity", false, false }, { "CreateZero", true, false },
        { "CreateFromValue", false, false }, { "CreateFromRows", false, false }, { "CreateFromColumns", false, false },
        { "CreateRotationX", false, false }, { "CreateRotationY", false, false }, { "CreateRotationZ", false, false },
        { "CreateFromQuaternion", false, false }, { "CreateFromQuaternionAndTranslation", false, false },
        { "CreateFromMatrix3x3", false, false }, { "CreateFromMatrix3x3AndTranslation", false, false }, { "CreateScale", false, false },
        { "CreateDiagonal", false, false }, { "CreateTranslation", false, false }, { "UnsafeCreateFromMatrix4x4", false, false },
    };
    EXPECT_EQ(std::size(cases), 56u);
    // The same count plus a hit for each name makes the list exact: a method added to the class
    // fails here until the table has it too.
    EXPECT_EQ(matrix->m_methods.size(), std::size(cases));
    for (const Case& c : cases)
    {
        const VQ::BehaviorMethod* method = matrix->FindMethodByReflectedName(c.m_name);
        ASSERT_NE(method, nullptr) << c.m_name;
        // Starts as All, so the comparison with ListAndDocumentation can succeed only if the
        // attribute was really read.
        Attr::ExcludeFlags exclude = Attr::ExcludeFlags::All;
        const bool hasExclude = VQ::Internal::ReadBehaviorAttribute(VQ::Internal::FindBehaviorAttribute(method->m_attributes, Attr::ExcludeFrom), exclude);
        EXPECT_EQ(hasExclude, c.m_excluded) << c.m_name;
        if (hasExclude)
        {
            EXPECT_EQ(exclude, Attr::ExcludeFlags::ListAndDocumentation) << c.m_name;
        }
        // The presence of the override attribute is what marks a method as generic here; its value
        // is not examined.
        EXPECT_EQ(VQ::Internal::FindBehaviorAttribute(method->m_attributes, Attr::MethodOverride) != nullptr, c.m_generic) << c.m_name;
    }
}
