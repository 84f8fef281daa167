/*
 * Pairs plain data members, which a caller reads and writes directly, with const getters that
 * derive editor answers from them. The stored form is defined by each class's Reflect, and the
 * functions in ClassConverters upgrade elements written under older versions before they fill
 * these members. Members without a registered field, such as the visibility flags, keep their
 * initial values after loading.
 */
#pragma once
// Movable and static body configurations. A rigid body adds its mass
// properties, damping, sleeping, continuous collision detection and axis
// locks, with the editor's row visibility, tooltips and locks; a static body
// carries only its colliders and shapes.

#include <VqFramework/Physics/Configuration/SimulatedBodyConfiguration.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Matrix3x3.h>

#include <string_view>

namespace VQ
{
    // Forward declarations are enough, since the converters below take these types by reference
    // only.
    class SerializeContext;
    namespace Serialize
    {
        class DataElementNode;
    }
} // namespace VQ

namespace VqPhysics
{
    // Each option has its own bit, so they can be combined in a u8. This is a packed view of four
    // booleans in RigidBodyConfiguration; the booleans are what is stored.
    enum class MassComputeFlags : VQ::u8
    {
        None = 0,
        ComputeMass = 0x1,
        ComputeInertia = 0x2,
        ComputeCOM = 0x4,
        IncludeAllShapes = 0x8,
    };

    class RigidBodyConfiguration : public SimulatedBodyConfiguration
    {
    public:
        VQ_RTTI(RigidBodyConfiguration, "{ACFA8900-8530-4744-AF00-AA533C868A8E}", SimulatedBodyConfiguration);
        VQ_CLASS_ALLOCATOR(RigidBodyConfiguration, VQ::SystemAllocator);

        // One bit for each group of editor rows. The ninth value, 0x100, no longer fits in eight
        // bits, hence the u16.
        enum class PropertyVisibility : VQ::u16
        {
            InitialVelocities = 0x001,
            InertiaProperties = 0x002,
            Damping = 0x004,
            SleepOptions = 0x008,
            Interpolation = 0x010,
            Gravity = 0x020,
            Kinematic = 0x040,
            ContinuousCollisionDetection = 0x080,
            MaxVelocities = 0x100,
        };

        static void Reflect(VQ::ReflectContext* context);

        MassComputeFlags GetMassComputeFlags() const;
        // Replaces all four options at once. To change a single one, start from
        // GetMassComputeFlags or set the boolean directly.
        void SetMassComputeFlags(MassComputeFlags flags);

        bool IsCcdEnabled() const { return m_ccdEnabled; }
        //! Locked for kinematic bodies, and while the physics system's default scene has CCD off.
        bool CcdReadOnly() const;
        // Both tooltips are views of constant text, chosen on each call from the current kinematic
        // and CCD flags.
        std::string_view GetCcdTooltip() const;
        std::string_view GetKinematicTooltip() const;

        VQ::Crc32 GetInitialVelocitiesVisibility() const;
        VQ::Crc32 GetInertiaSettingsVisibility() const;
        // This getter and the two after it depend on a compute option as well as on the group bit,
        // so their answers change when that option is toggled.
        VQ::Crc32 GetInertiaVisibility() const;
        VQ::Crc32 GetCoMVisibility() const;
        VQ::Crc32 GetMassVisibility() const;
        VQ::Crc32 GetDampingVisibility() const;
        VQ::Crc32 GetSleepOptionsVisibility() const;
        VQ::Crc32 GetInterpolationVisibility() const;
        VQ::Crc32 GetGravityVisibility() const;
        VQ::Crc32 GetKinematicVisibility() const;
        VQ::Crc32 GetCcdVisibility() const;
        VQ::Crc32 GetMaxVelocitiesVisibility() const;

        VQ::Vector3 m_initialLinearVelocity = VQ::Vector3::CreateZero();
        VQ::Vector3 m_initialAngularVelocity = VQ::Vector3::CreateZero();
        VQ::Vector3 m_centerOfMassOffset = VQ::Vector3::CreateZero();
        float m_mass = 1.0f;
        // GetInertiaVisibility reports Show for this value only while m_computeInertiaTensor is
        // false; mass and centre of mass follow the same pattern with their own options.
        VQ::Matrix3x3 m_inertiaTensor = VQ::Matrix3x3::CreateIdentity();
        float m_linearDamping = 0.05f;
        float m_angularDamping = 0.15f;
        float m_sleepMinEnergy = 0.005f;
        float m_maxAngularVelocity = 100.0f;
        bool m_startAsleep = false;
        bool m_interpolateMotion = false;
        bool m_gravityEnabled = true;
        bool m_kinematic = false;
        bool m_ccdEnabled = false;
        float m_ccdMinAdvanceCoefficient = 0.15f;
        bool m_ccdFrictionEnabled = false;
        bool m_configButton = false; //!< an editor button's state
        // The three compute options default to true. The converter relies on this: it writes an
        // explicit false only where old data holds a value of its own, and changing a default
        // would alter how the remaining old data loads.
        bool m_computeCenterOfMass = true;
        bool m_computeInertiaTensor = true;
        bool m_computeMass = true;
        bool m_lockLinearX = false;
        bool m_lockLinearY = false;
        bool m_lockLinearZ = false;
        bool m_lockAngularX = false;
        bool m_lockAngularY = false;
        bool m_lockAngularZ = false;
        bool m_includeAllShapesInMassCalculation = false;
        // Starts as the empty alternative of the variant. Reflect registers no field for it in
        // this class, unlike in StaticRigidBodyConfiguration, so it has to be filled at run time.
        ColliderAndShapeData m_colliderAndShapeData;
        // All bits are set at first, so each group is visible until a caller clears its bit. For
        // example, clearing 0x004 hides the damping rows.
        VQ::u16 m_propertyVisibilityFlags = 0xFFFF;

    private:
        // The cast is needed because the enum is scoped. The result is true when the group's bit
        // is present, whatever the other bits are.
        bool IsSet(PropertyVisibility flag) const { return (m_propertyVisibilityFlags & static_cast<VQ::u16>(flag)) != 0; }
    };

    class StaticRigidBodyConfiguration : public SimulatedBodyConfiguration
    {
    public:
        VQ_RTTI(StaticRigidBodyConfiguration, "{E68A14C0-21DC-4FC7-9AD0-04BB9D972004}", SimulatedBodyConfiguration);
        VQ_CLASS_ALLOCATOR(StaticRigidBodyConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        ColliderAndShapeData m_colliderAndShapeData;
    };

    namespace ClassConverters
    {
        // Each converter changes the element in place and returns false only when the upgrade
        // cannot be completed. Reflect passes them to the serializer, so their signatures must
        // keep this shape.
        bool SimulatedBodyConfigurationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);
        bool WorldBodyConfigurationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);
        bool RigidBodyConfigurationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);
    } // namespace ClassConverters
} // namespace VqPhysics
