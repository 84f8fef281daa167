/*
 * Checks how the spline classes and their query records are registered for saving and for the
 * property grid. The fixture registers them in a fresh context for each test; the tests then save
 * and load objects through that context, compare the registered field names, bases and edit
 * entries with tables, and run the change handler the grid would call. The last test unregisters
 * the classes and registers them again. Splines are handled through their base pointer, so the
 * saved type has to come from the object itself.
 */
#include "Common/RecordingTrace.h"
#include "MathReflectionTestUtils.h"

#include <VqCore/Math/BezierSpline.h>
#include <VqCore/Math/CatmullRomSpline.h>
#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/LinearSpline.h>
#include <VqCore/Math/SplineReflection.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqMathReflectionTest;
    using VQ::Vector3;
    namespace E = VQ::Internal::MathEdit;

    // Owns the context that the tests register into, save with and inspect. Objects loaded through
    // it are also destroyed through it, so they must not outlive the fixture.
    class SplineReflectionTest : public ::testing::Test
    {
    protected:
        SplineReflectionTest()
        {
            // The vertex container is registered ahead of the splines, whose base class has it as
            // its first saved field.
            VQ::VertexContainerReflect(&m_context);
            VQ::Internal::ReflectSplines(&m_context);
        }

        //! Saves the spline as its own kind and loads it back as a new object through the base.
        std::unique_ptr<VQ::Spline, std::function<void(VQ::Spline*)>> RoundTrip(const VQ::Spline& spline, VQ::DataStream::StreamType type)
        {
            // The object is saved under its run-time type and not as the base, which keeps the
            // fields of the derived kind. Loading asks only for a base pointer, so the concrete
            // class has to be found from the saved data. The checks are EXPECT because ASSERT
            // cannot be used in a function that returns a value; callers test the returned pointer
            // for null.
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            EXPECT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &spline, spline.RTTI_GetType(), &m_context));
            VQ::IO::MemoryStream in(bytes.data(), bytes.size());
            VQ::Spline* loaded = VQ::Utils::LoadObjectFromStream<VQ::Spline>(in, &m_context);
            VQ::SerializeContext* context = &m_context;
            // The deleter looks up the factory by the object's run-time type, so the object is
            // destroyed by the class that made it. It holds a plain pointer to the context, which
            // therefore has to outlive the returned spline.
            return { loaded, [context](VQ::Spline* s) {
                        if (s)
                        {
                            context->FindClassData(s->RTTI_GetType())->m_factory->Destroy(s);
                        }
                    } };
        }

        VQ::SerializeContext m_context{ true, true };
    };

    // Adding goes through the container so that the spline's own handlers run. The Bezier spline
    // depends on this: its control data exists once the vertices have been added, and the test
    // below edits entry 1 of it straight afterwards.
    void AddVertices(VQ::Spline& spline, std::initializer_list<Vector3> vertices)
    {
        for (const Vector3& v : vertices)
        {
            spline.m_vertexContainer.AddVertex(v);
        }
    }

    //! Everything a kind saves, flattened for comparison: vertices, closed flag, then its own fields.
    std::vector<float> SavedData(const VQ::Spline& spline)
    {
        // The order of the values is fixed, as two results are compared position by position. A
        // closed linear spline with three vertices gives 3 * 3 + 1 = 10 floats; a Catmull-Rom
        // spline with four gives 4 * 3 + 1 + 2 = 15.
        std::vector<float> data;
        const auto add = [&data](const Vector3& v) { data.insert(data.end(), { v.GetX(), v.GetY(), v.GetZ() }); };
        for (const Vector3& v : spline.m_vertexContainer.GetVertices())
        {
            add(v);
        }
        data.push_back(spline.IsClosed() ? 1.0f : 0.0f);
        // The kinds are told apart by a run-time cast. A linear spline matches neither cast and
        // adds nothing beyond the base's data; a new kind with fields of its own would need a
        // branch here, or their loss would go unnoticed.
        if (const auto* bezier = VQ::RttiCast<const VQ::BezierSpline>(&spline))
        {
            // Each control entry adds seven floats: two vectors of three and the angle.
            for (const VQ::BezierSpline::BezierData& control : bezier->m_bezierData)
            {
                add(control.m_forward);
                add(control.m_back);
                data.push_back(control.m_angle);
            }
            data.push_back(bezier->m_granularity);
        }
        if (const auto* catmullRom = VQ::RttiCast<const VQ::CatmullRomSpline>(&spline))
        {
            data.push_back(catmullRom->m_knotParameterization);
            data.push_back(catmullRom->m_granularity);
        }
        return data;
    }

    TEST_F(SplineReflectionTest, EveryKindRoundTripsThroughItsBase)
    {
        // Each kind gets values in its own fields as well as vertices, so a field that is not
        // saved shows up as a difference after loading.
        auto linear = std::make_unique<VQ::LinearSpline>();
        AddVertices(*linear, { Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 2.0f, 0.5f) });
        linear->SetClosed(true);
        auto bezier = std::make_unique<VQ::BezierSpline>();
        AddVertices(*bezier, { Vector3(0.0f, 0.0f, 0.0f), Vector3(3.0f, 1.0f, 0.0f), Vector3(6.0f, -1.0f, 2.0f) });
        // Changed after the vertices are in place, because the control entries come from adding
        // them.
        bezier->m_bezierData[1].m_angle = 30.0f;
        bezier->m_granularity = 16;
        auto catmullRom = std::make_unique<VQ::CatmullRomSpline>();
        // Four vertices, since an open Catmull-Rom spline with three has no segments to evaluate.
        AddVertices(*catmullRom, { Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 0.0f), Vector3(3.0f, 1.0f, 1.0f) });
        catmullRom->m_knotParameterization = 0.5f;
        catmullRom->m_granularity = 12;

        for (const VQ::Spline* original : { static_cast<VQ::Spline*>(linear.get()), static_cast<VQ::Spline*>(bezier.get()),
                 static_cast<VQ::Spline*>(catmullRom.get()) })
        {
            for (const auto type : AllStreams)
            {
                // Names the kind and the stream type in a failure, as the checks below are shared
                // by all combinations.
                SCOPED_TRACE(testing::Message() << original->RTTI_GetTypeName() << " " << StreamName(type));
                const auto loaded = RoundTrip(*original, type);
                // Stops here on a failed load; the lines below dereference the pointer.
                ASSERT_NE(loaded, nullptr);
                EXPECT_EQ(loaded->RTTI_GetType(), original->RTTI_GetType());
                // Text streams keep seven decimals; the computed control points need not be that short.
                EXPECT_THAT(SavedData(*loaded), testing::Pointwise(testing::FloatNear(1e-6f), SavedData(*original)));
                // The loaded data serves the kind's geometry as it is, without being placed again.
                const VQ::SplineAddress address(1, 0.25f);
                EXPECT_TRUE(loaded->GetPosition(address).IsClose(original->GetPosition(address), 1e-5f));
                EXPECT_TRUE(loaded->GetNormal(address).IsClose(original->GetNormal(address), 1e-5f));
            }
        }
    }

    TEST_F(SplineReflectionTest, SavedFieldsOfTheKindsAndQueryRecords)
    {
        // Describes one registered class: its id, the names of its own saved fields in order, and
        // its base. Inherited fields are listed with the base only, which is why the linear
        // spline's list is empty and the ray record's has just one entry.
        struct Case
        {
            VQ::Uuid m_typeId;
            std::vector<std::string> m_fields;
            VQ::Uuid m_base; //!< null when the class has no base
        };
        const VQ::Uuid none;
        const Case cases[] = {
            { VQ::VqTypeInfo<VQ::Spline>::Uuid(), { "Vertices", "Closed" }, none },
            { VQ::VqTypeInfo<VQ::LinearSpline>::Uuid(), {}, VQ::VqTypeInfo<VQ::Spline>::Uuid() },
            { VQ::VqTypeInfo<VQ::BezierSpline>::Uuid(), { "Bezier Data", "Granularity" }, VQ::VqTypeInfo<VQ::Spline>::Uuid() },
            { VQ::VqTypeInfo<VQ::BezierSpline::BezierData>::Uuid(), { "Forward", "Back", "Angle" }, none },
            { VQ::VqTypeInfo<VQ::CatmullRomSpline>::Uuid(), { "KnotParameterization", "Granularity" }, VQ::VqTypeInfo<VQ::Spline>::Uuid() },
            { VQ::VqTypeInfo<VQ::SplineAddress>::Uuid(), { "SegmentIndex", "SegmentFraction" }, none },
            { VQ::VqTypeInfo<VQ::PositionSplineQueryResult>::Uuid(), { "SplineAddress", "DistanceSq" }, none },
            { VQ::VqTypeInfo<VQ::RaySplineQueryResult>::Uuid(), { "RayDistance" }, VQ::VqTypeInfo<VQ::PositionSplineQueryResult>::Uuid() },
        };
        for (const Case& c : cases)
        {
            const VQ::Serialize::ClassData* classData = m_context.FindClassData(c.m_typeId);
            // Has to be fatal, as the trace line below already reads the class name.
            ASSERT_NE(classData, nullptr) << c.m_typeId.ToString<std::string>();
            SCOPED_TRACE(classData->m_name);
            EXPECT_EQ(OwnFieldNames(m_context, c.m_typeId), c.m_fields);
            EXPECT_EQ(classData->m_version, 0u);
            // A base is stored as an element like any field and is looked for at the front. The
            // empty check comes first because front() on an empty list is undefined.
            const bool hasBase = !classData->m_elements.empty() &&
                (classData->m_elements.front().m_flags & VQ::Serialize::ClassElement::FLG_BASE_CLASS) != 0;
            // Runs for classes without a base too, so a base that appears where none is expected
            // fails as well.
            EXPECT_EQ(hasBase, !c.m_base.IsNull());
            if (hasBase)
            {
                EXPECT_EQ(classData->m_elements.front().m_typeId, c.m_base);
            }
        }

        // The base can be named in saved data but never made.
        VqTest::RecordingTrace trace;
        // The trace above must exist before the factory is called, or the assert raised by Create
        // would not be recorded. The factory itself is present for the abstract base; it answers
        // null.
        const VQ::Serialize::ClassData* base = m_context.FindClassData(VQ::VqTypeInfo<VQ::Spline>::Uuid());
        ASSERT_NE(base->m_factory, nullptr);
        EXPECT_EQ(base->m_factory->Create("Spline"), nullptr);
        EXPECT_TRUE(trace.HasAssert("Can't instantiate abstract classs Spline"));
    }

    TEST_F(SplineReflectionTest, QueryRecordsRoundTrip)
    {
        // The numbers here, such as 0.75 and 2.5, are exact both in binary and in a few decimals.
        // They come back unchanged from text streams too, so the checks can ask for equality
        // without a tolerance.
        const VQ::RaySplineQueryResult ray(VQ::SplineAddress(7, 0.75f), 2.5f, 11.0f);
        for (const auto type : AllStreams)
        {
            SCOPED_TRACE(StreamName(type));
            // The targets are default constructed and filled in place, in contrast to the splines
            // above, which are created by the load.
            VQ::SplineAddress address;
            ASSERT_TRUE(LoadInPlace(m_context, Save(m_context, type, VQ::SplineAddress(3, 0.25f)), address));
            EXPECT_EQ(address, VQ::SplineAddress(3, 0.25f));
            VQ::PositionSplineQueryResult position;
            ASSERT_TRUE(LoadInPlace(m_context, Save(m_context, type, VQ::PositionSplineQueryResult(VQ::SplineAddress(2, 0.5f), 1.5f)), position));
            EXPECT_EQ(position.m_splineAddress, VQ::SplineAddress(2, 0.5f));
            EXPECT_EQ(position.m_distanceSq, 1.5f);
            VQ::RaySplineQueryResult loaded;
            ASSERT_TRUE(LoadInPlace(m_context, Save(m_context, type, ray), loaded));
            // The address and squared distance are fields of the base record. Comparing them along
            // with the ray distance shows that the base part is saved with the derived one.
            EXPECT_EQ(loaded.m_splineAddress, ray.m_splineAddress);
            EXPECT_EQ(loaded.m_distanceSq, ray.m_distanceSq);
            EXPECT_EQ(loaded.m_rayDistance, ray.m_rayDistance);
        }
    }

    // Compares the names, descriptions, handlers and attribute lists first, then the values of
    // selected attributes, and finally invokes the change handler on a live spline.
    TEST_F(SplineReflectionTest, PropertyGridEntries)
    {
        const char* granularity = "Parameter specifying the granularity of each segment in the spline";
        struct Case
        {
            const VQ::Edit::ClassData* m_edit;
            const char* m_name;
            const char* m_description;
            std::vector<EditEntry> m_entries;
        };
        // Later checks refer to these rows by number: 0 is the base, 1 linear, 2 Bezier, 3
        // Catmull-Rom. In each row entry 0 describes the class and the fields start at 1, so
        // reordering rows or entries means changing the indices below.
        const Case cases[] = {
            { EditClass<VQ::Spline>(m_context), "Spline", "Spline Data",
                { { E::EditorData, "", "", { E::AutoExpand, E::ContainerCanBeModified } },
                    { E::DefaultHandler, "Vertices", "Data representing the spline, in the entity's local coordinate space", { E::AutoExpand } },
                    { E::CheckBox, "Closed", "Determine whether a spline is self closing (looping) or not", { E::ChangeNotify } } } },
            { EditClass<VQ::LinearSpline>(m_context), "Linear Spline", "Spline data",
                { { E::EditorData, "", "", { E::Visibility, E::AutoExpand, E::ContainerCanBeModified } } } },
            { EditClass<VQ::BezierSpline>(m_context), "Bezier Spline", "Spline data",
                { { E::EditorData, "", "", { E::AutoExpand, E::ContainerCanBeModified } },
                    { E::DefaultHandler, "Bezier Data", "Data defining the bezier curve", { E::Visibility } },
                    { E::Slider, "Granularity", granularity, { E::Min, E::Max } } } },
            { EditClass<VQ::CatmullRomSpline>(m_context), "Catmull Rom Spline", "Spline data",
                { { E::EditorData, "", "", { E::AutoExpand, E::ContainerCanBeModified } },
                    { E::Slider, "Knot Parameterization", "Parameter specifying interpolation of the spline", { E::Min, E::Max } },
                    { E::Slider, "Granularity", granularity, { E::Min, E::Max } } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Also guards the indexed reads after the loop, which dereference the same pointers
            // without checking again.
            ASSERT_NE(c.m_edit, nullptr);
            EXPECT_STREQ(c.m_edit->m_name, c.m_name);
            EXPECT_STREQ(c.m_edit->m_description, c.m_description);
            EXPECT_EQ(EditEntries(*c.m_edit), c.m_entries);
            // The lists compared above hold only which attributes exist; their values are read
            // separately from here on.
            const VQ::Edit::ElementData& classElement = EditElement(*c.m_edit, 0);
            EXPECT_TRUE(EditValue<bool>(classElement, E::AutoExpand));
            EXPECT_FALSE(EditValue<bool>(classElement, E::ContainerCanBeModified));
        }
        EXPECT_EQ(EditValue<VQ::Crc32>(EditElement(*cases[1].m_edit, 0), E::Visibility), VQ::Crc32(E::PropertyVisibility_ShowChildrenOnly));
        EXPECT_TRUE(EditValue<bool>(EditElement(*cases[0].m_edit, 1), E::AutoExpand));

        // The Bezier control data is hidden; the sliders run from 2 to 64 and from 0 to 1.
        EXPECT_EQ(EditValue<VQ::Crc32>(EditElement(*cases[2].m_edit, 1), E::Visibility), VQ::Crc32(E::PropertyVisibility_Hide));
        for (const VQ::Edit::ElementData* slider : { &EditElement(*cases[2].m_edit, 2), &EditElement(*cases[3].m_edit, 2) })
        {
            // Granularity limits are read as 16-bit unsigned values, while the knot parameter
            // further down uses float limits.
            EXPECT_EQ(EditValue<VQ::u16>(*slider, E::Min), 2u);
            EXPECT_EQ(EditValue<VQ::u16>(*slider, E::Max), 64u);
        }
        const VQ::Edit::ElementData& knot = EditElement(*cases[3].m_edit, 1);
        EXPECT_EQ(EditValue<float>(knot, E::Min), 0.0f);
        EXPECT_EQ(EditValue<float>(knot, E::Max), 1.0f);

        // After the grid wrote the closed flag, its handler tells the spline's owner.
        auto* changed = EditAttribute<VQ::AttributeFunction<void()>>(EditElement(*cases[0].m_edit, 2), E::ChangeNotify);
        ASSERT_NE(changed, nullptr);
        VQ::LinearSpline spline;
        std::vector<bool> told;
        // Only the open-close callback is given, so each entry in the list is one call with the
        // flag it received.
        spline.SetCallbacks(VQ::Spline::VoidFunction(), VQ::Spline::VoidFunction(), [&told](bool closed) { told.push_back(closed); });
        AddVertices(spline, { Vector3(0.0f), Vector3(1.0f) });
        // The base class has no base of its own, so its elements are its fields in order: 0 the
        // vertices, 1 the closed flag. The offset used below counts from the start of the base
        // class, which is why the write goes through this pointer.
        VQ::Spline* base = &spline;
        base->SetClosed(false);
        // Drops anything reported during the setup, so that the final check sees only the
        // handler's call.
        told.clear();
        // The grid writes the member directly; the notification is what it calls afterwards.
        const VQ::Serialize::ClassData* splineData = m_context.FindClassData(VQ::VqTypeInfo<VQ::Spline>::Uuid());
        *reinterpret_cast<bool*>(reinterpret_cast<char*>(base) + splineData->m_elements[1].m_offset) = true;
        changed->Invoke(base);
        // Exactly one call is expected, carrying the flag as it was written directly into the
        // member.
        EXPECT_EQ(told, std::vector<bool>{ true });
    }

    // The same registration function is used for both directions: while the context is in remove
    // mode, calling it takes the classes out.
    TEST_F(SplineReflectionTest, RemovingTheReflectionTakesEverySplineClassAway)
    {
        const VQ::Uuid typeIds[] = { VQ::VqTypeInfo<VQ::Spline>::Uuid(), VQ::VqTypeInfo<VQ::LinearSpline>::Uuid(),
            VQ::VqTypeInfo<VQ::BezierSpline>::Uuid(), VQ::VqTypeInfo<VQ::BezierSpline::BezierData>::Uuid(),
            VQ::VqTypeInfo<VQ::CatmullRomSpline>::Uuid(), VQ::VqTypeInfo<VQ::SplineAddress>::Uuid(),
            VQ::VqTypeInfo<VQ::PositionSplineQueryResult>::Uuid(), VQ::VqTypeInfo<VQ::RaySplineQueryResult>::Uuid() };
        // Created before the removal so that a report from either pass is caught by the check at
        // the end.
        VqTest::RecordingTrace trace;
        m_context.EnableRemoveReflection();
        VQ::Internal::ReflectSplines(&m_context);
        // Remove mode has to be off again before the second registration, which would otherwise
        // remove as well.
        m_context.DisableRemoveReflection();
        for (const VQ::Uuid& typeId : typeIds)
        {
            EXPECT_EQ(m_context.FindClassData(typeId), nullptr) << typeId.ToString<std::string>();
        }
        // A second registration must bring the classes back, which shows that the removal left
        // nothing behind that blocks it.
        VQ::Internal::ReflectSplines(&m_context);
        for (const VQ::Uuid& typeId : typeIds)
        {
            EXPECT_NE(m_context.FindClassData(typeId), nullptr) << typeId.ToString<std::string>();
        }
        // The message is evaluated only if the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(trace.Reports().empty()) << trace.Reports().front().m_message;
    }
} // namespace
