#include <VqCore/Math/SplineReflection.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Spline.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <new>
#include <tuple>

namespace VQ
{
    namespace
    {
        namespace Attr = Script::Attributes;

        u64 GetSegmentIndex(const SplineAddress* address) { return address->m_segmentIndex; }
        void SetSegmentIndex(SplineAddress* address, u64 index) { address->m_segmentIndex = index; }
        float GetSegmentFraction(const SplineAddress* address) { return address->m_segmentFraction; }
        void SetSegmentFraction(SplineAddress* address, float fraction) { address->m_segmentFraction = fraction; }
        std::tuple<u64, float> GetSegmentIndexAndFraction(const SplineAddress& address)
        {
            return { address.m_segmentIndex, address.m_segmentFraction };
        }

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

        Aabb GetSplineAabb(const Spline* spline, const Transform& transform)
        {
            Aabb aabb = Aabb::CreateNull();
            spline->GetAabb(aabb, transform);
            return aabb;
        }
        VertexContainer<Vector3>& GetVertexContainer(Spline* spline) { return spline->m_vertexContainer; }

        void ReportConstructorError(ScriptDataContext& dc, const char* format, int count = 0)
        {
            if (ScriptContext* context = dc.GetScriptContext())
            {
                context->Error(ScriptContext::ErrorType::Error, true, format, count);
            }
        }
    } // namespace

    namespace Internal
    {
        void SplineAddressScriptConstructor(SplineAddress* self, ScriptDataContext& dc)
        {
            ::new (static_cast<void*>(self)) SplineAddress();
            const int count = dc.GetNumArguments();
            if (count == 2)
            {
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
                ReportConstructorError(dc, "SplineAddress() accepts only 1 or 2 arguments, not %d!", count);
            }
        }

        void ReflectSplines(ReflectContext* context)
        {
            auto* behavior = context ? RttiCast<BehaviorContext>(context) : nullptr;
            if (!behavior)
            {
                return;
            }
            behavior->Class<SplineAddress>()
                ->Constructor<u64, float>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Attribute(Attr::ConstructorOverride, &SplineAddressScriptConstructor)
                ->Attribute(Attr::GenericConstructorOverride, +[](SplineAddress* address) { ::new (static_cast<void*>(address)) SplineAddress(); })
                ->Property("segmentIndex", &GetSegmentIndex, &SetSegmentIndex)
                ->Property("segmentFraction", &GetSegmentFraction, &SetSegmentFraction)
                ->Method("GetSegmentIndexAndFraction", &GetSegmentIndexAndFraction, nullptr,
                    VQStd::array<BehaviorParameterOverrides, 1>{ BehaviorParameterOverrides() });

            behavior->Class<PositionSplineQueryResult>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Property("splineAddress", &GetSplineAddress<PositionSplineQueryResult>, nullptr)
                ->Property("distanceSq", &GetDistanceSq<PositionSplineQueryResult>, nullptr);

            behavior->Class<RaySplineQueryResult>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value)
                ->Property("splineAddress", &GetSplineAddress<RaySplineQueryResult>, nullptr)
                ->Property("distanceSq", &GetDistanceSq<RaySplineQueryResult>, nullptr)
                ->Property("rayDistance", &GetRayDistance, nullptr);

            behavior->Class<Spline>()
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
    } // namespace Internal
} // namespace VQ
