/*
 * Registers the body configurations and the joint record for serialization, upgrades older stored
 * data, and tells an editor which rows to show, lock or explain. Each Reflect acts only on a
 * serialize context: it names the stored fields and, for the simulated and rigid bodies, a
 * converter that brings older elements up to date. The converters edit the raw element tree by
 * name, so the names they use must stay equal to those given in Reflect. The visibility and
 * tooltip getters read only the configuration's own flags, while CcdReadOnly also asks the physics
 * system.
 */
#include <VqFramework/Physics/Common/PhysicsJoint.h>
#include <VqFramework/Physics/Configuration/RigidBodyConfiguration.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>
#include <VqFramework/Physics/PhysicsSystem.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <cmath>
#include <limits>

namespace VqPhysics
{
    namespace
    {
        // Turns a condition into the Show or Hide code that the visibility getters hand back, so
        // they all answer in the same form.
        VQ::Crc32 ShowIf(bool visible)
        {
            return VQ::Crc32(visible ? Physics::Edit::PropertyVisibility_Show : Physics::Edit::PropertyVisibility_Hide);
        }

        // Tests one bit of a combined mask. The enum is scoped, so both sides are cast to their u8
        // storage before the AND. Asking for None gives false, since it has no bit to match.
        bool Has(MassComputeFlags flags, MassComputeFlags flag)
        {
            return (static_cast<VQ::u8>(flags) & static_cast<VQ::u8>(flag)) != 0;
        }

        //! Adds a bool element holding false; false only when the new element cannot take the value.
        bool AddFalse(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement, const char* name)
        {
            // A negative index means no element was added; that counts as success here and the
            // field is left without a stored value.
            const int index = classElement.AddElement<bool>(context, name);
            return index < 0 || classElement.GetSubElement(index).SetData(context, false);
        }

        // Full text for kinematic bodies. Its opening must stay identical to the literal measured
        // below, because the short tooltip is cut from this one by length.
        constexpr std::string_view CcdTooltip =
            "When active, the rigid body has continuous collision detection (CCD). Use this to ensure accurate collision detection, particularly "
            "for fast moving rigid bodies. CCD must be activated in the global PhysX configuration.\n <b>CCD cannot be enabled if the rigid body "
            "is Kinematic, set the rigid body as Dynamic to allow changes to be made.</b>";
        // Length of the part before the bold note, measured at compile time from a repeat of the
        // same words. If one text is edited without the other, GetCcdTooltip cuts in the wrong
        // place.
        constexpr std::size_t CcdTooltipShortLength = std::string_view(
            "When active, the rigid body has continuous collision detection (CCD). Use this to ensure accurate collision detection, particularly "
            "for fast moving rigid bodies. CCD must be activated in the global PhysX configuration.")
                                                          .size();
        // Shown while CCD is enabled, when the note on why the body cannot be made kinematic
        // applies.
        constexpr std::string_view KinematicTooltip =
            "Determines how the movement/position of the rigid body is controlled. \n<b>The rigid body cannot be set as Kinematic if CCD is "
            "enabled, disable CCD to allow changes to be made.</b>";
        constexpr std::string_view KinematicTooltipShort = "Determines how the movement/position of the rigid body is controlled.";
    } // namespace

    void SimulatedBodyConfiguration::Reflect(VQ::ReflectContext* context)
    {
        // The same Reflect may be handed other kinds of context; the cast then yields null and
        // nothing is registered.
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        // The retired class is known only by its stored name and id, so both must keep the values
        // found in old data. The converter turns such an element into a
        // SimulatedBodyConfiguration.
        serialize->ClassDeprecate("WorldBodyConfiguration", VQ::Uuid::CreateString("{6EEB377C-DC60-4E10-AF12-9626C0763B2D}"),
            &ClassConverters::WorldBodyConfigurationConverter);
        using S = SimulatedBodyConfiguration;
        // The strings are the keys under which values are stored; renaming one cuts old data off
        // from its field unless the converter handles it. m_customUserData is left out because a
        // raw pointer means nothing once stored.
        serialize->Class<S>()
            ->Version(2, &ClassConverters::SimulatedBodyConfigurationConverter)
            ->Field("name", &S::m_debugName)
            ->Field("position", &S::m_position)
            ->Field("orientation", &S::m_orientation)
            ->Field("entityId", &S::m_entityId)
            ->Field("startSimulationEnabled", &S::m_startSimulationEnabled);
    }

    // Packs the four separate booleans into one mask. With the default values, mass, inertia and
    // centre of mass are on and the all-shapes option is off, giving 0x1 | 0x2 | 0x4 = 0x7.
    MassComputeFlags RigidBodyConfiguration::GetMassComputeFlags() const
    {
        VQ::u8 flags = 0;
        flags |= m_computeMass ? static_cast<VQ::u8>(MassComputeFlags::ComputeMass) : 0;
        flags |= m_computeInertiaTensor ? static_cast<VQ::u8>(MassComputeFlags::ComputeInertia) : 0;
        flags |= m_computeCenterOfMass ? static_cast<VQ::u8>(MassComputeFlags::ComputeCOM) : 0;
        flags |= m_includeAllShapesInMassCalculation ? static_cast<VQ::u8>(MassComputeFlags::IncludeAllShapes) : 0;
        return static_cast<MassComputeFlags>(flags);
    }

    // The inverse of GetMassComputeFlags. All four booleans are overwritten, so a flag missing
    // from the mask is switched off rather than left alone: passing ComputeMass alone clears the
    // other three.
    void RigidBodyConfiguration::SetMassComputeFlags(MassComputeFlags flags)
    {
        m_computeMass = Has(flags, MassComputeFlags::ComputeMass);
        m_computeInertiaTensor = Has(flags, MassComputeFlags::ComputeInertia);
        m_computeCenterOfMass = Has(flags, MassComputeFlags::ComputeCOM);
        m_includeAllShapesInMassCalculation = Has(flags, MassComputeFlags::IncludeAllShapes);
    }

    // Combines the body's own state with the global setting, so a non-kinematic body is still
    // locked when the default scene has CCD disabled.
    bool RigidBodyConfiguration::CcdReadOnly() const
    {
        SystemInterface* system = VQ::Interface<SystemInterface>::Get();
        // Without a registered physics system there is no scene setting to consult, so only the
        // kinematic state decides.
        if (!system)
        {
            return m_kinematic;
        }
        return m_kinematic || !system->GetDefaultSceneConfiguration().m_enableCcd;
    }

    // Kinematic bodies get the whole text, including the note on why CCD is unavailable; others
    // get only the leading part. The view points into a constant with static lifetime, so it stays
    // valid after the call.
    std::string_view RigidBodyConfiguration::GetCcdTooltip() const
    {
        return m_kinematic ? CcdTooltip : CcdTooltip.substr(0, CcdTooltipShortLength);
    }

    // Mirrors GetCcdTooltip from the other side: here the CCD flag selects the longer text, since
    // CCD and kinematic motion are presented as excluding each other.
    std::string_view RigidBodyConfiguration::GetKinematicTooltip() const
    {
        return m_ccdEnabled ? KinematicTooltip : KinematicTooltipShort;
    }

    // The plain getters from here on map one bit of m_propertyVisibilityFlags to Show or Hide.
    // Those for inertia, centre of mass and mass also need the matching compute option to be off.
    VQ::Crc32 RigidBodyConfiguration::GetInitialVelocitiesVisibility() const { return ShowIf(IsSet(PropertyVisibility::InitialVelocities)); }
    VQ::Crc32 RigidBodyConfiguration::GetInertiaSettingsVisibility() const { return ShowIf(IsSet(PropertyVisibility::InertiaProperties)); }
    // The tensor is offered for manual entry only when the inertia group is visible and the tensor
    // is not computed. With the default m_computeInertiaTensor of true the answer is Hide, even
    // though the group bit is set.
    VQ::Crc32 RigidBodyConfiguration::GetInertiaVisibility() const
    {
        return ShowIf(IsSet(PropertyVisibility::InertiaProperties) && !m_computeInertiaTensor);
    }
    VQ::Crc32 RigidBodyConfiguration::GetCoMVisibility() const { return ShowIf(IsSet(PropertyVisibility::InertiaProperties) && !m_computeCenterOfMass); }
    VQ::Crc32 RigidBodyConfiguration::GetMassVisibility() const { return ShowIf(IsSet(PropertyVisibility::InertiaProperties) && !m_computeMass); }
    VQ::Crc32 RigidBodyConfiguration::GetDampingVisibility() const { return ShowIf(IsSet(PropertyVisibility::Damping)); }
    VQ::Crc32 RigidBodyConfiguration::GetSleepOptionsVisibility() const { return ShowIf(IsSet(PropertyVisibility::SleepOptions)); }
    VQ::Crc32 RigidBodyConfiguration::GetInterpolationVisibility() const { return ShowIf(IsSet(PropertyVisibility::Interpolation)); }
    VQ::Crc32 RigidBodyConfiguration::GetGravityVisibility() const { return ShowIf(IsSet(PropertyVisibility::Gravity)); }
    VQ::Crc32 RigidBodyConfiguration::GetKinematicVisibility() const { return ShowIf(IsSet(PropertyVisibility::Kinematic)); }
    VQ::Crc32 RigidBodyConfiguration::GetCcdVisibility() const { return ShowIf(IsSet(PropertyVisibility::ContinuousCollisionDetection)); }
    VQ::Crc32 RigidBodyConfiguration::GetMaxVelocitiesVisibility() const { return ShowIf(IsSet(PropertyVisibility::MaxVelocities)); }

    void RigidBodyConfiguration::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        using R = RigidBodyConfiguration;
        // Version 5 is one above the newest version the converter still changes. A further change
        // to the stored layout needs a higher number here and a matching step there. Position,
        // orientation and the other common fields come from the base class named in the template
        // arguments.
        serialize->Class<R, SimulatedBodyConfiguration>()
            ->Version(5, &ClassConverters::RigidBodyConfigurationConverter)
            ->Field("Kinematic", &R::m_kinematic)
            ->Field("Initial linear velocity", &R::m_initialLinearVelocity)
            ->Field("Initial angular velocity", &R::m_initialAngularVelocity)
            ->Field("Linear damping", &R::m_linearDamping)
            ->Field("Angular damping", &R::m_angularDamping)
            ->Field("Sleep threshold", &R::m_sleepMinEnergy)
            ->Field("Start Asleep", &R::m_startAsleep)
            ->Field("Interpolate Motion", &R::m_interpolateMotion)
            ->Field("Gravity Enabled", &R::m_gravityEnabled)
            ->Field("CCD Enabled", &R::m_ccdEnabled)
            ->Field("Compute Mass", &R::m_computeMass)
            ->Field("Lock Linear X", &R::m_lockLinearX)
            ->Field("Lock Linear Y", &R::m_lockLinearY)
            ->Field("Lock Linear Z", &R::m_lockLinearZ)
            ->Field("Lock Angular X", &R::m_lockAngularX)
            ->Field("Lock Angular Y", &R::m_lockAngularY)
            ->Field("Lock Angular Z", &R::m_lockAngularZ)
            ->Field("Mass", &R::m_mass)
            ->Field("Compute COM", &R::m_computeCenterOfMass)
            ->Field("Centre of mass offset", &R::m_centerOfMassOffset)
            ->Field("Compute inertia", &R::m_computeInertiaTensor)
            ->Field("Inertia tensor", &R::m_inertiaTensor)
            ->Field("Maximum Angular Velocity", &R::m_maxAngularVelocity)
            ->Field("Include All Shapes In Mass", &R::m_includeAllShapesInMassCalculation)
            ->Field("CCD Min Advance", &R::m_ccdMinAdvanceCoefficient)
            ->Field("CCD Friction", &R::m_ccdFrictionEnabled)
            ->Field("Open PhysX Configuration", &R::m_configButton);
    }

    // Static bodies store their collider and shape data as part of the configuration, on top of
    // the base fields.
    void StaticRigidBodyConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<StaticRigidBodyConfiguration, SimulatedBodyConfiguration>()
                ->Version(1)
                ->Field("ColliderAndShapeData", &StaticRigidBodyConfiguration::m_colliderAndShapeData);
        }
    }

    // A joint is stored as the scene that owns it and its handle within that scene, not as a
    // description of its limits.
    void Joint::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<Joint>()->Version(1)->Field("SceneOwner", &Joint::m_sceneOwner)->Field("JointHandle", &Joint::m_jointHandle);
        }
    }

    namespace ClassConverters
    {
        // Elements older than version 2 held a scale, which the class no longer has a field for,
        // so it is dropped. Newer elements pass through unchanged.
        bool SimulatedBodyConfigurationConverter(VQ::SerializeContext&, VQ::Serialize::DataElementNode& classElement)
        {
            if (classElement.GetVersion() < 2)
            {
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("scale"));
            }
            return true;
        }

        // Carries only the name across by hand: it is read from the old element first, then added
        // again once the element has become a SimulatedBodyConfiguration. If the old element has
        // no name, an empty string is stored.
        bool WorldBodyConfigurationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
        {
            VQStd::string name;
            if (VQ::Serialize::DataElementNode* nameElement = classElement.FindSubElement(VQ::Serialize::NameCrc("name")))
            {
                nameElement->GetData(name);
            }
            classElement.Convert<SimulatedBodyConfiguration>(context);
            // Equals the version registered in SimulatedBodyConfiguration::Reflect, which marks
            // the element as already current.
            classElement.SetVersion(2);
            const int index = classElement.AddElement<VQStd::string>(context, "name");
            // If the name element cannot be added the name is dropped, and the conversion still
            // succeeds.
            if (index >= 0)
            {
                classElement.GetSubElement(index).SetData(context, name);
            }
            return true;
        }

        // Upgrades step by step without early exits, so old data passes through each later step as
        // well. Version 1 runs all four, version 3 only the two removals, and version 4 only the
        // last one. Each test uses the version read at the start.
        bool RigidBodyConfigurationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement)
        {
            const unsigned int version = classElement.GetVersion();
            // Version 1 data has no choice between a computed and a given centre of mass. The
            // field defaults to true, so an offset that was set by hand must be paired with an
            // explicit false to remain in force.
            if (version < 2)
            {
                VQ::Vector3 offset;
                VQ::Serialize::DataElementNode* offsetElement = classElement.FindSubElement(VQ::Serialize::NameCrc("Centre of mass offset"));
                constexpr float Epsilon = std::numeric_limits<float>::epsilon();
                // The order matters: offset is read only after GetData has filled it. One
                // component beyond epsilon is enough, so (0, 0, 0.2) stores false, while a zero
                // offset adds nothing and leaves the default of true.
                if (offsetElement && offsetElement->GetData(offset) &&
                    (std::fabs(offset.GetX()) > Epsilon || std::fabs(offset.GetY()) > Epsilon || std::fabs(offset.GetZ()) > Epsilon))
                {
                    if (!AddFalse(context, classElement, "Compute COM"))
                    {
                        return false;
                    }
                }
            }
            // The same reasoning applies to mass, up to version 2. A stored mass of 5 gets
            // "Compute Mass" set to false so that it is kept; a missing, zero or negative mass
            // leaves the default of true.
            if (version <= 2)
            {
                float mass = 0.0f;
                VQ::Serialize::DataElementNode* massElement = classElement.FindSubElement(VQ::Serialize::NameCrc("Mass"));
                if (massElement && massElement->GetData(mass) && mass > 0.0f)
                {
                    if (!AddFalse(context, classElement, "Compute Mass"))
                    {
                        return false;
                    }
                }
            }
            // The visibility flags are no longer stored; they live only in memory and start with
            // every bit set.
            if (version <= 3)
            {
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("Property Visibility Flags"));
            }
            if (version <= 4)
            {
                classElement.RemoveElementByName(VQ::Serialize::NameCrc("Simulated"));
            }
            return true;
        }
    } // namespace ClassConverters
} // namespace VqPhysics
