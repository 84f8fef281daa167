/*
 * Describes the spline classes and their query records to two consumers: the serializer, with its
 * editor entries, and the script runtime. ReflectSplines is the way in and picks one path by the
 * runtime type of the context it is handed. The serialize path registers the base spline before
 * the kinds that name it as their base, and the address before the query results that embed it.
 * The script path exposes the records as values, through small free functions that adapt fields
 * and out parameters. Script construction of an address goes through
 * SplineAddressScriptConstructor, which checks the arguments itself.
 */
#include <VqCore/Math/SplineReflection.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/BezierSpline.h>
#include <VqCore/Math/CatmullRomSpline.h>
#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/Math/LinearSpline.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <new>
#include <tuple>

namespace VQ
{
    namespace
    {
        namespace Attr = Script::Attributes;
        namespace E = Internal::MathEdit;

        // Shared by the Bezier and Catmull-Rom sliders, so both show the same text and the same
        // range of 2 to 64. The limits are attributes of the sliders alone; the serialized
        // Granularity field is registered without a range.
        constexpr const char* GranularityDescription = "Parameter specifying the granularity of each segment in the spline";
        constexpr u16 MinGranularity = 2;
        constexpr u16 MaxGranularity = 64;

        // Script properties are given as functions, so the fields are wrapped in free functions
        // that take the object first. The setters store the value as given; whether an index
        // exists depends on the spline the address is later used with.
        u64 GetSegmentIndex(const SplineAddress* address) { return address->m_segmentIndex; }
        void SetSegmentIndex(SplineAddress* address, u64 index) { address->m_segmentIndex = index; }
        float GetSegmentFraction(const SplineAddress* address) { return address->m_segmentFraction; }
        void SetSegmentFraction(SplineAddress* address, float fraction) { address->m_segmentFraction = fraction; }
        // Gives both halves of an address in one call, in the order index, fraction.
        std::tuple<u64, float> GetSegmentIndexAndFraction(const SplineAddress& address)
        {
            return { address.m_segmentIndex, address.m_segmentFraction };
        }

        // A template because the ray result is registered for scripts without naming its base, so
        // each record needs a getter on its own type. The address is returned by value: changing
        // it leaves the query result alone.
        template<class Result>
        SplineAddress GetSplineAddress(const Result* result)
        {
            return result->m_splineAddress;
        }
        template<class Result>
        float GetDistanceSq(const Result* result)
        {
            return result->m_distanceSq;
        }
        float GetRayDistance(const RaySplineQueryResult* result) { return result->m_rayDistance; }

        // Spline::GetAabb fills a box passed to it; this adapter returns the box instead, so a
        // script passes only the transform.
        Aabb GetSplineAabb(const Spline* spline, const Transform& transform)
        {
            // Starts from the null box so that no leftover extent can enter the result.
            Aabb aabb = Aabb::CreateNull();
            spline->GetAabb(aabb, transform);
            return aabb;
        }
        // Returns a reference to the spline's own container, not a copy, so it must not be used
        // after the spline is gone.
        VertexContainer<Vector3>& GetVertexContainer(Spline* spline) { return spline->m_vertexContainer; }

        // The messages for a wrong argument type have no placeholder: they leave count at 0, and
        // printf-style formatting ignores the extra argument. Only the message about the number of
        // arguments reads it, through %d.
        void ReportConstructorError(ScriptDataContext& dc, const char* format, int count = 0)
        {
            // Without a script context the message is dropped; the address under construction is
            // the same either way.
            if (ScriptContext* context = dc.GetScriptContext())
            {
                context->Error(ScriptContext::ErrorType::Error, true, format, count);
            }
        }
    } // namespace

    void Spline::Reflect(SerializeContext& context)
    {
        // The base is abstract and cannot be created directly, so it is registered with an
        // explicit factory, unlike the concrete kinds below.
        context.Class<Spline>(&Serialize::InstanceFactory<Spline>::GetInstance())
            ->Field("Vertices", &Spline::m_vertexContainer)
            ->Field("Closed", &Spline::m_closed);
        // The edit context may be null; the serialized fields above are registered regardless.
        if (EditContext* edit = context.GetEditContext())
        {
            // An Attribute applies to the element named just before it, so the order of this chain
            // matters. The first AutoExpand belongs to the class, the second to Vertices, and
            // ChangeNotify to Closed, which ties OnOpenCloseChanged to that check box.
            edit->Class<Spline>("Spline", "Spline Data")
                ->ClassElement(E::EditorData, "")
                ->Attribute(E::AutoExpand, true)
                ->Attribute(E::ContainerCanBeModified, false)
                ->DataElement(E::DefaultHandler, &Spline::m_vertexContainer, "Vertices",
                    "Data representing the spline, in the entity's local coordinate space")
                ->Attribute(E::AutoExpand, true)
                ->DataElement(E::CheckBox, &Spline::m_closed, "Closed", "Determine whether a spline is self closing (looping) or not")
                ->Attribute(E::ChangeNotify, &Spline::OnOpenCloseChanged);
        }
    }

    void LinearSpline::Reflect(SerializeContext& context)
    {
        // The second template argument names the base, which brings in Vertices and Closed; this
        // kind adds no field of its own.
        context.Class<LinearSpline, Spline>();
        if (EditContext* edit = context.GetEditContext())
        {
            edit->Class<LinearSpline>("Linear Spline", "Spline data")
                ->ClassElement(E::EditorData, "")
                ->Attribute(E::Visibility, Crc32(E::PropertyVisibility_ShowChildrenOnly))
                ->Attribute(E::AutoExpand, true)
                ->Attribute(E::ContainerCanBeModified, false);
        }
    }

    void BezierSpline::BezierData::Reflect(SerializeContext& context)
    {
        context.Class<BezierData>()
            ->Field("Forward", &BezierData::m_forward)
            ->Field("Back", &BezierData::m_back)
            ->Field("Angle", &BezierData::m_angle);
    }

    void BezierSpline::Reflect(SerializeContext& context)
    {
        // Registers the nested record along with the spline, so ReflectSplineData needs no
        // separate call for it.
        BezierData::Reflect(context);
        context.Class<BezierSpline, Spline>()
            ->Field("Bezier Data", &BezierSpline::m_bezierData)
            ->Field("Granularity", &BezierSpline::m_granularity);
        // Bezier Data is hidden from the user yet still serialized by the field above, so the
        // control points are saved with the spline.
        if (EditContext* edit = context.GetEditContext())
        {
            // The control points follow the vertices by themselves; only the sampling is the user's.
            edit->Class<BezierSpline>("Bezier Spline", "Spline data")
                ->ClassElement(E::EditorData, "")
                ->Attribute(E::AutoExpand, true)
                ->Attribute(E::ContainerCanBeModified, false)
                ->DataElement(E::DefaultHandler, &BezierSpline::m_bezierData, "Bezier Data", "Data defining the bezier curve")
                ->Attribute(E::Visibility, Crc32(E::PropertyVisibility_Hide))
                ->DataElement(E::Slider, &BezierSpline::m_granularity, "Granularity", GranularityDescription)
                ->Attribute(E::Min, MinGranularity)
                ->Attribute(E::Max, MaxGranularity);
        }
    }

    void CatmullRomSpline::Reflect(SerializeContext& context)
    {
        context.Class<CatmullRomSpline, Spline>()
            ->Field("KnotParameterization", &CatmullRomSpline::m_knotParameterization)
            ->Field("Granularity", &CatmullRomSpline::m_granularity);
        if (EditContext* edit = context.GetEditContext())
        {
            // Min and Max follow the slider they limit: 0 to 1 for the knot parameterization, 2 to
            // 64 for the granularity.
            edit->Class<CatmullRomSpline>("Catmull Rom Spline", "Spline data")
                ->ClassElement(E::EditorData, "")
                ->Attribute(E::AutoExpand, true)
                ->Attribute(E::ContainerCanBeModified, false)
                ->DataElement(E::Slider, &CatmullRomSpline::m_knotParameterization, "Knot Parameterization",
                    "Parameter specifying interpolation of the spline")
                ->Attribute(E::Min, 0.0f)
                ->Attribute(E::Max, 1.0f)
                ->DataElement(E::Slider, &CatmullRomSpline::m_granularity, "Granularity", GranularityDescription)
                ->Attribute(E::Min, MinGranularity)
                ->Attribute(E::Max, MaxGranularity);
        }
    }

    namespace
    {
        // Keeps dependencies in order: a type is registered before the types that derive from it
        // or hold it.
        void ReflectSplineData(SerializeContext& serialize)
        {
            Spline::Reflect(serialize);
            LinearSpline::Reflect(serialize);
            BezierSpline::Reflect(serialize);
            CatmullRomSpline::Reflect(serialize);
            serialize.Class<SplineAddress>()
                ->Field("SegmentIndex", &SplineAddress::m_segmentIndex)
                ->Field("SegmentFraction", &SplineAddress::m_segmentFraction);
            serialize.Class<PositionSplineQueryResult>()
                ->Field("SplineAddress", &PositionSplineQueryResult::m_splineAddress)
                ->Field("DistanceSq", &PositionSplineQueryResult::m_distanceSq);
            // Naming the position result as base supplies SplineAddress and DistanceSq, so only
            // the ray distance is added.
            serialize.Class<RaySplineQueryResult, PositionSplineQueryResult>()->Field("RayDistance", &RaySplineQueryResult::m_rayDistance);
        }

        void ReflectSplineScript(BehaviorContext& behavior)
        {
            // Two hooks build an address in raw storage: the constructor override handles script
            // arguments, the generic one makes a default address. The unary plus turns the lambda
            // into a plain function pointer. The array has one entry because
            // GetSegmentIndexAndFraction has one parameter, the address itself.
            behavior.Class<SplineAddress>()
                ->Constructor<u64, float>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &Internal::SplineAddressScriptConstructor)
                ->Attribute(Attr::GenericConstructorOverride, +[](SplineAddress* address) { ::new (static_cast<void*>(address)) SplineAddress(); })
                ->Property("segmentIndex", &GetSegmentIndex, &SetSegmentIndex)
                ->Property("segmentFraction", &GetSegmentFraction, &SetSegmentFraction)
                ->Method("GetSegmentIndexAndFraction", &GetSegmentIndexAndFraction, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 1>{ BehaviorParameterOverrides() });

            // The null setters make the properties read-only for scripts.
            behavior.Class<PositionSplineQueryResult>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Property("splineAddress", &GetSplineAddress<PositionSplineQueryResult>, nullptr)
                ->Property("distanceSq", &GetDistanceSq<PositionSplineQueryResult>, nullptr);

            // No base is named here, unlike in the serialize path, so the two shared properties
            // are registered again. Leaving them out would drop them from the ray result in
            // scripts.
            behavior.Class<RaySplineQueryResult>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Property("splineAddress", &GetSplineAddress<RaySplineQueryResult>, nullptr)
                ->Property("distanceSq", &GetDistanceSq<RaySplineQueryResult>, nullptr)
                ->Property("rayDistance", &GetRayDistance, nullptr);

            // Scripts do not own a spline. GetAabb is bound to the adapter above, and
            // vertexContainer has no setter, so the container cannot be replaced as a whole.
            behavior.Class<Spline>()
                ->Attribute(Attr::Storage, Attr::StorageType::RuntimeOwn)
                ->Method("GetNearestAddressRay", &Spline::GetNearestAddressRay)
                ->Method("GetNearestAddressPosition", &Spline::GetNearestAddressPosition)
                ->Method("GetAddressByDistance", &Spline::GetAddressByDistance)
                ->Method("GetAddressByFraction", &Spline::GetAddressByFraction)
                ->Method("GetPosition", &Spline::GetPosition)
                ->Method("GetNormal", &Spline::GetNormal)
                ->Method("GetTangent", &Spline::GetTangent)
                ->Method("GetLength", &Spline::GetLength)
                ->Method("GetSplineLength", &Spline::GetSplineLength)
                ->Method("GetSegmentLength", &Spline::GetSegmentLength)
                ->Method("GetSegmentCount", &Spline::GetSegmentCount)
                ->Method("GetSegmentGranularity", &Spline::GetSegmentGranularity)
                ->Method("GetAabb", &GetSplineAabb)
                ->Method("IsClosed", &Spline::IsClosed)
                ->Property("vertexContainer", &GetVertexContainer, nullptr);
        }
    } // namespace

    namespace Internal
    {
        // Constructs a default address before looking at the arguments, because self is raw
        // storage. Each error path therefore still leaves a valid object. SplineAddress(3, 0.25)
        // sets index 3 and fraction 0.25; SplineAddress(3) keeps the default fraction.
        void SplineAddressScriptConstructor(SplineAddress* self, ScriptDataContext& dc)
        {
            ::new (static_cast<void*>(self)) SplineAddress();
            const int count = dc.GetNumArguments();
            if (count == 2)
            {
                // Both arguments are checked before either is read, so a bad second one cannot
                // leave the address half filled.
                if (!dc.IsNumber(0) || !dc.IsNumber(1))
                {
                    ReportConstructorError(dc, "When providing 2 arguments to SplineAddress(), both must be a number (index, fraction)");
                    return;
                }
                dc.ReadArg(0, self->m_segmentIndex);
                dc.ReadArg(1, self->m_segmentFraction);
            }
            else if (count == 1)
            {
                if (!dc.IsNumber(0))
                {
                    ReportConstructorError(dc, "When providing 1 argument to SplineAddress(), it must be a number (index)");
                    return;
                }
                dc.ReadArg(0, self->m_segmentIndex);
            }
            else
            {
                // A call with no arguments also ends here and reports 0, keeping the default
                // address.
                ReportConstructorError(dc, "SplineAddress() accepts only 1 or 2 arguments, not %d!", count);
            }
        }

        void ReflectSplines(ReflectContext* context)
        {
            // The null test comes before the cast. At most one branch runs per call, so a program
            // that needs both registrations calls this once with each context.
            if (auto* serialize = context ? RttiCast<SerializeContext>(context) : nullptr)
            {
                ReflectSplineData(*serialize);
            }
            else if (auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr)
            {
                ReflectSplineScript(*behavior);
            }
        }
    } // namespace Internal
} // namespace VQ
