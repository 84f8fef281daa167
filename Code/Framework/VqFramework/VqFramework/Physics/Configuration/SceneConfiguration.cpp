/*
 * Compares scene settings, stores them by name and describes them to an editor. The stored fields
 * and the editor rows are registered separately in Reflect: a setting can be stored without a row,
 * as m_enableActiveActors is, and the rows are added only if the serialize context has an edit
 * context. The CCD switch drives the visibility of the rows that depend on it, through
 * GetCcdVisibility and a refresh of the tree.
 */
#include <VqFramework/Physics/Configuration/SceneConfiguration.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VqPhysics
{
    namespace
    {
        // An absolute tolerance, the same for velocity and for each gravity component.
        constexpr float Tolerance = 0.001f;

        // The bound is inclusive and the sign of the difference is irrelevant: 2.0 and 2.0005
        // match, 2.0 and 2.002 do not. A NaN matches nothing, not even itself, because the
        // comparison is then false.
        bool Near(float a, float b)
        {
            return std::fabs(a - b) <= Tolerance;
        }
    } // namespace

    // Gravity is compared component by component, not by the length of the difference. The user
    // data and the two back-end options take part although they are not stored, so a configuration
    // can differ from its reloaded copy. A new member has to be added here too, or changes to it
    // go unnoticed by operator!= as well.
    bool SceneConfiguration::operator==(const SceneConfiguration& other) const
    {
        return m_sceneName == other.m_sceneName && m_enableCcd == other.m_enableCcd && m_enableCcdResweep == other.m_enableCcdResweep &&
            m_enableActiveActors == other.m_enableActiveActors && m_enablePcm == other.m_enablePcm && m_backEndOption1 == other.m_backEndOption1 &&
            m_backEndOption2 == other.m_backEndOption2 && m_customUserData == other.m_customUserData && m_maxCcdPasses == other.m_maxCcdPasses &&
            Near(m_bounceThresholdVelocity, other.m_bounceThresholdVelocity) && Near(m_gravity.GetX(), other.m_gravity.GetX()) &&
            Near(m_gravity.GetY(), other.m_gravity.GetY()) && Near(m_gravity.GetZ(), other.m_gravity.GetZ()) &&
            m_worldBoundingBox.GetMin() == other.m_worldBoundingBox.GetMin() && m_worldBoundingBox.GetMax() == other.m_worldBoundingBox.GetMax();
    }

    // Shared by the rows for the pass count and the resweep option, which matter only while CCD is
    // on.
    VQ::Crc32 SceneConfiguration::GetCcdVisibility() const
    {
        return VQ::Crc32(m_enableCcd ? Physics::Edit::PropertyVisibility_Show : Physics::Edit::PropertyVisibility_Hide);
    }

    void SceneConfiguration::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        using S = SceneConfiguration;
        // Custom user data and the back-end options have no field here, so they keep their
        // defaults on load.
        serialize->Class<S>()
            ->Version(2)
            ->Field("Name", &S::m_sceneName)
            ->Field("WorldBounds", &S::m_worldBoundingBox)
            ->Field("Gravity", &S::m_gravity)
            ->Field("EnableCcd", &S::m_enableCcd)
            ->Field("MaxCcdPasses", &S::m_maxCcdPasses)
            ->Field("EnableCcdResweep", &S::m_enableCcdResweep)
            ->Field("EnableActiveActors", &S::m_enableActiveActors)
            ->Field("EnablePcm", &S::m_enablePcm)
            ->Field("BounceThresholdVelocity", &S::m_bounceThresholdVelocity);

        // The edit context is optional; without one the stored fields above are still registered
        // and the rows are skipped.
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            namespace E = Physics::Edit;
            // Each Attribute applies to the element declared just before it, so the order of this
            // chain carries meaning. Toggling CCD asks for a refresh of the entire tree because
            // that switch makes two other rows appear or disappear. The group with an empty name
            // ends the CCD group, so the rows after it are not listed under it.
            edit->Class<S>("场景配置", "Default scene configuration")
                ->ClassElement(E::EditorData, "")
                ->Attribute(E::AutoExpand, true)
                ->DataElement(E::DefaultHandler, &S::m_worldBoundingBox, "世界边界", "World bounds")
                ->DataElement(E::DefaultHandler, &S::m_gravity, "重力", "Gravity")
                ->ClassElement(E::Group, "连续碰撞检测")
                ->Attribute(E::AutoExpand, true)
                ->DataElement(E::DefaultHandler, &S::m_enableCcd, "开启CCD", "Enabled continuous collision detection in the world")
                ->Attribute(E::ChangeNotify, VQ::Crc32(E::RefreshEntireTree))
                ->DataElement(E::DefaultHandler, &S::m_maxCcdPasses, "最大CCD通道", "Maximum number of continuous collision detection passes")
                ->Attribute(E::Visibility, &S::GetCcdVisibility)
                ->Attribute(E::Min, VQ::u32(1))
                ->DataElement(E::DefaultHandler, &S::m_enableCcdResweep, "开启CCD二次扫掠",
                    "Enable a more accurate but more expensive continuous collision detection method")
                ->Attribute(E::Visibility, &S::GetCcdVisibility)
                ->ClassElement(E::Group, "")
                ->DataElement(E::DefaultHandler, &S::m_enablePcm, "持续接触流形", "Enabled the persistent contact manifold narrow-phase algorithm")
                ->DataElement(E::DefaultHandler, &S::m_bounceThresholdVelocity, "回弹速度阈值", "Relative velocity below which colliding objects will not bounce")
                ->Attribute(E::Min, 0.01f);
        }
    }
} // namespace VqPhysics
